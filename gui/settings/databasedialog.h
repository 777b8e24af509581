#ifndef NORVELA_DATABASEDIALOG_H
#define NORVELA_DATABASEDIALOG_H

#include <QDialog>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class DatabaseTableModel;
class QModelIndex;
class QSortFilterProxyModel;
class Registry;
class Ui_DatabaseDialog;

// The company list: the user chooses the company database to open and
// adds, removes and edits the companies (an SQLite file or a PostgreSQL
// database each). The list is saved whenever the dialog closes through Open
// or Close; Escape leaves the settings file as it was.
class DatabaseDialog : public QDialog
{
    Q_OBJECT

public:
    DatabaseDialog(Registry *registry, QWidget *parent = nullptr);
    ~DatabaseDialog() override;

    // The number of the company shown; -1 when none is.
    int selectedDatabase() const;
    // The entry of the company shown, as the settings file holds it after
    // the dialog's save (keys relative to the entry); empty when none is.
    QVariantMap selectedEntry() const;

public slots:
    void openDatabase();
    void toggleEditMode(bool on);
    void addDatabase();
    void removeDatabase();
    void showFileDialog();
    void rowChanged(const QModelIndex &current);
    void numberChanged(int number);
    void nameEdited(const QString &name);
    void filenameEditingFinished();
    void openDirectory();
    void databaseTypeChanged(int index);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateWidgets();
    void updateModel();
    // The absolute path of a new SQLite file for a company of that name,
    // beside the settings file, not taken by an existing file or by another
    // company of the list.
    QString buildFilename(const QString &name) const;
    // False, after telling why, when the company list could not be written;
    // edits and removals that could not be stored because another program
    // removed or changed their company are told too.
    bool saveSettings();
    // saveSettings() without telling what was not stored.
    bool saveList();
    // What the last save could not store: the edits of these companies and
    // the removals the model kept; empty when it stored everything.
    QString unsavedText(const QStringList &lostEdits) const;
    void tellUnsaved(const QStringList &lostEdits);
    // Shows the list as the settings file holds it now.
    void reloadList();
    // The model row of the company that is open; -1 when none is.
    int openCompanyRow() const;
    // Makes a model row current, shows it and selects it in the table.
    void showRow(int row);

    std::unique_ptr<Ui_DatabaseDialog> m_ui;
    Registry *m_registry;
    DatabaseTableModel *m_model;
    QSortFilterProxyModel *m_proxyModel;
    // A row of the model, not of the proxy; -1 when none is shown.
    int m_currentRow = -1;
};

#endif
