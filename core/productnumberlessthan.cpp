#include "productnumberlessthan.h"

#include "product.h"

#include <QLocale>

ProductNumberLessThan::ProductNumberLessThan(Qt::SortOrder order)
    : m_collator(QLocale())
    , m_order(order)
{
    m_collator.setNumericMode(true);
}

bool ProductNumberLessThan::operator()(const Product *a, const Product *b) const
{
    // The name breaks every tie of the collator, not only identical numbers:
    // "P02" and "P2" collate as equal in numeric mode, and a tie-break on
    // identical text alone would make the order intransitive, which std::sort
    // does not survive.
    int result = m_collator.compare(a->number, b->number);
    if (result == 0)
        result = m_collator.compare(a->name, b->name);
    return m_order == Qt::AscendingOrder ? result < 0 : result > 0;
}
