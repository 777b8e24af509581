/*
 * Runs the built command-line program as a child process and checks, byte for byte, what it writes
 * to standard output and standard error and the exit status and code it returns. init() gives
 * every test function, and every data row, a fresh temporary folder. Each test writes its company
 * list into a settings file there through CompanyDatabases and creates SQLite company databases
 * with createSQLite. run() starts the program with HOME and XDG_CONFIG_HOME inside that folder,
 * feeds it standard input and closes the input. runWithConfig puts "-c" and the test's settings
 * file in front of the arguments, and errorResponse builds the exact bytes of an ERROR response
 * for comparison.
 */
#include "tests/cli/support/companydatabases.h"
#include "tests/support/testenvironment.h"

#include <QtTest>

#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <limits>

// Runs the built norvela-cli as a process: what a caller sees on standard
// output and standard error, and the exit status.
class tst_CliRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void emptyRun();
    void commandLine_data();
    void commandLine();
    void helpAndVersion();
    void databaseChoice_data();
    void databaseChoice();
    void openingFails_data();
    void openingFails();
    void standardInput_data();
    void standardInput();
    void badDatabaseNumberClosesTheCompany();
    void loneConfigOption();
    void utf8UnderCLocale();
    void headlessWithoutPlatform();
    void randomInput();
    void documentedResponses();

private:
    // Starts as a crash with exit code -1, so a program that never starts or times out fails every
    // later comparison of status or code.
    struct Result
    {
        QProcess::ExitStatus exitStatus = QProcess::CrashExit;
        int exitCode = -1;
        // Standard output carries the responses; error carries help, version and verbose lines,
        // which the tests compare separately.
        QByteArray output;
        QByteArray error;
    };

    // An empty environment means environment(), the default that keeps the child inside the test's
    // folder.
    Result run(const QStringList &arguments, const QByteArray &input = QByteArray(),
               const QProcessEnvironment &environment = QProcessEnvironment());
    Result runWithConfig(const QStringList &arguments, const QByteArray &input = QByteArray());
    QProcessEnvironment environment() const;
    // Message text goes in unescaped, so rows whose message holds quotes, backslashes or newlines
    // pass the already escaped form.
    static QByteArray errorResponse(const QString &message);
    // Creates the database of company number 1 at the given name inside the test folder and
    // returns its full path, even when creation failed.
    QString createSQLite(const QString &name);

    // Held by pointer so init() can replace it: the previous folder, with its settings and
    // databases, is removed when the old object is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // One runtime folder serves the whole test case; initTestCase restricts it to its owner before
    // any run.
    QTemporaryDir m_runtimeDir;
    QString m_settingsPath;
    // Expected standard error of every help request, read once from the source tree.
    QByteArray m_helpText;
};

void tst_CliRun::initTestCase()
{
    // Only this test process's logging rules change here; the child's streams are compared as it
    // writes them.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    QFile help(QStringLiteral(NORVELA_SOURCE_DIR "/resources/help.txt"));
    QVERIFY(help.open(QIODevice::ReadOnly));
    m_helpText = help.readAll();
    // Qt warns on standard error when the runtime folder is open to others, and that text would
    // break the exact error comparisons.
    QVERIFY(QFile::setPermissions(m_runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ExeOwner));
    // The comparisons expect the help text to end in exactly one newline, whether or not the
    // resource file has one.
    if (!m_helpText.endsWith('\n'))
        m_helpText.append('\n');
}

void tst_CliRun::init()
{
    // A new folder for each test function and each data row, so no settings file or database
    // carries over between rows.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the path is set here; each test writes the file itself before running the program.
    m_settingsPath = m_dir->filePath(QStringLiteral("norvela.conf"));
}

QProcessEnvironment tst_CliRun::environment() const
{
    // Never the real per-user settings file, even where the program falls
    // back to it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir->path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    // Without it Qt warns on standard error while the application starts.
    if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    return environment;
}

tst_CliRun::Result tst_CliRun::run(const QStringList &arguments, const QByteArray &input,
                                   const QProcessEnvironment &environment)
{
    QProcess process;
    // Tests that strip variables pass their own copy of environment(), which is never empty
    // because the rest of the system environment stays in it.
    process.setProcessEnvironment(environment.isEmpty() ? this->environment() : environment);
    // Relative paths the program might write land inside the test's folder.
    process.setWorkingDirectory(m_dir->path());
    process.start(QStringLiteral(NORVELA_CLI_PATH), arguments);
    Result result;
    // After 30 seconds without a start the default Result is returned, which fails as a crash.
    if (!process.waitForStarted(30000))
        return result;
    // All input is written before waiting; closing the write channel gives the program end of
    // file, without which a program reading standard input would wait out the 120-second limit.
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        // A hung program is killed and reaped before the default Result is returned, so it never
        // outlives the test.
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitStatus = process.exitStatus();
    result.exitCode = process.exitCode();
    // Both streams are read only after the program finished; QProcess keeps them buffered until
    // then.
    result.output = process.readAllStandardOutput();
    result.error = process.readAllStandardError();
    return result;
}

