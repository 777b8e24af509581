#ifndef NORVELA_DATABASETABLEMODEL_H
#define NORVELA_DATABASETABLEMODEL_H

#include "gui/widgets/numbernametablemodel.h"

#include <QString>

#include <memory>
#include <vector>

class DatabaseSettings;
class Registry;

// The list of company databases as the company dialog edits it: number and
// name in two columns, every other field read and written by row. The only
// writer of the settings array "databases/settings"; the programs read the
// same keys when they open a database.
//
// Passwords are read from and written to the protected password file
// (DatabasePasswordStore), keyed by company number; save() rewrites the
// whole array and the whole password file, so that a removed company leaves
// neither keys nor a password behind.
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
    Registry *m_registry;
    std::vector<std::unique_ptr<DatabaseSettings>> m_databases;
    QString m_lastError;
};

#endif
