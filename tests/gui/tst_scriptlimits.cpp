#include "core/invoicecriteria.h"
#include "core/printscript.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/widgets/scripterrordialog.h"
#include "gui/workflow/exportdialog.h"
#include "gui/workflow/printpreviewdialog.h"
#include "print/printmodel.h"
#include "print/printscriptengine.h"
#include "tests/gui/support/keyboarduser.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// A report whose page count the script reads.
class PagesModel : public PrintModel
{
public:
    using PrintModel::value;

    QString title() const override { return QStringLiteral("Testiraportti"); }
    bool run() override { return true; }
    QString lastError() const override { return QString(); }
    bool exportToCSV(const QString &, const QString &) override { return false; }
    QVariant value(QStringList &path) override
    {
        const QString key = path.join(QLatin1Char('/'));
        path.clear();
        return key == QLatin1String("pages") ? QVariant(pages) : QVariant();
    }

    int pages = 3;
};

const char goodScript[] = "function print() { var n = get('pages');"
                          "  for (var i = 1; i <= n; i++) { if (i > 1) newPage(); drawText(20, 20, 150, 0, 'Sivu ' + i); } }";

QString timeMessage()
{
    return QStringLiteral("Skriptin suoritus keskeytettiin, koska se kesti yli 1500 millisekuntia. "
                          "Tarkista, ettei skriptissä ole päättymätöntä silmukkaa.");
}

QString memoryMessage()
{
    return QStringLiteral("Skriptin suoritus keskeytettiin, koska se tarvitsi muistia yli 32 Mt. "
                          "Tarkista, ettei skripti kokoa kohtuuttoman suuria arvoja.");
}

// Notes the text of every script error window that a run opens and closes
// the window; a progress window is left to close by itself.
class ErrorWindows
{
public:
    explicit ErrorWindows(ModalAnswerer *answerer)
        : m_answerer(answerer)
    {
        m_handler = [this](QWidget *modal) {
            if (qobject_cast<QProgressDialog *>(modal)) {
                m_answerer->queueHandler(m_handler);
                return;
            }
            auto *errors = qobject_cast<ScriptErrorDialog *>(modal);
            shown << (errors ? errors->findChild<QTextEdit *>()->toPlainText() : QStringLiteral("toinen ikkuna"));
            static_cast<QDialog *>(modal)->reject();
        };
        expect();
    }
    ErrorWindows(const ErrorWindows &) = delete;
    ErrorWindows &operator=(const ErrorWindows &) = delete;

    // Meets the next error window as well.
    void expect() { m_answerer->queueHandler(m_handler); }

    QStringList shown;

private:
    ModalAnswerer *m_answerer;
    ModalAnswerer::Handler m_handler;
};

} // namespace

// Scripts that never end or grow without bound, where users meet them: the
// print preview and the PDF export show the script error window with the
// reason, write no file, and the next script runs as usual.
class TestScriptLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void preview_data();
    void preview();
    void pdfExport_data();
    void pdfExport();
    void previewStoppedByUser_data();
    void previewStoppedByUser();
    void previewOfScriptFailingAfterPrint_data();
    void previewOfScriptFailingAfterPrint();

private:
    static void addRows();
    void keepTimeLimitAwayFromMemory(const QString &message);

    std::unique_ptr<TestEnvironment::ScopedEnvironmentVariable> m_timeLimit;
    std::unique_ptr<TestEnvironment::ScopedEnvironmentVariable> m_memoryLimit;
    QTemporaryDir m_home;
};

void TestScriptLimits::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false\nnorvela.script.warning=false"));
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
}

void TestScriptLimits::init()
{
    m_timeLimit = std::make_unique<TestEnvironment::ScopedEnvironmentVariable>("NORVELA_SCRIPT_TIME_LIMIT_MS", "1500");
    m_memoryLimit = std::make_unique<TestEnvironment::ScopedEnvironmentVariable>("NORVELA_SCRIPT_MEMORY_LIMIT_MB", "32");
}

void TestScriptLimits::cleanup()
{
    m_timeLimit.reset();
    m_memoryLimit.reset();
}

