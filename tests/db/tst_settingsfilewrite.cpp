#include "db/filelock.h"
#include "db/settingsfilewrite.h"
#include "tests/support/filestate.h"
#include "tests/support/otherprogramwrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &fileName, const QByteArray &data)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), qint64(data.size()));
}

QStringList warnings;

void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warnings.append(message);
}

// Names a list entry by its fields, for comparing lists.
QStringList entryNames(const SettingsFileWrite::Entries &entries)
{
    QStringList names;
    for (const SettingsFileWrite::Entry &entry : entries)
        names.append(entry.value(QStringLiteral("number")).toString() + QLatin1Char(':')
                     + entry.value(QStringLiteral("name")).toString());
    return names;
}

QStringList storedNames(const QString &fileName)
{
    const QString copy = fileName + QStringLiteral(".read");
    QFile::remove(copy);
    if (!QFile::copy(fileName, copy))
        return {QStringLiteral("(unreadable)")};
    QSettings settings(copy, QSettings::IniFormat);
    QStringList names;
    const int size = settings.beginReadArray(QStringLiteral("databases/settings"));
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        names.append(settings.value(QStringLiteral("number")).toString() + QLatin1Char(':')
                     + settings.value(QStringLiteral("name")).toString());
    }
    settings.endArray();
    QFile::remove(copy);
    return names;
}

// The company list as every reader takes it, the settings object standing
// in its group.
QStringList readNames(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("databases"));
    const QVector<int> entries = SettingsFileWrite::listIndexes(&settings, QStringLiteral("settings"));
    settings.beginReadArray(QStringLiteral("settings"));
    QStringList names;
    for (const int i : entries) {
        settings.setArrayIndex(i);
        names.append(settings.value(QStringLiteral("number")).toString() + QLatin1Char(':')
                     + settings.value(QStringLiteral("name")).toString());
    }
    settings.endArray();
    settings.endGroup();
    return names;
}

// One of several programs writing the file at once: its own key and a key
// they share, in turns.
const char writerArgument[] = "--write-in-turns";

int writeInTurns(const QString &fileName, const QString &name, int turns)
{
    QSettings settings(fileName, QSettings::IniFormat);
    for (int turn = 0; turn < turns; ++turn) {
        SettingsFileWrite write(&settings);
        write.setValue(QStringLiteral("own/%1/%2").arg(name).arg(turn), turn);
        write.setValue(QStringLiteral("shared/last"), QStringLiteral("%1 %2").arg(name).arg(turn));
        if (!write.write())
            return 1;
    }
    return 0;
}

// Another program that writes a key as soon as this program's write lets go
// of the file's lock. It holds the lock that QSettings takes for its own
// writes through the link from the start, and lets go of it only once its
// write is in the file: a settings object on the link that has a value of
// its own to write waits for it. It says "ready" once it holds that lock,
// waits for a line saying that the program's write holds the file's lock,
// and says what it found under the key before writing its own value.
const char afterReleaseArgument[] = "--write-after-release";

int writeAfterRelease(const QString &real, const QString &link, const QString &key, const QString &value)
{
    QFile output;
    QFile input;
    if (!output.open(stdout, QIODevice::WriteOnly) || !input.open(stdin, QIODevice::ReadOnly))
        return 1;
    QLockFile linkLock(link + QStringLiteral(".lock"));
    if (!linkLock.tryLock(0))
        return 2;
    output.write("ready\n");
    output.flush();
    if (input.readLine().trimmed() != "go")
        return 3;
    QLockFile lock(real + QStringLiteral(".lock"));
    if (!takeLockFile(&lock, 60000))
        return 4;
    QString found;
    const bool written = writeAsOtherProgram(real, [&](QSettings &other) {
        found = other.value(key).toString();
        other.setValue(key, value);
    });
    lock.unlock();
    linkLock.unlock();
    output.write(found.toUtf8() + '\n');
    output.flush();
    return written ? 0 : 5;
}

} // namespace

class tst_SettingsFileWrite : public QObject
{
    Q_OBJECT

private slots:
    void sameValueLeavesFileUntouched_data();
    void sameValueLeavesFileUntouched();
    void writesOnlyWhatDiffers();
    void keepsWhatAnotherProgramWrote_data();
    void keepsWhatAnotherProgramWrote();
    void arrays();
    void relativeToWhereSettingsStand();
    void eachWriteJudgedByItsOwnOutcome();
    void nonAsciiTextKeepsTheFilesCodec();
    void valuesKeptWhileFileCannotBeRead();
    void failedWriteLeavesNothingPending();
    void fileUnreadableAsWrittenLeftUntouched_data();
    void fileUnreadableAsWrittenLeftUntouched();
    void failedWriteIsLogged();
    void listEditedEntryByEntry_data();
    void listEditedEntryByEntry();
    void groupValuesFromTheListsDecision();
    void listSizeTypedByHand();
    void listSizeAsReadersTakeIt_data();
    void listSizeAsReadersTakeIt();
    void writeGivesTheListItsTrueSize_data();
    void writeGivesTheListItsTrueSize();
    void programsWritingAtOnce();
    void linkAndModeKept();
    void newFileRenamedIntoPlace();
    void otherProgramWritesRightAfterTheRelease();
    void fullDiskLeavesFileWhole();
};

