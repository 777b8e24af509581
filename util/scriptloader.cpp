#include "scriptloader.h"

#include "core/printscript.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"

#include <QFile>

#include <memory>

ScriptLoader::ScriptLoader(Registry *registry)
    : m_registry(registry)
{
}

ScriptLoader::~ScriptLoader() = default;

bool ScriptLoader::fetchPrintScript(int id, PrintScript *target) const
{
    if (id < 0 || !m_registry || !m_registry->database())
        return false;
    // A failed statement is logged by the query; to the caller it is a
    // missing script, like an id without a row.
    std::unique_ptr<Query> query(m_registry->database()->query());
    if (!query->fetchPrintScriptDetails(id) || !query->next())
        return false;
    query->printScriptDetails(target);
    return true;
}

QByteArray ScriptLoader::loadScriptById(int id) const
{
    PrintScript script;
    if (!fetchPrintScript(id, &script))
        return QByteArray();
    QByteArray source = script.sourceCode.toUtf8();
    // The script exists even when its source is empty: it must not read as
    // a missing one, which callers would replace with a compiled-in script.
    if (source.isNull())
        source = QByteArray("", 0);
    return source;
}

QByteArray ScriptLoader::loadScriptByName(const QString &name) const
{
    if (!m_registry)
        return QByteArray();
    const int index = m_registry->printScriptIndexByName(name);
    if (index < 0)
        return QByteArray();
    return loadScriptById(m_registry->printScript(index)->id);
}

QByteArray ScriptLoader::loadResource(const QString &name) const
{
    QFile file(QStringLiteral(":/scripts/%1.js").arg(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QByteArray();
    QByteArray source = file.readAll();
    if (source.isNull())
        source = QByteArray("", 0);
    return source;
}
