#ifndef NORVELA_PRINTSCRIPTTYPE_H
#define NORVELA_PRINTSCRIPTTYPE_H

#include <QString>

// The texts stored in the type column of a print script. Compared exactly,
// case included.
class PrintScriptType
{
public:
    PrintScriptType() = delete;

    // Invoice layouts drawn by the page drawing engine.
    static QString invoice() { return QStringLiteral("invoice"); }
    // The company's own Finvoice XML script.
    static QString finvoice() { return QStringLiteral("finvoice"); }
};

#endif
