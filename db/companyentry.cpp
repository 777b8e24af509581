/*
 * Reads and edits the company list and the record of the company opened last in the settings file.
 * Reads go through a QSettings object that the caller has already placed in the right group or
 * array. Writes are added as edits to a SettingsFileWrite. Those edits report back only when the
 * write runs, through shared_ptr values captured in their lambdas. Entries are matched by their
 * number together with the fields that name their database.
 */
#include "companyentry.h"

#include "db/settingsfilewrite.h"

#include <QSettings>

#include <algorithm>

namespace CompanyEntry {

namespace {

const char databasesGroup[] = "databases";
const char entriesArray[] = "settings";
const char numberKey[] = "number";
const char lastUsedKey[] = "lastUsed";
const char lastUsedEntryGroup[] = "lastUsedEntry";

} // namespace

bool isPostgreSql(const QVariantMap &entry)
{
    // The comparison ignores letter case. An entry with no "type" reads as an empty string and so
    // counts as SQLite.
    return entry.value(QStringLiteral("type")).toString().compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
}

bool sameDatabase(const QVariantMap &left, const QVariantMap &right)
{
    const auto text = [](const QVariantMap &entry, const char *key) {
        return entry.value(QLatin1String(key)).toString();
    };
    // An SQLite entry and a PostgreSQL entry never match, even when some of their fields are
    // equal.
    if (isPostgreSql(left) != isPostgreSql(right))
        return false;
    if (!isPostgreSql(left))
        return text(left, "filename") == text(right, "filename");
    // Ports are compared as integers, so a stored text "5432" matches the number 5432, and a port
    // missing on both sides matches as 0.
    return text(left, "host") == text(right, "host") && text(left, "databaseName") == text(right, "databaseName")
           && left.value(QStringLiteral("port")).toInt() == right.value(QStringLiteral("port")).toInt();
}

QVariantMap databaseFields(const QVariantMap &entry)
{
    QVariantMap fields;
    for (const char *key : {"type", "filename", "host", "port", "databaseName"}) {
        // Only the keys the entry has are copied, so a missing field stays missing and does not
        // become an empty value.
        if (entry.contains(QLatin1String(key)))
            fields.insert(QLatin1String(key), entry.value(QLatin1String(key)));
    }
    return fields;
}

QVariantMap read(QSettings *settings)
{
    QVariantMap values;
    // childKeys() lists only the keys directly under the current position, so a group nested
    // inside an entry is not part of the map.
    for (const QString &key : settings->childKeys())
        values.insert(key, settings->value(key));
    return values;
}

int find(QSettings *settings, const QVector<int> &entries, int number, const QVariantMap &database, QVariantMap *held)
{
    // The loop walks the given indexes, not 0 to n, so gaps in the array are skipped. The cheap
    // number check comes before the whole entry is read. An entry with no number reads as 0.
    for (const int index : entries) {
        settings->setArrayIndex(index);
        if (settings->value(QLatin1String(numberKey)).toInt() != number)
            continue;
        const QVariantMap entry = read(settings);
        if (sameDatabase(entry, database)) {
            if (held)
                *held = entry;
            return index;
        }
    }
    return -1;
}

int findInFile(QSettings *settings, int number, const QVariantMap &database, QVariantMap *held)
{
    // sync() reads the file again, so entries that another program wrote since are seen. Each
    // begin is paired with an end, so the settings object is left at the position it had before
    // the call.
    settings->sync();
    settings->beginGroup(QLatin1String(databasesGroup));
    const QVector<int> entries = SettingsFileWrite::listIndexes(settings, QLatin1String(entriesArray));
    settings->beginReadArray(QLatin1String(entriesArray));
    const int index = find(settings, entries, number, database, held);
    settings->endArray();
    settings->endGroup();
    return index;
}

int lastOpenedNumber(QSettings *settings)
{
    return settings->value(QLatin1String(lastUsedKey), -1).toInt();
}

QVariantMap lastOpenedDatabase(QSettings *settings)
{
    settings->beginGroup(QLatin1String(lastUsedEntryGroup));
    const QVariantMap database = read(settings);
    settings->endGroup();
    return database;
}

void writeLastOpened(SettingsFileWrite *write, int number, const QVariantMap &entry)
{
    const QVariantMap database = databaseFields(entry);
    write->setValue(QLatin1String(lastUsedKey), number);
    write->editValues(QLatin1String(lastUsedEntryGroup),
                      [database](const SettingsFileWrite::Entry &) { return database; });
}

void followLastOpened(SettingsFileWrite *write, const QVariantMap &was, std::shared_ptr<const QVariantMap> now)
{
    // "lastUsedEntry" first: whether it names the entry's database decides
    // "lastUsed" too. Where it names that database under another "lastUsed"
    // (an older version opened another company since), the start finds no
    // entry of that number there either way.
    const auto namedIt = std::make_shared<bool>(false);
    // namedIt is shared with the next edit, which runs after this one and reads what this one set.
    // It is set again on every run, so the second edit always sees the answer for the same view.
    // The shared_ptr now lets both lambdas see the fields that the earlier edit filled in.
    write->editValues(QLatin1String(lastUsedEntryGroup), [was, now, namedIt](const SettingsFileWrite::Entry &held) {
        *namedIt = !now->isEmpty() && !held.isEmpty() && sameDatabase(held, was);
        return *namedIt ? databaseFields(*now) : held;
    });
    write->editValues(QString(), [was, now, namedIt](const SettingsFileWrite::Entry &held) {
        const QVariant lastUsed = held.value(QLatin1String(lastUsedKey));
        // A missing "lastUsed" is not created, and a "lastUsed" that holds another number is not
        // touched.
        if (!*namedIt || !lastUsed.isValid() || lastUsed.toInt() != was.value(QLatin1String(numberKey)).toInt())
            return held;
        SettingsFileWrite::Entry values = held;
        values.insert(QLatin1String(lastUsedKey), now->value(QLatin1String(numberKey)).toInt());
        return values;
    });
}

int findToOpen(QSettings *settings, const QVector<int> &entries, int number, const QVariantMap &database,
               QVariantMap *held)
{
    // An empty database skips the matching pass and goes straight to the first entry of the
    // number.
    if (!database.isEmpty()) {
        const int found = find(settings, entries, number, database, held);
        if (found >= 0)
            return found;
    }
    for (const int index : entries) {
        settings->setArrayIndex(index);
        if (settings->value(QLatin1String(numberKey)).toInt() == number) {
            if (held)
                *held = read(settings);
            return index;
        }
    }
    return -1;
}

std::shared_ptr<const bool> isListed(SettingsFileWrite *write, int number, const QVariantMap &database)
{
    auto listed = std::make_shared<bool>(false);
    write->beginGroup(QLatin1String(databasesGroup));
    // The edit returns the list unchanged, so it only reads it. Each run overwrites the flag, so
    // after the write the flag holds the answer from the last run.
    write->editList(QLatin1String(entriesArray), [listed, number, database](const SettingsFileWrite::Entries &held) {
        *listed = std::any_of(held.cbegin(), held.cend(), [number, &database](const SettingsFileWrite::Entry &entry) {
            return entry.value(QLatin1String(numberKey)).toInt() == number
                   && (database.isEmpty() || sameDatabase(entry, database));
        });
        return held;
    });
    write->endGroup();
    return listed;
}

} // namespace CompanyEntry
