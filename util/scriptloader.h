#ifndef NORVELA_SCRIPTLOADER_H
#define NORVELA_SCRIPTLOADER_H

#include <QByteArray>
#include <QString>

class PrintScript;
class Registry;

// Fetches the source of print scripts: the ones stored in the company
// database (through the registry's open database and its cached summaries)
// and the ones compiled into the program (":/scripts/<name>.js"). The
// engines ask only for a stored script by name (require); the rest is for
// ScriptHelper, which chooses the script of a task.
//
// Sources are read anew on every call; the loader keeps nothing but the
// registry, which it does not own and must not outlive. Without a registry
// (or without an open database) no stored script is found.
//
// The lookups by name are virtual, so that a loader over another store (or a
// test's fixed set of scripts) can stand in.
class ScriptLoader
{
public:
    explicit ScriptLoader(Registry *registry = nullptr);
    virtual ~ScriptLoader();

    // Reads the stored script of that id, source included, into target.
    // False for a negative id (the compiled-in scripts are never stored),
    // for an id without a row, and on a database error.
    bool fetchPrintScript(int id, PrintScript *target) const;
    // The UTF-8 source of the stored script of that id; a null array when
    // there is none. An empty stored source gives an empty, not null, array.
    QByteArray loadScriptById(int id) const;
    // The UTF-8 source of the stored print script whose name equals name
    // exactly (case-sensitive, any type), as the registry's cached summaries
    // list it; a null array when there is none.
    virtual QByteArray loadScriptByName(const QString &name) const;
    // The bytes of the compiled-in script ":/scripts/<name>.js", line ends
    // read as line feeds; a null array when it cannot be opened.
    virtual QByteArray loadResource(const QString &name) const;

private:
    Registry *m_registry;
};

#endif
