/*
 * Implements the settings dialog's product table over a list of owned Product records copied from
 * the registry, and tracks what the next save must write: removed ids, edited ids, and products
 * that got ids from a save not yet committed. setData and setProduct give m_edits the record's
 * base before changing it, so that saveMerged can merge the user's change into the row as it is
 * stored now. saveProducts runs inside the caller's transaction and must be followed by
 * committed() or rolledBack(). committed() applies the merged records and drops rows deleted
 * elsewhere, while rolledBack() makes inserted products new again.
 */
#include "gui/settings/editableproducttablemodel.h"

#include "core/constants.h"
#include "core/masterdatamerge.h"
#include "core/product.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/settings/inputcleaning.h"
#include "gui/settings/saveprogress.h"

#include <QColor>

#include <climits>

namespace {

const int columns = 7;
const int vatExcludedColumn = 3;
const int vatIncludedColumn = 4;
const int vatRateColumn = 5;

const char *const headers[columns] = {
    QT_TRANSLATE_NOOP("EditableProductTableModel", "Nro"),
    QT_TRANSLATE_NOOP("EditableProductTableModel", "Nimi"),
    QT_TRANSLATE_NOOP("EditableProductTableModel", "Yksikkö"),
    QT_TRANSLATE_NOOP("EditableProductTableModel", "Veroton"),
    QT_TRANSLATE_NOOP("EditableProductTableModel", "Verollinen"),
    QT_TRANSLATE_NOOP("EditableProductTableModel", "ALV-%"),
    QT_TRANSLATE_NOOP("EditableProductTableModel", "Tuoteryhmä"),
};

// The display and edit formats differ only in grouping, so an editor opens on ungrouped digits.
DecimalFormat makeFormat(int fractionDigits, int minFractionDigits, bool grouping)
{
    DecimalFormat format(fractionDigits, minFractionDigits);
    format.setGrouping(grouping);
    return format;
}

// The text fields of columns 0, 1, 2 and 6; null for the others.
QString *textField(Product *product, int column)
{
    switch (column) {
    case 0: return &product->number;
    case 1: return &product->name;
    case 2: return &product->unitCode;
    case 6: return &product->category;
    default: return nullptr;
    }
}

} // namespace

EditableProductTableModel::EditableProductTableModel(Registry *registry, QObject *parent)
    : QAbstractTableModel(parent),
      m_registry(registry),
      m_priceFormat(makeFormat(Constants::amountFractionDigits, Constants::amountMinFractionDigits, true)),
      m_priceEditFormat(makeFormat(Constants::amountFractionDigits, Constants::amountMinFractionDigits, false)),
      m_percentageFormat(
          makeFormat(Constants::percentageFractionDigits, Constants::percentageMinFractionDigits, true)),
      m_percentageEditFormat(
          makeFormat(Constants::percentageFractionDigits, Constants::percentageMinFractionDigits, false))
{
}

// Only the records still in m_products are freed here; m_goneProducts frees its own through
// unique_ptr.
EditableProductTableModel::~EditableProductTableModel()
{
    deleteProducts();
}

int EditableProductTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : m_products.size();
}

int EditableProductTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant EditableProductTableModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    if (row < 0 || row >= m_products.size() || column < 0 || column >= columns)
        return QVariant();
    Product *product = m_products.at(row);

    switch (role) {
    case Qt::TextAlignmentRole:
        // Prices are right-aligned so that their digits line up; every other column is
        // left-aligned.
        if (column == vatExcludedColumn || column == vatIncludedColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // The derived price.
        if ((column == vatExcludedColumn && !product->vatExcluded)
            || (column == vatIncludedColumn && product->vatExcluded))
            return QColor(Qt::gray);
        return QVariant();
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::UserRole:
        break;
    default:
        return QVariant();
    }

    // Qt::UserRole returns raw numbers for the price and rate columns; the text columns return the
    // same string for all three roles.
    const bool edit = role == Qt::EditRole;
    switch (column) {
    case vatExcludedColumn:
    case vatIncludedColumn: {
        const long long price =
            column == vatExcludedColumn ? product->amountVatExcluded() : product->amountVatIncluded();
        if (role == Qt::UserRole)
            return price;
        return (edit ? m_priceEditFormat : m_priceFormat).format(price);
    }
    case vatRateColumn:
        if (role == Qt::UserRole)
            return product->vatRate;
        return (edit ? m_percentageEditFormat : m_percentageFormat).format(product->vatRate);
    default:
        // Only columns 0, 1, 2 and 6 reach here, so textField never returns null.
        return *textField(product, column);
    }
}

