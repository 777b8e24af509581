#ifndef NORVELA_PRODUCT_H
#define NORVELA_PRODUCT_H

#include <QMetaType>
#include <QString>

class InvoiceItem;

// A product of the price list. Like an invoice row it keeps its price in the
// form it was entered in (vatExcluded) and derives the other. Texts start
// empty, not null.
class Product
{
public:
    Product();

    void clear();
    // Every field, the id included.
    void copy(Product *target) const;

    // Price in 1/10000; the form not stored is converted at vatRate and kept
    // as precise as the entered price.
    long long amountVatExcluded() const;
    long long amountVatIncluded() const;
    void setAmountVatExcluded(long long amount);
    void setAmountVatIncluded(long long amount);

    // Fills the row's product fields (number, name, price and its form, unit,
    // VAT rate); the row's ids, quantity, discount, text and row number stay.
    void toInvoiceItem(InvoiceItem *item) const;

    int id;
    QString number;
    QString name;
    QString unitCode;
    long long amount; // 1/10000
    int vatRate;      // hundredths of a percent
    bool vatExcluded;
    QString category;
};

Q_DECLARE_METATYPE(Product)

#endif
