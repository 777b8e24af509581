#ifndef NORVELA_COMPANYENTRY_H
#define NORVELA_COMPANYENTRY_H

#include <QVariantMap>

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

} // namespace CompanyEntry

#endif
