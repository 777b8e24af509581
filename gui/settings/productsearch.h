#ifndef NORVELA_PRODUCTSEARCH_H
#define NORVELA_PRODUCTSEARCH_H

#include <QString>
#include <QVector>
#include <Qt>

class Product;
class Registry;

// What the product list and tree models share: the search phrase, the sort
// column and order, and all of the registry's products kept in that order.
// Sorting happens only when the products or the order change; a new phrase
// walks the sorted list once, so a key press in the picker costs no more
// than filtering the products.
class ProductSearch
{
public:
    QString filter() const { return m_filter; }
    void setFilter(const QString &phrase) { m_filter = phrase; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // False when both equal the current ones.
    bool setSort(int column, Qt::SortOrder order);

    // Takes the registry's products and sorts them: column 0 by number, 1 by
    // name (each with the other as tie-break), any other column keeps the
    // registry's order.
    void load(const Registry *registry);
    // Forgets the products (while the registry replaces them).
    void clear();
    bool isLoaded() const { return m_loaded; }
    const QVector<Product *> &sortedProducts() const { return m_sorted; }

    // Whether the phrase occurs in the product's number or name, ignoring
    // case; an empty phrase matches every product.
    bool matches(const Product *product) const;
    // Whether the product's number or name begins with the phrase, ignoring
    // case.
    bool beginsWithFilter(const Product *product) const;

private:
    QString m_filter;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QVector<Product *> m_sorted;
    bool m_loaded = false;
};

#endif
