#ifndef NORVELA_TESTENVIRONMENT_H
#define NORVELA_TESTENVIRONMENT_H

#include <QString>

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

// A database name that no other test process uses at the same time.
QString uniqueDatabaseName(const QString &prefix);

// Creates (dropping first) and drops a database on the test server through
// a private connection; false with the reason in errorText.
bool createPostgreSQLDatabase(const QString &name, QString *errorText = nullptr);
bool dropPostgreSQLDatabase(const QString &name, QString *errorText = nullptr);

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
