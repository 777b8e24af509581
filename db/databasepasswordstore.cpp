#include "databasepasswordstore.h"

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
#include <unistd.h>

namespace {

const char databasesGroup[] = "databases";
const char entriesArray[] = "settings";
const char numberKey[] = "number";
const char passwordKey[] = "password";

QString keyFor(int number)
{
    return QString::number(number);
}

struct PlainPassword
{
    int index;
    int number;
    QString password;
};

} // namespace

DatabasePasswordStore::DatabasePasswordStore(QSettings *settings)
    : m_settings(settings)
{
}

QString DatabasePasswordStore::fileNameFor(const QString &settingsFileName)
{
    return QFileInfo(settingsFileName).absoluteFilePath() + QStringLiteral(".passwords");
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
    return passwords.value(keyFor(number)).toString();
}

bool DatabasePasswordStore::setPassword(int number, const QString &password)
{
    m_lastError.clear();
    QJsonObject passwords;
    if (!readPasswords(&passwords))
        return false;
    const QString key = keyFor(number);
    if (password.isEmpty()) {
        if (!passwords.contains(key))
            return true;
        passwords.remove(key);
    } else {
        if (passwords.value(key).toString() == password)
            return true;
        passwords.insert(key, password);
    }
    return writePasswords(passwords);
}

bool DatabasePasswordStore::replacePasswords(const QHash<int, QString> &passwords)
{
    m_lastError.clear();
    QJsonObject current;
    if (!readPasswords(&current))
        return false;
    QJsonObject wanted;
    for (auto it = passwords.cbegin(); it != passwords.cend(); ++it) {
        if (!it.value().isEmpty())
            wanted.insert(keyFor(it.key()), it.value());
    }
    if (wanted == current)
        return true;
    return writePasswords(wanted);
}

QString DatabasePasswordStore::entryPassword()
{
    const QString plain = m_settings->value(QLatin1String(passwordKey)).toString();
    if (!plain.isEmpty()) {
        m_lastError.clear();
        return plain;
    }
    return password(m_settings->value(QLatin1String(numberKey)).toInt());
}

bool DatabasePasswordStore::setEntryPassword(const QString &password)
{
    if (!setPassword(m_settings->value(QLatin1String(numberKey)).toInt(), password))
        return false;
    m_settings->remove(QLatin1String(passwordKey));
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
            found.append({i, m_settings->value(QLatin1String(numberKey)).toInt(),
                          m_settings->value(QLatin1String(passwordKey)).toString()});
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
        const QString key = keyFor(entry.number);
        if (passwords.value(key).toString() != entry.password) {
            passwords.insert(key, entry.password);
            changed = true;
        }
    }
    if (changed && !writePasswords(passwords))
        return false;

    m_settings->beginGroup(QLatin1String(databasesGroup));
    m_settings->beginWriteArray(QLatin1String(entriesArray), size);
    for (const PlainPassword &entry : qAsConst(found)) {
        m_settings->setArrayIndex(entry.index);
        m_settings->remove(QLatin1String(passwordKey));
    }
    m_settings->endArray();
    m_settings->endGroup();
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        m_lastError = tr("Asetustiedostoon %1 kirjoittaminen epäonnistui.").arg(m_settings->fileName());
        return false;
    }
    return true;
}

QString DatabasePasswordStore::lastError() const
{
    return m_lastError;
}

bool DatabasePasswordStore::readPasswords(QJsonObject *passwords)
{
    QFile file(fileName());
    if (!file.exists()) {
        *passwords = QJsonObject();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = tr("Salasanatiedoston %1 lukeminen epäonnistui: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        // Overwriting a damaged file would lose the passwords it still holds.
        m_lastError = tr("Salasanatiedosto %1 on vioittunut.").arg(file.fileName());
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
