#ifndef NORVELA_FINVOICESCHEMA_H
#define NORVELA_FINVOICESCHEMA_H

#include <QString>

// The published Finvoice schemas compiled into the program. Only a program
// that validates calls this, so only it carries the schemas: the linker
// leaves them out of the command-line program, which never validates.
class FinvoiceSchema
{
public:
    // The resource path of a schema by its name, ":/xsd/Finvoice3.0.xsd"
    // for "Finvoice3.0", for XmlScriptEngine::setXmlSchemaPath().
    static QString resourcePath(const QString &schemaName);
};

#endif
