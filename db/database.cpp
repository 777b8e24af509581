/*
 * Wraps one named Qt SQL connection. It hands out Query objects, runs transactions, keeps error
 * text, upgrades the schema one version at a time and creates tables from a script. m_errorText
 * holds the last failure from these methods and takes precedence over the driver's error; each
 * transaction call clears it first. m_inTransaction follows begin, commit and rollback. Each
 * upgrade step runs in its own transaction together with its version update, so a step is applied
 * whole or not at all.
 */
#include "database.h"

#include "core/loggingcategories.h"
#include "db/query.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

// Resources of a static library must be registered by hand, and only from
// outside any namespace.
static void initSqlResources()
{
    // The static local runs its initializer only once, even with concurrent callers, so the
    // resource is registered a single time however many Database objects are made. Q_UNUSED only
    // keeps the unused-variable warning away.
    static const bool registered = [] {
        Q_INIT_RESOURCE(sql);
        return true;
    }();
    Q_UNUSED(registered)
}

Database::Database(const QString &connectionName, QObject *parent)
    : QObject(parent)
    , m_connectionName(connectionName)
{
    initSqlResources();
}

Database::~Database() = default;

QString Database::connectionName() const
{
    return m_connectionName;
}

void Database::close()
{
    qCDebug(logDatabase) << "Suljetaan tietokantayhteys";
    m_inTransaction = false;
    // Statements prepared on this connection must not outlive it, nor run on
    // a connection opened later under the same name.
    const QList<Query *> queries = findChildren<Query *>(QString(), Qt::FindDirectChildrenOnly);
    for (Query *query : queries)
        query->releaseStatements();
    {
        // The QSqlDatabase copy must be destroyed before removeDatabase(); otherwise Qt warns that
        // the connection is still in use. That is why it sits in its own scope.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::setCreateIfNotExist(bool create)
{
    m_createIfNotExist = create;
}

bool Database::isCreateIfNotExist() const
{
    return m_createIfNotExist;
}

bool Database::transaction()
{
    clearErrorText();
    qCDebug(logDatabase) << "Aloitetaan tietokantatapahtuma";
    // Passing false means the connection is not opened, so a transaction on a closed or unknown
    // connection simply fails. The flag takes the result.
    m_inTransaction = QSqlDatabase::database(m_connectionName, false).transaction();
    return m_inTransaction;
}

bool Database::commit()
{
    clearErrorText();
    qCDebug(logDatabase) << "Vahvistetaan tietokantatapahtuma";
    const bool committed = QSqlDatabase::database(m_connectionName, false).commit();
    // A failed commit leaves the flag set, because the transaction is still open and the caller
    // still has to roll it back.
    if (committed)
        m_inTransaction = false;
    return committed;
}

bool Database::rollback()
{
    clearErrorText();
    qCDebug(logDatabase) << "Peruutetaan tietokantatapahtuma";
    // The flag is cleared whatever the rollback returns.
    m_inTransaction = false;
    return QSqlDatabase::database(m_connectionName, false).rollback();
}

void Database::serveWait()
{
    m_waiting = true;
    if (m_waitHandler)
        m_waitHandler();
}

void Database::endWait()
{
    // m_waitEnded runs only for a wait that serveWait() started, and only once per wait.
    if (!m_waiting)
        return;
    m_waiting = false;
    if (m_waitEnded)
        m_waitEnded();
}

QString Database::lastError() const
{
    if (!m_errorText.isEmpty())
        return m_errorText;
    // An unknown name would give the null driver's "Driver not loaded".
    if (!QSqlDatabase::contains(m_connectionName))
        return QString();
    // Passing false makes lastError() read the error without trying to open the connection.
    const QSqlError error = QSqlDatabase::database(m_connectionName, false).lastError();
    return error.isValid() ? error.text() : QString();
}

Query *Database::query()
{
    // Passing true opens the connection if it is not open yet. Forward-only lets the driver skip
    // caching rows. The Query gets this object as its parent, so close() can find it; callers may
    // still delete it themselves.
    QSqlQuery handle(QSqlDatabase::database(m_connectionName, true));
    handle.setForwardOnly(true);
    return new Query(handle, this);
}

bool Database::upgrade1To2(QSqlQuery &query)
{
    qCDebug(logDatabase) << "Päivitetään tietokanta versioon 2";
    // The && chain stops at the first failing statement. That statement's error stays in query for
    // runUpgradeStep to report, and the version update runs only after every change has succeeded.
    return queryExec(query, QStringLiteral("ALTER TABLE customer ADD vat_number varchar(50) NOT NULL DEFAULT ''"))
        && queryExec(query, QStringLiteral("ALTER TABLE customer ADD reference_number varchar(50) NOT NULL DEFAULT ''"))
        && queryExec(query, QStringLiteral("ALTER TABLE customer ADD email_address varchar(100) NOT NULL DEFAULT ''"))
        && queryExec(query, QStringLiteral("UPDATE settings SET version=2"));
}

bool Database::upgrade2To3(QSqlQuery &query)
{
    qCDebug(logDatabase) << "Päivitetään tietokanta versioon 3";
    return queryExec(query, QStringLiteral("ALTER TABLE customer ADD contact varchar(100) NOT NULL DEFAULT ''"))
        && queryExec(query, QStringLiteral("ALTER TABLE customer ADD phone_number varchar(100) NOT NULL DEFAULT ''"))
        && queryExec(query, QStringLiteral("UPDATE settings SET version=3"));
}

bool Database::upgrade3To4(QSqlQuery &query)
{
    qCDebug(logDatabase) << "Päivitetään tietokanta versioon 4";
    return queryExec(query, QStringLiteral("ALTER TABLE invoice_item ADD vat_excluded boolean NOT NULL DEFAULT FALSE"))
        && queryExec(query, QStringLiteral("ALTER TABLE product ADD vat_excluded boolean NOT NULL DEFAULT FALSE"))
        && queryExec(query, QStringLiteral("UPDATE settings SET version=4"));
}

bool Database::upgrade4To5(QSqlQuery &query)
{
    qCDebug(logDatabase) << "Päivitetään tietokanta versioon 5";
    return queryExec(query, QStringLiteral("ALTER TABLE customer ADD payment_terms varchar(100) NOT NULL DEFAULT ''"))
        && queryExec(query, QStringLiteral("UPDATE settings SET version=5"));
}

bool Database::upgrade5To6(QSqlQuery &query)
{
    qCDebug(logDatabase) << "Päivitetään tietokanta versioon 6";
    return queryExec(query, QStringLiteral("ALTER TABLE product ADD category varchar(100) NOT NULL DEFAULT ''"))
        && queryExec(query, QStringLiteral("ALTER TABLE invoice_item ADD discount integer NOT NULL DEFAULT 0"))
        && queryExec(query, QStringLiteral("UPDATE settings SET version=6"));
}

bool Database::upgrade6To7(QSqlQuery &query)
{
    qCDebug(logDatabase) << "Päivitetään tietokanta versioon 7";
    return queryExec(query, QStringLiteral("ALTER TABLE customer ADD properties text NOT NULL DEFAULT ''"))
        && queryExec(query, QStringLiteral("ALTER TABLE invoice ADD properties text NOT NULL DEFAULT ''"))
        && queryExec(query, QStringLiteral("UPDATE settings SET version=7"));
}

bool Database::upgrade7To8(QSqlQuery &query)
{
    qCDebug(logDatabase) << "Päivitetään tietokanta versioon 8";
    return queryExec(query, QStringLiteral("ALTER TABLE invoice ADD delivery_date date"))
        && queryExec(query, QStringLiteral("UPDATE settings SET version=8"));
}

bool Database::upgrade8To9(QSqlQuery &query)
{
    qCDebug(logDatabase) << "Päivitetään tietokanta versioon 9";
    return queryExec(query, QStringLiteral("ALTER TABLE invoice_item ALTER quantity TYPE bigint, ALTER amount TYPE bigint"))
        && queryExec(query, QStringLiteral("ALTER TABLE product ALTER amount TYPE bigint"))
        && queryExec(query, QStringLiteral("ALTER TABLE invoice ADD tags integer NOT NULL DEFAULT 0"))
        && queryExec(query, QStringLiteral("UPDATE invoice_item SET quantity = 100 * quantity, amount = 100 * amount"))
        && queryExec(query, QStringLiteral("UPDATE product SET amount = 100 * amount"))
        && queryExec(query, QStringLiteral("UPDATE settings SET version=9"));
}

bool Database::upgrade9To10(QSqlQuery &query)
{
    qCDebug(logDatabase) << "Päivitetään tietokanta versioon 10";
    return queryExec(query, QStringLiteral("ALTER TABLE bank_account ADD visible boolean NOT NULL DEFAULT true"))
        && queryExec(query, QStringLiteral("UPDATE settings SET version=10"));
}

bool Database::queryExec(QSqlQuery &query, const QString &statement)
{
    qCDebug(logDatabase) << "Tietokantakysely:" << statement;
    return query.exec(statement);
}

bool Database::runUpgradeStep(QSqlQuery &query, int fromVersion, QString *reason)
{
    // The reason goes both to the caller and into the error text, and names the version being
    // upgraded to (fromVersion + 1).
    const auto fail = [&](const QString &text) {
        if (reason)
            *reason = text;
        setErrorText(tr("Tietokannan päivittäminen versioon %1 epäonnistui: %2").arg(fromVersion + 1).arg(text));
        return false;
    };

    if (!transaction())
        return fail(QSqlDatabase::database(m_connectionName, false).lastError().text());

    bool ok = false;
    // A fromVersion outside 1 to 9 leaves ok false, so the step rolls back and fails with whatever
    // the query last reported.
    switch (fromVersion) {
    case 1: ok = upgrade1To2(query); break;
    case 2: ok = upgrade2To3(query); break;
    case 3: ok = upgrade3To4(query); break;
    case 4: ok = upgrade4To5(query); break;
    case 5: ok = upgrade5To6(query); break;
    case 6: ok = upgrade6To7(query); break;
    case 7: ok = upgrade7To8(query); break;
    case 8: ok = upgrade8To9(query); break;
    case 9: ok = upgrade9To10(query); break;
    default: break;
    }

    if (!ok) {
        // The error is read before finish() and rollback(), which could replace it.
        const QString statementError = query.lastError().text();
        query.finish();
        rollback();
        return fail(statementError);
    }
    query.finish();
    if (!commit()) {
        const QString commitError = QSqlDatabase::database(m_connectionName, false).lastError().text();
        rollback();
        return fail(commitError);
    }
    return true;
}

QString Database::checkVersion(int version) const
{
    // Only a newer schema is refused. An empty string means the version can be opened, older
    // versions included, since they are left to the upgrade steps.
    if (version > SchemaVersion) {
        return tr("Tietokannan versio %1 on uudempi kuin tämän ohjelman tuntema versio %2. "
                  "Tietokantaa ei avattu; päivitä ohjelma.")
            .arg(version)
            .arg(SchemaVersion);
    }
    return QString();
}

bool Database::createTablesFromScript(QSqlDatabase &db, const QString &scriptName, const QString &companyName,
                                      bool warnOnStatementFailure)
{
    qCDebug(logDatabase) << "Luodaan tietokantataulut";

    QFile script(scriptName);
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text)) {
        setErrorText(tr("Tietokantataulujen luonti epäonnistui: %1").arg(script.errorString()));
        return false;
    }

    if (!transaction()) {
        // transaction() has just cleared the error text, so lastError() gives the driver's error
        // here.
        const QString reason = lastError();
        qCWarning(logDatabase) << "Tietokantavirhe:" << reason;
        setErrorText(tr("Tietokantataulujen luonti epäonnistui: %1").arg(reason));
        return false;
    }

    QTextStream stream(&script);
    stream.setCodec("UTF-8");
    bool ok = true;
    QString reason;
    {
        // The statement object lives inside this scope so that it is gone before the commit below.
        QSqlQuery statement(db);
        // Each non-empty line is run as one statement, so a statement split across lines fails.
        // Reading stops at the first failure.
        while (ok && !stream.atEnd()) {
            const QString line = stream.readLine().trimmed();
            if (line.isEmpty())
                continue;
            if (!statement.exec(line)) {
                reason = statement.lastError().text();
                if (warnOnStatementFailure)
                    qCWarning(logDatabase) << "Tietokantavirhe:" << statement.lastError().databaseText();
                ok = false;
            }
        }
    }
    script.close();

    if (ok) {
        // The initial data goes in within the same transaction as the tables, so a failure leaves
        // neither behind.
        Query *initialData = query();
        ok = initialData->addInitialData(companyName);
        if (!ok) {
            reason = initialData->lastError();
            qCWarning(logDatabase) << "Tietokantavirhe:" << reason;
        }
        delete initialData;
    }

    if (!ok) {
        rollback();
        setErrorText(tr("Tietokantataulujen luonti epäonnistui: %1").arg(reason));
        return false;
    }

    if (!commit()) {
        // commit() cleared the error text, so this reads the driver's error for the failed commit.
        reason = lastError();
        qCWarning(logDatabase) << "Tietokantavirhe:" << reason;
        rollback();
        setErrorText(tr("Tietokantataulujen luonti epäonnistui: %1").arg(reason));
        return false;
    }
    return true;
}

void Database::setErrorText(const QString &text)
{
    m_errorText = text;
}

void Database::clearErrorText()
{
    m_errorText.clear();
}
