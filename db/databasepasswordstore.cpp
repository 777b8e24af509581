/*
 * Keeps the database passwords of the settings file's company entries out of that file, in a JSON
 * object stored beside it that only its owner can read. The store is named after the settings
 * file's real path plus ".passwords". A key is either a full entry key ("number
 * user@host:port/database") or a bare number shared by all entries of that number. Reads take no
 * lock. Each change goes through changePasswords, which holds a lock file, rereads the store,
 * applies the change, and replaces the file with one rename only if something differs. Entries
 * carry a storedWith mark, which lets a moved settings file still reach its old store.
 */
#include "databasepasswordstore.h"

#include "db/filelock.h"
#include "db/settingsfilewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char databasesGroup[] = "databases";
const char entriesArray[] = "settings";
const char numberField[] = "number";
const char passwordKey[] = "password";
// The settings file (its real path) whose store got the entry's password,
// kept in the entry itself; the store is named after it.
const char storedWithKey[] = "storedWith";
// The store's name is its settings file's with this added.
const QLatin1String storeSuffix(".passwords");
// How long a change waits for another program's change of the store.
const int lockWaitMs = 10000;

// Only a store of this user's own that nobody else can read is believed.
bool isPrivateFile(const QString &fileName)
{
    // Requires a regular file owned by the effective user with no group or other permission bits.
    // Mode 0600 passes; 0640 fails, because 0640 & 077 is 040.
    struct stat status;
    return ::stat(QFile::encodeName(fileName).constData(), &status) == 0 && S_ISREG(status.st_mode)
        && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

} // namespace

DatabasePasswordStore::DatabasePasswordStore(QSettings *settings)
    : m_settings(settings)
{
}

QString DatabasePasswordStore::fileNameFor(const QString &settingsFileName)
{
    const QFileInfo info(settingsFileName);
    QString real = info.canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist yet, so the folder is resolved
    // instead. A settings path through a symlinked folder then names the same store before and
    // after the settings file is first written.
    if (real.isEmpty()) {
        // Not written yet: the link may still be in its folder's path.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        real = folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
    }
    return real + storeSuffix;
}

QString DatabasePasswordStore::entryKey(int number, const QString &host, int port, const QString &databaseName,
                                        const QString &userName)
{
    // Number 3, user "user", host "localhost", port 5432 and database "laskut" give "3
    // user@localhost:5432/laskut". Because the number and a space lead, the prefix "3 " finds this
    // key but never one of number 31.
    return QStringLiteral("%1 %2@%3:%4/%5").arg(number).arg(userName, host).arg(port).arg(databaseName);
}

QString DatabasePasswordStore::entryKey(const QVariantMap &entry)
{
    return entryKey(entry.value(QLatin1String(numberField)).toInt(), entry.value(QStringLiteral("host")).toString(),
                    entry.value(QStringLiteral("port")).toInt(), entry.value(QStringLiteral("databaseName")).toString(),
                    entry.value(QStringLiteral("username")).toString());
}

QString DatabasePasswordStore::numberKey(int number)
{
    return QString::number(number);
}

QSet<QString> DatabasePasswordStore::keysUsedBy(const QVector<QVariantMap> &entries)
{
    // Each entry adds both of its possible keys, the full one and the bare number, so the set
    // covers passwords stored either way.
    QSet<QString> keys;
    for (const QVariantMap &entry : entries)
        keys << entryKey(entry) << numberKey(entry.value(QLatin1String(numberField)).toInt());
    return keys;
}

QString DatabasePasswordStore::currentEntryKey() const
{
    // Reads the fields at the settings' current group and array index. Inside the array loop of
    // movePlainPasswords, this gives the key of the entry being read.
    return entryKey(m_settings->value(QLatin1String(numberField)).toInt(),
                    m_settings->value(QStringLiteral("host")).toString(),
                    m_settings->value(QStringLiteral("port")).toInt(),
                    m_settings->value(QStringLiteral("databaseName")).toString(),
                    m_settings->value(QStringLiteral("username")).toString());
}

QString DatabasePasswordStore::fileName() const
{
    return fileNameFor(m_settings->fileName());
}

