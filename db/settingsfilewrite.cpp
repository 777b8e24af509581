#include "settingsfilewrite.h"

#include "core/loggingcategories.h"
#include "db/filelock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <sys/stat.h>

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

// How long a write waits for another program's write of the file.
const int lockWaitMs = 30000;

// The number of quotes of an INI line's value that are not escaped.
int unescapedQuotes(const QByteArray &line)
{
    const int equals = line.indexOf('=');
    int quotes = 0;
    for (int i = equals + 1; i < line.size(); ++i) {
        if (line.at(i) == '\\')
            ++i;
        else if (line.at(i) == '"')
            ++quotes;
    }
    return quotes;
}

QString readError(const QString &fileName, const QString &reason)
{
    return QCoreApplication::translate("Registry", "Asetustiedoston %1 lukeminen epäonnistui: %2. "
                                                   "Tiedostoa ei muutettu; korjaa tai poista se.")
        .arg(QDir::toNativeSeparators(fileName), reason);
}

// Why the content of a settings file cannot be read as it was written, short
// of QSettings's own verdict; empty when it can.
QString contentProblem(const QString &fileName, const QByteArray &data)
{
    if (data.contains('\0'))
        return readError(fileName, QCoreApplication::translate("Registry", "tiedostossa on NUL-merkki"));

    // A quote left open swallows the lines after it, the rest of the company
    // list among them, into one value without any error from the reader.
    const QList<QByteArray> lines = data.split('\n');
    QByteArray line;
    int firstLineNumber = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (line.isEmpty())
            firstLineNumber = i + 1;
        line += lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        // A backslash at the end of a line continues the value on the next.
        int backslashes = 0;
        while (backslashes < line.size() && line.at(line.size() - 1 - backslashes) == '\\')
            ++backslashes;
        if (backslashes % 2 == 1 && i + 1 < lines.size()) {
            line.chop(1);
            continue;
        }
        const QByteArray trimmed = line.trimmed();
        line.clear();
        if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#') || trimmed.startsWith('['))
            continue;
        if (unescapedQuotes(trimmed) % 2 != 0) {
            return readError(fileName, QCoreApplication::translate("Registry", "rivillä %1 on pariton "
                                                                             "lainausmerkki")
                                           .arg(firstLineNumber));
        }
    }
    return QString();
}

QString formatError(const QString &fileName)
{
    return readError(fileName, QCoreApplication::translate("Registry", "tiedoston muoto on virheellinen"));
}

