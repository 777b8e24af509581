#ifndef NORVELA_VAT_H
#define NORVELA_VAT_H

#include <QList>
#include <QMap>

// How a Vat turns gross sums into net and VAT. Any other value acts as
// VatRoundingModeRate.
enum VatRoundingMode {
    // The net of a rate is computed once from the rate's gross total.
    VatRoundingModeRate = 1,
    // The net is computed for every row as it is added, then summed.
    VatRoundingModeRow = 2
};

// Adds up VAT-included row amounts per VAT rate (hundredths of a percent)
// and gives net, VAT and gross per rate and overall, in whatever scale the
// rows are given (callers use cents). Set the rounding mode before the
// first row: it decides at add() time whether a row's net is recorded.
class Vat
{
public:
    Vat() = default;

    int roundingMode() const { return m_roundingMode; }
    void setRoundingMode(int roundingMode);

    void add(long long amount, int vatRate);
    // Keeps the rounding mode.
    void clear();

    int size() const { return m_totalAmounts.size(); }
    // Ascending.
    QList<int> vatRates() const { return m_totalAmounts.keys(); }

    // A rate never added gives 0.
    long long totalAmount(int vatRate) const;
    long long totalAmountVatExcluded(int vatRate) const;
    long long totalVatAmount(int vatRate) const;

    long long totalAmount() const { return m_totalAmount; }
    long long totalAmountVatExcluded() const;
    long long totalVatAmount() const;

    // Divides by 10^digits, rounding half away from zero; only the first
    // dropped digit decides (round(149, 2) is 1). Digits below 1 return the
    // value unchanged.
    static long long round(long long value, int digits);
    // amount x (100 % + rate), rounded.
    static long long addVat(long long amount, int vatRate);
    // amount / (100 % + rate), through a factor truncated to nine decimals
    // (806451612 for 24 %), so that the result matches earlier versions to
    // the cent.
    static long long substractVat(long long amount, int vatRate);
    // Rounds a converted price to as many decimals as the entered price
    // (reference) had, down to two, so 12,50 with VAT reads as 10,08 without.
    static long long roundWithSamePrecision(long long value, long long reference);

private:
    QMap<int, long long> m_totalAmounts;
    QMap<int, long long> m_totalAmountsVatExcluded;
    long long m_totalAmount = 0;
    long long m_totalAmountVatExcluded = 0;
    int m_roundingMode = VatRoundingModeRate;
};

#endif
