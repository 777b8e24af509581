// Company files that are not what they should be: files the user may read
// but not write, and paths that are no company database at all.
//
// Permission bits do not bind root, who runs the tests under CI; the
// checks that need an ordinary user run this same program again as the
// user "nobody" (uid 65534) in a helper mode, through setpriv. Run as an
// ordinary user, the helper simply runs as that user.
#include "core/customer.h"
#include "db/database.h"
#include "db/query.h"
#include "db/sqlitedatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char helperVariable[] = "NORVELA_TEST_SQLITE_ACCESS_HELPER";
const uid_t helperUid = 65534;
const gid_t helperGid = 65534;

// What the helper saw, as it prints it.
struct HelperResult
{
    bool ran = false;
    bool opened = false;
    bool readOnly = false;
    QString error;
    QString notice;
    int customers = -1;
    bool written = false;
    QString writeError;
    QString output;
};

// The helper mode: opens the company file of the settings file named by
// the environment, reads the customers, tries to add one and prints the
// outcome as one JSON object.
int runHelper(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QSettings settings(QString::fromLocal8Bit(qgetenv(helperVariable)), QSettings::IniFormat);
    QJsonObject result;
    {
        SQLiteDatabase database;
        database.setCreateIfNotExist(false);
        const bool opened = database.open(&settings);
        result.insert(QStringLiteral("opened"), opened);
        result.insert(QStringLiteral("readOnly"), database.isReadOnly());
        result.insert(QStringLiteral("error"), opened ? QString() : database.lastError());
        result.insert(QStringLiteral("notice"), database.notice());
        if (opened) {
            {
                std::unique_ptr<Query> query(database.query());
                int customers = 0;
                if (query->fetchCustomers()) {
                    while (query->next())
                        ++customers;
                }
                result.insert(QStringLiteral("customers"), customers);
                Customer customer;
                customer.number = 2;
                customer.name = QStringLiteral("Toinen");
                bool written = database.transaction();
                written = written && query->saveCustomer(&customer);
                written = written && database.commit();
                if (!written) {
                    result.insert(QStringLiteral("writeError"), database.lastError());
                    if (database.isInTransaction())
                        database.rollback();
                }
                result.insert(QStringLiteral("written"), written);
            }
        }
        database.close();
    }
    QTextStream(stdout) << QJsonDocument(result).toJson(QJsonDocument::Compact) << '\n';
    return 0;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Whether the file's header marks it for the write-ahead log (bytes 18 and
// 19 are 2), as the program keeps a file on a local file system; elsewhere
// it keeps the rollback journal (1).
bool keepsWriteAheadLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.at(18) == 2 && header.at(19) == 2;
}

// Makes the path the helper's own (it is already when not run as root).
bool giveToHelper(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    return ::chown(QFile::encodeName(path).constData(), helperUid, helperGid) == 0;
}

} // namespace

class tst_SQLiteFileAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readOnlyFile_data();
    void readOnlyFile();
    void readOnlyFileOfAnotherVersion_data();
    void readOnlyFileOfAnotherVersion();
    void leftoverUnwritableLog();
    void notADatabase_data();
    void notADatabase();

private:
    // Makes a company file with one customer in a folder of its own.
    bool createCompany(const QString &path);
    HelperResult openAsHelper();
    QStringList folderEntries() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_file;
    QString m_settingsFile;
};

void tst_SQLiteFileAccess::initTestCase()
{
    // The helper must really be someone else than root, or the permission
    // bits prove nothing; setpriv is part of util-linux, always there.
    if (::geteuid() == 0)
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty(),
                 "setpriv is needed to run the checks as an ordinary user");
}

void tst_SQLiteFileAccess::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The helper must reach the folder.
    QVERIFY(setMode(m_dir->path(), 0755));
    m_folder = m_dir->filePath(QStringLiteral("yritys"));
    QVERIFY(QDir().mkpath(m_folder));
    m_file = m_folder + QStringLiteral("/yritys.sqlite");
    m_settingsFile = m_dir->filePath(QStringLiteral("yritys.conf"));
    {
        QSettings settings(m_settingsFile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("filename"), m_file);
        settings.setValue(QStringLiteral("name"), QStringLiteral("Yritys Oy"));
    }
    QVERIFY(setMode(m_settingsFile, 0644));
    QVERIFY(createCompany(m_file));
}

