#include "companydatabases.h"

#include "db/postgresqldatabase.h"
#include "db/sqlitedatabase.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

namespace CompanyDatabases {

Entry sqliteEntry(int number, const QString &fileName)
{
    Entry entry;
    entry.number = number;
    entry.type = QStringLiteral("sqlite");
    entry.fileName = fileName;
    return entry;
}

Entry postgreSQLEntry(int number, const QString &databaseName)
{
    const TestEnvironment::PostgreSQLServer server = TestEnvironment::postgreSQLServer();
    Entry entry;
    entry.number = number;
    entry.type = QStringLiteral("postgresql");
    entry.databaseName = databaseName;
    entry.host = server.host;
    entry.port = server.port;
    entry.userName = server.userName;
    entry.password = server.password;
    return entry;
}

static void writeEntry(QSettings &settings, const Entry &entry)
{
    settings.setValue(QStringLiteral("number"), entry.number);
    settings.setValue(QStringLiteral("name"), QStringLiteral("Testiyritys %1").arg(entry.number));
    if (!entry.type.isEmpty())
        settings.setValue(QStringLiteral("type"), entry.type);
    if (!entry.fileName.isEmpty())
        settings.setValue(QStringLiteral("filename"), entry.fileName);
    if (!entry.databaseName.isEmpty())
        settings.setValue(QStringLiteral("databaseName"), entry.databaseName);
    if (!entry.host.isEmpty())
        settings.setValue(QStringLiteral("host"), entry.host);
    if (entry.port > 0)
        settings.setValue(QStringLiteral("port"), entry.port);
    if (!entry.userName.isEmpty())
        settings.setValue(QStringLiteral("username"), entry.userName);
    if (!entry.password.isEmpty())
        settings.setValue(QStringLiteral("password"), entry.password);
}

void writeSettings(const QString &settingsPath, const QList<Entry> &entries, const QVariant &lastUsed)
{
    QSettings settings(settingsPath, QSettings::IniFormat);
    settings.clear();
    settings.beginGroup(QStringLiteral("databases"));
    if (lastUsed.isValid())
        settings.setValue(QStringLiteral("lastUsed"), lastUsed);
    settings.beginWriteArray(QStringLiteral("settings"), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        settings.setArrayIndex(i);
        writeEntry(settings, entries.at(i));
    }
    settings.endArray();
    settings.endGroup();
    settings.sync();
}

static Database *openEntry(const Entry &entry, const QString &scratchFolder, bool create,
                           QString *errorText)
{
    const QString settingsPath = QDir(scratchFolder).filePath(QStringLiteral("scratch.conf"));
    writeSettings(settingsPath, {entry});
    QSettings settings(settingsPath, QSettings::IniFormat);
    Database *database = nullptr;
    if (entry.type == QLatin1String("postgresql"))
        database = new PostgreSQLDatabase;
    else
        database = new SQLiteDatabase;
    database->setCreateIfNotExist(create);
    settings.beginGroup(QStringLiteral("databases"));
    settings.beginReadArray(QStringLiteral("settings"));
    settings.setArrayIndex(0);
    const bool opened = database->open(&settings);
    settings.endArray();
    settings.endGroup();
    QFile::remove(settingsPath);
    if (!opened) {
        if (errorText)
            *errorText = QStringLiteral("opening the company database failed: %1").arg(database->lastError());
        database->close();
        delete database;
        return nullptr;
    }
    return database;
}

bool create(const Entry &entry, QString *errorText)
{
    if (entry.type == QLatin1String("postgresql")
        && !TestEnvironment::createPostgreSQLDatabase(entry.databaseName, errorText))
        return false;
    QTemporaryDir scratch;
    Database *database = openEntry(entry, scratch.path(), true, errorText);
    if (!database)
        return false;
    database->close();
    delete database;
    return true;
}

Database *open(const Entry &entry, const QString &scratchFolder, QString *errorText)
{
    return openEntry(entry, scratchFolder, false, errorText);
}

} // namespace CompanyDatabases