void tst_SettingsFileWrite::sameValueLeavesFileUntouched_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("changes");

    // As a file written by an earlier run holds them: text, read back as text.
    QTest::newRow("number") << QByteArray("[a]\nsort=2\n") << "a/sort" << QVariant(2) << false;
    QTest::newRow("other number") << QByteArray("[a]\nsort=2\n") << "a/sort" << QVariant(3) << true;
    QTest::newRow("flag") << QByteArray("[a]\nhidden=true\n") << "a/hidden" << QVariant(true) << false;
    QTest::newRow("other flag") << QByteArray("[a]\nhidden=true\n") << "a/hidden" << QVariant(false) << true;
    QTest::newRow("decimal") << QByteArray("[a]\nheight=17.5\n") << "a/height" << QVariant(17.5) << false;
    QTest::newRow("text") << QByteArray("[a]\nname=Oy\n") << "a/name" << QVariant(QStringLiteral("Oy")) << false;
    QTest::newRow("empty text") << QByteArray("[a]\nname=\n") << "a/name" << QVariant(QString()) << false;
    QTest::newRow("text for a missing key")
        << QByteArray("[a]\nname=\n") << "a/other" << QVariant(QString()) << true;
    QTest::newRow("text as number") << QByteArray("[a]\nname=5\n") << "a/name" << QVariant(QStringLiteral("5"))
                                    << false;
    QTest::newRow("bytes") << QByteArray("[a]\ngeometry=@ByteArray(\\x1\\x2xyz)\n") << "a/geometry"
                           << QVariant(QByteArray("\x01\x02xyz")) << false;
    QTest::newRow("other bytes") << QByteArray("[a]\ngeometry=@ByteArray(xyz)\n") << "a/geometry"
                                 << QVariant(QByteArray("xy")) << true;
    QTest::newRow("bytes for text") << QByteArray("[a]\ngeometry=xyz\n") << "a/geometry"
                                    << QVariant(QByteArray("xyz")) << true;
    QTest::newRow("rectangle") << QByteArray("[a]\nrect=@Rect(1 2 3 4)\n") << "a/rect"
                               << QVariant(QRect(1, 2, 3, 4)) << false;
    QTest::newRow("list of one") << QByteArray("[a]\nlist=x\n") << "a/list" << QVariant(QStringList{"x"})
                                 << false;
    QTest::newRow("list") << QByteArray("[a]\nlist=x, y\n") << "a/list" << QVariant(QStringList{"x", "y"})
                          << false;
}

void tst_SettingsFileWrite::sameValueLeavesFileUntouched()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, changes);

    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, file);
    const FileState before = FileState::of(fileName);
    QSettings settings(fileName, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");

    SettingsFileWrite write(&settings);
    write.setValue(key, value);
    QVERIFY(write.write());
    if (!changes) {
        QVERIFY(FileState::of(fileName) == before);
        QCOMPARE(contents(fileName), file);
    } else {
        QVERIFY(FileState::of(fileName) != before);
        const QString copy = folder.filePath(QStringLiteral("copy.ini"));
        QVERIFY(QFile::copy(fileName, copy));
        const QSettings reread(copy, QSettings::IniFormat);
        QVERIFY(SettingsFileWrite::sameValue(reread.value(key), value));
    }

    // What was just written is the same once more.
    SettingsFileWrite again(&settings);
    again.setValue(key, value);
    const FileState written = FileState::of(fileName);
    QVERIFY(again.write());
    QVERIFY(FileState::of(fileName) == written);
}

void tst_SettingsFileWrite::writesOnlyWhatDiffers()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[printers]\ninvoice=A\ncopies=B\n\n[email]\napp=Thunderbird\nold=1\n");
    QSettings settings(fileName, QSettings::IniFormat);

    // Another program changes a value that this one leaves as it is.
    QByteArray changedElsewhere = contents(fileName);
    changedElsewhere.replace("copies=B", "copies=CC");
    QVERIFY(QFile::remove(fileName));
    writeFile(fileName, changedElsewhere);

    SettingsFileWrite write(&settings);
    write.beginGroup(QStringLiteral("printers"));
    write.setValue(QStringLiteral("invoice"), QStringLiteral("D"));
    write.endGroup();
    write.remove(QStringLiteral("email/old"));
    write.remove(QStringLiteral("nothing/here"));
    QVERIFY(write.write());

    QCOMPARE(settings.value(QStringLiteral("printers/invoice")).toString(), QStringLiteral("D"));
    QVERIFY(!settings.contains(QStringLiteral("email/old")));
    const QByteArray written = contents(fileName);
    QVERIFY2(written.contains("invoice=D"), written.constData());
    QVERIFY2(written.contains("copies=CC"), written.constData());
    QVERIFY2(written.contains("app=Thunderbird"), written.constData());
    QVERIFY2(!written.contains("old="), written.constData());
}

// Another program wrote the file since this one read it. What this program
// leaves as it read it keeps the other program's value, also a key it never
// read under a group it removes; what it changes is written, its value
// winning; what the file already holds is not written again.
void tst_SettingsFileWrite::keepsWhatAnotherProgramWrote_data()
{
    QTest::addColumn<QString>("lastUsed"); // what this program sets; empty: nothing
    QTest::addColumn<bool>("removeOther");
    QTest::addColumn<QByteArray>("expected"); // empty: the file untouched
    QTest::newRow("left as read") << QStringLiteral("1") << false << QByteArray();
    QTest::newRow("group removed that only the other program has") << QStringLiteral("1") << true << QByteArray();
    QTest::newRow("changed here too") << QStringLiteral("3") << true
                                      << QByteArray("[databases]\nlastUsed=3\nother\\added=x\n");
    QTest::newRow("changed to what the other program wrote") << QStringLiteral("2") << false << QByteArray();
}

void tst_SettingsFileWrite::keepsWhatAnotherProgramWrote()
{
    QFETCH(QString, lastUsed);
    QFETCH(bool, removeOther);
    QFETCH(QByteArray, expected);
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[databases]\nlastUsed=1\n");
    QSettings settings(fileName, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("databases/lastUsed")).toInt(), 1);

    QVERIFY(QFile::remove(fileName));
    const QByteArray other("[databases]\nlastUsed=2\nother\\added=x\n");
    writeFile(fileName, other);
    const FileState before = FileState::of(fileName);
    SettingsFileWrite write(&settings);
    write.setValue(QStringLiteral("databases/lastUsed"), lastUsed.toInt());
    if (removeOther)
        write.remove(QStringLiteral("databases/other"));
    QVERIFY(write.write());
    if (expected.isEmpty()) {
        QVERIFY(FileState::of(fileName) == before);
        QCOMPARE(contents(fileName), other);
    } else {
        QCOMPARE(contents(fileName), expected);
        // The program's view is the file as written.
        QCOMPARE(settings.value(QStringLiteral("databases/other/added")).toString(), QStringLiteral("x"));
    }
}

