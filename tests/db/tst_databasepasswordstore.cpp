/*
 * Checks how DatabasePasswordStore keeps database passwords out of an INI settings file. Plain
 * "password" values move into a store named after the settings file with ".passwords" appended,
 * written with mode 0600 as a JSON object from key to password. Tests write entries under group
 * "databases", array "settings", either with writeEntries or by hand. They read or write an
 * entry's password by opening that group and array, setting the index and only then building the
 * store, as entryPassword and setEntryPassword do. Other tests cover symbolic links, settings
 * files moved or copied away from their store, store permissions, entries sharing a number, and
 * batch changes through Changes.
 */
#include "db/databasepasswordstore.h"
#include "db/postgresqldatabase.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// What the company list writes: group "databases", array "settings".
void writeEntries(const QString &fileName, const QList<QPair<int, QString>> &numbersAndPasswords)
{
    // Type and host are the same for every entry; only the number and the password vary.
    QSettings settings(fileName, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("databases"));
    settings.beginWriteArray(QStringLiteral("settings"));
    for (int i = 0; i < numbersAndPasswords.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("number"), numbersAndPasswords.at(i).first);
        settings.setValue(QStringLiteral("type"), QStringLiteral("postgresql"));
        settings.setValue(QStringLiteral("host"), QStringLiteral("db.example"));
        // A null password writes no "password" key, so such an entry has nothing to move; an empty
        // but non-null string would still be written.
        if (!numbersAndPasswords.at(i).second.isNull())
            settings.setValue(QStringLiteral("password"), numbersAndPasswords.at(i).second);
    }
    settings.endArray();
    settings.endGroup();
}

// The store is built while the settings object points at the entry, so entryPassword() reads that
// entry. Group and array are closed again, leaving the caller's settings at the top level.
QString entryPassword(QSettings *settings, int index)
{
    settings->beginGroup(QStringLiteral("databases"));
    settings->beginReadArray(QStringLiteral("settings"));
    settings->setArrayIndex(index);
    const QString password = DatabasePasswordStore(settings).entryPassword();
    settings->endArray();
    settings->endGroup();
    return password;
}

// A file that cannot be opened reads as empty, so a missing store "contains" nothing.
QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Masking st_mode with 07777 keeps only the permission bits, so 0600 compares equal whatever the
// file type; 0 means stat failed.
mode_t modeOf(const QString &fileName)
{
    struct stat status;
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

} // namespace

class tst_DatabasePasswordStore : public QObject
{
    Q_OBJECT
private slots:
    void plainPasswordIsReadAndMoved();
    void everyPlainPasswordIsMoved();
    void entryPasswordWrittenThroughTheStore();
    void failedMoveKeepsThePlainPassword();
    void damagedStoreIsNotOverwritten();
    void storeBelongsToItsSettingsFile();
    void settingsReachedThroughALink();
    void settingsMovedOrCopied_data();
    void settingsMovedOrCopied();
    void movedStoreOthersCanReach_data();
    void movedStoreOthersCanReach();
    void entriesSharingANumber();
    void passwordsFollowTheirEntries_data();
    void passwordsFollowTheirEntries();
    void postgreSQLLoginThroughALink();
};

