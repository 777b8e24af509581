/*
 * Drives the Finvoice script dialog on a real company database and, on each backend, checks the
 * stored rows of type "finvoice" after each way of closing it. initTestCase reads the compiled-in
 * script resource once. The dialog must show that text when nothing is stored and after the
 * restore button. A ModalAnswerer, made fresh for each test function, answers any message box with
 * OK and keeps its text, so a test can demand at its end that no box appeared. Each scenario block
 * builds a new dialog on the same Registry, so a later block sees what an earlier one stored.
 */
#include "core/printscript.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/finvoicedialog.h"
#include "print/scripthelper.h"
#include "print/xmlscriptengine.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"
#include "util/scriptloader.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The Finvoice script editor on a company database: what OK, "Palauta" and
// Cancel leave stored, and that the export's script loading sees it at once.
class TestFinvoiceDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void editAndRestore_data();
    void editAndRestore();
    void editMode();

private:
    // The stored scripts of type "finvoice" as (id, name, source).
    static QList<PrintScript> storedScripts(Registry *registry);
    // Reaches the button through the child named "buttonBox", so it depends on the form's object
    // names.
    static void press(FinvoiceDialog *dialog, QDialogButtonBox::StandardButton button);
    static QPlainTextEdit *editor(FinvoiceDialog *dialog);

    // Recreated in init and destroyed in cleanup, so each test function starts with no collected
    // box texts.
    std::unique_ptr<ModalAnswerer> m_answerer;
    // Compared with the editor after a load with nothing stored and after a restore.
    QString m_builtIn;
};

void TestFinvoiceDialog::initTestCase()
{
    // Set before any dialog is built, so locale-dependent text is the same on every machine.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    QFile file(QStringLiteral(":/scripts/finvoice.js"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_builtIn = QString::fromUtf8(file.readAll());
    // An empty resource would let the built-in comparisons match an editor that shows nothing, so
    // it is rejected here.
    QVERIFY(!m_builtIn.isEmpty());
}

void TestFinvoiceDialog::init()
{
    // OK answers any box the dialog raises so no modal loop blocks the test; editAndRestore checks
    // the collected texts at its end.
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::Ok);
}

void TestFinvoiceDialog::cleanup()
{
    m_answerer.reset();
}

QList<PrintScript> TestFinvoiceDialog::storedScripts(Registry *registry)
{
    QList<PrintScript> scripts;
    // The query is owned here and freed on every return, including the early one.
    std::unique_ptr<Query> query(registry->database()->query());
    // A failed fetch gives an empty list, which callers read the same as nothing stored.
    if (!query->fetchPrintScriptDetails())
        return scripts;
    while (query->next()) {
        PrintScript script;
        query->printScriptDetails(&script);
        // Rows of other script types are skipped, so only Finvoice rows are counted.
        if (script.type == QLatin1String("finvoice"))
            scripts << script;
    }
    return scripts;
}

void TestFinvoiceDialog::press(FinvoiceDialog *dialog, QDialogButtonBox::StandardButton button)
{
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(button)->click();
}

QPlainTextEdit *TestFinvoiceDialog::editor(FinvoiceDialog *dialog)
{
    return dialog->findChild<QPlainTextEdit *>(QStringLiteral("sourceTextEdit"));
}