void tst_SettingsFileWrite::arrays()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[databases]\nsettings\\1\\name=A\nsettings\\1\\number=1\nsettings\\2\\name=B\n"
                        "settings\\2\\number=2\nsettings\\size=2\n");
    QSettings settings(fileName, QSettings::IniFormat);

    const auto writeList = [&settings](const QStringList &names) {
        SettingsFileWrite write(&settings);
        write.beginGroup(QStringLiteral("databases"));
        // Rewritten whole, as the company list does.
        write.remove(QStringLiteral("settings"));
        write.beginWriteArray(QStringLiteral("settings"), names.size());
        for (int i = 0; i < names.size(); ++i) {
            write.setArrayIndex(i);
            write.setValue(QStringLiteral("name"), names.at(i));
            write.setValue(QStringLiteral("number"), i + 1);
        }
        write.endArray();
        write.endGroup();
        return write.write();
    };

    const FileState before = FileState::of(fileName);
    QVERIFY(writeList({QStringLiteral("A"), QStringLiteral("B")}));
    QVERIFY(FileState::of(fileName) == before);

    QVERIFY(writeList({QStringLiteral("C")}));
    const QString copyName = folder.filePath(QStringLiteral("copy.ini"));
    QVERIFY(QFile::copy(fileName, copyName));
    QSettings copy(copyName, QSettings::IniFormat);
    copy.beginGroup(QStringLiteral("databases"));
    QCOMPARE(copy.beginReadArray(QStringLiteral("settings")), 1);
    copy.setArrayIndex(0);
    QCOMPARE(copy.value(QStringLiteral("name")).toString(), QStringLiteral("C"));
    copy.endArray();
    QCOMPARE(copy.allKeys(), QStringList({"settings/1/name", "settings/1/number", "settings/size"}));

    // An array without a size given takes the largest index written.
    SettingsFileWrite guessed(&settings);
    guessed.beginWriteArray(QStringLiteral("columns"));
    guessed.setArrayIndex(2);
    guessed.setValue(QStringLiteral("size"), 40);
    guessed.endArray();
    QVERIFY(guessed.write());
    QCOMPARE(settings.value(QStringLiteral("columns/size")).toInt(), 3);
    QCOMPARE(settings.value(QStringLiteral("columns/3/size")).toInt(), 40);
}

void tst_SettingsFileWrite::relativeToWhereSettingsStand()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[databases]\nsettings\\1\\number=1\nsettings\\1\\password=x\nsettings\\size=1\n");
    QSettings settings(fileName, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("databases"));
    settings.beginReadArray(QStringLiteral("settings"));
    settings.setArrayIndex(0);

    SettingsFileWrite write(&settings);
    write.remove(QStringLiteral("password"));
    write.setValue(QStringLiteral("number"), 1);
    write.setValue(QStringLiteral("storedWith"), QStringLiteral("here"));
    QVERIFY(write.write());
    settings.endArray();
    settings.endGroup();

    QVERIFY(!settings.contains(QStringLiteral("databases/settings/1/password")));
    QCOMPARE(settings.value(QStringLiteral("databases/settings/1/storedWith")).toString(), QStringLiteral("here"));
    QVERIFY(contents(fileName).contains("storedWith=here"));
    QVERIFY(!contents(fileName).contains("password"));
}

void tst_SettingsFileWrite::eachWriteJudgedByItsOwnOutcome()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[printers]\ninvoice=A\ncopies=B\n");
    QSettings settings(fileName, QSettings::IniFormat);
    const auto writeInvoicePrinter = [&settings](const QString &printer) {
        SettingsFileWrite write(&settings);
        write.setValue(QStringLiteral("printers/invoice"), printer);
        return write.write();
    };

    BlockedFile blocked(fileName);
    QVERIFY(blocked.isBlocked());
    QVERIFY(!writeInvoicePrinter(QStringLiteral("X")));
    // The failed value is neither used nor written later.
    QCOMPARE(settings.value(QStringLiteral("printers/invoice")).toString(), QStringLiteral("A"));
    // A write with nothing to change does not fail for the file.
    QVERIFY(writeInvoicePrinter(QStringLiteral("A")));

    QVERIFY(blocked.restore());
    QVERIFY(writeInvoicePrinter(QStringLiteral("Y")));
    QVERIFY2(contents(fileName).contains("invoice=Y"), contents(fileName).constData());
    {
        SettingsFileWrite other(&settings);
        other.setValue(QStringLiteral("printers/copies"), QStringLiteral("C"));
        QVERIFY(other.write());
    }
    QVERIFY(contents(fileName).contains("invoice=Y"));
    QVERIFY(!contents(fileName).contains("X"));

    BlockedFile blockedAgain(fileName);
    QVERIFY(blockedAgain.isBlocked());
    QVERIFY(!writeInvoicePrinter(QStringLiteral("Z")));
    QCOMPARE(settings.value(QStringLiteral("printers/invoice")).toString(), QStringLiteral("Y"));
    QVERIFY(blockedAgain.restore());
    QVERIFY(contents(fileName).contains("invoice=Y"));
}