void tst_DatabasePasswordStore::plainPasswordIsReadAndMoved()
{
    // The settings file names the file it was written as; the folder's name
    // must not hold the word looked for below.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/norvela-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString settingsFile = dir.filePath(QStringLiteral("norvela.ini"));
    // The first password holds a quote, an equals sign and a backslash, which INI writing must
    // escape; entry 7 has no password at all.
    writeEntries(settingsFile, {{3, QStringLiteral("s3cret \"x\"=\\")}, {7, QString()}});

    QSettings settings(settingsFile, QSettings::IniFormat);
    // Before the move, both values come from the plain keys.
    QCOMPARE(entryPassword(&settings, 0), QStringLiteral("s3cret \"x\"=\\"));
    QCOMPARE(entryPassword(&settings, 1), QString());

    DatabasePasswordStore store(&settings);
    QVERIFY2(store.movePlainPasswords(), qPrintable(store.lastError()));

    // After the move the settings file keeps its other keys but loses both the key and the value.
    // The store holds the password with owner-only permission bits.
    QVERIFY(!contents(settingsFile).contains("password"));
    QVERIFY(!contents(settingsFile).contains("s3cret"));
    QVERIFY(contents(settingsFile).contains("db.example"));
    QCOMPARE(modeOf(store.fileName()), mode_t(0600));
    QVERIFY(contents(store.fileName()).contains("s3cret"));

    // A fresh reader, as the next program run, still gets the password.
    QSettings reread(settingsFile, QSettings::IniFormat);
    QCOMPARE(entryPassword(&reread, 0), QStringLiteral("s3cret \"x\"=\\"));
    QCOMPARE(entryPassword(&reread, 1), QString());
    // password() takes the company number directly and gives the same value as the entry read.
    QCOMPARE(DatabasePasswordStore(&reread).password(3), QStringLiteral("s3cret \"x\"=\\"));
    reread.beginGroup(QStringLiteral("databases"));
    // The move keeps both entries in the array.
    QCOMPARE(reread.beginReadArray(QStringLiteral("settings")), 2);
    reread.endArray();
}

// A start moves the plain password of every entry that has one, wherever
// the entry stands in the list.
void tst_DatabasePasswordStore::everyPlainPasswordIsMoved()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/norvela-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString settingsFile = dir.filePath(QStringLiteral("norvela.ini"));
    // The entries with passwords stand first and last with a passwordless one between them, so a
    // move stopping at the gap or handling only index 0 would leave one behind.
    writeEntries(settingsFile, {{1, QStringLiteral("eka-salasana")}, {2, QString()}, {3, QStringLiteral("kolmas-salasana")}});

    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        DatabasePasswordStore store(&settings);
        QVERIFY2(store.movePlainPasswords(), qPrintable(store.lastError()));
    }

    const QByteArray written = contents(settingsFile);
    // Both passwords share the substring "salasana", so one check covers both values.
    QVERIFY2(!written.contains("password") && !written.contains("salasana"), written.constData());
    QSettings reread(settingsFile, QSettings::IniFormat);
    const QByteArray stored = contents(DatabasePasswordStore(&reread).fileName());
    QVERIFY(stored.contains("eka-salasana"));
    QVERIFY(stored.contains("kolmas-salasana"));
    QCOMPARE(entryPassword(&reread, 0), QStringLiteral("eka-salasana"));
    QCOMPARE(entryPassword(&reread, 1), QString());
    QCOMPARE(entryPassword(&reread, 2), QStringLiteral("kolmas-salasana"));
    // Each entry says where its password is.
    reread.beginGroup(QStringLiteral("databases"));
    QCOMPARE(reread.beginReadArray(QStringLiteral("settings")), 3);
    // Only entries 0 and 2 gain a "storedWith" key; the entry without a password gets no marker.
    for (int i = 0; i < 3; ++i) {
        reread.setArrayIndex(i);
        QCOMPARE(reread.contains(QStringLiteral("storedWith")), i != 1);
    }
    reread.endArray();
}

void tst_DatabasePasswordStore::entryPasswordWrittenThroughTheStore()
{
    // The settings file names the file it was written as; the folder's name
    // must not hold the word looked for below.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/norvela-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString settingsFile = dir.filePath(QStringLiteral("norvela.ini"));
    writeEntries(settingsFile, {{1, QStringLiteral("old plain")}});

    // The store is created at index 0 of an open write array, so setEntryPassword targets the
    // entry that still has the plain password "old plain".
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("databases"));
    settings.beginWriteArray(QStringLiteral("settings"));
    settings.setArrayIndex(0);
    settings.setValue(QStringLiteral("number"), 1);
    DatabasePasswordStore store(&settings);
    QVERIFY2(store.setEntryPassword(QStringLiteral("new")), qPrintable(store.lastError()));
    settings.endArray();
    settings.endGroup();
    // sync writes the file so the check below sees that the plain key is gone.
    settings.sync();

    QVERIFY(!contents(settingsFile).contains("password"));
    QCOMPARE(modeOf(store.fileName()), mode_t(0600));
    // entryPassword reopens group and array on the same object and now reads the value from the
    // store.
    QCOMPARE(entryPassword(&settings, 0), QStringLiteral("new"));

    // An empty password removes the stored one.
    QVERIFY(store.setPassword(1, QString()));
    QCOMPARE(store.password(1), QString());
    QVERIFY(!contents(store.fileName()).contains("new"));
}

