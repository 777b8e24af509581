/*
 * Runs real failures against SQLite and, where a server is available, PostgreSQL, and checks how
 * DatabaseError sorts them. produce() builds an empty database with table t, clones a second
 * connection named "other" through openOther(), and makes that connection's statement fail with
 * failingStatement(). realErrors() then builds a DatabaseError both from the QSqlError and from
 * its trimmed text, and compares cause, reason, detail and message with expectedReason().
 * throughTheLayers() makes the program's own Database and Query fail instead and checks the text
 * they hand on. texts() checks fixed strings without any database.
 */
#include "db/database.h"
#include "db/databaseerror.h"
#include "db/query.h"
#include "tests/db/support/testdatabase.h"
#include "tests/support/testenvironment.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// The Finnish reason of real database errors: each row makes a backend
// fail as users meet it (another program holding the database, a read-only
// database, a full disk, a lost server connection) and reads the error both
// as Qt gives it and as the text the layers pass on.
class TestDatabaseError : public QObject
{
    Q_OBJECT

private slots:
    void realErrors_data();
    void realErrors();
    void throughTheLayers_data();
    void throughTheLayers();
    void texts_data();
    void texts();

private:
    // Makes the backend fail as the scenario says; a second connection of
    // the test (named "other") plays the program that fails.
    static QSqlError produce(TestDatabase &database, const QString &scenario);
    // Gives the Finnish reason DatabaseError should report for a recognised cause; for CauseOther
    // the reason is the error text itself.
    static QString expectedReason(DatabaseError::Cause cause, const QString &text);
};

namespace {

// Name of the cloned connection. openOther, failingStatement, terminateOther and realErrors all
// reach it by this name, so realErrors removes it after each row before the next row clones it
// again.
const char otherConnection[] = "other";

// Clones the test's own connection so both reach the same database. Connect options must be set
// before open() to take effect, and the result of open() is not checked here.
QSqlDatabase openOther(TestDatabase &database, const QString &options)
{
    QSqlDatabase other = QSqlDatabase::cloneDatabase(database.raw(), QLatin1String(otherConnection));
    other.setConnectOptions(options);
    other.open();
    return other;
}

// Returns an invalid QSqlError when the statement succeeds. Callers therefore also use it for
// set-up statements whose outcome they ignore, and realErrors' isValid check catches a scenario
// that did not fail at all.
QSqlError failingStatement(const QString &statement)
{
    QSqlQuery query(QSqlDatabase::database(QLatin1String(otherConnection)));
    if (query.exec(statement))
        return QSqlError();
    return query.lastError();
}

// Ends the other connection's server process from the test's own one.
bool terminateOther(TestDatabase &database)
{
    int pid = 0;
    {
        // The query lives in its own block so it is finished before the test's connection ends
        // this backend.
        QSqlQuery query(QSqlDatabase::database(QLatin1String(otherConnection)));
        if (!query.exec(QStringLiteral("SELECT pg_backend_pid()")) || !query.next())
            return false;
        pid = query.value(0).toInt();
    }
    // The termination is sent from the test's own connection, because the backend being ended is
    // the other connection's.
    if (!database.execRaw(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)))
        return false;
    // The backend is gone once the server no longer lists it.
    for (int i = 0; i < 100; ++i) {
        const QString running = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid);
        if (database.scalar(running).toInt() == 0)
            return true;
        QTest::qWait(20);
    }
    return false;
}

} // namespace

