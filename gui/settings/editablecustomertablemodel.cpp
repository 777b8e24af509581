/*
 * Implements the customer table model, keeping every working record as a heap object that the
 * model owns. setData() cleans the typed text and first calls m_edits.aboutToEdit(), so the record
 * as it was before the user's first change is kept as the base for a later merge. The ids of
 * stored customers that are changed go into m_editedIds. saveCustomers() then deletes, restores,
 * inserts or merges records, and logs each step in m_journal. committed() makes that journal
 * final, while rolledBack() undoes it and also reverts the merges that m_edits holds.
 */
#include "gui/settings/editablecustomertablemodel.h"

#include "core/customer.h"
#include "core/invoice.h"
#include "core/loggingcategories.h"
#include "core/masterdatamerge.h"
#include "core/recordlimits.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/settings/inputcleaning.h"
#include "gui/settings/saveprogress.h"

#include <QHash>
#include <QPair>

#include <algorithm>

namespace {

// Must equal the number of entries in headers. Column 0 is the customer number, column 10 the
// reference and columns 12 to 17 the properties.
const int columns = 18;
const int postCodeColumn = 3;
const int vatNumberColumn = 9;
const int referenceColumn = 10;
// Columns from here on are read and written as customer properties through propertyKey(), never
// through textField().
const int firstPropertyColumn = 12;
// A reference longer than this is cut at its end.
const int maximumReferenceBaseLength = 19;

// The strings are only marked with QT_TRANSLATE_NOOP. headerData() translates them with tr(),
// whose context is this class's name, so the context given here must stay
// "EditableCustomerTableModel".
const char *const headers[columns] = {
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Nro"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Nimi"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Lähiosoite"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Postinumero"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Postitoimipaikka"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Maa"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Yhteyshenkilö"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Sähköpostiosoite"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Puhelinnumero"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Y-tunnus / VAT"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Viitenumero"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Maksuehdot"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Verkkolaskuvälittäjä"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Verkkolaskuosoite"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "OVT-tunnus"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Kieli"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Oma 1"),
    QT_TRANSLATE_NOOP("EditableCustomerTableModel", "Oma 2"),
};

// Property keys of columns 12 to 17.
const char *const propertyKeys[] = {"e1", "e2", "e3", "l", "c1", "c2"};

// Only valid for columns 12 to 17: column 12 gives "e1" and column 17 gives "c2". Any other column
// indexes outside propertyKeys.
QString propertyKey(int column)
{
    return QLatin1String(propertyKeys[column - firstPropertyColumn]);
}

// The text fields of columns 2 to 8 and 11; null for the others.
QString *textField(Customer *customer, int column)
{
    // Columns 0, 10 and 12 to 17 give null. data() and setData() dereference the result unchecked,
    // so they must deal with those columns before calling this.
    switch (column) {
    case 1: return &customer->name;
    case 2: return &customer->streetName;
    case postCodeColumn: return &customer->postCode;
    case 4: return &customer->townName;
    case 5: return &customer->country;
    case 6: return &customer->contact;
    case 7: return &customer->emailAddress;
    case 8: return &customer->phoneNumber;
    case vatNumberColumn: return &customer->vatNumber;
    case 11: return &customer->paymentTerms;
    default: return nullptr;
    }
}

} // namespace

// The solid red brush marks cells holding an invalid VAT number or a too short reference.
EditableCustomerTableModel::EditableCustomerTableModel(Registry *registry, QObject *parent)
    : QAbstractTableModel(parent), m_registry(registry), m_invalidBrush(Qt::red, Qt::SolidPattern)
{
}

EditableCustomerTableModel::~EditableCustomerTableModel()
{
    // The model owns the records of both the working list and the removed list, and frees them
    // here.
    deleteCustomers();
}

QModelIndex EditableCustomerTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_customers.size() || column < 0 || column >= columns)
        return QModelIndex();
    return createIndex(row, column);
}

int EditableCustomerTableModel::rowCount(const QModelIndex &parent) const
{
    // One level only: no row has children.
    return parent.isValid() ? 0 : m_customers.size();
}

int EditableCustomerTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant EditableCustomerTableModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    if (row < 0 || row >= m_customers.size() || column < 0 || column >= columns)
        return QVariant();
    Customer *customer = m_customers.at(row);

    // A reference of one or two characters is shown in red. A one-digit base such as "7" gains a
    // check digit and becomes two characters long, so it is red. A base of "12" becomes three
    // characters and is not red.
    if (role == Qt::BackgroundRole) {
        if (column == vatNumberColumn && !customer->vatNumber.isEmpty()
            && !Customer::isValidVatNumberOrBusinessId(customer->vatNumber))
            return m_invalidBrush;
        const int referenceLength = customer->referenceNumber.size();
        if (column == referenceColumn && referenceLength >= 1 && referenceLength <= 2)
            return m_invalidBrush;
        return QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();

    if (column == 0)
        return customer->number;
    if (column == referenceColumn)
        return role == Qt::EditRole ? removeCheckDigit(customer->referenceNumber) : customer->referenceNumber;
    // A property that is not set shows as an empty string.
    if (column >= firstPropertyColumn)
        return customer->property(propertyKey(column), QString()).toString();
    return *textField(customer, column);
}

bool EditableCustomerTableModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    const int row = index.row();
    const int column = index.column();
    if (row < 0 || row >= m_customers.size() || column < 0 || column >= columns)
        return false;
    Customer *customer = m_customers.at(row);
    const QString text = InputCleaning::emptyIfNull(value.toString().trimmed());
    // Called before any of the checks below, so it also runs for an edit that is then refused.
    m_edits.aboutToEdit(*customer);

    if (column == 0) {
        bool ok = false;
        // Text that is not an integer refuses the edit, and the old number stays.
        const int number = text.toInt(&ok);
        if (!ok)
            return false;
        customer->number = number;
    } else if (column == postCodeColumn && RecordLimits::length(text) > RecordLimits::customerPostCode) {
        // The import refuses such a post code and the database has no room
        // for it: refused here too, so that what the table holds can be
        // saved, exported and imported back.
        return false;
    } else if (column == vatNumberColumn) {
        customer->vatNumber = InputCleaning::emptyIfNull(removeInvalidCharsFromVatNumber(text));
    } else if (column == referenceColumn) {
        // The base is cut to 19 characters and then gains one check digit, so a stored reference
        // has at most 20 characters.
        customer->referenceNumber = InputCleaning::emptyIfNull(addCheckDigit(removeInvalidCharsFromRefNumber(text)));
    } else if (column >= firstPropertyColumn) {
        customer->setPropertyIfNotEmpty(propertyKey(column), text);
    } else {
        *textField(customer, column) = text;
        // A duplicate name only raises customerAlreadyExists(); the edit itself is kept.
        if (column == 1)
            checkDuplicateName(customer);
    }

    // New customers have negative ids and are not tracked here. pendingSaveCount() and
    // saveCustomers() find them by their id instead.
    if (customer->id >= 0)
        m_editedIds.insert(customer->id);
    emit dataChanged(index, index);
    return true;
}

QVariant EditableCustomerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers are given. Vertical sections get an empty QVariant, so a
    // view falls back to its default row labels.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns)
        return QVariant();
    return tr(headers[section]);
}

Qt::ItemFlags EditableCustomerTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell can be edited, the customer number in column 0 included.
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool EditableCustomerTableModel::insertRow(int row, const QModelIndex &parent)
{
    // An empty table starts from 0, so its first customer gets RecordLimits::nextNumber(0).
    int highest = 0;
    for (const Customer *customer : qAsConst(m_customers))
        highest = std::max(highest, customer->number);
    const int number = RecordLimits::nextNumber(highest);
    if (number == 0)
        return false;
    auto *customer = new Customer;
    customer->clear();
    customer->number = number;
    beginInsertRows(parent, row, row);
    m_customers.insert(row, customer);
    endInsertRows();
    return true;
}

void EditableCustomerTableModel::appendCustomers(const QList<Customer *> &customers)
{
    if (customers.isEmpty())
        return;
    const int first = m_customers.size();
    // Rows first to first + n - 1 are inserted. The empty case returned above, since a last row
    // before the first is not a valid insertion range.
    beginInsertRows(QModelIndex(), first, first + customers.size() - 1);
    m_customers.append(customers);
    endInsertRows();
}

bool EditableCustomerTableModel::removeRow(int row, const QModelIndex &parent)
{
    if (row < 0 || row >= m_customers.size())
        return false;
    // After a failed save the ids of new rows are not theirs yet.
    rolledBack();
    beginRemoveRows(parent, row, row);
    Customer *customer = m_customers.takeAt(row);
    endRemoveRows();
    // A negative id was never stored, so nothing in the database needs deleting and the record is
    // freed at once. Stored customers wait in the removed list for saveCustomers().
    if (customer->id < 0)
        delete customer;
    else
        m_removedCustomers.append(customer);
    return true;
}

Customer *EditableCustomerTableModel::customer(int row) const
{
    return m_customers.at(row);
}

