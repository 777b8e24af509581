#ifndef NORVELA_PRODUCTTREEMODEL_H
#define NORVELA_PRODUCTTREEMODEL_H

#include "gui/widgets/productsearch.h"
#include "gui/widgets/producttreemodelitem.h"

#include <QAbstractItemModel>
#include <QFont>

#include <memory>
#include <vector>

class Product;
class Registry;

// The registry's products grouped under their categories for the product
// picker, filtered, sorted and best-matched as ProductTableModel does.
// Categories come in plain text order, the products without a category last
// under "(Ei tuoteryhmää)". A category row has the internal id 0; a product
// row has its category's row plus 1. Starts empty until update() is called.
class ProductTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit ProductTreeModel(Registry *registry, QObject *parent = nullptr);
    ~ProductTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void setCategoryFont(const QFont &font);
    void setCategoryRowHeight(int height);
    void setProductRowHeight(int height);

    void setFilter(const QString &phrase);
    QString filter() const;
    // The first product, in display order, whose number or name begins with
    // the phrase, else the first product; invalid only for an empty tree.
    QModelIndex bestMatch() const;
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;
    // Refills from the registry.
    void update();
    QModelIndex indexOfProduct(int id) const;
    // Null for a category row.
    Product *productAt(const QModelIndex &index) const;

public slots:
    void beginUpdateProducts();
    void endUpdateProducts();

private:
    // Loads and sorts the registry's products and groups all of them, so
    // that a new phrase only filters the groups.
    void loadGroups();
    void populateItems();

    Registry *m_registry;
    ProductSearch m_search;
    struct Group {
        QString category;
        // Positions in the sorted products of the search.
        QVector<int> positions;
    };

    // Every product in its category, categories in display order.
    std::vector<Group> m_groups;
    std::vector<std::unique_ptr<ProductTreeModelItem>> m_items;
    QFont m_categoryFont;
    int m_categoryRowHeight = 0;
    int m_productRowHeight = 0;
    QModelIndex m_bestMatch;
};

#endif