tst_CliRun::Result tst_CliRun::runWithConfig(const QStringList &arguments, const QByteArray &input)
{
    // "-c" comes first; the commandLine rows show that a later config option does not switch to
    // another file.
    return run(QStringList{QStringLiteral("-c"), m_settingsPath} + arguments, input);
}

QByteArray tst_CliRun::errorResponse(const QString &message)
{
    // For example errorResponse("x") gives the bytes { "status": "ERROR", "message": "x" followed
    // by a newline, "}", and an empty line.
    return "{ \"status\": \"ERROR\", \"message\": \"" + message.toUtf8() + "\"\n}\n\n";
}

QString tst_CliRun::createSQLite(const QString &name)
{
    const QString path = m_dir->filePath(name);
    QString error;
    // A failure only warns; the test then fails at its own comparisons.
    if (!CompanyDatabases::create(CompanyDatabases::sqliteEntry(1, path), &error))
        qWarning("%s", qPrintable(error));
    return path;
}

void tst_CliRun::emptyRun()
{
    // No companies and no arguments: the closed, empty standard input gives the program no line,
    // and it must succeed silently on both streams.
    CompanyDatabases::writeSettings(m_settingsPath, {});
    const Result result = runWithConfig({});
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.output, QByteArray());
    QCOMPARE(result.error, QByteArray());
}

void tst_CliRun::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The company list: "none", or one SQLite company number 1.
    QTest::addColumn<bool>("withCompany");
    // An invalid QVariant, named absent in the rows, is passed to writeSettings as the lastUsed
    // value.
    QTest::addColumn<QVariant>("lastUsed");
    QTest::addColumn<QByteArray>("output");
    // Rows use 1 for a bad command or a missing parameter and 2 when no database settings match.
    QTest::addColumn<int>("exitCode");

    const QVariant absent;
    // Shared by the rows where a database number names no entry in the list.
    const QByteArray notFound = errorResponse(QStringLiteral("database: Tietokanta-asetuksia ei löytynyt"));

    QTest::newRow("no such option") << QStringList{QStringLiteral("--bogus")} << true << absent
                                    << errorResponse(QStringLiteral("Virheellinen komento: --bogus")) << 1;
    // A word without dashes after a successful "-d 1" still fails as an invalid command, and the
    // earlier success does not change the exit code.
    QTest::newRow("no such option after a good one")
        << QStringList{QStringLiteral("-d"), QStringLiteral("1"), QStringLiteral("bogus")} << true
        << absent << errorResponse(QStringLiteral("Virheellinen komento: bogus")) << 1;
    // Both the short and the long option report a missing number under the name "database".
    QTest::newRow("database number missing")
        << QStringList{QStringLiteral("-d")} << true << absent
        << errorResponse(QStringLiteral("database: Parametri puuttuu")) << 1;
    QTest::newRow("long database option missing its number")
        << QStringList{QStringLiteral("-v"), QStringLiteral("--database")} << true << absent
        << errorResponse(QStringLiteral("database: Parametri puuttuu")) << 1;
    QTest::newRow("later config option missing its file")
        << QStringList{QStringLiteral("-v"), QStringLiteral("--config")} << true << absent
        << errorResponse(QStringLiteral("config: Parametri puuttuu")) << 1;
    QTest::newRow("later config option is ignored")
        << QStringList{QStringLiteral("-c"), QStringLiteral("/nonexistent/other.conf"),
                       QStringLiteral("-d"), QStringLiteral("1")}
        << true << absent << QByteArray() << 0;
    // No entry has number 0 or the lastUsed 0, so the line fails with 2 and the "--find-customers"
    // after it gives no response: the output is this one ERROR only.
    QTest::newRow("database 0 while lastUsed is 0 stops the line")
        << QStringList{QStringLiteral("-d"), QStringLiteral("0"), QStringLiteral("--find-customers")}
        << true << QVariant(0) << notFound << 2;
    QTest::newRow("database number without entry")
        << QStringList{QStringLiteral("-d"), QStringLiteral("99")} << true << absent << notFound << 2;
    // Text that is not a number fails as a missing entry with 2, although lastUsed 1 names an
    // existing company, so it is neither parsed as 1 nor replaced by lastUsed.
    QTest::newRow("database number that is no number")
        << QStringList{QStringLiteral("-d"), QStringLiteral("abc")} << true << QVariant(1) << notFound << 2;
    QTest::newRow("database number with trailing text")
        << QStringList{QStringLiteral("-d"), QStringLiteral("1x")} << true << QVariant(1) << notFound << 2;
    // With no company at all the message starts with the command's own name instead of "database".
    QTest::newRow("command without any company")
        << QStringList{QStringLiteral("--find-customers")} << false << absent
        << errorResponse(QStringLiteral("find-customers: Tietokanta-asetuksia ei löytynyt")) << 2;
    // Every option succeeds and "-v" writes only to standard error, so standard output stays
    // empty.
    QTest::newRow("every option of the line runs")
        << QStringList{QStringLiteral("-v"), QStringLiteral("-d"), QStringLiteral("1"),
                       QStringLiteral("--verbose"), QStringLiteral("--database"), QStringLiteral("1")}
        << true << absent << QByteArray() << 0;
}

