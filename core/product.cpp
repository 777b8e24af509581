/*
 * Keeps a product's price in the form it was entered in and derives the other form through Vat at
 * the product's rate, kept as precise as the entered price. toInvoiceItem copies the product's own
 * fields onto an invoice row.
 */
#include "product.h"

#include "invoiceitem.h"
#include "vat.h"

Product::Product()
{
    clear();
}

void Product::clear()
{
    // Empty, not null: a null text would be bound as SQL NULL.
    const QString empty = QLatin1String("");
    id = -1;
    number = empty;
    name = empty;
    unitCode = empty;
    amount = 0;
    vatRate = 0;
    vatExcluded = false;
    category = empty;
}

void Product::copy(Product *target) const
{
    *target = *this;
}

long long Product::amountVatExcluded() const
{
    if (vatExcluded)
        return amount;
    // The stored price includes VAT here, so the VAT is taken off it.
    return Vat::roundWithSamePrecision(Vat::substractVat(amount, vatRate), amount);
}

long long Product::amountVatIncluded() const
{
    if (!vatExcluded)
        return amount;
    return Vat::roundWithSamePrecision(Vat::addVat(amount, vatRate), amount);
}

void Product::setAmountVatExcluded(long long newAmount)
{
    // The next read of the VAT-included price is derived from this one.
    amount = newAmount;
    vatExcluded = true;
}

void Product::setAmountVatIncluded(long long newAmount)
{
    amount = newAmount;
    vatExcluded = false;
}

void Product::toInvoiceItem(InvoiceItem *item) const
{
    item->productNumber = number;
    item->productName = name;
    item->amount = amount;
    item->unitCode = unitCode;
    item->vatRate = vatRate;
    item->vatExcluded = vatExcluded;
}
