#ifndef NORVELA_INVOICEITEM_H
#define NORVELA_INVOICEITEM_H

#include <QMetaType>
#include <QString>

// One invoice row. The unit price is kept in the one form it was entered in
// (with or without VAT, see vatExcluded); the other form is derived on
// demand, so the entered price never drifts. Texts start null and must be
// set before the row is saved.
class InvoiceItem
{
public:
    InvoiceItem() = default;

    void copy(InvoiceItem *target) const;

    // Unit price in 1/10000; the form not stored is converted at vatRate and
    // kept as precise as the entered price.
    long long amountVatExcluded() const;
    long long amountVatIncluded() const;
    // Stores the price unchanged and remembers which form it is.
    void setAmountVatExcluded(long long amount);
    void setAmountVatIncluded(long long amount);

    // Discounted unit price in 1/10000.
    long long unitAmountVatExcluded() const;
    long long unitAmountVatIncluded() const;

    // Discounted row total in cents.
    int totalAmountVatExcluded() const;
    int totalAmountVatIncluded() const;
    // The same without the saturation at the int range, for callers that
    // add rows up and check the sum against the invoice limit themselves:
    // a saturated row would make a plausible total of an absurd one.
    long long exactTotalAmountVatIncluded() const;
    // What the discount takes off the row total with VAT, in cents.
    int discountAmount() const;

    int id = -1;
    int invoiceId = -1;
    QString productNumber;
    QString productName;
    long long quantity = 0; // 1/10000
    QString unitCode;
    long long amount = 0; // unit price, 1/10000
    int vatRate = 0;      // hundredths of a percent
    bool vatExcluded = false;
    int discount = 0; // hundredths of a percent
    QString text;
    int rowNumber = 0;

private:
    long long convertedAmount(long long value, bool toVatExcluded) const;
    long long discountedRowTotal() const;
};

Q_DECLARE_METATYPE(InvoiceItem)

#endif
