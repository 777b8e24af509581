#ifndef NORVELA_INVOICELISTPRINTMODEL_H
#define NORVELA_INVOICELISTPRINTMODEL_H

#include "listreportprintmodel.h"

#include "core/vat.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class InvoiceCriteria;
struct InvoiceListItem;
class Registry;

// The invoice list report ("Laskuluettelo"): one row per invoice of a
// search with its totals with and without VAT, its VAT and open balance,
// the grand totals, a VAT breakdown by rate and the lines that describe
// the search. The caller fills criteria(), chooses the shown columns and
// the order, and calls run(); scripts read the report by key path and
// exportToCSV() writes it as a file.
class InvoiceListPrintModel : public ListReportPrintModel
{
    Q_OBJECT
public:
    explicit InvoiceListPrintModel(Registry *registry, QObject *parent = nullptr);
    ~InvoiceListPrintModel() override;

    InvoiceCriteria *criteria() const;

    // Bit n of columnFlags() shows InvoiceListColumn n.

    // A stable ascending sort by the InvoiceListColumn; ties go by invoice
    // number. The column is remembered and applied again by run().
    void sort(int column);

    bool run() override;
    QString title() const override;

    using PrintModel::value;
    QVariant value(QStringList &path) override;
    bool exportToCSV(const QString &fileName, const QString &delimiter) override;

    void deleteInvoices();

    static bool numberLessThan(const InvoiceListItem *a, const InvoiceListItem *b);
    static bool numberLessThanDesc(const InvoiceListItem *a, const InvoiceListItem *b);
    static bool dateLessThan(const InvoiceListItem *a, const InvoiceListItem *b);
    static bool dueDateLessThan(const InvoiceListItem *a, const InvoiceListItem *b);
    static bool deliveryDateLessThan(const InvoiceListItem *a, const InvoiceListItem *b);
    static bool totalAmountVatExcludedLessThan(const InvoiceListItem *a, const InvoiceListItem *b);
    static bool totalVatAmountLessThan(const InvoiceListItem *a, const InvoiceListItem *b);
    static bool totalAmountVatIncludedLessThan(const InvoiceListItem *a, const InvoiceListItem *b);
    static bool balanceLessThan(const InvoiceListItem *a, const InvoiceListItem *b);

private:
    void addVat(InvoiceListItem *item, Vat *vat);
    void buildCriteriaStrings();
    // Regroups the rows by customer number or name, keeping invoice number
    // order within one customer.
    void sortByCustomer(bool byName);

    QVariant invoiceValue(QStringList &path) const;
    QVariant vatValue(QStringList &path) const;

    std::unique_ptr<InvoiceCriteria> m_criteria;
    std::vector<std::unique_ptr<InvoiceListItem>> m_invoices;
    QList<int> m_vatRates;
    // 64 bits: the balances of a long list can add up past the range of
    // an int of cents.
    long long m_totalBalance = 0;
    Vat m_vatSummary;
};

#endif
