/*
 * Opens a second session on a TestCompany's database inside the test process. The company opens a
 * Qt connection under a unique name for a Database subclass, and a Registry loads the company's
 * settings file and then fetches its data over that connection. open() must succeed before
 * registry() is used, and the destructor closes the connection if one was made.
 */
#include "otherprogram.h"

#include "db/database.h"
#include "db/postgresqlquery.h"
#include "db/query.h"
#include "db/registry.h"
#include "tests/gui/support/testcompany.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace {

class Connection : public Database
{
public:
    // The UUID suffix keeps the connection name unique, so it never replaces a Qt connection of
    // the program under test or of another OtherProgram.
    explicit Connection(const TestCompany *company)
        : Database(QStringLiteral("other-program-") + QUuid::createUuid().toString(QUuid::WithoutBraces), nullptr)
        , m_company(company)
    {
    }
    // The settings are ignored; the company opens the Qt connection under this object's name.
    bool open(QSettings *) override { return m_company->openConnection(connectionName()); }
    bool driverAvailable() const override { return true; }
    bool exists() const override { return true; }
    Query *query() override
    {
        QSqlQuery handle(QSqlDatabase::database(connectionName(), true));
        // The handle is forward-only; a PostgreSQL company gets the PostgreSQL query class and any
        // other company gets the base Query.
        handle.setForwardOnly(true);
        if (m_company->isPostgreSQL())
            return new PostgreSQLQuery(handle, this);
        return new Query(handle, this);
    }

private:
    const TestCompany *m_company;
};

} // namespace

OtherProgram::OtherProgram(const TestCompany *company) : m_company(company)
{
}

OtherProgram::~OtherProgram()
{
    if (m_database)
        m_database->close();
}

bool OtherProgram::open()
{
    m_registry = std::make_unique<Registry>();
    m_registry->loadSettings(m_company->settingsFileName());
    m_registry->setDatabaseNumber(1);
    m_database = std::make_unique<Connection>(m_company);
    if (!m_database->open(nullptr))
        return false;
    m_registry->setDatabase(m_database.get());
    m_registry->setConnected(true);
    const std::unique_ptr<Query> query(m_database->query());
    // The fetches run in this order and stop at the first one that fails; the warning then carries
    // that query's last error.
    if (m_registry->fetchSettings(query.get()) && m_registry->fetchCustomers(query.get())
        && m_registry->fetchProducts(query.get()) && m_registry->fetchBankAccounts(query.get())
        && m_registry->fetchPrintScripts(query.get()))
        return true;
    qWarning().noquote() << "the other program could not fetch its data:" << query->lastError();
    return false;
}