int EditableCustomerTableModel::rowNumberOfCustomer(int number) const
{
    for (int row = 0; row < m_customers.size(); ++row) {
        if (m_customers.at(row)->number == number)
            return row;
    }
    return -1;
}

void EditableCustomerTableModel::setCustomer(int row, const Customer &edited)
{
    Customer *customer = m_customers.at(row);
    m_edits.aboutToEdit(*customer);
    // The id is kept so that a record edited in the form stays tied to the stored customer it came
    // from.
    const int id = customer->id;
    *customer = edited;
    customer->id = id;
    if (customer->id >= 0)
        m_editedIds.insert(customer->id);
    emit dataChanged(index(row, 0), index(row, columns - 1));
}

void EditableCustomerTableModel::copyFromRegistry()
{
    // A table that already has rows needs a reset, because all of its old rows disappear. An empty
    // table only gets an insertion, and none at all when the registry has no customers.
    if (!m_customers.isEmpty()) {
        beginResetModel();
        deleteCustomers();
        m_registry->copyCustomersTo(&m_customers, &m_removedCustomers);
        endResetModel();
        return;
    }
    deleteCustomers();
    QList<Customer *> customers;
    m_registry->copyCustomersTo(&customers, &m_removedCustomers);
    if (customers.isEmpty())
        return;
    beginInsertRows(QModelIndex(), 0, customers.size() - 1);
    m_customers = customers;
    endInsertRows();
}

int EditableCustomerTableModel::pendingSaveCount() const
{
    // Counts the same records that saveCustomers() steps through: removed customers not yet marked
    // deleted, plus rows that are new or edited.
    int count = 0;
    for (const Customer *customer : qAsConst(m_removedCustomers)) {
        if (!customer->deleted)
            ++count;
    }
    for (const Customer *customer : qAsConst(m_customers)) {
        if (customer->id < 0 || m_editedIds.contains(customer->id))
            ++count;
    }
    return count;
}

bool EditableCustomerTableModel::saveCustomers(Query *query, SaveProgress *progress)
{
    // Undoes any save that was neither committed nor rolled back, so this save starts from the
    // pre-save state with an empty journal.
    rolledBack();
    for (Customer *customer : qAsConst(m_removedCustomers)) {
        if (customer->deleted)
            continue;
        if (!query->deleteCustomer(customer->id)) {
            rolledBack();
            return false;
        }
        // The flag and the journal entry let rolledBack() clear the flag again if the transaction
        // fails.
        customer->deleted = true;
        m_journal.deleted(customer);
        if (progress)
            progress->step();
    }

    // The number and name of every removed customer, so that a large
    // number of new rows is not each compared with every removed one: only
    // a new row that may restore one walks the removed list.
    QHash<QPair<int, QString>, int> removedKeys;
    // Holds a count per number and name pair. With two removed customers sharing a pair, two new
    // rows can restore both of them.
    for (const Customer *removed : qAsConst(m_removedCustomers))
        ++removedKeys[qMakePair(removed->number, removed->name)];

    for (int row = 0; row < m_customers.size(); ++row) {
        Customer *customer = m_customers.at(row);
        bool restored = false;
        // The hash lookup lets most new rows skip the linear walk of the removed list.
        if (customer->id < 0 && removedKeys.contains(qMakePair(customer->number, customer->name))) {
            bool found = false;
            int removedIndex = -1;
            Customer *removed = removedCustomerByNumberAndName(customer->number, customer->name, found, &removedIndex);
            if (found) {
                const auto key = qMakePair(customer->number, customer->name);
                // At zero the key is dropped, so later rows with that pair skip the walk.
                if (--removedKeys[key] == 0)
                    removedKeys.remove(key);
                customer->id = removed->id;
                // The journal keeps the removed record, the index it had and whether it was
                // edited, so undo() can put all three back.
                m_journal.restored(customer, removed, removedIndex, m_editedIds.contains(removed->id));
                m_editedIds.insert(customer->id);
                restored = true;
                qCDebug(logUi) << QStringLiteral("Palautettu asiakas %1 %2").arg(customer->number).arg(customer->name);
            }
        }
        const bool isNew = customer->id < 0;
        // Stored customers that were not edited are not written.
        if (!isNew && !m_editedIds.contains(customer->id))
            continue;
        // A customer brought back is written whole: the user typed it anew.
        if (!(isNew || restored ? query->saveCustomer(customer) : saveMerged(query, row, customer))) {
            rolledBack();
            return false;
        }
        if (isNew)
            m_journal.inserted(customer);
        if (progress)
            progress->step();
    }
    return true;
}

