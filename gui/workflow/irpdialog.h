#ifndef NORVELA_IRPDIALOG_H
#define NORVELA_IRPDIALOG_H

#include "core/paymentlistener.h"

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class BankAccount;
class IRPTableModel;
class PaymentFileReader;
class Query;
class Registry;
class Settings;
class Ui_IRPDialog;

// Records the reference payments of a bank payment file: each payment with
// a reference number is matched to the invoices carrying it; the checked
// ones are saved as payments, lowering the invoices' balances, in one
// transaction, and can then be printed as a payment list.
class IRPDialog : public QDialog, public PaymentListener
{
    Q_OBJECT

public:
    IRPDialog(Registry *registry, QWidget *parent = nullptr);
    ~IRPDialog() override;

    // Payments were saved in this dialog.
    bool isAccepted() const;

    void accountRead() override;
    void paymentRead() override;

    IRPTableModel *model() const;
    // Reads the payment file into the table (also when the dialog opens
    // with a remembered file).
    void readFile(const QString &fileName);

public slots:
    void fileButtonClicked();
    void savePayments();
    void printPayments();

protected:
    void changeEvent(QEvent *event) override;

private:
    // A file whose payments were all saved before (or one that an earlier
    // version saved, by what it kept of the file): saving it again asks
    // first.
    bool wasImported(const QString &timestamp) const;
    // Records the payments that the save wrote, in the settings record.
    void rememberImport(Settings *settings, const QString &timestamp) const;
    // Marks the rows of payments saved meanwhile (by another program).
    void markPaymentsSavedBefore();
    void fillBankAccounts();
    void showSaveError(const QString &error);

    std::unique_ptr<Ui_IRPDialog> m_ui;
    Registry *m_registry;
    IRPTableModel *m_model;
    PaymentFileReader *m_reader;
    Query *m_query = nullptr;
    int m_paymentCount = 0;
    int m_rowCount = 0;
    const BankAccount *m_importAccount = nullptr;
    QString m_accountNote;
    // The file read, as PaymentFileReader::contentKey() tells it; empty
    // when unread.
    QString m_contentKey;
    // The time in the file's timestamp and the digests of its bytes, by
    // which earlier versions knew a saved file.
    QString m_fileTime;
    QStringList m_byteDigests;
    // The keys of the payments saved, as the settings record had them when
    // the file was read; the rows of the file are marked by them.
    QSet<QString> m_savedPayments;
    bool m_accepted = false;
};

#endif
