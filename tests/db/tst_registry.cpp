/*
 * Tests the Registry's settings-file handling, logging set-up, password protection, in-memory
 * caches, database fetches and the storing of the shared settings record. main checks
 * childVariable before anything else. When it is set, the executable runs runChild instead of the
 * test suite, so runChildProcess can start this same program with its own HOME and XDG_CONFIG_HOME
 * and inspect the files and standard error it leaves behind. The database tests take their rows
 * from fetch_data ("sqlite" and "postgresql") and guard the PostgreSQL row with
 * REQUIRE_POSTGRESQL. TwoPrograms pairs registry a on the backend connection with registry b on a
 * raw connection to the same test database, to simulate two programs storing one settings record.
 */
#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/filelogger.h"
#include "core/loggingcategories.h"
#include "core/printscript.h"
#include "core/product.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/databasepasswordstore.h"
#include "db/postgresqldatabase.h"
#include "db/postgresqlquery.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/settingssave.h"
#include "tests/db/support/commitfailure.h"
#include "tests/db/support/testdatabase.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

// Only whether this variable is set matters to main; its value is never read, so runChildProcess's
// "1" is arbitrary.
const char childVariable[] = "NORVELA_TST_REGISTRY_CHILD";
// runChildProcess always inserts this variable, so an empty config argument reaches the child as
// an empty path rather than an unset variable.
const char childConfigVariable[] = "NORVELA_TST_REGISTRY_CONFIG";

// A program start in a child process, with the settings file of
// NORVELA_TST_REGISTRY_CONFIG ("-c") or, when that is empty, the per-user one.
int runChild()
{
    Registry registry;
    // loadSettings must run before setupLogging, because the logging keys (file name, enabled,
    // debug) come from the loaded settings.
    registry.loadSettings(qEnvironmentVariable(childConfigVariable));
    registry.setupLogging();
    // This is the line the parent tests look for, either in the log file or on standard error, to
    // prove where logging went.
    qCWarning(logUi) << "ensimmäinen käynnistys";
    // runChildProcess treats any non-zero exit code as failure, so the child must return 0 after
    // logging.
    return 0;
}

// Returns false on a timeout, a crash or a non-zero exit code, and then leaves standardError
// untouched. Standard error is read only after a normal exit.
bool runChildProcess(const QString &home, const QString &config, QByteArray *standardError)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Pointing HOME and XDG_CONFIG_HOME into the temporary folder keeps the per-user settings file
    // and its log inside that folder instead of the real user's configuration.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QLatin1String(childVariable), QStringLiteral("1"));
    environment.insert(QLatin1String(childConfigVariable), config);
    QProcess child;
    child.setProcessEnvironment(environment);
    // Starts this very executable with no arguments. main in the child sees childVariable and runs
    // runChild instead of the tests.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    // The child gets up to 30000 ms. A child that hangs fails the calling test instead of blocking
    // it.
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    *standardError = child.readAllStandardError();
    return true;
}

// Returns an empty QByteArray when the file cannot be opened, so to callers a missing file and an
// empty file look the same.
QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns only the permission bits. For example, a regular file with st_mode 0100600 gives 0100600
// & 07777 = 0600. When stat fails it returns 0, so a missing file simply fails a 0600 comparison.
mode_t modeOf(const QString &fileName)
{
    struct stat status;
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// Each factory returns a heap object owned by the caller. The Registry copy methods empty the
// lists they are given, which the tests check before relying on the registry to own the items.
Customer *newCustomer(int id, int number, const QString &name, bool deleted = false)
{
    auto *customer = new Customer;
    customer->id = id;
    customer->number = number;
    customer->name = name;
    customer->deleted = deleted;
    return customer;
}

BankAccount *newBankAccount(int id, const QString &name, bool deleted = false)
{
    auto *account = new BankAccount;
    account->id = id;
    account->name = name;
    account->deleted = deleted;
    return account;
}

Product *newProduct(int id, const QString &number)
{
    auto *product = new Product;
    product->id = id;
    product->number = number;
    return product;
}

PrintScript *newPrintScript(int id, const QString &type, const QString &name)
{
    auto *script = new PrintScript;
    script->id = id;
    script->type = type;
    script->name = name;
    // A non-null source text lets the cache tests show that the registry clears sourceCode on the
    // scripts it keeps.
    script->sourceCode = QStringLiteral("function print() {}");
    return script;
}

// Two programs on one company, each with a registry of its own and a
// connection of its own: "A" on the program's backend, "B" on a plain
// connection beside it, which begins its transactions as the Qt driver does.
class TwoPrograms
{
public:
    explicit TwoPrograms(const QString &backend) : m_database(backend) {}
    // a is disconnected first, which frees its caches, before the raw connection and then the
    // backend connection are closed.
    ~TwoPrograms()
    {
        a.setConnected(false);
        m_database.closeRaw();
        m_database.close();
    }

    // Returns false when the backend does not open, after printing the backend's lastError; the
    // database pointer is used for that error even on failure. Both registries then fetch the
    // settings record here, so both start from the same stored record. The two-program tests rely
    // on this for "B read the record before A stored it".
    bool open()
    {
        bool opened = false;
        Database *database = m_database.open(true, &opened);
        if (!opened) {
            qWarning().noquote() << database->lastError();
            return false;
        }
        a.setDatabase(database);
        a.setConnected(true);
        // b is never given a database or marked connected. It only reads and writes through
        // query(&b), which uses the raw connection.
        return a.fetchSettings(query(&a).get()) && b.fetchSettings(query(&b).get());
    }

    // A query of the program's connection; as in the program, one for each
    // piece of work, so that no statement of the last one stays open.
    std::unique_ptr<Query> query(const Registry *registry)
    {
        // The choice goes by pointer identity: only &a gets a query of the backend, and any other
        // registry gets a forward-only query on the raw connection, wrapped as PostgreSQLQuery for
        // PostgreSQL and as plain Query otherwise.
        if (registry == &a)
            return std::unique_ptr<Query>(m_database.database()->query());
        QSqlQuery handle(m_database.raw());
        handle.setForwardOnly(true);
        if (m_database.isPostgreSQL())
            return std::make_unique<PostgreSQLQuery>(handle);
        return std::make_unique<Query>(handle);
    }

    // The registry's changes stored in a transaction of the program's own;
    // rolled back instead of committed when commit is false.
    bool save(Registry *registry, bool commit = true)
    {
        // The transaction, the rollback and the commit all go through the same connection as the
        // query, so each registry's write stays in its own transaction.
        const bool onBackend = registry == &a;
        Database *database = m_database.database();
        QSqlDatabase raw = m_database.raw();
        const std::unique_ptr<Query> query = this->query(registry);
        if (!(onBackend ? database->transaction() : raw.transaction()))
            return false;
        SettingsSave save(registry);
        if (!save.write(query.get())) {
            qWarning().noquote() << query->lastError();
            // On a failed write the transaction is rolled back and save reports false, even when
            // the rollback itself succeeds.
            onBackend ? database->rollback() : raw.rollback();
            return false;
        }
        if (!commit)
            return onBackend ? database->rollback() : raw.rollback();
        // The connection's commit is passed to SettingsSave::commit as a callback, so save reports
        // whatever SettingsSave::commit returns around that commit.
        return save.commit([&]() { return onBackend ? database->commit() : raw.commit(); });
    }

    // The record as stored now, read through a query of the backend.
    Settings stored()
    {
        // When the fetch fails or finds no row, a default-constructed Settings is returned, and
        // the callers' comparisons then see its empty fields.
        Settings settings;
        const std::unique_ptr<Query> query = this->query(&a);
        if (query->fetchSettings() && query->next())
            query->settings(&settings);
        return settings;
    }

    TestDatabase *database() { return &m_database; }

    // Both registries are public so the tests can change their settings records and call them
    // directly.
    Registry a;
    Registry b;

private:
    TestDatabase m_database;
};

} // namespace

