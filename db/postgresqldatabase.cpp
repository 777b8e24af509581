#include "postgresqldatabase.h"

#include "core/loggingcategories.h"
#include "db/databasepasswordstore.h"
#include "db/postgresqlquery.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <poll.h>

namespace {

const QString maintenanceDatabase = QStringLiteral("postgres");
// SQLSTATE codes: the server words its messages in its own language.
const QString undefinedDatabase = QStringLiteral("3D000");
const QString undefinedTable = QStringLiteral("42P01");

QString quotedIdentifier(QString name)
{
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

PostgreSQLDatabase::PostgreSQLDatabase(QObject *parent)
    : Database(QStringLiteral("postgresql"), parent)
{
}

bool PostgreSQLDatabase::open(QSettings *settings)
{
    clearErrorText();
    const QString host = settings->value(QStringLiteral("host"), QStringLiteral("localhost")).toString();
    const int port = settings->value(QStringLiteral("port"), 5432).toInt();
    const QString databaseName = settings->value(QStringLiteral("databaseName"), QStringLiteral("norvela")).toString();
    const QString userName = settings->value(QStringLiteral("username"), QStringLiteral("norvela")).toString();
    // Kept beside the settings file where only the user can read it; a plain
    // value of an older settings file is still honoured.
    DatabasePasswordStore passwords(settings);
    const QString password = passwords.entryPassword();
    // Why a login without the stored password fails: say so first.
    const QString passwordProblem = passwords.lastError();

    m_exists = true;
    if (host.isEmpty() || databaseName.isEmpty()) {
        setErrorText(tr("Tietokantapalvelimen tai tietokannan nimeä ei ole annettu."));
        return false;
    }

    // The password goes to the driver only, never into the log.
    qCDebug(logDatabase).noquote()
        << QStringLiteral("Avataan tietokanta postgresql://%1:%2/%3").arg(host).arg(port).arg(databaseName);

    const auto connect = [&](const QString &name, const QString &database, QString *error) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(database);
        db.setUserName(userName);
        db.setPassword(password);
        const bool opened = db.open();
        if (!opened && error)
            *error = db.lastError().text();
        return opened;
    };

    QString error;
    if (!connect(connectionName(), databaseName, &error)) {
        setErrorText(passwordProblem.isEmpty() ? error : passwordProblem + QLatin1Char(' ') + error);
        // The server words its messages in its own language, so whether the
        // database is missing is asked from the maintenance database on a
        // connection of its own; the named connection stays as it failed.
        const QString maintenance = connectionName() + QStringLiteral("-maintenance");
        QString maintenanceError;
        const bool maintenanceOpened = connect(maintenance, maintenanceDatabase, &maintenanceError);
        bool created = false;
        if (maintenanceOpened) {
            QSqlDatabase db = QSqlDatabase::database(maintenance, false);
            m_exists = !isDatabaseMissing(db, databaseName);
            if (!m_exists && isCreateIfNotExist())
                created = createDatabase(db, databaseName);
            db.close();
        } else if (isCreateIfNotExist()) {
            qCWarning(logDatabase) << "Tietokantavirhe:" << maintenanceError;
        }
        QSqlDatabase::removeDatabase(maintenance);
        if (!created)
            return false;

        // A fresh connection, so that the failed attempt's error does not
        // linger as the connection's last error.
        QSqlDatabase::removeDatabase(connectionName());
        m_exists = true;
        clearErrorText();
        if (!connect(connectionName(), databaseName, &error)) {
            setErrorText(error);
            return false;
        }
    }

    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    const int version = upgrade(db);
    if (version == -2) {
        const QString companyName = settings->value(QStringLiteral("name")).toString();
        return createTables(db, companyName);
    }
    return version >= 0;
}

bool PostgreSQLDatabase::isDatabaseMissing(QSqlDatabase &maintenance, const QString &databaseName)
{
    QSqlQuery probe(maintenance);
    // Raises undefined_database for a name the server does not have.
    if (!probe.prepare(QStringLiteral("SELECT has_database_privilege(CAST(? AS text), 'CONNECT')")))
        return false;
    probe.addBindValue(databaseName);
    return !probe.exec() && probe.lastError().nativeErrorCode() == undefinedDatabase;
}

bool PostgreSQLDatabase::createDatabase(QSqlDatabase &maintenance, const QString &databaseName)
{
    qCDebug(logDatabase).noquote() << "Luodaan tietokanta" << databaseName;
    QSqlQuery statement(maintenance);
    // A database name cannot be a bound value; as a quoted identifier it is
    // taken exactly as written, capitals and blanks included.
    if (!statement.exec(QStringLiteral("CREATE DATABASE ") + quotedIdentifier(databaseName))) {
        setErrorText(tr("Tietokannan %1 luonti epäonnistui: %2").arg(databaseName, statement.lastError().text()));
        qCWarning(logDatabase) << statement.lastError().databaseText();
        return false;
    }
    qCDebug(logDatabase) << "Tietokannan luonti onnistui";
    return true;
}

bool PostgreSQLDatabase::transaction()
{
    clearErrorText();
    qCDebug(logDatabase) << "Aloitetaan tietokantatapahtuma";
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    if (!db.isOpen())
        return false;
    // BEGIN and the lock go to the server as one message, so that starting a
    // write costs one round trip. The text is fixed (the key is this
    // program's own constant). A handle that is not forward-only reads both
    // answers in one go: BEGIN's comes first, the lock's is the next result
    // set, and a failure of either fails the start.
    // With a wait handler the lock is only tried at first; while another
    // program holds it, waitForLock() makes the same wait as the blocking
    // call.
    const bool sliced = hasWaitHandler();
    QSqlQuery begin(db);
    bool begun = begin.exec(QStringLiteral("BEGIN; SELECT %1(%2)")
                                .arg(sliced ? QStringLiteral("pg_try_advisory_xact_lock")
                                            : QStringLiteral("pg_advisory_xact_lock"))
                                .arg(writeLockKey));
    begun = begun && begin.nextResult();
    QString error = begun ? QString() : begin.lastError().text();
    if (begun && sliced && !(begin.next() && begin.value(0).toBool())) {
        begin.finish();
        begun = waitForLock(db, &error);
    }
    if (!begun) {
        qCWarning(logDatabase) << "Tietokantavirhe:" << error;
        // Whichever of the two failed, no transaction is left open.
        db.rollback();
        setErrorText(error);
        return false;
    }
    setInTransaction(true);
    return true;
}

bool PostgreSQLDatabase::waitForLock(const QSqlDatabase &db, QString *error)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    PGconn *pg = handle.isValid() && qstrcmp(handle.typeName(), "PGconn*") == 0
                     ? *static_cast<PGconn *const *>(handle.data())
                     : nullptr;
    if (!pg) {
        *error = tr("Tietokantayhteys on suljettu.");
        return false;
    }
    // The blocking call, sent without waiting for its answer: the server
    // queues it for the lock as before, and its answer is awaited here in
    // slices, with a call of the handler before each.
    const QByteArray statement = QByteArrayLiteral("SELECT pg_advisory_xact_lock(")
                                 + QByteArray::number(writeLockKey) + ')';
    if (!PQsendQuery(pg, statement.constData())) {
        *error = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        return false;
    }
    while (PQisBusy(pg)) {
        serveWait();
        pollfd socket = {PQsocket(pg), POLLIN, 0};
        ::poll(&socket, 1, WaitSliceMilliseconds);
        if (!PQconsumeInput(pg)) {
            *error = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
            break;
        }
    }
    endWait();
    // Read to the end, so that the connection is free again; a lost
    // connection answers with its failure.
    while (PGresult *result = PQgetResult(pg)) {
        if (PQresultStatus(result) != PGRES_TUPLES_OK && error->isEmpty())
            *error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
    }
    if (error->isEmpty() && PQstatus(pg) != CONNECTION_OK)
        *error = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    return error->isEmpty();
}

