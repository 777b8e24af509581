/*
 * Builds a two-level tree of categories and their products from a ProductSearch that loads, sorts
 * and filters the registry's products. loadGroups() sorts once and records, for each category, the
 * sorted positions of its products. populateItems() walks those groups through the current filter,
 * keeps only categories with a match and picks the best match. index(), parent() and data() read
 * m_items, where a product's internal id is its category's row plus 1. The registry's update
 * signals wrap clearing and reloading in one reset.
 */
#include "gui/widgets/producttreemodel.h"

#include "core/product.h"
#include "db/registry.h"
#include "gui/widgets/numbernametablemodel.h"

#include <QMap>
#include <QSize>

#include <algorithm>

ProductTreeModel::ProductTreeModel(Registry *registry, QObject *parent)
    : QAbstractItemModel(parent)
    , m_registry(registry)
{
    connect(registry, &Registry::beginUpdateProducts, this, &ProductTreeModel::beginUpdateProducts);
    connect(registry, &Registry::endUpdateProducts, this, &ProductTreeModel::endUpdateProducts);
}

ProductTreeModel::~ProductTreeModel() = default;

QModelIndex ProductTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only columns 0 and 1 exist; a negative row or a third column gives an invalid index.
    if (row < 0 || column < 0 || column >= 2)
        return QModelIndex();
    if (parent.isValid()) {
        // A child needs a category parent (internal id 0) whose row is in range, and a row within
        // that category's listed products.
        if (parent.internalId() != 0 || parent.row() >= int(m_items.size()))
            return QModelIndex();
        if (row >= m_items[size_t(parent.row())]->products.size())
            return QModelIndex();
        // A product under category row 2 gets internal id 3, which lets parent() find its category
        // without any stored pointer.
        return createIndex(row, column, quintptr(parent.row() + 1));
    }
    if (row >= int(m_items.size()))
        return QModelIndex();
    return createIndex(row, column, quintptr(0));
}

QModelIndex ProductTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return QModelIndex();
    // Recovers the category from the internal id: id 3 gives the category at row 2, column 0.
    return createIndex(int(index.internalId()) - 1, 0, quintptr(0));
}

int ProductTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_items.size());
    // Products have no children, and only column 0 of a category reports any.
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= int(m_items.size()))
        return 0;
    return m_items[size_t(parent.row())]->products.size();
}

int ProductTreeModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant ProductTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Product rows show the number in column 0 and the name in column 1. Only the name column
    // carries the row height, which ProductTreeItemDelegate borrows for the number column.
    if (index.internalId() != 0) {
        const Product *product = productAt(index);
        if (!product)
            return QVariant();
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? product->number : product->name;
        if (role == Qt::SizeHintRole && index.column() == 1)
            return QSize(100, m_productRowHeight);
        return QVariant();
    }
    if (index.row() >= int(m_items.size()))
        return QVariant();
    if (role == Qt::DisplayRole && index.column() == 1) {
        const QString &category = m_items[size_t(index.row())]->category;
        return category.isEmpty() ? tr("(Ei tuoteryhmää)") : category;
    }
    // The category font applies to both columns of a category row.
    if (role == Qt::FontRole)
        return m_categoryFont;
    if (role == Qt::SizeHintRole && index.column() == 1)
        return QSize(100, m_categoryRowHeight);
    return QVariant();
}

QVariant ProductTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return NumberNameTableModel::header(section, orientation, role);
}

void ProductTreeModel::sort(int column, Qt::SortOrder order)
{
    // Nothing is rebuilt when setSort returns false. Otherwise the groups are reloaded, since
    // their positions index the sorted products and change with the order.
    if (!m_search.setSort(column, order))
        return;
    beginResetModel();
    loadGroups();
    populateItems();
    endResetModel();
}

void ProductTreeModel::setCategoryFont(const QFont &font)
{
    m_categoryFont = font;
}

void ProductTreeModel::setCategoryRowHeight(int height)
{
    m_categoryRowHeight = height;
}

void ProductTreeModel::setProductRowHeight(int height)
{
    m_productRowHeight = height;
}

void ProductTreeModel::setFilter(const QString &phrase)
{
    // An unchanged phrase leaves the model as it is. A new phrase only refilters the existing
    // groups, without reloading them.
    if (phrase == m_search.filter())
        return;
    m_search.setFilter(phrase);
    beginResetModel();
    populateItems();
    endResetModel();
}

QString ProductTreeModel::filter() const
{
    return m_search.filter();
}

QModelIndex ProductTreeModel::bestMatch() const
{
    return m_bestMatch;
}