// QtTest runs these slots in declaration order, and each slot with a _data partner runs once per
// row that the partner adds.
class tst_Registry : public QObject
{
    Q_OBJECT
private slots:
    void firstRunWritesDefaults();
    void standardErrorLog();
    void loggingSettings_data();
    void loggingSettings();
    void settingsFileEncoding_data();
    void settingsFileEncoding();
    void refusedSettingsFileIsNeverWritten_data();
    void refusedSettingsFileIsNeverWritten();
    void plainPasswordMovesToProtectedFile();
    void protectedPasswordOpensPostgreSQL();
    void customerCache();
    void bankAccountCache();
    void productCache();
    void printScriptCache();
    void disconnectFreesCaches();
    void fixedLists();
    void fetch_data();
    void fetch();
    void fetchedCustomersShareRepeatedTexts_data();
    void fetchedCustomersShareRepeatedTexts();
    void failedFetchKeepsTheCache_data();
    void failedFetchKeepsTheCache();
    void parseLanguageCode_data();
    void parseLanguageCode();
    void settingsSaveKeepsOtherProgramsChanges_data();
    void settingsSaveKeepsOtherProgramsChanges();
    void settingsSaveWithoutChangeWritesNothing_data();
    void settingsSaveWithoutChangeWritesNothing();
    void rolledBackSettingsSaveKeepsChanges_data();
    void rolledBackSettingsSaveKeepsChanges();
    void failedCommitKeepsChanges_data();
    void failedCommitKeepsChanges();
    void storeWithoutChangeLeavesLockAlone_data();
    void storeWithoutChangeLeavesLockAlone();
};

void tst_Registry::firstRunWritesDefaults()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Only XDG_CONFIG_HOME is created beforehand. The test expects the child to create its own
    // subfolder below it, along with the settings file and the log.
    QVERIFY(QDir().mkdir(home.filePath(QStringLiteral("config"))));
    QByteArray standardError;
    QVERIFY(runChildProcess(home.path(), QString(), &standardError));

    const QString settingsFile = home.filePath(QStringLiteral("config/Norvela/Norvela.ini"));
    QVERIFY2(QFile::exists(settingsFile), qPrintable(settingsFile));
    QSettings settings(settingsFile, QSettings::IniFormat);
    // A first run writes these defaults into a new file: a relative log file name, logging on and
    // debug lines off.
    QCOMPARE(settings.value(QStringLiteral("logging/filename")).toString(), QStringLiteral("Norvela.log"));
    QCOMPARE(settings.value(QStringLiteral("logging/enabled")).toString(), QStringLiteral("true"));
    QCOMPARE(settings.value(QStringLiteral("logging/debugEnabled")).toString(), QStringLiteral("false"));

    const QByteArray log = contents(home.filePath(QStringLiteral("config/Norvela/Norvela.log")));
    QVERIFY2(log.contains("WARNING [norvela.ui] ensimmäinen käynnistys\n"), log.constData());
    // Debug lines are off by default, the start-up line among them.
    QVERIFY(!log.contains("DEBUG"));
    // With a log file in use, the child writes nothing to standard error.
    QVERIFY(standardError.isEmpty());
}

void tst_Registry::standardErrorLog()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString settingsFile = home.filePath(QStringLiteral("norvela.ini"));
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        // The file name "-" sends log lines to standard error instead of a file.
        settings.setValue(QStringLiteral("logging/filename"), QStringLiteral("-"));
    }
    QByteArray standardError;
    QVERIFY(runChildProcess(home.path(), settingsFile, &standardError));
    QVERIFY2(standardError.contains("WARNING [norvela.ui] ensimmäinen käynnistys\n"), standardError.constData());
    // Only the settings file is in the folder: no log file was created under "-" or under the
    // default name.
    QCOMPARE(QDir(home.path()).entryList(QDir::Files), QStringList{QStringLiteral("norvela.ini")});
    QSettings settings(settingsFile, QSettings::IniFormat);
    // Loading and logging leave the "-" value in the file as it was.
    QCOMPARE(settings.value(QStringLiteral("logging/filename")).toString(), QStringLiteral("-"));
}

void tst_Registry::loggingSettings_data()
{
    QTest::addColumn<QVariant>("fileName");
    QTest::addColumn<QVariant>("enabled");
    QTest::addColumn<QString>("expectedOutput");
    QTest::addColumn<bool>("expectedEnabled");

    // "%1" stands for the folder of the settings file.
    QTest::newRow("missing") << QVariant() << QVariant() << "%1/Norvela.log" << true;
    // An empty file name falls back to the default name. This row's expected "%1/Norvela.log"
    // becomes "<temporary>/asetukset/Norvela.log" after inFolder, and enabled=false turns logging
    // off.
    QTest::newRow("empty") << QVariant(QString()) << QVariant(false) << "%1/Norvela.log" << false;
    // A relative name is resolved against the settings file's folder, not the working directory:
    // "logs.txt" becomes "<folder>/logs.txt".
    QTest::newRow("relative") << QVariant(QStringLiteral("logs.txt")) << QVariant(true) << "%1/logs.txt" << true;
    // An absolute name, written here through the folder, is kept exactly as given, with the ".."
    // unresolved.
    QTest::newRow("absolute") << QVariant(QStringLiteral("%1/../abs.log")) << QVariant() << "%1/../abs.log"
                              << true;
}

void tst_Registry::loggingSettings()
{
    QFETCH(QVariant, fileName);
    QFETCH(QVariant, enabled);
    QFETCH(QString, expectedOutput);
    QFETCH(bool, expectedEnabled);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The settings file sits one folder deep, so a "../" log path still stays inside the temporary
    // directory.
    const QString folder = dir.filePath(QStringLiteral("asetukset"));
    const QString settingsFile = folder + QStringLiteral("/norvela.ini");
    // The lambda takes the text by value, so replacing "%1" never changes the fetched row data.
    const auto inFolder = [&folder](QString text) { return text.replace(QStringLiteral("%1"), folder); };
    {
        QVERIFY(QDir().mkdir(folder));
        QSettings settings(settingsFile, QSettings::IniFormat);
        if (fileName.isValid())
            settings.setValue(QStringLiteral("logging/filename"), inFolder(fileName.toString()));
        if (enabled.isValid())
            settings.setValue(QStringLiteral("logging/enabled"), enabled);
        // debugEnabled is always set, so the debug start-up line appears in the log exactly when
        // logging is enabled.
        settings.setValue(QStringLiteral("logging/debugEnabled"), true);
    }

    // These bytes are taken before loading, so the test can later show that loadSettings wrote
    // nothing into the existing file.
    const QByteArray written = contents(settingsFile);
    Registry registry;
    registry.loadSettings(settingsFile);
    QCOMPARE(registry.appSettings()->fileName(), settingsFile);
    QCOMPARE(registry.settingsError(), QString());
    registry.setupLogging();
    // FileLogger is one instance for the whole process, so its output name and enabled state carry
    // over from row to row and into later tests.
    FileLogger *logger = FileLogger::getInstance();
    QCOMPARE(logger->outputFileName(), inFolder(expectedOutput));
    QCOMPARE(logger->isEnabled(), expectedEnabled);
    QVERIFY(logger->isDebugEnabled());
    // The defaults of missing keys are not written into an existing file.
    QCOMPARE(contents(settingsFile), written);
    // The debug start-up line is expected in the log file only in rows where logging is enabled.
    QCOMPARE(contents(inFolder(expectedOutput)).contains("DEBUG [norvela.ui] Norvela 1.26.2\n"), expectedEnabled);

    // Resetting the shared logger to standard error and disabled keeps later rows and tests from
    // writing into this row's temporary directory after it is removed.
    logger->setOutputFileName(QStringLiteral("-"));
    logger->setEnabled(false);
}

