/*
 * Tests the Database backends on SQLite and on the PostgreSQL test server. The cases cover opening
 * with and without creation, incomplete entries, transactions and a closed connection, and on
 * PostgreSQL the database name, password logging and the write lock taken when a transaction
 * starts. Each test builds its own TestDatabase, opens the backend through it, and checks the
 * results through the raw connection. The server's database list is checked through a short-lived
 * connection to the maintenance database. Data-driven tests share backends_data(), and
 * FETCH_BACKEND passes the PostgreSQL row through REQUIRE_POSTGRESQL.
 */
#include "db/database.h"
#include "db/postgresqldatabase.h"
#include "db/query.h"
#include "db/sqlitedatabase.h"
#include "core/product.h"
#include "tests/db/support/testdatabase.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// Filled by captureMessage() only while postgreSQLPasswordNeverLogged() has it installed, and
// cleared before that test opens anything.
QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages.append(message);
}

// Runs one statement on the server's maintenance database.
bool onMaintenanceDatabase(const QString &statement, QString *error = nullptr)
{
    // The QSqlDatabase lives in an inner block so that it is gone before removeDatabase(), as Qt
    // requires. Every call reuses the name "maintenance".
    bool ok = false;
    {
        QSqlDatabase db =
            TestEnvironment::addPostgreSQLConnection(QStringLiteral("maintenance"), QStringLiteral("postgres"));
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(statement);
            if (!ok && error)
                *error = query.lastError().text();
        } else if (error) {
            *error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maintenance"));
    return ok;
}

// Double quotes are doubled and the whole name is wrapped, which is the form PostgreSQL takes for
// quoted identifiers. Example: Norvela "Testi" becomes "Norvela ""Testi""".
QString quoted(QString identifier)
{
    return QLatin1Char('"') + identifier.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

int databaseCount(const QString &name)
{
    // -1 when the server could not be asked, so a comparison with 0 or 1 fails instead of passing
    // on a check that never ran.
    int count = -1;
    {
        QSqlDatabase db =
            TestEnvironment::addPostgreSQLConnection(QStringLiteral("maintenance"), QStringLiteral("postgres"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"));
            query.addBindValue(name);
            if (query.exec() && query.next())
                count = query.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maintenance"));
    return count;
}

} // namespace

class tst_Database : public QObject
{
    Q_OBJECT

private slots:
    void backends_data();
    void missingDatabaseWithoutCreation_data() { backends_data(); }
    void missingDatabaseWithoutCreation();
    void missingDatabaseWithCreation_data() { backends_data(); }
    void missingDatabaseWithCreation();
    void creationWithoutCompanyName_data() { backends_data(); }
    void creationWithoutCompanyName();
    void incompleteEntry_data() { backends_data(); }
    void incompleteEntry();
    void transactions_data() { backends_data(); }
    void transactions();
    void closedConnection_data() { backends_data(); }
    void closedConnection();

    void existingEmptyPostgreSQLDatabaseGetsTables();
    void postgreSQLNameIsTakenExactly();
    void postgreSQLPasswordNeverLogged();
    void wrongPostgreSQLPasswordIsNoMissingDatabase();
    void postgreSQLWriteLockFree();
    void postgreSQLWriteLockWaitedFor();
    void postgreSQLWriteLockFailure_data();
    void postgreSQLWriteLockFailure();
};

void tst_Database::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Each data-driven test starts with this macro, so the SQLite row runs everywhere and the
// PostgreSQL row goes through REQUIRE_POSTGRESQL first.
#define FETCH_BACKEND()                                                                                            \
    QFETCH(QString, backend);                                                                                      \
    if (backend == QLatin1String("postgresql"))                                                                    \
        REQUIRE_POSTGRESQL();

void tst_Database::missingDatabaseWithoutCreation()
{
    FETCH_BACKEND();
    TestDatabase test(backend);
    bool ok = true;
    Database *db = test.open(false, &ok);

    QVERIFY(!ok);
    QVERIFY(!db->exists());
    QVERIFY(!db->lastError().isEmpty());
    // For PostgreSQL the server's own list of databases is checked, since the raw connection could
    // not reach a database that doesn't exist.
    if (test.isPostgreSQL()) {
        QCOMPARE(databaseCount(test.databaseName()), 0);
    } else {
        // Nothing may be left behind that a later opening would take for a
        // broken database.
        QVERIFY(!QFile::exists(test.filePath()));
    }
}

void tst_Database::missingDatabaseWithCreation()
{
    FETCH_BACKEND();
    TestDatabase test(backend);
    bool ok = false;
    Database *db = test.open(true, &ok);

    QVERIFY2(ok, qPrintable(db->lastError()));
    QVERIFY(db->exists());
    // A new database is expected to carry settings version 10, and the seller name taken from the
    // entry's name key that TestDatabase wrote.
    QCOMPARE(test.scalar(QStringLiteral("SELECT version FROM settings")).toInt(), 10);
    QCOMPARE(test.scalar(QStringLiteral("SELECT seller_name FROM settings")).toString(), QStringLiteral("Testiyhtiö Oy"));

    // A second opening finds it and leaves it as it is.
    test.closeRaw();
    db = test.open(false, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));
    QVERIFY(db->exists());
    // The new database is expected to hold exactly one product, and the second opening must not
    // add another.
    QCOMPARE(test.scalar(QStringLiteral("SELECT count(*) FROM product")).toInt(), 1);
}

// The default entry of a first start has no name: the new database gets an
// empty seller name instead of a NULL that the column refuses.
void tst_Database::creationWithoutCompanyName()
{
    FETCH_BACKEND();
    TestDatabase test(backend);
    QSettings *settings = test.settings();
    settings->beginGroup(QStringLiteral("databases"));
    settings->beginWriteArray(QStringLiteral("settings"));
    settings->setArrayIndex(0);
    // Removing the key leaves entry 0 without a name, like the default entry of a first start.
    settings->remove(QStringLiteral("name"));
    settings->endArray();
    settings->endGroup();
    bool ok = false;
    Database *db = test.open(true, &ok);

    QVERIFY2(ok, qPrintable(db->lastError()));
    QCOMPARE(test.scalar(QStringLiteral("SELECT seller_name FROM settings")).toString(), QString());
    QCOMPARE(test.scalar(QStringLiteral("SELECT version FROM settings")).toInt(), 10);
}

void tst_Database::incompleteEntry()
{
    FETCH_BACKEND();
    TestDatabase test(backend);
    // Empties the one key each backend needs to find its database: the host for PostgreSQL, the
    // file for SQLite.
    test.setEntryValue(test.isPostgreSQL() ? QStringLiteral("host") : QStringLiteral("filename"), QString());
    bool ok = true;
    Database *db = test.open(true, &ok);

    QVERIFY(!ok);
    // Without a host the server was never asked, so the database may exist.
    QCOMPARE(db->exists(), test.isPostgreSQL());
    QVERIFY(!db->lastError().isEmpty());
    // A failed open must leave no Qt connection registered under the backend's name.
    QVERIFY(!QSqlDatabase::contains(db->connectionName()));
}

void tst_Database::transactions()
{
    FETCH_BACKEND();
    TestDatabase test(backend);
    bool ok = false;
    Database *db = test.open(true, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));
    std::unique_ptr<Query> query(db->query());

    Product product;
    product.number = QStringLiteral("P1");
    product.name = QStringLiteral("Peruttu");
    // The raw connection is outside the backend's transaction, so after the rollback it must not
    // see P1, and after the commit it must see P2.
    QVERIFY(db->transaction());
    QVERIFY2(query->saveProduct(&product), qPrintable(query->lastError()));
    QVERIFY(db->rollback());
    QCOMPARE(test.scalar(QStringLiteral("SELECT count(*) FROM product WHERE number = 'P1'")).toInt(), 0);

    Product kept;
    kept.number = QStringLiteral("P2");
    kept.name = QStringLiteral("Vahvistettu");
    QVERIFY(db->transaction());
    QVERIFY2(query->saveProduct(&kept), qPrintable(query->lastError()));
    QVERIFY(db->commit());
    QCOMPARE(test.scalar(QStringLiteral("SELECT count(*) FROM product WHERE number = 'P2'")).toInt(), 1);
    QVERIFY(db->lastError().isEmpty());
}

void tst_Database::closedConnection()
{
    FETCH_BACKEND();
    TestDatabase test(backend);
    bool ok = false;
    Database *db = test.open(true, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));

    // After close() the Qt connection is gone. transaction() then fails without setting an error,
    // while a query's fetch fails with an error text.
    db->close();
    QVERIFY(!QSqlDatabase::contains(db->connectionName()));
    QVERIFY(!db->transaction());
    QVERIFY(db->lastError().isEmpty());
    std::unique_ptr<Query> query(db->query());
    QVERIFY(!query->fetchProducts());
    QVERIFY(!query->lastError().isEmpty());
}

void tst_Database::existingEmptyPostgreSQLDatabaseGetsTables()
{
    REQUIRE_POSTGRESQL();
    TestDatabase test(QStringLiteral("postgresql"));
    QString error;
    // The database exists but has no tables, so opening without creation must find it and build
    // the schema, including the product numbered 999.
    QVERIFY2(test.createEmptyDatabase(&error), qPrintable(error));

    bool ok = false;
    Database *db = test.open(false, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));
    QVERIFY(db->exists());
    QCOMPARE(test.scalar(QStringLiteral("SELECT version FROM settings")).toInt(), 10);
    QCOMPARE(test.scalar(QStringLiteral("SELECT name FROM product WHERE number = '999'")).toString(),
             QStringLiteral("Viivästyskorko"));
}