int ProductTreeModel::sortColumn() const
{
    return m_search.sortColumn();
}

Qt::SortOrder ProductTreeModel::sortOrder() const
{
    return m_search.sortOrder();
}

void ProductTreeModel::update()
{
    beginResetModel();
    loadGroups();
    populateItems();
    endResetModel();
}

QModelIndex ProductTreeModel::indexOfProduct(int id) const
{
    // Does a linear scan over every listed product. A product hidden by the filter has no index,
    // and a negative id is never searched.
    if (id < 0)
        return QModelIndex();
    for (size_t category = 0; category < m_items.size(); ++category) {
        const QVector<Product *> &products = m_items[category]->products;
        for (int row = 0; row < products.size(); ++row) {
            if (products.at(row)->id == id)
                return createIndex(row, 0, quintptr(category + 1));
        }
    }
    return QModelIndex();
}

Product *ProductTreeModel::productAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return nullptr;
    const size_t category = size_t(index.internalId() - 1);
    // Rejects a stale or foreign index whose category or row is outside the current items.
    if (category >= m_items.size() || index.row() < 0 || index.row() >= m_items[category]->products.size())
        return nullptr;
    return m_items[category]->products.at(index.row());
}

void ProductTreeModel::beginUpdateProducts()
{
    // Opens the reset and empties every structure before the registry replaces the products that
    // these pointers refer to. The reset stays open until endUpdateProducts() closes it.
    beginResetModel();
    m_items.clear();
    m_groups.clear();
    m_search.clear();
    m_bestMatch = QModelIndex();
}

void ProductTreeModel::endUpdateProducts()
{
    loadGroups();
    populateItems();
    endResetModel();
}

void ProductTreeModel::loadGroups()
{
    // Reloading the search also re-sorts it. Each product is then filed under its category by its
    // sorted position, so the positions within a group keep the sort order.
    m_search.load(m_registry);
    // QMap orders the categories by their UTF-16 code units, as QString's
    // operator< does: "B" before "a", "Ä" after "z".
    QMap<QString, QVector<int>> categories;
    for (int position = 0; position < m_search.count(); ++position)
        categories[m_search.product(position)->category].append(position);
    m_groups.clear();
    m_groups.reserve(size_t(categories.size()));
    for (auto it = categories.begin(); it != categories.end(); ++it)
        m_groups.push_back(Group{it.key(), it.value()});
}

void ProductTreeModel::populateItems()
{
    m_items.clear();
    m_bestMatch = QModelIndex();
    // When the search reports that it is not loaded, for example after beginUpdateProducts(), the
    // groups are loaded first.
    if (!m_search.isLoaded())
        loadGroups();

    // The row of the first product beginning with the phrase, per category.
    std::vector<int> firstMatches;
    // A category enters m_items only once one of its products passes the filter, so no empty
    // category rows appear. firstMatches grows in step with m_items and stays parallel to it.
    for (const Group &group : m_groups) {
        std::unique_ptr<ProductTreeModelItem> item;
        int firstMatch = -1;
        for (int position : group.positions) {
            if (!m_search.matches(position))
                continue;
            if (!item)
                item = std::make_unique<ProductTreeModelItem>(ProductTreeModelItem{group.category, {}});
            // Keeps the row of only the first product for which beginsWithFilter holds; later such
            // products do not replace it.
            if (firstMatch < 0 && m_search.beginsWithFilter(position))
                firstMatch = item->products.size();
            item->products.append(m_search.product(position));
        }
        if (item) {
            m_items.push_back(std::move(item));
            firstMatches.push_back(firstMatch);
        }
    }
    // QMap puts the empty category first, so it is rotated to the end. For example, "", "A", "B"
    // becomes "A", "B", "". Both vectors rotate together to stay parallel.
    if (m_items.size() >= 2 && m_items.front()->category.isEmpty()) {
        std::rotate(m_items.begin(), m_items.begin() + 1, m_items.end());
        std::rotate(firstMatches.begin(), firstMatches.begin() + 1, firstMatches.end());
    }

    // With categories A and B, where only B's row 4 begins with the phrase, the best match is row
    // 4 under id 2. With no prefix match at all, it is row 0 under id 1.
    for (size_t category = 0; category < m_items.size(); ++category) {
        if (firstMatches[category] >= 0) {
            m_bestMatch = createIndex(firstMatches[category], 0, quintptr(category + 1));
            return;
        }
    }
    if (!m_items.empty())
        m_bestMatch = createIndex(0, 0, quintptr(1));
}