QString DatabasePasswordStore::password(int number)
{
    m_lastError.clear();
    QJsonObject passwords;
    // A store that cannot be read gives an empty password, with the reason in lastError(). A
    // missing store is simply empty.
    if (!readPasswords(&passwords))
        return QString();
    const QString key = numberKey(number);
    if (passwords.contains(key))
        return passwords.value(key).toString();
    // When there is no bare-number key, the first full key of this number wins. QJsonObject walks
    // its keys in sorted order, so among several entries of one number the lowest key is taken.
    const QString prefix = key + QLatin1Char(' ');
    for (auto it = passwords.constBegin(); it != passwords.constEnd(); ++it) {
        if (it.key().startsWith(prefix))
            return it.value().toString();
    }
    return QString();
}

bool DatabasePasswordStore::setPassword(int number, const QString &password)
{
    m_lastError.clear();
    return changePasswords([&](QJsonObject *passwords) {
        // One password for every entry of the number: the entries' own ones go.
        const QString key = numberKey(number);
        const QString prefix = key + QLatin1Char(' ');
        for (auto it = passwords->begin(); it != passwords->end();) {
            if (it.key() == key || it.key().startsWith(prefix))
                it = passwords->erase(it);
            else
                ++it;
        }
        if (!password.isEmpty())
            passwords->insert(key, password);
    });
}

bool DatabasePasswordStore::updateEntryPasswords(const Changes &changes)
{
    m_lastError.clear();
    if (changes.isEmpty())
        return true;
    // Removals and moves alone have nothing to take from a store that is
    // not there.
    if (changes.set.isEmpty() && changes.add.isEmpty() && !QFileInfo::exists(fileName()))
        return true;
    // All parts of the change are applied to one object under the lock and written together, or
    // not at all.
    return changePasswords([&](QJsonObject *passwords) {
        // Moved passwords are read before any removal below, so a move can take its password from
        // a key that this same change removes. For each target, the first source key that holds a
        // non-empty password is used.
        QHash<QString, QString> moved;
        for (auto it = changes.moved.cbegin(); it != changes.moved.cend(); ++it) {
            for (const QString &from : it.value()) {
                const QString password = passwords->value(from).toString();
                if (!password.isEmpty()) {
                    moved.insert(it.key(), password);
                    break;
                }
            }
        }
        for (const QString &key : changes.remove)
            passwords->remove(key);
        // keepOnly prunes every key it does not name, but a key that the change itself sets, adds
        // or moves to is kept.
        if (changes.keepOnly) {
            for (auto it = passwords->begin(); it != passwords->end();) {
                if (changes.keepOnly->contains(it.key()) || changes.set.contains(it.key())
                    || changes.add.contains(it.key()) || changes.moved.contains(it.key()))
                    ++it;
                else
                    it = passwords->erase(it);
            }
        }
        for (auto it = moved.cbegin(); it != moved.cend(); ++it)
            passwords->insert(it.key(), it.value());
        // Set overrides a moved value for the same key, and an empty set value deletes the key.
        // Add then fills only keys that are still absent after all the rest.
        for (auto it = changes.set.cbegin(); it != changes.set.cend(); ++it) {
            if (it.value().isEmpty())
                passwords->remove(it.key());
            else
                passwords->insert(it.key(), it.value());
        }
        for (auto it = changes.add.cbegin(); it != changes.add.cend(); ++it) {
            if (!it.value().isEmpty() && !passwords->contains(it.key()))
                passwords->insert(it.key(), it.value());
        }
    });
}

QString DatabasePasswordStore::mark() const
{
    // The store's name without ".passwords", which is the real settings path; fileNameFor turns it
    // back into this store's name.
    return fileName().chopped(storeSuffix.size());
}

void DatabasePasswordStore::markEntry(QVariantMap *entry, bool hasPassword) const
{
    if (hasPassword)
        entry->insert(QLatin1String(storedWithKey), mark());
    else
        entry->remove(QLatin1String(storedWithKey));
    // The plain password is dropped in both cases, so a marked entry never keeps its password in
    // the settings file.
    entry->remove(QLatin1String(passwordKey));
}

