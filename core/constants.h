#ifndef NORVELA_CONSTANTS_H
#define NORVELA_CONSTANTS_H

// Every amount is a scaled integer; these name the scales so that no code
// spells out 100 or 10000 and wonders later which one it meant.
namespace Constants {

constexpr int totalAmountScale = 100;
constexpr int totalAmountFractionDigits = 2;
constexpr int totalAmountMinFractionDigits = 2;

constexpr int amountScale = 10000;
constexpr int amountFractionDigits = 4;
constexpr int amountMinFractionDigits = 2;

constexpr int quantityScale = 10000;
constexpr int quantityFractionDigits = 4;
constexpr int quantityMinFractionDigits = 0;

// A whole 100 % is percentageScale squared.
constexpr int percentageScale = 100;
constexpr int percentageFractionDigits = 2;
constexpr int percentageMinFractionDigits = 0;

// The largest unit price or row total that entry checks accept, in the
// unit-price scale (999 999,9999).
constexpr long long maxTotalAmount = 9999999999LL;

} // namespace Constants

#endif
