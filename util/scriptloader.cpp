#include "scriptloader.h"

ScriptLoader::ScriptLoader() = default;

ScriptLoader::~ScriptLoader() = default;

QByteArray ScriptLoader::loadScriptByName(const QString &name) const
{
    Q_UNUSED(name)
    return QByteArray();
}