QString DatabasePasswordStore::entryPassword()
{
    m_lastError.clear();
    const QString plain = m_settings->value(QLatin1String(passwordKey)).toString();
    if (!plain.isEmpty())
        return plain;
    const QString key = currentEntryKey();
    const QString numberOnly = numberKey(m_settings->value(QLatin1String(numberField)).toInt());
    QJsonObject passwords;
    if (readPasswords(&passwords)) {
        if (passwords.contains(key))
            return passwords.value(key).toString();
        // Stored by a version that kept one password per number.
        if (passwords.contains(numberOnly))
            return passwords.value(numberOnly).toString();
    }
    // Reached only when the store has neither key. If no storedWith mark is set, a failed read of
    // the store leaves its reason in lastError().
    const QString storedWith = m_settings->value(QLatin1String(storedWithKey)).toString();
    if (storedWith.isEmpty())
        return QString();
    const QString storedIn = fileNameFor(storedWith);
    // The settings file was moved or copied: the store it was written with
    // may still be where it was.
    QJsonObject moved;
    QString error;
    // The old store is tried only when it is a different file, private by isPrivateFile, readable,
    // and holding the full entry key. Its read error goes to a local text so that it does not
    // replace this store's error.
    if (storedIn != fileName() && isPrivateFile(storedIn) && readPasswordFile(storedIn, &moved, &error)
        && moved.contains(key)) {
        m_lastError.clear();
        return moved.value(key).toString();
    }
    m_lastError = tr("Yrityksen tietokannan salasanaa ei löytynyt salasanatiedostosta %1. Jos asetustiedosto "
                     "on siirretty tai kopioitu, anna salasana uudelleen yritysluettelossa.")
                      .arg(fileName());
    return QString();
}

bool DatabasePasswordStore::setEntryPassword(const QString &password)
{
    m_lastError.clear();
    const QString key = currentEntryKey();
    // The store is changed first. If that fails, the settings file stays as it was, so no
    // storedWith mark points to a password that was never stored.
    if (!changePasswords([&](QJsonObject *passwords) {
            if (password.isEmpty())
                passwords->remove(key);
            else
                passwords->insert(key, password);
        }))
        return false;
    SettingsFileWrite write(m_settings);
    if (password.isEmpty())
        write.remove(QLatin1String(storedWithKey));
    else
        write.setValue(QLatin1String(storedWithKey), mark());
    write.remove(QLatin1String(passwordKey));
    if (!write.write()) {
        m_lastError = settingsWriteError();
        return false;
    }
    return true;
}

bool DatabasePasswordStore::movePlainPasswords()
{
    m_lastError.clear();
    // The plain passwords by the key of their entry.
    QHash<QString, QString> found;
    bool plainFound = false;
    m_settings->beginGroup(QLatin1String(databasesGroup));
    const QVector<int> entries = SettingsFileWrite::listIndexes(m_settings, QLatin1String(entriesArray));
    m_settings->beginReadArray(QLatin1String(entriesArray));
    for (const int i : entries) {
        m_settings->setArrayIndex(i);
        if (!m_settings->contains(QLatin1String(passwordKey)))
            continue;
        // An entry with an empty plain value still counts as found, so its plain key is removed
        // below, but it adds nothing to the store.
        plainFound = true;
        // An empty plain value means no password; whatever the protected
        // file holds for the entry is what it has been using.
        const QString password = m_settings->value(QLatin1String(passwordKey)).toString();
        if (!password.isEmpty())
            found.insert(currentEntryKey(), password);
    }
    m_settings->endArray();
    m_settings->endGroup();
    if (!plainFound)
        return true;

    Changes moved;
    // found holds only non-empty passwords, so this set never deletes a stored password.
    moved.set = found;
    if (!updateEntryPasswords(moved))
        return false;

    SettingsFileWrite write(m_settings);
    write.beginGroup(QLatin1String(databasesGroup));
    // The editor gets the entries as they are in the file at write time and captures found by
    // copy. An entry loses its plain password and gets its mark only when that password is empty
    // or equals what was just stored.
    write.editList(QLatin1String(entriesArray), [this, found](const SettingsFileWrite::Entries &held) {
        SettingsFileWrite::Entries entries = held;
        for (SettingsFileWrite::Entry &entry : entries) {
            const auto plain = entry.constFind(QLatin1String(passwordKey));
            if (plain == entry.cend())
                continue;
            const QString password = plain.value().toString();
            // A password that is not in the store as it is here (another
            // program wrote it meanwhile) stays for the next start.
            if (!password.isEmpty() && found.value(entryKey(entry)) != password)
                continue;
            markEntry(&entry, !password.isEmpty());
        }
        return entries;
    });
    write.endGroup();
    // If this write fails, the passwords are already in the store while the settings still hold
    // their plain copies. A later call finds them again, stores nothing new, and retries the
    // settings write.
    if (!write.write()) {
        m_lastError = settingsWriteError();
        return false;
    }
    return true;
}

