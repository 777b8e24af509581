#ifndef NORVELA_REFERENCENUMBERDIALOG_H
#define NORVELA_REFERENCENUMBERDIALOG_H

#include "gui/widgets/comboboxdelegatemodel.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class AttributeTableModel;
class Invoice;
class QLineEdit;
class QRadioButton;
class Registry;

namespace Ui {
class ReferenceNumberDialog;
}

// Edits the reference number of the invoice being edited (the settings
// template's, the customer's own or another, each with its check digit), the
// invoice's free attributes, its two notice texts and whether it is free of
// VAT. It only holds the values: the caller fills it before exec() and takes
// them back after OK. The sticky attribute keys are the one thing it stores
// itself, at once, when the user toggles one.
class ReferenceNumberDialog : public QDialog, public ComboBoxDelegateModel
{
    Q_OBJECT

public:
    explicit ReferenceNumberDialog(Registry *registry, QWidget *parent = nullptr);
    ~ReferenceNumberDialog() override;

    // 0 the default number, 1 the customer's own, 2 another.
    void setReferenceNumberMode(int mode);
    int referenceNumberMode() const;
    // Each number with its check digit as the last character.
    void setReferenceNumbers(const QString &defaultNumber, const QString &customerNumber,
                             const QString &otherNumber);
    QString referenceNumber() const;
    void setNoticeText1(const QString &text);
    QString noticeText1() const;
    void setNoticeText2(const QString &text);
    QString noticeText2() const;
    void setVatFree(bool vatFree);
    bool vatFree() const;
    void attributesFromInvoice(Invoice *invoice);
    void attributesToInvoice(Invoice *invoice);

    QStringList comboBoxItems(const ComboBoxDelegate *delegate, const QModelIndex &index) const override;

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void referenceNumber1Edited(const QString &text);
    void referenceNumber2Edited(const QString &text);
    void mode0Clicked();
    void mode1Clicked();
    void mode2Clicked();
    void appendReverseChargeText();
    void attributeContextMenuRequested(const QPoint &position);
    void toggleStickyAttribute();
    void removeAttribute();
    void invalidAttributeItemsChanged();

private:
    void setupUi();
    void setOkEnabled(bool enabled);
    void modeClicked(QLineEdit *number);
    void referenceNumberEdited(QRadioButton *mode, QLineEdit *checkDigit, const QString &text);

    std::unique_ptr<Ui::ReferenceNumberDialog> m_ui;
    Registry *m_registry;
    AttributeTableModel *m_attributeModel;
    int m_contextMenuRow = -1;
    QStringList m_attributeKeys;
    QStringList m_attributeDescriptions;
};

#endif
