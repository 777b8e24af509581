#ifndef NORVELA_COMPANYENTRY_H
#define NORVELA_COMPANYENTRY_H

#include <QVariantMap>
#include <QVector>

#include <memory>

class QSettings;
class SettingsFileWrite;

// An entry of the company list (settings group "databases", array
// "settings"), its fields keyed relative to the entry as the file holds them.
namespace CompanyEntry {

// Whether the entry is a PostgreSQL one ("type" of any letter case, as the
// programs open it); anything else is an SQLite file.
bool isPostgreSql(const QVariantMap &entry);

// Whether two entries name one database: the same SQLite file, or the same
// PostgreSQL database on the same server and port. Two entries may share a
// number; their number and their database tell them apart.
bool sameDatabase(const QVariantMap &left, const QVariantMap &right);
// The fields of the entry that name its database, those that sameDatabase()
// compares.
QVariantMap databaseFields(const QVariantMap &entry);

// The fields of the entry that the settings object stands on.
QVariantMap read(QSettings *settings);
// Among the entries (array indexes, as SettingsFileWrite::listIndexes()
// gives them) of the array the settings object stands in, the first of the
// number that names the database: its index, -1 when there is none. held,
// when given, gets its fields.
int find(QSettings *settings, const QVector<int> &entries, int number, const QVariantMap &database,
         QVariantMap *held = nullptr);
// The same in the company list as the file holds it now, read anew: what
// another program wrote since counts. The settings object stands at the top
// of the file.
int findInFile(QSettings *settings, int number, const QVariantMap &database, QVariantMap *held = nullptr);

// The company the graphical program opened last, in the group "databases":
// "lastUsed" holds its number, the group "lastUsedEntry" the fields that name
// its database (written beside it, which an older version leaves as it is).
// Both readers take them from here, with the settings object standing in
// the group "databases": the number (-1 when absent) and the database
// (empty when absent).
int lastOpenedNumber(QSettings *settings);
QVariantMap lastOpenedDatabase(QSettings *settings);
// Records the company opened: adds to the write (standing in the group
// "databases") its number and the fields that name its database.
void writeLastOpened(SettingsFileWrite *write, int number, const QVariantMap &entry);
// Makes "lastUsedEntry" and "lastUsed" follow an entry that the same write
// changes: where the file holds "lastUsedEntry" naming the entry's database
// as it was, it names the database as written, now, from then on, and so
// does "lastUsed" its number where it holds the number as it was. now is
// filled by an edit added to the write before this one; left empty, nothing
// changes. The write stands in the group "databases".
void followLastOpened(SettingsFileWrite *write, const QVariantMap &was,
                      std::shared_ptr<const QVariantMap> now);

// The entry to open for the number: among the entries of the number, the
// one that names the database, else the first of the number; -1 when no
// entry has the number. An empty database asks for the first of the number.
int findToOpen(QSettings *settings, const QVector<int> &entries, int number, const QVariantMap &database,
               QVariantMap *held = nullptr);

// Whether the company, its number and its database, is in the company list
// as the write finds it: adds to the write (standing at the top of the file)
// an edit of the list that changes nothing and records the answer. The
// write calls its edits in turn on the program's view and then on the file
// under its lock, so an edit added after this one finds the answer for the
// same view, the last time for the list as the file holds it. A company
// whose database the program does not know (empty) is listed when any entry
// has its number. False until the write runs.
std::shared_ptr<const bool> isListed(SettingsFileWrite *write, int number, const QVariantMap &database);

} // namespace CompanyEntry

#endif
