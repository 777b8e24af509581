#ifndef NORVELA_PAYMENTPRINTMODEL_H
#define NORVELA_PAYMENTPRINTMODEL_H

#include "listreportprintmodel.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class InvoiceCriteria;
class PaymentCriteria;
struct PaymentListItem;
class Registry;

// The payment journal ("Suorituspäiväkirja"): one row per received payment
// that matches the payment criteria and whose invoice matches the invoice
// criteria, the invoice and payment totals, and the lines that describe the
// search. The caller fills both criteria, chooses the shown columns and the
// order, and calls run(); scripts read the journal by key path and
// exportToCSV() writes it as a file.
class PaymentPrintModel : public ListReportPrintModel
{
    Q_OBJECT
public:
    explicit PaymentPrintModel(Registry *registry, QObject *parent = nullptr);
    ~PaymentPrintModel() override;

    InvoiceCriteria *invoiceCriteria() const;
    PaymentCriteria *paymentCriteria() const;

    // Bit n of columnFlags() shows PaymentListColumn n.

    // A stable ascending sort by the PaymentListColumn. The column is
    // remembered and applied again by run().
    void sort(int column);

    bool run() override;
    QString title() const override;

    using PrintModel::value;
    QVariant value(QStringList &path) override;
    bool exportToCSV(const QString &fileName, const QString &delimiter) override;

    void deleteItems();

    static bool numberLessThan(const PaymentListItem *a, const PaymentListItem *b);
    static bool numberLessThanDesc(const PaymentListItem *a, const PaymentListItem *b);
    static bool dateLessThan(const PaymentListItem *a, const PaymentListItem *b);
    static bool dueDateLessThan(const PaymentListItem *a, const PaymentListItem *b);
    static bool deliveryDateLessThan(const PaymentListItem *a, const PaymentListItem *b);
    static bool totalAmountLessThan(const PaymentListItem *a, const PaymentListItem *b);
    static bool paymentAmountLessThan(const PaymentListItem *a, const PaymentListItem *b);
    static bool paymentDateLessThan(const PaymentListItem *a, const PaymentListItem *b);

private:
    void buildCriteriaStrings();
    // Regroups the rows by a customer or bank account key, keeping invoice
    // number and payment date order within one key.
    void sortByKey(int column);

    QVariant paymentValue(QStringList &path) const;
    QVariant invoiceValue(QStringList &path, int index) const;
    QVariant bankAccountValue(QStringList &path, int bankAccountId) const;

    std::unique_ptr<InvoiceCriteria> m_invoiceCriteria;
    std::unique_ptr<PaymentCriteria> m_paymentCriteria;
    std::vector<std::unique_ptr<PaymentListItem>> m_items;
    // 64 bits: a year of payments can add up past the range of an int of
    // cents.
    long long m_totalAmount = 0;
    long long m_totalPaymentAmount = 0;
};

#endif