bool PostgreSQLDatabase::driverAvailable() const
{
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"));
}

bool PostgreSQLDatabase::exists() const
{
    return m_exists;
}

Query *PostgreSQLDatabase::query()
{
    QSqlQuery handle(QSqlDatabase::database(connectionName(), true));
    handle.setForwardOnly(true);
    return new PostgreSQLQuery(handle, this);
}

int PostgreSQLDatabase::upgrade(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT version FROM settings"))) {
        if (query.lastError().nativeErrorCode() == undefinedTable)
            return -2;
        setErrorText(tr("Tietokannan version lukeminen epäonnistui: %1").arg(query.lastError().text()));
        qCWarning(logDatabase) << "Tietokannan päivittäminen epäonnistui:" << query.lastError().text();
        return -1;
    }
    if (!query.next())
        return 0;
    const int version = query.value(0).toInt();
    query.finish();

    const QString refusal = checkVersion(version);
    if (!refusal.isEmpty()) {
        setErrorText(refusal);
        qCWarning(logDatabase).noquote() << refusal;
        db.close();
        return -1;
    }
    if (version < 1 || version >= SchemaVersion)
        return version;

    for (int step = version; step < SchemaVersion; ++step) {
        QString reason;
        if (!runUpgradeStep(query, step, &reason)) {
            qCWarning(logDatabase) << "Tietokannan päivittäminen epäonnistui:" << reason;
            return -1;
        }
    }
    return SchemaVersion;
}

bool PostgreSQLDatabase::createTables(QSqlDatabase &db, const QString &companyName)
{
    return createTablesFromScript(db, QStringLiteral(":/sql/postgresql.sql"), companyName, true);
}
