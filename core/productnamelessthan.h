#ifndef NORVELA_PRODUCTNAMELESSTHAN_H
#define NORVELA_PRODUCTNAMELESSTHAN_H

#include <QCollator>
#include <Qt>

class Product;

// Sort order of products by name, then number: digit runs compare by value
// in the collation of the default locale.
class ProductNameLessThan
{
public:
    explicit ProductNameLessThan(Qt::SortOrder order);

    bool operator()(const Product *a, const Product *b) const;

private:
    QCollator m_collator;
    Qt::SortOrder m_order;
};

#endif