void tst_Registry::settingsFileEncoding_data()
{
    QTest::addColumn<QByteArray>("content");

    const QString name = QStringLiteral("Ähtäri € Oy");
    const QString fields = QStringLiteral("Lähiosoite, Sähköpostiosoite");
    const QByteArray handWritten = "[test]\nname=%1\nfields=%2\n";
    QTest::newRow("typed by hand in UTF-8")
        << QByteArray(handWritten).replace("%1", name.toUtf8()).replace("%2", fields.toUtf8());
    // Not UTF-8: read as before, one byte a character (no euro sign there).
    QTest::newRow("typed by hand in Latin-1")
        << QByteArray(handWritten)
               .replace("%1", QStringLiteral("Ähtäri \u0080 Oy").toLatin1())
               .replace("%2", fields.toLatin1());

    // What the program wrote before the codec was set.
    QTemporaryDir dir;
    const QString earlier = dir.filePath(QStringLiteral("earlier.ini"));
    {
        // A plain QSettings, with no codec set by the program, writes the name and the list. The
        // test slot checks that these bytes are pure ASCII.
        QSettings settings(earlier, QSettings::IniFormat);
        settings.setValue(QStringLiteral("test/name"), name);
        settings.setValue(QStringLiteral("test/fields"), fields.split(QStringLiteral(", ")));
    }
    QTest::newRow("written by the program earlier") << contents(earlier);
}

// Hand-written settings are read as UTF-8, and the files the program wrote
// itself read the same as before; what the program writes now reads back.
void tst_Registry::settingsFileEncoding()
{
    QFETCH(QByteArray, content);
    // Only the Latin-1 row expects the U+0080 name; the UTF-8 row and the row written by the
    // program expect the euro sign.
    const bool latin1 = QTest::currentDataTag() == QByteArray("typed by hand in Latin-1");
    const QString name = latin1 ? QStringLiteral("Ähtäri \u0080 Oy") : QStringLiteral("Ähtäri € Oy");
    const QStringList fields{QStringLiteral("Lähiosoite"), QStringLiteral("Sähköpostiosoite")};
    if (QTest::currentDataTag() == QByteArray("written by the program earlier")) {
        // The bytes of the program-written row must all be below 0x80, so that row checks reading
        // the escaped form rather than raw UTF-8.
        for (const char c : content)
            QVERIFY2(uchar(c) < 0x80, content.constData());
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString settingsFile = dir.filePath(QStringLiteral("norvela.ini"));
    {
        QFile file(settingsFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }
    {
        // The registry and its QSettings live in this scope only, and they are synced and checked
        // for NoError, so the new value is on disk before the file is copied.
        Registry registry;
        registry.loadSettings(settingsFile);
        QSettings *settings = registry.appSettings();
        QCOMPARE(settings->value(QStringLiteral("test/name")).toString(), name);
        QCOMPARE(settings->value(QStringLiteral("test/fields")).toStringList(), fields);
        // The euro sign and the no-break space U+00A0 check that a non-ASCII value written now
        // reads back unchanged.
        settings->setValue(QStringLiteral("test/written"), QStringLiteral("Öljy € ja \u00a0tila"));
        settings->sync();
        QCOMPARE(settings->status(), QSettings::NoError);
    }

    // Read again from a copy of the bytes, not from what Qt keeps of the file.
    const QString copy = dir.filePath(QStringLiteral("copy.ini"));
    QVERIFY(QFile::copy(settingsFile, copy));
    Registry registry;
    registry.loadSettings(copy);
    QSettings *settings = registry.appSettings();
    QCOMPARE(settings->value(QStringLiteral("test/name")).toString(), name);
    QCOMPARE(settings->value(QStringLiteral("test/fields")).toStringList(), fields);
    QCOMPARE(settings->value(QStringLiteral("test/written")).toString(), QStringLiteral("Öljy € ja \u00a0tila"));
}

void tst_Registry::refusedSettingsFileIsNeverWritten_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");
    // An unmatched quote in a value makes the file refused. The expected reason names the line of
    // that value.
    QTest::newRow("quote left open")
        << QByteArray("[databases]\nsettings\\1\\name=\"Oy\nsettings\\1\\number=1\nsettings\\size=1\n")
        << "rivillä 2 on pariton lainausmerkki";
    // The trailing backslash continues the value onto the next line. The quotes are counted across
    // the joined lines, and the last one is left open.
    QTest::newRow("quote left open on a continued line")
        << QByteArray("[a]\nb=\"x\\\ny\" \"z\n")
        << "rivillä 2 on pariton lainausmerkki";
    // The length 9 is passed explicitly because the literal contains "\0", at which a plain
    // char-pointer constructor would stop.
    QTest::newRow("NUL byte") << QByteArray("[a]\nb=1\0\n", 9) << "tiedostossa on NUL-merkki";
    // Quotes inside a ";" comment line are ignored, and escaped quotes (\" and \\) inside values
    // are balanced. An empty reason means the file is accepted.
    QTest::newRow("balanced and escaped quotes") << QByteArray("; \"\n[a]\nb=\"x\\\"y; z\"\nc=\"\\\\\"\n")
                                                 << QString();
}

void tst_Registry::refusedSettingsFileIsNeverWritten()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString settingsFile = dir.filePath(QStringLiteral("norvela.ini"));
    QFile file(settingsFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();

    {
        Registry registry;
        registry.loadSettings(settingsFile);
        // For a refused file, the expected error is built from the file's path and the row's
        // reason; for an accepted file, the error must be empty.
        const QString expected = reason.isEmpty()
            ? QString()
            : QStringLiteral("Asetustiedoston %1 lukeminen epäonnistui: %2. Tiedostoa ei muutettu; korjaa "
                             "tai poista se.")
                  .arg(settingsFile, reason);
        QCOMPARE(registry.settingsError(), expected);
        // An accepted file ends the row here, after the error check.
        if (reason.isEmpty())
            return;
        // A refused file is not the file the registry's QSettings uses. The setValue and sync that
        // follow go to that other file, not to the refused one.
        QVERIFY(registry.appSettings()->fileName() != settingsFile);
        registry.appSettings()->setValue(QStringLiteral("databases/lastUsed"), 2);
        registry.appSettings()->sync();
    }
    // "::" picks the file-scope helper, because the fetched variable "contents" hides it. The
    // refused file's bytes must be unchanged.
    QCOMPARE(::contents(settingsFile), contents);
    // Hidden files are listed too, so no temporary or backup file was left beside the refused one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("norvela.ini")});
}

void tst_Registry::plainPasswordMovesToProtectedFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder that does not exist yet is created, one level deep.
    const QString settingsFile = dir.filePath(QStringLiteral("uusi/norvela.ini"));
    QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("uusi"))));
    {
        QFile file(settingsFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Entry 2 holds a plaintext password, and entry 1 has none. Loading the file is expected
        // to move that password out of the settings file.
        file.write("[databases]\n"
                   "lastUsed=2\n"
                   "settings\\size=2\n"
                   "settings\\1\\number=1\n"
                   "settings\\1\\filename=/tmp/a.sqlite\n"
                   "settings\\2\\number=2\n"
                   "settings\\2\\type=postgresql\n"
                   "settings\\2\\host=db.example\n"
                   "settings\\2\\password=salainen\n");
    }

    Registry registry;
    registry.loadSettings(settingsFile);
    QSettings *settings = registry.appSettings();
    settings->beginGroup(QStringLiteral("databases"));
    // Both entries are still listed. setArrayIndex counts from 0, so index 1 below reads the
    // file's entry "2".
    QCOMPARE(settings->beginReadArray(QStringLiteral("settings")), 2);
    settings->setArrayIndex(1);
    QCOMPARE(settings->value(QStringLiteral("host")).toString(), QStringLiteral("db.example"));
    // DatabasePasswordStore reads the current array entry's password from the protected store, not
    // from the settings file.
    QCOMPARE(DatabasePasswordStore(settings).entryPassword(), QStringLiteral("salainen"));
    settings->setArrayIndex(0);
    // An entry that never had a password gives a null QString.
    QCOMPARE(DatabasePasswordStore(settings).entryPassword(), QString());
    settings->endArray();
    settings->endGroup();
    // The sync comes before the byte checks, so the file on disk reflects everything QSettings
    // holds.
    settings->sync();

    QVERIFY(!contents(settingsFile).contains("salainen"));
    // Both the value and the key are gone from the settings file.
    QVERIFY(!contents(settingsFile).contains("password"));
    const QString protectedFile = DatabasePasswordStore::fileNameFor(settingsFile);
    // The protected file is readable and writable by the owner only.
    QCOMPARE(modeOf(protectedFile), mode_t(0600));
    QVERIFY(contents(protectedFile).contains("salainen"));
}

