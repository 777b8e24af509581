/*
 * Ties a Registry to a TestDatabase. open() creates the database, hands it to the registry and
 * keeps one Query that all later calls use to write and then fetch the changed records back. The
 * destructor works in reverse: the query goes first, then the registry is marked disconnected and
 * loses its database pointer. Only after that does the TestDatabase member close the backend.
 */
#include "testregistry.h"

#include "core/printscript.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"

TestRegistry::TestRegistry(const QString &backend)
    : m_database(backend)
{
}

TestRegistry::~TestRegistry()
{
    m_query.reset();
    m_registry.setConnected(false);
    m_registry.setDatabase(nullptr);
}

bool TestRegistry::open(QString *error)
{
    bool opened = false;
    Database *database = m_database.open(true, &opened);
    // database is non-null even on failure, because TestDatabase::open() returns the backend it
    // made. error must not be null here.
    if (!opened) {
        *error = database->lastError();
        return false;
    }
    m_registry.setDatabase(database);
    m_registry.setConnected(true);
    m_query.reset(database->query());
    if (!m_registry.fetchSettings(m_query.get()) || !m_registry.fetchPrintScripts(m_query.get())) {
        *error = m_query->lastError();
        return false;
    }
    return true;
}

Registry *TestRegistry::registry()
{
    return &m_registry;
}

TestDatabase *TestRegistry::database()
{
    return &m_database;
}

Query *TestRegistry::query()
{
    return m_query.get();
}

int TestRegistry::addPrintScript(const QString &type, const QString &name, const QByteArray &sourceCode)
{
    PrintScript script;
    script.type = type;
    script.name = name;
    script.sourceCode = QString::fromUtf8(sourceCode);
    // The returned id is whatever script.id holds after the save. A failed save or a failed
    // refetch both give -1.
    if (!m_query->savePrintScript(&script) || !m_registry.fetchPrintScripts(m_query.get()))
        return -1;
    return script.id;
}

bool TestRegistry::updatePrintScript(int id, const QByteArray &sourceCode)
{
    PrintScript script;
    // The stored row is read first so that only the source changes while type and name stay as
    // saved. The registry's summaries are not refetched.
    if (!m_query->fetchPrintScriptDetails(id) || !m_query->next())
        return false;
    m_query->printScriptDetails(&script);
    script.sourceCode = QString::fromUtf8(sourceCode);
    return m_query->savePrintScript(&script);
}

bool TestRegistry::removePrintScript(int id, bool refetch)
{
    if (!m_query->deletePrintScript(id))
        return false;
    return !refetch || m_registry.fetchPrintScripts(m_query.get());
}

bool TestRegistry::setSettingsProperty(const QString &key, const QVariant &value)
{
    Settings *settings = m_registry.settings();
    // An invalid QVariant removes the key instead of storing it. The record is then saved and
    // fetched back, so the registry reflects what the database holds.
    if (value.isValid())
        settings->setProperty(key, value);
    else
        settings->removeProperty(key);
    return m_query->saveSettings(settings) && m_registry.fetchSettings(m_query.get());
}
