#include "databasetablemodel.h"

#include "core/recordlimits.h"
#include "db/databasepasswordstore.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "gui/settings/databasesettings.h"

#include <QHash>
#include <QSettings>

namespace {

const char databasesGroup[] = "databases";
const char entriesArray[] = "settings";

} // namespace

DatabaseTableModel::DatabaseTableModel(Registry *registry, QObject *parent)
    : NumberNameTableModel(parent),
      m_registry(registry)
{
}

DatabaseTableModel::~DatabaseTableModel() = default;

int DatabaseTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_databases.size());
}

QVariant DatabaseTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return QVariant();
    const DatabaseSettings *entry = m_databases.at(size_t(index.row())).get();
    switch (index.column()) {
    case 0:
        return entry->number;
    case 1:
        return entry->name;
    default:
        return QVariant();
    }
}

bool DatabaseTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count < 1)
        return false;
    const int last = qMin(row + count - 1, rowCount() - 1);
    if (last < row)
        return false;
    beginRemoveRows(QModelIndex(), row, last);
    m_databases.erase(m_databases.begin() + row, m_databases.begin() + last + 1);
    endRemoveRows();
    return true;
}

void DatabaseTableModel::load()
{
    QSettings *settings = m_registry->appSettings();
    DatabasePasswordStore passwords(settings);
    settings->beginGroup(QLatin1String(databasesGroup));
    const int size = settings->beginReadArray(QLatin1String(entriesArray));
    for (int i = 0; i < size; ++i) {
        settings->setArrayIndex(i);
        const int row = rowCount();
        beginInsertRows(QModelIndex(), row, row);
        auto entry = std::make_unique<DatabaseSettings>();
        entry->number = settings->value(QStringLiteral("number"), 0).toInt();
        entry->name = settings->value(QStringLiteral("name")).toString();
        entry->type = settings->value(QStringLiteral("type")).toString();
        entry->filename = settings->value(QStringLiteral("filename")).toString();
        entry->databaseName = settings->value(QStringLiteral("databaseName")).toString();
        entry->host = settings->value(QStringLiteral("host")).toString();
        entry->port = settings->value(QStringLiteral("port"), 0).toInt();
        entry->username = settings->value(QStringLiteral("username")).toString();
        // A plain value of an older file, else the protected one.
        entry->password = passwords.entryPassword();
        entry->temporaryFilename = false;
        m_databases.push_back(std::move(entry));
        endInsertRows();
    }
    settings->endArray();
    settings->endGroup();
}

bool DatabaseTableModel::save()
{
    m_lastError.clear();
    QSettings *settings = m_registry->appSettings();
    QHash<QString, QString> passwords;
    for (const auto &entry : m_databases) {
        // Keyed by number and connection: two entries that share a number
        // keep their own passwords.
        if (!entry->password.isEmpty())
            passwords.insert(DatabasePasswordStore::entryKey(entry->number, entry->host, entry->port,
                                                             entry->databaseName, entry->username),
                             entry->password);
    }
    // The passwords first: when they cannot be written, the settings file
    // keeps the list that the stored passwords belong to.
    DatabasePasswordStore store(settings);
    if (!store.replaceEntryPasswords(passwords)) {
        m_lastError = store.lastError();
        return false;
    }

    SettingsFileWrite write(settings);
    write.beginGroup(QLatin1String(databasesGroup));
    // Rewritten whole: a shorter list must not leave the keys of removed
    // entries behind, nor a plain password of an older file.
    write.remove(QLatin1String(entriesArray));
    write.beginWriteArray(QLatin1String(entriesArray), rowCount());
    for (int i = 0; i < rowCount(); ++i) {
        const DatabaseSettings *entry = m_databases.at(size_t(i)).get();
        write.setArrayIndex(i);
        write.setValue(QStringLiteral("number"), entry->number);
        write.setValue(QStringLiteral("name"), entry->name);
        write.setValue(QStringLiteral("type"), entry->type);
        write.setValue(QStringLiteral("filename"), entry->filename);
        write.setValue(QStringLiteral("databaseName"), entry->databaseName);
        write.setValue(QStringLiteral("host"), entry->host);
        write.setValue(QStringLiteral("port"), entry->port);
        write.setValue(QStringLiteral("username"), entry->username);
        store.markEntry(&write, !entry->password.isEmpty());
    }
    write.endArray();
    write.endGroup();
    if (!write.write()) {
        m_lastError = tr("Asetustiedostoon %1 kirjoittaminen epäonnistui.").arg(settings->fileName());
        return false;
    }
    return true;
}

