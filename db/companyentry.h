#ifndef NORVELA_COMPANYENTRY_H
#define NORVELA_COMPANYENTRY_H

#include <QSet>
#include <QVariantMap>

#include <memory>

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

// The numbers that the entries of the company list hold, as the write finds
// the list: adds to the write (standing at the top of the file) an edit of
// the list that changes nothing and records them. The write calls its edits
// in turn on the program's view and then on the file under its lock, so an
// edit added after this one finds the numbers of the same view, the last
// time those of the list as the file holds it. Empty until the write runs.
std::shared_ptr<const QSet<int>> listedNumbers(SettingsFileWrite *write);

} // namespace CompanyEntry

#endif
