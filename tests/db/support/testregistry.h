#ifndef NORVELA_TESTREGISTRY_H
#define NORVELA_TESTREGISTRY_H

#include "db/registry.h"
#include "tests/db/support/testdatabase.h"

#include <QString>

#include <memory>

class Query;

// A registry on a company database of its own (TestDatabase), opened and
// fetched as a controller does, for the code that reads stored print scripts
// and the settings record through the registry. Every change below goes to
// the database first and is then fetched back, as the program would see it.
class TestRegistry
{
public:
    // "sqlite" or "postgresql", as the tests' backend column says.
    explicit TestRegistry(const QString &backend);
    ~TestRegistry();

    // Creates and opens the database and fetches the settings record and
    // the print script summaries. False with the reason in *error.
    bool open(QString *error);

    Registry *registry();
    TestDatabase *database();
    // A query of the open database, kept until close.
    Query *query();

    // Stores a script and refetches the summaries; its id, -1 on failure.
    int addPrintScript(const QString &type, const QString &name, const QByteArray &sourceCode);
    // Changes a stored script's source, leaving the summaries as they are.
    bool updatePrintScript(int id, const QByteArray &sourceCode);
    // Deletes the row; the summaries stay as they were when refetch is off,
    // as after another program deleted the script.
    bool removePrintScript(int id, bool refetch);
    // Saves the settings property (removed when value is invalid) and
    // fetches the settings record back.
    bool setSettingsProperty(const QString &key, const QVariant &value);

private:
    TestDatabase m_database;
    Registry m_registry;
    // Declared last: it must go before the database closes.
    std::unique_ptr<Query> m_query;
};

#endif
