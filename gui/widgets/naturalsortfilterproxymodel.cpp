/*
 * Orders the rows of a proxy model so that digit runs compare by value and the text between them
 * by the user's locale. naturalCompare walks both strings in step, alternating a non-digit run
 * (compared with localeAwareCompare) and a digit run (compared by one of two rules, chosen by a
 * leading zero). lessThan uses it only when both sort-role values are strings, lowering them first
 * for a case-insensitive proxy, and leaves every other pair to the base class.
 */
#include "naturalsortfilterproxymodel.h"

namespace {

// True only for a digit inside the text, so the digit loops stop at either string's end without a
// separate size check.
bool isDigitAt(const QString &text, int position)
{
    return position < text.size() && text.at(position).isDigit();
}

// The characters from position up to the next digit or the end.
int textRunEnd(const QString &text, int position)
{
    while (position < text.size() && !text.at(position).isDigit())
        ++position;
    return position;
}

} // namespace

NaturalSortFilterProxyModel::NaturalSortFilterProxyModel(QObject *parent) : QSortFilterProxyModel(parent)
{
}

int NaturalSortFilterProxyModel::naturalCompare(const QString &first, const QString &second)
{
    // Sorting compares many rows with themselves or with shared copies;
    // those need no locale work at all.
    if (first.isSharedWith(second))
        return 0;
    if (first.isEmpty())
        return second.isEmpty() ? 0 : -1;
    if (second.isEmpty())
        return 1;

    // i and j are separate cursors because the runs of the two strings can have different lengths.
    int i = 0;
    int j = 0;
    for (;;) {
        const int firstEnd = textRunEnd(first, i);
        const int secondEnd = textRunEnd(second, j);
        const int textOrder = QStringRef::localeAwareCompare(first.midRef(i, firstEnd - i),
                                                             second.midRef(j, secondEnd - j));
        if (textOrder != 0)
            return textOrder;
        i = firstEnd;
        j = secondEnd;
        // After equal text runs, a string that has ended sorts first unless both ended: "A" before
        // "A2".
        if (i >= first.size())
            return j >= second.size() ? 0 : -1;
        if (j >= second.size())
            return 1;

        // A zero at the start of either run selects the fraction rule for both. For 0069 against
        // 007: 0=0, 0=0, then 6<7, so 0069 sorts first.
        if (first.at(i) == QLatin1Char('0') || second.at(j) == QLatin1Char('0')) {
            // A leading zero makes the run a fraction: 0069 < 007.
            while (isDigitAt(first, i) && isDigitAt(second, j)) {
                if (second.at(j) > first.at(i))
                    return -1;
                if (second.at(j) < first.at(i))
                    return 1;
                ++i;
                ++j;
            }
            // Equal so far: the run that still has digits is longer and sorts after, so 007 comes
            // after 00.
            if (isDigitAt(first, i))
                return 1;
            if (isDigitAt(second, j))
                return -1;
        } else {
            // Equal lengths: the first differing digit decides; otherwise the
            // longer run is the larger number.
            int weight = 0;
            // weight keeps only the first differing digit, but the loop goes on to learn the run
            // lengths. For 99 against 123, weight becomes 1 at 9>1, yet 99 runs out first and -1
            // is returned.
            while (isDigitAt(first, i) && isDigitAt(second, j)) {
                if (weight == 0) {
                    if (first.at(i) < second.at(j))
                        weight = -1;
                    else if (first.at(i) > second.at(j))
                        weight = 1;
                }
                ++i;
                ++j;
            }
            if (isDigitAt(first, i))
                return 1;
            if (isDigitAt(second, j))
                return -1;
            if (weight != 0)
                return weight;
        }

        // The digit runs were equal. Ended strings decide here; otherwise the loop goes on with
        // the next text run.
        if (i >= first.size())
            return j >= second.size() ? 0 : -1;
        if (j >= second.size())
            return 1;
    }
}

bool NaturalSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant leftValue = sourceModel()->data(left, sortRole());
    const QVariant rightValue = sourceModel()->data(right, sortRole());
    // Numbers, dates and mixed types keep the base class's comparison; only two strings get the
    // natural order.
    if (leftValue.type() == QVariant::String && rightValue.type() == QVariant::String) {
        QString leftText = leftValue.toString();
        QString rightText = rightValue.toString();
        // Lowering both sides lets "a10" and "A9" compare by their digits rather than by letter
        // case.
        if (sortCaseSensitivity() == Qt::CaseInsensitive) {
            leftText = leftText.toLower();
            rightText = rightText.toLower();
        }
        return naturalCompare(leftText, rightText) < 0;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}
