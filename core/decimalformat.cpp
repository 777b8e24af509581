#include "decimalformat.h"

namespace {

const QChar minusSign(0x2212);

bool isAsciiDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

DecimalFormat::DecimalFormat()
    : DecimalFormat(0, 0)
{
}

DecimalFormat::DecimalFormat(int fractionDigits, int minFractionDigits)
{
    // The default locale is the system locale unless the program (or a
    // test) chose another one.
    setLocale(QLocale());
    setFractionDigits(fractionDigits);
    setMinFractionDigits(minFractionDigits);
}

void DecimalFormat::setFractionDigits(int fractionDigits)
{
    m_fractionDigits = qMin(fractionDigits, 9);
    m_divisor = 1;
    for (int i = 0; i < m_fractionDigits; ++i)
        m_divisor *= 10;
}

void DecimalFormat::setMinFractionDigits(int minFractionDigits)
{
    m_minFractionDigits = minFractionDigits;
}

void DecimalFormat::setDecimalPoint(const QString &decimalPoint)
{
    m_decimalPoint = decimalPoint;
}

void DecimalFormat::setGrouping(bool grouping)
{
    m_grouping = grouping;
}

void DecimalFormat::setLocale(const QLocale &locale)
{
    m_locale = locale;
    m_decimalPoint = QString(locale.decimalPoint());
}

QString DecimalFormat::format(long long value) const
{
    // Unsigned, because the absolute value of the smallest long long does
    // not fit a long long.
    const unsigned long long absolute = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                  : static_cast<unsigned long long>(value);
    const unsigned long long divisor = static_cast<unsigned long long>(m_divisor);
    const unsigned long long integerPart = absolute / divisor;

    QString fraction = QString::number(absolute % divisor);
    if (fraction.size() < m_fractionDigits)
        fraction.prepend(QString(m_fractionDigits - fraction.size(), QLatin1Char('0')));
    while (fraction.size() > m_minFractionDigits && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);

    QString text;
    if (value < 0)
        text += minusSign;
    text += m_grouping ? m_locale.toString(static_cast<qulonglong>(integerPart))
                       : QString::number(integerPart);
    if (!fraction.isEmpty()) {
        text += m_decimalPoint;
        text += fraction;
    }
    return text;
}

long long DecimalFormat::parse(const QString &input, bool &ok) const
{
    // format() writes U+2212 as the sign, and what it shows (in a table
    // cell, in an exported list) must read back; anywhere else it is not a
    // sign. QString::toInt() would take it in any place, so it is swapped
    // for the hyphen here and refused everywhere else.
    QString text = input;
    if (text.startsWith(minusSign))
        text[0] = QLatin1Char('-');
    if (text.contains(minusSign)) {
        ok = false;
        return 0;
    }

    const bool negative = text.startsWith(QLatin1Char('-'));
    const int start = negative ? 1 : 0;
    int separator = text.indexOf(QLatin1Char(','));
    if (separator < 0)
        separator = text.indexOf(QLatin1Char('.'));

    ok = true;
    if (separator < 0) {
        const long long integerPart = text.mid(start).toInt(&ok);
        // "--5" would otherwise read as 5.
        if (negative && integerPart < 0)
            ok = false;
        const long long scaled = integerPart * m_divisor;
        return negative ? -scaled : scaled;
    }

    long long scaled = 0;
    if (separator > 0) {
        const long long integerPart = text.mid(start, separator - start).toInt(&ok);
        if (!ok || (negative && integerPart < 0)) {
            ok = false;
            return 0;
        }
        scaled = integerPart * m_divisor;
    }

    QString fraction = text.mid(separator + 1);
    if (fraction.size() > m_fractionDigits)
        fraction.truncate(qMax(m_fractionDigits, 0));
    if (fraction.size() < m_fractionDigits)
        fraction.append(QString(m_fractionDigits - fraction.size(), QLatin1Char('0')));

    // toInt() would accept a sign or blanks here and turn "1,5 " into 1,05.
    const long long fractionPart = fraction.toInt(&ok);
    if (!isAsciiDigits(fraction))
        ok = false;
    scaled = scaled < 0 ? scaled - fractionPart : scaled + fractionPart;
    return negative ? -scaled : scaled;
}