void tst_SettingsFileWrite::nonAsciiTextKeepsTheFilesCodec()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[databases]\nname=Yhti\xc3\xb6\n");
    QSettings settings(fileName, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");

    const FileState before = FileState::of(fileName);
    SettingsFileWrite same(&settings);
    same.setValue(QStringLiteral("databases/name"), QStringLiteral("Yhtiö"));
    QVERIFY(same.write());
    QVERIFY(FileState::of(fileName) == before);

    SettingsFileWrite write(&settings);
    write.setValue(QStringLiteral("databases/name"), QStringLiteral("Yhtiö Oy"));
    QVERIFY(write.write());
    QVERIFY2(contents(fileName).contains("name=Yhti\xc3\xb6 Oy"), contents(fileName).constData());
}

// QSettings syncs again from the event loop after a value is set; a file
// that cannot be read at that moment would leave the object with no values,
// and the next write would store that.
void tst_SettingsFileWrite::valuesKeptWhileFileCannotBeRead()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[databases]\nsettings\\1\\name=A\nsettings\\size=1\n");
    QSettings settings(fileName, QSettings::IniFormat);
    SettingsFileWrite write(&settings);
    write.setValue(QStringLiteral("databases/sort"), 1);
    QVERIFY(write.write());

    BlockedFile blocked(fileName);
    QVERIFY(blocked.isBlocked());
    QCoreApplication::processEvents();
    QCOMPARE(settings.value(QStringLiteral("databases/settings/1/name")).toString(), QStringLiteral("A"));
    QVERIFY(blocked.restore());

    SettingsFileWrite next(&settings);
    next.setValue(QStringLiteral("databases/sort"), 0);
    QVERIFY(next.write());
    QVERIFY2(contents(fileName).contains("name=A"), contents(fileName).constData());
}

// A write that failed is not written later: after the file is back and
// another program changed the same value, a sync of this program's settings
// object (as at its exit) keeps the other program's value.
void tst_SettingsFileWrite::failedWriteLeavesNothingPending()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[databases]\nsettings\\1\\name=A\nsettings\\1\\number=1\nsettings\\size=1\n");
    QSettings settings(fileName, QSettings::IniFormat);
    {
        BlockedFile blocked(fileName);
        QVERIFY(blocked.isBlocked());
        SettingsFileWrite write(&settings);
        write.setValue(QStringLiteral("databases/settings/1/name"), QStringLiteral("Mine"));
        write.setValue(QStringLiteral("databases/settings/2/name"), QStringLiteral("Added"));
        write.setValue(QStringLiteral("databases/settings/size"), 2);
        QVERIFY(!write.write());
        QVERIFY(blocked.restore());
    }
    QVERIFY(writeAsOtherProgram(fileName, [](QSettings &other) {
        other.setValue(QStringLiteral("databases/settings/1/name"), QStringLiteral("Theirs"));
    }));
    QCoreApplication::processEvents();
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
    QCOMPARE(settings.value(QStringLiteral("databases/settings/1/name")).toString(), QStringLiteral("Theirs"));
    QCOMPARE(storedNames(fileName), QStringList{QStringLiteral("1:Theirs")});
    QVERIFY(!contents(fileName).contains("Mine"));
    QVERIFY(!contents(fileName).contains("Added"));
}

// Another program left a file that cannot be read as it was written: a
// write leaves it as it is, fails and says why.
void tst_SettingsFileWrite::fileUnreadableAsWrittenLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("broken");
    QTest::addColumn<QString>("reason");
    QTest::newRow("odd quote") << QByteArray("[databases]\nsettings\\1\\name=\"A\nsettings\\size=1\n\n"
                                             "[logging]\nenabled=true\n\n[printers]\ninvoice=P\n")
                               << QStringLiteral("rivillä 2 on pariton lainausmerkki");
    QTest::newRow("NUL byte") << QByteArray("[databases]\nsort=1") + '\0' + QByteArray("\n[printers]\ninvoice=P\n")
                              << QStringLiteral("tiedostossa on NUL-merkki");
}

void tst_SettingsFileWrite::fileUnreadableAsWrittenLeftUntouched()
{
    QFETCH(QByteArray, broken);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[databases]\nsort=1\n");
    QSettings settings(fileName, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("databases/sort")).toInt(), 1);

    const QString other = fileName + QStringLiteral(".other");
    writeFile(other, broken);
    QVERIFY(QFile::rename(fileName, fileName + QStringLiteral(".old")));
    QVERIFY(QFile::rename(other, fileName));
    const FileState before = FileState::of(fileName);

    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    SettingsFileWrite write(&settings);
    write.setValue(QStringLiteral("databases/sort"), 0);
    const bool written = write.write();
    qInstallMessageHandler(previous);
    QVERIFY(!written);
    QVERIFY(FileState::of(fileName) == before);
    QCOMPARE(contents(fileName), broken);
    QVERIFY2(warnings.join(QLatin1Char('\n')).contains(reason), qPrintable(warnings.join(QLatin1Char('\n'))));
    // Nothing of the refused write waits to be written at the next sync.
    settings.sync();
    QCOMPARE(contents(fileName), broken);
}

// Many callers ignore the outcome of their write; for them the log is the
// only trace of a failure.
void tst_SettingsFileWrite::failedWriteIsLogged()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[mainWindow]\nstate=1\n");
    QSettings settings(fileName, QSettings::IniFormat);
    BlockedFile blocked(fileName);
    QVERIFY(blocked.isBlocked());

    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    SettingsFileWrite write(&settings);
    write.setValue(QStringLiteral("mainWindow/state"), 2);
    const bool written = write.write();
    qInstallMessageHandler(previous);
    QVERIFY(!written);
    QVERIFY2(warnings.contains(QStringLiteral("Asetustiedostoon %1 kirjoittaminen epäonnistui.")
                                   .arg(QDir::toNativeSeparators(fileName))),
             qPrintable(warnings.join(QLatin1Char('\n'))));
}