// Why the file at the name cannot be read: it is not a regular file or
// cannot be opened. Empty when it was read into data, or does not exist
// (then exists is false).
QString readBytes(const QString &fileName, QByteArray *data, bool *exists)
{
    struct stat status;
    *exists = true;
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0) {
        if (errno == ENOENT) {
            *exists = false;
            return QString();
        }
        return readError(fileName, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!S_ISREG(status.st_mode)) {
        return QCoreApplication::translate("Registry", "Asetustiedosto %1 ei ole tavallinen tiedosto. "
                                                       "Anna asetustiedostoksi tavallinen tiedosto.")
            .arg(QDir::toNativeSeparators(fileName));
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return readError(fileName, file.errorString());
    *data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return readError(fileName, file.errorString());
    return QString();
}

// Two lists that read the same from a settings file.
bool sameEntries(const SettingsFileWrite::Entries &left, const SettingsFileWrite::Entries &right)
{
    if (left.size() != right.size())
        return false;
    for (int i = 0; i < left.size(); ++i) {
        if (!SettingsFileWrite::sameEntry(left.at(i), right.at(i)))
            return false;
    }
    return true;
}

// The keys of a list's entries as one walk over the keys under the array
// key finds them (the settings object standing where that key is relative
// to): every reader of a list takes it this way.
struct ListKeys
{
    // The size written; -1 when there is none or it is no number.
    int writtenSize = -1;
    // The keys (relative to the array) by the number of their entry, from
    // one up to the written size.
    QMap<int, QStringList> entries;
    // The numbers of entries past the written size, which a reader never
    // sees.
    QSet<int> beyondSize;

    // Only entries that have a key are the list's: a size typed by hand (two
    // thousand million, say), or a key typed far past the others, must not
    // make a list of that many.
    QVector<int> indexes() const
    {
        QVector<int> result;
        result.reserve(entries.size());
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            result.append(it.key() - 1);
        return result;
    }
};

ListKeys listKeys(QSettings *settings, const QString &array)
{
    ListKeys list;
    settings->beginGroup(array);
    bool sized = false;
    const int size = settings->value(QStringLiteral("size")).toString().toInt(&sized);
    if (sized)
        list.writtenSize = size;
    const int entries = sized ? qMax(0, size) : 0;
    // One walk over the keys under the array, not one per entry.
    for (const QString &key : settings->allKeys()) {
        const int slash = key.indexOf(QLatin1Char('/'));
        bool isNumber = false;
        const int number = key.leftRef(slash).toInt(&isNumber);
        if (slash <= 0 || !isNumber || number < 1)
            continue;
        if (number <= entries)
            list.entries[number].append(key);
        else
            list.beyondSize.insert(number);
    }
    settings->endGroup();
    return list;
}

// A list as a settings object holds it under the array key: its entries in
// the order of their numbers, the size written and the numbers of entries
// past it.
struct HeldList
{
    SettingsFileWrite::Entries entries;
    int writtenSize = -1;
    QSet<int> beyondSize;
    // The entries stand at the numbers one to their count, with no number
    // left out between them.
    bool inPlace = true;
};

HeldList heldList(QSettings *settings, const QString &array)
{
    const ListKeys keys = listKeys(settings, array);
    HeldList list;
    list.writtenSize = keys.writtenSize;
    list.beyondSize = keys.beyondSize;
    list.inPlace = keys.entries.isEmpty() || keys.entries.lastKey() == keys.entries.size();
    list.entries.reserve(keys.entries.size());
    settings->beginGroup(array);
    for (auto it = keys.entries.cbegin(); it != keys.entries.cend(); ++it) {
        SettingsFileWrite::Entry entry;
        for (const QString &key : it.value())
            entry.insert(key.mid(key.indexOf(QLatin1Char('/')) + 1), settings->value(key));
        list.entries.append(entry);
    }
    settings->endGroup();
    return list;
}

SettingsFileWrite::Entry heldValues(QSettings *settings, const QString &group)
{
    SettingsFileWrite::Entry values;
    settings->beginGroup(group);
    for (const QString &key : settings->childKeys())
        values.insert(key, settings->value(key));
    settings->endGroup();
    return values;
}

// Makes the values under the key (relative to where the settings object
// stands) what is wanted, given what they were (none: nothing there);
// setting only the keys that differ. True when any did.
bool putValues(QSettings *settings, const QString &key, const SettingsFileWrite::Entry *was,
               const SettingsFileWrite::Entry &wanted)
{
    bool changed = false;
    settings->beginGroup(key);
    if (was) {
        for (auto it = was->cbegin(); it != was->cend(); ++it) {
            if (!wanted.contains(it.key())) {
                settings->remove(it.key());
                changed = true;
            }
        }
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const auto found = was ? was->constFind(it.key()) : SettingsFileWrite::Entry::const_iterator();
        if (!was || found == was->cend() || !SettingsFileWrite::sameValue(found.value(), it.value())) {
            settings->setValue(it.key(), it.value());
            changed = true;
        }
    }
    settings->endGroup();
    return changed;
}

// Makes the list under the array key what is wanted, setting only the keys
// that differ; true when any did.
bool putList(QSettings *settings, const QString &array, const HeldList &held,
             const SettingsFileWrite::Entries &wanted)
{
    if (!held.inPlace) {
        // Numbers left out between the entries (typed by hand): the list is
        // written anew, its entries at one to their count.
        settings->remove(array);
        settings->beginGroup(array);
        for (int i = 0; i < wanted.size(); ++i)
            putValues(settings, QString::number(i + 1), nullptr, wanted.at(i));
        settings->setValue(QStringLiteral("size"), int(wanted.size()));
        settings->endGroup();
        return true;
    }
    bool changed = false;
    settings->beginGroup(array);
    for (int i = 0; i < wanted.size(); ++i) {
        const QString entryKey = QString::number(i + 1);
        const SettingsFileWrite::Entry *was = i < held.entries.size() ? &held.entries.at(i) : nullptr;
        // Keys left past the end by an older writer must not join an entry
        // that now takes their place.
        if (!was && held.beyondSize.contains(i + 1)) {
            settings->remove(entryKey);
            changed = true;
        }
        changed |= putValues(settings, entryKey, was, wanted.at(i));
    }
    for (int i = wanted.size(); i < held.entries.size(); ++i) {
        settings->remove(QString::number(i + 1));
        changed = true;
    }
    for (const int number : held.beyondSize) {
        if (number > wanted.size()) {
            settings->remove(QString::number(number));
            changed = true;
        }
    }
    // Also a size that differs from the entries only as written (typed by
    // hand) becomes the list's true size; a list that is not there and
    // stays empty gets none.
    const bool absent = held.writtenSize < 0 && held.entries.isEmpty() && held.beyondSize.isEmpty();
    if (held.writtenSize != wanted.size() && !(absent && wanted.isEmpty())) {
        settings->setValue(QStringLiteral("size"), int(wanted.size()));
        changed = true;
    }
    settings->endGroup();
    return changed;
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

void SettingsFileWrite::editList(const QString &array, ListEdit edit)
{
    m_edits.append({keyFor(array), std::move(edit), ValuesEdit()});
}

void SettingsFileWrite::editValues(const QString &group, ValuesEdit edit)
{
    m_edits.append({keyFor(group), ListEdit(), std::move(edit)});
}

QStringList SettingsFileWrite::programKeysUnder(const QString &key) const
{
    if (key.isEmpty())
        return m_settings->allKeys();
    QStringList keys;
    if (m_settings->contains(key))
        keys.append(key);
    m_settings->beginGroup(key);
    const QStringList under = m_settings->allKeys();
    m_settings->endGroup();
    for (const QString &child : under)
        keys.append(key + QLatin1Char('/') + child);
    return keys;
}

QVector<SettingsFileWrite::Change> SettingsFileWrite::plainChanges() const
{
    // What the steps make of the keys they touch, in their order; no value
    // means the key is to be gone. A key that only the file holds (another
    // program wrote it) is not this program's to remove.
    std::map<QString, std::optional<QVariant>> wanted;
    for (const Step &step : m_steps) {
        if (!step.remove) {
            wanted[step.key] = step.value;
            continue;
        }
        for (const QString &key : programKeysUnder(step.key))
            wanted[key] = std::nullopt;
        for (auto &entry : wanted) {
            if (isUnder(entry.first, step.key))
                entry.second = std::nullopt;
        }
    }

    QVector<Change> changes;
    for (const auto &entry : wanted) {
        const bool present = m_settings->contains(entry.first);
        if (!entry.second) {
            if (present)
                changes.append({entry.first, true, QVariant()});
        } else if (!present || !sameValue(m_settings->value(entry.first), *entry.second)) {
            changes.append({entry.first, false, *entry.second});
        }
    }
    return changes;
}

SettingsFileWrite::Entries SettingsFileWrite::programEntries(const QString &array) const
{
    return heldList(m_settings, array).entries;
}

SettingsFileWrite::Entry SettingsFileWrite::programValues(const QString &group) const
{
    return heldValues(m_settings, group);
}

bool SettingsFileWrite::changesProgramView(const EditStep &step) const
{
    if (step.list) {
        const Entries read = programEntries(step.key);
        return !sameEntries(step.list(read), read);
    }
    const Entry read = programValues(step.key);
    return !sameEntry(step.values(read), read);
}

void SettingsFileWrite::fail(const QString &reason) const
{
    qCWarning(logUi).noquote() << QStringLiteral("Asetustiedostoon %1 kirjoittaminen epäonnistui.")
                                      .arg(QDir::toNativeSeparators(fileName()));
    if (!reason.isEmpty())
        qCWarning(logUi).noquote() << reason;
}

void SettingsFileWrite::whileLocked(std::function<void()> step)
{
    m_lockedSteps.append(std::move(step));
}

QString SettingsFileWrite::lastFileProblem() const
{
    return m_fileProblem;
}

bool SettingsFileWrite::write()
{
    m_fileProblem.clear();
    if (m_steps.isEmpty() && m_edits.isEmpty() && m_lockedSteps.isEmpty())
        return true;
    // Nothing changed against what the program read: the file is not even
    // read.
    const QVector<Change> changes = plainChanges();
    // Every edit runs on the program's view, in turn: a later one may take
    // what an earlier one decided.
    bool edits = false;
    for (const EditStep &step : qAsConst(m_edits))
        edits |= changesProgramView(step);
    // Steps that must run under the lock take it, also for nothing to write.
    if (changes.isEmpty() && !edits && m_lockedSteps.isEmpty())
        return true;
    // Values set into the settings object directly wait there for its next
    // sync, which would put them over this write: they go into the file
    // first. A file that cannot be read as written is not read at all.
    QByteArray checked;
    {
        bool exists = false;
        if (readBytes(fileName(), &checked, &exists).isEmpty() && contentProblem(fileName(), checked).isEmpty())
            m_settings->sync();
        else
            checked.clear();
    }

    // The lock file that QSettings takes for its own writes of the file:
    // another program's write is never lost between reading and renaming.
    // As QSettings does, the file's folder is made when it is missing.
    const QString folder = QFileInfo(fileName()).absolutePath();
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    // Beside the file itself: programs that reach it through a link and by
    // its own name take the same lock.
    const QString real = QFileInfo(fileName()).canonicalFilePath();
    QLockFile lock((real.isEmpty() ? fileName() : real) + QStringLiteral(".lock"));
    if (!takeLockFile(&lock, lockWaitMs)) {
        fail(lock.error() == QLockFile::LockFailedError
                 ? QCoreApplication::translate("SettingsFileWrite", "Toinen ohjelma kirjoittaa asetustiedostoa.")
                 : QString());
        return false;
    }
    bool readable = false;
    const bool written = writeLocked(changes, checked, &readable);
    if (written) {
        for (const std::function<void()> &step : qAsConst(m_lockedSteps))
            step();
    }
    lock.unlock();
    // The program goes on with what the file holds, whatever the outcome;
    // a file it cannot read as written is not read at all. Outside the
    // lock: the settings object takes it too, to write what was set into
    // it directly.
    if (readable)
        m_settings->sync();
    return written;
}

bool SettingsFileWrite::writeLocked(const QVector<Change> &changes, const QByteArray &checked, bool *readable)
{
    const QString name = fileName();
    QByteArray data;
    bool exists = false;
    QString problem = readBytes(name, &data, &exists);
    if (!problem.isEmpty()) {
        fail(problem);
        return false;
    }
    // Unchanged since it was checked before the lock: not checked again.
    if (data != checked || checked.isEmpty())
        problem = contentProblem(name, data);
    if (!problem.isEmpty()) {
        // Left as it is: a file misread would be written back folded.
        m_fileProblem = problem;
        fail(problem);
        return false;
    }
    *readable = true;

    // The file as it is now, in a copy of its own: a second settings object
    // on the file itself would share the program's view of it. QSettings
    // changes only the keys set or removed and writes the rest as it read
    // them.
    QTemporaryDir folder;
    QFile copyFile(folder.filePath(QStringLiteral("settings.ini")));
    if (!folder.isValid() || !copyFile.open(QIODevice::WriteOnly) || copyFile.write(data) != data.size()
        || !copyFile.flush()) {
        fail(copyFile.errorString());
        return false;
    }
    copyFile.close();
    bool changed = false;
    {
        QSettings copy(copyFile.fileName(), m_settings->format());
        copy.setIniCodec(m_settings->iniCodec());
        const QString base = m_settings->group();
        if (!base.isEmpty())
            copy.beginGroup(base);
        for (const Change &change : changes) {
            if (change.remove) {
                if (copy.contains(change.key)) {
                    copy.remove(change.key);
                    changed = true;
                }
            } else if (!copy.contains(change.key) || !sameValue(copy.value(change.key), change.value)) {
                copy.setValue(change.key, change.value);
                changed = true;
            }
        }
        // Every edit runs again, in turn, on what the file holds.
        for (const EditStep &step : qAsConst(m_edits)) {
            if (step.values) {
                const Entry values = heldValues(&copy, step.key);
                changed |= putValues(&copy, step.key, &values, step.values(values));
                continue;
            }
            const HeldList held = heldList(&copy, step.key);
            const Entries wanted = step.list(held.entries);
            // A list written with a size other than its entries gets its
            // true size with the write, but that alone writes no file: a
            // program that only reads the list leaves the file as it is.
            const bool listChanged = !sameEntries(wanted, held.entries) || !held.beyondSize.isEmpty();
            const bool put = putList(&copy, step.key, held, wanted);
            changed |= listChanged && put;
        }
        if (!base.isEmpty())
            copy.endGroup();
        if (!changed)
            return true;
        copy.sync();
        // Also a part of the file that QSettings parses only now, to write
        // it, must read as written.
        if (copy.status() != QSettings::NoError) {
            if (copy.status() == QSettings::FormatError)
                m_fileProblem = formatError(name);
            fail(m_fileProblem);
            return false;
        }
    }
    if (!copyFile.open(QIODevice::ReadOnly)) {
        fail(copyFile.errorString());
        return false;
    }
    const QByteArray bytes = copyFile.readAll();
    copyFile.close();

    // Written beside the file and renamed into place; a link is followed
    // and the file keeps its mode.
    QSaveFile file(name);
    const QDateTime before = exists ? QFileInfo(name).lastModified() : QDateTime();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        fail(file.errorString());
        file.cancelWriting();
        return false;
    }
    // A program notices another's write by the file's size and time, to the
    // millisecond: a file of the same size written within the same
    // millisecond must still read as new.
    if (before.isValid()) {
        const QDateTime written = file.fileTime(QFileDevice::FileModificationTime);
        if (written.isValid() && written <= before)
            file.setFileTime(before.addMSecs(1), QFileDevice::FileModificationTime);
    }
    if (!file.commit()) {
        fail(file.errorString());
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

bool SettingsFileWrite::sameEntry(const Entry &stored, const Entry &wanted)
{
    if (stored.size() != wanted.size())
        return false;
    for (auto it = stored.cbegin(), other = wanted.cbegin(); it != stored.cend(); ++it, ++other) {
        if (it.key() != other.key() || !sameValue(it.value(), other.value()))
            return false;
    }
    return true;
}

QVector<int> SettingsFileWrite::listIndexes(QSettings *settings, const QString &array)
{
    return listKeys(settings, array).indexes();
}

QString SettingsFileWrite::fileProblem(const QString &fileName)
{
    QByteArray data;
    bool exists = false;
    QString problem = readBytes(fileName, &data, &exists);
    if (!problem.isEmpty() || !exists)
        return problem;
    problem = contentProblem(fileName, data);
    if (!problem.isEmpty())
        return problem;
    const QSettings probe(fileName, QSettings::IniFormat);
    if (probe.status() != QSettings::NoError)
        return formatError(fileName);
    return QString();
}
