#ifndef NORVELA_IRPTABLEMODEL_H
#define NORVELA_IRPTABLEMODEL_H

#include "core/decimalformat.h"
#include "gui/widgets/comboboxdelegatemodel.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Invoice;
class Query;
class Registry;

// One reference payment of a bank file: a row of IRPTableModel.
struct PaymentTransaction
{
    bool checked = false;
    QDate entryDate;
    QDate paymentDate;
    int amount = 0; // cents
    // The company account the payment came to; -1 when the file's account
    // is none of the company's.
    int bankAccountId = -1;
    // Position of the chosen invoice in the candidate list; -1: none.
    int invoiceIndex = -1;
    QString text;
    // What tells the payment in any file (PaymentFileReader::paymentKey()).
    QString key;
    // The payment was saved before: it is booked only once the user
    // chooses its invoice.
    bool savedBefore = false;
};

// The reference payments of a bank file, each with the invoices that carry
// its reference number (the candidates) and the one chosen of them. Checked
// rows with an invoice become payments that lower the invoice's balance.
class IRPTableModel : public QAbstractTableModel, public ComboBoxDelegateModel
{
    Q_OBJECT

public:
    explicit IRPTableModel(Registry *registry, QObject *parent = nullptr);
    ~IRPTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    QStringList comboBoxItems(const ComboBoxDelegate *delegate, const QModelIndex &index) const override;

    void addPayment(const QDate &entryDate, const QDate &paymentDate, int amount, int bankAccountId,
                    int invoiceIndex, const QString &text, const QString &key = QString());
    // The row's payment was saved before: no invoice chosen, unchecked,
    // with a note that says so. Choosing one of its invoices checks it.
    void markSavedBefore(int row);
    // A new empty candidate of the row, owned by the model, for the caller
    // to fill.
    Invoice *addInvoice(int row);
    int lastInvoiceIndex() const;
    // Position of the row's first candidate; -1 when it has none.
    int invoiceOffset(int row) const;

    void clear();
    void deleteInvoices();

    void setSaveEntryDate(bool saveEntryDate);
    bool saveEntryDate() const;

    // Writes the checked rows that have an invoice, inside the caller's
    // transaction: a payment each, and the invoice's balance lowered by it
    // in the database as it stands. The number of payments written, -1 on
    // failure (the caller rolls back; the rows stay as they were).
    int savePayments(Query *query, int bankAccountId);
    int firstPaymentId() const;
    int lastPaymentId() const;
    // The keys of the payments the latest savePayments() wrote, in order
    // (rows without a key left out).
    QStringList savedKeys() const;

    const PaymentTransaction &transaction(int row) const;
    // The chosen invoice of the row; nullptr when it has none.
    const Invoice *chosenInvoice(int row) const;

private:
    int runLength(int row) const;

    Registry *m_registry;
    QList<PaymentTransaction> m_rows;
    QList<QPair<int, Invoice *>> m_invoices;
    QString m_dateFormat;
    DecimalFormat m_amountFormat;
    int m_firstPaymentId = -1;
    int m_lastPaymentId = -1;
    QStringList m_savedKeys;
    bool m_saveEntryDate = false;
};

#endif
