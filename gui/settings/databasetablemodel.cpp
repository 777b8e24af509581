#include "databasetablemodel.h"

#include "core/recordlimits.h"
#include "db/databasepasswordstore.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "gui/settings/databasesettings.h"

#include <QHash>
#include <QSet>
#include <QSettings>
#include <QVector>

namespace {

const char databasesGroup[] = "databases";
const char entriesArray[] = "settings";
const char numberKey[] = "number";

int numberOf(const QVariantMap &entry)
{
    return entry.value(QLatin1String(numberKey)).toInt();
}

// The stored fields of the entry, as they are to be written: those that
// differ from what was read, or every one of a new entry.
QVariantMap fieldsToWrite(const DatabaseSettings &now, const DatabaseSettings *was = nullptr)
{
    QVariantMap fields;
    if (!was || now.number != was->number)
        fields.insert(QLatin1String(numberKey), now.number);
    if (!was || now.name != was->name)
        fields.insert(QStringLiteral("name"), now.name);
    if (!was || now.type != was->type)
        fields.insert(QStringLiteral("type"), now.type);
    if (!was || now.filename != was->filename)
        fields.insert(QStringLiteral("filename"), now.filename);
    if (!was || now.databaseName != was->databaseName)
        fields.insert(QStringLiteral("databaseName"), now.databaseName);
    if (!was || now.host != was->host)
        fields.insert(QStringLiteral("host"), now.host);
    if (!was || now.port != was->port)
        fields.insert(QStringLiteral("port"), now.port);
    if (!was || now.username != was->username)
        fields.insert(QStringLiteral("username"), now.username);
    return fields;
}

QString passwordKey(const DatabaseSettings &entry)
{
    return DatabasePasswordStore::entryKey(entry.number, entry.host, entry.port, entry.databaseName, entry.username);
}

// One entry that this program read of the list, and what it does to it.
struct ReadEntry
{
    enum Action { Keep, Change, Remove };
    const QVariantMap *values = nullptr;
    int number = 0;
    int occurrence = 0;
    Action action = Keep;
    // The fields set by a change.
    QVariantMap fields;
    bool hasPassword = false;
};

struct AddedEntry
{
    QVariantMap fields;
    bool hasPassword = false;
};

// What an edit made of the list.
struct EditedList
{
    SettingsFileWrite::Entries entries;
    // Where each read entry stands in entries; -1 when it is gone.
    QVector<int> readAt;
    // Where each added entry stands in entries.
    QVector<int> addedAt;
    // Of each entry of entries: whether this program changed or added it,
    // and if so, whether it has a password.
    enum Origin { Untouched, TouchedWithPassword, TouchedWithoutPassword };
    QVector<Origin> origins;
};

// The entries of each number, by where they stand in the list.
QHash<int, QVector<int>> entriesByNumber(const SettingsFileWrite::Entries &entries)
{
    QHash<int, QVector<int>> byNumber;
    for (int i = 0; i < entries.size(); ++i)
        byNumber[numberOf(entries.at(i))].append(i);
    return byNumber;
}

// Finds each read entry in the held list by its number: among several of
// one number, the one whose fields are as they were read, else the one that
// stands where it stood among them. -1 for one that is no longer there.
QVector<int> findReadEntries(const SettingsFileWrite::Entries &held, const QVector<ReadEntry> &read)
{
    const QHash<int, QVector<int>> byNumber = entriesByNumber(held);
    QVector<int> found(read.size(), -1);
    QVector<bool> taken(held.size(), false);
    for (int i = 0; i < read.size(); ++i) {
        for (const int h : byNumber.value(read.at(i).number)) {
            if (!taken.at(h) && SettingsFileWrite::sameEntry(held.at(h), *read.at(i).values)) {
                found[i] = h;
                taken[h] = true;
                break;
            }
        }
    }
    for (int i = 0; i < read.size(); ++i) {
        if (found.at(i) >= 0)
            continue;
        const QVector<int> candidates = byNumber.value(read.at(i).number);
        int chosen = -1;
        if (read.at(i).occurrence < candidates.size() && !taken.at(candidates.at(read.at(i).occurrence)))
            chosen = candidates.at(read.at(i).occurrence);
        for (int k = 0; chosen < 0 && k < candidates.size(); ++k) {
            if (!taken.at(candidates.at(k)))
                chosen = candidates.at(k);
        }
        if (chosen >= 0) {
            found[i] = chosen;
            taken[chosen] = true;
        }
    }
    return found;
}

// The held list as this program leaves it: the entries it read changed or
// removed where they are found, every other one as it is held, and the
// added ones at the end, each on a number that no other program's entry
// holds.
EditedList editedList(const SettingsFileWrite::Entries &held, const QVector<ReadEntry> &read,
                      const QVector<AddedEntry> &added, int largestInModel, const DatabasePasswordStore &store)
{
    const QVector<int> found = findReadEntries(held, read);
    QVector<int> readBy(held.size(), -1);
    for (int i = 0; i < found.size(); ++i) {
        if (found.at(i) >= 0)
            readBy[found.at(i)] = i;
    }

    EditedList edited;
    edited.readAt.fill(-1, read.size());
    int largest = largestInModel;
    // The numbers of the entries that this program did not read.
    QSet<int> othersNumbers;
    for (int h = 0; h < held.size(); ++h) {
        largest = qMax(largest, numberOf(held.at(h)));
        const int i = readBy.at(h);
        if (i < 0) {
            othersNumbers.insert(numberOf(held.at(h)));
            edited.entries.append(held.at(h));
            edited.origins.append(EditedList::Untouched);
            continue;
        }
        const ReadEntry &entry = read.at(i);
        if (entry.action == ReadEntry::Remove)
            continue;
        QVariantMap fields = held.at(h);
        if (entry.action == ReadEntry::Change) {
            for (auto it = entry.fields.cbegin(); it != entry.fields.cend(); ++it)
                fields.insert(it.key(), it.value());
            store.markEntry(&fields, entry.hasPassword);
        }
        edited.readAt[i] = edited.entries.size();
        edited.entries.append(fields);
        if (entry.action != ReadEntry::Change)
            edited.origins.append(EditedList::Untouched);
        else
            edited.origins.append(entry.hasPassword ? EditedList::TouchedWithPassword
                                                    : EditedList::TouchedWithoutPassword);
    }
    for (const AddedEntry &entry : added) {
        QVariantMap fields = entry.fields;
        // Taken by a company that another program added meanwhile: the next
        // free number, unless none is left.
        const int next = RecordLimits::nextNumber(largest);
        if (othersNumbers.contains(numberOf(fields)) && next != 0)
            fields.insert(QLatin1String(numberKey), next);
        largest = qMax(largest, numberOf(fields));
        store.markEntry(&fields, entry.hasPassword);
        edited.addedAt.append(edited.entries.size());
        edited.entries.append(fields);
        edited.origins.append(entry.hasPassword ? EditedList::TouchedWithPassword
                                                : EditedList::TouchedWithoutPassword);
    }
    return edited;
}

// Of each entry, where it stands among the entries of its number.
QVector<int> occurrences(const SettingsFileWrite::Entries &entries)
{
    QVector<int> result;
    result.reserve(entries.size());
    QHash<int, int> counts;
    for (const QVariantMap &entry : entries)
        result.append(counts[numberOf(entry)]++);
    return result;
}

} // namespace