void tst_Database::postgreSQLNameIsTakenExactly()
{
    REQUIRE_POSTGRESQL();
    TestDatabase test(QStringLiteral("postgresql"));
    // The name has capitals, a double quote and spaces, so it shows whether the backend quotes it
    // or lets PostgreSQL fold it to lower case.
    const QString name = QStringLiteral("Norvela \"Testi\" Oy ") + test.databaseName();
    test.setEntryValue(QStringLiteral("databaseName"), name);

    bool ok = false;
    Database *db = test.open(true, &ok);
    // Every result is read before the drop and the checks come only after it. A failing QVERIFY
    // returns at once, and the destructor drops only the entry's original name, so checking
    // earlier could leave this database on the server.
    const QString openError = db->lastError();
    test.close();
    const int created = databaseCount(name);
    const int lowerCased = databaseCount(name.toLower());
    Database *reopened = test.open(false, &ok);
    const QString reopenError = reopened->lastError();
    test.close();
    onMaintenanceDatabase(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(name)));

    QVERIFY2(created == 1, qPrintable(openError));
    QVERIFY2(ok, qPrintable(reopenError));
    QCOMPARE(lowerCased, 0);
}

void tst_Database::postgreSQLPasswordNeverLogged()
{
    REQUIRE_POSTGRESQL();
    // Without a password, finding none in the log would prove nothing.
    const QString password = TestEnvironment::postgreSQLServer().password;
    QVERIFY2(!password.isEmpty(), "the test server needs a password for this test");

    // Turns on debug output for the norvela categories so that the opening messages reach
    // captureMessage().
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=true"));
    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    {
        TestDatabase test(QStringLiteral("postgresql"));
        bool ok = false;
        test.open(true, &ok);
        test.close();
        // A second opening with a wrong password, so the messages of the failure path are checked
        // too.
        test.setEntryValue(QStringLiteral("password"), password + QStringLiteral("-wrong"));
        test.open(false, &ok);
    }
    // The handler and filter rules are restored before any check, so a failing QVERIFY can't leave
    // them installed for later tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    // The opening message must be among the captured ones; otherwise the handler caught nothing
    // and the password check below would be empty.
    QVERIFY(capturedMessages.join(QLatin1Char('\n')).contains(QLatin1String("Avataan tietokanta postgresql://")));
    for (const QString &message : qAsConst(capturedMessages))
        QVERIFY2(!message.contains(password), qPrintable(message));
}

