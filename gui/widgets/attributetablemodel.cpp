/*
 * Presents an invoice's free attributes as a two-column list, m_rows, with m_emptyRow marking the
 * one row whose name and value are both empty. Data enters through fromInvoice, changes through
 * setData and removeRow, and leaves through toInvoice. After each change, addEmptyAttribute
 * restores the single empty row, and checkDuplicateAttributes flags repeated names and updates
 * m_hasInvalidItems. The sticky names are read from and written to the settings record by
 * loadStickyAttributes and saveStickyAttributes, and fromInvoice adds them as rows.
 */
#include "attributetablemodel.h"

#include "core/invoice.h"
#include "core/settings.h"
#include "db/registry.h"

#include <QColor>
#include <QSet>
#include <QVector>

namespace {

// Every attribute property on the invoice starts with this text. fromInvoice strips it by its
// length.
const char attributePrefix[] = "attributes/";
const char stickyKeysProperty[] = "invoiceAttributes/keys";

// For example, the key "Order" becomes the property "attributes/Order".
QString attributeProperty(const QString &key)
{
    return QLatin1String(attributePrefix) + key;
}

} // namespace

AttributeTableModel::AttributeTableModel(Registry *registry, QObject *parent)
    : QAbstractTableModel(parent), m_registry(registry), m_highlightBrush(QColor(248, 224, 224))
{
}

int AttributeTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so any valid parent has no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int AttributeTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant AttributeTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const InvoiceAttribute &attribute = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return attribute.key;
        if (index.column() == 1)
            return attribute.value;
        return QVariant();
    case Qt::BackgroundRole:
        // Two kinds of row get the highlight: duplicates, and rows that have a value but no name.
        // The empty row is excluded so that the slot for a new attribute is not coloured.
        if (attribute.invalid || (attribute.key.isEmpty() && index.row() != m_emptyRow))
            return m_highlightBrush;
        return QVariant();
    default:
        return QVariant();
    }
}

bool AttributeTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != Qt::EditRole)
        return false;
    const int row = index.row();
    InvoiceAttribute &attribute = m_rows[row];
    if (index.column() == 0) {
        // Typed text is cleaned first. For example, "order no" becomes "orderNo" before it is
        // compared or stored.
        const QString key = removeInvalidCharacters(value.toString());
        // Typing "Order!" on a row named "Order" cleans to the same name, so nothing changes and
        // no signals are sent.
        if (key == attribute.key)
            return false;
        const QString oldKey = attribute.key;
        attribute.key = key;
        announceRow(row);
        // A sticky name stays on offer although its row was renamed.
        if (isAttributeSticky(oldKey))
            addAttributeIfNotExist(oldKey);
        // This has to come before the duplicate check, because that check uses m_emptyRow to tell
        // the empty row apart from a nameless value. Naming the empty row makes this step append a
        // fresh one.
        addEmptyAttribute();
        checkDuplicateAttributes();
        return true;
    }
    if (index.column() == 1) {
        const QString text = value.toString();
        if (text == attribute.value)
            return false;
        attribute.value = text;
        // A value does not affect names, so only this cell is announced. Giving the empty row a
        // value makes the next call add a new empty row.
        emit dataChanged(index, index);
        addEmptyAttribute();
        return true;
    }
    return false;
}

QVariant AttributeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("Nimi");
    if (section == 1)
        return tr("Arvo");
    return QVariant();
}

Qt::ItemFlags AttributeTableModel::flags(const QModelIndex &index) const
{
    // Only the two columns exist, and every cell in them can be edited.
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() > 1)
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void AttributeTableModel::setKeyOrder(const QStringList &keyOrder)
{
    m_keyOrder = keyOrder;
}

QStringList AttributeTableModel::keyOrder() const
{
    return m_keyOrder;
}