void TestScriptLimits::addRows()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("runaway");
    QTest::addColumn<QString>("message");
    QTest::newRow("endless loop") << "sqlite" << QByteArray("for (;;) {}") << timeMessage();
    QTest::newRow("endless loop catching its errors")
        << "sqlite" << QByteArray("for (;;) { try { for (;;) {} } catch (e) {} }") << timeMessage();
    QTest::newRow("huge string") << "sqlite" << QByteArray("var s = 'x'; for (;;) { s += s; }") << memoryMessage();
    // The time goes inside the regular-expression executor.
    QTest::newRow("backtracking regular expression")
        << "sqlite" << QByteArray("var s = ''; for (var i = 0; i < 40; i++) s += 'a'; /^(a+)+$/.test(s + '!');")
        << timeMessage();
    QTest::newRow("text of a million characters")
        << "sqlite"
        << QByteArray("setFont('Arial', 10, 'normal'); var s = 'x'; for (var i = 0; i < 20; i++) s = s + s;"
                      "drawText(20, 20, 100, 0, s);")
        << QStringLiteral("TypeError: teksti on liian pitkä (1048576 merkkiä, enintään 100000)");
}

void TestScriptLimits::keepTimeLimitAwayFromMemory(const QString &message)
{
    // A script that only grows meets its memory limit first, however busy
    // the machine: its time limit is then far off.
    if (message != memoryMessage())
        return;
    m_timeLimit.reset();
    m_timeLimit = std::make_unique<TestEnvironment::ScopedEnvironmentVariable>("NORVELA_SCRIPT_TIME_LIMIT_MS", "60000");
}

void TestScriptLimits::preview_data()
{
    addRows();
}

void TestScriptLimits::preview()
{
    QFETCH(QByteArray, runaway);
    QFETCH(QString, message);
    keepTimeLimitAwayFromMemory(message);

    QTemporaryDir folder;
    Registry registry;
    registry.loadSettings(folder.filePath(QStringLiteral("norvela.conf")));
    ModalAnswerer answerer;
    ErrorWindows errors(&answerer);
    QStringList &shown = errors.shown;

    PagesModel model;
    PrintPreviewDialog dialog(&registry);
    QVERIFY(dialog.scriptEngine()->evaluate("function print() { drawText(20, 20, 150, 0, 'Alku'); newPage(); "
                                            + runaway + " }"));
    QVERIFY(dialog.updatePrintPreview(&model));
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 30000);
    QVERIFY2(shown.at(0).startsWith(message), qPrintable(shown.at(0)));

    // The window goes on: another script draws its pages, with no error.
    dialog.scriptEngine()->clear();
    QVERIFY(dialog.scriptEngine()->evaluate(goodScript));
    QVERIFY(dialog.updatePrintPreview(&model));
    QCOMPARE(dialog.findChild<QPrintPreviewWidget *>()->pageCount(), 3);
    QTest::qWait(100);
    QCOMPARE(shown.size(), 1);
    QVERIFY(answerer.messages().isEmpty());
}

void TestScriptLimits::pdfExport_data()
{
    addRows();
    QTest::newRow("endless loop, postgresql") << "postgresql" << QByteArray("for (;;) {}") << timeMessage();
}

void TestScriptLimits::pdfExport()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, runaway);
    QFETCH(QString, message);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    keepTimeLimitAwayFromMemory(message);

    TestCompany company(backend);
    Registry registry;
    MainModel mainModel(&registry);
    QVERIFY(company.open(&registry, &mainModel));
    PrintScript script;
    script.type = QStringLiteral("invoice");
    script.name = QStringLiteral("Karkuri");
    script.sourceCode = QStringLiteral("function print() { setFont('Arial', 12, 'normal');"
                                       "  drawText(20, 20, 100, 0, 'Lasku ' + get('invoices/0/number')); newPage(); %1 }")
                            .arg(QString::fromUtf8(runaway));
    {
        std::unique_ptr<Query> query(registry.database()->query());
        for (int i = 1; i <= 2; ++i) {
            const int customerId = TestCompany::addCustomer(query.get(), QStringLiteral("Asiakas %1").arg(i));
            QVERIFY(customerId > 0);
            QVERIFY(TestCompany::addInvoice(query.get(), i, customerId, QDate(2026, 3, i), QDate(2026, 3, 14 + i),
                                            10000, 10000) > 0);
        }
        QVERIFY2(query->savePrintScript(&script), qPrintable(query->lastError()));
        registry.settings()->setProperty(QStringLiteral("printScripts/invoice"), QString::number(script.id));
        QVERIFY2(query->saveSettings(registry.settings()), qPrintable(query->lastError()));
    }
    QVERIFY(mainModel.fetchData());

    QTemporaryDir folder;
    ExportDialog dialog(&registry);
    dialog.findChild<QRadioButton *>(QStringLiteral("allInvoicesRadioButton"))->setChecked(true);
    dialog.criteria()->clear();
    dialog.findChild<QCheckBox *>(QStringLiteral("pdfCheckBox"))->setChecked(true);
    dialog.findChild<QCheckBox *>(QStringLiteral("finvoiceCheckBox"))->setChecked(false);
    dialog.findChild<QCheckBox *>(QStringLiteral("separatePdfFilesCheckBox"))->setChecked(true);
    dialog.findChild<QLineEdit *>(QStringLiteral("pdfDirectoryLineEdit"))->setText(folder.path());
    dialog.findChild<QLineEdit *>(QStringLiteral("pdfTemplateLineEdit"))->setText(QStringLiteral("lasku-$i.pdf"));

    ModalAnswerer answerer(QMessageBox::No);
    ErrorWindows errors(&answerer);
    QStringList &shown = errors.shown;
    QPushButton *ok = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
    ok->click();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.at(0).startsWith(message), qPrintable(shown.at(0)));
    // Not even the first page of the stopped file is left.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // The next export, with the script mended, writes every file.
    script.sourceCode = QStringLiteral("function print() { drawText(20, 20, 100, 0, 'Lasku ' + get('invoices/0/number')); }");
    {
        std::unique_ptr<Query> query(registry.database()->query());
        QVERIFY2(query->savePrintScript(&script), qPrintable(query->lastError()));
    }
    answerer.clear();
    errors.expect();
    ok->click();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("lasku-1.pdf"), QStringLiteral("lasku-2.pdf")}));
}

