#include "dateformat.h"

DateFormat::DateFormat()
{
    // Tried in this order; the first match decides, so the dotted full form
    // comes before the shorter ones and the eight-digit form before "ddMM".
    // "\z" ends each at the very end of the text: "$" would also match
    // before a final line feed.
    m_forms = {
        {QRegularExpression(QStringLiteral("^(\\d{1,2})[\\.,](\\d{1,2})[\\.,](\\d{4})\\z")), FieldsDayMonthYear},
        {QRegularExpression(QStringLiteral("^(\\d{1,2})[\\.,](\\d{1,2})[\\.,]?\\z")), FieldsDayMonth},
        {QRegularExpression(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})\\z")), FieldsDayMonthYear},
        {QRegularExpression(QStringLiteral("^(\\d{2})(\\d{1,2})\\z")), FieldsDayMonth},
        {QRegularExpression(QStringLiteral("^(\\d{1,2})[\\.,]?\\z")), FieldsDay},
    };
}

QString DateFormat::format(const QDate &date) const
{
    if (!date.isValid())
        return QString();
    // Built by hand: QDate::toString() follows the system locale, whose
    // digits need not be ASCII.
    return QStringLiteral("%1.%2.%3")
        .arg(date.day())
        .arg(date.month())
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QDate DateFormat::parse(const QString &text) const
{
    return parse(text, QDate::currentDate());
}

QDate DateFormat::parse(const QString &text, const QDate &reference) const
{
    for (const Form &form : m_forms) {
        const QRegularExpressionMatch match = form.pattern.match(text);
        if (!match.hasMatch())
            continue;
        const int day = match.captured(1).toInt();
        int month = reference.month();
        int year = reference.year();
        if (form.fields != FieldsDay)
            month = match.captured(2).toInt();
        if (form.fields == FieldsDayMonthYear)
            year = match.captured(3).toInt();
        return QDate(year, month, day);
    }
    return QDate();
}
