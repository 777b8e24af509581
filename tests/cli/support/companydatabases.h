#ifndef NORVELA_COMPANYDATABASES_H
#define NORVELA_COMPANYDATABASES_H

#include <QList>
#include <QString>
#include <QVariant>

class Database;

// Real company databases and settings files for the command-line tests: the
// databases are made through the database layer, as the graphical program
// makes them, since the command-line program never creates one.
namespace CompanyDatabases {

struct Entry
{
    int number = 1;
    QString type;
    QString fileName;
    QString databaseName;
    QString host;
    int port = 0;
    QString userName;
    QString password;
};

Entry sqliteEntry(int number, const QString &fileName);
// An entry for a database on the test server (TestEnvironment).
Entry postgreSQLEntry(int number, const QString &databaseName);

// Writes the group "databases" of an INI settings file: the entries and,
// unless lastUsed is invalid, "lastUsed".
void writeSettings(const QString &settingsPath, const QList<Entry> &entries,
                   const QVariant &lastUsed = QVariant());

// Creates the database of the entry with its tables; PostgreSQL databases on
// the test server are created first (dropping an old one of the same name).
bool create(const Entry &entry, QString *errorText);

// Opens the database of the entry (creation off) with a scratch settings file
// in the given folder; the caller closes and deletes it.
Database *open(const Entry &entry, const QString &scratchFolder, QString *errorText);

} // namespace CompanyDatabases

#endif