void tst_DatabasePasswordStore::failedMoveKeepsThePlainPassword()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString settingsFile = dir.filePath(QStringLiteral("norvela.ini"));
    writeEntries(settingsFile, {{1, QStringLiteral("plain")}});
    QSettings settings(settingsFile, QSettings::IniFormat);
    DatabasePasswordStore store(&settings);
    // A folder in the store's place makes it unusable, even for root.
    QVERIFY(QDir().mkdir(store.fileName()));

    QVERIFY(!store.movePlainPasswords());
    QVERIFY(!store.lastError().isEmpty());
    // The error must not repeat the password itself.
    QVERIFY(!store.lastError().contains(QStringLiteral("plain")));
    // Both the in-memory value and, after sync, the file keep the plain password, so nothing is
    // lost when the store cannot be written.
    QCOMPARE(entryPassword(&settings, 0), QStringLiteral("plain"));
    settings.sync();
    QVERIFY(contents(settingsFile).contains("plain"));
}

void tst_DatabasePasswordStore::damagedStoreIsNotOverwritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString settingsFile = dir.filePath(QStringLiteral("norvela.ini"));
    writeEntries(settingsFile, {{1, QStringLiteral("plain")}});
    QSettings settings(settingsFile, QSettings::IniFormat);
    DatabasePasswordStore store(&settings);
    {
        QFile damaged(store.fileName());
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // A JSON object missing its closing brace, so the store cannot be parsed.
        damaged.write("{\"2\": \"other\"");
    }

    QVERIFY(!store.movePlainPasswords());
    // The error names the damaged file, whose bytes stay unchanged, and the entry keeps its plain
    // password.
    QVERIFY(store.lastError().contains(store.fileName()));
    QCOMPARE(contents(store.fileName()), QByteArray("{\"2\": \"other\""));
    QCOMPARE(entryPassword(&settings, 0), QStringLiteral("plain"));
    // Setting a new password is refused too, rather than replacing the unreadable store.
    QVERIFY(!store.setPassword(2, QStringLiteral("x")));
}

void tst_DatabasePasswordStore::storeBelongsToItsSettingsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSettings first(dir.filePath(QStringLiteral("a.ini")), QSettings::IniFormat);
    // Two files that differ only in suffix get separate stores, because the store name keeps the
    // full file name.
    QSettings second(dir.filePath(QStringLiteral("a.conf")), QSettings::IniFormat);
    DatabasePasswordStore firstStore(&first);
    DatabasePasswordStore secondStore(&second);
    QCOMPARE(firstStore.fileName(), dir.filePath(QStringLiteral("a.ini.passwords")));
    QVERIFY(firstStore.setPassword(1, QStringLiteral("one")));
    QCOMPARE(secondStore.password(1), QString());
    // A store that does not exist yet is no error; it just yields an empty password.
    QVERIFY(secondStore.lastError().isEmpty());
    QCOMPARE(firstStore.password(1), QStringLiteral("one"));
}

namespace {

// Stores the password of the entry at index through the store, as the
// company list does.
bool setEntryPassword(QSettings *settings, int index, const QString &password, QString *error = nullptr)
{
    settings->beginGroup(QStringLiteral("databases"));
    settings->beginWriteArray(QStringLiteral("settings"));
    settings->setArrayIndex(index);
    DatabasePasswordStore store(settings);
    // The caller may pass a null error pointer when it needs only the result.
    const bool ok = store.setEntryPassword(password);
    if (error)
        *error = store.lastError();
    settings->endArray();
    settings->endGroup();
    // sync lets a later QSettings on the same file, or one opened through a link, see the change.
    settings->sync();
    return ok;
}

QString entryPasswordError(QSettings *settings, int index)
{
    settings->beginGroup(QStringLiteral("databases"));
    settings->beginReadArray(QStringLiteral("settings"));
    settings->setArrayIndex(index);
    DatabasePasswordStore store(settings);
    // Called only for the lastError it leaves behind.
    store.entryPassword();
    settings->endArray();
    settings->endGroup();
    return store.lastError();
}

} // namespace

