#include "db/databasepasswordstore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// What the company list writes: group "databases", array "settings".
void writeEntries(const QString &fileName, const QList<QPair<int, QString>> &numbersAndPasswords)
{
    QSettings settings(fileName, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("databases"));
    settings.beginWriteArray(QStringLiteral("settings"));
    for (int i = 0; i < numbersAndPasswords.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("number"), numbersAndPasswords.at(i).first);
        settings.setValue(QStringLiteral("type"), QStringLiteral("postgresql"));
        settings.setValue(QStringLiteral("host"), QStringLiteral("db.example"));
        if (!numbersAndPasswords.at(i).second.isNull())
            settings.setValue(QStringLiteral("password"), numbersAndPasswords.at(i).second);
    }
    settings.endArray();
    settings.endGroup();
}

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

QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    void entryPasswordWrittenThroughTheStore();
    void failedMoveKeepsThePlainPassword();
    void damagedStoreIsNotOverwritten();
    void storeBelongsToItsSettingsFile();
};

void tst_DatabasePasswordStore::plainPasswordIsReadAndMoved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString settingsFile = dir.filePath(QStringLiteral("norvela.ini"));
    writeEntries(settingsFile, {{3, QStringLiteral("s3cret \"x\"=\\")}, {7, QString()}});

    QSettings settings(settingsFile, QSettings::IniFormat);
    QCOMPARE(entryPassword(&settings, 0), QStringLiteral("s3cret \"x\"=\\"));
    QCOMPARE(entryPassword(&settings, 1), QString());

    DatabasePasswordStore store(&settings);
    QVERIFY2(store.movePlainPasswords(), qPrintable(store.lastError()));

    QVERIFY(!contents(settingsFile).contains("password"));
    QVERIFY(!contents(settingsFile).contains("s3cret"));
    QVERIFY(contents(settingsFile).contains("db.example"));
    QCOMPARE(modeOf(store.fileName()), mode_t(0600));
    QVERIFY(contents(store.fileName()).contains("s3cret"));

    // A fresh reader, as the next program run, still gets the password.
    QSettings reread(settingsFile, QSettings::IniFormat);
    QCOMPARE(entryPassword(&reread, 0), QStringLiteral("s3cret \"x\"=\\"));
    QCOMPARE(entryPassword(&reread, 1), QString());
    QCOMPARE(DatabasePasswordStore(&reread).password(3), QStringLiteral("s3cret \"x\"=\\"));
    reread.beginGroup(QStringLiteral("databases"));
    QCOMPARE(reread.beginReadArray(QStringLiteral("settings")), 2);
    reread.endArray();
}

void tst_DatabasePasswordStore::entryPasswordWrittenThroughTheStore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString settingsFile = dir.filePath(QStringLiteral("norvela.ini"));
    writeEntries(settingsFile, {{1, QStringLiteral("old plain")}});

    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("databases"));
    settings.beginWriteArray(QStringLiteral("settings"));
    settings.setArrayIndex(0);
    settings.setValue(QStringLiteral("number"), 1);
    DatabasePasswordStore store(&settings);
    QVERIFY2(store.setEntryPassword(QStringLiteral("new")), qPrintable(store.lastError()));
    settings.endArray();
    settings.endGroup();
    settings.sync();

    QVERIFY(!contents(settingsFile).contains("password"));
    QCOMPARE(modeOf(store.fileName()), mode_t(0600));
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
    QVERIFY(!store.lastError().contains(QStringLiteral("plain")));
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
        damaged.write("{\"2\": \"other\"");
    }

    QVERIFY(!store.movePlainPasswords());
    QVERIFY(store.lastError().contains(store.fileName()));
    QCOMPARE(contents(store.fileName()), QByteArray("{\"2\": \"other\""));
    QCOMPARE(entryPassword(&settings, 0), QStringLiteral("plain"));
    QVERIFY(!store.setPassword(2, QStringLiteral("x")));
}

void tst_DatabasePasswordStore::storeBelongsToItsSettingsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSettings first(dir.filePath(QStringLiteral("a.ini")), QSettings::IniFormat);
    QSettings second(dir.filePath(QStringLiteral("a.conf")), QSettings::IniFormat);
    DatabasePasswordStore firstStore(&first);
    DatabasePasswordStore secondStore(&second);
    QCOMPARE(firstStore.fileName(), dir.filePath(QStringLiteral("a.ini.passwords")));
    QVERIFY(firstStore.setPassword(1, QStringLiteral("one")));
    QCOMPARE(secondStore.password(1), QString());
    QVERIFY(secondStore.lastError().isEmpty());
    QCOMPARE(firstStore.password(1), QStringLiteral("one"));
}

QTEST_GUILESS_MAIN(tst_DatabasePasswordStore)
#include "tst_databasepasswordstore.moc"