void tst_Database::wrongPostgreSQLPasswordIsNoMissingDatabase()
{
    REQUIRE_POSTGRESQL();
    TestDatabase test(QStringLiteral("postgresql"));
    QString error;
    QVERIFY2(test.createEmptyDatabase(&error), qPrintable(error));
    test.setEntryValue(QStringLiteral("password"), QStringLiteral("not-the-password"));

    bool ok = true;
    Database *db = test.open(true, &ok);
    QVERIFY(!ok);
    // Only a missing database may be offered for creation.
    QVERIFY(db->exists());
    QVERIFY(!db->lastError().isEmpty());
}

namespace {

// Another program's try for the company's write lock, on a connection of its
// own outside any transaction: the lock it may get goes at once.
bool otherProgramGetsWriteLock(TestDatabase &test)
{
    // The try lock lasts only for the current transaction. Run alone on the raw connection, the
    // statement is its own transaction, so a lock it gets is released at once. true means nobody
    // else held the lock.
    return test.scalar(QStringLiteral("SELECT pg_try_advisory_xact_lock(%1)")
                           .arg(PostgreSQLDatabase::writeLockKey))
        .toBool();
}

} // namespace

// With nobody else holding the write lock, a transaction takes it at once:
// no wait, so the wait handler is never called, and the lock is held until
// the commit.
void tst_Database::postgreSQLWriteLockFree()
{
    REQUIRE_POSTGRESQL();
    TestDatabase test(QStringLiteral("postgresql"));
    bool ok = false;
    Database *db = test.open(true, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));
    int waits = 0;
    db->setWaitHandler([&waits]() { ++waits; });

    QVERIFY2(db->transaction(), qPrintable(db->lastError()));
    QCOMPARE(waits, 0);
    // The other program's try fails while the backend's transaction is open, which shows the
    // backend holds the lock.
    QVERIFY(!otherProgramGetsWriteLock(test));
    QVERIFY2(db->commit(), qPrintable(db->lastError()));
    QVERIFY(otherProgramGetsWriteLock(test));
    QCOMPARE(waits, 0);
}