void TestScriptLimits::previewStoppedByUser_data()
{
    QTest::addColumn<QByteArray>("runaway");
    QTest::newRow("endless loop") << QByteArray("for (;;) {}");
    QTest::newRow("backtracking regular expression caught in a loop")
        << QByteArray("var s = ''; for (var i = 0; i < 40; i++) s += 'a'; s += '!';"
                      "for (;;) { try { /^(a+)+$/.test(s); } catch (e) {} }");
    // The time goes inside one built-in that copies its growing result.
    QTest::newRow("join of a long array") << QByteArray("new Array(1 << 24).join('x');");
}

void TestScriptLimits::previewStoppedByUser()
{
    QFETCH(QByteArray, runaway);
    // Far beyond the moment the user stops the script, and room for a
    // result as long as the program allows: only the user ends the script.
    m_timeLimit.reset();
    m_timeLimit = std::make_unique<TestEnvironment::ScopedEnvironmentVariable>("NORVELA_SCRIPT_TIME_LIMIT_MS", "60000");
    m_memoryLimit.reset();
    m_memoryLimit = std::make_unique<TestEnvironment::ScopedEnvironmentVariable>("NORVELA_SCRIPT_MEMORY_LIMIT_MB", "512");

    QTemporaryDir folder;
    Registry registry;
    registry.loadSettings(folder.filePath(QStringLiteral("norvela.conf")));
    // The window the preview is opened from; the preview itself is shown
    // only once its pages are drawn.
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Norvela"));
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

    // The window is served while the script runs: its progress window comes
    // up, over a window on screen, and Escape in it (Peru) stops the script.
    QStringList shown;
    bool ownerOnScreen = false;
    QString cancelText;
    KeyboardUser user(
        [&](QWidget *window) {
            auto *progress = qobject_cast<QProgressDialog *>(window);
            if (!progress)
                return false;
            ownerOnScreen = progress->parentWidget() && progress->parentWidget()->isVisible();
            if (auto *button = progress->findChild<QPushButton *>())
                cancelText = button->text();
            return true;
        },
        Qt::Key_Escape, 300);
    ModalAnswerer answerer;
    ModalAnswerer::Handler others = [&](QWidget *modal) {
        if (qobject_cast<QProgressDialog *>(modal)) {
            answerer.queueHandler(others);
            return;
        }
        shown << QString::fromLatin1(modal->metaObject()->className());
        static_cast<QDialog *>(modal)->reject();
    };
    answerer.queueHandler(others);

    PagesModel model;
    PrintPreviewDialog dialog(&registry, &mainWindow);
    QVERIFY(dialog.scriptEngine()->evaluate("function print() { drawText(20, 20, 150, 0, 'Alku'); newPage(); "
                                            + runaway + " }"));
    QVERIFY(dialog.updatePrintPreview(&model));
    const qint64 afterKey = user.sinceKey();
    QVERIFY(user.sawWindow());
    QCOMPARE(cancelText, QStringLiteral("Peru"));
    QVERIFY(ownerOnScreen);
    QCOMPARE(user.receiver(), QStringLiteral("QProgressDialog"));
    QVERIFY(user.closedByKey());
    // Stopped, the script has half a second to end by itself: the preview
    // is done long before its own limit.
    QVERIFY2(afterKey >= 0 && afterKey < 10000, qPrintable(QString::number(afterKey)));
    // Stopped by the user: no script error window, the pages drawn stay.
    QTest::qWait(100);
    QCOMPARE(shown, QStringList());
    QCOMPARE(dialog.findChild<QPrintPreviewWidget *>()->pageCount(), 2);
    // What the log keeps of the run names the user's stop, not a limit.
    const QString error = dialog.scriptEngine()->lastError();
    QVERIFY2(error.startsWith(QStringLiteral("Käyttäjä keskeytti skriptin suorituksen.")), qPrintable(error));

    dialog.scriptEngine()->clear();
    QVERIFY(dialog.scriptEngine()->evaluate(goodScript));
    QVERIFY(dialog.updatePrintPreview(&model));
    QCOMPARE(dialog.findChild<QPrintPreviewWidget *>()->pageCount(), 3);
    QCOMPARE(shown, QStringList());
    QVERIFY(answerer.messages().isEmpty());
}