QSqlError TestDatabaseError::produce(TestDatabase &database, const QString &scenario)
{
    const bool postgreSQL = database.isPostgreSQL();
    QString error;
    // If set-up fails, the warning carries the reason, and the invalid error returned makes
    // realErrors fail on its isValid check.
    if (!database.createEmptyDatabase(&error) || !database.execRaw(QStringLiteral("CREATE TABLE t (v TEXT)"), &error)) {
        qWarning().noquote() << error;
        return QSqlError();
    }
    const QString insert = QStringLiteral("INSERT INTO t (v) VALUES ('x')");
    QSqlError result;
    if (scenario == QLatin1String("locked")) {
        // No waiting for the lock: the test need not take 30 seconds.
        openOther(database, postgreSQL ? QString() : QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (postgreSQL) {
            // The test's own connection opens a transaction and takes the strongest table lock,
            // which it holds until the ROLLBACK. The other connection's 100 ms lock_timeout turns
            // its wait on the insert into an error.
            database.execRaw(QStringLiteral("BEGIN"));
            database.execRaw(QStringLiteral("LOCK TABLE t IN ACCESS EXCLUSIVE MODE"));
            failingStatement(QStringLiteral("SET lock_timeout = '100ms'"));
        } else {
            // BEGIN IMMEDIATE takes SQLite's write lock at once, so the other connection's insert
            // meets a locked database.
            database.execRaw(QStringLiteral("BEGIN IMMEDIATE"));
        }
        result = failingStatement(insert);
        // Releases the lock so the database can be closed afterwards.
        database.execRaw(QStringLiteral("ROLLBACK"));
    } else if (scenario == QLatin1String("read-only")) {
        // SQLite opens the file read-only, while PostgreSQL makes every later transaction of that
        // session read-only, so in both cases the insert is refused.
        openOther(database, postgreSQL ? QString() : QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (postgreSQL)
            failingStatement(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
        result = failingStatement(insert);
    } else if (scenario == QLatin1String("disk full")) {
        // The file may not grow past the pages it has.
        openOther(database, QString());
        // Reads the page count through the test's own connection and caps the other connection's
        // file at that many pages, so a 200000-byte blob cannot fit. Only SQLite rows use this
        // scenario.
        const int pages = database.scalar(QStringLiteral("PRAGMA page_count")).toInt();
        failingStatement(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
        result = failingStatement(QStringLiteral("INSERT INTO t (v) VALUES (randomblob(200000))"));
    } else if (scenario == QLatin1String("connection lost")) {
        openOther(database, QString());
        // Only a warning: the select that follows still decides whether the row gets an error.
        if (!terminateOther(database))
            qWarning("the other connection's server process did not end");
        result = failingStatement(QStringLiteral("SELECT v FROM t"));
    } else {
        openOther(database, QString());
        // The misspelled keyword gives a syntax error, a cause DatabaseError does not single out.
        result = failingStatement(QStringLiteral("SELEC v FROM t"));
    }
    return result;
}

QString TestDatabaseError::expectedReason(DatabaseError::Cause cause, const QString &text)
{
    switch (cause) {
    case DatabaseError::CauseLocked:
        return QStringLiteral("Toinen ohjelma käyttää yrityksen tietokantaa eikä vapauttanut sitä odotettaessa. "
                              "Yritä hetken kuluttua uudelleen tai sulje toinen ohjelma.");
    case DatabaseError::CauseReadOnly:
        return QStringLiteral("Tietokantaan ei voi kirjoittaa: se on vain luettavissa tai sinulla ei ole siihen "
                              "kirjoitusoikeutta. Tarkista tietokannan tai tiedoston käyttöoikeudet.");
    case DatabaseError::CauseDiskFull:
        return QStringLiteral("Levy on täynnä. Vapauta levytilaa ja yritä uudelleen.");
    case DatabaseError::CauseConnectionLost:
        return QStringLiteral("Yhteys tietokantapalvelimeen katkesi. Tarkista verkkoyhteys ja yritä uudelleen; "
                              "ellei se auta, avaa yritys uudelleen (Lasku > Valitse yritys).");
    case DatabaseError::CauseOther:
        break;
    }
    // Unrecognised errors keep their own text as the reason, the same rule the "own reason" row of
    // texts_data relies on.
    return text;
}

void TestDatabaseError::realErrors_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("cause");
    // SQLite rows cover locked, read-only, disk full and syntax; PostgreSQL rows have connection
    // lost in place of disk full.
    QTest::newRow("sqlite, write lock held") << "sqlite" << "locked" << int(DatabaseError::CauseLocked);
    QTest::newRow("sqlite, read-only") << "sqlite" << "read-only" << int(DatabaseError::CauseReadOnly);
    QTest::newRow("sqlite, disk full") << "sqlite" << "disk full" << int(DatabaseError::CauseDiskFull);
    QTest::newRow("sqlite, other") << "sqlite" << "syntax" << int(DatabaseError::CauseOther);
    QTest::newRow("postgresql, table locked") << "postgresql" << "locked" << int(DatabaseError::CauseLocked);
    QTest::newRow("postgresql, read-only") << "postgresql" << "read-only" << int(DatabaseError::CauseReadOnly);
    QTest::newRow("postgresql, connection lost") << "postgresql" << "connection lost"
                                                 << int(DatabaseError::CauseConnectionLost);
    QTest::newRow("postgresql, other") << "postgresql" << "syntax" << int(DatabaseError::CauseOther);
}

void TestDatabaseError::realErrors()
{
    QFETCH(QString, backend);
    QFETCH(QString, scenario);
    QFETCH(int, cause);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    QSqlError sqlError;
    {
        TestDatabase database(backend);
        sqlError = produce(database, scenario);
        database.closeRaw();
        // Passing false keeps database() from reopening the connection just to close it.
        QSqlDatabase::database(QLatin1String(otherConnection), false).close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(otherConnection));
    QVERIFY2(sqlError.isValid(), qPrintable(scenario));
    // Trimmed, because detail() is compared with this text and it is the only input of the second
    // DatabaseError.
    const QString text = sqlError.text().trimmed();

    // The error itself, and the text that Query and Database pass on.
    for (const DatabaseError &error : {DatabaseError(sqlError), DatabaseError(text)}) {
        QVERIFY2(error.cause() == cause, qPrintable(text));
        QCOMPARE(error.reason(), expectedReason(error.cause(), text));
        // A recognised cause moves the raw text into detail. An unrecognised one already shows the
        // text as its reason, so detail stays empty.
        QCOMPARE(error.detail(), cause == DatabaseError::CauseOther ? QString() : text);
        // message() joins the caller's sentence and the reason with one space.
        QCOMPARE(error.message(QStringLiteral("Laskun tallentaminen epäonnistui.")),
                 QStringLiteral("Laskun tallentaminen epäonnistui. ") + error.reason());
    }
}

void TestDatabaseError::throughTheLayers_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("cause");
    QTest::newRow("sqlite, another program writing") << "sqlite" << int(DatabaseError::CauseLocked);
    QTest::newRow("postgresql, connection lost") << "postgresql" << int(DatabaseError::CauseConnectionLost);
}

void TestDatabaseError::throughTheLayers()
{
    QFETCH(QString, backend);
    QFETCH(int, cause);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    TestDatabase company(backend);
    bool ok = false;
    // The failure is met by the program's own Database connection, not by a raw one.
    Database *database = company.open(true, &ok);
    QVERIFY2(ok, qPrintable(database->lastError()));
    QString text;
    if (cause == DatabaseError::CauseLocked) {
        // The program waits 30 seconds for the lock; this one a moment.
        QSqlQuery(QSqlDatabase::database(database->connectionName())).exec(QStringLiteral("PRAGMA busy_timeout = 100"));
        QVERIFY(company.execRaw(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(!database->transaction());
        text = database->lastError();
        QVERIFY(company.execRaw(QStringLiteral("ROLLBACK")));
    } else {
        // Reads the backend id of the program's own connection; 0 means the lookup failed, which
        // the next check rejects.
        const int pid = [&] {
            QSqlQuery query(QSqlDatabase::database(database->connectionName()));
            return query.exec(QStringLiteral("SELECT pg_backend_pid()")) && query.next() ? query.value(0).toInt() : 0;
        }();
        QVERIFY(pid > 0);
        QVERIFY(company.execRaw(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)));
        // Retries until the server no longer lists the backend, so fetchSettings() below runs on a
        // connection that is already gone.
        QTRY_COMPARE(company.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid))
                         .toInt(),
                     0);
        std::unique_ptr<Query> query(database->query());
        QVERIFY(!query->fetchSettings());
        text = query->lastError();
    }
    company.closeRaw();
    const DatabaseError error(text);
    QVERIFY2(error.cause() == cause, qPrintable(text));
    // Detail must be the trimmed text, and the reason must not repeat it: a recognised cause shows
    // the user only the Finnish sentence.
    QCOMPARE(error.detail(), text.trimmed());
    QVERIFY(!error.reason().contains(text.trimmed()));
}

void TestDatabaseError::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    // Our own reasons are Finnish already and stay as they are.
    QTest::newRow("own reason") << "Tietokantayhteys on suljettu."
                                << "Laskun tallentaminen epäonnistui. Tietokantayhteys on suljettu." << "";
    // An empty text gives the caller's sentence alone, with no trailing space, and an empty
    // detail.
    QTest::newRow("no text") << "" << "Laskun tallentaminen epäonnistui." << "";
    // As the Finnish Qt translation joins SQLite's text and its own.
    QTest::newRow("locked, in two parts") << "database is locked Rivin noutaminen epäonnistui."
                                          << "Laskun tallentaminen epäonnistui. Toinen ohjelma käyttää yrityksen "
                                             "tietokantaa eikä vapauttanut sitä odotettaessa. Yritä hetken "
                                             "kuluttua uudelleen tai sulje toinen ohjelma."
                                          << "database is locked Rivin noutaminen epäonnistui.";
}

void TestDatabaseError::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    // Built from the text alone, as Query and Database hand errors on.
    const DatabaseError error(text);
    QCOMPARE(error.message(QStringLiteral("Laskun tallentaminen epäonnistui.")), message);
    QCOMPARE(error.detail(), detail);
}

QTEST_GUILESS_MAIN(TestDatabaseError)
#include "tst_databaseerror.moc"
