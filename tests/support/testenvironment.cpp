/*
 * Reads the PostgreSQL test server's coordinates from environment variables and builds settings
 * entries, connections and throwaway databases from them. postgreSQLServer() rereads the variables
 * on every call, and the other functions here get their values through it, so a changed variable
 * takes effect at once. Creating and dropping databases runs single statements through a
 * short-lived connection to the postgres database, after the name has been checked, because the
 * name goes into the SQL text itself.
 */
#include "testenvironment.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace TestEnvironment {

PostgreSQLServer postgreSQLServer()
{
    PostgreSQLServer server;
    server.host = qEnvironmentVariable("NORVELA_TEST_PGHOST");
    // An unset or non-numeric value gives 0, which isAvailable() treats as no server.
    server.port = qEnvironmentVariableIntValue("NORVELA_TEST_PGPORT");
    server.userName = qEnvironmentVariable("NORVELA_TEST_PGUSER", QStringLiteral("norvela"));
    server.password = qEnvironmentVariable("NORVELA_TEST_PGPASSWORD");
    return server;
}

bool servicesRequired()
{
    // CI must be "true" in any letter case; the second variable must be exactly 1.
    return qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
           || qEnvironmentVariableIntValue("NORVELA_TEST_REQUIRE_SERVICES") == 1;
}

// Writes into whatever group or array index the caller has already selected. With withPassword
// false, no password key is written at all.
void writeServerKeys(QSettings *settings, const QString &databaseName, bool withPassword)
{
    const PostgreSQLServer server = postgreSQLServer();
    settings->setValue(QStringLiteral("host"), server.host);
    settings->setValue(QStringLiteral("port"), server.port);
    settings->setValue(QStringLiteral("databaseName"), databaseName);
    settings->setValue(QStringLiteral("username"), server.userName);
    if (withPassword)
        settings->setValue(QStringLiteral("password"), server.password);
}

QSqlDatabase addPostgreSQLConnection(const QString &connectionName, const QString &databaseName)
{
    const PostgreSQLServer server = postgreSQLServer();
    // Adding a connection under a name already in use replaces the earlier connection of that
    // name.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.userName);
    db.setPassword(server.password);
    db.setDatabaseName(databaseName);
    return db;
}

QString uniqueDatabaseName(const QString &prefix)
{
    // Id128 gives hex digits without braces or dashes. Twelve of them plus the process id keep
    // parallel runs apart: prefix Tst and pid 4242 give tst_4242_ followed by twelve hex digits.
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
    // Lowercased because isPlainIdentifier accepts only lowercase letters.
    return QStringLiteral("%1_%2_%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(id).toLower();
}

static bool runOnMaintenanceDatabase(const QString &statement, QString *errorText)
{
    // Each call gets its own connection name, so calls never replace each other's connection.
    static QAtomicInt counter;
    const QString connectionName = QStringLiteral("testenvironment-%1").arg(counter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        // Connects to postgres rather than to the target, since the target itself is what gets
        // dropped or created.
        QSqlDatabase db = addPostgreSQLConnection(connectionName, QStringLiteral("postgres"));
        if (!db.open()) {
            if (errorText)
                *errorText = db.lastError().text();
        } else {
            QSqlQuery query(db);
            ok = query.exec(statement);
            if (!ok && errorText)
                *errorText = query.lastError().text();
        }
        db.close();
    }
    // Called only after the block, once the database and query handles are gone; Qt warns when a
    // connection is removed while handles to it remain.
    QSqlDatabase::removeDatabase(connectionName);
    return ok;
}

// The name must be non-empty and hold only digits, lowercase a to z and underscores, because it is
// placed into the statement unquoted.
static bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_')))
            return false;
    }
    return true;
}

bool createPostgreSQLDatabase(const QString &name, QString *errorText)
{
    if (!isPlainIdentifier(name)) {
        if (errorText)
            *errorText = QStringLiteral("invalid database name");
        return false;
    }
    // The drop's result is ignored. It removes a database left by an earlier run, so the create
    // starts from nothing.
    runOnMaintenanceDatabase(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name), nullptr);
    return runOnMaintenanceDatabase(QStringLiteral("CREATE DATABASE %1").arg(name), errorText);
}

bool dropPostgreSQLDatabase(const QString &name, QString *errorText)
{
    if (!isPlainIdentifier(name)) {
        if (errorText)
            *errorText = QStringLiteral("invalid database name");
        return false;
    }
    // WITH (FORCE) ends other sessions on the database, so a connection a test left open does not
    // block the drop.
    return runOnMaintenanceDatabase(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), errorText);
}

} // namespace TestEnvironment