void TestScriptLimits::previewOfScriptFailingAfterPrint_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("message"); // empty: the pages are shown

    const QString notFormed = QStringLiteral("virheen tekstiä ei voitu muodostaa");
    QTest::newRow("toString that never returns")
        << QByteArray("function print() { throw { toString: function () { for (;;) {} } }; }") << notFormed;
    QTest::newRow("message getter that never returns")
        << QByteArray("function print() { var e = new Error('x');"
                      "  Object.defineProperty(e, 'message', { get: function () { for (;;) {} } }); throw e; }")
        << QStringLiteral("Error: ") + notFormed;
    QTest::newRow("name whose toString never returns")
        << QByteArray("function print() { var e = new Error('x'); e.name = { toString: function () { for (;;) {} } };"
                      "  throw e; }")
        << QStringLiteral("Error: ") + notFormed;
    QTest::newRow("toString of the error's own")
        << QByteArray("function print() { var e = new Error('x');"
                      "  e.toString = function () { return 'Laskua ei voi tulostaa'; }; throw e; }")
        << QStringLiteral("Laskua ei voi tulostaa at print (");
    // Texts many times longer than the cut, made far within the limits
    // (the call's, and the second that the text of the error then has).
    QTest::newRow("long message")
        << QByteArray("function print() { throw new Error('x'.repeat(1 << 18)); }") << QStringLiteral("Error: xxxx");
    QTest::newRow("toString giving a long text")
        << QByteArray("function print() { throw { toString: function () { return 'y'.repeat(1 << 18); } }; }")
        << QStringLiteral("yyyy");
    QTest::newRow("finalizer that never returns")
        << QByteArray("function print() { drawText(20, 20, 150, 0, 'Sivu'); var o = {};"
                      "  Duktape.fin(o, function () { for (;;) {} }); }")
        << QString();
}

// In the preview, what runs after print() has failed or returned is within
// the limits as well: the error window comes soon with a readable text, or
// the pages show and the window closes.
void TestScriptLimits::previewOfScriptFailingAfterPrint()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, message);

    QTemporaryDir folder;
    Registry registry;
    registry.loadSettings(folder.filePath(QStringLiteral("norvela.conf")));
    ModalAnswerer answerer;
    ErrorWindows errors(&answerer);
    QStringList &shown = errors.shown;

    QElapsedTimer timer;
    timer.start();
    {
        PagesModel model;
        PrintPreviewDialog dialog(&registry);
        QVERIFY(dialog.scriptEngine()->evaluate(source));
        QVERIFY(dialog.updatePrintPreview(&model));
        if (message.isEmpty()) {
            QCOMPARE(dialog.findChild<QPrintPreviewWidget *>()->pageCount(), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 30000);
            QVERIFY2(shown.at(0).startsWith(message), qPrintable(shown.at(0).left(500)));
            QVERIFY2(shown.at(0).size() < 3 * ECMAScriptEngine::maximumErrorTextLength,
                     qPrintable(QString::number(shown.at(0).size())));
        }
    }
    // The time limit, the two parts of the error text, and room for a busy machine.
    QVERIFY2(timer.elapsed() < 12000, qPrintable(QString::number(timer.elapsed())));
    QTest::qWait(100);
    QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
    QVERIFY(answerer.messages().isEmpty());
}

QTEST_MAIN(TestScriptLimits)
#include "tst_scriptlimits.moc"
