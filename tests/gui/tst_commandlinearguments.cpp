/*
 * Table-driven test of the command-line parser: each row gives the arguments, whether they parse,
 * and the settings file and database number expected. The file name is compared only for valid
 * rows, the number in every row.
 */
#include "gui/main/commandlinearguments.h"

#include <QtTest>

class TestCommandLineArguments : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestCommandLineArguments::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("settingsFile");
    QTest::addColumn<int>("number");

    // -1 stands for no number; "-c" takes the next argument as the file, even a numeric one, and a
    // later "-c" wins over an earlier one.
    QTest::newRow("none") << QStringList() << true << QString() << -1;
    QTest::newRow("-c file 3") << QStringList{"-c", "/tmp/a.conf", "3"} << true << "/tmp/a.conf" << 3;
    QTest::newRow("-c file") << QStringList{"-c", "/tmp/a.conf"} << true << "/tmp/a.conf" << -1;
    QTest::newRow("3 -c file") << QStringList{"3", "-c", "/tmp/a.conf"} << true << "/tmp/a.conf" << 3;
    QTest::newRow("-c alone") << QStringList{"-c"} << false << QString() << -1;
    QTest::newRow("3 -c") << QStringList{"3", "-c"} << false << QString() << 3;
    // A second number makes the arguments invalid, yet the first number is still read.
    QTest::newRow("3 4") << QStringList{"3", "4"} << false << QString() << 3;
    QTest::newRow("-2 4") << QStringList{"-2", "4"} << true << QString() << 4;
    // Text that is no number gives the number 0.
    QTest::newRow("letters") << QStringList{"abc"} << true << QString() << 0;
    QTest::newRow("letters then number") << QStringList{"abc", "5"} << false << QString() << 0;
    QTest::newRow("two -c") << QStringList{"-c", "/tmp/a.conf", "-c", "/tmp/b.conf"} << true << "/tmp/b.conf" << -1;
    QTest::newRow("-c takes a number-like path") << QStringList{"-c", "7"} << true << "7" << -1;
}

void TestCommandLineArguments::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(QString, settingsFile);
    QFETCH(int, number);

    CommandLineArguments parsed;
    QCOMPARE(parsed.parse(arguments), valid);
    if (valid)
        QCOMPARE(parsed.settingsFileName(), settingsFile);
    QCOMPARE(parsed.databaseNumber(), number);
}

QTEST_GUILESS_MAIN(TestCommandLineArguments)
#include "tst_commandlinearguments.moc"