void tst_CliRun::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withCompany);
    QFETCH(QVariant, lastUsed);
    QFETCH(QByteArray, output);
    QFETCH(int, exitCode);

    QList<CompanyDatabases::Entry> entries;
    // Only rows with a company get company number 1; the others write an empty list.
    if (withCompany)
        entries.append(CompanyDatabases::sqliteEntry(1, createSQLite(QStringLiteral("yritys.sqlite"))));
    CompanyDatabases::writeSettings(m_settingsPath, entries, lastUsed);

    // Standard error is not compared here, so verbose lines do not matter to these rows.
    const Result result = runWithConfig(arguments);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.output, output);
    QCOMPARE(result.exitCode, exitCode);
}

void tst_CliRun::helpAndVersion()
{
    CompanyDatabases::writeSettings(m_settingsPath, {});
    // Expected first line of the version text; the checks below also require exactly two lines in
    // all.
    const QByteArray versionLine = "Norvela CLI 1.26.2\n";

    Result result = runWithConfig({QStringLiteral("-h")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.output, QByteArray());
    QCOMPARE(result.error, m_helpText);

    result = runWithConfig({QStringLiteral("--version")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.output, QByteArray());
    QVERIFY2(result.error.startsWith(versionLine), result.error.constData());
    QCOMPARE(result.error.count('\n'), 2);

    // Kept as written so the combined runs below can be compared exactly.
    const QByteArray versionText = result.error;

    // Each option of the line runs in turn; none of them answers on standard output.
    result = runWithConfig({QStringLiteral("--help"), QStringLiteral("--version"), QStringLiteral("-h")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.output, QByteArray());
    // Help, version and help again, in the order given, all on standard error.
    QCOMPARE(result.error, m_helpText + versionText + m_helpText);

    // Nothing after a failure runs.
    result = runWithConfig({QStringLiteral("--version"), QStringLiteral("--bogus"), QStringLiteral("-h")});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.output, errorResponse(QStringLiteral("Virheellinen komento: --bogus")));
    // The version ran before the failure and stays on standard error; the help after the failure
    // never ran.
    QCOMPARE(result.error, versionText);
}

void tst_CliRun::databaseChoice_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QVariant>("lastUsed");
    // Index of the company opened (0: number 3, 1 and 2: number 5), -1 for
    // none.
    QTest::addColumn<int>("opened");
    // The list's size as typed by hand into the file; invalid: as written.
    QTest::addColumn<QVariant>("size");
    // Index of the company whose database the desktop program wrote beside
    // "lastUsed" as the one it opened last; -1 for none written.
    QTest::addColumn<int>("lastOpened");

    // "-d 0" lets the settings choose the company: the rows with it test the lastUsed rules.
    const QStringList zero{QStringLiteral("-v"), QStringLiteral("-d"), QStringLiteral("0")};
    const QStringList five{QStringLiteral("-v"), QStringLiteral("-d"), QStringLiteral("5")};
    // An explicit number opens index 1 (number 5) although lastUsed names 3.
    QTest::newRow("by number") << five << QVariant(3) << 1 << QVariant() << -1;
    // Without lastUsed the first entry, number 3, opens.
    QTest::newRow("lastUsed absent opens the first") << zero << QVariant() << 0 << QVariant() << -1;
    QTest::newRow("lastUsed chooses") << zero << QVariant(5) << 1 << QVariant() << -1;
    QTest::newRow("negative lastUsed opens the first") << zero << QVariant(-7) << 0 << QVariant() << -1;
    // A negative number given on the line behaves like 0 and follows lastUsed 5, opening index 1.
    QTest::newRow("negative number means lastUsed")
        << QStringList{QStringLiteral("-v"), QStringLiteral("-d"), QStringLiteral("-1")} << QVariant(5) << 1
        << QVariant() << -1;
    // lastUsed 4 matches no entry, so nothing opens and the run fails with 2.
    QTest::newRow("lastUsed without entry") << zero << QVariant(4) << -1 << QVariant() << -1;
    // The later "-d" wins; the test checks only the last verbose line, so an earlier opening line
    // may precede it.
    QTest::newRow("switching closes the first")
        << QStringList{QStringLiteral("-v"), QStringLiteral("-d"), QStringLiteral("3"),
                       QStringLiteral("-d"), QStringLiteral("5")}
        << QVariant() << 1 << QVariant() << -1;
    // Only the entries there are: a start as quick as ever.
    const QVariant typed(std::numeric_limits<int>::max());
    // Rows with a huge typed size must give the same results as without it, within run()'s time
    // limit.
    QTest::newRow("by number, size typed far past the entries") << five << QVariant(3) << 1 << typed << -1;
    QTest::newRow("lastUsed without entry, size typed far past the entries") << zero << QVariant(4) << -1 << typed << -1;
    // Two companies share number 5: the one the desktop program opened last
    // is the one its next start opens, and so is it here.
    QTest::newRow("the company opened last among those of its number") << zero << QVariant(5) << 2 << QVariant() << 2;
    // The last opened database is index 0, whose number is 3, not 5, so the first entry with
    // number 5, index 1, opens.
    QTest::newRow("the company opened last no longer of the number") << zero << QVariant(5) << 1 << QVariant() << 0;
    // With an explicit number, the last opened database (index 2) is ignored and the first entry
    // of number 5, index 1, opens.
    QTest::newRow("a number given opens the first of it") << five << QVariant(5) << 1 << QVariant() << 2;
}

void tst_CliRun::databaseChoice()
{
    QFETCH(QStringList, arguments);
    QFETCH(QVariant, lastUsed);
    QFETCH(int, opened);
    QFETCH(QVariant, size);
    QFETCH(int, lastOpened);

    // Index 0 gets number 3; indexes 1 and 2 both get number 5, so two entries share it.
    const QStringList paths{createSQLite(QStringLiteral("kolme.sqlite")), createSQLite(QStringLiteral("viisi.sqlite")),
                            createSQLite(QStringLiteral("viisi-b.sqlite"))};
    CompanyDatabases::writeSettings(m_settingsPath,
                                    {CompanyDatabases::sqliteEntry(3, paths.at(0)),
                                     CompanyDatabases::sqliteEntry(5, paths.at(1)),
                                     CompanyDatabases::sqliteEntry(5, paths.at(2))},
                                    lastUsed);
    {
        // Written after writeSettings and in its own scope, so the QSettings destructor saves
        // these keys to the file before the program reads it.
        QSettings settings(m_settingsPath, QSettings::IniFormat);
        if (size.isValid())
            settings.setValue(QStringLiteral("databases/settings/size"), size);
        if (lastOpened >= 0) {
            settings.setValue(QStringLiteral("databases/lastUsedEntry/type"), QStringLiteral("sqlite"));
            settings.setValue(QStringLiteral("databases/lastUsedEntry/filename"), paths.at(lastOpened));
        }
    }
    const Result result = runWithConfig(arguments);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    // A row with no company opened expects the "database" failure with 2 and nothing on standard
    // error.
    if (opened < 0) {
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.output, errorResponse(QStringLiteral("database: Tietokanta-asetuksia ei löytynyt")));
        QCOMPARE(result.error, QByteArray());
        return;
    }
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.output, QByteArray());
    // Only the end is checked, so "-v" lines from an earlier opening in the same run do not
    // matter.
    QVERIFY2(result.error.endsWith("Avataan SQLite-tietokanta " + paths.at(opened).toUtf8() + '\n'),
             result.error.constData());
}

