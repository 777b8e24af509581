#ifndef NORVELA_SEARCHDIALOG_H
#define NORVELA_SEARCHDIALOG_H

#include "core/dateformat.h"

#include <QDialog>

#include <memory>

class InvoiceCriteria;
class PaymentCriteria;
class QKeyEvent;
class QLineEdit;
class Registry;

namespace Ui {
class SearchDialog;
}

// Edits invoice search conditions and, with its payment part on, payment
// conditions, made for fast keyboard entry: short date forms rewritten on
// leaving a field, a month's first day completed to its last, the highest
// invoice number proposed as the end of a number range, and arrow, "-" and
// Backspace moves between range ends and rows. It runs no search: the
// caller copies criteria in, runs it and copies them back when accepted.
class SearchDialog : public QDialog
{
    Q_OBJECT
public:
    SearchDialog(Registry *registry, QWidget *parent = nullptr);
    ~SearchDialog() override;

    void fromCriteria(InvoiceCriteria *criteria);
    // Clears the criteria and writes the form into them.
    void toCriteria(InvoiceCriteria *criteria);
    void fromPaymentCriteria(PaymentCriteria *criteria);
    void toPaymentCriteria(PaymentCriteria *criteria);

    bool paymentCriteriaEnabled() const;
    void setPaymentCriteriaEnabled(bool enabled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void customerButtonClicked();
    void searchButtonClicked();
    void paymentRadioButtonToggled();
    void resetFields();

private:
    void setupUi();
    void updateCustomer();
    void openCustomerDialog(const QString &phrase);
    void handleFocusOutEvent(QObject *watched);
    bool handleRangeStartKeyEvent(QKeyEvent *event, QLineEdit *start, QLineEdit *end);
    bool handleRangeEndKeyEvent(QKeyEvent *event, QLineEdit *start, QLineEdit *end);
    bool handleArrowKey(QObject *watched, int key);
    QString removeLetters(const QString &text) const;
    bool validate();

    QList<QLineEdit *> dateLineEdits() const;
    void showDate(QLineEdit *lineEdit, const QDate &date) const;

    std::unique_ptr<Ui::SearchDialog> m_ui;
    Registry *m_registry;
    DateFormat m_dateFormat;
    int m_customerId = -1;
    int m_maxInvoiceNumber = 0;
    bool m_paymentCriteriaEnabled = false;
};

#endif