DatabaseTableModel::DatabaseTableModel(Registry *registry, QObject *parent)
    : NumberNameTableModel(parent),
      m_registry(registry)
{
}

DatabaseTableModel::~DatabaseTableModel() = default;

int DatabaseTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DatabaseTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return QVariant();
    const DatabaseSettings &entry = entryAt(index.row());
    switch (index.column()) {
    case 0:
        return entry.number;
    case 1:
        return entry.name;
    default:
        return QVariant();
    }
}

bool DatabaseTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count < 1)
        return false;
    const int last = qMin(row + count - 1, rowCount() - 1);
    if (last < row)
        return false;
    beginRemoveRows(QModelIndex(), row, last);
    for (int i = row; i <= last; ++i) {
        const std::optional<StoredEntry> &stored = m_rows.at(size_t(i)).stored;
        if (stored && !stored->gone)
            m_removed.push_back(*stored);
    }
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + last + 1);
    endRemoveRows();
    return true;
}

void DatabaseTableModel::load()
{
    QSettings *settings = m_registry->appSettings();
    DatabasePasswordStore passwords(settings);
    settings->beginGroup(QLatin1String(databasesGroup));
    const int size = SettingsFileWrite::listSize(settings, QLatin1String(entriesArray));
    settings->beginReadArray(QLatin1String(entriesArray));
    QHash<int, int> numberCounts;
    for (const Row &row : m_rows) {
        if (row.stored)
            ++numberCounts[row.stored->fields.number];
    }
    for (int i = 0; i < size; ++i) {
        settings->setArrayIndex(i);
        const int rowNumber = rowCount();
        beginInsertRows(QModelIndex(), rowNumber, rowNumber);
        Row row;
        DatabaseSettings &entry = row.entry;
        entry.number = settings->value(QLatin1String(numberKey), 0).toInt();
        entry.name = settings->value(QStringLiteral("name")).toString();
        entry.type = settings->value(QStringLiteral("type")).toString();
        entry.filename = settings->value(QStringLiteral("filename")).toString();
        entry.databaseName = settings->value(QStringLiteral("databaseName")).toString();
        entry.host = settings->value(QStringLiteral("host")).toString();
        entry.port = settings->value(QStringLiteral("port"), 0).toInt();
        entry.username = settings->value(QStringLiteral("username")).toString();
        // A plain value of an older file, else the protected one.
        entry.password = passwords.entryPassword();
        entry.temporaryFilename = false;
        StoredEntry stored;
        stored.fields = entry;
        for (const QString &key : settings->allKeys())
            stored.values.insert(key, settings->value(key));
        stored.occurrence = numberCounts[entry.number]++;
        row.stored = stored;
        m_rows.push_back(std::move(row));
        endInsertRows();
    }
    settings->endArray();
    settings->endGroup();
}

