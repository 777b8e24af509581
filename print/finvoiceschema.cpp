/*
 * Maps a schema name to its path among the compiled-in resources, registering those resources once
 * on first use.
 */
#include "finvoiceschema.h"

static void registerSchemaResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(xsd);
        return true;
    }();
    Q_UNUSED(registered)
}

QString FinvoiceSchema::resourcePath(const QString &schemaName)
{
    registerSchemaResources();
    return QStringLiteral(":/xsd/%1.xsd").arg(schemaName);
}
