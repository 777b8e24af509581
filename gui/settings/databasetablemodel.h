#ifndef NORVELA_DATABASETABLEMODEL_H
#define NORVELA_DATABASETABLEMODEL_H

#include "db/databasepasswordstore.h"
#include "gui/settings/databasesettings.h"
#include "gui/widgets/numbernametablemodel.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

class Registry;

// The list of company databases as the company dialog edits it: number and
// name in two columns, every other field read and written by row. The only
// writer of the settings array "databases/settings" besides the start's move
// of plain passwords; the programs read the same keys when they open a
// database.
//
// Several programs share the list, so save() changes it entry by entry: each
// entry this program read is found in the list as the file holds it by its
// company (its number), never by its position, and gets only what this
// program changed of it; a removed one goes, with its keys and password, and
// an added one is appended. Every other entry stays as the file holds it,
// also one that another program added, changed or removed meanwhile. A new
// company whose number another program took meanwhile gets the next free
// one, and its row here follows.
//
// Passwords are read from and written to the protected password file
// (DatabasePasswordStore), keyed by company number and connection, and
// changed only for the entries this program changed.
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
    // False, with lastError(), when the settings file or the password file
    // could not be written.
    bool save();
    QString lastError() const;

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
        // Among the entries of the list with its number, from zero.
        int occurrence = 0;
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
};

#endif