// A list is changed entry by entry on the list as the file holds it at the
// write, whatever another program did to it since this one read it.
void tst_SettingsFileWrite::listEditedEntryByEntry_data()
{
    QTest::addColumn<QStringList>("otherProgram"); // the list as another program leaves it
    QTest::addColumn<QStringList>("expected");
    // This program read 1:X, 2:A, 3:Y and renames 2 to "B".
    QTest::newRow("other removed an earlier entry") << QStringList{"1:X", "3:Y"} << QStringList{"1:X", "3:Y"};
    QTest::newRow("other removed the earlier one, kept this one")
        << QStringList{"2:A", "3:Y"} << QStringList{"2:B", "3:Y"};
    QTest::newRow("other added one first") << QStringList{"4:Z", "1:X", "2:A", "3:Y"}
                                           << QStringList{"4:Z", "1:X", "2:B", "3:Y"};
    QTest::newRow("other renamed another") << QStringList{"1:X", "2:A", "3:W"} << QStringList{"1:X", "2:B", "3:W"};
    QTest::newRow("untouched") << QStringList{"1:X", "2:A", "3:Y"} << QStringList{"1:X", "2:B", "3:Y"};
}

void tst_SettingsFileWrite::listEditedEntryByEntry()
{
    QFETCH(QStringList, otherProgram);
    QFETCH(QStringList, expected);
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[databases]\nsort=1\n");
    const auto writeNames = [](QSettings &settings, const QStringList &names) {
        settings.remove(QStringLiteral("databases/settings"));
        settings.beginWriteArray(QStringLiteral("databases/settings"), names.size());
        for (int i = 0; i < names.size(); ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("number"), names.at(i).section(QLatin1Char(':'), 0, 0).toInt());
            settings.setValue(QStringLiteral("name"), names.at(i).section(QLatin1Char(':'), 1));
        }
        settings.endArray();
    };
    QVERIFY(writeAsOtherProgram(fileName, [&](QSettings &other) { writeNames(other, {"1:X", "2:A", "3:Y"}); }));
    QSettings settings(fileName, QSettings::IniFormat);
    QVERIFY(writeAsOtherProgram(fileName, [&](QSettings &other) { writeNames(other, otherProgram); }));

    QVector<QStringList> seen;
    SettingsFileWrite write(&settings);
    write.beginGroup(QStringLiteral("databases"));
    write.editList(QStringLiteral("settings"), [&seen](const SettingsFileWrite::Entries &held) {
        seen.append(entryNames(held));
        SettingsFileWrite::Entries entries = held;
        for (SettingsFileWrite::Entry &entry : entries) {
            if (SettingsFileWrite::sameValue(entry.value(QStringLiteral("number")), 2))
                entry.insert(QStringLiteral("name"), QStringLiteral("B"));
        }
        return entries;
    });
    write.endGroup();
    QVERIFY(write.write());
    // First on what this program read, then on what the file holds.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.first(), QStringList({"1:X", "2:A", "3:Y"}));
    QCOMPARE(seen.last(), otherProgram);
    QCOMPARE(storedNames(fileName), expected);
    QCOMPARE(settings.value(QStringLiteral("databases/sort")).toInt(), 1);
    // The program's view is the file as written.
    QCOMPARE(settings.value(QStringLiteral("databases/settings/size")).toInt(), expected.size());

    // An edit that changes nothing of the list leaves the file untouched.
    const FileState written = FileState::of(fileName);
    SettingsFileWrite again(&settings);
    again.editList(QStringLiteral("databases/settings"),
                   [](const SettingsFileWrite::Entries &held) { return held; });
    QVERIFY(again.write());
    QVERIFY(FileState::of(fileName) == written);
}

// The values of a group are decided under the same lock as a list before
// them, from what the list edit decided on the file as it is: they never mix
// what two programs wrote.
void tst_SettingsFileWrite::groupValuesFromTheListsDecision()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[email]\napp=A\nappArgs=a\ndatabases\\1\\app=A\ndatabases\\1\\appArgs=a\n"
                        "databases\\1\\number=1\ndatabases\\size=1\n");
    QSettings settings(fileName, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("email/app")).toString(), QStringLiteral("A"));
    // Another program changes company 1's arguments meanwhile.
    QVERIFY(writeAsOtherProgram(fileName, [](QSettings &other) {
        other.setValue(QStringLiteral("email/appArgs"), QStringLiteral("b"));
        other.setValue(QStringLiteral("email/databases/1/appArgs"), QStringLiteral("b"));
    }));

    // This program changes company 1's program; the group's values follow
    // the entry as decided.
    SettingsFileWrite::Entry decided;
    SettingsFileWrite write(&settings);
    write.beginGroup(QStringLiteral("email"));
    write.editList(QStringLiteral("databases"), [&decided](const SettingsFileWrite::Entries &held) {
        SettingsFileWrite::Entries entries = held;
        entries[0].insert(QStringLiteral("app"), QStringLiteral("C"));
        decided = entries.first();
        return entries;
    });
    QStringList seenArgs;
    write.editValues(QString(), [&decided, &seenArgs](const SettingsFileWrite::Entry &held) {
        seenArgs.append(held.value(QStringLiteral("appArgs")).toString());
        SettingsFileWrite::Entry values = held;
        values.insert(QStringLiteral("app"), decided.value(QStringLiteral("app")));
        values.insert(QStringLiteral("appArgs"), decided.value(QStringLiteral("appArgs")));
        return values;
    });
    write.endGroup();
    QVERIFY(write.write());
    QCOMPARE(seenArgs, QStringList({"a", "b"}));
    const QByteArray written = contents(fileName);
    QVERIFY2(written.contains("\napp=C\n") && written.contains("\nappArgs=b\n"), written.constData());
    QVERIFY2(written.contains("databases\\1\\app=C") && written.contains("databases\\1\\appArgs=b"),
             written.constData());
    QCOMPARE(settings.value(QStringLiteral("email/appArgs")).toString(), QStringLiteral("b"));
}