void tst_CliRun::openingFails_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("exists");

    QTest::newRow("sqlite, present") << QStringLiteral("sqlite") << true;
    QTest::newRow("sqlite, missing file") << QStringLiteral("sqlite") << false;
    QTest::newRow("postgresql, present") << QStringLiteral("postgresql") << true;
    QTest::newRow("postgresql, missing database") << QStringLiteral("postgresql") << false;
}

void tst_CliRun::openingFails()
{
    QFETCH(QString, backend);
    QFETCH(bool, exists);

    CompanyDatabases::Entry entry;
    QString shownName;
    if (backend == QLatin1String("postgresql")) {
        REQUIRE_POSTGRESQL();
        const QString name = TestEnvironment::uniqueDatabaseName(QStringLiteral("clirun"));
        // Number 2 matches the "-d 2" passed to the program below.
        entry = CompanyDatabases::postgreSQLEntry(2, name);
        QString error;
        // In the "missing" rows the database is never created, so opening it must fail.
        if (exists)
            QVERIFY2(CompanyDatabases::create(entry, &error), qPrintable(error));
        shownName = name;
    } else {
        const QString path = m_dir->filePath(QStringLiteral("yritys.sqlite"));
        entry = CompanyDatabases::sqliteEntry(2, path);
        QString error;
        if (exists)
            QVERIFY2(CompanyDatabases::create(entry, &error), qPrintable(error));
        shownName = path;
    }
    CompanyDatabases::writeSettings(m_settingsPath, {entry});

    const Result result = runWithConfig({QStringLiteral("-v"), QStringLiteral("-d"), QStringLiteral("2")});
    // Dropped before any comparison, because a failing QCOMPARE returns from the test and would
    // leave the database behind.
    if (backend == QLatin1String("postgresql") && exists)
        TestEnvironment::dropPostgreSQLDatabase(entry.databaseName);

    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    const QByteArray verboseLine = (backend == QLatin1String("postgresql")
                                        ? QStringLiteral("Avataan PostgreSQL-tietokanta %1\n")
                                        : QStringLiteral("Avataan SQLite-tietokanta %1\n"))
                                       .arg(shownName)
                                       .toUtf8();
    // Even when opening fails, standard error holds exactly the verbose line naming the database,
    // with nothing else.
    QCOMPARE(result.error, verboseLine);
    if (exists) {
        QCOMPARE(result.output, QByteArray());
        QCOMPARE(result.exitCode, 0);
        return;
    }
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.output.startsWith("{ \"status\": \"ERROR\", \"message\": \"database: "),
             result.output.constData());
    // The text after "database: " must not be empty: the reason of the failure must be given.
    QVERIFY2(result.output.size() > errorResponse(QStringLiteral("database: ")).size(),
             "the message must tell why");
    // The program never creates a company database, not even an empty file.
    if (backend == QLatin1String("sqlite"))
        QVERIFY(!QFile::exists(shownName));
}