// "-c link.conf" uses the passwords of the file the link points to, and
// stores new ones there, not beside the link.
void tst_DatabasePasswordStore::settingsReachedThroughALink()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString real = dir.filePath(QStringLiteral("asetukset/norvela.conf"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("asetukset"))));
    writeEntries(real, {{1, QString()}, {2, QString()}});
    {
        QSettings settings(real, QSettings::IniFormat);
        QVERIFY(setEntryPassword(&settings, 0, QStringLiteral("eka")));
    }
    const QString link = dir.filePath(QStringLiteral("link.conf"));
    QVERIFY(QFile::link(real, link));
    // A link to the folder leads to the same file too.
    const QString folderLink = dir.filePath(QStringLiteral("kansio"));
    // The folder link makes "kansio/norvela.conf" reach the same file by a second route.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("asetukset")), folderLink));

    for (const QString &name : {link, folderLink + QStringLiteral("/norvela.conf")}) {
        QSettings settings(name, QSettings::IniFormat);
        // Both routes resolve to the real path, so the store is the real file plus ".passwords",
        // not a name beside the link.
        QCOMPARE(DatabasePasswordStore(&settings).fileName(), real + QStringLiteral(".passwords"));
        QCOMPARE(entryPassword(&settings, 0), QStringLiteral("eka"));
        QCOMPARE(entryPasswordError(&settings, 0), QString());
    }
    {
        QSettings settings(link, QSettings::IniFormat);
        // A write through the link must also reach the real file's store.
        QVERIFY(setEntryPassword(&settings, 1, QStringLiteral("toka")));
    }
    // No store appears beside the link. The link stays a link rather than being replaced by a
    // regular file, and the real store keeps mode 0600 after the write.
    QVERIFY(!QFile::exists(link + QStringLiteral(".passwords")));
    QVERIFY(QFileInfo(link).isSymLink());
    QSettings settings(real, QSettings::IniFormat);
    QCOMPARE(entryPassword(&settings, 1), QStringLiteral("toka"));
    QCOMPARE(modeOf(real + QStringLiteral(".passwords")), mode_t(0600));
}

void tst_DatabasePasswordStore::settingsMovedOrCopied_data()
{
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("storeRemoved");
    QTest::addColumn<QString>("password");
    // Where the store still exists, the moved or copied file finds "salainen"; where the store was
    // deleted, the password is empty.
    QTest::newRow("moved") << false << false << "salainen";
    QTest::newRow("copied") << true << false << "salainen";
    QTest::newRow("moved, its store deleted") << false << true << QString();
    QTest::newRow("copied, the store deleted") << true << true << QString();
}

// A settings file under another name finds the passwords it was written
// with, or says clearly that they must be entered again.
void tst_DatabasePasswordStore::settingsMovedOrCopied()
{
    QFETCH(bool, copy);
    QFETCH(bool, storeRemoved);
    QFETCH(QString, password);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString original = dir.filePath(QStringLiteral("norvela.conf"));
    writeEntries(original, {{4, QString()}});
    {
        QSettings settings(original, QSettings::IniFormat);
        QVERIFY(setEntryPassword(&settings, 0, QStringLiteral("salainen")));
    }
    const QString other = dir.filePath(QStringLiteral("toinen/uusi.conf"));
    QVERIFY(QDir().mkpath(QFileInfo(other).absolutePath()));
    // rename moves the file and copy leaves the original in place; either way the store stays at
    // the original's path.
    QVERIFY(copy ? QFile::copy(original, other) : QFile::rename(original, other));
    if (storeRemoved)
        QVERIFY(QFile::remove(original + QStringLiteral(".passwords")));

    QSettings settings(other, QSettings::IniFormat);
    QCOMPARE(entryPassword(&settings, 0), password);
    const QString error = entryPasswordError(&settings, 0);
    // With no password found, the error must ask for it again and name the new file, so the user
    // can tell which settings need it.
    if (password.isEmpty())
        QVERIFY2(error.contains(QStringLiteral("anna salasana uudelleen")) && error.contains(other),
                 qPrintable(error));
    else
        QCOMPARE(error, QString());
}

