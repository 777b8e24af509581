#ifndef NORVELA_INVOICEPRINTMODEL_H
#define NORVELA_INVOICEPRINTMODEL_H

#include "printmodel.h"

#include "core/vat.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class BankAccount;
class Customer;
class Invoice;
class InvoiceCriteria;
class InvoiceItem;
class Registry;

// The data behind every printed or exported invoice document: invoices,
// interest-on-arrears invoices, credit notes, payment reminders, receipts
// and delivery notes. The caller fills criteria(), run() fetches the
// invoices and their rows, and scripts read them by key path:
// invoices/N/... (with items, vat and customer below each invoice), seller/...
// (with its bank accounts) and settings/....
//
// The bank accounts and the logo are copied from the registry once, at
// construction, so a document prints the same however often it is redrawn.
// Run a model once; clear() it before filling it again.
class InvoicePrintModel : public PrintModel
{
    Q_OBJECT
public:
    explicit InvoicePrintModel(Registry *registry, QObject *parent = nullptr);
    ~InvoicePrintModel() override;

    InvoiceCriteria *criteria() const;

    // A DocumentType that every invoice prints as; 0 or below prints each
    // invoice as its stored type.
    int printType() const;
    void setPrintType(int printType);
    QString title() const override;
    void setTitle(const QString &title);
    QString lastError() const override;

    int invoiceCount() const;
    Invoice *invoice(int index) const;

    bool run() override;
    // Appends a copy of the source's invoice at index, with copies of its
    // rows: the export writes one file per invoice of a search this way.
    void copyInvoice(InvoicePrintModel *source, int index);
    // Drops the invoices and rows; the bank accounts and logo stay.
    void clear();

    using PrintModel::image;
    using PrintModel::value;
    QVariant value(QStringList &path) override;
    QImage image(QStringList &path) override;
    bool exportToCSV(const QString &fileName, const QString &delimiter) override;

    // The DocumentType the invoice prints as.
    int mapInvoiceType(const Invoice *invoice) const;
    // "http://" or else "https://" dropped (case-sensitive), and the one
    // trailing "/" of a bare host name.
    static QString removeProtocol(const QString &webAddress);

protected:
    // The Finvoice model answers these from converted forms; here they give
    // the customer's one stored field for business ID or VAT number.
    virtual QString customerVatNumber(Customer *customer) const;
    virtual QString customerBusinessId(Customer *customer) const;
    virtual bool customerHasVatNumber(Customer *customer) const;

    QVariant invoiceListValue(QStringList &path);
    QVariant invoiceValue(QStringList &path, Invoice *invoice);
    QVariant invoiceItemValue(QStringList &path, int invoiceId);
    QVariant vatValue(QStringList &path, int invoiceId);
    QVariant customerValue(QStringList &path, int customerId);
    QVariant sellerValue(QStringList &path);
    QVariant bankAccountValue(QStringList &path, const QList<BankAccount *> &bankAccounts);
    QVariant settingsValue(QStringList &path);

    Registry *registry() const;
    // Brings the row range and VAT totals of the invoice into the cache.
    void cacheInvoice(int invoiceId);
    // The 54-digit bank barcode to the first visible account; null text
    // when no account is visible.
    QString createBarcode(const Invoice *invoice, int version, bool useBalance) const;

private:
    struct RowRange
    {
        int offset;
        int count;
    };

    void setRoundingModeFromSettings();
    void dropCache();
    // The first run of the invoice's rows in the held rows, from an index
    // built once per set of rows, so that a lookup never walks all rows.
    RowRange rowRange(int invoiceId);
    // The settings-record property as stored; an invalid value when unset
    // or when no settings record is at hand.
    QVariant settingsProperty(const QString &key) const;

    Registry *m_registry;
    std::unique_ptr<InvoiceCriteria> m_criteria;
    int m_printType = 0;
    QString m_title;
    QString m_lastError;
    std::vector<std::unique_ptr<Invoice>> m_invoices;
    std::vector<std::unique_ptr<InvoiceItem>> m_invoiceItems;
    std::vector<std::unique_ptr<BankAccount>> m_bankAccountCopies;
    QList<BankAccount *> m_bankAccounts;
    QList<BankAccount *> m_visibleBankAccounts;
    Vat m_vat;
    QList<int> m_vatRates;
    int m_cachedInvoiceId = -1;
    int m_rowOffset = -1;
    int m_rowCount = 0;
    // Built on demand; emptied whenever the held rows change.
    QHash<int, RowRange> m_rowRanges;
    bool m_rowRangesBuilt = false;
    // Whether every invoice's rows lie in one run, as run() fetches them.
    bool m_rowsTogether = true;
    QImage m_logo;
};

#endif