void tst_CliRun::standardInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("empty") << QByteArray() << QByteArray() << 0;
    // Empty lines give no response and keep the exit code 0.
    QTest::newRow("empty lines") << QByteArray("\n\n\n") << QByteArray() << 0;
    // Double quotes join words into one argument and are removed from it.
    QTest::newRow("quoted argument") << QByteArray("\"A B\"\n")
                                     << errorResponse(QStringLiteral("Virheellinen komento: A B")) << 1;
    // The escapes are turned into a tab, a backslash, a newline and a quote; the response shows
    // the tab as it is and the other three escaped again.
    QTest::newRow("escapes") << QByteArray("x\\ty\\\\z\\n\\\"\n")
                             << errorResponse(QStringLiteral("Virheellinen komento: x\ty\\\\z\\n\\\"")) << 1;
    QTest::newRow("trailing blank gives no argument") << QByteArray("--version \n") << QByteArray() << 0;
    // Two blanks leave an empty argument between them, which fails as an invalid command with an
    // empty name; the exit code is 1 although "--version" ran first.
    QTest::newRow("two blanks give an empty argument")
        << QByteArray("--version  -h\n") << errorResponse(QStringLiteral("Virheellinen komento: ")) << 1;
    // The first line failed, yet the exit code is 0 because the last line succeeded.
    QTest::newRow("the last line decides the status")
        << QByteArray("--bogus\n--version\n")
        << errorResponse(QStringLiteral("Virheellinen komento: --bogus")) << 0;
    QTest::newRow("a later failure decides the status")
        << QByteArray("--version\n-d\n")
        << errorResponse(QStringLiteral("database: Parametri puuttuu")) << 1;
    // The last line has no newline and is still run; its failure sets 1, not the 2 of the line
    // before.
    QTest::newRow("every line answers")
        << QByteArray("--bogus\n-d 99\n-x")
        << errorResponse(QStringLiteral("Virheellinen komento: --bogus"))
               + errorResponse(QStringLiteral("database: Tietokanta-asetuksia ei löytynyt"))
               + errorResponse(QStringLiteral("Virheellinen komento: -x"))
        << 1;
    // The second message starts with its own command, not the "database:" of the line before.
    QTest::newRow("name of the command is not carried over")
        << QByteArray("-d 99\n--bogus\n")
        << errorResponse(QStringLiteral("database: Tietokanta-asetuksia ei löytynyt"))
               + errorResponse(QStringLiteral("Virheellinen komento: --bogus"))
        << 1;
    // Carriage returns are dropped; otherwise "--version" would arrive with a trailing carriage
    // return and fail.
    QTest::newRow("CR LF line ends") << QByteArray("--bogus\r\n--version\r\n")
                                     << errorResponse(QStringLiteral("Virheellinen komento: --bogus")) << 0;
}