// A size typed by hand far past the entries the list has: the list is its
// entries, not that many empty ones, and a write of it stays as fast.
void tst_SettingsFileWrite::listSizeTypedByHand()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[databases]\nsettings\\1\\name=A\nsettings\\1\\number=1\nsettings\\size=2147483647\n");
    QSettings settings(fileName, QSettings::IniFormat);
    QVector<int> sizes;
    SettingsFileWrite write(&settings);
    write.editList(QStringLiteral("databases/settings"), [&sizes](const SettingsFileWrite::Entries &held) {
        sizes.append(held.size());
        SettingsFileWrite::Entries entries = held;
        entries.append({{QStringLiteral("number"), 2}, {QStringLiteral("name"), QStringLiteral("B")}});
        return entries;
    });
    QVERIFY(write.write());
    QCOMPARE(sizes, QVector<int>({1, 1}));
    QCOMPARE(storedNames(fileName), QStringList({"1:A", "2:B"}));
}

// The company list under a size typed by hand (or written by an older
// program): how many entries a reader takes, and what it reads there, the
// same as what the writer holds.
void tst_SettingsFileWrite::listSizeAsReadersTakeIt_data()
{
    QTest::addColumn<QByteArray>("list"); // the lines of the group [databases]
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("read");

    const QByteArray a("settings\\1\\name=A\nsettings\\1\\number=1\n");
    const QByteArray b("settings\\2\\name=B\nsettings\\2\\number=2\n");
    const QByteArray c("settings\\3\\name=C\nsettings\\3\\number=3\n");
    QTest::newRow("the largest number, one entry") << a + "settings\\size=2147483647\n" << 1 << QStringList{"1:A"};
    QTest::newRow("a million, one entry") << a + "settings\\size=1000000\n" << 1 << QStringList{"1:A"};
    QTest::newRow("five, three entries") << a + b + c + "settings\\size=5\n" << 3 << QStringList{"1:A", "2:B", "3:C"};
    // An entry without keys is no entry; nor is one far past the others
    // counted up to.
    QTest::newRow("five, the second entry without keys")
        << a + c + "settings\\size=5\n" << 2 << QStringList{"1:A", "3:C"};
    QTest::newRow("the largest number, a key typed there")
        << a + "settings\\2147483647\\name=Z\nsettings\\2147483647\\number=9\nsettings\\size=2147483647\n" << 2
        << QStringList{"1:A", "9:Z"};
    QTest::newRow("as written") << a + b + c + "settings\\size=3\n" << 3 << QStringList{"1:A", "2:B", "3:C"};
    QTest::newRow("one, three entries") << a + b + c + "settings\\size=1\n" << 1 << QStringList{"1:A"};
    QTest::newRow("no size") << a + b << 0 << QStringList();
    QTest::newRow("no number") << a + b + "settings\\size=kaksi\n" << 0 << QStringList();
    QTest::newRow("negative") << a + b + "settings\\size=-2\n" << 0 << QStringList();
}

void tst_SettingsFileWrite::listSizeAsReadersTakeIt()
{
    QFETCH(QByteArray, list);
    QFETCH(int, size);
    QFETCH(QStringList, read);
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[databases]\n" + list);
    QSettings settings(fileName, QSettings::IniFormat);

    settings.beginGroup(QStringLiteral("databases"));
    QCOMPARE(SettingsFileWrite::listIndexes(&settings, QStringLiteral("settings")).size(), size);
    settings.endGroup();
    QCOMPARE(SettingsFileWrite::listIndexes(&settings, QStringLiteral("databases/settings")).size(), size);
    QCOMPARE(readNames(settings), read);

    // The writer hands an edit the same entries.
    SettingsFileWrite::Entries held;
    SettingsFileWrite write(&settings);
    write.editList(QStringLiteral("databases/settings"), [&held](const SettingsFileWrite::Entries &entries) {
        held = entries;
        return entries;
    });
    QVERIFY(write.write());
    QCOMPARE(entryNames(held), read);
}

// A write of the list gives it its true size, also when the entries keep
// their number; a program that only reads the list, or finds its change
// already made, leaves the file as it is.
void tst_SettingsFileWrite::writeGivesTheListItsTrueSize_data()
{
    QTest::addColumn<QByteArray>("list"); // the lines of the group [databases]
    QTest::addColumn<bool>("rename");      // the first entry renamed
    QTest::addColumn<bool>("renamedElsewhere"); // by another program before the write
    QTest::addColumn<bool>("valueBeside"); // a value outside the list written
    QTest::addColumn<bool>("untouched");   // the file left as it was
    QTest::addColumn<QByteArray>("size");  // in the file afterwards
    QTest::addColumn<QStringList>("entries");

    const QByteArray a("settings\\1\\name=A\nsettings\\1\\number=1\n");
    const QByteArray bc("settings\\2\\name=B\nsettings\\2\\number=2\n"
                        "settings\\3\\name=C\nsettings\\3\\number=3\n");
    const QByteArray five = a + bc + "settings\\size=5\n";
    const QStringList renamed{"1:Uusi", "2:B", "3:C"};
    QTest::newRow("the largest number, the entry renamed")
        << a + "settings\\size=2147483647\n" << true << false << false << false << QByteArray("1")
        << QStringList{"1:Uusi"};
    QTest::newRow("five, an entry renamed") << five << true << false << false << false << QByteArray("3") << renamed;
    QTest::newRow("five, a value beside the list written")
        << five << false << false << true << false << QByteArray("3") << QStringList{"1:A", "2:B", "3:C"};
    QTest::newRow("five, nothing else written")
        << five << false << false << false << true << QByteArray("5") << QStringList{"1:A", "2:B", "3:C"};
    QTest::newRow("five, renamed as another program renamed it")
        << five << true << true << false << true << QByteArray("5") << renamed;
    QTest::newRow("a key typed far past the others, the entry renamed")
        << a + "settings\\2147483647\\name=Z\nsettings\\2147483647\\number=9\nsettings\\size=2147483647\n" << true
        << false << false << false << QByteArray("2") << QStringList{"1:Uusi", "9:Z"};
    QTest::newRow("one, three entries, the entry renamed")
        << a + bc + "settings\\size=1\n" << true << false << false << false << QByteArray("1")
        << QStringList{"1:Uusi"};
}

