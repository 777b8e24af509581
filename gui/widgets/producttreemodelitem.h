#ifndef NORVELA_PRODUCTTREEMODELITEM_H
#define NORVELA_PRODUCTTREEMODELITEM_H

#include <QString>
#include <QVector>

class Product;

// One category of the product tree with its listed products in display
// order; the products are the registry's, not owned. An empty category
// holds the products without one.
class ProductTreeModelItem
{
public:
    QString category;
    QVector<Product *> products;
};

#endif