void tst_CliRun::standardInput()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(int, exitCode);

    // With company number 1 present, "-d 99" fails for lack of entry 99, as the rows expect.
    CompanyDatabases::writeSettings(m_settingsPath,
                                    {CompanyDatabases::sqliteEntry(1, createSQLite(QStringLiteral("y.sqlite")))});
    const Result result = runWithConfig({}, input);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.output, output);
    QCOMPARE(result.exitCode, exitCode);
}

// "-d" with something other than a number closes the company opened before
// it: the lines after it reach the one used last, never the one left open.
void tst_CliRun::badDatabaseNumberClosesTheCompany()
{
    const QStringList paths{createSQLite(QStringLiteral("kolme.sqlite")),
                            createSQLite(QStringLiteral("viisi.sqlite"))};
    CompanyDatabases::writeSettings(m_settingsPath,
                                    {CompanyDatabases::sqliteEntry(3, paths.at(0)),
                                     CompanyDatabases::sqliteEntry(5, paths.at(1))},
                                    QVariant(5));
    // The first add goes to company 3; "-d x" fails, so the second add goes to lastUsed 5.
    Result result = runWithConfig({}, "-d 3\n--add-customer name=Ensimmainen\n-d x\n--add-customer name=Toinen\n");
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    // The last line succeeded, so the exit code is 0 despite the failure before it.
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.output.count("\"status\": \"OK\""), 2);
    QVERIFY2(result.output.contains(errorResponse(QStringLiteral("database: Tietokanta-asetuksia ei löytynyt"))),
             result.output.constData());

    // A second run reads company 3 back: only the first customer is there.
    result = runWithConfig({QStringLiteral("-d"), QStringLiteral("3"), QStringLiteral("--find-customers")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.output.contains("\"Ensimmainen\""), result.output.constData());
    QVERIFY2(!result.output.contains("\"Toinen\""), result.output.constData());
    result = runWithConfig({QStringLiteral("-d"), QStringLiteral("5"), QStringLiteral("--find-customers")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.output.contains("\"Toinen\""), result.output.constData());
}

void tst_CliRun::loneConfigOption()
{
    // A lone "-c" keeps the per-user file (inside the test's folder here) and
    // reads standard input; its failure shows only when no line follows.
    Result result = run({QStringLiteral("-c")});
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    // With no line on standard input, the lone option's failure gives 1 but no text on either
    // stream.
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.output, QByteArray());
    QCOMPARE(result.error, QByteArray());

    // With a line, that line alone sets the exit code and output.
    result = run({QStringLiteral("-c")}, "--version\n");
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.output, QByteArray());
    QVERIFY(result.error.startsWith("Norvela CLI "));
}