void tst_Registry::protectedPasswordOpensPostgreSQL()
{
    REQUIRE_POSTGRESQL();
    // A unique database name keeps parallel or earlier runs from clashing on the server.
    const QString databaseName = TestEnvironment::uniqueDatabaseName(QStringLiteral("norvela_registry"));
    QString error;
    QVERIFY2(TestEnvironment::createPostgreSQLDatabase(databaseName, &error), qPrintable(error));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString settingsFile = dir.filePath(QStringLiteral("norvela.ini"));
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("databases"));
        settings.beginWriteArray(QStringLiteral("settings"));
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("number"), 4);
        settings.setValue(QStringLiteral("name"), QStringLiteral("Salasana Oy"));
        settings.setValue(QStringLiteral("type"), QStringLiteral("postgresql"));
        TestEnvironment::writeServerKeys(&settings, databaseName, true);
        settings.endArray();
        settings.endGroup();
    }

    // The next run finds the password only in the protected file, and the
    // backend still logs in with it.
    bool opened = false;
    {
        Registry registry;
        registry.loadSettings(settingsFile);
        // loadSettings alone has already removed the password from the settings file, before
        // anything opens the database.
        QVERIFY(!contents(settingsFile).contains("password"));
        QSettings *settings = registry.appSettings();
        settings->beginGroup(QStringLiteral("databases"));
        settings->beginReadArray(QStringLiteral("settings"));
        settings->setArrayIndex(0);
        PostgreSQLDatabase database;
        opened = database.open(settings);
        // The error is read before close, which could replace it.
        error = database.lastError();
        settings->endArray();
        settings->endGroup();
        database.close();
    }
    // The database is dropped before the result is checked, because a failing QVERIFY returns at
    // once and would otherwise leave the database on the server.
    TestEnvironment::dropPostgreSQLDatabase(databaseName);
    QVERIFY2(opened, qPrintable(error));
}

void tst_Registry::customerCache()
{
    Registry registry;
    QSignalSpy fetched(&registry, &Registry::customersFetched);
    QList<Customer *> active{newCustomer(1, 100, QStringLiteral("A")), newCustomer(3, 102, QStringLiteral("C")),
                             newCustomer(4, 100, QStringLiteral("D"))};
    QList<Customer *> deleted{newCustomer(2, 101, QStringLiteral("B"), true)};
    Customer *first = active.first();
    // The registry takes over both lists' items and empties the lists. It emits customersFetched
    // once per copy.
    registry.copyCustomersFrom(&active, &deleted);
    QVERIFY(active.isEmpty());
    QVERIFY(deleted.isEmpty());
    QCOMPARE(fetched.count(), 1);

    QCOMPARE(registry.customerCount(), 3);
    // customer(i) indexes only the active list, in the order it was given; the first pointer is
    // kept, not copied.
    QCOMPARE(registry.customer(0), first);
    QCOMPARE(registry.customer(2)->name, QStringLiteral("D"));
    bool found = false;
    // customerById also finds deleted customers, so id 2 ("B") is found.
    QCOMPARE(registry.customerById(2, found)->name, QStringLiteral("B"));
    QVERIFY(found);
    QCOMPARE(registry.customerById(5, found), nullptr);
    QVERIFY(!found);
    QCOMPARE(registry.customerById(-1, found), nullptr);
    QVERIFY(!found);
    // Two active customers have number 100 (ids 1 and 4), and the first in the list, "A", is
    // returned. Number 101 belongs only to a deleted customer, so it is not found.
    QCOMPARE(registry.customerByNumber(100, found)->name, QStringLiteral("A"));
    QVERIFY(found);
    QCOMPARE(registry.customerByNumber(101, found), nullptr);
    QVERIFY(!found);

    QList<Customer *> copies{newCustomer(9, 9, QStringLiteral("kept"))};
    QList<Customer *> deletedCopies;
    // The deep copies are appended after the caller's "kept" item: 1 + 3 = 4 active copies at
    // indexes 0 to 3, and 1 deleted copy.
    registry.copyCustomersTo(&copies, &deletedCopies);
    QCOMPARE(copies.size(), 4);
    QCOMPARE(deletedCopies.size(), 1);
    QVERIFY(copies.at(1) != first);
    QCOMPARE(copies.at(1)->name, QStringLiteral("A"));
    QCOMPARE(deletedCopies.first()->id, 2);
    copies.at(1)->name = QStringLiteral("changed");
    // Changing a copy leaves the cached customer as it was.
    QCOMPARE(first->name, QStringLiteral("A"));

    // The copies replace the cache; the deleted flag is not looked at.
    qDeleteAll(copies.mid(0, 1));
    copies.removeFirst();
    // The lists are passed in swapped positions: the one deleted copy (id 2, "B") becomes the
    // active list, and the three copies, including "changed", become the deleted list.
    registry.copyCustomersFrom(&deletedCopies, &copies);
    QCOMPARE(fetched.count(), 2);
    QCOMPARE(registry.customerCount(), 1);
    QCOMPARE(registry.customer(0)->name, QStringLiteral("B"));
    // Id 1 is now found through the deleted list, so customerById searches both lists regardless
    // of the flag.
    QCOMPARE(registry.customerById(1, found)->name, QStringLiteral("changed"));
}

void tst_Registry::bankAccountCache()
{
    Registry registry;
    QSignalSpy fetched(&registry, &Registry::bankAccountsFetched);
    QList<BankAccount *> active{newBankAccount(1, QStringLiteral("Osuuspankki")), newBankAccount(3, QStringLiteral("Nordea"))};
    QList<BankAccount *> deleted{newBankAccount(2, QStringLiteral("Vanha"), true)};
    registry.copyBankAccountsFrom(&active, &deleted);
    QVERIFY(active.isEmpty() && deleted.isEmpty());
    QCOMPARE(fetched.count(), 1);

    QCOMPARE(registry.bankAccountCount(), 2);
    QCOMPARE(registry.bankAccount(1)->name, QStringLiteral("Nordea"));
    // bankAccountIndexById covers only the active list: id 3 is at index 1, and the deleted id 2
    // gives -1. bankAccountById, by contrast, finds deleted accounts.
    QCOMPARE(registry.bankAccountIndexById(3), 1);
    QCOMPARE(registry.bankAccountIndexById(2), -1);
    bool found = false;
    QCOMPARE(registry.bankAccountById(2, found)->name, QStringLiteral("Vanha"));
    QVERIFY(found);
    QCOMPARE(registry.bankAccountById(-1, found), nullptr);
    QVERIFY(!found);

    QList<BankAccount *> copies;
    QList<BankAccount *> deletedCopies;
    // The copies are deep copies owned by the caller, so the test frees both lists itself.
    registry.copyBankAccountsTo(&copies, &deletedCopies);
    QCOMPARE(copies.size(), 2);
    QCOMPARE(deletedCopies.size(), 1);
    QVERIFY(copies.first() != registry.bankAccount(0));
    QCOMPARE(copies.first()->name, QStringLiteral("Osuuspankki"));
    qDeleteAll(copies);
    qDeleteAll(deletedCopies);
}