bool DatabaseTableModel::save()
{
    m_lastError.clear();
    QSettings *settings = m_registry->appSettings();
    DatabasePasswordStore store(settings);
    // What an earlier save could not give the store goes first.
    if (!m_pendingPasswords.isEmpty()) {
        if (!store.updateEntryPasswords(m_pendingPasswords)) {
            m_lastError = store.lastError();
            return false;
        }
        m_pendingPasswords = DatabasePasswordStore::Changes();
    }

    // The entries read, each with what this program does to it: the rows
    // that are still here, then the removed ones.
    QVector<ReadEntry> read;
    QVector<int> readRows;
    QVector<AddedEntry> added;
    QVector<int> addedRows;
    DatabasePasswordStore::Changes passwordsFirst;
    QSet<QString> unused;
    bool changed = !m_removed.empty();
    int largest = 0;
    for (int row = 0; row < rowCount(); ++row) {
        const Row &current = m_rows.at(size_t(row));
        const DatabaseSettings &entry = current.entry;
        largest = qMax(largest, entry.number);
        if (!current.stored) {
            AddedEntry addition;
            addition.fields = fieldsToWrite(entry);
            addition.hasPassword = !entry.password.isEmpty();
            if (addition.hasPassword)
                passwordsFirst.add.insert(passwordKey(entry), entry.password);
            added.append(addition);
            addedRows.append(row);
            changed = true;
            continue;
        }
        const StoredEntry &stored = *current.stored;
        if (stored.gone)
            continue;
        ReadEntry readEntry;
        readEntry.values = &stored.values;
        readEntry.number = stored.fields.number;
        readEntry.occurrence = stored.occurrence;
        readEntry.fields = fieldsToWrite(entry, &stored.fields);
        if (!readEntry.fields.isEmpty() || entry.password != stored.fields.password) {
            readEntry.action = ReadEntry::Change;
            readEntry.hasPassword = !entry.password.isEmpty();
            changed = true;
            // The password under the entry's key now; the keys it was
            // found under before go once the list no longer uses them.
            if (readEntry.hasPassword)
                passwordsFirst.set.insert(passwordKey(entry), entry.password);
            else
                unused.insert(passwordKey(entry));
            unused << passwordKey(stored.fields) << DatabasePasswordStore::numberKey(stored.fields.number)
                   << DatabasePasswordStore::numberKey(entry.number);
        }
        read.append(readEntry);
        readRows.append(row);
    }
    for (const StoredEntry &stored : m_removed) {
        ReadEntry readEntry;
        readEntry.values = &stored.values;
        readEntry.number = stored.fields.number;
        readEntry.occurrence = stored.occurrence;
        readEntry.action = ReadEntry::Remove;
        read.append(readEntry);
        unused << passwordKey(stored.fields) << DatabasePasswordStore::numberKey(stored.fields.number);
    }
    if (!changed)
        return true;

    // The passwords before the list: when the list cannot be written, the
    // entries of the file still find theirs.
    if (!store.updateEntryPasswords(passwordsFirst)) {
        m_lastError = store.lastError();
        return false;
    }

    EditedList edited;
    SettingsFileWrite write(settings);
    write.beginGroup(QLatin1String(databasesGroup));
    write.editList(QLatin1String(entriesArray), [&](const SettingsFileWrite::Entries &held) {
        edited = editedList(held, read, added, largest, store);
        return edited.entries;
    });
    write.endGroup();
    if (!write.write()) {
        m_lastError = tr("Asetustiedostoon %1 kirjoittaminen epäonnistui.").arg(settings->fileName());
        return false;
    }

    // The list as written is what the next save starts from.
    const QVector<int> occurrence = occurrences(edited.entries);
    DatabasePasswordStore::Changes passwordsAfter;
    for (int k = 0; k < added.size(); ++k) {
        const int row = addedRows.at(k);
        const int at = edited.addedAt.at(k);
        DatabaseSettings &entry = entryAt(row);
        const QString firstKey = passwordKey(entry);
        setNumber(row, numberOf(edited.entries.at(at)));
        if (added.at(k).hasPassword) {
            passwordsAfter.set.insert(passwordKey(entry), entry.password);
            unused.insert(firstKey);
        } else {
            unused.insert(passwordKey(entry));
        }
        m_rows.at(size_t(row)).stored = StoredEntry{entry, edited.entries.at(at), occurrence.at(at), false};
    }
    for (int i = 0; i < readRows.size(); ++i) {
        StoredEntry &stored = *m_rows.at(size_t(readRows.at(i))).stored;
        const int at = edited.readAt.at(i);
        if (at < 0) {
            stored.gone = true;
            continue;
        }
        stored.fields = entryAt(readRows.at(i));
        stored.values = edited.entries.at(at);
        stored.occurrence = occurrence.at(at);
    }
    m_removed.clear();

    // A key goes when no entry of the list uses it: an entry that this
    // program left alone keeps whatever it may use, one it changed or added
    // the key of its password, if it has one.
    for (int i = 0; i < edited.entries.size(); ++i) {
        const QVariantMap &entry = edited.entries.at(i);
        switch (edited.origins.at(i)) {
        case EditedList::Untouched:
            unused.remove(DatabasePasswordStore::entryKey(entry));
            unused.remove(DatabasePasswordStore::numberKey(numberOf(entry)));
            break;
        case EditedList::TouchedWithPassword:
            unused.remove(DatabasePasswordStore::entryKey(entry));
            break;
        case EditedList::TouchedWithoutPassword:
            break;
        }
    }
    for (auto it = passwordsAfter.set.cbegin(); it != passwordsAfter.set.cend(); ++it)
        unused.remove(it.key());
    passwordsAfter.remove = unused;
    if (!store.updateEntryPasswords(passwordsAfter)) {
        // The list is written; the passwords follow at the next save.
        m_pendingPasswords = passwordsAfter;
        m_lastError = store.lastError();
        return false;
    }
    return true;
}

