// How an SQLite company file is journaled: every commit durable, the
// write-ahead log on a local file system only, and a closed file whole in
// itself.
#include "core/customer.h"
#include "db/database.h"
#include "db/query.h"
#include "db/sqlitedatabase.h"
#include "tests/db/support/testdatabase.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QtTest>

#include <memory>

// Checks, through SQLiteDatabase and the shared TestDatabase fixture, which file system types
// count as local and which journaling a company file gets on one.
class tst_SQLiteJournal : public QObject
{
    Q_OBJECT

private slots:
    void localFileSystems_data();
    void localFileSystems();
    void localFileIsLoggedAheadAndSynced();
    void closedFileIsWhole();
};

void tst_SQLiteJournal::localFileSystems_data()
{
    // Each row pairs a file system type name, as QStorageInfo reports it, with whether
    // SQLiteDatabase::isLocalFileSystem should accept it. Names outside the list, and the empty
    // name, count as not local.
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("local");
    QTest::newRow("ext4") << QByteArray("ext4") << true;
    QTest::newRow("btrfs") << QByteArray("btrfs") << true;
    QTest::newRow("xfs") << QByteArray("xfs") << true;
    QTest::newRow("tmpfs") << QByteArray("tmpfs") << true;
    QTest::newRow("overlay") << QByteArray("overlay") << true;
    QTest::newRow("nfs") << QByteArray("nfs") << false;
    QTest::newRow("nfs4") << QByteArray("nfs4") << false;
    QTest::newRow("cifs") << QByteArray("cifs") << false;
    QTest::newRow("smb3") << QByteArray("smb3") << false;
    // The FUSE type is given in its full dotted form, and the row expects it refused like the
    // other network file systems.
    QTest::newRow("sshfs") << QByteArray("fuse.sshfs") << false;
    QTest::newRow("9p") << QByteArray("9p") << false;
    QTest::newRow("unknown") << QByteArray("somefs") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void tst_SQLiteJournal::localFileSystems()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, local);
    QCOMPARE(SQLiteDatabase::isLocalFileSystem(type), local);
}

void tst_SQLiteJournal::localFileIsLoggedAheadAndSynced()
{
    TestDatabase test(QStringLiteral("sqlite"));
    // On a non-local folder the file keeps the rollback journal, so the wal check below could not
    // pass. The test is skipped there rather than failed.
    if (!SQLiteDatabase::isLocalFileSystem(QStorageInfo(test.folder()).fileSystemType()))
        QSKIP("the temporary folder is not on a local file system");
    bool ok = false;
    Database *db = test.open(true, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));

    QSqlQuery pragma(QSqlDatabase::database(db->connectionName(), false));
    QVERIFY(pragma.exec(QStringLiteral("PRAGMA journal_mode")) && pragma.next());
    QCOMPARE(pragma.value(0).toString(), QStringLiteral("wal"));
    // FULL: a committed transaction survives a power cut.
    QVERIFY(pragma.exec(QStringLiteral("PRAGMA synchronous")) && pragma.next());
    QCOMPARE(pragma.value(0).toInt(), 2);
    pragma.finish();

    // What one connection commits, another sees at once.
    std::unique_ptr<Query> query(db->query());
    Customer customer;
    customer.number = 1;
    customer.name = QStringLiteral("Asiakas");
    QVERIFY(db->transaction());
    QVERIFY(query->saveCustomer(&customer));
    QVERIFY(db->commit());
    QCOMPARE(test.scalar(QStringLiteral("SELECT name FROM customer")).toString(), QStringLiteral("Asiakas"));
    test.closeRaw();
}

void tst_SQLiteJournal::closedFileIsWhole()
{
    TestDatabase test(QStringLiteral("sqlite"));
    bool ok = false;
    Database *db = test.open(true, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));
    {
        std::unique_ptr<Query> query(db->query());
        Customer customer;
        customer.number = 1;
        customer.name = QStringLiteral("Asiakas");
        QVERIFY(query->saveCustomer(&customer));
    }
    // Closing must fold any log back into the file; the checks below fail if a -wal or -shm file
    // is left.
    test.close();

    // Everything committed is in the file itself: it can be copied alone.
    QVERIFY(!QFile::exists(test.filePath() + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(test.filePath() + QStringLiteral("-shm")));
    const QString copy = test.folder() + QStringLiteral("/kopio.sqlite");
    QVERIFY(QFile::copy(test.filePath(), copy));
    {
        // The copy gets a connection name of its own, so it does not touch the fixture's
        // connection.
        QSqlDatabase copied = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        copied.setDatabaseName(copy);
        QVERIFY(copied.open());
        QSqlQuery read(copied);
        QVERIFY(read.exec(QStringLiteral("SELECT name FROM customer")) && read.next());
        QCOMPARE(read.value(0).toString(), QStringLiteral("Asiakas"));
        // The query is finished and the connection closed inside the block so both handles are
        // gone before removeDatabase, which otherwise warns that the connection is still in use.
        read.finish();
        copied.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("copy"));
}

QTEST_GUILESS_MAIN(tst_SQLiteJournal)
#include "tst_sqlitejournal.moc"