void tst_SettingsFileWrite::writeGivesTheListItsTrueSize()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, rename);
    QFETCH(bool, renamedElsewhere);
    QFETCH(bool, valueBeside);
    QFETCH(bool, untouched);
    QFETCH(QByteArray, size);
    QFETCH(QStringList, entries);
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[databases]\n" + list);
    QSettings settings(fileName, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("databases/settings/1/name")).toString(), QStringLiteral("A"));
    if (renamedElsewhere) {
        QVERIFY(writeAsOtherProgram(fileName, [](QSettings &other) {
            other.setValue(QStringLiteral("databases/settings/1/name"), QStringLiteral("Uusi"));
        }));
    }
    const FileState before = FileState::of(fileName);

    SettingsFileWrite write(&settings);
    write.editList(QStringLiteral("databases/settings"), [rename](const SettingsFileWrite::Entries &held) {
        SettingsFileWrite::Entries edited = held;
        if (rename)
            edited.first().insert(QStringLiteral("name"), QStringLiteral("Uusi"));
        return edited;
    });
    if (valueBeside)
        write.setValue(QStringLiteral("databases/lastUsed"), 1);
    QVERIFY(write.write());

    QCOMPARE(FileState::of(fileName) == before, untouched);
    const QByteArray written = contents(fileName);
    QVERIFY2(written.contains("\nsettings\\size=" + size + '\n'), written.constData());
    const QString copy = folder.filePath(QStringLiteral("copy.ini"));
    QVERIFY(QFile::copy(fileName, copy));
    QSettings reread(copy, QSettings::IniFormat);
    QCOMPARE(readNames(reread), entries);
    if (untouched)
        return;
    // Written, the entries stand at one to their count, as QSettings reads
    // an array.
    QStringList byIndex;
    reread.beginGroup(QStringLiteral("databases"));
    const int count = reread.beginReadArray(QStringLiteral("settings"));
    for (int i = 0; i < count; ++i) {
        reread.setArrayIndex(i);
        byIndex << reread.value(QStringLiteral("number")).toString() + QLatin1Char(':')
                       + reread.value(QStringLiteral("name")).toString();
    }
    reread.endArray();
    reread.endGroup();
    QCOMPARE(byIndex, entries);
}

// Several programs write the file at the same moment, each its own key and
// one key they all share: every write succeeds and every program's own keys
// are in the file at the end.
void tst_SettingsFileWrite::programsWritingAtOnce()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(fileName, "[shared]\nlast=none\n");
    const int programs = 6;
    const int turns = 100;
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < programs; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QCoreApplication::applicationFilePath(),
                       {QLatin1String(writerArgument), fileName, QStringLiteral("p%1").arg(i), QString::number(turns)});
        running.push_back(std::move(process));
    }
    for (const auto &process : running) {
        QVERIFY(process->waitForFinished(300000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }
    const QString copy = folder.filePath(QStringLiteral("copy.ini"));
    QVERIFY(QFile::copy(fileName, copy));
    QSettings written(copy, QSettings::IniFormat);
    for (int i = 0; i < programs; ++i) {
        for (int turn = 0; turn < turns; ++turn)
            QCOMPARE(written.value(QStringLiteral("own/p%1/%2").arg(i).arg(turn)).toInt(), turn);
    }
    QVERIFY(written.value(QStringLiteral("shared/last")).toString().endsWith(QString::number(turns - 1)));
}

// A settings file reached through a link is written where the link points,
// and keeps its mode.
void tst_SettingsFileWrite::linkAndModeKept()
{
    QTemporaryDir folder;
    const QString real = folder.filePath(QStringLiteral("real.ini"));
    const QString link = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(real, "[printers]\ninvoice=A\n");
    QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    QVERIFY(QFile::link(real, link));
    QSettings settings(link, QSettings::IniFormat);
    SettingsFileWrite write(&settings);
    write.setValue(QStringLiteral("printers/invoice"), QStringLiteral("B"));
    QVERIFY(write.write());
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY2(contents(real).contains("invoice=B"), contents(real).constData());
    // The user, group and other bits, as the file system keeps them.
    QCOMPARE(int(QFile::permissions(real) & 0x0777), int(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup));
    QCOMPARE(settings.value(QStringLiteral("printers/invoice")).toString(), QStringLiteral("B"));
}

// The new file is written beside the old one and renamed into place: a
// reader that opened the file before the write reads it whole as it was,
// never cut or half rewritten, and the name holds the new file.
void tst_SettingsFileWrite::newFileRenamedIntoPlace()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("norvela.ini"));
    const QByteArray old("[databases]\nsettings\\1\\name=Eka Oy\nsettings\\1\\number=1\nsettings\\size=1\n\n"
                         "[printers]\ninvoice=A\n");
    writeFile(fileName, old);
    QSettings settings(fileName, QSettings::IniFormat);
    QFile reader(fileName);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    const FileState before = FileState::of(fileName);

    SettingsFileWrite write(&settings);
    write.setValue(QStringLiteral("printers/invoice"), QStringLiteral("Laskutulostin"));
    QVERIFY(write.write());
    QCOMPARE(reader.readAll(), old);
    const FileState after = FileState::of(fileName);
    QVERIFY(after.exists);
    QVERIFY(after.inode != before.inode);
    const QByteArray written = contents(fileName);
    QVERIFY2(written.contains("invoice=Laskutulostin\n") && written.contains("name=Eka Oy\n"), written.constData());
}

