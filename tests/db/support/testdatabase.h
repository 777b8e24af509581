#ifndef NORVELA_TESTDATABASE_H
#define NORVELA_TESTDATABASE_H

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class Database;
class QSettings;

// One company database for one test: an SQLite file in a fresh temporary
// folder, or a database of its own on the PostgreSQL test server (dropped
// again at the end). The settings entry describes it as a company list entry
// does, and open() positions the settings as a controller would.
class TestDatabase
{
public:
    // "sqlite" or "postgresql", as the tests' backend column says.
    explicit TestDatabase(const QString &backend);
    ~TestDatabase();

    bool isPostgreSQL() const;
    QString folder() const;
    QString filePath() const;
    QString databaseName() const;

    // Changes one key of the entry (before open()).
    void setEntryValue(const QString &key, const QVariant &value);
    QSettings *settings() const;

    // Makes an empty PostgreSQL database under the entry's name; SQLite
    // needs nothing. The error goes to *error.
    bool createEmptyDatabase(QString *error);

    // Makes the backend the entry names, opens it like a controller does
    // and keeps it until close(). The backend stays even when open() fails.
    Database *open(bool createIfNotExist, bool *ok);
    Database *database() const;
    void close();

    // A plain connection beside the backend, for building fixtures and
    // looking at what the backend wrote.
    QSqlDatabase raw();
    bool execRaw(const QString &statement, QString *error = nullptr);
    // The first column of the first row, an invalid variant when none.
    QVariant scalar(const QString &statement);
    QStringList column(const QString &statement);
    void closeRaw();

private:
    QString m_backend;
    QTemporaryDir m_folder;
    QString m_databaseName;
    bool m_postgreSQLCreated = false;
    std::unique_ptr<QSettings> m_settings;
    Database *m_database = nullptr;
    QString m_rawConnection;
};

#endif
