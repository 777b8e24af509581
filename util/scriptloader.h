#ifndef NORVELA_SCRIPTLOADER_H
#define NORVELA_SCRIPTLOADER_H

#include <QByteArray>
#include <QString>

// Where the script engines find the print scripts stored in the company
// database. The engines ask only for a stored script's source by its name
// (require); everything else a loader offers is for the callers that choose
// the script of a task.
//
// A plain loader knows no stored scripts. The lookup is virtual so that a
// loader over another store (or a test's fixed set of scripts) can stand in.
class ScriptLoader
{
public:
    ScriptLoader();
    virtual ~ScriptLoader();

    // The UTF-8 source of the stored print script whose name equals name
    // exactly (case-sensitive, any type); a null array when there is none.
    virtual QByteArray loadScriptByName(const QString &name) const;
};

#endif