void tst_CliRun::utf8UnderCLocale()
{
    QProcessEnvironment environment = this->environment();
    // The child starts with none of the locale variables, so it gets the C locale, yet paths,
    // arguments and input must still arrive as UTF-8.
    for (const char *name : {"LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE"})
        environment.remove(QLatin1String(name));

    // Non-ASCII in a settings path, a database path and the verbose line.
    const QString folder = m_dir->filePath(QStringLiteral("Äyräpää"));
    QVERIFY(QDir().mkpath(folder));
    const QString settingsPath = folder + QStringLiteral("/asetukset-ö.conf");
    const QString databasePath = folder + QStringLiteral("/yhtiö.sqlite");
    QString error;
    QVERIFY2(CompanyDatabases::create(CompanyDatabases::sqliteEntry(1, databasePath), &error),
             qPrintable(error));
    CompanyDatabases::writeSettings(settingsPath, {CompanyDatabases::sqliteEntry(1, databasePath)});

    // The last argument holds non-ASCII letters and a minus sign outside Latin-1.
    Result result = run({QStringLiteral("-c"), settingsPath, QStringLiteral("-v"), QStringLiteral("-d"),
                         QStringLiteral("1"), QStringLiteral("--äö\u2212")},
                        QByteArray(), environment);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 1);
    // The database path with its non-ASCII folder comes back unchanged in the verbose line.
    QCOMPARE(result.error, ("Avataan SQLite-tietokanta " + databasePath + '\n').toUtf8());
    QCOMPARE(result.output, errorResponse(QStringLiteral("Virheellinen komento: --äö\u2212")));

    // A quoted argument read from standard input keeps its space and non-ASCII letters.
    result = run({QStringLiteral("-c"), settingsPath}, QStringLiteral("\"Ä ö\"\u2212\n").toUtf8(),
                 environment);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.output, errorResponse(QStringLiteral("Virheellinen komento: Ä ö\u2212")));

    result = run({QStringLiteral("-c"), settingsPath, QStringLiteral("-h")}, QByteArray(), environment);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.error, m_helpText);
}

void tst_CliRun::headlessWithoutPlatform()
{
    QProcessEnvironment environment = this->environment();
    // Without a platform or display the program must still start and answer normally.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    CompanyDatabases::writeSettings(m_settingsPath, {});

    const Result result = run({QStringLiteral("-c"), m_settingsPath, QStringLiteral("--version"),
                               QStringLiteral("--bogus")},
                              QByteArray(), environment);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.output, errorResponse(QStringLiteral("Virheellinen komento: --bogus")));
    QVERIFY2(result.error.startsWith("Norvela CLI 1.26.2\n"), result.error.constData());
    // Version text only: nothing else, such as a platform warning, on standard error.
    QCOMPARE(result.error.count('\n'), 2);
}

void tst_CliRun::randomInput()
{
    const QString databasePath = createSQLite(QStringLiteral("satunnainen.sqlite"));
    // lastUsed 1 makes the only company the default, so commands may open it.
    CompanyDatabases::writeSettings(m_settingsPath, {CompanyDatabases::sqliteEntry(1, databasePath)},
                                    QVariant(1));

    // Options of every kind, search and value keys (no file names: nothing
    // may be written outside the test's folder), and malformed pieces. Quotes
    // and escapes come complete, so that the end of each line stays outside
    // quotes.
    const QList<QByteArray> options{
        "-c", "--config", "-h", "--version", "-d", "--database", "-v", "--add-bank-account",
        "--edit-bank-account", "--find-bank-accounts", "--remove-bank-accounts", "--add-customer",
        "--edit-customer", "--find-customers", "--remove-customers", "--add-invoice", "--edit-invoice",
        "--find-invoices", "--remove-invoices", "--add-invoice-item", "--edit-invoice-item",
        "--remove-invoice-items", "--add-product", "--edit-product", "--find-products",
        "--remove-products", "--find-payments", "--add-payment", "--edit-payment",
        "--remove-payments", "--bogus", "-", "--", "-dd"};
    const QList<QByteArray> keys{
        "name", "shortName", "number", "findByName", "findByNumber", "findByNumberRange",
        "findByDate", "findByDateRange", "findByCustomerId", "findByCustomerName", "findByType",
        "findByInvoiceId", "findInvoiceById", "findProductById", "findByPaymentDateRange",
        "findByBankAccountName", "referenceNumber", "amount", "quantity", "vatRate", "date",
        "invoiceItems", "payments", "", "=", "a=b=c"};
    const QList<QByteArray> values{
        "", "0", "1", "-1", "@", "99999999999", "2024-02-29", "2024-02-30", "2020-01-01-2020-01-31",
        "10-20", "10--5", "1,5", "1.2345678", "123#", "1232", "1233", "x#", "Oy Ab",
        "\xc3\xa4\xe2\x88\x92", "\xff\xfe", "\x01\x02", "\\\\", "\\\"", "\"\"", "\"a b\"", "\\t", "\\n",
        "\xf0\x9f\x98\x80", QByteArray(300, 'x')};

    // A fixed seed gives the same input on every run, so a failure can be repeated.
    QRandomGenerator random(20240229);
    auto pick = [&random](const QList<QByteArray> &list) {
        return list.at(random.bounded(list.size()));
    };
    const int lineCount = 3000;
    QByteArray input;
    for (int line = 0; line < lineCount; ++line) {
        // From zero to seven pieces; a line with none holds only the failing end.
        const int pieces = random.bounded(8);
        for (int piece = 0; piece < pieces; ++piece) {
            // Options, key=value pairs, bare values and bare keys, each with chance one in four.
            switch (random.bounded(4)) {
            case 0:
                input += pick(options);
                break;
            case 1:
                input += pick(keys) + '=' + pick(values);
                break;
            case 2:
                input += pick(values);
                break;
            default:
                input += pick(keys);
                break;
            }
            // One time in ten two spaces, which leave an empty argument; otherwise a tab one time
            // in five, else a single space.
            input += random.bounded(10) == 0 ? QByteArray("  ") : QByteArray(random.bounded(5) == 0 ? "\t" : " ");
        }
        // Whatever came before, the line ends in a failure, so that every
        // line answers with exactly one ERROR response.
        input += " --bogus-end --bogus-end\n";
    }

    const Result result = runWithConfig({}, input);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    // The last line always fails, so the code is one of the failure codes seen in these tests: 1,
    // 2 or 3.
    QVERIFY2(result.exitCode >= 1 && result.exitCode <= 3, QByteArray::number(result.exitCode).constData());

    // Each response is well formed and ends with its empty line.
    int errors = 0;
    int responses = 0;
    // Each response's first line starts with its status; record lines inside OK responses start
    // otherwise and are skipped.
    for (const QByteArray &line : result.output.split('\n')) {
        if (!line.startsWith("{ \"status\": "))
            continue;
        ++responses;
        if (line.startsWith("{ \"status\": \"ERROR\", \"message\": \""))
            ++errors;
        else
            QVERIFY2(line.startsWith("{ \"status\": \"OK\""), line.constData());
    }
    // Exactly one ERROR per input line: the failing end, and no earlier piece may have failed the
    // line before it.
    QCOMPARE(errors, lineCount);
    // Every response closes with "}" and an empty line, and no such closing appears elsewhere.
    QCOMPARE(result.output.count("}\n\n"), responses);
    QVERIFY(result.output.endsWith("}\n\n"));
}