void tst_Registry::productCache()
{
    Registry registry;
    QStringList events;
    connect(&registry, &Registry::beginUpdateProducts, this,
            [&events, &registry] { events << QStringLiteral("begin %1").arg(registry.productCount()); });
    connect(&registry, &Registry::endUpdateProducts, this,
            [&events, &registry] { events << QStringLiteral("end %1").arg(registry.productCount()); });

    QList<Product *> products{newProduct(5, QStringLiteral("A-1")), newProduct(6, QStringLiteral("a-1")),
                              newProduct(5, QStringLiteral("B"))};
    // copyProducts takes the list by reference and empties it, taking the items over.
    registry.copyProducts(products);
    QVERIFY(products.isEmpty());
    QCOMPARE(events, QStringList({QStringLiteral("begin 0"), QStringLiteral("end 3")}));

    bool found = false;
    // Id 5 occurs twice, and the first one in the list, "A-1", is returned.
    QCOMPARE(registry.productById(5, found)->number, QStringLiteral("A-1"));
    QVERIFY(found);
    QCOMPARE(registry.productById(-1, found), nullptr);
    QVERIFY(!found);
    // The number match is case-sensitive: "a-1" gives id 6, not the "A-1" with id 5.
    QCOMPARE(registry.productByNumber(QStringLiteral("a-1"), found)->id, 6);
    QVERIFY(found);
    QCOMPARE(registry.productByNumber(QStringLiteral("c"), found), nullptr);
    QVERIFY(!found);
    QCOMPARE(registry.productIndexById(6), 1);
    QCOMPARE(registry.productIndexById(7), -1);
    QCOMPARE(registry.productIndexById(-1), -1);
}

void tst_Registry::printScriptCache()
{
    Registry registry;
    QList<PrintScript *> scripts{newPrintScript(-1, QStringLiteral("invoice"), QStringLiteral("Oletuslaskupohja")),
                                 newPrintScript(4, QStringLiteral("invoice"), QStringLiteral("Oma")),
                                 newPrintScript(2, QStringLiteral("finvoice"), QStringLiteral("Verkkolasku"))};
    registry.copyPrintScripts(&scripts);
    QVERIFY(scripts.isEmpty());
    // The entry with id -1, the built-in script's id as shown by fixedLists, is dropped, leaving 2
    // of the 3 scripts. The kept ones start with id 4.
    QCOMPARE(registry.printScriptCount(), 2);
    QCOMPARE(registry.printScript(0)->id, 4);
    // The registry keeps scripts without their source code: sourceCode is null even though the
    // factory set it.
    QVERIFY(registry.printScript(0)->sourceCode.isNull());
    QVERIFY(registry.printScript(1)->sourceCode.isNull());
    QCOMPARE(registry.printScriptIndexById(2), 1);
    QCOMPARE(registry.printScriptIndexById(-1), -1);
    QCOMPARE(registry.printScriptIndexByName(QStringLiteral("Verkkolasku")), 1);
    // Name and type lookups are case-sensitive: "oma" and "Finvoice" give -1. A type lookup
    // returns the first matching index.
    QCOMPARE(registry.printScriptIndexByName(QStringLiteral("oma")), -1);
    QCOMPARE(registry.printScriptIndexByType(QStringLiteral("finvoice")), 1);
    QCOMPARE(registry.printScriptIndexByType(QStringLiteral("invoice")), 0);
    QCOMPARE(registry.printScriptIndexByType(QStringLiteral("Finvoice")), -1);
}

void tst_Registry::disconnectFreesCaches()
{
    Registry registry;
    QVERIFY(!registry.isConnected());
    QCOMPARE(registry.database(), nullptr);
    QCOMPARE(registry.databaseNumber(), 0);
    // The connected flag and the database number are set by hand here, with no database behind
    // them.
    registry.setConnected(true);
    registry.setDatabaseNumber(3);
    registry.settings()->sellerName = QStringLiteral("Myyjä Oy");

    QList<Customer *> customers{newCustomer(1, 1, QStringLiteral("A"))};
    QList<Customer *> deletedCustomers{newCustomer(2, 2, QStringLiteral("B"), true)};
    registry.copyCustomersFrom(&customers, &deletedCustomers);
    QList<BankAccount *> accounts{newBankAccount(1, QStringLiteral("OP"))};
    QList<BankAccount *> deletedAccounts;
    registry.copyBankAccountsFrom(&accounts, &deletedAccounts);
    QList<Product *> products{newProduct(1, QStringLiteral("1"))};
    registry.copyProducts(products);
    QList<PrintScript *> scripts{newPrintScript(1, QStringLiteral("invoice"), QStringLiteral("x"))};
    registry.copyPrintScripts(&scripts);

    QSignalSpy customersFetched(&registry, &Registry::customersFetched);
    QSignalSpy productsBegin(&registry, &Registry::beginUpdateProducts);
    // Disconnecting frees all four caches without emitting customersFetched or
    // beginUpdateProducts. The settings record and the database number stay.
    registry.setConnected(false);
    QVERIFY(!registry.isConnected());
    QCOMPARE(registry.customerCount(), 0);
    // found starts as true, so the check after the miss shows that the lookup itself sets it to
    // false.
    bool found = true;
    QCOMPARE(registry.customerById(2, found), nullptr);
    QVERIFY(!found);
    QCOMPARE(registry.bankAccountCount(), 0);
    QCOMPARE(registry.bankAccountById(1, found), nullptr);
    QCOMPARE(registry.productCount(), 0);
    QCOMPARE(registry.printScriptCount(), 0);
    QCOMPARE(customersFetched.count(), 0);
    QCOMPARE(productsBegin.count(), 0);
    QCOMPARE(registry.settings()->sellerName, QStringLiteral("Myyjä Oy"));
    QCOMPARE(registry.databaseNumber(), 3);
}

void tst_Registry::fixedLists()
{
    Registry registry;
    QCOMPARE(registry.builtInPrintScriptNames(), QStringList{QStringLiteral("Oletuslaskupohja")});
    QCOMPARE(registry.builtInPrintScriptFilenames(), QStringList{QStringLiteral("invoice")});
    // The built-in script's id -1 is the id that copyPrintScripts drops from the cache.
    QCOMPARE(registry.builtInPrintScriptIds(), QList<int>{-1});
    // Each language entry has the form "code - name", which parseLanguageCode splits.
    QCOMPARE(registry.availableLanguages(),
             QStringList({QStringLiteral("en - englanti"), QStringLiteral("sv - ruotsi"),
                          QStringLiteral("fi - suomi")}));
}

void tst_Registry::fetchedCustomersShareRepeatedTexts_data()
{
    fetch_data();
}

