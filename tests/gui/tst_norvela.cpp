/*
 * Runs the built program as a separate process, the way a user would start it. HOME, the XDG
 * folders and the runtime folder all point into temporary folders, and the offscreen platform is
 * used. usageErrors checks that bad arguments end with exit code 255, one usage line on stderr and
 * nothing written to the home folder. startsOnDefaultDatabase starts the program twice on a -c
 * settings file and checks that both starts use the one database file beside it.
 */
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The program itself, run as a user would, with a private home folder so
// that the real per-user settings file is never touched.
class TestNorvela : public QObject
{
    Q_OBJECT

private slots:
    void usageErrors_data();
    void usageErrors();
    void startsOnDefaultDatabase();

private:
    QProcessEnvironment privateEnvironment(const QString &home) const;
    QString program() const;

    QTemporaryDir m_runtimeFolder;
};

QString TestNorvela::program() const
{
    // NORVELA_BINARY_DIR comes from the build, and the path joins it with the program's place in
    // the build tree.
    return QStringLiteral(NORVELA_BINARY_DIR "/gui/main/norvela");
}

QProcessEnvironment TestNorvela::privateEnvironment(const QString &home) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // Every per-user folder that a settings or data lookup could use lies under the given home.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    // offscreen lets the window open with no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Qt expects XDG_RUNTIME_DIR to be owner-only (0700) and warns otherwise, so the permissions
    // are set each time the environment is built.
    QFile::setPermissions(m_runtimeFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeFolder.path());
    return environment;
}

void TestNorvela::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("two numbers") << QStringList{"3", "4"};
    QTest::newRow("-c alone") << QStringList{"-c"};
    // A -c with no path after it, alone or last, is as much a usage error as two numbers are.
    QTest::newRow("-c last") << QStringList{"2", "-c"};
}

void TestNorvela::usageErrors()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(privateEnvironment(home.path()));
    process.start(program(), arguments);
    // The run may take thirty seconds at most; on a timeout the process error text is shown.
    QVERIFY2(process.waitForFinished(30000), qPrintable(process.errorString()));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 255);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QStringLiteral("Usage: norvela [-c CONFIG] [NUMBER]\n"));
    // The usage line goes to stderr only.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    // No settings file was read or written.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestNorvela::startsOnDefaultDatabase()
{
    QTemporaryDir home;
    const QString settingsFile = home.filePath(QStringLiteral("config/norvela.conf"));
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("config"))));
    const QString databaseFile = home.filePath(QStringLiteral("config/laskutus.sqlite"));

    // Two starts: the first creates the settings and the database file, and the second must reuse
    // both.
    for (int start = 1; start <= 2; ++start) {
        QProcess process;
        process.setProcessEnvironment(privateEnvironment(home.path()));
        // The settings file is named with -c, so the program's default database goes beside it, in
        // the config folder.
        process.start(program(), {QStringLiteral("-c"), settingsFile});
        QVERIFY2(process.waitForStarted(30000), qPrintable(process.errorString()));
        // The window writes "lastUsed" into the file once the database is
        // open and an invoice is in the form.
        QTRY_VERIFY_WITH_TIMEOUT(QSettings(settingsFile, QSettings::IniFormat)
                                         .value(QStringLiteral("databases/lastUsed"))
                                         .toInt() == 1,
                                 30000);
        // The program is asked to close, and the files are checked only after it has ended.
        process.terminate();
        QVERIFY(process.waitForFinished(30000));

        QSettings settings(settingsFile, QSettings::IniFormat);
        // Exactly one database entry, the default one, pointing at the file next to the settings
        // file.
        QCOMPARE(settings.value(QStringLiteral("databases/settings/size")).toInt(), 1);
        QCOMPARE(settings.value(QStringLiteral("databases/settings/1/filename")).toString(), databaseFile);
        QVERIFY(QFile::exists(databaseFile));
        // The second start opens the same file: no backup, no second file.
        QDir config(home.filePath(QStringLiteral("config")));
        QCOMPARE(config.entryList({QStringLiteral("*.sqlite")}, QDir::Files), QStringList{"laskutus.sqlite"});
        // Nothing went to the real per-user settings.
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral(".config/Norvela/Norvela.conf"))));
        // lastUsed is removed after the first start, so the second start's wait succeeds only once
        // that run writes it again.
        if (start == 1)
            QSettings(settingsFile, QSettings::IniFormat).remove(QStringLiteral("databases/lastUsed"));
    }
}

QTEST_GUILESS_MAIN(TestNorvela)
#include "tst_norvela.moc"
