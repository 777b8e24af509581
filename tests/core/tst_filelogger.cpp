/*
 * Tests FileLogger, which formats Qt log messages into time-stamped lines and sends them to
 * standard error, appends them to a file, or drops them when disabled. Checks that need standard
 * error start this executable again through runSelf. main sees the child flag, and runChild sets
 * up the logger for the named scenario, logs the samples of logSamples and exits. The parent then
 * compares the child's standard error or file with the expected lines after withoutTimes has
 * removed the time stamps. Other tests drive the singleton in process, with init restoring an
 * enabled logger writing to "-" before each one, since its settings carry over between tests.
 */
#include "core/filelogger.h"
#include "core/loggingcategories.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstring>

// Standard error can only be watched from outside, so the tests that need it
// run this executable again with "--child" and a scenario, and read what the
// child wrote.
namespace {

const char childFlag[] = "--child";

// Logs one line per level and category. With debug output off, the logUi debug line is expected to
// be missing while the logWs debug line still appears.
void logSamples()
{
    qCWarning(logDatabase, "Tietokantavirhe: %s", "x");
    qCDebug(logUi, "ui debug");
    qCDebug(logWs, "ws debug");
    qCInfo(logScript, "script info");
}

int runChild(const QString &scenario, const QString &fileName)
{
    installFileLogger();
    FileLogger *logger = FileLogger::getInstance();
    // Debug output starts off in every scenario, so only the debug scenario shows the norvela.ui
    // line.
    logger->setDebugEnabled(false);
    if (scenario == QLatin1String("default")) {
        // No output name set yet: standard error.
    } else if (scenario == QLatin1String("stderr")) {
        // Opening a file first and then switching to "-" checks that standard error takes over and
        // that the file receives nothing afterwards.
        logger->setOutputFileName(fileName);
        logger->setOutputFileName(QStringLiteral("-"));
    } else if (scenario == QLatin1String("file")) {
        logger->setOutputFileName(fileName);
    } else if (scenario == QLatin1String("unwritable")) {
        // Names a path under a folder that does not exist, so the open fails and its error goes to
        // standard error.
        logger->setOutputFileName(fileName + QStringLiteral("/missing-folder/x.log"));
    } else if (scenario == QLatin1String("disabled")) {
        logger->setOutputFileName(QStringLiteral("-"));
        logger->setEnabled(false);
    } else if (scenario == QLatin1String("debug")) {
        logger->setOutputFileName(QStringLiteral("-"));
        logger->setDebugEnabled(true);
    } else {
        // An unknown scenario exits with 2, which the parent's exit-code check rejects.
        return 2;
    }
    logSamples();
    return 0;
}

struct ChildResult
{
    int exitCode = -1;
    QStringList errorLines;
};

ChildResult runSelf(const QString &scenario, const QString &fileName = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Logging rules from the caller's environment could switch categories on or off and change the
    // lines the child writes, so they are removed.
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(),
                  {QString::fromLatin1(childFlag), scenario, fileName});
    ChildResult result;
    // On a timeout the result keeps exitCode -1 and no lines, which fails the caller's comparison
    // with 0.
    if (!process.waitForFinished(30000))
        return result;
    result.exitCode = process.exitCode();
    // Empty parts are skipped, so a trailing line feed adds no empty entry.
    result.errorLines = QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return result;
}

QStringList readLines(const QString &fileName)
{
    QFile file(fileName);
    // A missing file reads as an empty list, the same as an empty file; the standardError checks
    // rely on that for scenarios that never create the file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Drops the time stamp after checking its form.
QString withoutTime(const QString &line)
{
    static const QRegularExpression timeStamp(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2} "));
    const QRegularExpressionMatch match = timeStamp.match(line);
    if (!match.hasMatch())
        return QStringLiteral("<no time stamp> ") + line;
    // Cuts the stamp and the space after it, leaving the level, category and text.
    return line.mid(match.capturedLength());
}

QStringList withoutTimes(const QStringList &lines)
{
    QStringList result;
    for (const QString &line : lines)
        result.append(withoutTime(line));
    return result;
}

} // namespace

class tst_FileLogger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void formatLine_data();
    void formatLine();
    void categories();
    void standardError_data();
    void standardError();
    void fileOnly();
    void appendsToExistingFile();
    void unwritableFile();
    void unwritableFileReported();
    void otherThreadsQueueTheirLines();