void tst_Registry::fetchedCustomersShareRepeatedTexts()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    TestDatabase testDatabase(backend);
    bool opened = false;
    Database *database = testDatabase.open(true, &opened);
    QVERIFY2(opened, qPrintable(database->lastError()));
    std::unique_ptr<Query> query(database->query());
    // Each saved customer starts with id -1. Customer 3 has a different town, so the test covers
    // both shared and unshared texts.
    for (int number = 1; number <= 3; ++number) {
        std::unique_ptr<Customer> customer(newCustomer(-1, number, QStringLiteral("Asiakas %1").arg(number)));
        customer->postCode = QStringLiteral("00100");
        customer->townName = number == 3 ? QStringLiteral("Turku") : QStringLiteral("Helsinki");
        customer->country = QStringLiteral("Suomi");
        customer->paymentTerms = QString::fromUtf8("14 päivää netto");
        customer->streetName = QStringLiteral("Katu 1");
        QVERIFY2(query->saveCustomer(customer.get()), qPrintable(query->lastError()));
    }

    Registry registry;
    registry.setDatabase(database);
    registry.setConnected(true);
    QVERIFY(registry.fetchCustomers(query.get()));
    QCOMPARE(registry.customerCount(), 3);
    Customer *first = registry.customer(0);
    Customer *second = registry.customer(1);
    Customer *third = registry.customer(2);
    QCOMPARE(first->townName, QStringLiteral("Helsinki"));
    QCOMPARE(third->townName, QStringLiteral("Turku"));
    QCOMPARE(third->paymentTerms, QString::fromUtf8("14 päivää netto"));
    // One copy of each repeated text; names stay each customer's own.
    QCOMPARE(second->townName.constData(), first->townName.constData());
    QCOMPARE(third->postCode.constData(), first->postCode.constData());
    QCOMPARE(third->country.constData(), first->country.constData());
    QCOMPARE(third->paymentTerms.constData(), first->paymentTerms.constData());
    QVERIFY(second->name.constData() != first->name.constData());
    // A change to one customer's text leaves the others' as they were.
    second->townName.append(QStringLiteral(" 10"));
    first->country[0] = QLatin1Char('s');
    QCOMPARE(first->townName, QStringLiteral("Helsinki"));
    QCOMPARE(second->townName, QStringLiteral("Helsinki 10"));
    QCOMPARE(second->country, QStringLiteral("Suomi"));
    QCOMPARE(first->country, QStringLiteral("suomi"));
    // The query is destroyed while its database connection is still open.
    query.reset();
}

void tst_Registry::fetch_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void tst_Registry::fetch()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    TestDatabase testDatabase(backend);
    bool opened = false;
    Database *database = testDatabase.open(true, &opened);
    QVERIFY2(opened, qPrintable(database->lastError()));
    std::unique_ptr<Query> query(database->query());

    // The numbers differ from the saving order: "Alfa" (5) comes before "Beta" (20) in the cache.
    // The deleted customer (10) lies between them but is kept out of the active list.
    std::unique_ptr<Customer> active(newCustomer(-1, 20, QStringLiteral("Beta Oy")));
    std::unique_ptr<Customer> gone(newCustomer(-1, 10, QStringLiteral("Poistettu Oy"), true));
    std::unique_ptr<Customer> earlier(newCustomer(-1, 5, QStringLiteral("Alfa Oy")));
    std::unique_ptr<BankAccount> account(newBankAccount(-1, QStringLiteral("OP")));
    std::unique_ptr<BankAccount> closed(newBankAccount(-1, QStringLiteral("Vanha"), true));
    std::unique_ptr<Product> product(newProduct(-1, QStringLiteral("100")));
    std::unique_ptr<PrintScript> script(newPrintScript(-1, QStringLiteral("finvoice"), QStringLiteral("Oma")));
    QVERIFY2(query->saveCustomer(active.get()) && query->saveCustomer(gone.get())
                 && query->saveCustomer(earlier.get()) && query->saveBankAccount(account.get())
                 && query->saveBankAccount(closed.get()) && query->saveProduct(product.get())
                 && query->savePrintScript(script.get()),
             qPrintable(query->lastError()));

    Registry registry;
    registry.setDatabase(database);
    registry.setConnected(true);
    QCOMPARE(registry.database(), database);
    QSignalSpy customersFetched(&registry, &Registry::customersFetched);
    QSignalSpy bankAccountsFetched(&registry, &Registry::bankAccountsFetched);
    QSignalSpy productsBegin(&registry, &Registry::beginUpdateProducts);
    QSignalSpy productsEnd(&registry, &Registry::endUpdateProducts);

    // A new test database's settings record carries the seller name "Testiyhtiö Oy". Other tests
    // compare against it too.
    QVERIFY(registry.fetchSettings(query.get()));
    QCOMPARE(registry.settings()->sellerName, QStringLiteral("Testiyhtiö Oy"));

    QVERIFY(registry.fetchCustomers(query.get()));
    QCOMPARE(customersFetched.count(), 1);
    QCOMPARE(registry.customerCount(), 2);
    QCOMPARE(registry.customer(0)->name, QStringLiteral("Alfa Oy"));
    QCOMPARE(registry.customer(1)->name, QStringLiteral("Beta Oy"));
    bool found = false;
    QCOMPARE(registry.customerById(gone->id, found)->name, QStringLiteral("Poistettu Oy"));
    QVERIFY(found);
    // A deleted customer is found by id but not by number.
    QCOMPARE(registry.customerByNumber(10, found), nullptr);
    QVERIFY(!found);

    QVERIFY(registry.fetchBankAccounts(query.get()));
    QCOMPARE(bankAccountsFetched.count(), 1);
    QCOMPARE(registry.bankAccountCount(), 1);
    // The closed account is missing from the active indexes but is still found by id.
    QCOMPARE(registry.bankAccountIndexById(closed->id), -1);
    QCOMPARE(registry.bankAccountById(closed->id, found)->name, QStringLiteral("Vanha"));
    QVERIFY(found);

    QVERIFY(registry.fetchProducts(query.get()));
    QCOMPARE(productsBegin.count(), 1);
    QCOMPARE(productsEnd.count(), 1);
    // The new database's own product "999" comes after "100".
    QCOMPARE(registry.productCount(), 2);
    QCOMPARE(registry.product(0)->id, product->id);
    QCOMPARE(registry.productByNumber(QStringLiteral("999"), found)->number, QStringLiteral("999"));

    QVERIFY(registry.fetchPrintScripts(query.get()));
    QCOMPARE(registry.printScriptCount(), 1);
    QCOMPARE(registry.printScript(0)->name, QStringLiteral("Oma"));
    QCOMPARE(registry.printScript(0)->id, script->id);
    // The fetched scripts carry no source code.
    QVERIFY(registry.printScript(0)->sourceCode.isNull());
    QCOMPARE(registry.printScriptIndexByType(QStringLiteral("finvoice")), 0);

    // Fetching again replaces the cache rather than adding to it.
    QVERIFY(registry.fetchCustomers(query.get()));
    QCOMPARE(registry.customerCount(), 2);
    QCOMPARE(customersFetched.count(), 2);
    // The query is released, then the registry is disconnected, and only then is the connection
    // closed, so nothing still uses it while it closes.
    query.reset();
    registry.setConnected(false);
    testDatabase.close();
}

void tst_Registry::failedFetchKeepsTheCache_data()
{
    fetch_data();
}

void tst_Registry::failedFetchKeepsTheCache()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    TestDatabase testDatabase(backend);
    bool opened = false;
    Database *database = testDatabase.open(true, &opened);
    QVERIFY2(opened, qPrintable(database->lastError()));
    std::unique_ptr<Query> query(database->query());

    Registry registry;
    registry.setDatabase(database);
    registry.setConnected(true);
    QVERIFY(registry.fetchSettings(query.get()));
    QVERIFY(registry.fetchProducts(query.get()));
    QCOMPARE(registry.productCount(), 1);
    Product *cached = registry.product(0);

    QString error;
    // The tables are renamed over the raw connection, so the backend's next fetches of products
    // and settings fail.
    QVERIFY2(testDatabase.execRaw(QStringLiteral("ALTER TABLE product RENAME TO product_gone"), &error),
             qPrintable(error));
    QVERIFY2(testDatabase.execRaw(QStringLiteral("ALTER TABLE settings RENAME TO settings_gone"), &error),
             qPrintable(error));
    testDatabase.closeRaw();

    QSignalSpy productsBegin(&registry, &Registry::beginUpdateProducts);
    QSignalSpy productsEnd(&registry, &Registry::endUpdateProducts);
    // A failed product fetch emits neither begin nor end and keeps the same cached Product
    // pointer, not just an equal one.
    QVERIFY(!registry.fetchProducts(query.get()));
    QCOMPARE(productsBegin.count(), 0);
    QCOMPARE(productsEnd.count(), 0);
    QCOMPARE(registry.productCount(), 1);
    QCOMPARE(registry.product(0), cached);

    QVERIFY(!registry.fetchSettings(query.get()));
    // A failed settings fetch keeps the record read before.
    QCOMPARE(registry.settings()->sellerName, QStringLiteral("Testiyhtiö Oy"));
    query.reset();
    registry.setConnected(false);
    testDatabase.close();
}

