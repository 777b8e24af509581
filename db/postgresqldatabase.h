#ifndef NORVELA_POSTGRESQLDATABASE_H
#define NORVELA_POSTGRESQLDATABASE_H

#include "db/database.h"

// A company database on a PostgreSQL server.
class PostgreSQLDatabase : public Database
{
    Q_OBJECT

public:
    // The key of the advisory lock that the write transactions of one company
    // database take; the server keeps the locks of each database apart.
    static constexpr qint64 writeLockKey = Q_INT64_C(0x4e6f7276656c61);

    explicit PostgreSQLDatabase(QObject *parent = nullptr);

    bool open(QSettings *settings) override;
    bool driverAvailable() const override;
    bool exists() const override;
    Query *query() override;
    // Also takes a transaction-level advisory lock of the company database:
    // write transactions of every program run one at a time, so that a new
    // invoice number read inside one is still free when it commits.
    bool transaction() override;

    // The stored version after the steps, 0 for a settings table without a
    // row, -2 when the settings table is missing and -1 on failure.
    int upgrade(QSqlDatabase &db);
    bool createTables(QSqlDatabase &db, const QString &companyName);

private:
    // Waits for the write lock, inside the transaction begun, while another
    // program holds it; false with the reason in *error.
    bool waitForLock(const QSqlDatabase &db, QString *error);
    // Both run on an open connection to the server's maintenance database.
    bool isDatabaseMissing(QSqlDatabase &maintenance, const QString &databaseName);
    bool createDatabase(QSqlDatabase &maintenance, const QString &databaseName);

    bool m_exists = false;
};

#endif
