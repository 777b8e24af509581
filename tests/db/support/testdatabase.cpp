/*
 * Sets up one test's company database with two ways into it: the program's backend, opened from a
 * settings entry in an INI file in the temporary folder, and a raw Qt connection for fixtures and
 * checks. The constructor writes entry 0 of the databases/settings array, setEntryValue() changes
 * that same entry, and open() reads it back from the same position. The destructor closes the
 * backend and then the raw connection before dropping the PostgreSQL database.
 */
#include "testdatabase.h"

#include "db/postgresqldatabase.h"
#include "db/sqlitedatabase.h"
#include "tests/support/testenvironment.h"

#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>

TestDatabase::TestDatabase(const QString &backend)
    : m_backend(backend)
    , m_databaseName(TestEnvironment::uniqueDatabaseName(QStringLiteral("norvela_test")))
    , m_rawConnection(QStringLiteral("raw-") + backend)
{
    // The INI file and, for SQLite, the company file both live in the temporary folder, so they
    // disappear along with it.
    m_settings = std::make_unique<QSettings>(m_folder.filePath(QStringLiteral("Norvela.ini")), QSettings::IniFormat);
    m_settings->beginGroup(QStringLiteral("databases"));
    m_settings->beginWriteArray(QStringLiteral("settings"));
    m_settings->setArrayIndex(0);
    m_settings->setValue(QStringLiteral("number"), 1);
    m_settings->setValue(QStringLiteral("name"), QStringLiteral("Testiyhtiö Oy"));
    m_settings->setValue(QStringLiteral("type"), backend);
    if (isPostgreSQL())
        TestEnvironment::writeServerKeys(m_settings.get(), m_databaseName, true);
    else
        m_settings->setValue(QStringLiteral("filename"), filePath());
    m_settings->endArray();
    m_settings->endGroup();
}

TestDatabase::~TestDatabase()
{
    close();
    closeRaw();
    // The database is dropped whenever the server is available, whether createEmptyDatabase() or
    // open() created it.
    if (isPostgreSQL() && TestEnvironment::postgreSQLServer().isAvailable())
        TestEnvironment::dropPostgreSQLDatabase(m_databaseName);
}

bool TestDatabase::isPostgreSQL() const
{
    return m_backend == QLatin1String("postgresql");
}

QString TestDatabase::folder() const
{
    return m_folder.path();
}

QString TestDatabase::filePath() const
{
    return m_folder.filePath(QStringLiteral("company.sqlite"));
}

QString TestDatabase::databaseName() const
{
    return m_databaseName;
}

void TestDatabase::setEntryValue(const QString &key, const QVariant &value)
{
    m_settings->beginGroup(QStringLiteral("databases"));
    m_settings->beginWriteArray(QStringLiteral("settings"));
    m_settings->setArrayIndex(0);
    m_settings->setValue(key, value);
    m_settings->endArray();
    m_settings->endGroup();
}

QSettings *TestDatabase::settings() const
{
    return m_settings.get();
}

bool TestDatabase::createEmptyDatabase(QString *error)
{
    if (!isPostgreSQL())
        return true;
    m_postgreSQLCreated = TestEnvironment::createPostgreSQLDatabase(m_databaseName, error);
    return m_postgreSQLCreated;
}

Database *TestDatabase::open(bool createIfNotExist, bool *ok)
{
    // Any backend from an earlier open() is deleted first, so a pointer returned by the previous
    // call is no longer valid after reopening.
    close();
    if (isPostgreSQL())
        m_database = new PostgreSQLDatabase();
    else
        m_database = new SQLiteDatabase();
    m_database->setCreateIfNotExist(createIfNotExist);
    // The backend reads the entry at the current settings position, so the group and array index
    // are set around the call and closed again afterwards.
    m_settings->beginGroup(QStringLiteral("databases"));
    m_settings->beginReadArray(QStringLiteral("settings"));
    m_settings->setArrayIndex(0);
    const bool opened = m_database->open(m_settings.get());
    m_settings->endArray();
    m_settings->endGroup();
    // The backend is returned even when opening failed, so a test can still read its lastError()
    // and exists().
    if (ok)
        *ok = opened;
    return m_database;
}

Database *TestDatabase::database() const
{
    return m_database;
}

void TestDatabase::close()
{
    if (!m_database)
        return;
    m_database->close();
    delete m_database;
    m_database = nullptr;
}

QSqlDatabase TestDatabase::raw()
{
    // Once made, the named Qt connection is reused until closeRaw(). Its name depends only on the
    // backend.
    if (QSqlDatabase::contains(m_rawConnection))
        return QSqlDatabase::database(m_rawConnection);
    QSqlDatabase db;
    if (isPostgreSQL()) {
        db = TestEnvironment::addPostgreSQLConnection(m_rawConnection, m_databaseName);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_rawConnection);
        db.setDatabaseName(filePath());
    }
    // The result of open() is not checked here. A failed open shows up as failing statements in
    // execRaw(), scalar() and column().
    db.open();
    return db;
}

bool TestDatabase::execRaw(const QString &statement, QString *error)
{
    QSqlQuery query(raw());
    if (query.exec(statement))
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

QVariant TestDatabase::scalar(const QString &statement)
{
    QSqlQuery query(raw());
    // A failed statement and an empty result both give an invalid QVariant, so callers can't tell
    // them apart.
    if (!query.exec(statement) || !query.next())
        return QVariant();
    return query.value(0);
}

QStringList TestDatabase::column(const QString &statement)
{
    QStringList values;
    QSqlQuery query(raw());
    // Errors are not reported here: a failing statement simply yields an empty list.
    query.exec(statement);
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}

void TestDatabase::closeRaw()
{
    if (!QSqlDatabase::contains(m_rawConnection))
        return;
    // The temporary handle is gone before removeDatabase(), because Qt wants no QSqlDatabase copy
    // alive when a connection is removed.
    QSqlDatabase::database(m_rawConnection, false).close();
    QSqlDatabase::removeDatabase(m_rawConnection);
}