void tst_Registry::parseLanguageCode_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");
    QTest::newRow("swedish") << "sv - ruotsi" << "sv";
    // With no dash, the entry comes back unchanged, spaces included.
    QTest::newRow("no dash") << " fi " << " fi ";
    QTest::newRow("leading dash") << "- x" << "";
    // With a dash, the text before the first dash is taken and trimmed: " en-GB - englanti" is cut
    // at the dash in "en-GB" and gives "en". "- x" has nothing before its dash and gives "".
    QTest::newRow("first dash") << " en-GB - englanti" << "en";
}

void tst_Registry::parseLanguageCode()
{
    QFETCH(QString, entry);
    QFETCH(QString, expected);
    // A temporary Registry is enough, because parsing needs no settings or database.
    QCOMPARE(Registry().parseLanguageCode(entry), expected);
}

void tst_Registry::settingsSaveKeepsOtherProgramsChanges_data()
{
    fetch_data();
}

// Each program stores what it changed since it read the record; the fields
// and properties that the other one stored meanwhile stay. Afterwards each
// holds what it stored, so that its next save starts from there.
void tst_Registry::settingsSaveKeepsOtherProgramsChanges()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    TwoPrograms programs(backend);
    QVERIFY(programs.open());
    // This property is merged rather than overwritten: A's "k1" and B's later "k2" are stored as
    // "k1\nk2".
    const QString payments = QStringLiteral("irp/importedPayments");

    Settings *a = programs.a.settings();
    a->sellerName = QStringLiteral("Uusi Nimi Oy");
    a->setProperty(payments, QStringLiteral("k1"));
    a->setProperty(QStringLiteral("p"), QStringLiteral("A"));
    QVERIFY(programs.a.hasSettingsChanges());
    // A successful save clears the registry's pending changes.
    QVERIFY(programs.save(&programs.a));
    QVERIFY(!programs.a.hasSettingsChanges());

    // B read the record before A stored it.
    Settings *b = programs.b.settings();
    // B still holds the name it read before A's save.
    QCOMPARE(b->sellerName, QStringLiteral("Testiyhtiö Oy"));
    b->sellerBusinessId = QStringLiteral("1234567-8");
    b->setProperty(QStringLiteral("settings/vatIncluded"), false);
    b->setProperty(payments, QStringLiteral("k2"));
    QVERIFY(programs.save(&programs.b));
    Settings stored = programs.stored();
    QCOMPARE(stored.sellerName, QStringLiteral("Uusi Nimi Oy"));
    QCOMPARE(stored.sellerBusinessId, QStringLiteral("1234567-8"));
    QCOMPARE(stored.property(QStringLiteral("p")).toString(), QStringLiteral("A"));
    QCOMPARE(stored.property(QStringLiteral("settings/vatIncluded")).toString(), QStringLiteral("false"));
    QCOMPARE(stored.property(payments).toString(), QStringLiteral("k1\nk2"));
    // B holds the record it stored, as stored.
    for (const Settings *held : {static_cast<const Settings *>(b), programs.b.storedSettings()}) {
        QCOMPARE(held->sellerName, stored.sellerName);
        QCOMPARE(held->propertiesToString(), stored.propertiesToString());
    }

    // B's later save of something else does not bring back what A has
    // changed since, nor does A's bring back what it stored before.
    a->sellerName = QStringLiteral("Nimi A");
    QVERIFY(programs.save(&programs.a));
    b->setProperty(QStringLiteral("q"), QStringLiteral("B"));
    QVERIFY(programs.save(&programs.b));
    a->setProperty(QStringLiteral("r"), QStringLiteral("A"));
    QVERIFY(programs.save(&programs.a));
    stored = programs.stored();
    QCOMPARE(stored.sellerName, QStringLiteral("Nimi A"));
    QCOMPARE(stored.sellerBusinessId, QStringLiteral("1234567-8"));
    QCOMPARE(stored.property(QStringLiteral("q")).toString(), QStringLiteral("B"));
    QCOMPARE(stored.property(QStringLiteral("r")).toString(), QStringLiteral("A"));
    QCOMPARE(stored.property(payments).toString(), QStringLiteral("k1\nk2"));

    // Both change the same field: the later save's value stays.
    b->sellerName = QStringLiteral("Nimi B");
    a->sellerName = QStringLiteral("Nimi A2");
    QVERIFY(programs.save(&programs.b));
    QVERIFY(programs.save(&programs.a));
    // Both saves changed sellerName, and A saved last, so "Nimi A2" is stored.
    QCOMPARE(programs.stored().sellerName, QStringLiteral("Nimi A2"));
}

void tst_Registry::settingsSaveWithoutChangeWritesNothing_data()
{
    fetch_data();
}

// A program with nothing of its own to store writes nothing, also when
// another program stored a change since it read the record: a database
// that refuses every write of the record lets that save through.
void tst_Registry::settingsSaveWithoutChangeWritesNothing()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    TwoPrograms programs(backend);
    QVERIFY(programs.open());
    programs.b.settings()->sellerName = QStringLiteral("Uusi Nimi Oy");
    QVERIFY(programs.save(&programs.b));

    QString error;
    TestDatabase *database = programs.database();
    // Triggers reject every UPDATE and INSERT on the settings table. PostgreSQL needs a trigger
    // function for this; SQLite raises ABORT in the trigger body, with one trigger per event.
    if (database->isPostgreSQL()) {
        QVERIFY2(database->execRaw(QStringLiteral("CREATE FUNCTION refuse_settings() RETURNS trigger AS $$ BEGIN "
                                                  "RAISE EXCEPTION 'kielletty'; END $$ LANGUAGE plpgsql"),
                                   &error),
                 qPrintable(error));
        QVERIFY2(database->execRaw(QStringLiteral("CREATE TRIGGER refuse_settings BEFORE UPDATE OR INSERT ON "
                                                  "settings FOR EACH ROW EXECUTE FUNCTION refuse_settings()"),
                                   &error),
                 qPrintable(error));
    } else {
        for (const char *event : {"UPDATE", "INSERT"}) {
            QVERIFY2(database->execRaw(QStringLiteral("CREATE TRIGGER refuse_settings_%1 BEFORE %1 ON settings "
                                                      "BEGIN SELECT RAISE(ABORT, 'kielletty'); END")
                                           .arg(QLatin1String(event)),
                                       &error),
                     qPrintable(error));
        }
    }

    // A changed nothing: its save writes nothing and takes the new name.
    QVERIFY(!programs.a.hasSettingsChanges());
    // A's save succeeds despite the triggers, so it issued no write, and A takes over B's stored
    // name.
    QVERIFY(programs.save(&programs.a));
    QCOMPARE(programs.a.settings()->sellerName, QStringLiteral("Uusi Nimi Oy"));
    QCOMPARE(programs.a.storedSettings()->sellerName, QStringLiteral("Uusi Nimi Oy"));
    // A change to what is stored already writes nothing either.
    programs.a.settings()->sellerName = QStringLiteral("Uusi Nimi Oy");
    QVERIFY(programs.save(&programs.a));
    // A change of its own is written, and refused here.
    programs.a.settings()->setProperty(QStringLiteral("p"), 1);
    // A real change of its own is written, and the trigger makes the save fail.
    QVERIFY(!programs.save(&programs.a));
}