QString DatabaseTableModel::lastError() const
{
    return m_lastError;
}

int DatabaseTableModel::nextNumber() const
{
    int largest = 0;
    for (const auto &entry : m_databases)
        largest = qMax(largest, entry->number);
    const int next = RecordLimits::nextNumber(largest);
    return next == 0 ? -1 : next;
}

void DatabaseTableModel::addDatabase(int number, const QString &name, const QString &filename)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    auto entry = std::make_unique<DatabaseSettings>();
    entry->number = number;
    entry->name = name;
    entry->filename = filename;
    entry->temporaryFilename = true;
    entry->port = 0;
    m_databases.push_back(std::move(entry));
    endInsertRows();
}

int DatabaseTableModel::number(int row) const { return m_databases.at(size_t(row))->number; }
QString DatabaseTableModel::name(int row) const { return m_databases.at(size_t(row))->name; }
QString DatabaseTableModel::databaseType(int row) const { return m_databases.at(size_t(row))->type; }
QString DatabaseTableModel::filename(int row) const { return m_databases.at(size_t(row))->filename; }
bool DatabaseTableModel::isTemporaryFilename(int row) const { return m_databases.at(size_t(row))->temporaryFilename; }
QString DatabaseTableModel::databaseName(int row) const { return m_databases.at(size_t(row))->databaseName; }
QString DatabaseTableModel::host(int row) const { return m_databases.at(size_t(row))->host; }
int DatabaseTableModel::port(int row) const { return m_databases.at(size_t(row))->port; }
QString DatabaseTableModel::username(int row) const { return m_databases.at(size_t(row))->username; }
QString DatabaseTableModel::password(int row) const { return m_databases.at(size_t(row))->password; }

void DatabaseTableModel::setNumber(int row, int number)
{
    DatabaseSettings *entry = m_databases.at(size_t(row)).get();
    if (entry->number == number)
        return;
    entry->number = number;
    const QModelIndex cell = index(row, 0);
    emit dataChanged(cell, cell);
}

void DatabaseTableModel::setName(int row, const QString &name)
{
    DatabaseSettings *entry = m_databases.at(size_t(row)).get();
    if (entry->name == name)
        return;
    entry->name = name;
    const QModelIndex cell = index(row, 1);
    emit dataChanged(cell, cell);
}

void DatabaseTableModel::setDatabaseType(int row, const QString &type) { m_databases.at(size_t(row))->type = type; }
void DatabaseTableModel::setFilename(int row, const QString &filename) { m_databases.at(size_t(row))->filename = filename; }
void DatabaseTableModel::setTemporaryFilename(int row, bool temporary) { m_databases.at(size_t(row))->temporaryFilename = temporary; }
void DatabaseTableModel::setDatabaseName(int row, const QString &databaseName) { m_databases.at(size_t(row))->databaseName = databaseName; }
void DatabaseTableModel::setHost(int row, const QString &host) { m_databases.at(size_t(row))->host = host; }
void DatabaseTableModel::setPort(int row, int port) { m_databases.at(size_t(row))->port = port; }
void DatabaseTableModel::setUsername(int row, const QString &username) { m_databases.at(size_t(row))->username = username; }
void DatabaseTableModel::setPassword(int row, const QString &password) { m_databases.at(size_t(row))->password = password; }
