#ifndef NORVELA_DECIMALFORMAT_H
#define NORVELA_DECIMALFORMAT_H

#include <QLocale>
#include <QString>

// Turns scaled integers into text and back. Keep one per kind of quantity
// (totals, unit prices, quantities, percentages) rather than changing the
// fraction digits of a shared one.
class DecimalFormat
{
public:
    DecimalFormat();
    DecimalFormat(int fractionDigits, int minFractionDigits);

    int fractionDigits() const { return m_fractionDigits; }
    // Values above 9 count as 9: the divisor is an int.
    void setFractionDigits(int fractionDigits);
    int minFractionDigits() const { return m_minFractionDigits; }
    void setMinFractionDigits(int minFractionDigits);
    QString decimalPoint() const { return m_decimalPoint; }
    void setDecimalPoint(const QString &decimalPoint);
    bool grouping() const { return m_grouping; }
    void setGrouping(bool grouping);
    QLocale locale() const { return m_locale; }
    // Also takes over the locale's decimal point.
    void setLocale(const QLocale &locale);

    // A negative value starts with U+2212 MINUS SIGN, not the hyphen.
    QString format(long long value) const;

    // Accepts "," or "." as separator whatever the locale and as the sign
    // an ASCII hyphen-minus or the U+2212 that format() writes, first in
    // the text; extra fraction digits are cut, not rounded. The result is
    // meaningful only when ok is true.
    long long parse(const QString &text, bool &ok) const;

private:
    QLocale m_locale;
    QString m_decimalPoint;
    int m_divisor = 1;
    int m_fractionDigits = 0;
    int m_minFractionDigits = 0;
    bool m_grouping = true;
};

#endif
