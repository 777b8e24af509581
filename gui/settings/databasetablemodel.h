#ifndef NORVELA_DATABASETABLEMODEL_H
#define NORVELA_DATABASETABLEMODEL_H

#include "db/databasepasswordstore.h"
#include "gui/settings/databasesettings.h"
#include "gui/widgets/numbernametablemodel.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

class Registry;

// The list of company databases as the company dialog edits it: number and name
// in two columns, every other field read and written by row. The only writer of
// the settings array "databases/settings" besides the start's move of plain
// passwords; the programs read the same keys when they open a database.
//
// Several programs share the list, so save() changes it entry by entry: each
// entry this program read is found in the list as the file holds it by its
// company, that is its number and its database (the SQLite file; the PostgreSQL
// server, port and database), never by its position nor by its number alone,
// and gets only what this program changed of it. A removed one goes, with its
// keys, its password, its e-mail choice and its remembered search, and an added
// one is appended. Every other entry stays as the file holds it, also one that
// another program added, changed or removed meanwhile: an entry that is no
// longer there stays removed, and what this program did to it is told
// (lostEdits(), keptRemovals()), never done to another. Where the save changes
// the entry of the company open in this program, the program's registry and the
// file's "lastUsed" and "lastUsedEntry" (where they named that company) follow
// the entry as written. A new company whose number another program took
// meanwhile gets the next free one, and one whose proposed file another entry
// names now gets a file of its own; its row here follows.
//
// Passwords are read from and written to the protected password file
// (DatabasePasswordStore), keyed by company number and connection. A password
// goes to the store only when the user changed it here, and only under the key
// as this program showed the entry (its user, server, port and database): one
// that another program changed meanwhile keeps that program's user and
// password, and the password typed here is told (unstoredPasswords()). An entry
// changed in other fields keeps what the store holds for it at the write, under
// its new key where its key changed. A key that no entry of the list as written
// uses goes at each write of the list.
class DatabaseTableModel : public NumberNameTableModel
{
    Q_OBJECT

public:
    explicit DatabaseTableModel(Registry *registry, QObject *parent = nullptr);
    ~DatabaseTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    // Appends the entries of the settings file.
    void load();
    // Drops every row and loads the list as the file holds it now. Only
    // after a save: what was not saved is lost.
    void reload();
    // False, with lastError(), when the settings file or the password file
    // could not be written; listSaved() tells whether the list itself was.
    bool save();
    QString lastError() const;
    bool listSaved() const;
    // The names, as this program read them, of the companies whose edits the
    // last save could not store, because another program had removed them
    // (or given them another number or database) meanwhile.
    QStringList lostEdits() const;
    // The names, as this program read them, of the companies that the last
    // save did not remove because another program had changed their number
    // or database meanwhile: the list keeps that program's entry. A company
    // that another program removed is simply gone.
    QStringList keptRemovals() const;
    // The names, as this program read them, of the companies whose password
    // the user changed here, but that the last save did not store, because
    // another program had given the company another user, server, port or
    // database meanwhile: the entry keeps that program's user and password.
    QStringList unstoredPasswords() const;
    // Whether the company of the row is in the list as the file holds it
    // now, found by its number and database (one added here and not saved
    // yet is); one that is not counts as removed elsewhere from then on.
    bool isInList(int row);
    // The name of the row's company as this program read or last saved it.
    QString storedName(int row) const;
    // The row's entry as this program read it from the file or last wrote
    // it there, keyed relative to the entry; empty for a company added here
    // and not saved yet.
    QVariantMap storedEntry(int row) const;

    // The absolute path of a new SQLite file for a company of that name in
    // the folder, taken neither by an existing file nor by a path of taken.
    static QString proposedFilename(const QString &name, const QString &folder, const QSet<QString> &taken);

    // One above the largest company number, 1 for none; -1 when the largest
    // is the largest an int holds.
    int nextNumber() const;
    void addDatabase(int number, const QString &name, const QString &filename);

    int number(int row) const;
    QString name(int row) const;
    QString databaseType(int row) const;
    QString filename(int row) const;
    bool isTemporaryFilename(int row) const;
    QString databaseName(int row) const;
    QString host(int row) const;
    int port(int row) const;
    QString username(int row) const;
    QString password(int row) const;

    void setNumber(int row, int number);
    void setName(int row, const QString &name);
    void setDatabaseType(int row, const QString &type);
    void setFilename(int row, const QString &filename);
    void setTemporaryFilename(int row, bool temporary);
    void setDatabaseName(int row, const QString &databaseName);
    void setHost(int row, const QString &host);
    void setPort(int row, int port);
    void setUsername(int row, const QString &username);
    void setPassword(int row, const QString &password);

private:
    // An entry of the list as this program last read or wrote it.
    struct StoredEntry
    {
        DatabaseSettings fields;
        // Every field as the file held it, keyed relative to the entry.
        QVariantMap values;
        // Another program removed it from the list: it stays removed,
        // whatever this program does to its row.
        bool gone = false;
    };
    struct Row
    {
        DatabaseSettings entry;
        // None for a company added here and not saved yet.
        std::optional<StoredEntry> stored;
    };

    DatabaseSettings &entryAt(int row) { return m_rows.at(size_t(row)).entry; }
    const DatabaseSettings &entryAt(int row) const { return m_rows.at(size_t(row)).entry; }

    Registry *m_registry;
    std::vector<Row> m_rows;
    // Stored entries removed here and not saved yet.
    std::vector<StoredEntry> m_removed;
    // Passwords of a list that was written when the store was not.
    DatabasePasswordStore::Changes m_pendingPasswords;
    QString m_lastError;
    bool m_listSaved = false;
    QStringList m_lostEdits;
    QStringList m_keptRemovals;
    QStringList m_unstoredPasswords;
};

#endif
