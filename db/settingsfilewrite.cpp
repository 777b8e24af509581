#include "settingsfilewrite.h"

#include "core/loggingcategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <map>
#include <optional>

namespace {

// Keys as QSettings takes them: no empty parts.
QString normalizedKey(const QString &key)
{
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

QString joinedKey(const QString &prefix, const QString &key)
{
    if (prefix.isEmpty())
        return key;
    if (key.isEmpty())
        return prefix;
    return prefix + QLatin1Char('/') + key;
}

bool isUnder(const QString &key, const QString &prefix)
{
    return prefix.isEmpty() || key == prefix
           || (key.startsWith(prefix) && key.at(prefix.size()) == QLatin1Char('/'));
}

// A value in the form it takes once written and read back: numbers and
// flags are written as their text, a list of one text as that text.
QVariant writtenForm(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList: {
        const QStringList list = value.toStringList();
        if (list.isEmpty())
            return QVariant();
        if (list.size() == 1)
            return list.first();
        return list;
    }
    default:
        return value;
    }
}

} // namespace

SettingsFileWrite::SettingsFileWrite(QSettings *settings)
    : m_settings(settings)
{
}

SettingsFileWrite::~SettingsFileWrite() = default;

void SettingsFileWrite::beginGroup(const QString &prefix)
{
    Level level;
    level.prefix = normalizedKey(prefix);
    m_levels.append(level);
}

void SettingsFileWrite::endGroup()
{
    if (!m_levels.isEmpty())
        m_levels.removeLast();
}

void SettingsFileWrite::beginWriteArray(const QString &prefix, int size)
{
    Level level;
    level.prefix = normalizedKey(prefix);
    level.array = true;
    // Without a size given, the largest index used becomes the size.
    level.largestNumber = size < 0 ? 0 : -1;
    m_levels.append(level);
    if (size < 0)
        remove(QStringLiteral("size"));
    else
        setValue(QStringLiteral("size"), size);
}

void SettingsFileWrite::setArrayIndex(int index)
{
    if (m_levels.isEmpty() || !m_levels.last().array)
        return;
    Level &level = m_levels.last();
    // An array's entries are numbered from one in the file.
    level.number = qMax(index, 0) + 1;
    if (level.largestNumber != -1)
        level.largestNumber = qMax(level.largestNumber, level.number);
}

void SettingsFileWrite::endArray()
{
    if (m_levels.isEmpty() || !m_levels.last().array)
        return;
    const Level level = m_levels.takeLast();
    if (level.largestNumber != -1)
        setValue(level.prefix + QStringLiteral("/size"), level.largestNumber);
}

QString SettingsFileWrite::currentPrefix() const
{
    QString prefix;
    for (const Level &level : m_levels) {
        prefix = joinedKey(prefix, level.prefix);
        if (level.number > 0)
            prefix += QLatin1Char('/') + QString::number(level.number);
    }
    return prefix;
}

QString SettingsFileWrite::keyFor(const QString &key) const
{
    return joinedKey(currentPrefix(), normalizedKey(key));
}

void SettingsFileWrite::setValue(const QString &key, const QVariant &value)
{
    m_steps.append({false, keyFor(key), value});
}

void SettingsFileWrite::remove(const QString &key)
{
    m_steps.append({true, keyFor(key), QVariant()});
}

QVector<SettingsFileWrite::Difference> SettingsFileWrite::differences() const
{
    // What the steps make of the keys they touch, in their order; no value
    // means the key is to be gone.
    std::map<QString, std::optional<QVariant>> wanted;
    QStringList existing;
    bool existingRead = false;
    for (const Step &step : m_steps) {
        if (!step.remove) {
            wanted[step.key] = step.value;
            continue;
        }
        if (!existingRead) {
            existing = m_settings->allKeys();
            existingRead = true;
        }
        for (const QString &key : qAsConst(existing)) {
            if (isUnder(key, step.key))
                wanted[key] = std::nullopt;
        }
        for (auto &entry : wanted) {
            if (isUnder(entry.first, step.key))
                entry.second = std::nullopt;
        }
    }

    QVector<Difference> differences;
    for (const auto &entry : wanted) {
        Difference difference;
        difference.key = entry.first;
        difference.existed = m_settings->contains(entry.first);
        if (difference.existed)
            difference.old = m_settings->value(entry.first);
        if (!entry.second) {
            if (!difference.existed)
                continue;
            difference.remove = true;
        } else {
            if (difference.existed && sameValue(difference.old, *entry.second))
                continue;
            difference.value = *entry.second;
        }
        differences.append(difference);
    }
    return differences;
}

bool SettingsFileWrite::hasChanges() const
{
    return !differences().isEmpty();
}

bool SettingsFileWrite::write()
{
    const QVector<Difference> changes = differences();
    if (changes.isEmpty())
        return true;
    for (const Difference &change : changes) {
        if (change.remove)
            m_settings->remove(change.key);
        else
            m_settings->setValue(change.key, change.value);
    }
    m_settings->sync();
    forgetLaterSync();
    if (fileHolds(changes))
        return true;

    qCWarning(logUi).noquote() << QStringLiteral("Asetustiedostoon %1 kirjoittaminen epäonnistui.")
                                      .arg(QDir::toNativeSeparators(fileName()));
    // The values as they were: the failed change is neither used nor
    // written by a later write.
    for (const Difference &change : changes) {
        if (change.existed)
            m_settings->setValue(change.key, change.old);
        else
            m_settings->remove(change.key);
    }
    forgetLaterSync();
    return false;
}

void SettingsFileWrite::forgetLaterSync()
{
    // A value set makes QSettings sync again from the event loop. That sync
    // would only read the file anew, and a file that cannot be read then (a
    // folder in its place) leaves the settings object with no values at
    // all, which the next write would store. Every write syncs for itself.
    QCoreApplication::removePostedEvents(m_settings, QEvent::UpdateRequest);
}

bool SettingsFileWrite::fileHolds(const QVector<Difference> &written) const
{
    const QString base = m_settings->group();
    const QString name = m_settings->fileName();
    if (!QFile::exists(name)) {
        for (const Difference &change : written) {
            if (!change.remove)
                return false;
        }
        return true;
    }
    // Read from a copy: a second settings object on the file itself would
    // share the program's view of it instead of reading what is written.
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    const QString copy = folder.filePath(QStringLiteral("settings.ini"));
    if (!QFile::copy(name, copy))
        return false;
    QSettings check(copy, m_settings->format());
    check.setIniCodec(m_settings->iniCodec());
    if (check.status() != QSettings::NoError)
        return false;
    for (const Difference &change : written) {
        const QString key = joinedKey(base, change.key);
        if (change.remove) {
            if (check.contains(key))
                return false;
        } else if (!check.contains(key) || !sameValue(check.value(key), change.value)) {
            return false;
        }
    }
    return true;
}

QString SettingsFileWrite::fileName() const
{
    return m_settings->fileName();
}

bool SettingsFileWrite::sameValue(const QVariant &stored, const QVariant &wanted)
{
    const QVariant left = writtenForm(stored);
    const QVariant right = writtenForm(wanted);
    return left.userType() == right.userType() && left == right;
}