// Another program writes the same key the moment this program's write lets
// go of the file's lock, before the program reads the file again. The write
// is done all the same (its file was renamed into place) and says so; the
// other program's later value stays, in the file and in the program's view.
// The locks themselves make the moment certain: the other program waits for
// the file's lock while the write holds it, and until its own write is in
// the file it holds the lock that QSettings takes for its writes through the
// link. The program's settings object, given a value of its own during the
// write, takes that lock to write it when it reads the file after the write.
void tst_SettingsFileWrite::otherProgramWritesRightAfterTheRelease()
{
    QTemporaryDir folder;
    const QString real = folder.filePath(QStringLiteral("real.ini"));
    const QString link = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(real, "[shared]\nlast=none\n");
    QVERIFY(QFile::link(real, link));
    QSettings settings(link, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("shared/last")).toString(), QStringLiteral("none"));

    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(afterReleaseArgument), real, link, QStringLiteral("shared/last"), QStringLiteral("theirs")});
    QVERIFY(other.waitForStarted());
    while (!other.canReadLine())
        QVERIFY(other.waitForReadyRead(60000));
    QCOMPARE(other.readLine(), QByteArray("ready\n"));

    // Once the write holds the file's lock, the other program starts to
    // wait for it, and the program sets a value of its own directly.
    bool holding = false;
    SettingsFileWrite write(&settings);
    write.setValue(QStringLiteral("shared/last"), QStringLiteral("mine"));
    write.editValues(QStringLiteral("own"), [&](const SettingsFileWrite::Entry &held) {
        if (!holding && QFileInfo::exists(real + QStringLiteral(".lock"))) {
            holding = true;
            other.write("go\n");
            other.waitForBytesWritten();
            settings.setValue(QStringLiteral("own/direct"), QStringLiteral("later"));
        }
        return held;
    });
    const bool written = write.write();
    QVERIFY(holding);
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(other.exitCode(), 0);
    // The other program found this program's value: its write came after.
    QCOMPARE(other.readLine(), QByteArray("mine\n"));
    QVERIFY(written);

    QCOMPARE(settings.value(QStringLiteral("shared/last")).toString(), QStringLiteral("theirs"));
    const QByteArray stored = contents(real);
    QVERIFY2(stored.contains("last=theirs\n") && stored.contains("direct=later\n"), stored.constData());
    QVERIFY(QFileInfo(link).isSymLink());
}

// The disk of the settings file is full: there is room for the write's lock
// file but not for the new file, which is larger than the old one. The write
// fails and says so, and the file stays whole as it was, every company of it
// there; nothing is left beside it.
void tst_SettingsFileWrite::fullDiskLeavesFileWhole()
{
    QTemporaryDir folder;
    const QString diskFolder = folder.filePath(QStringLiteral("levy"));
    QVERIFY(QDir().mkpath(diskFolder));
    const SmallDisk disk(diskFolder, QStringLiteral("64k"));
    if (!disk.isMounted())
        QSKIP("no tmpfs can be mounted here");

    // Forty companies: the file takes one block of the disk, and with
    // sixty more it would take two.
    const QString fileName = diskFolder + QStringLiteral("/norvela.ini");
    const auto entry = [](int number) {
        return SettingsFileWrite::Entry{{QStringLiteral("name"), QStringLiteral("Yritys %1 Oy").arg(number)},
                                        {QStringLiteral("number"), number}};
    };
    QByteArray old("[databases]\n");
    for (int i = 1; i <= 40; ++i) {
        old += "settings\\" + QByteArray::number(i) + "\\name=Yritys " + QByteArray::number(i) + " Oy\n";
        old += "settings\\" + QByteArray::number(i) + "\\number=" + QByteArray::number(i) + '\n';
    }
    old += "settings\\size=40\n\n[printers]\ninvoice=A\n";
    QVERIFY(old.size() > 2000 && old.size() < 4096);
    writeFile(fileName, old);
    QSettings settings(fileName, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("databases/settings/size")).toInt(), 40);
    // Room for the lock file: one block.
    disk.fillLeaving(1);
    const QStringList before = QDir(diskFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);

    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    const auto addSixty = [&entry](const SettingsFileWrite::Entries &held) {
        SettingsFileWrite::Entries entries = held;
        for (int number = 41; number <= 100; ++number)
            entries.append(entry(number));
        return entries;
    };
    SettingsFileWrite write(&settings);
    write.editList(QStringLiteral("databases/settings"), addSixty);
    const bool written = write.write();
    qInstallMessageHandler(previous);

    QVERIFY(!written);
    QVERIFY2(warnings.contains(QStringLiteral("Asetustiedostoon %1 kirjoittaminen epäonnistui.")
                                   .arg(QDir::toNativeSeparators(fileName))),
             qPrintable(warnings.join(QLatin1Char('\n'))));
    QCOMPARE(contents(fileName), old);
    QCOMPARE(QDir(diskFolder).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
    QCOMPARE(settings.value(QStringLiteral("databases/settings/size")).toInt(), 40);
    QCOMPARE(settings.value(QStringLiteral("databases/settings/40/name")).toString(), QStringLiteral("Yritys 40 Oy"));

    // Where there is room, the new file takes more than the old one's block.
    const QString roomy = folder.filePath(QStringLiteral("norvela.ini"));
    writeFile(roomy, old);
    QSettings roomySettings(roomy, QSettings::IniFormat);
    SettingsFileWrite roomyWrite(&roomySettings);
    roomyWrite.editList(QStringLiteral("databases/settings"), addSixty);
    QVERIFY(roomyWrite.write());
    QVERIFY(QFileInfo(roomy).size() > 4096);
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], afterReleaseArgument) == 0) {
        return writeAfterRelease(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                 QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
    }
    if (argc == 5 && qstrcmp(argv[1], writerArgument) == 0)
        return writeInTurns(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    tst_SettingsFileWrite test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settingsfilewrite.moc"
