#ifndef NORVELA_SCRIPTEDITORDIALOG_H
#define NORVELA_SCRIPTEDITORDIALOG_H

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

class PrintScript;
class Query;
class Registry;
class Ui_ScriptEditorDialog;

// The editor of the company's invoice layouts: the compiled-in invoice
// scripts first, read-only, then the invoice scripts stored in the company
// database. Additions, renames, edits and removals stay in the dialog until
// Save stores them all in one transaction and refreshes the registry's list
// of print scripts; Cancel leaves the database untouched. Preview draws the
// edited text, saved or not, on the newest invoices.
class ScriptEditorDialog : public QDialog
{
    Q_OBJECT

public:
    ScriptEditorDialog(Registry *registry, QWidget *parent = nullptr);
    ~ScriptEditorDialog() override;

    // False, with nothing shown, when the stored scripts cannot be fetched.
    bool loadScripts();
    void setCurrentScript(int index);

public slots:
    void scriptChanged(int index);
    void addScript();
    void removeScript();
    void renameScript();
    void showPrintPreviewDialog();
    void acceptChanges();

protected:
    void changeEvent(QEvent *event) override;

private:
    // Ids of the entries: compiled-in scripts, and scripts not yet stored.
    enum { builtInScriptId = -2, newScriptId = -1 };

    void updateScript();
    bool saveScripts(Query *query);
    // The listed scripts as now stored (loaded or committed), for the next
    // Save.
    void rememberStoredScripts();
    bool deletePrintScripts(Query *query);
    void addBuiltInScript(const QString &name, const QString &source);
    void appendScript(std::unique_ptr<PrintScript> script);

    std::unique_ptr<Ui_ScriptEditorDialog> m_ui;
    Registry *m_registry;
    // In the order of the combo box entries.
    std::vector<std::unique_ptr<PrintScript>> m_scripts;
    // The name and text of each stored script as loaded or last saved: Save
    // writes only the scripts changed here, so that another program's change
    // of any other stays.
    QHash<int, QPair<QString, QString>> m_loadedScripts;
    QList<int> m_removedIds;
    // The script whose source is in the editor; -1 when none.
    int m_currentIndex = -1;
};

#endif