void tst_SQLiteFileAccess::cleanup()
{
    // Root removes anything; an ordinary user needs the folder writable.
    setMode(m_folder, 0755);
    m_dir.reset();
}

bool tst_SQLiteFileAccess::createCompany(const QString &path)
{
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    settings.setValue(QStringLiteral("filename"), path);
    SQLiteDatabase database;
    database.setCreateIfNotExist(true);
    bool ok = database.open(&settings);
    if (ok) {
        std::unique_ptr<Query> query(database.query());
        Customer customer;
        customer.number = 1;
        customer.name = QStringLiteral("Asiakas");
        ok = database.transaction() && query->saveCustomer(&customer) && database.commit();
    }
    if (!ok)
        qWarning() << database.lastError();
    database.close();
    return ok;
}

HelperResult tst_SQLiteFileAccess::openAsHelper()
{
    HelperResult result;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(helperVariable), m_settingsFile);
    environment.insert(QStringLiteral("HOME"), m_dir->path());
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    process.setProcessEnvironment(environment);
    QString self = QCoreApplication::applicationFilePath();
    if (::geteuid() == 0) {
        // The build folder may sit where the ordinary user cannot reach it
        // (below root's home, say): the helper runs from a copy of this
        // program in the test's own folder.
        const QString copy = m_dir->filePath(QStringLiteral("helper"));
        if (!QFileInfo::exists(copy) && !QFile::copy(self, copy)) {
            result.output = QStringLiteral("cannot copy the helper to %1").arg(copy);
            return result;
        }
        setMode(copy, 0755);
        self = copy;
    }
    if (::geteuid() == 0)
        process.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(helperUid),
                                                  QStringLiteral("--regid=%1").arg(helperGid),
                                                  QStringLiteral("--clear-groups"), self});
    else
        process.start(self, QStringList());
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("the helper did not finish");
        return result;
    }
    const QByteArray printed = process.readAllStandardOutput().trimmed();
    result.output = QString::fromUtf8(printed + '\n' + process.readAllStandardError());
    const QJsonObject object = QJsonDocument::fromJson(printed).object();
    result.ran = process.exitCode() == 0 && !object.isEmpty();
    result.opened = object.value(QStringLiteral("opened")).toBool();
    result.readOnly = object.value(QStringLiteral("readOnly")).toBool();
    result.error = object.value(QStringLiteral("error")).toString();
    result.notice = object.value(QStringLiteral("notice")).toString();
    result.customers = object.value(QStringLiteral("customers")).toInt(-1);
    result.written = object.value(QStringLiteral("written")).toBool();
    result.writeError = object.value(QStringLiteral("writeError")).toString();
    return result;
}