void tst_DatabasePasswordStore::movedStoreOthersCanReach_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("trusted");
    // Only modes without group or other bits are trusted, so 0600 and 0400 pass. 0640 fails on its
    // group read bit 040, and 0601 fails on the others' execute bit 001.
    QTest::newRow("0600") << 0600 << true;
    QTest::newRow("0400") << 0400 << true;
    QTest::newRow("group can read") << 0640 << false;
    QTest::newRow("others can read") << 0604 << false;
    QTest::newRow("group can write") << 0620 << false;
    QTest::newRow("others can write") << 0602 << false;
    QTest::newRow("others can run") << 0601 << false;
    QTest::newRow("everybody") << 0666 << false;
}

// The store that a moved settings file was written with is believed only
// while nobody else can read or change it: passwords another user could
// read are no longer secret, and one another user could write would log
// the program in where that user wants.
void tst_DatabasePasswordStore::movedStoreOthersCanReach()
{
    QFETCH(int, mode);
    QFETCH(bool, trusted);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString original = dir.filePath(QStringLiteral("norvela.conf"));
    writeEntries(original, {{4, QString()}});
    {
        QSettings settings(original, QSettings::IniFormat);
        QVERIFY(setEntryPassword(&settings, 0, QStringLiteral("salainen")));
    }
    const QString store = original + QStringLiteral(".passwords");
    // The mode is set on the store before the move, so the moved file finds the store that way.
    QCOMPARE(::chmod(QFile::encodeName(store).constData(), mode_t(mode)), 0);
    const QString moved = dir.filePath(QStringLiteral("toinen/uusi.conf"));
    QVERIFY(QDir().mkpath(QFileInfo(moved).absolutePath()));
    QVERIFY(QFile::rename(original, moved));

    QSettings settings(moved, QSettings::IniFormat);
    QCOMPARE(entryPassword(&settings, 0), trusted ? QStringLiteral("salainen") : QString());
    const QString error = entryPasswordError(&settings, 0);
    if (trusted)
        QCOMPARE(error, QString());
    else
        QVERIFY2(error.contains(QStringLiteral("anna salasana uudelleen")) && error.contains(moved), qPrintable(error));
    // The store itself is left as it was.
    QCOMPARE(modeOf(store), mode_t(mode));
}

// Two entries of one number (a list edited by hand) keep their own
// passwords; a store of one password per number still serves both.
void tst_DatabasePasswordStore::entriesSharingANumber()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("norvela.conf"));
    {
        // All three entries share number 3. Entries 0 and 1 differ only in database name and entry
        // 2 only in host, so each has its own entry key.
        QSettings settings(fileName, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("databases"));
        settings.beginWriteArray(QStringLiteral("settings"));
        for (int i = 0; i < 3; ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("number"), 3);
            settings.setValue(QStringLiteral("type"), QStringLiteral("postgresql"));
            settings.setValue(QStringLiteral("host"), i == 2 ? QStringLiteral("b.example") : QStringLiteral("a.example"));
            settings.setValue(QStringLiteral("databaseName"), i == 1 ? QStringLiteral("toinen") : QStringLiteral("eka"));
            settings.setValue(QStringLiteral("username"), QStringLiteral("norvela"));
        }
        settings.endArray();
        settings.endGroup();
    }
    QSettings settings(fileName, QSettings::IniFormat);
    // A password set under the number alone serves every entry with that number.
    QVERIFY(DatabasePasswordStore(&settings).setPassword(3, QStringLiteral("vanha")));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(entryPassword(&settings, i), QStringLiteral("vanha"));

    const QStringList passwords{"eka", "toka", "kolmas"};
    // Each entry gets its own value, which it then reads instead of the number's "vanha".
    for (int i = 0; i < 3; ++i)
        QVERIFY(setEntryPassword(&settings, i, passwords.at(i)));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(entryPassword(&settings, i), passwords.at(i));

    // The company list changes them key by key: a key it does not name
    // keeps its password.
    DatabasePasswordStore::Changes changes;
    // Entry 0's key gets a new value, while entry 1's key and the number key are removed, leaving
    // entry 1 nothing to fall back on. Entry 2's key, named nowhere, keeps "kolmas".
    changes.set.insert(DatabasePasswordStore::entryKey(3, "a.example", 0, "eka", "norvela"), "uusi eka");
    changes.remove << DatabasePasswordStore::entryKey(3, "a.example", 0, "toinen", "norvela")
                   << DatabasePasswordStore::numberKey(3);
    QVERIFY(DatabasePasswordStore(&settings).updateEntryPasswords(changes));
    QCOMPARE(entryPassword(&settings, 0), QStringLiteral("uusi eka"));
    QCOMPARE(entryPassword(&settings, 1), QString());
    QCOMPARE(entryPassword(&settings, 2), QStringLiteral("kolmas"));
}

