#ifndef NORVELA_WIDEARITHMETIC_H
#define NORVELA_WIDEARITHMETIC_H

#include <limits>

// Money products such as quantity x price x (100 % - discount) or an amount
// times the nine-digit VAT removal factor pass 2^63 well inside the amounts
// that entry accepts, so they are formed and rounded in 128 bits and only
// the rounded result comes back to 64 bits.
namespace WideArithmetic {

using Wide = __int128;

// Half away from zero; only the first dropped digit decides. Digits below 1
// return the value unchanged.
inline Wide round(Wide value, int digits)
{
    if (digits < 1)
        return value;
    // A 128-bit value has at most 39 digits: beyond that it rounds to 0.
    if (digits > 39)
        return 0;
    Wide power = 1;
    for (int i = 1; i < digits; ++i)
        power *= 10;
    const Wide quotient = value / power;
    const Wide remainder = quotient % 10;
    const Wide lastDigit = remainder < 0 ? -remainder : remainder;
    Wide result = quotient / 10;
    if (lastDigit > 4)
        result += value < 0 ? -1 : 1;
    return result;
}

// Out-of-range results saturate instead of wrapping into a plausible sum.
inline long long toLongLong(Wide value)
{
    if (value > std::numeric_limits<long long>::max())
        return std::numeric_limits<long long>::max();
    if (value < std::numeric_limits<long long>::min())
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(value);
}

inline int toInt(Wide value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace WideArithmetic

#endif
