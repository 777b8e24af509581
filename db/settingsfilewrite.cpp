#include "settingsfilewrite.h"

#include "core/loggingcategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMap>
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

QVector<SettingsFileWrite::Difference> SettingsFileWrite::differences(const QMap<QString, QVariant> &held,
                                                                      const QMap<QString, QVariant> &read) const
{
    // What the steps make of the keys they touch, in their order; no value
    // means the key is to be gone.
    std::map<QString, std::optional<QVariant>> wanted;
    for (const Step &step : m_steps) {
        if (!step.remove) {
            wanted[step.key] = step.value;
            continue;
        }
        for (const QMap<QString, QVariant> *values : {&held, &read}) {
            for (auto it = values->cbegin(); it != values->cend(); ++it) {
                if (isUnder(it.key(), step.key))
                    wanted[it.key()] = std::nullopt;
            }
        }
        for (auto &entry : wanted) {
            if (isUnder(entry.first, step.key))
                entry.second = std::nullopt;
        }
    }

    const auto same = [](const QMap<QString, QVariant> &values, const QString &key,
                         const std::optional<QVariant> &value) {
        const auto found = values.constFind(key);
        if (!value)
            return found == values.cend();
        return found != values.cend() && sameValue(found.value(), *value);
    };
    QVector<Difference> differences;
    for (const auto &entry : wanted) {
        // A value this program leaves as it read it keeps what the file
        // holds, another program's change too; one already in the file is
        // not written again.
        if (same(read, entry.first, entry.second) || same(held, entry.first, entry.second))
            continue;
        Difference difference;
        difference.key = entry.first;
        difference.remove = !entry.second;
        if (entry.second)
            difference.value = *entry.second;
        differences.append(difference);
    }
    return differences;
}

QMap<QString, QVariant> SettingsFileWrite::programValues() const
{
    QMap<QString, QVariant> values;
    for (const QString &key : m_settings->allKeys())
        values.insert(key, m_settings->value(key));
    return values;
}

bool SettingsFileWrite::readFile(QMap<QString, QVariant> *values) const
{
    const QString name = m_settings->fileName();
    if (!QFileInfo::exists(name))
        return true;
    // Read from a copy: a second settings object on the file itself would
    // share the program's view of it instead of reading what it holds.
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    const QString copy = folder.filePath(QStringLiteral("settings.ini"));
    if (!QFile::copy(name, copy))
        return false;
    QSettings file(copy, m_settings->format());
    file.setIniCodec(m_settings->iniCodec());
    if (file.status() != QSettings::NoError)
        return false;
    // Keys as the program's settings object names them where it stands.
    const QString base = m_settings->group();
    if (!base.isEmpty())
        file.beginGroup(base);
    for (const QString &key : file.allKeys())
        values->insert(key, file.value(key));
    return true;
}

bool SettingsFileWrite::write()
{
    if (m_steps.isEmpty())
        return true;
    const QMap<QString, QVariant> read = programValues();
    // Nothing changed against what the program read: the file is not even
    // read.
    if (differences(read, read).isEmpty())
        return true;
    QMap<QString, QVariant> held;
    // A file that cannot be read now is taken to hold what the program read.
    const bool fromFile = readFile(&held);
    QVector<Difference> changes = differences(fromFile ? held : read, read);
    if (changes.isEmpty())
        return true;
    // The program's view as the file holds it, also what another program
    // wrote since: a key that it added can then be removed here.
    if (fromFile) {
        m_settings->sync();
        forgetLaterSync();
    }
    for (Difference &change : changes) {
        change.existed = m_settings->contains(change.key);
        if (change.existed)
            change.old = m_settings->value(change.key);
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
    for (const Difference &change : qAsConst(changes)) {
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
    if (!QFileInfo::exists(m_settings->fileName()))
        return false;
    QMap<QString, QVariant> held;
    if (!readFile(&held))
        return false;
    for (const Difference &change : written) {
        const auto found = held.constFind(change.key);
        if (change.remove ? found != held.cend()
                          : found == held.cend() || !sameValue(found.value(), change.value))
            return false;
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