void AttributeTableModel::loadStickyAttributes()
{
    const QString text = m_registry->settings()->property(QLatin1String(stickyKeysProperty)).toString();
    QStringList keys;
    // For example, "Order, Project,,Order" yields ["Order", "Project"]: the empty part is skipped
    // and the repeat is dropped.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A name that cleans down to nothing, or to one already read, would
        // only offer an empty or a repeated row.
        const QString key = removeInvalidCharacters(part);
        if (!key.isEmpty() && !keys.contains(key))
            keys << key;
    }
    // The list is sorted here just as addStickyAttribute sorts it, so stickyAttributes stays
    // sorted.
    keys.sort();
    m_stickyKeys = keys;
}

void AttributeTableModel::saveStickyAttributes()
{
    // The comma join is the inverse of the split in loadStickyAttributes.
    m_registry->settings()->setPropertyIfNotEmpty(QLatin1String(stickyKeysProperty),
                                                  m_stickyKeys.join(QLatin1Char(',')));
}

QStringList AttributeTableModel::stickyAttributes() const
{
    return m_stickyKeys;
}

bool AttributeTableModel::isAttributeSticky(const QString &key) const
{
    return m_stickyKeys.contains(key);
}

void AttributeTableModel::addStickyAttribute(const QString &key)
{
    if (key.isEmpty() || m_stickyKeys.contains(key))
        return;
    m_stickyKeys << key;
    m_stickyKeys.sort();
}

void AttributeTableModel::removeStickyAttribute(const QString &key)
{
    // Rows already shown for the removed name stay in the table. Only later loads stop offering
    // it.
    m_stickyKeys.removeAll(key);
}

void AttributeTableModel::fromInvoice(const Invoice *invoice)
{
    beginResetModel();
    m_rows.clear();
    // Clearing the index makes addAttributeIfNotExist append at the end until addEmptyAttribute
    // sets it again.
    m_emptyRow = -1;
    QMap<QString, QVariant> properties = invoice->propertiesWithPrefix(QLatin1String(attributePrefix));
    // Names in m_keyOrder come first, in that order. take() removes them from the map, so the next
    // loop adds only the rest, in the map's key order. For example, with the order ["Project",
    // "Order"] and the properties Order, Ref and Project, the rows become Project, Order, Ref.
    for (const QString &key : qAsConst(m_keyOrder)) {
        const QString property = attributeProperty(key);
        if (properties.contains(property))
            m_rows.append(InvoiceAttribute(key, properties.take(property).toString()));
    }
    // The prefix "attributes/" is 11 characters long, so "attributes/Ref" yields the key "Ref".
    const int prefixLength = int(qstrlen(attributePrefix));
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        m_rows.append(InvoiceAttribute(it.key().mid(prefixLength), it.value().toString()));
    endResetModel();

    // The sticky names are added after endResetModel, because addAttributeIfNotExist sends insert
    // signals, and those must not fall inside a reset.
    for (const QString &key : qAsConst(m_stickyKeys))
        addAttributeIfNotExist(key);
    // This is needed when there are no sticky names; without it the table would lack its empty
    // row.
    addEmptyAttribute();
}

void AttributeTableModel::toInvoice(Invoice *invoice) const
{
    // All prefixed properties are cleared first, so that rows that were removed or renamed leave
    // nothing behind on the invoice.
    invoice->removePropertiesWithPrefix(QLatin1String(attributePrefix));
    for (const InvoiceAttribute &attribute : m_rows) {
        if (!attribute.key.isEmpty() && !attribute.value.isEmpty())
            invoice->setProperty(attributeProperty(attribute.key), attribute.value);
    }
}

QString AttributeTableModel::attributeKey(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    return m_rows.at(row).key;
}

bool AttributeTableModel::hasInvalidItems() const
{
    return m_hasInvalidItems;
}

bool AttributeTableModel::removeRow(int row, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || row >= m_rows.size() || row == m_emptyRow)
        return false;
    InvoiceAttribute &attribute = m_rows[row];
    // A sticky name's row only loses its value, which keeps the name on offer. A sticky row marked
    // as a duplicate is removed outright.
    if (isAttributeSticky(attribute.key) && !attribute.invalid) {
        attribute.value = QString();
        announceRow(row);
        return false;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    addEmptyAttribute();
    checkDuplicateAttributes();
    return true;
}

