/*
 * Tests the invoice print preview dialog in three ways: its template menu, its send-mail toolbar
 * button, and what the send command does with the previewed invoice. Each test builds a Registry
 * and MainModel, opens a TestCompany and adds the rows it needs through a Query. Only then does it
 * build the dialog. The menu test prints by triggering the dialog's "Tulosta" action and reads the
 * last job of a FakePrinterCatalogue back as PDF text. The mail test runs sendMail under a
 * ModalAnswerer, which records the message box it answers.
 */
#include "core/invoicecriteria.h"
#include "core/printscript.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/invoiceprintpreviewdialog.h"
#include "print/invoiceprintmodel.h"
#include "print/printscriptengine.h"
#include "print/scripthelper.h"
#include "tests/gui/support/fakeprintercatalogue.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QtTest>

// The invoice preview's template menu: the compiled-in template first, the
// stored invoice templates after it (no Finvoice scripts), the company's
// choice checked, and another choice redrawing the same invoices for this
// window only.
class TestInvoicePrintPreviewDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void templateMenu_data();
    void templateMenu();
    void sendMailButton();
    void sendMailHandsOverTheInvoice();
};

void TestInvoicePrintPreviewDialog::initTestCase()
{
    Q_INIT_RESOURCE(images);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestInvoicePrintPreviewDialog::templateMenu_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestInvoicePrintPreviewDialog::templateMenu()
{
    QFETCH(QString, backend);
    // The sqlite row always runs; the postgresql row first passes through REQUIRE_POSTGRESQL.
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    TestCompany company(backend);
    Registry registry;
    MainModel mainModel(&registry);
    QVERIFY(company.open(&registry, &mainModel));
    // Both ids start at -1, so a failed insert fails the QVERIFY that follows rather than passing
    // a stray id on.
    int invoiceId = -1;
    int storedId = -1;
    {
        std::unique_ptr<Query> query(registry.database()->query());
        const int customer = TestCompany::addCustomer(query.get(), QStringLiteral("Asiakas Oy"));
        invoiceId = TestCompany::addInvoice(query.get(), 7, customer, QDate(2024, 3, 1), QDate(2024, 3, 15), 1000,
                                            1000);
        QVERIFY(invoiceId >= 0);
        // The Finvoice script is stored so that the menu count at the first dialog can show it is
        // left out: two entries, not three.
        PrintScript finvoice;
        finvoice.type = QStringLiteral("finvoice");
        finvoice.name = QStringLiteral("Verkkolasku");
        finvoice.sourceCode = QStringLiteral("function write() {}");
        QVERIFY(query->savePrintScript(&finvoice));
        PrintScript own;
        own.type = QStringLiteral("invoice");
        own.name = QStringLiteral("Oma pohja");
        // The script draws "Oma pohja " plus the first invoice's number, so with the invoice
        // numbered 7 the printed text holds "Oma pohja 7".
        own.sourceCode = QStringLiteral("function print() { drawText(20, 20, 150, 'Oma pohja ' + "
                                        "get('invoices/0/number')); }");
        QVERIFY(query->savePrintScript(&own));
        // The id is read after the save; the second block stores it as the company's choice.
        storedId = own.id;
        // The registry's script list is fetched after both saves and before any dialog is built.
        QVERIFY(registry.fetchPrintScripts(query.get()));
    }

    QTemporaryDir folder;
    FakePrinterCatalogue catalogue(folder.path(), {QStringLiteral("HP")}, QStringLiteral("HP"));
    // Finds the template menu by its title, mnemonic included; no such menu gives an empty list,
    // and the size check then fails.
    const auto entries = [](InvoicePrintPreviewDialog *dialog) {
        for (QMenu *menu : dialog->findChildren<QMenu *>()) {
            if (menu->title() == QStringLiteral("Lasku&pohja"))
                return menu->actions();
        }
        return QList<QAction *>();
    };
    const auto checked = [](const QList<QAction *> &actions) {
        QStringList names;
        for (QAction *action : actions) {
            if (action->isChecked())
                names << action->text();
        }
        return names;
    };
    // Triggers every action titled "Tulosta", then returns the text of the catalogue's last PDF
    // job. With no job it returns an empty string, so a failed print makes any contains() check
    // false.
    const auto printedText = [&catalogue](InvoicePrintPreviewDialog *dialog) {
        for (QAction *action : dialog->findChildren<QAction *>()) {
            if (action->text() == QLatin1String("Tulosta"))
                action->trigger();
        }
        return catalogue.jobs().isEmpty() ? QString() : pdfText(catalogue.jobs().constLast().fileName);
    };

    {
        // No company choice: the compiled-in template.
        QVERIFY(!registry.settings()->property(QStringLiteral("printScripts/invoice")).isValid());
        InvoicePrintPreviewDialog dialog(&registry);
        QList<QAction *> actions = entries(&dialog);
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Oletuslaskupohja"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("Oma pohja"));
        QCOMPARE(checked(actions), QStringList{"Oletuslaskupohja"});

        // The dialog is the model's parent and deletes it with itself.
        auto *model = new InvoicePrintModel(&registry, &dialog);
        model->criteria()->id = invoiceId;
        // The invoice script is loaded into the dialog's engine before the first preview update.
        QVERIFY(ScriptHelper(&registry).loadInvoiceScript(dialog.scriptEngine()));
        dialog.setInvoicePrintModel(model);
        QVERIFY(dialog.updatePrintPreview(model));
        QVERIFY(!printedText(&dialog).contains(QStringLiteral("Oma pohja")));

        // Choosing the stored template redraws the same invoice with it, so the printed text now
        // carries the invoice's number 7.
        actions.at(1)->trigger();
        QCOMPARE(checked(actions), QStringList{"Oma pohja"});
        QVERIFY(printedText(&dialog).contains(QStringLiteral("Oma pohja 7")));
        // A click on the checked entry leaves it checked.
        actions.at(1)->trigger();
        QCOMPARE(checked(actions), QStringList{"Oma pohja"});
        // The choice held for this window only: the company setting is still unset.
        QVERIFY(!registry.settings()->property(QStringLiteral("printScripts/invoice")).isValid());
    }
    {
        // With the company choice set to the stored script, a new dialog opens with "Oma pohja"
        // checked.
        registry.settings()->setProperty(QStringLiteral("printScripts/invoice"), storedId);
        InvoicePrintPreviewDialog dialog(&registry);
        QCOMPARE(checked(entries(&dialog)), QStringList{"Oma pohja"});
        QVERIFY(ScriptHelper(&registry).loadInvoiceScript(dialog.scriptEngine()));
        auto *model = new InvoicePrintModel(&registry, &dialog);
        model->criteria()->id = invoiceId;
        QVERIFY(dialog.updatePrintPreview(model));
        // Choosing the compiled-in entry in this window prints without the stored template, yet
        // the company setting keeps storedId.
        entries(&dialog).at(0)->trigger();
        QVERIFY(!printedText(&dialog).contains(QStringLiteral("Oma pohja")));
        QCOMPARE(registry.settings()->property(QStringLiteral("printScripts/invoice")).toInt(), storedId);
    }
    {
        // An id that no entry has: none checked until a choice.
        registry.settings()->setProperty(QStringLiteral("printScripts/invoice"), 99);
        InvoicePrintPreviewDialog dialog(&registry);
        QVERIFY(checked(entries(&dialog)).isEmpty());
        // Id 0 stands for the compiled-in entry, which becomes the one checked.
        dialog.setPrintScript(0);
        QCOMPARE(checked(entries(&dialog)), QStringList{"Oletuslaskupohja"});
    }
}

void TestInvoicePrintPreviewDialog::sendMailButton()
{
    QTemporaryDir folder;
    Registry registry;
    // The settings come from a file in a temporary folder; no company is opened for this test.
    registry.loadSettings(folder.filePath(QStringLiteral("norvela.conf")));
    InvoicePrintPreviewDialog dialog(&registry);
    QToolBar *toolBar = dialog.findChild<QToolBar *>();
    // The count taken before lets the test prove that exactly one action is added.
    const int before = toolBar->actions().size();
    dialog.addSendMailButton();
    const QList<QAction *> actions = toolBar->actions();
    QCOMPARE(actions.size(), before + 1);
    // Between the save command and the page buttons.
    int mail = -1;
    for (int i = 0; i < actions.size(); ++i) {
        if (actions.at(i)->text() == QStringLiteral("Lähetä"))
            mail = i;
    }
    // mail > 0 keeps mail - 1 a valid index for the check of the save command before it.
    QVERIFY(mail > 0);
    QCOMPARE(actions.at(mail - 1)->text(), QStringLiteral("Ta&llenna"));
    QVERIFY(actions.at(mail + 1)->isSeparator());
    QCOMPARE(actions.at(mail)->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_E));
    QCOMPARE(actions.at(mail)->toolTip(), QStringLiteral("Lähetä sähköpostilla (Ctrl+E)"));
    QVERIFY(actions.at(mail)->isEnabled());
}

