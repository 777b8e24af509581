/*
 * Filters typed identifiers down to digits and letters, keeping those of any script, and turns a
 * null text into an empty one.
 */
#include "gui/settings/inputcleaning.h"

namespace InputCleaning {

namespace {

bool isAsciiLetterOrDigit(QChar c)
{
    const ushort code = c.unicode();
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

} // namespace

// Example: lettersAndDigits("FI-1234 5678", '-') gives "FI-12345678"; with no kept character the
// hyphen goes too.
QString lettersAndDigits(const QString &text, QChar kept)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (isAsciiLetterOrDigit(c) || (!kept.isNull() && c == kept)
            || (c.unicode() > 0x7f && (c.isLetter() || c.isNumber())))
            result.append(c);
    }
    return result;
}

QString decimalDigits(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const ushort code = c.unicode();
        // Above ASCII only the decimal-digit category passes, so superscripts and fraction
        // characters are dropped.
        if ((code >= '0' && code <= '9') || (code > 0x7f && c.category() == QChar::Number_DecimalDigit))
            result.append(c);
    }
    return result;
}

QString emptyIfNull(const QString &text)
{
    // QLatin1String("") gives an empty string that is not null, unlike QString().
    return text.isNull() ? QString(QLatin1String("")) : text;
}

} // namespace InputCleaning