bool EditableProductTableModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    const int row = index.row();
    const int column = index.column();
    if (row < 0 || row >= m_products.size() || column < 0 || column >= columns)
        return false;
    Product *product = m_products.at(row);
    // A cleared cell gives a null string, which emptyIfNull turns into an empty one before it is
    // stored.
    const QString text = InputCleaning::emptyIfNull(value.toString().trimmed());
    // The base is kept before anything changes, even if parsing then fails; later edits of the
    // same record keep this first base.
    m_edits.aboutToEdit(*product);

    bool ok = true;
    switch (column) {
    case vatExcludedColumn: {
        const long long price = m_priceFormat.parse(text, ok);
        if (!ok)
            return false;
        // Typing the derived value as shown keeps the stored form.
        if (price != product->amountVatExcluded())
            product->setAmountVatExcluded(price);
        break;
    }
    case vatIncludedColumn: {
        const long long price = m_priceFormat.parse(text, ok);
        if (!ok)
            return false;
        if (price != product->amountVatIncluded())
            product->setAmountVatIncluded(price);
        break;
    }
    case vatRateColumn: {
        const long long rate = m_percentageFormat.parse(text, ok);
        // The parsed value is a long long but vatRate is an int, so a value outside the int range
        // is refused.
        if (!ok || rate < INT_MIN || rate > INT_MAX)
            return false;
        product->vatRate = int(rate);
        // A new rate changes whichever price is derived, so both price cells are signalled,
        // besides the rate cell below.
        emit dataChanged(this->index(row, vatExcludedColumn), this->index(row, vatIncludedColumn));
        break;
    }
    default:
        *textField(product, column) = text;
        break;
    }

    // New rows (negative id) are not tracked here, because every row with a negative id is saved
    // anyway.
    if (product->id >= 0)
        m_editedIds.insert(product->id);
    emit dataChanged(index, index);
    return true;
}

QVariant EditableProductTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns)
        return QVariant();
    return tr(headers[section]);
}

Qt::ItemFlags EditableProductTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every cell of every row is editable.
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool EditableProductTableModel::insertRow(int row, const QModelIndex &parent)
{
    auto *product = new Product;
    product->clear();
    beginInsertRows(parent, row, row);
    m_products.insert(row, product);
    endInsertRows();
    return true;
}

void EditableProductTableModel::appendProducts(const QList<Product *> &products)
{
    if (products.isEmpty())
        return;
    const int first = m_products.size();
    // Example: appending 3 products to 10 rows announces rows 10 to 12.
    beginInsertRows(QModelIndex(), first, first + products.size() - 1);
    m_products.append(products);
    endInsertRows();
}

bool EditableProductTableModel::removeRow(int row, const QModelIndex &parent)
{
    if (row < 0 || row >= m_products.size())
        return false;
    // After a failed save the ids of new rows are not theirs yet.
    rolledBack();
    beginRemoveRows(parent, row, row);
    // The record is taken out before endRemoveRows and deleted only afterwards, so views never
    // reach a freed pointer.
    Product *product = m_products.takeAt(row);
    endRemoveRows();
    // Only a stored product needs a delete statement; its edited id is dropped because no row is
    // left to save.
    if (product->id >= 0) {
        m_removedIds.append(product->id);
        m_editedIds.remove(product->id);
    }
    delete product;
    return true;
}

Product *EditableProductTableModel::product(int row) const
{
    return m_products.at(row);
}

int EditableProductTableModel::rowNumberOfProduct(const QString &number) const
{
    // A linear scan that returns the first matching row, so a duplicated number finds only the
    // earlier row.
    for (int row = 0; row < m_products.size(); ++row) {
        if (m_products.at(row)->number == number)
            return row;
    }
    return -1;
}

void EditableProductTableModel::setProduct(int row, const Product &edited)
{
    Product *product = m_products.at(row);
    m_edits.aboutToEdit(*product);
    // The id is kept so that the record still refers to the same database row; all other fields
    // come from the edited copy.
    const int id = product->id;
    *product = edited;
    product->id = id;
    if (product->id >= 0)
        m_editedIds.insert(product->id);
    emit dataChanged(index(row, 0), index(row, columns - 1));
}

