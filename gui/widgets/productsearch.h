#ifndef NORVELA_PRODUCTSEARCH_H
#define NORVELA_PRODUCTSEARCH_H

#include <QString>
#include <QVector>
#include <Qt>

class Product;
class Registry;

// What the product list and tree models share: the search phrase, the sort
// column and order, and all of the registry's products kept in that order.
// Sorting happens only when the products or the order change. For the
// search, the numbers and names are kept case-folded, one after another in
// one buffer in the sorted order: a new phrase then walks memory once
// instead of chasing every product's strings across the heap and folding
// them again, so that a key press in the picker costs less than a plain
// case-insensitive pass over the products.
class ProductSearch
{
public:
    QString filter() const { return m_filter; }
    void setFilter(const QString &phrase);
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

    // The loaded products in sort order.
    int count() const { return m_products.size(); }
    Product *product(int position) const { return m_products.at(position); }
    // Whether the phrase occurs in the number or the name of the product at
    // that position, ignoring case; an empty phrase matches every product.
    bool matches(int position) const;
    // Whether its number or name begins with the phrase, ignoring case.
    bool beginsWithFilter(int position) const;

    // The case folding of Qt's case-insensitive comparisons, code point by
    // code point, so that a plain search in folded texts finds what
    // QString::contains(..., Qt::CaseInsensitive) finds.
    static void appendFolded(QString *target, const QString &text);

private:
    struct Texts {
        int numberStart;
        int numberLength;
        int nameStart;
        int nameLength;
    };

    QString m_filter;
    QString m_foldedFilter;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QVector<Product *> m_products;
    QVector<Texts> m_texts;
    QString m_foldedTexts;
    bool m_loaded = false;
};

#endif
