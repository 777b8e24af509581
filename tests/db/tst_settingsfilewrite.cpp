#include "db/settingsfilewrite.h"
#include "tests/support/filestate.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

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

QTEST_GUILESS_MAIN(tst_SettingsFileWrite)
#include "tst_settingsfilewrite.moc"
