/*
 * Computes a row's prices and totals in fixed-point integers from the entered unit price,
 * quantity, discount and VAT rate. Products go through Wide so they cannot overflow before
 * rounding. Every result passes through convertedAmount() or discountedRowTotal().
 */
#include "invoiceitem.h"

#include "constants.h"
#include "vat.h"
#include "widearithmetic.h"

using WideArithmetic::Wide;

namespace {

// 100 %, in the scale of discounts.
constexpr int wholePercentage = Constants::percentageScale * Constants::percentageScale;

} // namespace

void InvoiceItem::copy(InvoiceItem *target) const
{
    *target = *this;
}

long long InvoiceItem::convertedAmount(long long value, bool toVatExcluded) const
{
    // When the stored form is the one asked for, the price is neither converted nor rounded.
    if (toVatExcluded == vatExcluded)
        return value;
    const long long converted = toVatExcluded ? Vat::substractVat(value, vatRate) : Vat::addVat(value, vatRate);
    // The stored price, not the discounted one, tells how precise it was.
    return Vat::roundWithSamePrecision(converted, amount);
}

long long InvoiceItem::amountVatExcluded() const
{
    return convertedAmount(amount, true);
}

long long InvoiceItem::amountVatIncluded() const
{
    return convertedAmount(amount, false);
}

void InvoiceItem::setAmountVatExcluded(long long newAmount)
{
    amount = newAmount;
    vatExcluded = true;
}

void InvoiceItem::setAmountVatIncluded(long long newAmount)
{
    amount = newAmount;
    vatExcluded = false;
}

long long InvoiceItem::unitAmountVatExcluded() const
{
    // The discount factor adds four decimals to the price's 1/10000, and rounding them off
    // restores the scale: 12.50 at 10 % is 125000 * 9000, giving 112500.
    const Wide discounted = WideArithmetic::round(Wide(wholePercentage - discount) * amount, 4);
    return convertedAmount(WideArithmetic::toLongLong(discounted), true);
}

long long InvoiceItem::unitAmountVatIncluded() const
{
    const Wide discounted = WideArithmetic::round(Wide(wholePercentage - discount) * amount, 4);
    return convertedAmount(WideArithmetic::toLongLong(discounted), false);
}

long long InvoiceItem::discountedRowTotal() const
{
    // quantity x price x (100 % - discount) reaches 10^18 for the largest
    // row total entry accepts, and beyond for a negative discount.
    const Wide product = Wide(quantity) * amount * (wholePercentage - discount);
    // Quantity, price and factor carry twelve decimals, and rounding off eight leaves 1/10000: 2 x
    // 12.50 at 10 % gives 225000. The totals round that to cents only after the VAT conversion.
    return WideArithmetic::toLongLong(WideArithmetic::round(product, 8));
}

int InvoiceItem::totalAmountVatExcluded() const
{
    const long long total = discountedRowTotal();
    const long long converted = vatExcluded ? total : Vat::substractVat(total, vatRate);
    return WideArithmetic::toInt(Vat::round(converted, 2));
}

int InvoiceItem::totalAmountVatIncluded() const
{
    return WideArithmetic::toInt(exactTotalAmountVatIncluded());
}

long long InvoiceItem::exactTotalAmountVatIncluded() const
{
    const long long total = discountedRowTotal();
    const long long converted = vatExcluded ? Vat::addVat(total, vatRate) : total;
    return Vat::round(converted, 2);
}

int InvoiceItem::discountAmount() const
{
    // Quantity times price loses six of its eight decimals to give cents. VAT is added when the
    // price was entered without it, so both sides of the difference include VAT.
    long long undiscounted = WideArithmetic::toLongLong(WideArithmetic::round(Wide(quantity) * amount, 6));
    if (vatExcluded)
        undiscounted = Vat::addVat(undiscounted, vatRate);
    return WideArithmetic::toInt(Wide(undiscounted) - totalAmountVatIncluded());
}