QString AttributeTableModel::removeInvalidCharacters(const QString &text)
{
    if (text.isEmpty())
        return text;
    // An entry such as "Order - purchase order number" keeps only "Order".
    const int separator = text.indexOf(QLatin1String(" - "));
    const QString name = separator >= 0 ? text.left(separator) : text;

    // Code points, so that letters outside the Basic Multilingual Plane
    // are kept whole.
    QVector<uint> kept;
    // Letters and digits are kept and any whitespace becomes a space. All other characters are
    // dropped, so "Due-date" becomes "Duedate".
    for (uint codePoint : name.toUcs4()) {
        if (QChar::isLetterOrNumber(codePoint))
            kept << codePoint;
        else if (QChar::isSpace(codePoint))
            kept << uint(' ');
    }
    const QStringList words =
        QString::fromUcs4(kept.constData(), kept.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString result;
    for (int i = 0; i < words.size(); ++i) {
        QVector<uint> word = words.at(i).toUcs4();
        // Every word after the first gets a capital, and the first word keeps its case: "delivery
        // address" becomes "deliveryAddress". Splitting with SkipEmptyParts leaves no empty word,
        // so word[0] always exists.
        if (i > 0)
            word[0] = QChar::toUpper(word.at(0));
        result += QString::fromUcs4(word.constData(), word.size());
    }
    return result;
}

void AttributeTableModel::addAttributeIfNotExist(const QString &key)
{
    for (const InvoiceAttribute &attribute : qAsConst(m_rows)) {
        if (attribute.key == key)
            return;
    }
    // Before the empty row, unless that one stands first.
    const int row = m_emptyRow > 0 ? m_emptyRow : m_rows.size();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, InvoiceAttribute(key, QString()));
    endInsertRows();
    addEmptyAttribute();
}

void AttributeTableModel::addEmptyAttribute()
{
    m_emptyRow = -1;
    int row = 0;
    // The first fully empty row is kept and every later one is removed. The index is not advanced
    // after a removal, because the next row moves into the same place.
    while (row < m_rows.size()) {
        const InvoiceAttribute &attribute = m_rows.at(row);
        if (!attribute.key.isEmpty() || !attribute.value.isEmpty()) {
            ++row;
        } else if (m_emptyRow < 0) {
            m_emptyRow = row++;
        } else {
            beginRemoveRows(QModelIndex(), row, row);
            m_rows.removeAt(row);
            endRemoveRows();
        }
    }
    if (m_emptyRow >= 0)
        return;
    // No empty row was found, so one is appended and becomes m_emptyRow.
    const int last = m_rows.size();
    beginInsertRows(QModelIndex(), last, last);
    m_rows.append(InvoiceAttribute());
    endInsertRows();
    m_emptyRow = last;
}

void AttributeTableModel::checkDuplicateAttributes()
{
    QSet<QString> seen;
    bool valid = true;
    for (int row = 0; row < m_rows.size(); ++row) {
        InvoiceAttribute &attribute = m_rows[row];
        bool invalid = false;
        // The first row with a name is accepted and later rows with the same name are flagged. For
        // example, "Order" at rows 0 and 2 flags only row 2. A nameless row other than the empty
        // one counts against validity but is not flagged.
        if (!attribute.key.isEmpty()) {
            invalid = seen.contains(attribute.key);
            if (invalid)
                valid = false;
            else
                seen.insert(attribute.key);
        } else if (row != m_emptyRow) {
            valid = false;
        }
        // A row is repainted only when its flag actually changes.
        if (attribute.invalid != invalid) {
            attribute.invalid = invalid;
            announceRow(row);
        }
    }
    // If the two are equal, the stored state is out of date, so the signal fires only when
    // validity flips.
    if (m_hasInvalidItems == valid) {
        m_hasInvalidItems = !valid;
        emit invalidItemsChanged();
    }
}

void AttributeTableModel::announceRow(int row)
{
    // Both cells are announced because the background depends on the whole row.
    emit dataChanged(index(row, 0), index(row, 1));
}
