#include "storedsearches.h"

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
    if (!folder.isValid() || !QFile::copy(fileName, copy)) {
        qWarning().noquote() << "cannot copy" << fileName;
        return {};
    }
    QSettings file(copy, QSettings::IniFormat);
    file.beginGroup(QLatin1String(searchGroup));
    const int size = file.beginReadArray(QLatin1String(searchArray));
    QList<Entry> entries;
    for (int i = 0; i < size; ++i) {
        file.setArrayIndex(i);
        Entry entry;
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
    // Beside the file, under a name of its own each time, so that QSettings
    // keeps it apart from the program's view of the file and from the
    // earlier writes.
    static int writes = 0;
    const QString written = fileName + QStringLiteral(".other%1").arg(++writes);
    if (QFileInfo::exists(fileName) && !QFile::copy(fileName, written)) {
        qWarning().noquote() << "cannot copy" << fileName;
        return false;
    }
    {
        QSettings file(written, QSettings::IniFormat);
        file.beginGroup(QLatin1String(searchGroup));
        file.remove(QLatin1String(searchArray));
        file.beginWriteArray(QLatin1String(searchArray), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            file.setArrayIndex(i);
            for (auto it = entries.at(i).cbegin(); it != entries.at(i).cend(); ++it)
                file.setValue(it.key(), it.value());
        }
        file.endArray();
        file.endGroup();
        file.sync();
        if (file.status() != QSettings::NoError) {
            qWarning().noquote() << "cannot write" << written;
            return false;
        }
    }
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(fileName).constData()) != 0) {
        qWarning().noquote() << "cannot rename" << written << "to" << fileName;
        return false;
    }
    return true;
}

QList<Entry> chosen(const QList<Entry> &held, const Entry &entry)
{
    QList<Entry> entries{entry};
    for (const Entry &other : held) {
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
        for (auto it = entry.cbegin(); it != entry.cend(); ++it)
            fields << it.key() + QLatin1Char('=') + it.value().toString();
        texts << fields.join(QLatin1Char(' '));
    }
    return QLatin1Char('[') + texts.join(QStringLiteral("] [")) + QLatin1Char(']');
}

} // namespace StoredSearches