private:
    // One temporary folder serves all test functions and is removed with the test object; each
    // test and child scenario uses its own file name in it.
    QTemporaryDir m_dir;
};

void tst_FileLogger::init()
{
    QVERIFY(m_dir.isValid());
    FileLogger *logger = FileLogger::getInstance();
    logger->setEnabled(true);
    // The logger is a singleton, so each test starts from enabled output to standard error,
    // whatever the previous test left.
    logger->setOutputFileName(QStringLiteral("-"));
}

void tst_FileLogger::formatLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QString>("expected");

    QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("norvela.database")
                             << "2024-03-05T14:07:09 WARNING [norvela.database] Tietokantavirhe: x";
    QTest::newRow("debug") << int(QtDebugMsg) << QByteArray("norvela.ui")
                           << "2024-03-05T14:07:09 DEBUG [norvela.ui] Tietokantavirhe: x";
    QTest::newRow("info") << int(QtInfoMsg) << QByteArray("norvela.script")
                          << "2024-03-05T14:07:09 INFO [norvela.script] Tietokantavirhe: x";
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("norvela.ws")
                              << "2024-03-05T14:07:09 CRITICAL [norvela.ws] Tietokantavirhe: x";
    QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray("norvela.ui")
                           << "2024-03-05T14:07:09 FATAL [norvela.ui] Tietokantavirhe: x";
    // A null category pointer leaves out the bracketed part entirely rather than printing empty
    // brackets.
    QTest::newRow("no category") << int(QtWarningMsg) << QByteArray()
                                 << "2024-03-05T14:07:09 WARNING Tietokantavirhe: x";
}

void tst_FileLogger::formatLine()
{
    QFETCH(int, type);
    QFETCH(QByteArray, category);
    QFETCH(QString, expected);
    // The 456 milliseconds must not appear in the formatted time.
    const QDateTime time(QDate(2024, 3, 5), QTime(14, 7, 9, 456));
    QCOMPARE(FileLogger::formatLine(time, QtMsgType(type), category.isNull() ? nullptr : category.constData(),
                                    QStringLiteral("Tietokantavirhe: x")),
             expected);
}

void tst_FileLogger::categories()
{
    QCOMPARE(QByteArray(logDatabase().categoryName()), QByteArray("norvela.database"));
    QCOMPARE(QByteArray(logUi().categoryName()), QByteArray("norvela.ui"));
    QCOMPARE(QByteArray(logScript().categoryName()), QByteArray("norvela.script"));
    QCOMPARE(QByteArray(logWs().categoryName()), QByteArray("norvela.ws"));

    FileLogger *logger = FileLogger::getInstance();
    logger->setDebugEnabled(false);
    QVERIFY(!logger->isDebugEnabled());
    QVERIFY(!logUi().isDebugEnabled());
    QVERIFY(!logDatabase().isDebugEnabled());
    // logWs stays debug-enabled even when the logger's debug output is off, while logUi and
    // logDatabase follow the setting.
    QVERIFY(logWs().isDebugEnabled());
    QVERIFY(logDatabase().isWarningEnabled());
    logger->setDebugEnabled(true);
    QVERIFY(logger->isDebugEnabled());
    QVERIFY(logUi().isDebugEnabled());
    QVERIFY(logScript().isDebugEnabled());
    // Switched off again so that later tests see debug output off.
    logger->setDebugEnabled(false);
}

void tst_FileLogger::standardError_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("expected");

    // With debug off, the norvela.ui debug line is missing but the norvela.ws one still appears,
    // matching the categories test.
    const QStringList withoutDebug{"WARNING [norvela.database] Tietokantavirhe: x",
                                   "DEBUG [norvela.ws] ws debug", "INFO [norvela.script] script info"};
    QTest::newRow("before any output name") << "default" << withoutDebug;
    QTest::newRow("dash after a file") << "stderr" << withoutDebug;
    QTest::newRow("debug enabled")
        << "debug"
        << QStringList{"WARNING [norvela.database] Tietokantavirhe: x", "DEBUG [norvela.ui] ui debug",
                       "DEBUG [norvela.ws] ws debug", "INFO [norvela.script] script info"};
    // A disabled logger writes nothing to standard error either.
    QTest::newRow("disabled") << "disabled" << QStringList();
}

void tst_FileLogger::standardError()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, expected);
    // Only the stderr scenario opens this file; for the others it never exists and reads as empty.
    const QString fileName = m_dir.filePath(scenario + ".log");
    const ChildResult result = runSelf(scenario, fileName);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(withoutTimes(result.errorLines), expected);
    // The file named before "-" receives nothing after the switch.
    QCOMPARE(readLines(fileName), QStringList());
}

