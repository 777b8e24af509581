#ifndef NORVELA_PRODUCTTABLEMODEL_H
#define NORVELA_PRODUCTTABLEMODEL_H

#include "gui/widgets/numbernametablemodel.h"
#include "gui/widgets/productsearch.h"

#include <QVector>

class Product;
class Registry;

// The registry's products as a flat list of number and name for the product
// picker: filtered by a search phrase, sorted by number or name, with the
// best match for the phrase. Holds pointers into the registry's product
// cache and empties itself while the registry replaces that cache.
class ProductTableModel : public NumberNameTableModel
{
    Q_OBJECT

public:
    explicit ProductTableModel(Registry *registry, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void setFilter(const QString &phrase);
    QString filter() const;
    // The first listed row whose number or name begins with the phrase;
    // invalid when none does.
    QModelIndex bestMatch() const;
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;
    // Refills from the registry.
    void update();
    QModelIndex indexOfProduct(int id) const;
    Product *productAt(const QModelIndex &index) const;

public slots:
    void beginUpdateProducts();
    void endUpdateProducts();

private:
    void populateItems();

    Registry *m_registry;
    // All products in sort order, so that a new phrase only filters.
    ProductSearch m_search;
    QVector<Product *> m_items;
    int m_bestMatchRow = -1;
};

#endif