void tst_DatabasePasswordStore::passwordsFollowTheirEntries_data()
{
    // "key=password" pairs; no pairs for no store at all.
    QTest::addColumn<QStringList>("before");
    // "new key<old key,older key": the new key takes the first one's password.
    QTest::addColumn<QStringList>("moved");
    // "key=password" pairs set directly in the same change.
    QTest::addColumn<QStringList>("set");
    // Whether only the keys of the entry "4 new" are used by the list.
    QTest::addColumn<bool>("sweep");
    QTest::addColumn<QStringList>("after");

    // "4 new<3 old,3" gives "4 new" the password stored under "3 old", or else under "3". Here
    // "salainen" is copied and "3 old" itself remains.
    QTest::newRow("to a new key") << QStringList{"3 old=salainen", "5 other=toinen"} << QStringList{"4 new<3 old,3"}
                                  << QStringList() << false
                                  << QStringList{"3 old=salainen", "4 new=salainen", "5 other=toinen"};
    // Only "3" is stored, so the fallback gives "vanha".
    QTest::newRow("from the number's older key")
        << QStringList{"3=vanha"} << QStringList{"4 new<3 old,3"} << QStringList() << false
        << QStringList{"3=vanha", "4 new=vanha"};
    // Both old keys are stored and "3 old", listed first, wins. The after list is sorted because
    // the test sorts what it reads: "3 old" comes before "3=" since a space precedes '='.
    QTest::newRow("the entry's own key first")
        << QStringList{"3=vanha", "3 old=oma"} << QStringList{"4 new<3 old,3"} << QStringList() << false
        << QStringList{"3 old=oma", "3=vanha", "4 new=oma"};
    // Nothing is stored under either old key, so "4 new" keeps "jo".
    QTest::newRow("none to move leaves the new key")
        << QStringList{"4 new=jo", "5 other=toinen"} << QStringList{"4 new<3 old,3"} << QStringList() << false
        << QStringList{"4 new=jo", "5 other=toinen"};
    // A password given in set overrides what moved would copy.
    QTest::newRow("a password set wins") << QStringList{"3 old=salainen"} << QStringList{"4 new<3 old,3"}
                                         << QStringList{"4 new=annettu"} << false
                                         << QStringList{"3 old=salainen", "4 new=annettu"};
    // keepOnly {"4 new"} drops every other key, both the old key the password came from and the
    // unrelated "5 other".
    QTest::newRow("the old key swept, the new kept")
        << QStringList{"3 old=salainen", "5 other=toinen"} << QStringList{"4 new<3 old,3"} << QStringList() << true
        << QStringList{"4 new=salainen"};
    // With nothing to store, no store file is created.
    QTest::newRow("no store, none made") << QStringList() << QStringList{"4 new<3 old,3"} << QStringList() << true
                                         << QStringList();
}