QString DatabaseTableModel::lastError() const
{
    return m_lastError;
}

int DatabaseTableModel::nextNumber() const
{
    int largest = 0;
    for (const Row &row : m_rows)
        largest = qMax(largest, row.entry.number);
    const int next = RecordLimits::nextNumber(largest);
    return next == 0 ? -1 : next;
}

void DatabaseTableModel::addDatabase(int number, const QString &name, const QString &filename)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    Row added;
    added.entry.number = number;
    added.entry.name = name;
    added.entry.filename = filename;
    added.entry.temporaryFilename = true;
    added.entry.port = 0;
    m_rows.push_back(std::move(added));
    endInsertRows();
}

int DatabaseTableModel::number(int row) const { return entryAt(row).number; }
QString DatabaseTableModel::name(int row) const { return entryAt(row).name; }
QString DatabaseTableModel::databaseType(int row) const { return entryAt(row).type; }
QString DatabaseTableModel::filename(int row) const { return entryAt(row).filename; }
bool DatabaseTableModel::isTemporaryFilename(int row) const { return entryAt(row).temporaryFilename; }
QString DatabaseTableModel::databaseName(int row) const { return entryAt(row).databaseName; }
QString DatabaseTableModel::host(int row) const { return entryAt(row).host; }
int DatabaseTableModel::port(int row) const { return entryAt(row).port; }
QString DatabaseTableModel::username(int row) const { return entryAt(row).username; }
QString DatabaseTableModel::password(int row) const { return entryAt(row).password; }

void DatabaseTableModel::setNumber(int row, int number)
{
    DatabaseSettings &entry = entryAt(row);
    if (entry.number == number)
        return;
    entry.number = number;
    const QModelIndex cell = index(row, 0);
    emit dataChanged(cell, cell);
}

void DatabaseTableModel::setName(int row, const QString &name)
{
    DatabaseSettings &entry = entryAt(row);
    if (entry.name == name)
        return;
    entry.name = name;
    const QModelIndex cell = index(row, 1);
    emit dataChanged(cell, cell);
}

void DatabaseTableModel::setDatabaseType(int row, const QString &type) { entryAt(row).type = type; }
void DatabaseTableModel::setFilename(int row, const QString &filename) { entryAt(row).filename = filename; }
void DatabaseTableModel::setTemporaryFilename(int row, bool temporary) { entryAt(row).temporaryFilename = temporary; }
void DatabaseTableModel::setDatabaseName(int row, const QString &databaseName) { entryAt(row).databaseName = databaseName; }
void DatabaseTableModel::setHost(int row, const QString &host) { entryAt(row).host = host; }
void DatabaseTableModel::setPort(int row, int port) { entryAt(row).port = port; }
void DatabaseTableModel::setUsername(int row, const QString &username) { entryAt(row).username = username; }
void DatabaseTableModel::setPassword(int row, const QString &password) { entryAt(row).password = password; }
