#ifndef NORVELA_PRODUCTNUMBERLESSTHAN_H
#define NORVELA_PRODUCTNUMBERLESSTHAN_H

#include <QCollator>
#include <Qt>

class Product;

// Sort order of products by number, then name: digit runs compare by value
// ("P2" before "P10") in the collation of the default locale.
class ProductNumberLessThan
{
public:
    explicit ProductNumberLessThan(Qt::SortOrder order);

    bool operator()(const Product *a, const Product *b) const;

private:
    QCollator m_collator;
    Qt::SortOrder m_order;
};

#endif