QString DatabasePasswordStore::settingsWriteError() const
{
    return tr("Asetustiedostoon %1 kirjoittaminen epäonnistui.").arg(m_settings->fileName());
}

QString DatabasePasswordStore::lastError() const
{
    return m_lastError;
}

bool DatabasePasswordStore::readPasswords(QJsonObject *passwords)
{
    if (!QFile::exists(fileName())) {
        *passwords = QJsonObject();
        return true;
    }
    return readPasswordFile(fileName(), passwords, &m_lastError);
}

// Errors go to the given text rather than to m_lastError, so entryPassword can try another file
// without losing this store's error.
bool DatabasePasswordStore::readPasswordFile(const QString &fileName, QJsonObject *passwords, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = tr("Salasanatiedoston %1 lukeminen epäonnistui: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        // Overwriting a damaged file would lose the passwords it still holds.
        *error = tr("Salasanatiedosto %1 on vioittunut.").arg(file.fileName());
        return false;
    }
    *passwords = document.object();
    return true;
}

bool DatabasePasswordStore::changePasswords(const std::function<void(QJsonObject *passwords)> &change)
{
    const QString target = fileName();
    const QString lockName = target + QStringLiteral(".lock");
    QLockFile lock(lockName);
    // The lock file sits beside the store and is waited for up to 10 seconds. QLockFile releases
    // it when lock goes out of scope as the function returns.
    if (!takeLockFile(&lock, lockWaitMs)) {
        m_lastError = tr("Salasanatiedoston %1 kirjoittaminen epäonnistui: %2")
                          .arg(target, lock.error() == QLockFile::LockFailedError
                                           ? tr("toinen ohjelma käsittelee sitä.")
                                           : tr("lukitustiedostoa %1 ei voi luoda.").arg(lockName));
        return false;
    }
    QJsonObject passwords;
    // Rereading under the lock bases the change on what another program may just have written, so
    // that program's change is not lost.
    if (!readPasswords(&passwords))
        return false;
    QJsonObject changed = passwords;
    change(&changed);
    // An unchanged object is not written, so a change to a missing store that adds nothing does
    // not create the file.
    if (changed == passwords)
        return true;
    return writePasswords(changed);
}

bool DatabasePasswordStore::writePasswords(const QJsonObject &passwords)
{
    const QString target = fileName();
    // QTemporaryFile creates its file with mode 0600 from the first moment,
    // so the passwords are never readable by others, not even briefly.
    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    if (!file.open()) {
        m_lastError = tr("Salasanatiedoston %1 kirjoittaminen epäonnistui: %2").arg(target, file.errorString());
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QJsonDocument(passwords).toJson(QJsonDocument::Indented);
    // A short write, a failed flush or a failed fsync stops before the rename. QTemporaryFile then
    // removes its file, and the old store stays untouched.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        m_lastError = tr("Salasanatiedoston %1 kirjoittaminen epäonnistui: %2").arg(target, file.errorString());
        return false;
    }
    file.close();
    // rename() replaces the old file in one step: a reader sees the old or
    // the new passwords, never half of them.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        m_lastError = tr("Salasanatiedoston %1 kirjoittaminen epäonnistui: %2")
                          .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Once the rename has succeeded, nothing is left under the temporary name, so auto-removal is
    // turned off.
    file.setAutoRemove(false);
    return true;
}