void EditableProductTableModel::copyFromRegistry()
{
    QList<Product *> products;
    const int count = m_registry->productCount();
    products.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto *copy = new Product;
        // The model works on copies, so edits reach the registry only through copyToRegistry().
        m_registry->product(i)->copy(copy);
        products.append(copy);
    }
    // The fresh copies equal what is stored, so all tracking state starts empty.
    m_removedIds.clear();
    m_editedIds.clear();
    m_insertedSinceCommit.clear();
    m_edits.clear();
    m_goneRows.clear();
    appendProducts(products);
}

int EditableProductTableModel::pendingSaveCount() const
{
    // Example: 2 removed ids, 1 new row and 3 edited rows give 6, one per progress step of
    // saveProducts; a row found deleted during the save also counts.
    int count = m_removedIds.size();
    for (const Product *product : qAsConst(m_products)) {
        if (product->id < 0 || m_editedIds.contains(product->id))
            ++count;
    }
    return count;
}

bool EditableProductTableModel::saveProducts(Query *query, SaveProgress *progress)
{
    // Clears what an uncommitted earlier save recorded, so products inserted then are inserted
    // again and no merged record is applied twice.
    rolledBack();
    // The removed ids stay until committed(): after a rollback they are
    // deleted again.
    for (int id : qAsConst(m_removedIds)) {
        if (!query->deleteProduct(id)) {
            rolledBack();
            return false;
        }
        if (progress)
            progress->step();
    }
    for (int row = 0; row < m_products.size(); ++row) {
        Product *product = m_products.at(row);
        const bool isNew = product->id < 0;
        // Stored rows that were not edited are skipped.
        if (!isNew && !m_editedIds.contains(product->id))
            continue;
        if (!(isNew ? query->saveProduct(product) : saveMerged(query, row, product))) {
            rolledBack();
            return false;
        }
        if (isNew)
            m_insertedSinceCommit.append(product);
        if (progress)
            progress->step();
    }
    return true;
}

bool EditableProductTableModel::saveMerged(Query *query, int row, Product *product)
{
    // False only when the statement fails; a product that is no longer stored is not an error, and
    // its row is queued in m_goneRows in ascending order, because the save loop goes through the
    // rows in order.
    if (!query->fetchProduct(product->id))
        return false;
    if (!query->next()) {
        m_goneRows.append(row);
        return true;
    }
    Product stored;
    query->product(&stored);
    // A three-way merge: the base as read before the first edit, the user's working record, and
    // the record as stored now.
    Product merged = MasterDataMerge::merge(m_edits.base(*product), *product, stored);
    if (!query->saveProduct(&merged))
        return false;
    // The working record keeps the user's values until committed(); after a rollback the same
    // merge runs again.
    m_edits.written(row, product, merged);
    return true;
}

bool EditableProductTableModel::isModified() const
{
    return pendingSaveCount() > 0;
}

void EditableProductTableModel::committed()
{
    m_removedIds.clear();
    m_editedIds.clear();
    m_insertedSinceCommit.clear();
    // These rows now hold what was stored, so the views repaint them.
    for (const int row : m_edits.committed())
        emit dataChanged(index(row, 0), index(row, columns - 1));
    // From the last row up, so that the rows still to go keep their numbers.
    for (int i = m_goneRows.size() - 1; i >= 0; --i) {
        const int row = m_goneRows.at(i);
        beginRemoveRows(QModelIndex(), row, row);
        // Example: gone rows 2 and 5; taking 5 first leaves row 2 in place, whereas taking 2 first
        // would move the old row 5 to 4.
        m_goneProducts.emplace_back(m_products.takeAt(row));
        endRemoveRows();
    }
    m_goneRows.clear();
}

void EditableProductTableModel::rolledBack()
{
    m_edits.rolledBack();
    m_goneRows.clear();
    for (Product *product : qAsConst(m_insertedSinceCommit)) {
        // The ids from the rolled-back inserts do not exist, so each product becomes new (-1) and
        // is inserted again by the next save.
        m_editedIds.remove(product->id);
        product->id = -1;
    }
    m_insertedSinceCommit.clear();
}

void EditableProductTableModel::copyToRegistry()
{
    // Drops the pointers to inserted products before the list goes to the registry.
    m_insertedSinceCommit.clear();
    beginResetModel();
    m_registry->copyProducts(m_products);
    endResetModel();
}

void EditableProductTableModel::deleteProducts()
{
    m_insertedSinceCommit.clear();
    m_edits.clear();
    m_goneRows.clear();
    // Frees every working record; the pointers in m_goneProducts are freed by their own owners.
    qDeleteAll(m_products);
    m_products.clear();
}
