#include "core/desktoputils.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// xdg-open is replaced by a script of our own on PATH: this machine may have
// no desktop opener, and the test must not open a file manager where it has.
class tst_DesktopUtils : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsOpenerWithPathAsOneArgument();
    void missingOpenerReported();

private:
    QByteArray m_path;
    QTemporaryDir m_dir;
};

void tst_DesktopUtils::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = qgetenv("PATH");
}

void tst_DesktopUtils::cleanupTestCase()
{
    qputenv("PATH", m_path);
}

void tst_DesktopUtils::startsOpenerWithPathAsOneArgument()
{
    const QString bin = m_dir.filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    const QString output = m_dir.filePath("arguments.txt");
    QFile script(bin + "/xdg-open");
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Each argument on its own line, written to a temporary name first so
    // that the test never reads a half-written file.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                     .arg(output)
                     .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");

    // Shell syntax in a folder name must reach the opener as plain text.
    const QString folder = m_dir.filePath("Laskut $(touch injected); 'x' \"y\"");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(DesktopUtils::openDirectory(folder));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(output), 30000);
    QFile result(output);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(result.readAll()), "1\n" + folder + "\n");
    QVERIFY(!QFile::exists(m_dir.filePath("injected")));
    QVERIFY(!QFile::exists("injected"));
}

void tst_DesktopUtils::missingOpenerReported()
{
    const QString empty = m_dir.filePath("empty");
    QVERIFY(QDir().mkpath(empty));
    qputenv("PATH", QFile::encodeName(empty));
    QVERIFY(!DesktopUtils::openDirectory(m_dir.path()));
}

QTEST_GUILESS_MAIN(tst_DesktopUtils)
#include "tst_desktoputils.moc"
