/*
 * Checks entered prices, quantities and invoice totals against fixed limits, forming row values in
 * 128-bit Wide arithmetic so that multiplying two large long longs cannot overflow. A row value is
 * price times quantity divided by Constants::quantityScale, truncated toward zero, and must lie
 * within plus or minus Constants::maxTotalAmount.
 */
#include "amountlimits.h"

#include "constants.h"
#include "invoiceitem.h"
#include "vat.h"
#include "widearithmetic.h"

using WideArithmetic::Wide;

namespace {

// price x quantity in the price scale, truncated toward zero; formed in 128
// bits, as both factors may be near the largest accepted amount.
Wide rowValue(long long amount, long long quantity)
{
    return Wide(amount) * quantity / Constants::quantityScale;
}

bool exceedsLargestAmount(Wide value)
{
    return value > Constants::maxTotalAmount || value < -Constants::maxTotalAmount;
}

} // namespace

namespace AmountLimits {

bool isQuantityTooLarge(long long quantity, long long amountVatIncluded)
{
    return exceedsLargestAmount(quantity) || exceedsLargestAmount(rowValue(amountVatIncluded, quantity));
}

bool isAmountTooLarge(long long amount, bool vatIncluded, long long quantity, int vatRate)
{
    if (exceedsLargestAmount(amount))
        return true;
    Wide value = rowValue(amount, quantity);
    // VAT is added only to an in-range row value, so toLongLong is given a value within the limit;
    // a row already out of range fails without it.
    if (!vatIncluded && !exceedsLargestAmount(value))
        value = Vat::addVat(WideArithmetic::toLongLong(value), vatRate);
    return exceedsLargestAmount(value);
}

bool isInvoiceItemTooLarge(const InvoiceItem &item)
{
    return isQuantityTooLarge(item.quantity, item.amountVatIncluded())
           || isAmountTooLarge(item.amount, !item.vatExcluded, item.quantity, item.vatRate);
}

bool isInvoiceTotalTooLarge(long long totalAmount)
{
    // Only an upper bound is checked.
    return totalAmount > maxInvoiceTotal;
}

} // namespace AmountLimits
