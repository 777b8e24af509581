/*
 * Reads and writes the settings file's list of remembered searches and builds the lists that tests
 * expect. read() copies the file and reads only the copy. writeAsOtherProgram() hands the write to
 * the shared helper. chosen() and text() work only on lists in memory.
 */
#include "storedsearches.h"

#include "tests/support/otherprogramwrite.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

namespace StoredSearches {

namespace {

const char searchGroup[] = "search";
const char searchArray[] = "databases";

} // namespace

QList<Entry> read(const QString &fileName)
{
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("copy.conf"));
    // A temporary folder that could not be made, or a file that could not be copied, gives an
    // empty list with a warning.
    if (!folder.isValid() || !QFile::copy(fileName, copy)) {
        qWarning().noquote() << "cannot copy" << fileName;
        return {};
    }
    QSettings file(copy, QSettings::IniFormat);
    file.beginGroup(QLatin1String(searchGroup));
    // The array is read inside the group; a missing array has size 0 and gives an empty list.
    const int size = file.beginReadArray(QLatin1String(searchArray));
    QList<Entry> entries;
    for (int i = 0; i < size; ++i) {
        file.setArrayIndex(i);
        Entry entry;
        // After setArrayIndex, the current group includes the index, so the keys come back as
        // "number" rather than "1/number".
        for (const QString &key : file.allKeys())
            entry.insert(key, file.value(key).toString());
        entries << entry;
    }
    file.endArray();
    file.endGroup();
    return entries;
}

bool writeAsOtherProgram(const QString &fileName, const QList<Entry> &entries)
{
    return ::writeAsOtherProgram(fileName, [&entries](QSettings &file) {
        file.beginGroup(QLatin1String(searchGroup));
        ::writeList(file, QLatin1String(searchArray), entries);
        file.endGroup();
    });
}

QList<Entry> chosen(const QList<Entry> &held, const Entry &entry)
{
    QList<Entry> entries{entry};
    for (const Entry &other : held) {
        // Entries are matched on their "number" values compared as QVariants. For example, held
        // [1, 2, 3] with entry 2 gives [2, 1, 3], and any duplicate of number 2 is dropped.
        if (other.value(QStringLiteral("number")) != entry.value(QStringLiteral("number")))
            entries << other;
    }
    return entries;
}

QString text(const QList<Entry> &entries)
{
    QStringList texts;
    for (const Entry &entry : entries) {
        QStringList fields;
        // QVariantMap iterates its keys in sorted order, so the text does not depend on the order
        // of insertion. For example, {number:1, name:A} gives "name=A number=1"; two such entries
        // give "[name=A number=1] [name=B number=2]", and an empty list gives "[]".
        for (auto it = entry.cbegin(); it != entry.cend(); ++it)
            fields << it.key() + QLatin1Char('=') + it.value().toString();
        texts << fields.join(QLatin1Char(' '));
    }
    return QLatin1Char('[') + texts.join(QStringLiteral("] [")) + QLatin1Char(']');
}

} // namespace StoredSearches
