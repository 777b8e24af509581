/*
 * Adds up VAT-included amounts per VAT rate and derives net and VAT from them, and supplies static
 * helpers that round and that add or remove VAT through 128-bit intermediates. The rounding mode
 * decides where the net comes from: in row mode add() stores each row's net as it arrives, and in
 * any other mode the net of a rate is derived from that rate's gross total only when asked for.
 * VAT is always gross minus net, so the net and VAT of a rate always add up to its gross.
 */
#include "vat.h"

#include "constants.h"
#include "widearithmetic.h"

#include <cmath>

using WideArithmetic::Wide;

void Vat::setRoundingMode(int roundingMode)
{
    m_roundingMode = roundingMode;
}

// The gross goes into the per-rate map and the grand total in every mode; only row mode also
// records the row's net, so the net maps stay empty in rate mode.
void Vat::add(long long amount, int vatRate)
{
    m_totalAmounts[vatRate] += amount;
    m_totalAmount += amount;
    if (m_roundingMode == VatRoundingModeRow) {
        const long long amountVatExcluded = substractVat(amount, vatRate);
        m_totalAmountsVatExcluded[vatRate] += amountVatExcluded;
        m_totalAmountVatExcluded += amountVatExcluded;
    }
}

void Vat::clear()
{
    m_totalAmounts.clear();
    m_totalAmountsVatExcluded.clear();
    m_totalAmount = 0;
    m_totalAmountVatExcluded = 0;
}

long long Vat::totalAmount(int vatRate) const
{
    return m_totalAmounts.value(vatRate, 0);
}

long long Vat::totalAmountVatExcluded(int vatRate) const
{
    if (m_roundingMode == VatRoundingModeRow)
        return m_totalAmountsVatExcluded.value(vatRate, 0);
    return substractVat(totalAmount(vatRate), vatRate);
}

long long Vat::totalVatAmount(int vatRate) const
{
    // VAT is taken as the difference rather than computed on its own, so no rounding can make net
    // plus VAT differ from the gross.
    return totalAmount(vatRate) - totalAmountVatExcluded(vatRate);
}

long long Vat::totalAmountVatExcluded() const
{
    if (m_roundingMode == VatRoundingModeRow)
        return m_totalAmountVatExcluded;
    // In rate mode the overall net is the sum of the per-rate nets, each rounded from its own
    // gross, and not a net computed from the grand total.
    long long sum = 0;
    for (auto it = m_totalAmounts.constBegin(); it != m_totalAmounts.constEnd(); ++it)
        sum += totalAmountVatExcluded(it.key());
    return sum;
}

long long Vat::totalVatAmount() const
{
    long long sum = 0;
    for (auto it = m_totalAmounts.constBegin(); it != m_totalAmounts.constEnd(); ++it)
        sum += totalVatAmount(it.key());
    return sum;
}

long long Vat::round(long long value, int digits)
{
    return WideArithmetic::toLongLong(WideArithmetic::round(value, digits));
}

long long Vat::addVat(long long amount, int vatRate)
{
    // 100 % in the units of vatRate is percentageScale squared, so the multiplier is (100 % +
    // rate) in those units, and the rounding removes the matching number of digits.
    const Wide multiplier = Wide(Constants::percentageScale) * Constants::percentageScale + vatRate;
    return WideArithmetic::toLongLong(
        WideArithmetic::round(Wide(amount) * multiplier, Constants::percentageFractionDigits + 2));
}

long long Vat::substractVat(long long amount, int vatRate)
{
    // Worked example at 24 %: the factor truncates to 806451612, 1240 x 806451612 = 999999998880,
    // and round(..., 9) looks at the first dropped digit (9) and gives 1000.
    const double factor = 1.0 / (vatRate / 100.0 / Constants::percentageScale + 1.0) * 1000000000.0;
    // At 0 % the factor is 10^9, so the product of even the largest accepted
    // amount passes 2^63: it is formed in 128 bits. A rate of -100 % or below
    // has no meaningful factor; converting one would be undefined.
    if (!std::isfinite(factor) || std::fabs(factor) >= 1e18)
        return 0;
    // The cast truncates toward zero; the guard above keeps the factor inside the long long range.
    const Wide truncatedFactor = static_cast<long long>(factor);
    return WideArithmetic::toLongLong(WideArithmetic::round(Wide(amount) * truncatedFactor, 9));
}

// With maxZeros at 2, a reference of 125000 yields two counted zeros, so a value of 100806 becomes
// round(100806, 2) = 1008, times 100 = 100800. A reference of 0 counts no zeros and returns the
// value unchanged.
long long Vat::roundWithSamePrecision(long long value, long long reference)
{
    const int maxZeros = Constants::amountFractionDigits - Constants::totalAmountFractionDigits;
    int zeros = 0;
    long long power = 1;
    // The remainder test works for negative references too.
    while (reference != 0 && zeros < maxZeros && reference % 10 == 0) {
        reference /= 10;
        power *= 10;
        ++zeros;
    }
    if (zeros == 0)
        return value;
    return WideArithmetic::toLongLong(WideArithmetic::round(value, zeros) * power);
}
