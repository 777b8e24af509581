#ifndef NORVELA_COMPANYENTRY_H
#define NORVELA_COMPANYENTRY_H

#include <QSet>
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

// The numbers that the entries of the company list hold, as the write finds
// the list: adds to the write (standing at the top of the file) an edit of
// the list that changes nothing and records them. The write calls its edits
// in turn on the program's view and then on the file under its lock, so an
// edit added after this one finds the numbers of the same view, the last
// time those of the list as the file holds it. Empty until the write runs.
std::shared_ptr<const QSet<int>> listedNumbers(SettingsFileWrite *write);

} // namespace CompanyEntry

#endif