// An entry whose key the company list changed takes the password that the
// store holds for it under its old key (or its number's older key) at the
// moment of the change, also one stored there by another program.
void tst_DatabasePasswordStore::passwordsFollowTheirEntries()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, moved);
    QFETCH(QStringList, set);
    QFETCH(bool, sweep);
    QFETCH(QStringList, after);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSettings settings(dir.filePath(QStringLiteral("norvela.conf")), QSettings::IniFormat);
    DatabasePasswordStore store(&settings);
    // Splits at the first '='; section(…, 1) keeps the rest, so a password could itself contain
    // '='.
    const auto pairs = [](const QStringList &texts) {
        QHash<QString, QString> hash;
        for (const QString &text : texts)
            hash.insert(text.section(QLatin1Char('='), 0, 0), text.section(QLatin1Char('='), 1));
        return hash;
    };
    // An empty before means no initial update, so in the last row the store file does not exist
    // beforehand.
    if (!before.isEmpty()) {
        DatabasePasswordStore::Changes initial;
        initial.set = pairs(before);
        QVERIFY(store.updateEntryPasswords(initial));
    }

    DatabasePasswordStore::Changes changes;
    // Each move maps the new key to its ordered list of old keys, split at the commas.
    for (const QString &move : moved)
        changes.moved.insert(move.section(QLatin1Char('<'), 0, 0),
                             move.section(QLatin1Char('<'), 1).split(QLatin1Char(',')));
    changes.set = pairs(set);
    if (sweep)
        changes.keepOnly = QSet<QString>{QStringLiteral("4 new")};
    QVERIFY(store.updateEntryPasswords(changes));

    if (after.isEmpty()) {
        QVERIFY(!QFile::exists(store.fileName()));
        return;
    }
    // The store is read directly as JSON with string values and sorted, so the check does not
    // depend on key order.
    const QJsonObject held = QJsonDocument::fromJson(contents(store.fileName())).object();
    QStringList stored;
    for (auto it = held.constBegin(); it != held.constEnd(); ++it)
        stored << it.key() + QLatin1Char('=') + it.value().toString();
    stored.sort();
    QCOMPARE(stored, after);
}

// The whole way: a PostgreSQL company opened through a settings file that
// is a link logs in with the password stored for the file it points to.
void tst_DatabasePasswordStore::postgreSQLLoginThroughALink()
{
    REQUIRE_POSTGRESQL();
    const TestEnvironment::PostgreSQLServer server = TestEnvironment::postgreSQLServer();
    // A database name unique to this run, so other runs on the same server are not disturbed.
    const QString databaseName = TestEnvironment::uniqueDatabaseName(QStringLiteral("norvela_link"));
    QString error;
    QVERIFY2(TestEnvironment::createPostgreSQLDatabase(databaseName, &error), qPrintable(error));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString real = dir.filePath(QStringLiteral("norvela.conf"));
    const QString link = dir.filePath(QStringLiteral("link.conf"));
    {
        QSettings settings(real, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("databases"));
        settings.beginWriteArray(QStringLiteral("settings"));
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("number"), 1);
        settings.setValue(QStringLiteral("name"), QStringLiteral("Linkki Oy"));
        settings.setValue(QStringLiteral("type"), QStringLiteral("postgresql"));
        TestEnvironment::writeServerKeys(&settings, databaseName, false);
        settings.endArray();
        settings.endGroup();
        // The password goes through the store, so the settings file itself never holds it.
        QVERIFY(setEntryPassword(&settings, 0, server.password));
    }
    QVERIFY(QFile::link(real, link));

    // Opens entry 0 of the given file as the program would, with creation off so that a missing
    // database is an error instead of being made.
    const auto login = [](const QString &fileName, QString *error) {
        QSettings settings(fileName, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("databases"));
        settings.beginReadArray(QStringLiteral("settings"));
        settings.setArrayIndex(0);
        PostgreSQLDatabase database;
        database.setCreateIfNotExist(false);
        const bool opened = database.open(&settings);
        *error = database.lastError();
        database.close();
        settings.endArray();
        settings.endGroup();
        return opened;
    };
    // Through the link, the store of the real file supplies the password.
    const bool throughLink = login(link, &error);
    QVERIFY2(throughLink, qPrintable(error));

    // Moved away from its store, which is then gone: the login fails and
    // says why.
    const QString moved = dir.filePath(QStringLiteral("siirretty.conf"));
    // The copy stands apart from the real file's store, which is then removed, so it has no
    // password to find.
    QVERIFY(QFile::copy(real, moved));
    QVERIFY(QFile::remove(real + QStringLiteral(".passwords")));
    const bool afterMove = login(moved, &error);
    // The drop runs before afterMove is checked, so the database is removed even when that check
    // fails and returns early.
    QVERIFY(TestEnvironment::dropPostgreSQLDatabase(databaseName));
    QVERIFY(!afterMove);
    QVERIFY2(error.contains(QStringLiteral("anna salasana uudelleen")), qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_DatabasePasswordStore)
#include "tst_databasepasswordstore.moc"