bool EditableCustomerTableModel::saveMerged(Query *query, int row, Customer *customer)
{
    if (!query->fetchCustomer(customer->id))
        return false;
    // Customers are never removed: without a row the update fails and
    // says which record it missed.
    if (!query->next())
        return query->saveCustomer(customer);
    Customer stored;
    query->customer(&stored);
    // A three-way merge of the record at the first edit, the working record and the stored record.
    // If the user changed the phone number while another program changed the email address, the
    // merged record has both changes.
    Customer merged = MasterDataMerge::merge(m_edits.base(*customer), *customer, stored);
    if (!query->saveCustomer(&merged))
        return false;
    // Records the written row and the merged record, which committed() later reports.
    m_edits.written(row, customer, merged);
    return true;
}

bool EditableCustomerTableModel::isModified() const
{
    return pendingSaveCount() > 0;
}

void EditableCustomerTableModel::committed()
{
    m_journal.commit();
    m_editedIds.clear();
    const QList<int> written = m_edits.committed();
    // From the last row up, so that the rows still to come keep their
    // numbers.
    for (int i = written.size() - 1; i >= 0; --i) {
        const int row = written.at(i);
        if (!m_customers.at(row)->deleted) {
            emit dataChanged(index(row, 0), index(row, columns - 1));
            continue;
        }
        beginRemoveRows(QModelIndex(), row, row);
        m_removedCustomers.append(m_customers.takeAt(row));
        endRemoveRows();
    }
}

void EditableCustomerTableModel::rolledBack()
{
    m_edits.rolledBack();
    // An empty journal means nothing was saved since the last commit, so there is nothing to undo.
    if (!m_journal.isEmpty())
        m_journal.undo(m_removedCustomers, m_editedIds);
}

void EditableCustomerTableModel::copyToRegistry()
{
    // Committing first keeps a later undo from touching records that now belong to the registry.
    m_journal.commit();
    beginResetModel();
    m_registry->copyCustomersFrom(&m_customers, &m_removedCustomers);
    endResetModel();
}

QString EditableCustomerTableModel::removeInvalidCharsFromVatNumber(const QString &text)
{
    // The hyphen of a business ID stays.
    return InputCleaning::lettersAndDigits(text.toUpper(), QLatin1Char('-'));
}

QString EditableCustomerTableModel::removeInvalidCharsFromRefNumber(const QString &text)
{
    // Anything past 19 characters is dropped from the end, as the constant above says.
    return InputCleaning::decimalDigits(text.toUpper()).left(maximumReferenceBaseLength);
}

QString EditableCustomerTableModel::addCheckDigit(const QString &base)
{
    // Unlike invoice references, a customer's own reference keeps its
    // leading zeros and is not padded: it is the customer's number, as given.
    if (base.isEmpty())
        return base;
    // The base "001234" keeps its leading zeros and becomes seven characters long with its check
    // digit.
    return base + QString::number(Invoice::calculateReferenceNumberCheckDigit(base));
}

QString EditableCustomerTableModel::removeCheckDigit(const QString &reference)
{
    // An empty reference stays empty, because QString::left() with a negative count returns the
    // whole string.
    return reference.left(reference.size() - 1);
}

Customer *EditableCustomerTableModel::removedCustomerByNumberAndName(int number, const QString &name, bool &found,
                                                                     int *index)
{
    for (int i = 0; i < m_removedCustomers.size(); ++i) {
        Customer *removed = m_removedCustomers.at(i);
        if (removed->number == number && removed->name == name) {
            found = true;
            *index = i;
            // takeAt() removes the match, so the same removed customer cannot be restored twice.
            return m_removedCustomers.takeAt(i);
        }
    }
    // When nothing matches, *index is left unchanged.
    found = false;
    return nullptr;
}

void EditableCustomerTableModel::checkDuplicateName(const Customer *customer)
{
    // Against the names stored when the dialog opened: the working copy may
    // still be renaming the other customer.
    const int count = m_registry->customerCount();
    for (int i = 0; i < count; ++i) {
        const Customer *stored = m_registry->customer(i);
        // Skipping the same id leaves out the customer itself. A new customer, with its negative
        // id, is compared with every stored one. Only the first match is signalled.
        if (stored->id == customer->id)
            continue;
        if (stored->name == customer->name) {
            emit customerAlreadyExists(stored->name);
            return;
        }
    }
}

void EditableCustomerTableModel::deleteCustomers()
{
    // The journal is committed before the records are freed, so an undo never refers to a deleted
    // record.
    m_journal.commit();
    m_edits.clear();
    qDeleteAll(m_customers);
    m_customers.clear();
    qDeleteAll(m_removedCustomers);
    m_removedCustomers.clear();
}
