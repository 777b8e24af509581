/*
 * Keeps the product pickers' shared search state. load copies the registry's product pointers and
 * sorts them once by the chosen column, and matches and beginsWithFilter then test single products
 * against the phrase without sorting again.
 */
#include "gui/settings/productsearch.h"

#include "core/product.h"
#include "core/productnamelessthan.h"
#include "core/productnumberlessthan.h"
#include "db/registry.h"

#include <algorithm>

// A true result means the order changed, but nothing is re-sorted here; the new order takes effect
// at the next load.
bool ProductSearch::setSort(int column, Qt::SortOrder order)
{
    if (column == m_sortColumn && order == m_sortOrder)
        return false;
    m_sortColumn = column;
    m_sortOrder = order;
    return true;
}

void ProductSearch::load(const Registry *registry)
{
    const int count = registry->productCount();
    m_sorted.clear();
    m_sorted.reserve(count);
    for (int i = 0; i < count; ++i)
        m_sorted.append(registry->product(i));
    m_loaded = true;
    // The only place that sorts, so m_sorted keeps the order of the last load even if setSort
    // changed it since.
    if (m_sortColumn == 0)
        std::sort(m_sorted.begin(), m_sorted.end(), ProductNumberLessThan(m_sortOrder));
    else if (m_sortColumn == 1)
        std::sort(m_sorted.begin(), m_sorted.end(), ProductNameLessThan(m_sortOrder));
}

void ProductSearch::clear()
{
    m_sorted.clear();
    m_loaded = false;
}

bool ProductSearch::matches(const Product *product) const
{
    return m_filter.isEmpty() || product->number.contains(m_filter, Qt::CaseInsensitive)
           || product->name.contains(m_filter, Qt::CaseInsensitive);
}

bool ProductSearch::beginsWithFilter(const Product *product) const
{
    return product->number.startsWith(m_filter, Qt::CaseInsensitive)
           || product->name.startsWith(m_filter, Qt::CaseInsensitive);
}