void TestFinvoiceDialog::editAndRestore_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestFinvoiceDialog::editAndRestore()
{
    QFETCH(QString, backend);
    // Only the postgresql row goes through REQUIRE_POSTGRESQL; the sqlite row always runs.
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    // company.open must succeed before any dialog is made, because each dialog works through this
    // Registry.
    TestCompany company(backend);
    Registry registry;
    MainModel model(&registry);
    QVERIFY(company.open(&registry, &model));
    // A minimal script writing one element named Oma, so the export output can later be searched
    // for "<Oma".
    const QString edited = QStringLiteral("function write() { startElement(\"Oma\"); endElement(\"Oma\"); }");

    // Nothing stored: the compiled-in text; OK without edits stores nothing.
    {
        FinvoiceDialog dialog(&registry);
        QVERIFY(dialog.loadScript());
        QCOMPARE(editor(&dialog)->toPlainText(), m_builtIn);
        press(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Accepting the unchanged built-in text must add no row.
        QVERIFY(storedScripts(&registry).isEmpty());
    }
    // Cancel after edits stores nothing.
    {
        FinvoiceDialog dialog(&registry);
        QVERIFY(dialog.loadScript());
        editor(&dialog)->setPlainText(edited);
        press(&dialog, QDialogButtonBox::Cancel);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(storedScripts(&registry).isEmpty());
    }
    // An edited text is stored as type "finvoice" with an empty name and is
    // what the export loads next.
    int id = -1;
    {
        FinvoiceDialog dialog(&registry);
        QVERIFY(dialog.loadScript());
        editor(&dialog)->setPlainText(edited);
        press(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QList<PrintScript> stored = storedScripts(&registry);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().name, QString());
        QCOMPARE(stored.first().sourceCode, edited);
        // Kept to show that the next save updates this row instead of inserting another.
        id = stored.first().id;
        // The registry's lookup by type sees the new row without the company being reopened.
        QVERIFY(registry.printScriptIndexByType(QStringLiteral("finvoice")) >= 0);

        ScriptLoader loader(&registry);
        XmlScriptEngine engine;
        engine.setScriptLoader(&loader);
        // The helper puts the stored script, not the built-in one, into the engine; the loader set
        // above serves any script the engine asks for.
        QVERIFY(ScriptHelper(&registry).loadFinvoiceScript(&engine));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.xml"));
        // The SOAP envelope is off, so the file holds only what the script wrote.
        engine.setSoapEnvEnabled(false);
        // On failure the engine's last error becomes the test message.
        QVERIFY2(engine.write(path, false), qPrintable(engine.lastError()));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY2(written.readAll().contains("<Oma"), "the stored script wrote the file");
        // Clears the engine's pointer to the block-local loader before both leave the block.
        engine.setScriptLoader(nullptr);
    }
    // Saved again without edits: updated in place.
    {
        FinvoiceDialog dialog(&registry);
        QVERIFY(dialog.loadScript());
        QCOMPARE(editor(&dialog)->toPlainText(), edited);
        press(&dialog, QDialogButtonBox::Ok);
        const QList<PrintScript> stored = storedScripts(&registry);
        QCOMPARE(stored.size(), 1);
        // Same id as the first save, so the row was updated in place.
        QCOMPARE(stored.first().id, id);
    }
    // "Palauta" and OK remove the stored script.
    {
        FinvoiceDialog dialog(&registry);
        QVERIFY(dialog.loadScript());
        // Restore puts the compiled-in text in the editor; after OK the stored row is gone and the
        // lookup by type gives -1.
        dialog.findChild<QPushButton *>(QStringLiteral("restorePushButton"))->click();
        QCOMPARE(editor(&dialog)->toPlainText(), m_builtIn);
        press(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(storedScripts(&registry).isEmpty());
        QCOMPARE(registry.printScriptIndexByType(QStringLiteral("finvoice")), -1);
    }
    // Any box answered during the whole run fails the test and shows its texts.
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
}

void TestFinvoiceDialog::editMode()
{
    TestCompany company(QStringLiteral("sqlite"));
    Registry registry;
    MainModel model(&registry);
    QVERIFY(company.open(&registry, &model));
    FinvoiceDialog dialog(&registry);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Muokkaa Finvoice-verkkolaskun sisältöä"));
    QVERIFY(dialog.loadScript());
    auto *edit = dialog.findChild<QPushButton *>(QStringLiteral("editPushButton"));
    // The editor starts read-only with the edit button unchecked; each click of the button toggles
    // read-only.
    QVERIFY(editor(&dialog)->isReadOnly());
    QVERIFY(!edit->isChecked());
    edit->click();
    QVERIFY(!editor(&dialog)->isReadOnly());
    editor(&dialog)->setPlainText(QStringLiteral("x"));
    // Restoring while editing replaces the text but leaves the editor writable.
    dialog.findChild<QPushButton *>(QStringLiteral("restorePushButton"))->click();
    QVERIFY(!editor(&dialog)->isReadOnly());
    QCOMPARE(editor(&dialog)->toPlainText(), m_builtIn);
    edit->click();
    QVERIFY(editor(&dialog)->isReadOnly());
}

QTEST_MAIN(TestFinvoiceDialog)
#include "tst_finvoicedialog.moc"
