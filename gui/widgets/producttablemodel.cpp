/*
 * Shows the products that match the search phrase as a flat table of numbers and names. A
 * ProductSearch holds all products in sort order; populateItems copies the matching ones into
 * m_items, which are the rows, and notes the first one whose number or name begins with the phrase
 * as the best match. Each change of sort, filter or registry content runs inside a model reset.
 * The registry's begin and end update signals bracket that reset, so views see no rows while the
 * products are replaced.
 */
#include "gui/widgets/producttablemodel.h"

#include "core/product.h"
#include "db/registry.h"

ProductTableModel::ProductTableModel(Registry *registry, QObject *parent)
    : NumberNameTableModel(parent)
    , m_registry(registry)
{
    connect(registry, &Registry::beginUpdateProducts, this, &ProductTableModel::beginUpdateProducts);
    connect(registry, &Registry::endUpdateProducts, this, &ProductTableModel::endUpdateProducts);
    populateItems();
}

int ProductTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

QVariant ProductTableModel::data(const QModelIndex &index, int role) const
{
    const Product *product = productAt(index);
    // Only display text is given; other roles and indexes outside the rows get an empty value.
    if (!product || role != Qt::DisplayRole)
        return QVariant();
    if (index.column() == 0)
        return product->number;
    if (index.column() == 1)
        return product->name;
    return QVariant();
}

void ProductTableModel::sort(int column, Qt::SortOrder order)
{
    // Repeating the current order changes nothing and causes no reset.
    if (!m_search.setSort(column, order))
        return;
    beginResetModel();
    // The products are loaded again from the registry and sorted in the new order, then filtered
    // again.
    m_search.load(m_registry);
    populateItems();
    endResetModel();
}

void ProductTableModel::setFilter(const QString &phrase)
{
    // An unchanged phrase keeps the rows, the selection and the current row.
    if (phrase == m_search.filter())
        return;
    m_search.setFilter(phrase);
    beginResetModel();
    // Filtering reuses the products already loaded and sorted; only the list of matching rows is
    // rebuilt.
    populateItems();
    endResetModel();
}

QString ProductTableModel::filter() const
{
    return m_search.filter();
}

QModelIndex ProductTableModel::bestMatch() const
{
    // The best match is always given in column 0.
    return m_bestMatchRow < 0 ? QModelIndex() : index(m_bestMatchRow, 0);
}

int ProductTableModel::sortColumn() const
{
    return m_search.sortColumn();
}

Qt::SortOrder ProductTableModel::sortOrder() const
{
    return m_search.sortOrder();
}

void ProductTableModel::update()
{
    beginResetModel();
    m_search.load(m_registry);
    populateItems();
    endResetModel();
}

QModelIndex ProductTableModel::indexOfProduct(int id) const
{
    // Only the rows shown are searched, so a product hidden by the phrase gives an invalid index,
    // as does a negative id.
    if (id < 0)
        return QModelIndex();
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row)->id == id)
            return index(row, 0);
    }
    return QModelIndex();
}

Product *ProductTableModel::productAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return nullptr;
    return m_items.at(index.row());
}

// The reset begun here ends in endUpdateProducts. Until then the model has no rows and holds no
// product pointers while the registry replaces its products.
void ProductTableModel::beginUpdateProducts()
{
    beginResetModel();
    m_items.clear();
    m_search.clear();
    m_bestMatchRow = -1;
}

void ProductTableModel::endUpdateProducts()
{
    m_search.load(m_registry);
    populateItems();
    endResetModel();
}

void ProductTableModel::populateItems()
{
    m_items.clear();
    m_bestMatchRow = -1;
    // Loads only when needed: for the first fill from the constructor, or after clear().
    if (!m_search.isLoaded())
        m_search.load(m_registry);
    const int count = m_search.count();
    for (int position = 0; position < count; ++position) {
        if (!m_search.matches(position))
            continue;
        // Example: the phrase "sc" over the names "Disc", "Scale" and "Screw" keeps all three rows
        // and makes row 1, "Scale", the best match, since "Disc" only contains the phrase.
        if (m_bestMatchRow < 0 && m_search.beginsWithFilter(position))
            m_bestMatchRow = m_items.size();
        m_items.append(m_search.product(position));
    }
}