QStringList tst_SQLiteFileAccess::folderEntries() const
{
    QStringList entries = QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                   | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

void tst_SQLiteFileAccess::readOnlyFile_data()
{
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::newRow("file read-only") << 0444 << 0777;
    QTest::newRow("folder read-only") << 0644 << 0755;
    QTest::newRow("both read-only") << 0444 << 0555;
    QTest::newRow("readable by the group only") << 0640 << 0750;
    // The file alone would take writes, but its journal could not be made
    // beside it.
    QTest::newRow("file writable, folder read-only") << 0666 << 0555;
}

// A company file the user can read but not write opens for reading with a
// notice, takes no change, leaves nothing beside it, and opens for writing
// as soon as the user may write it.
void tst_SQLiteFileAccess::readOnlyFile()
{
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);

    QVERIFY(setMode(m_file, mode_t(fileMode)));
    QVERIFY(setMode(m_folder, mode_t(folderMode)));
    // The group rows let the helper in by its group.
    if (::geteuid() == 0 && (fileMode & 0004) == 0) {
        QCOMPARE(::chown(QFile::encodeName(m_file).constData(), 0, helperGid), 0);
        QCOMPARE(::chown(QFile::encodeName(m_folder).constData(), 0, helperGid), 0);
    }
    const QStringList before = folderEntries();
    QByteArray content;
    {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        content = file.readAll();
    }

    HelperResult result = openAsHelper();
    QVERIFY2(result.ran, qPrintable(result.output));
    QVERIFY2(result.opened, qPrintable(result.error));
    QVERIFY(result.readOnly);
    QCOMPARE(result.customers, 1);
    QVERIFY2(result.notice.contains(m_file) && result.notice.contains(QStringLiteral("vain luettavaksi"))
                 && result.notice.contains(QStringLiteral("Muutoksia ei voi tallentaa")),
             qPrintable(result.notice));
    QVERIFY(!result.written);
    QCOMPARE(result.writeError, result.notice);
    // Nothing new beside the file, and the file as it was.
    QCOMPARE(folderEntries(), before);
    {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == content);
    }

    // The user may now write both: the next opening writes.
    QVERIFY(setMode(m_folder, 0777));
    QVERIFY(setMode(m_file, 0666));
    result = openAsHelper();
    QVERIFY2(result.ran, qPrintable(result.output));
    QVERIFY2(result.opened, qPrintable(result.error));
    QVERIFY(!result.readOnly);
    QVERIFY(result.notice.isEmpty());
    QVERIFY2(result.written, qPrintable(result.writeError));
    // Closed by its last program, the file is whole again.
    QCOMPARE(folderEntries(), QStringList{QStringLiteral("yritys.sqlite")});
    QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    check.setDatabaseName(m_file);
    QVERIFY(check.open());
    {
        QSqlQuery count(check);
        QVERIFY(count.exec(QStringLiteral("SELECT count(*) FROM customer")) && count.next());
        QCOMPARE(count.value(0).toInt(), 2);
    }
    check.close();
    check = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

void tst_SQLiteFileAccess::readOnlyFileOfAnotherVersion_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("phrase");
    QTest::newRow("older version") << "UPDATE settings SET version = 9"
                                   << "on tehty ohjelman vanhemmalla versiolla, eikä sitä voi päivittää";
    QTest::newRow("newer version") << "UPDATE settings SET version = 11"
                                   << "Tietokannan versio 11 on uudempi kuin tämän ohjelman tuntema versio";
    QTest::newRow("no settings table") << "DROP TABLE settings" << "ei ole Norvelan tietokanta";
}

// A file the user may only read cannot be upgraded: one of another
// version, or no company database at all, is refused and left as it was.
void tst_SQLiteFileAccess::readOnlyFileOfAnotherVersion()
{
    QFETCH(QString, change);
    QFETCH(QString, phrase);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("change"));
        db.setDatabaseName(m_file);
        QVERIFY(db.open());
        {
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode = delete")));
            query.finish();
            QVERIFY2(query.exec(change), qPrintable(query.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("change"));
    QVERIFY(setMode(m_file, 0444));
    QVERIFY(setMode(m_folder, 0755));
    const QStringList before = folderEntries();
    QByteArray content;
    {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        content = file.readAll();
    }

    const HelperResult result = openAsHelper();
    QVERIFY2(result.ran, qPrintable(result.output));
    QVERIFY(!result.opened);
    QVERIFY2(result.error.contains(phrase), qPrintable(result.error));
    QCOMPARE(folderEntries(), before);
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == content);
}

// A log and an index that an earlier reader left behind with the file's
// read-only mode would refuse every write once the file is writable.
// Where the temporary folder is no known local disk, the file keeps the
// rollback journal, which never reads them: they stay, and harm nothing.
void tst_SQLiteFileAccess::leftoverUnwritableLog()
{
    const bool writeAheadLog = keepsWriteAheadLog(m_file);
    QVERIFY(giveToHelper(m_folder));
    QVERIFY(giveToHelper(m_file));
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile leftover(m_file + suffix);
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        QVERIFY(giveToHelper(leftover.fileName()));
        QVERIFY(setMode(leftover.fileName(), 0444));
    }

    const HelperResult result = openAsHelper();
    QVERIFY2(result.ran, qPrintable(result.output));
    QVERIFY2(result.opened, qPrintable(result.error));
    QVERIFY(!result.readOnly);
    QVERIFY2(result.written, qPrintable(result.writeError));
    if (writeAheadLog)
        QCOMPARE(folderEntries(), QStringList{QStringLiteral("yritys.sqlite")});
    else
        QCOMPARE(folderEntries(), (QStringList{QStringLiteral("yritys.sqlite"), QStringLiteral("yritys.sqlite-shm"),
                                               QStringLiteral("yritys.sqlite-wal")}));
}

