#ifndef NORVELA_TESTENVIRONMENT_H
#define NORVELA_TESTENVIRONMENT_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QSettings;
class QSqlDatabase;

// What the test command sets up for the tests: the private PostgreSQL server
// (host, port, user and password in NORVELA_TEST_PG* variables).
namespace TestEnvironment {

struct PostgreSQLServer
{
    QString host;
    int port = 0;
    QString userName;
    QString password;
    bool isAvailable() const { return port > 0 && !host.isEmpty(); }
};

PostgreSQLServer postgreSQLServer();

// True under CI and in runs of the test command (which starts every service
// itself): there a missing service is a failure and never a skip.
bool servicesRequired();

// Writes the test server's host, port and user name and the database name
// into the company entry the settings stand at, and the password as plain
// text when withPassword is set.
void writeServerKeys(QSettings *settings, const QString &databaseName, bool withPassword);

// Adds a connection of the given name to a database on the test server,
// not yet opened.
QSqlDatabase addPostgreSQLConnection(const QString &connectionName, const QString &databaseName);

// A database name that no other test process uses at the same time.
QString uniqueDatabaseName(const QString &prefix);

// Creates (dropping first) and drops a database on the test server through
// a private connection; false with the reason in errorText.
bool createPostgreSQLDatabase(const QString &name, QString *errorText = nullptr);
bool dropPostgreSQLDatabase(const QString &name, QString *errorText = nullptr);

// Sets an environment variable (a null value unsets it) for its lifetime,
// and puts back what was there before.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(const char *name, const QByteArray &value)
        : m_name(name), m_old(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        set(value, !value.isNull());
    }
    ~ScopedEnvironmentVariable() { set(m_old, m_wasSet); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable &) = delete;
    ScopedEnvironmentVariable &operator=(const ScopedEnvironmentVariable &) = delete;

private:
    void set(const QByteArray &value, bool present) const
    {
        if (present)
            qputenv(m_name, value);
        else
            qunsetenv(m_name);
    }

    const char *m_name;
    QByteArray m_old;
    bool m_wasSet;
};

} // namespace TestEnvironment

// Use at the start of a PostgreSQL test function: skips when there is no
// server, except where services are required (see servicesRequired), where it fails.
#define REQUIRE_POSTGRESQL()                                                           \
    do {                                                                               \
        if (!TestEnvironment::postgreSQLServer().isAvailable()) {                      \
            if (TestEnvironment::servicesRequired())                                   \
                QFAIL("no PostgreSQL test server (NORVELA_TEST_PGHOST) in this run");   \
            QSKIP("no PostgreSQL test server; run the tests through tools/test.sh");   \
        }                                                                              \
    } while (false)

#endif