// While another program holds the write lock, a transaction with a wait
// handler waits for it, calling the handler, and begins once the holder
// commits.
void tst_Database::postgreSQLWriteLockWaitedFor()
{
    REQUIRE_POSTGRESQL();
    TestDatabase test(QStringLiteral("postgresql"));
    bool ok = false;
    Database *db = test.open(true, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));
    // After BEGIN, the raw connection's next try keeps the lock until COMMIT, playing another
    // program that holds it.
    QVERIFY(test.execRaw(QStringLiteral("BEGIN")));
    QVERIFY(otherProgramGetsWriteLock(test));
    int waits = 0;
    bool released = false;
    // The raw transaction is committed on the first call whose COMMIT succeeds, which frees the
    // lock the backend waits for. Later calls only count.
    db->setWaitHandler([&]() {
        ++waits;
        if (!released)
            released = test.execRaw(QStringLiteral("COMMIT"));
    });

    // The handler's COMMIT and the following lock tries share one raw connection, so after the
    // release the raw side holds nothing.
    QVERIFY2(db->transaction(), qPrintable(db->lastError()));
    QVERIFY(released);
    QVERIFY(waits >= 1);
    QVERIFY(!otherProgramGetsWriteLock(test));
    QVERIFY2(db->commit(), qPrintable(db->lastError()));
    QVERIFY(otherProgramGetsWriteLock(test));
}

void tst_Database::postgreSQLWriteLockFailure_data()
{
    QTest::addColumn<bool>("waitHandler");
    // One row runs without a wait handler and one with it, and each row's name says which lock
    // function is expected to be called first.
    QTest::newRow("lock waited for") << false;
    QTest::newRow("lock tried first") << true;
}

// A lock statement that fails fails the transaction's start, although the
// BEGIN sent with it succeeded, and leaves no transaction open. The lock
// functions of the session's search path are made to fail.
void tst_Database::postgreSQLWriteLockFailure()
{
    REQUIRE_POSTGRESQL();
    QFETCH(bool, waitHandler);
    TestDatabase test(QStringLiteral("postgresql"));
    bool ok = false;
    Database *db = test.open(true, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));
    QString error;
    // Both lock functions are shadowed in public by versions that raise, so whichever one the
    // backend calls fails.
    for (const QString &function : {QStringLiteral("pg_advisory_xact_lock"),
                                    QStringLiteral("pg_try_advisory_xact_lock")}) {
        QVERIFY2(test.execRaw(QStringLiteral("CREATE FUNCTION public.%1(bigint) RETURNS boolean "
                                             "LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'lock refused'; "
                                             "END$$")
                                  .arg(function),
                              &error),
                 qPrintable(error));
    }
    {
        // pg_catalog is searched first unless search_path names it. Listing it after public lets
        // the shadows win for unqualified calls, and this is set on the backend's own connection.
        QSqlQuery searchPath(QSqlDatabase::database(db->connectionName(), false));
        QVERIFY2(searchPath.exec(QStringLiteral("SET search_path = public, pg_catalog")),
                 qPrintable(searchPath.lastError().text()));
    }
    int waits = 0;
    if (waitHandler)
        db->setWaitHandler([&waits]() { ++waits; });

    QVERIFY(!db->transaction());
    QVERIFY2(db->lastError().contains(QLatin1String("lock refused")), qPrintable(db->lastError()));
    QVERIFY(!db->isInTransaction());
    // No wait is reported, because the failure comes from the lock statement itself.
    QCOMPARE(waits, 0);
    {
        // The connection must still run statements, since a session left in an aborted transaction
        // would refuse them.
        QSqlQuery after(QSqlDatabase::database(db->connectionName(), false));
        QVERIFY2(after.exec(QStringLiteral("SELECT 1")), qPrintable(after.lastError().text()));
        QVERIFY(after.next());
    }
}

QTEST_GUILESS_MAIN(tst_Database)
#include "tst_database.moc"
