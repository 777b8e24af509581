#ifndef NORVELA_PRINTSCRIPT_H
#define NORVELA_PRINTSCRIPT_H

#include <QMetaType>
#include <QString>

// A print script stored in the company database (table print_script). A
// summary carries id, type and name and leaves sourceCode null, which is not
// the same as an empty script.
class PrintScript
{
public:
    PrintScript();

    int id;             // -1 until stored; stored scripts have ids from 1
    QString type;       // a PrintScriptType text
    QString name;       // also the module name that require() finds it by
    QString sourceCode; // ECMAScript source
};

Q_DECLARE_METATYPE(PrintScript)

#endif