void tst_FileLogger::fileOnly()
{
    const QString fileName = m_dir.filePath("file-only.log");
    const ChildResult result = runSelf(QStringLiteral("file"), fileName);
    QCOMPARE(result.exitCode, 0);
    // Writing to a file also means nothing goes to standard error.
    QCOMPARE(result.errorLines, QStringList());
    QCOMPARE(withoutTimes(readLines(fileName)),
             (QStringList{"WARNING [norvela.database] Tietokantavirhe: x", "DEBUG [norvela.ws] ws debug",
                          "INFO [norvela.script] script info"}));
}

void tst_FileLogger::appendsToExistingFile()
{
    const QString fileName = m_dir.filePath("append.log");
    {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content written beforehand checks that the logger appends rather than truncates.
        file.write("earlier line\n");
    }
    FileLogger *logger = FileLogger::getInstance();
    logger->setOutputFileName(fileName);
    QCOMPARE(logger->outputFileName(), fileName);
    // addToLog writes the text as given, with no time stamp or level, which is why the line
    // compares exactly.
    logger->addToLog(QStringLiteral("Päivitys valmis"));
    logger->setEnabled(false);
    // Once the logger is disabled, addToLog writes nothing, so the file still holds only the two
    // earlier lines.
    logger->addToLog(QStringLiteral("not written"));
    QCOMPARE(readLines(fileName), (QStringList{"earlier line", "Päivitys valmis"}));
}

void tst_FileLogger::unwritableFile()
{
    FileLogger *logger = FileLogger::getInstance();
    const QString fileName = m_dir.filePath("missing-folder/x.log");
    // The open error goes to standard error; lines after it go nowhere,
    // neither to the earlier file nor to standard error.
    const QString earlier = m_dir.filePath("earlier.log");
    logger->setOutputFileName(earlier);
    logger->setOutputFileName(fileName);
    // The failed name is still reported as the output name.
    QCOMPARE(logger->outputFileName(), fileName);
    logger->addToLog(QStringLiteral("lost"));
    QCOMPARE(readLines(earlier), QStringList());
    // The failed open creates neither the file nor its folder.
    QVERIFY(!QFile::exists(fileName));
    logger->setOutputFileName(earlier);
    logger->addToLog(QStringLiteral("found"));
    QCOMPARE(readLines(earlier), QStringList{"found"});
}

void tst_FileLogger::unwritableFileReported()
{
    const QString fileName = m_dir.filePath("unwritable.log");
    QFile expected(fileName + "/missing-folder/x.log");
    // Opening the same path in the same mode here gives the exact error text the child must print.
    // That message must be the child's only standard error line, so none of the samples logged
    // after it reach standard error.
    QVERIFY(!expected.open(QIODevice::WriteOnly | QIODevice::Append));
    const ChildResult result = runSelf(QStringLiteral("unwritable"), fileName);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.errorLines, QStringList{expected.errorString()});
}

void tst_FileLogger::otherThreadsQueueTheirLines()
{
    FileLogger *logger = FileLogger::getInstance();
    const QString fileName = m_dir.filePath("threads.log");
    logger->setOutputFileName(fileName);

    // The category name is what appears in brackets in the written line.
    const QMessageLogContext context(nullptr, 0, nullptr, "norvela.ui");
    QThread *worker = QThread::create([&] {
        logger->messageHandler(QtWarningMsg, context, QStringLiteral("from worker"));
    });
    worker->start();
    // Waiting until the worker finishes makes sure its call has returned before the file is read.
    QVERIFY(worker->wait(30000));
    delete worker;
    // Queued: the worker never touches the stream, the event loop writes.
    QCOMPARE(readLines(fileName), QStringList());
    QCoreApplication::processEvents();
    QCOMPARE(withoutTimes(readLines(fileName)), QStringList{"WARNING [norvela.ui] from worker"});

    // On the logger's own thread the line is written at once.
    logger->messageHandler(QtInfoMsg, context, QStringLiteral("direct"));
    // The direct call adds a second line without any event processing.
    QCOMPARE(readLines(fileName).size(), 2);
}

// A run with --child and a scenario as its first arguments only plays that scenario and returns
// its code; any other run executes the test class.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], childFlag) == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    tst_FileLogger test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filelogger.moc"
