/*
 * Simulates a second program changing a settings file while this process also uses it.
 * writeAsOtherProgram and writeBytesAsOtherProgram each write a complete new file under another
 * name and rename it over the target, so the target ends up with a new inode. writeList and
 * removeListEntries are meant to be called inside the change callback, and each rewrites a
 * QSettings array whole.
 */
#include "tests/support/otherprogramwrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtDebug>

#include <cstdio>

bool writeAsOtherProgram(const QString &fileName, const std::function<void(QSettings &)> &change, QTextCodec *codec)
{
    // The temporary folder sits beside the target, so the final rename stays within one file
    // system. The folder and anything left in it are removed when the function returns.
    QTemporaryDir folder(QFileInfo(fileName).absolutePath() + QStringLiteral("/other-XXXXXX"));
    const QString copy = folder.filePath(QFileInfo(fileName).fileName());
    // When there is no file to copy, the settings object starts from an empty file.
    if (!folder.isValid() || (QFileInfo::exists(fileName) && !QFile::copy(fileName, copy))) {
        qWarning().noquote() << "cannot copy" << fileName;
        return false;
    }
    {
        // Lives in its own block so the object is destroyed after sync() and before the rename
        // moves its file.
        QSettings other(copy, QSettings::IniFormat);
        if (codec)
            other.setIniCodec(codec);
        change(other);
        other.sync();
        if (other.status() != QSettings::NoError) {
            qWarning().noquote() << "cannot write" << copy;
            return false;
        }
    }
    // std::rename replaces the target in one step, so a reader sees either the old file or the new
    // one.
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(fileName).constData()) != 0) {
        qWarning().noquote() << "cannot rename" << copy << "to" << fileName;
        return false;
    }
    return true;
}

void writeList(QSettings &settings, const QString &array, const QList<QVariantMap> &entries)
{
    // Without this, old entries past the new size would survive: three old entries and two new
    // ones would leave the third behind.
    settings.remove(array);
    settings.beginWriteArray(array, entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        settings.setArrayIndex(i);
        for (auto it = entries.at(i).cbegin(); it != entries.at(i).cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    settings.endArray();
}

void removeListEntries(QSettings &settings, const QString &array, int number)
{
    QList<QVariantMap> kept;
    // Within each index, allKeys() lists only that entry's fields.
    const int size = settings.beginReadArray(array);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        QVariantMap entry;
        for (const QString &key : settings.allKeys())
            entry.insert(key, settings.value(key));
        // An entry without a number field reads as 0, so a number of 0 also drops entries that
        // have none.
        if (entry.value(QStringLiteral("number")).toInt() != number)
            kept << entry;
    }
    settings.endArray();
    // The kept entries are renumbered from the start. For example, numbers 1, 2, 1 with number 1
    // leave one entry, stored at the first index.
    writeList(settings, array, kept);
}

bool writeBytesAsOtherProgram(const QString &fileName, const QByteArray &contents)
{
    const QString other = fileName + QStringLiteral(".other");
    QFile file(other);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.flush()) {
        qWarning().noquote() << "cannot write" << other;
        return false;
    }
    // Closed before the rename so the written bytes are in the file that the name then points to.
    file.close();
    if (std::rename(QFile::encodeName(other).constData(), QFile::encodeName(fileName).constData()) != 0) {
        qWarning().noquote() << "cannot rename" << other;
        return false;
    }
    return true;
}
