#include "databasepasswordstore.h"

#include "db/settingsfilewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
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
const char numberKey[] = "number";
const char passwordKey[] = "password";
// The settings file (its real path) whose store got the entry's password,
// kept in the entry itself; the store is named after it.
const char storedWithKey[] = "storedWith";
// The store's name is its settings file's with this added.
const QLatin1String storeSuffix(".passwords");

QString keyFor(int number)
{
    return QString::number(number);
}

struct PlainPassword
{
    int index;
    QString key;
    QString password;
};

// Only a store of this user's own that nobody else can read is believed.
bool isPrivateFile(const QString &fileName)
{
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
    return QStringLiteral("%1 %2@%3:%4/%5").arg(number).arg(userName, host).arg(port).arg(databaseName);
}

QString DatabasePasswordStore::currentEntryKey() const
{
    return entryKey(m_settings->value(QLatin1String(numberKey)).toInt(),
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
    if (!readPasswords(&passwords))
        return QString();
    const QString key = keyFor(number);
    if (passwords.contains(key))
        return passwords.value(key).toString();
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
    QJsonObject passwords;
    if (!readPasswords(&passwords))
        return false;
    // One password for every entry of the number: the entries' own ones go.
    const QString key = keyFor(number);
    const QString prefix = key + QLatin1Char(' ');
    QJsonObject wanted;
    for (auto it = passwords.constBegin(); it != passwords.constEnd(); ++it) {
        if (it.key() != key && !it.key().startsWith(prefix))
            wanted.insert(it.key(), it.value());
    }
    if (!password.isEmpty())
        wanted.insert(key, password);
    if (wanted == passwords)
        return true;
    return writePasswords(wanted);
}

bool DatabasePasswordStore::replaceEntryPasswords(const QHash<QString, QString> &passwords)
{
    m_lastError.clear();
    QJsonObject current;
    if (!readPasswords(&current))
        return false;
    QJsonObject wanted;
    for (auto it = passwords.cbegin(); it != passwords.cend(); ++it) {
        if (!it.value().isEmpty())
            wanted.insert(it.key(), it.value());
    }
    if (wanted == current)
        return true;
    return writePasswords(wanted);
}

void DatabasePasswordStore::markEntry(SettingsFileWrite *write, bool hasPassword) const
{
    if (hasPassword)
        write->setValue(QLatin1String(storedWithKey), fileName().chopped(storeSuffix.size()));
    else
        write->remove(QLatin1String(storedWithKey));
}

QString DatabasePasswordStore::entryPassword()
{
    m_lastError.clear();
    const QString plain = m_settings->value(QLatin1String(passwordKey)).toString();
    if (!plain.isEmpty())
        return plain;
    const QString key = currentEntryKey();
    const QString numberOnly = keyFor(m_settings->value(QLatin1String(numberKey)).toInt());
    QJsonObject passwords;
    if (readPasswords(&passwords)) {
        if (passwords.contains(key))
            return passwords.value(key).toString();
        // Stored by a version that kept one password per number.
        if (passwords.contains(numberOnly))
            return passwords.value(numberOnly).toString();
    }
    const QString storedWith = m_settings->value(QLatin1String(storedWithKey)).toString();
    if (storedWith.isEmpty())
        return QString();
    const QString storedIn = fileNameFor(storedWith);
    // The settings file was moved or copied: the store it was written with
    // may still be where it was.
    QJsonObject moved;
    QString error;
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
    QJsonObject passwords;
    if (!readPasswords(&passwords))
        return false;
    const QString key = currentEntryKey();
    if (password.isEmpty())
        passwords.remove(key);
    else
        passwords.insert(key, password);
    if (!writePasswords(passwords))
        return false;
    SettingsFileWrite write(m_settings);
    markEntry(&write, !password.isEmpty());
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
    QList<PlainPassword> found;
    m_settings->beginGroup(QLatin1String(databasesGroup));
    const int size = m_settings->beginReadArray(QLatin1String(entriesArray));
    for (int i = 0; i < size; ++i) {
        m_settings->setArrayIndex(i);
        if (m_settings->contains(QLatin1String(passwordKey))) {
            found.append({i, currentEntryKey(), m_settings->value(QLatin1String(passwordKey)).toString()});
        }
    }
    m_settings->endArray();
    m_settings->endGroup();
    if (found.isEmpty())
        return true;

    QJsonObject passwords;
    if (!readPasswords(&passwords))
        return false;
    bool changed = false;
    for (const PlainPassword &entry : qAsConst(found)) {
        // An empty plain value means no password; whatever the protected
        // file holds for the entry is what it has been using.
        if (entry.password.isEmpty())
            continue;
        if (passwords.value(entry.key).toString() != entry.password) {
            passwords.insert(entry.key, entry.password);
            changed = true;
        }
    }
    if (changed && !writePasswords(passwords))
        return false;

    SettingsFileWrite write(m_settings);
    write.beginGroup(QLatin1String(databasesGroup));
    write.beginWriteArray(QLatin1String(entriesArray), size);
    for (const PlainPassword &entry : qAsConst(found)) {
        write.setArrayIndex(entry.index);
        write.remove(QLatin1String(passwordKey));
        markEntry(&write, !entry.password.isEmpty());
    }
    write.endArray();
    write.endGroup();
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
    file.setAutoRemove(false);
    return true;
}
