#include "databasetablemodel.h"

#include "core/recordlimits.h"
#include "db/companyentry.h"
#include "db/databasepasswordstore.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "gui/settings/databasesettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QVector>

#include <algorithm>
#include <memory>

namespace {

const char databasesGroup[] = "databases";
const char entriesArray[] = "settings";
const char numberKey[] = "number";
// The lists of one entry per company beside the company list.
const char emailGroup[] = "email";
const char searchGroup[] = "search";
const char companiesArray[] = "databases";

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

// The SQLite file an entry names, as an absolute path; empty for another
// kind of database.
QString sqliteFile(const QVariantMap &entry)
{
    const QString name = entry.value(QStringLiteral("filename")).toString();
    return CompanyEntry::isPostgreSql(entry) || name.isEmpty() ? QString() : QFileInfo(name).absoluteFilePath();
}

// One entry that this program read of the list, and what it does to it.
struct ReadEntry
{
    enum Action { Keep, Change, Remove };
    const QVariantMap *values = nullptr;
    int number = 0;
    Action action = Keep;
    // The fields set by a change.
    QVariantMap fields;
    // The user changed the password in this dialog: it is stored (empty
    // for none). A password left as it was read is never written: the
    // entry keeps the one the store holds at the write.
    bool passwordChanged = false;
    QString password;
    // The key of the password as this program shows the entry: a changed
    // password belongs to that user and database, and to no other.
    QString shownKey;
};

struct AddedEntry
{
    QVariantMap fields;
    // Empty for none.
    QString password;
    // Its file is still the one the dialog proposed for its name.
    bool proposedFile = false;
};

// What an edit made of the list.
struct EditedList
{
    SettingsFileWrite::Entries entries;
    // Where each read entry stands in entries; -1 when it is gone.
    QVector<int> readAt;
    // Where each added entry stands in entries.
    QVector<int> addedAt;
    // Of each entry of entries: whether this program set its password
    // (added it, or changed its password), and if so, whether it has one.
    enum Origin { Untouched, TouchedWithPassword, TouchedWithoutPassword };
    QVector<Origin> origins;
    // The numbers of the companies that this program removed and that no
    // company left in the list has: their e-mail choices and remembered
    // searches go with them.
    QSet<int> freedNumbers;
    // The read entries that this program removed but that another program
    // changed meanwhile (their number or database): they stay.
    QVector<int> keptRemovals;
    // The read entries whose password the user changed here, but that
    // another program gave another user (or server, port or database)
    // meanwhile: the password is not stored, and is told.
    QSet<int> unstoredPasswords;
    // The passwords of the entries changed here, password left alone, whose
    // key this program changed: each new key takes what the store holds
    // under the entry's key as the file held it (or its number's older key).
    QHash<QString, QStringList> movedPasswords;
    // The plain passwords of an older file that the entries changed here,
    // password left alone, had: into the store, by the key as written.
    QHash<QString, QString> plainPasswords;
};

// The entries of each number, by where they stand in the list.
QHash<int, QVector<int>> entriesByNumber(const SettingsFileWrite::Entries &entries)
{
    QHash<int, QVector<int>> byNumber;
    for (int i = 0; i < entries.size(); ++i)
        byNumber[numberOf(entries.at(i))].append(i);
    return byNumber;
}

// Finds each read entry in the held list by its number and its database:
// among several such, the one whose fields are as they were read, else the
// first one left. -1 for one that is no longer there, though another
// company may hold its number now.
QVector<int> findReadEntries(const SettingsFileWrite::Entries &held, const QVector<ReadEntry> &read)
{
    const QHash<int, QVector<int>> byNumber = entriesByNumber(held);
    QVector<int> found(read.size(), -1);
    QVector<bool> taken(held.size(), false);
    const auto find = [&](bool wholeEntry) {
        for (int i = 0; i < read.size(); ++i) {
            if (found.at(i) >= 0)
                continue;
            const QVariantMap &values = *read.at(i).values;
            for (const int h : byNumber.value(read.at(i).number)) {
                if (taken.at(h))
                    continue;
                if (wholeEntry ? SettingsFileWrite::sameEntry(held.at(h), values)
                               : CompanyEntry::sameDatabase(held.at(h), values)) {
                    found[i] = h;
                    taken[h] = true;
                    break;
                }
            }
        }
    };
    find(true);
    find(false);
    return found;
}

// An entry changed here whose password the user left alone keeps the one
// that the store holds for it at the write (also one that another program
// stored meanwhile), under its new key where this program changed what the
// key is made of. A password that another program's user name has is never
// moved under a user name that this program gave the entry.
void movePassword(const QVariantMap &held, const QVariantMap &read, const QVariantMap &written,
                  QHash<QString, QStringList> *moved)
{
    const QString heldKey = DatabasePasswordStore::entryKey(held);
    const QString writtenKey = DatabasePasswordStore::entryKey(written);
    if (heldKey == writtenKey)
        return;
    const auto user = [](const QVariantMap &entry) { return entry.value(QStringLiteral("username")).toString(); };
    if (user(written) != user(held) && user(held) != user(read))
        return;
    moved->insert(writtenKey, {heldKey, DatabasePasswordStore::numberKey(numberOf(held))});
}

// The held list as this program leaves it: the entries it read changed or
// removed where they are found, every other one as it is held, and the
// added ones at the end, each on a number and, when the dialog chose its
// file, on a file that no other program's entry holds.
//
// modelFiles: the files of this program's rows, when a proposed file is to
// be checked; null when no addition has one.
EditedList editedList(const SettingsFileWrite::Entries &held, const QVector<ReadEntry> &read,
                      const QVector<AddedEntry> &added, int largestInModel, const QSet<QString> *modelFiles,
                      const QString &folder, const DatabasePasswordStore &store)
{
    const QVector<int> found = findReadEntries(held, read);
    QVector<int> readBy(held.size(), -1);
    for (int i = 0; i < found.size(); ++i) {
        if (found.at(i) >= 0)
            readBy[found.at(i)] = i;
    }

    EditedList edited;
    edited.readAt.fill(-1, read.size());
    // A removal whose company is not found: gone, unless an entry that this
    // program did not read has its database, or its number and name, which
    // means another program changed it; it then stays, and is told.
    for (int i = 0; i < read.size(); ++i) {
        if (found.at(i) >= 0 || read.at(i).action != ReadEntry::Remove)
            continue;
        const QVariantMap &values = *read.at(i).values;
        for (int h = 0; h < held.size(); ++h) {
            if (readBy.at(h) < 0
                && (CompanyEntry::sameDatabase(held.at(h), values)
                    || (numberOf(held.at(h)) == read.at(i).number
                        && held.at(h).value(QStringLiteral("name")).toString()
                               == values.value(QStringLiteral("name")).toString()))) {
                edited.keptRemovals.append(i);
                break;
            }
        }
    }
    int largest = largestInModel;
    // The numbers of the entries that this program did not read.
    QSet<int> othersNumbers;
    // The SQLite files that the entries of the file name, when a file
    // proposed here is to be checked against them.
    QSet<QString> heldFiles;
    // The numbers of the companies that stay.
    QSet<int> keptNumbers;
    for (int h = 0; h < held.size(); ++h) {
        largest = qMax(largest, numberOf(held.at(h)));
        if (modelFiles)
            heldFiles.insert(sqliteFile(held.at(h)));
        const int i = readBy.at(h);
        if (i < 0) {
            othersNumbers.insert(numberOf(held.at(h)));
            keptNumbers.insert(numberOf(held.at(h)));
            edited.entries.append(held.at(h));
            edited.origins.append(EditedList::Untouched);
            continue;
        }
        const ReadEntry &entry = read.at(i);
        if (entry.action == ReadEntry::Remove) {
            edited.freedNumbers.insert(numberOf(held.at(h)));
            continue;
        }
        QVariantMap fields = held.at(h);
        if (entry.action == ReadEntry::Change) {
            for (auto it = entry.fields.cbegin(); it != entry.fields.cend(); ++it)
                fields.insert(it.key(), it.value());
            const QString plain = held.at(h).value(QStringLiteral("password")).toString();
            // A password typed for the user that this program showed is
            // never stored under a user that another program set meanwhile:
            // the entry then keeps the password of the store, as one left
            // alone does.
            const bool passwordStored =
                entry.passwordChanged && DatabasePasswordStore::entryKey(fields) == entry.shownKey;
            if (entry.passwordChanged && !passwordStored)
                edited.unstoredPasswords.insert(i);
            if (passwordStored) {
                store.markEntry(&fields, !entry.password.isEmpty());
            } else if (!plain.isEmpty()) {
                // An older file's plain password is the one the entry has:
                // it goes into the store under the key as written.
                edited.plainPasswords.insert(DatabasePasswordStore::entryKey(fields), plain);
                store.markEntry(&fields, true);
            } else {
                fields.remove(QStringLiteral("password"));
                movePassword(held.at(h), *entry.values, fields, &edited.movedPasswords);
            }
        }
        keptNumbers.insert(numberOf(fields));
        edited.readAt[i] = edited.entries.size();
        edited.entries.append(fields);
        if (!entry.passwordChanged || edited.unstoredPasswords.contains(i))
            edited.origins.append(EditedList::Untouched);
        else
            edited.origins.append(entry.password.isEmpty() ? EditedList::TouchedWithoutPassword
                                                           : EditedList::TouchedWithPassword);
    }
    edited.freedNumbers -= keptNumbers;
    heldFiles.remove(QString());
    QSet<QString> takenFiles = modelFiles ? heldFiles + *modelFiles : QSet<QString>();
    for (const AddedEntry &entry : added) {
        QVariantMap fields = entry.fields;
        // Taken by a company that another program added meanwhile: the next
        // free number, unless none is left.
        const int next = RecordLimits::nextNumber(largest);
        if (othersNumbers.contains(numberOf(fields)) && next != 0)
            fields.insert(QLatin1String(numberKey), next);
        largest = qMax(largest, numberOf(fields));
        // The file proposed for its name, which another program's new
        // company got too: two companies never share one database.
        if (entry.proposedFile && heldFiles.contains(sqliteFile(fields))) {
            const QString file = DatabaseTableModel::proposedFilename(fields.value(QStringLiteral("name")).toString(),
                                                                      folder, takenFiles);
            fields.insert(QStringLiteral("filename"), file);
            takenFiles.insert(file);
        }
        store.markEntry(&fields, !entry.password.isEmpty());
        edited.addedAt.append(edited.entries.size());
        edited.entries.append(fields);
        edited.origins.append(entry.password.isEmpty() ? EditedList::TouchedWithoutPassword
                                                       : EditedList::TouchedWithPassword);
    }
    return edited;
}

// The passwords once the list is written: those that this program's user
// set, of the companies changed or added here, under their keys as written,
// those of the companies changed here moved under their new keys, and the
// keys that this program made unused gone, unless an entry of the list may
// still use them: an entry whose password this program left alone keeps
// whatever it may use, one whose password it set the key of its password,
// if it has one.
DatabasePasswordStore::Changes passwordsAfterList(const EditedList &edited, const QVector<ReadEntry> &read,
                                                  const QVector<AddedEntry> &added, QSet<QString> unused)
{
    DatabasePasswordStore::Changes after;
    for (int k = 0; k < added.size(); ++k) {
        const QString key = DatabasePasswordStore::entryKey(edited.entries.at(edited.addedAt.at(k)));
        if (!added.at(k).password.isEmpty()) {
            after.set.insert(key, added.at(k).password);
            // Stored first under the number it was added with.
            unused.insert(DatabasePasswordStore::entryKey(added.at(k).fields));
        } else {
            unused.insert(key);
        }
    }
    for (int i = 0; i < read.size(); ++i) {
        const ReadEntry &entry = read.at(i);
        if (entry.action == ReadEntry::Change && !entry.password.isEmpty() && edited.readAt.at(i) >= 0
            && !edited.unstoredPasswords.contains(i))
            after.set.insert(DatabasePasswordStore::entryKey(edited.entries.at(edited.readAt.at(i))), entry.password);
    }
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
    after.moved = edited.movedPasswords;
    for (auto it = edited.plainPasswords.cbegin(); it != edited.plainPasswords.cend(); ++it)
        after.set.insert(it.key(), it.value());
    for (auto it = after.set.cbegin(); it != after.set.cend(); ++it)
        unused.remove(it.key());
    for (auto it = after.moved.cbegin(); it != after.moved.cend(); ++it)
        unused.remove(it.key());
    after.remove = unused;
    return after;
}

// The entries of a list of one company each that do not belong to the
// numbers.
SettingsFileWrite::Entries withoutNumbers(const SettingsFileWrite::Entries &held, const QSet<int> &numbers)
{
    if (numbers.isEmpty())
        return held;
    SettingsFileWrite::Entries entries;
    for (const SettingsFileWrite::Entry &entry : held) {
        if (!numbers.contains(numberOf(entry)))
            entries.append(entry);
    }
    return entries;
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
    const QVector<int> entries = SettingsFileWrite::listIndexes(settings, QLatin1String(entriesArray));
    settings->beginReadArray(QLatin1String(entriesArray));
    for (const int i : entries) {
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
        row.stored = stored;
        m_rows.push_back(std::move(row));
        endInsertRows();
    }
    settings->endArray();
    settings->endGroup();
}

void DatabaseTableModel::reload()
{
    beginResetModel();
    m_rows.clear();
    m_removed.clear();
    endResetModel();
    load();
}

bool DatabaseTableModel::save()
{
    m_lastError.clear();
    m_listSaved = false;
    m_lostEdits.clear();
    m_keptRemovals.clear();
    m_unstoredPasswords.clear();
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
    // The company that this program has open, as it opened it: where this
    // save changes its entry, what the program remembers of it follows.
    QVariantMap open;
    if (m_registry->isConnected() && !m_registry->databaseEntry().isEmpty()) {
        open = m_registry->databaseEntry();
        open.insert(QLatin1String(numberKey), m_registry->databaseNumber());
    }
    const int openNumber = numberOf(open);
    int openRead = -1;
    // Whether this program changes the open company's number or database:
    // only then can its entry as written name another database.
    bool openMoves = false;
    for (int row = 0; row < rowCount(); ++row) {
        const Row &current = m_rows.at(size_t(row));
        const DatabaseSettings &entry = current.entry;
        largest = qMax(largest, entry.number);
        if (!current.stored) {
            AddedEntry addition;
            addition.fields = fieldsToWrite(entry);
            addition.proposedFile = entry.temporaryFilename;
            addition.password = entry.password;
            if (!entry.password.isEmpty())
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
        readEntry.fields = fieldsToWrite(entry, &stored.fields);
        readEntry.passwordChanged = entry.password != stored.fields.password;
        readEntry.shownKey = passwordKey(entry);
        if (openRead < 0 && !open.isEmpty() && stored.fields.number == openNumber
            && CompanyEntry::sameDatabase(stored.values, open)) {
            openRead = read.size();
            QVariantMap moved = stored.values;
            for (auto it = readEntry.fields.cbegin(); it != readEntry.fields.cend(); ++it)
                moved.insert(it.key(), it.value());
            openMoves = numberOf(moved) != openNumber || !CompanyEntry::sameDatabase(moved, open);
        }
        if (!readEntry.fields.isEmpty() || readEntry.passwordChanged) {
            readEntry.action = ReadEntry::Change;
            changed = true;
        }
        if (readEntry.passwordChanged) {
            readEntry.password = entry.password;
            // The password under the entry's key now; the keys it was
            // found under before go once the list no longer uses them.
            if (!entry.password.isEmpty())
                passwordsFirst.set.insert(passwordKey(entry), entry.password);
            else
                unused.insert(passwordKey(entry));
            unused << passwordKey(stored.fields) << DatabasePasswordStore::numberKey(stored.fields.number)
                   << DatabasePasswordStore::numberKey(entry.number);
        } else if (readEntry.action == ReadEntry::Change) {
            // The password left alone, under the key this program gives the
            // entry, before the list: a list written when the store then is
            // not still finds it. An older file's plain one goes into the
            // store; the store's own is copied from the key it was read
            // under. The write's own step, under the file's lock, decides on
            // what the file and the store hold then.
            if (stored.values.contains(QStringLiteral("password")) && !entry.password.isEmpty())
                passwordsFirst.set.insert(passwordKey(entry), entry.password);
            else if (passwordKey(entry) != passwordKey(stored.fields))
                passwordsFirst.moved.insert(passwordKey(entry), {passwordKey(stored.fields),
                                                                 DatabasePasswordStore::numberKey(stored.fields.number)});
        }
        read.append(readEntry);
        readRows.append(row);
    }
    for (const StoredEntry &stored : m_removed) {
        ReadEntry readEntry;
        readEntry.values = &stored.values;
        readEntry.number = stored.fields.number;
        readEntry.action = ReadEntry::Remove;
        read.append(readEntry);
        unused << passwordKey(stored.fields) << DatabasePasswordStore::numberKey(stored.fields.number);
    }
    if (!changed)
        return true;
    // The files of this program's rows, which a file proposed anew avoids;
    // looked at only when an addition has such a file.
    std::optional<QSet<QString>> modelFiles;
    if (std::any_of(added.cbegin(), added.cend(), [](const AddedEntry &entry) { return entry.proposedFile; })) {
        modelFiles.emplace();
        for (const Row &row : m_rows) {
            if (!row.entry.filename.isEmpty())
                modelFiles->insert(QFileInfo(row.entry.filename).absoluteFilePath());
        }
    }

    // The passwords before the list: when the list cannot be written, the
    // entries of the file still find theirs.
    if (!store.updateEntryPasswords(passwordsFirst)) {
        m_lastError = store.lastError();
        return false;
    }

    const QString folder = QFileInfo(settings->fileName()).absolutePath();
    EditedList edited;
    DatabasePasswordStore::Changes passwordsAfter;
    bool passwordsStored = false;
    // The open company's entry as written, where this save changes its
    // number or its database; empty otherwise.
    const auto openNow = std::make_shared<QVariantMap>();
    SettingsFileWrite write(settings);
    write.beginGroup(QLatin1String(databasesGroup));
    write.editList(QLatin1String(entriesArray), [&](const SettingsFileWrite::Entries &held) {
        edited = editedList(held, read, added, largest, modelFiles ? &*modelFiles : nullptr, folder, store);
        // Found by its number and its database, the entry gets this
        // program's number and database: it moves where it is found.
        const int at = openMoves ? edited.readAt.at(openRead) : -1;
        *openNow = at >= 0 ? edited.entries.at(at) : QVariantMap();
        return edited.entries;
    });
    // The next start opens the open company where its entry is now.
    if (openMoves)
        CompanyEntry::followLastOpened(&write, open, openNow);
    write.endGroup();
    // A removed company's e-mail choice and remembered search go with it,
    // so that a new company under its number starts with the defaults.
    for (const char *group : {emailGroup, searchGroup}) {
        write.beginGroup(QLatin1String(group));
        write.editList(QLatin1String(companiesArray), [&edited](const SettingsFileWrite::Entries &held) {
            return withoutNumbers(held, edited.freedNumbers);
        });
        write.endGroup();
    }
    // The passwords after the list, before another program's write of it:
    // those of the companies changed or added here under their keys as
    // written, and no key that no entry of the list uses. Another program
    // that stores a new company's password before its list (as this one
    // does) stores it again once its list is written.
    write.whileLocked([&]() {
        passwordsAfter = passwordsAfterList(edited, read, added, unused);
        DatabasePasswordStore::Changes sweep = passwordsAfter;
        // A store that is not there holds no key to take out.
        if (QFileInfo::exists(store.fileName()))
            sweep.keepOnly = DatabasePasswordStore::keysUsedBy(edited.entries);
        passwordsStored = store.updateEntryPasswords(sweep);
    });
    if (!write.write()) {
        m_lastError = write.lastFileProblem().isEmpty()
                          ? tr("Asetustiedostoon %1 kirjoittaminen epäonnistui.").arg(settings->fileName())
                          : write.lastFileProblem();
        return false;
    }
    m_listSaved = true;

    // The list as written is what the next save starts from.
    for (int k = 0; k < added.size(); ++k) {
        const int row = addedRows.at(k);
        const QVariantMap &written = edited.entries.at(edited.addedAt.at(k));
        setNumber(row, numberOf(written));
        setFilename(row, written.value(QStringLiteral("filename")).toString());
        m_rows.at(size_t(row)).stored = StoredEntry{entryAt(row), written, false};
    }
    for (int i = 0; i < readRows.size(); ++i) {
        const int row = readRows.at(i);
        StoredEntry &stored = *m_rows.at(size_t(row)).stored;
        const int at = edited.readAt.at(i);
        if (at < 0) {
            stored.gone = true;
            if (read.at(i).action == ReadEntry::Change)
                m_lostEdits.append(stored.fields.name);
            continue;
        }
        stored.fields = entryAt(row);
        stored.values = edited.entries.at(at);
    }
    for (const int i : qAsConst(edited.keptRemovals))
        m_keptRemovals.append(m_removed.at(size_t(i - readRows.size())).fields.name);
    for (int i = 0; i < readRows.size(); ++i) {
        if (edited.unstoredPasswords.contains(i))
            m_unstoredPasswords.append(m_rows.at(size_t(readRows.at(i))).stored->fields.name);
    }
    // The company stays open as it was opened; the program knows it by its
    // entry as written from now on.
    if (openRead >= 0 && edited.readAt.at(openRead) >= 0) {
        const QVariantMap &written = edited.entries.at(edited.readAt.at(openRead));
        m_registry->setDatabaseNumber(numberOf(written));
        m_registry->setDatabaseEntry(written);
    }
    m_removed.clear();

    if (!passwordsStored) {
        // The list is written; the passwords follow at the next save.
        m_pendingPasswords = passwordsAfter;
        m_lastError = tr("Yritysluettelo tallennettiin, mutta salasanojen tallentaminen epäonnistui. %1")
                          .arg(store.lastError());
        return false;
    }
    return true;
}

QString DatabaseTableModel::lastError() const
{
    return m_lastError;
}

bool DatabaseTableModel::listSaved() const
{
    return m_listSaved;
}

QStringList DatabaseTableModel::lostEdits() const
{
    return m_lostEdits;
}

QStringList DatabaseTableModel::keptRemovals() const
{
    return m_keptRemovals;
}

QStringList DatabaseTableModel::unstoredPasswords() const
{
    return m_unstoredPasswords;
}

bool DatabaseTableModel::isInList(int row)
{
    std::optional<StoredEntry> &stored = m_rows.at(size_t(row)).stored;
    if (!stored)
        return true;
    if (stored->gone)
        return false;
    stored->gone = CompanyEntry::findInFile(m_registry->appSettings(), stored->fields.number, stored->values) < 0;
    return !stored->gone;
}

QString DatabaseTableModel::storedName(int row) const
{
    const Row &current = m_rows.at(size_t(row));
    return current.stored ? current.stored->fields.name : current.entry.name;
}

QVariantMap DatabaseTableModel::storedEntry(int row) const
{
    const Row &current = m_rows.at(size_t(row));
    return current.stored ? current.stored->values : QVariantMap();
}

QString DatabaseTableModel::proposedFilename(const QString &name, const QString &folder, const QSet<QString> &taken)
{
    const QString decomposed = name.toLower().normalized(QString::NormalizationForm_D);
    QString base;
    QChar previous = QLatin1Char('-');
    for (const QChar c : decomposed) {
        const ushort code = c.unicode();
        const bool kept = (code >= 'A' && code <= 'z') || (code >= '0' && code <= '9')
                          || (code > 0x7f && c.category() == QChar::Number_DecimalDigit);
        if (kept) {
            base += c;
            previous = c;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(' '))
                   && previous != QLatin1Char('-')) {
            base += QLatin1Char('-');
            previous = QLatin1Char('-');
        }
    }
    if (base.endsWith(QLatin1Char('-')))
        base.chop(1);
    if (base.isEmpty())
        base = QCoreApplication::translate("DatabaseDialog", "laskutus");

    const QDir dir(folder);
    QString candidate = dir.absoluteFilePath(base + QStringLiteral(".sqlite"));
    for (int suffix = 1; QFileInfo::exists(candidate) || taken.contains(candidate); ++suffix)
        candidate = dir.absoluteFilePath(QStringLiteral("%1-%2.sqlite").arg(base).arg(suffix));
    return candidate;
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
