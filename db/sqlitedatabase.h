#ifndef NORVELA_SQLITEDATABASE_H
#define NORVELA_SQLITEDATABASE_H

#include "db/database.h"

// A company database in one SQLite file.
class SQLiteDatabase : public Database
{
    Q_OBJECT

public:
    explicit SQLiteDatabase(QObject *parent = nullptr);

    bool open(QSettings *settings) override;
    bool driverAvailable() const override;
    bool exists() const override;
    // BEGIN IMMEDIATE: the transaction takes the write lock before its first
    // read. A transaction begun as a reader could not become a writer while
    // another program writes, and would fail at once instead of waiting.
    bool transaction() override;
    bool upgrade3To4(QSqlQuery &query) override;
    bool upgrade8To9(QSqlQuery &query) override;
    bool upgrade9To10(QSqlQuery &query) override;

    // The name itself when no such file exists, else the first free name
    // with "-1", "-2", ... put before the suffix.
    QString appendSuffixToFilename(const QString &fileName);
    // Copies the database file beside itself before an upgrade step.
    bool backup(const QString &path);
    bool upgrade(QSqlDatabase &db, const QString &path);
    bool createTables(QSqlDatabase &db, const QString &companyName);

    // Write-ahead logging only on a file system known to be local to the
    // machine (given as /proc/self/mountinfo names it): its log index lives
    // in memory that every program using the file shares, which a network
    // file system does not give.
    static bool isLocalFileSystem(const QByteArray &fileSystemType);

    // Whether this user can change the file: the file itself and its folder
    // (which takes the journal or the write-ahead log) must be writable.
    static bool isWritable(const QString &path);

    // The reason an existing path cannot be a company database (a folder,
    // a FIFO, an empty, truncated or foreign file), or an empty text.
    // It reads at most the file's header, and never blocks.
    static QString checkDatabaseFile(const QString &path);

private:
    // Every commit is durable (synchronous FULL). A file on a local disk
    // gets write-ahead logging, one sync per commit; a file on any other file
    // system keeps the rollback journal.
    bool setUpJournal(QSqlDatabase &db, const QString &path);
    // The write-ahead log and its index as an older version left them for
    // a file opened read-only: mode 0444, refusing every later write.
    static void repairLogPermissions(const QString &path);
    // A file opened read-only cannot be upgraded; it must already be of a
    // version this program works with.
    bool checkReadOnlyVersion(QSqlDatabase &db, const QString &path);

    bool m_exists = false;
};

#endif