void tst_SQLiteFileAccess::notADatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("phrase");
    const QString notDatabase = QStringLiteral("ei ole Norvelan tietokantatiedosto");
    QTest::newRow("text file") << "text" << notDatabase;
    QTest::newRow("empty file") << "empty" << QStringLiteral("on tyhjä");
    QTest::newRow("header only") << "header" << QStringLiteral("on vajaa tai vioittunut");
    QTest::newRow("cut inside a page") << "cut" << QStringLiteral("on vajaa tai vioittunut");
    QTest::newRow("cut at a page boundary") << "pages" << QStringLiteral("on vajaa tai vioittunut");
    QTest::newRow("folder") << "folder" << QStringLiteral("on kansio");
    QTest::newRow("fifo") << "fifo" << QStringLiteral("ei ole tavallinen tiedosto");
    QTest::newRow("link to a fifo") << "fifolink" << QStringLiteral("ei ole tavallinen tiedosto");
}

// A path that is no company database is refused with a message naming it,
// is left as it was, and gets nothing beside it; a FIFO never blocks.
void tst_SQLiteFileAccess::notADatabase()
{
    QFETCH(QString, kind);
    QFETCH(QString, phrase);

    // A company with enough customers to fill several pages.
    {
        QSettings settings(m_settingsFile, QSettings::IniFormat);
        SQLiteDatabase database;
        QVERIFY(database.open(&settings));
        {
            std::unique_ptr<Query> query(database.query());
            QVERIFY(database.transaction());
            for (int i = 2; i < 200; ++i) {
                Customer customer;
                customer.number = i;
                customer.name = QString(200, QLatin1Char('x'));
                QVERIFY(query->saveCustomer(&customer));
            }
            QVERIFY(database.commit());
        }
        database.close();
    }
    QByteArray company;
    {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        company = file.readAll();
    }
    QVERIFY(company.size() > 3 * 4096);

    const QString path = m_folder + QStringLiteral("/outo.sqlite");
    const auto write = [&path](const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (kind == QLatin1String("text"))
        QVERIFY(write("Tämä on tekstiä, ei tietokanta.\n"));
    else if (kind == QLatin1String("empty"))
        QVERIFY(write(QByteArray()));
    else if (kind == QLatin1String("header"))
        QVERIFY(write(company.left(100)));
    else if (kind == QLatin1String("cut"))
        QVERIFY(write(company.left(4096 + 1000)));
    else if (kind == QLatin1String("pages"))
        QVERIFY(write(company.left(2 * 4096)));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else if (kind == QLatin1String("fifolink")) {
        const QString fifo = m_folder + QStringLiteral("/putki");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        QVERIFY(QFile::link(fifo, path));
    }
    QFile::remove(m_file);
    const QStringList before = folderEntries();
    const qint64 size = QFileInfo(path).size();

    for (const bool create : {false, true}) {
        QSettings settings(m_settingsFile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("filename"), path);
        SQLiteDatabase database;
        database.setCreateIfNotExist(create);
        QVERIFY(!database.open(&settings));
        const QString error = database.lastError();
        database.close();
        QVERIFY2(error.contains(path) && error.contains(phrase), qPrintable(error));
        // Never the driver's own words.
        QVERIFY2(!error.contains(QStringLiteral("database")) && !error.contains(QStringLiteral("unable")),
                 qPrintable(error));
        QCOMPARE(folderEntries(), before);
        QCOMPARE(QFileInfo(path).size(), size);
    }
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(helperVariable))
        return runHelper(argc, argv);
    QCoreApplication app(argc, argv);
    tst_SQLiteFileAccess test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sqlitefileaccess.moc"