void tst_Registry::rolledBackSettingsSaveKeepsChanges_data()
{
    fetch_data();
}

// A save that is rolled back leaves the program's change in its record, to
// be stored by the next save; what another program stored meanwhile stays.
void tst_Registry::rolledBackSettingsSaveKeepsChanges()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    TwoPrograms programs(backend);
    QVERIFY(programs.open());
    programs.a.settings()->setProperty(QStringLiteral("p"), QStringLiteral("A"));
    // The save reports true because its rollback succeeded; nothing reached the database.
    QVERIFY(programs.save(&programs.a, false));
    QVERIFY(!programs.stored().properties.contains(QStringLiteral("p")));
    // The rolled-back change is still pending in A's record.
    QVERIFY(programs.a.hasSettingsChanges());
    QCOMPARE(programs.a.settings()->property(QStringLiteral("p")).toString(), QStringLiteral("A"));

    programs.b.settings()->sellerName = QStringLiteral("Uusi Nimi Oy");
    QVERIFY(programs.save(&programs.b));
    // A's next save writes the pending property and keeps the name that B stored in the meantime.
    QVERIFY(programs.save(&programs.a));
    const Settings stored = programs.stored();
    QCOMPARE(stored.property(QStringLiteral("p")).toString(), QStringLiteral("A"));
    QCOMPARE(stored.sellerName, QStringLiteral("Uusi Nimi Oy"));
    QVERIFY(!programs.a.hasSettingsChanges());
}

void tst_Registry::failedCommitKeepsChanges_data()
{
    fetch_data();
}

// A save whose COMMIT the database refuses, after the record was written,
// leaves the program's changes pending: its record keeps them, the record
// it takes as stored has none of them, and the next save writes them,
// beside what another program stored meanwhile.
void tst_Registry::failedCommitKeepsChanges()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    TwoPrograms programs(backend);
    QVERIFY(programs.open());
    TestDatabase *database = programs.database();
    // CommitFailure gets the backend and a callback that runs its statements over the raw
    // connection. It prints the raw error when a statement fails.
    CommitFailure failure(database->database(),
                          [database](const QString &statement) {
                              QString error;
                              const bool done = database->execRaw(statement, &error);
                              if (!done)
                                  qWarning().noquote() << error;
                              return done;
                          });
    // install is given the settings table, and arm must succeed before the test relies on the
    // refused commit.
    QVERIFY(failure.install(QStringLiteral("settings")));
    QVERIFY(failure.arm());
    const QString payments = QStringLiteral("irp/importedPayments");
    Registry &a = programs.a;
    a.settings()->sellerName = QStringLiteral("Uusi Nimi Oy");
    a.settings()->setProperty(payments, QStringLiteral("k1"));

    QString error;
    // storeSettings runs A's own transaction on the backend, not TwoPrograms::save. The error it
    // returns must contain the refusal text.
    QVERIFY(!a.storeSettings(&error));
    QVERIFY2(error.contains(failure.refusal()), qPrintable(error));
    // No transaction is left open after the refused commit.
    QVERIFY(!database->database()->isInTransaction());
    Settings stored = programs.stored();
    QCOMPARE(stored.sellerName, QStringLiteral("Testiyhtiö Oy"));
    QVERIFY(!stored.properties.contains(payments));
    QCOMPARE(a.settings()->sellerName, QStringLiteral("Uusi Nimi Oy"));
    QCOMPARE(a.settings()->property(payments).toString(), QStringLiteral("k1"));
    // The record A takes as stored still holds the old values, so the next save sees the changes
    // as pending.
    QCOMPARE(a.storedSettings()->sellerName, QStringLiteral("Testiyhtiö Oy"));
    QVERIFY(!a.storedSettings()->properties.contains(payments));
    QVERIFY(a.hasSettingsChanges());

    // After disarm, B stores a field of its own, and A's retry must write its pending changes
    // beside B's.
    QVERIFY(failure.disarm());
    programs.b.settings()->sellerBusinessId = QStringLiteral("1234567-8");
    QVERIFY(programs.save(&programs.b));
    QVERIFY2(a.storeSettings(&error), qPrintable(error));
    stored = programs.stored();
    QCOMPARE(stored.sellerName, QStringLiteral("Uusi Nimi Oy"));
    QCOMPARE(stored.property(payments).toString(), QStringLiteral("k1"));
    QCOMPARE(stored.sellerBusinessId, QStringLiteral("1234567-8"));
    QVERIFY(!a.hasSettingsChanges());
    // After the successful retry, A's stored properties match the database exactly.
    QCOMPARE(a.storedSettings()->propertiesToString(), stored.propertiesToString());
}

void tst_Registry::storeWithoutChangeLeavesLockAlone_data()
{
    fetch_data();
}

// With nothing to store, storeSettings() begins no transaction: closing a
// window that stores the record does not wait while another program holds
// the write lock. A wait, were there one, lets the other program go.
void tst_Registry::storeWithoutChangeLeavesLockAlone()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    TwoPrograms programs(backend);
    QVERIFY(programs.open());
    TestDatabase *database = programs.database();
    QString error;
    if (database->isPostgreSQL()) {
        // On PostgreSQL, the raw connection holds a transaction-scoped advisory lock on
        // PostgreSQLDatabase::writeLockKey; on SQLite, BEGIN IMMEDIATE takes the write lock.
        // Either way, the backend's write lock is held by the other program.
        QVERIFY2(database->execRaw(QStringLiteral("BEGIN"), &error), qPrintable(error));
        QVERIFY2(database->execRaw(QStringLiteral("SELECT pg_advisory_xact_lock(%1)")
                                       .arg(PostgreSQLDatabase::writeLockKey),
                                   &error),
                 qPrintable(error));
    } else {
        QVERIFY2(database->execRaw(QStringLiteral("BEGIN IMMEDIATE"), &error), qPrintable(error));
    }
    int waits = 0;
    // The backend calls this handler while waiting for the lock. The first call rolls back the raw
    // transaction, which releases the lock, so a waiting store cannot hang the test. waits counts
    // the calls.
    database->database()->setWaitHandler([&]() {
        if (waits++ == 0)
            database->execRaw(QStringLiteral("ROLLBACK"));
    });
    // The guard clears the handler on every exit, including a failing QVERIFY, because the handler
    // refers to local variables that will be gone.
    const auto noHandler = qScopeGuard([database]() { database->database()->setWaitHandler(nullptr); });

    QVERIFY(!programs.a.hasSettingsChanges());
    QVERIFY2(programs.a.storeSettings(&error), qPrintable(error));
    // No wait means the store with nothing to store never asked for the lock.
    QCOMPARE(waits, 0);
    QVERIFY(!database->database()->isInTransaction());

    // A change of its own waits for the lock, and is stored.
    programs.a.settings()->setProperty(QStringLiteral("p"), QStringLiteral("A"));
    QVERIFY2(programs.a.storeSettings(&error), qPrintable(error));
    // A store with a change waited at least once and succeeded after the handler released the
    // lock.
    QVERIFY(waits > 0);
    QCOMPARE(programs.stored().property(QStringLiteral("p")).toString(), QStringLiteral("A"));
    QVERIFY(!programs.a.hasSettingsChanges());
}

int main(int argc, char *argv[])
{
    // The QCoreApplication is created before the child check, because runChildProcess's
    // applicationFilePath and the child's settings both need an application object.
    QCoreApplication application(argc, argv);
    // A child started by runChildProcess returns here and never runs the tests.
    if (qEnvironmentVariableIsSet(childVariable))
        return runChild();
    tst_Registry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_registry.moc"
