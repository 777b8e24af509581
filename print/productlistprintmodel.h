#ifndef NORVELA_PRODUCTLISTPRINTMODEL_H
#define NORVELA_PRODUCTLISTPRINTMODEL_H

#include "printmodel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Product;
class Registry;

// The product list ("Tuoteluettelo"). It fetches nothing: the caller hands
// it the products to list, which it only points to, so they must outlive
// every use of the model (a print preview redraws from them).
class ProductListPrintModel : public PrintModel
{
    Q_OBJECT
public:
    explicit ProductListPrintModel(Registry *registry, QObject *parent = nullptr);

    bool run() override;
    QString title() const override;
    QString lastError() const override;

    // Forgets the rows; the records are left alone.
    void clear();
    // Appends the registry's products in the registry's order.
    void copyProductsFromRegistry();
    void addProduct(Product *product);
    int productCount() const;

    // A stable ascending sort by the ProductListColumn; another value
    // leaves the order.
    void sort(int column);

    using PrintModel::value;
    QVariant value(QStringList &path) override;
    bool exportToCSV(const QString &fileName, const QString &delimiter) override;

    static bool numberLessThan(const Product *a, const Product *b);
    static bool nameLessThan(const Product *a, const Product *b);
    static bool unitCodeLessThan(const Product *a, const Product *b);
    // By the price with VAT, whichever form the price is stored in.
    static bool amountLessThan(const Product *a, const Product *b);
    static bool categoryLessThan(const Product *a, const Product *b);

private:
    QVariant productValue(QStringList &path) const;

    Registry *m_registry;
    QString m_lastError;
    QList<Product *> m_products;
};

#endif
