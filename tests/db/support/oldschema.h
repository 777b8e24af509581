#ifndef NORVELA_OLDSCHEMA_H
#define NORVELA_OLDSCHEMA_H

#include <QStringList>

// The tables of a company database as an older program version left them,
// for upgrade fixtures: version 1 plus every column that the upgrade steps
// before the given version added.
namespace OldSchema {

QStringList statements(bool postgreSQL, int version);

// An INSERT of a new row of the table: the id from the table's sequence on
// PostgreSQL, from SQLite itself otherwise. Columns and values as given.
QString insert(bool postgreSQL, const QString &table, const QString &columns, const QString &values);

} // namespace OldSchema

#endif
