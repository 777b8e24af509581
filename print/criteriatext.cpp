/*
 * Builds the Finnish phrases that report headings use to describe an invoice search. Dates use the
 * system locale's short format and open ends become empty text. invoiceLine chooses an opening
 * phrase from the type mask and balance mode, then adds the number range and at most one date
 * range. searchText strips a single wildcard from each end of a search text.
 */
#include "criteriatext.h"

#include "core/invoicecriteria.h"

#include <QLocale>

namespace {

// Only delivery notes.
const int deliveryNoteTypeMask = 8;

// Covers both the SQL wildcards % and _ and the shell-style * and ?.
bool isWildcard(QChar c)
{
    return c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('*') || c == QLatin1Char('?');
}

} // namespace

QString CriteriaText::date(const QDate &date)
{
    // An invalid date gives empty text, so an open end leaves that side of a range blank.
    if (!date.isValid())
        return QString();
    return date.toString(QLocale::system().dateFormat(QLocale::ShortFormat));
}

QString CriteriaText::dateRange(const QDate &from, const QDate &to)
{
    return tr("ajalta %1 - %2").arg(date(from), date(to));
}

QString CriteriaText::bound(int number)
{
    // Any negative bound counts as open and is written as empty text.
    return number < 0 ? QString() : QString::number(number);
}

QString CriteriaText::invoiceLineStart(const InvoiceCriteria *criteria)
{
    // Only an exact match counts; a mask that includes other types as well falls through to the
    // invoice phrases.
    if (criteria->typeMask == deliveryNoteTypeMask)
        return tr("Lähetteet");
    // A negative balance mode means no payment filter, a positive one means open invoices, and
    // zero means paid invoices, optionally paid before the balance date.
    if (criteria->balanceMode < 0)
        return tr("Laskut");
    if (criteria->balanceMode > 0) {
        if (criteria->balanceDate.isValid())
            return tr("Avoimet laskut %1").arg(date(criteria->balanceDate));
        return tr("Avoimet laskut");
    }
    if (criteria->balanceDate.isValid())
        return tr("Ennen %1 maksetut laskut").arg(date(criteria->balanceDate));
    return tr("Maksetut laskut");
}

QString CriteriaText::invoiceLine(const InvoiceCriteria *criteria, bool deliveryDates, bool *hasCondition)
{
    QString line = invoiceLineStart(criteria);
    bool condition = false;

    if (criteria->numberFrom >= 0 || criteria->numberTo >= 0) {
        const QString from = bound(criteria->numberFrom);
        const QString to = bound(criteria->numberTo);
        line += QLatin1Char(' ');
        // With no type and no balance filter, the bare range follows the opening word; otherwise
        // the range gets its own word in front.
        if (criteria->typeMask < 0 && criteria->balanceMode < 0)
            line += QStringLiteral("%1 - %2").arg(from, to);
        else
            line += tr("väliltä %1 - %2").arg(from, to);
        condition = true;
    }

    // Because this is an else-if chain, only the first date pair that has a valid end is written.
    // The invoice date comes first, then the due date, and delivery dates only when the caller
    // asks for them.
    if (criteria->dateFrom.isValid() || criteria->dateTo.isValid()) {
        line += QLatin1Char(' ') + dateRange(criteria->dateFrom, criteria->dateTo);
        condition = true;
    } else if (criteria->dueDateFrom.isValid() || criteria->dueDateTo.isValid()) {
        line += QLatin1Char(' ') + dateRange(criteria->dueDateFrom, criteria->dueDateTo);
        condition = true;
    } else if (deliveryDates && (criteria->deliveryDateFrom.isValid() || criteria->deliveryDateTo.isValid())) {
        line += QLatin1Char(' ') + dateRange(criteria->deliveryDateFrom, criteria->deliveryDateTo);
        condition = true;
    }

    // The flag is optional; a null pointer is simply skipped.
    if (hasCondition)
        *hasCondition = condition;
    return line;
}

QString CriteriaText::searchText(const QString &text)
{
    QString result = text;
    // The end is trimmed before the start. For example, "%abc%" becomes "%abc" and then "abc", and
    // a lone "%" becomes empty after the first step, so the start check is skipped.
    if (!result.isEmpty() && isWildcard(result.at(result.size() - 1)))
        result.chop(1);
    if (!result.isEmpty() && isWildcard(result.at(0)))
        result.remove(0, 1);
    return result;
}
