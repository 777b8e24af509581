/*
 * Exercises AtomicFile, which takes data through device() and shows it under the target name only
 * once commit() succeeds. Each test runs in a fresh temporary folder made by init(), and most end
 * by listing that folder to show that nothing but the target is left there. The cases cover a new
 * and a replaced file, dropping or cancelling without a commit, a write that fails midway, a
 * target that is a symbolic link, kept and default permissions, and targets that are not plain
 * files.
 */
#include "core/atomicfile.h"

#include <QtTest>

#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

class tst_AtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void writesWholeFile_data();
    void writesWholeFile();
    void uncommittedLeavesOldFile();
    void failedWriteLeavesOldFile();
    void replacesLinkNotItsTarget();
    void keepsPermissions();
    void refusesOtherThanFile_data();
    void refusesOtherThanFile();

private:
    QStringList entries() const
    {
        // Hidden and System entries are listed too, so a leftover dot-named temporary file or a
        // special file would show in the comparison.
        return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    QString path(const QString &name) const { return m_dir->filePath(name); }
    static QByteArray contents(const QString &fileName)
    {
        QFile file(fileName);
        // A missing or unreadable file yields a marker text instead of empty bytes, so a test can
        // tell no file from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(ei tiedostoa)");
    }
    static void write(const QString &fileName, const QByteArray &data)
    {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data), qint64(data.size()));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_AtomicFile::init()
{
    // A new folder before each test function and data row keeps the files of one case out of the
    // next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_AtomicFile::writesWholeFile_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new file") << false;
    QTest::newRow("over an old file") << true;
}

void tst_AtomicFile::writesWholeFile()
{
    QFETCH(bool, existing);
    const QString name = path(QStringLiteral("lista.csv"));
    if (existing)
        write(name, "vanha\n");

    AtomicFile file(name);
    QVERIFY2(file.open(), qPrintable(file.errorString()));
    file.device()->write("uusi;");
    // Nothing shows under the name before the commit.
    QCOMPARE(contents(name), existing ? QByteArray("vanha\n") : QByteArray("(ei tiedostoa)"));
    file.device()->write("sisältö\n");
    QVERIFY2(file.commit(), qPrintable(file.errorString()));
    QCOMPARE(contents(name), QByteArray("uusi;sisältö\n"));
    QCOMPARE(entries(), QStringList{QStringLiteral("lista.csv")});
}

void tst_AtomicFile::uncommittedLeavesOldFile()
{
    const QString name = path(QStringLiteral("lista.csv"));
    write(name, "vanha\n");
    {
        // Leaving scope without a commit must throw the written data away.
        AtomicFile file(name);
        QVERIFY(file.open());
        file.device()->write("puolikas");
    }
    {
        AtomicFile file(name);
        QVERIFY(file.open());
        file.device()->write("peruttu");
        // After cancel() the commit must fail and change nothing.
        file.cancel();
        QVERIFY(!file.commit());
    }
    QCOMPARE(contents(name), QByteArray("vanha\n"));
    QCOMPARE(entries(), QStringList{QStringLiteral("lista.csv")});
}

void tst_AtomicFile::failedWriteLeavesOldFile()
{
    const QString name = path(QStringLiteral("lista.csv"));
    write(name, "vanha\n");

    // A file size limit fails the writes past it as a full disk would.
    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ keeps the process alive when a write crosses the limit, so the write
    // returns an error instead.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    limit.rlim_cur = 1000;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool opened = false;
    bool committed = true;
    QString error;
    {
        AtomicFile file(name);
        opened = file.open();
        file.device()->write(QByteArray(100000, 'x'));
        committed = file.commit();
        error = file.errorString();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    QVERIFY(opened);
    QVERIFY(!committed);
    // The message must begin with the fixed save-failure text naming the file, with the reason
    // after it.
    QVERIFY2(error.startsWith(QStringLiteral("Tiedoston %1 tallennus epäonnistui: ").arg(name)), qPrintable(error));
    QCOMPARE(contents(name), QByteArray("vanha\n"));
    QCOMPARE(entries(), QStringList{QStringLiteral("lista.csv")});
}

void tst_AtomicFile::replacesLinkNotItsTarget()
{
    const QString other = path(QStringLiteral("muu.txt"));
    write(other, "toinen\n");
    const QString name = path(QStringLiteral("lista.csv"));
    QVERIFY(QFile::link(other, name));

    AtomicFile file(name);
    QVERIFY(file.open());
    file.device()->write("lista\n");
    QVERIFY(file.commit());
    // The link itself is replaced by a plain file; the file it pointed to keeps its old contents.
    QCOMPARE(contents(other), QByteArray("toinen\n"));
    QVERIFY(!QFileInfo(name).isSymLink());
    QCOMPARE(contents(name), QByteArray("lista\n"));
}

void tst_AtomicFile::keepsPermissions()
{
    const QString name = path(QStringLiteral("salainen.ini"));
    write(name, "a=1\n");
    QVERIFY(QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    AtomicFile file(name);
    QVERIFY(file.open());
    file.device()->write("a=2\n");
    QVERIFY(file.commit());
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(name).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 0777), 0600);

    // A new file gets what the umask leaves of 0666, not a temporary file's 0600.
    const mode_t mask = ::umask(022);
    const QString fresh = path(QStringLiteral("uusi.csv"));
    AtomicFile freshFile(fresh);
    QVERIFY(freshFile.open());
    QVERIFY(freshFile.commit());
    ::umask(mask);
    QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 0777), 0644);
}

void tst_AtomicFile::refusesOtherThanFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "folder";
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("empty name") << "empty";
}

void tst_AtomicFile::refusesOtherThanFile()
{
    QFETCH(QString, kind);
    QString name = path(QStringLiteral("kohde"));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(name));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    else if (kind == QLatin1String("missing"))
        name = path(QStringLiteral("puuttuva/kohde"));
    else
        name.clear();
    const QStringList before = entries();

    // Each kind must fail at open() with a message, and the unchanged listing shows nothing was
    // created beside the target.
    AtomicFile file(name);
    QVERIFY(!file.open());
    QVERIFY(!file.errorString().isEmpty());
    QVERIFY(!file.commit());
    QCOMPARE(entries(), before);
}

QTEST_GUILESS_MAIN(tst_AtomicFile)
#include "tst_atomicfile.moc"