// The send command gives the preview's invoice to the e-mail helper, whose
// first check here stops it: the customer has no address.
void TestInvoicePrintPreviewDialog::sendMailHandsOverTheInvoice()
{
    TestCompany company(QStringLiteral("sqlite"));
    Registry registry;
    MainModel mainModel(&registry);
    QVERIFY(company.open(&registry, &mainModel));
    {
        std::unique_ptr<Query> query(registry.database()->query());
        const int customer = TestCompany::addCustomer(query.get(), QStringLiteral("Asiakas Oy"));
        QVERIFY(TestCompany::addInvoice(query.get(), 7, customer, QDate(2024, 3, 1), QDate(2024, 3, 15), 1000,
                                        1000) >= 0);
        QVERIFY(registry.fetchCustomers(query.get()));
    }
    InvoicePrintPreviewDialog dialog(&registry);
    dialog.addSendMailButton();
    // Unlike the menu test, no criteria id is set on this model before the preview update.
    auto *model = new InvoicePrintModel(&registry, &dialog);
    ScriptHelper(&registry).loadInvoiceScript(dialog.scriptEngine());
    dialog.setInvoicePrintModel(model);
    QVERIFY(dialog.updatePrintPreview(model));
    // Answers the message box with Ok and keeps its texts and titles for the checks below.
    ModalAnswerer answerer(QMessageBox::Ok);
    dialog.sendMail();
    QCOMPARE(answerer.texts(), QStringList{QStringLiteral("Asiakkaan sähköpostiosoitetta ei ole määritetty.")});
    QCOMPARE(answerer.messages().first().title, QStringLiteral("Lähetä sähköpostitse"));
}

QTEST_MAIN(TestInvoicePrintPreviewDialog)
#include "tst_invoiceprintpreviewdialog.moc"
