#include "productnamelessthan.h"

#include "product.h"

#include <QLocale>

ProductNameLessThan::ProductNameLessThan(Qt::SortOrder order)
    : m_collator(QLocale())
    , m_order(order)
{
    m_collator.setNumericMode(true);
}

bool ProductNameLessThan::operator()(const Product *a, const Product *b) const
{
    // The number breaks every tie of the collator, not only identical names,
    // so that the order stays transitive (see ProductNumberLessThan).
    int result = m_collator.compare(a->name, b->name);
    if (result == 0)
        result = m_collator.compare(a->number, b->number);
    return m_order == Qt::AscendingOrder ? result < 0 : result > 0;
}