void tst_CliRun::documentedResponses()
{
    const QString databasePath = createSQLite(QStringLiteral("pankkitilit.sqlite"));
    CompanyDatabases::writeSettings(m_settingsPath, {CompanyDatabases::sqliteEntry(1, databasePath)});

    // Exact layout of the response for a new bank account, from its indentation to the closing
    // empty line.
    const QByteArray added = "{ \"status\": \"OK\", \"records\": [\n"
                             "  {\n"
                             "    \"recordType\": \"bankAccount\",\n"
                             "    \"id\": 1,\n"
                             "    \"name\": \"Pankkitili\",\n"
                             "    \"shortName\": \"Pankkitili\",\n"
                             "    \"iban\": \"\",\n"
                             "    \"bic\": \"\",\n"
                             "    \"rowNumber\": 0\n"
                             "  }\n"
                             "]}\n"
                             "\n";
    Result result = runWithConfig({QStringLiteral("--add-bank-account"), QStringLiteral("name=Pankkitili")});
    QCOMPARE(result.output, added);
    QCOMPARE(result.exitCode, 0);

    result = runWithConfig({QStringLiteral("--find-bank-accounts"), QStringLiteral("findByName=Pankkitili")});
    // A search returns the same record in the same layout.
    QCOMPARE(result.output, added);

    result = runWithConfig({QStringLiteral("--add-bank-account"), QStringLiteral("name=Vanha 1"),
                            QStringLiteral("--add-bank-account"), QStringLiteral("name=Vanha 2")});
    QCOMPARE(result.exitCode, 0);
    // "findByName=Vanha" removes both "Vanha 1" and "Vanha 2", so the name search matches more
    // than the whole name.
    result = runWithConfig({QStringLiteral("--remove-bank-accounts"), QStringLiteral("findByName=Vanha")});
    QCOMPARE(result.output, QByteArray("{ \"status\": \"OK\", \"removed\": 2\n}\n\n"));
    QCOMPARE(result.exitCode, 0);

    result = runWithConfig({QStringLiteral("--add-bank-account")});
    // A missing name fails with exit code 3, named by the command.
    QCOMPARE(result.output, errorResponse(QStringLiteral("add-bank-account: Nimi puuttuu")));
    QCOMPARE(result.exitCode, 3);
}

// The test process gets a core application without a GUI.
QTEST_GUILESS_MAIN(tst_CliRun)
#include "tst_clirun.moc"
