/*
 * Qt Test cases for the main window's print and search commands, each run against a fresh company
 * seeded by openWindow with two invoices for one customer and the window showing the second.
 * Settings are written through m_registry after openWindow, so openWindow must run first in every
 * test. ModalAnswerer answers and records every message box and hands dialogs to queued handlers.
 * FakePrinterCatalogue supplies the printer list and records each job as a file that pdfInfo and
 * pdfText read back. The window, registry and company are built anew in each test and released by
 * cleanup.
 */
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "gui/workflow/invoicelistprintpreviewdialog.h"
#include "gui/workflow/invoiceprintpreviewdialog.h"
#include "gui/workflow/paymentprintpreviewdialog.h"
#include "gui/workflow/searchdialog.h"
#include "print/invoicelistprintmodel.h"
#include "print/invoiceprintmodel.h"
#include "print/paymentprintmodel.h"
#include "tests/gui/support/fakeprintercatalogue.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>
#include <QtTest>

// Printing and searching from the main window: F9 straight to the invoice
// printer with its copies job, the invoice preview with the printers and
// copies of the settings, the payment reminder's note, the list reports and
// the search command.
class TestMainWindowPrinting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandsEnabled();
    void printWithoutPreview_data();
    void printWithoutPreview();
    void printWithoutPreviewNoDefaultPrinter();
    void printThroughPreview();
    void reminderNotYetDue_data();
    void reminderNotYetDue();
    void listReports();
    void search();

private:
    // A company of two invoices for "Asiakas Oy" with the window open on
    // the second; its due date lies dueInDays from today.
    void openWindow(const QString &backend, int dueInDays = -10);
    QAction *action(const char *name) const;
    // F9 in the window, active again after any box that closed.
    void pressF9();

    // Members are destroyed in reverse declaration order (window, registry, company), the same
    // order cleanup uses, so the window never outlives the registry it was given.
    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainWindow> m_window;
};

// The Finnish locale makes amounts format with a decimal comma, which the expected texts such as
// "248,00" rely on.
void TestMainWindowPrinting::initTestCase()
{
    Q_INIT_RESOURCE(images);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestMainWindowPrinting::init()
{
}

// The window is built on a raw pointer to the registry, so it goes first; the registry goes before
// the company it opened.
void TestMainWindowPrinting::cleanup()
{
    m_window.reset();
    m_registry.reset();
    m_company.reset();
}

// Invoice 1 is dated 30 days ago and was due 16 days ago; invoice 2 is dated 14 days ago and its
// due date is set by dueInDays. Amounts are in cents: 24800 prints as "248,00".
void TestMainWindowPrinting::openWindow(const QString &backend, int dueInDays)
{
    m_company = std::make_unique<TestCompany>(backend);
    m_registry = std::make_unique<Registry>();
    {
        // The seeding model and query live only in this block, so they are gone before the window
        // opens the same registry.
        MainModel seeder(m_registry.get());
        QVERIFY(m_company->open(m_registry.get(), &seeder));
        std::unique_ptr<Query> query(m_registry->database()->query());
        const int customer = TestCompany::addCustomer(query.get(), QStringLiteral("Asiakas Oy"));
        const QDate today = QDate::currentDate();
        QVERIFY(TestCompany::addInvoice(query.get(), 1, customer, today.addDays(-30), today.addDays(-16), 10000,
                                        10000) >= 0);
        QVERIFY(TestCompany::addInvoice(query.get(), 2, customer, today.addDays(-14), today.addDays(dueInDays),
                                        24800, 24800) >= 0);
    }
    m_window = std::make_unique<MainWindow>(m_registry.get());
    // The check on the next line expects the window to open on invoice number 2, the later of the
    // two.
    QVERIFY(m_window->openDatabase(-1));
    QCOMPARE(m_window->mainModel()->invoice()->number, 2);
    m_window->show();
    m_window->activateWindow();
    // Key clicks sent before the window is active could be lost, so the wait is verified.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestMainWindowPrinting::pressF9()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_F9);
}

// Finds the action by its object name; findChild gives null when none matches, and callers
// dereference the result directly.
QAction *TestMainWindowPrinting::action(const char *name) const
{
    return m_window->findChild<QAction *>(QLatin1String(name));
}

// Every command needs only an open database and a current invoice; QVERIFY2 reports the failing
// action's name.
void TestMainWindowPrinting::commandsEnabled()
{
    openWindow(QStringLiteral("sqlite"));
    for (const char *name : {"actionPrint", "actionPrintButton", "actionInvoice", "actionInvoiceM", "actionReminder",
                             "actionReminderM", "actionReceipt", "actionReceiptM", "actionInvoiceList",
                             "actionPayments", "actionSearch", "actionSearchButton"})
        QVERIFY2(action(name)->isEnabled(), name);
    // Search results wait for the first search.
    QVERIFY(!action("actionSearchResults")->isEnabled());
}

// Zero copies must drop the copies job entirely, and both database backends are covered at two
// copies.
void TestMainWindowPrinting::printWithoutPreview_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("copies");
    QTest::newRow("sqlite, two copies") << QStringLiteral("sqlite") << 2;
    QTest::newRow("sqlite, no copies") << QStringLiteral("sqlite") << 0;
    QTest::newRow("postgresql, two copies") << QStringLiteral("postgresql") << 2;
}

// The stored printer names "HP" and "hp-a" are not exact matches for the catalogue's "HP-A" and
// "hp-b". The test expects the invoice on "hp-b" and the copies on "HP-A".
void TestMainWindowPrinting::printWithoutPreview()
{
    QFETCH(QString, backend);
    QFETCH(int, copies);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    openWindow(backend);
    QTemporaryDir folder;
    FakePrinterCatalogue catalogue(folder.path(), {QStringLiteral("HP-A"), QStringLiteral("hp-b")},
                                   QStringLiteral("HP-A"));
    // With the preview off, F9 prints directly and the invoice's lack of rows is the only question
    // asked.
    m_registry->settings()->setProperty(QStringLiteral("invoiceForm/printPreview"), false);
    m_registry->settings()->setProperty(QStringLiteral("invoiceForm/numberOfCopies"), copies);
    m_registry->appSettings()->setValue(QStringLiteral("printers/invoice"), QStringLiteral("HP"));
    m_registry->appSettings()->setValue(QStringLiteral("printers/copies"), QStringLiteral("hp-a"));

    // Every box gets No unless an answer is queued, so the first F9 declines printing.
    ModalAnswerer answerer(QMessageBox::No);
    // The invoice has no rows: the window asks first; No prints nothing.
    pressF9();
    QCOMPARE(answerer.texts(), QStringList{"Laskussa ei ole yhtään laskuriviä. Tulostetaanko lasku kuitenkin?"});
    QCOMPARE(answerer.messages().at(0).icon, QMessageBox::Question);
    QVERIFY(catalogue.jobs().isEmpty());

    answerer.clear();
    // The queued Yes answers only the next box; after that the default No applies again.
    answerer.queueAnswer(QMessageBox::Yes);
    pressF9();
    QCOMPARE(answerer.messages().size(), 1);
    // Copies 2 gives two jobs (the invoice, then the copies); copies 0 gives just one.
    QCOMPARE(catalogue.jobs().size(), copies > 0 ? 2 : 1);
    const FakePrinterCatalogue::Job &first = catalogue.jobs().at(0);
    QCOMPARE(first.printerName, QStringLiteral("hp-b"));
    QCOMPARE(first.documentName, QStringLiteral("Lasku"));
    // The invoice job itself always carries one copy; the copies count goes only to the second
    // job.
    QCOMPARE(first.copies, 1);
    // The job's PDF title and text are read back to prove the current invoice was rendered, not
    // just sent.
    QCOMPARE(pdfInfo(first.fileName, QStringLiteral("Title")), QStringLiteral("Lasku"));
    const QString text = pdfText(first.fileName);
    QVERIFY2(text.contains(QStringLiteral("Asiakas Oy")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("248,00")));
    if (copies > 0) {
        const FakePrinterCatalogue::Job &second = catalogue.jobs().at(1);
        QCOMPARE(second.printerName, QStringLiteral("HP-A"));
        QCOMPARE(second.documentName, QStringLiteral("Lasku"));
        QCOMPARE(second.copies, 2);
        QVERIFY(pdfText(second.fileName).contains(QStringLiteral("Asiakas Oy")));
    }

    // No printers: told so, nothing printed.
    FakePrinterCatalogue none(folder.path(), {}, QString());
    answerer.clear();
    answerer.queueAnswer(QMessageBox::Yes);
    // Yes is used up by the rows question, so Ok closes the notice that follows.
    answerer.setDefaultAnswer(QMessageBox::Ok);
    pressF9();
    QCOMPARE(answerer.texts().last(), QStringLiteral("Yhtään tulostinta ei ole asennettu."));
    QVERIFY(none.jobs().isEmpty());
}

// An empty invoice printer setting means the system default printer, which this catalogue leaves
// unset (third argument empty).
void TestMainWindowPrinting::printWithoutPreviewNoDefaultPrinter()
{
    openWindow(QStringLiteral("sqlite"));
    QTemporaryDir folder;
    FakePrinterCatalogue catalogue(folder.path(), {QStringLiteral("PDF"), QStringLiteral("PDF2")}, QString());
    m_registry->settings()->setProperty(QStringLiteral("invoiceForm/printPreview"), false);
    m_registry->settings()->setProperty(QStringLiteral("invoiceForm/numberOfCopies"), 2);
    m_registry->appSettings()->setValue(QStringLiteral("printers/invoice"), QString());
    m_registry->appSettings()->setValue(QStringLiteral("printers/copies"), QStringLiteral("PDF2"));

    // "Oletustulostin" with no default printer on the system: told where to
    // choose one, and nothing printed.
    ModalAnswerer answerer(QMessageBox::Ok);
    answerer.queueAnswer(QMessageBox::Yes);
    pressF9();
    // Both boxes are recorded: the rows question answered Yes, then the notice answered with the
    // default Ok.
    QCOMPARE(answerer.texts(), QStringList({"Laskussa ei ole yhtään laskuriviä. Tulostetaanko lasku kuitenkin?",
                                            "Järjestelmään ei ole asetettu oletustulostinta. Valitse tulostin "
                                            "kohdassa Muokkaa > Tulostusasetukset > Tulostimet tai aseta "
                                            "järjestelmään oletustulostin."}));
    QCOMPARE(answerer.messages().at(1).icon, QMessageBox::Information);
    QVERIFY(catalogue.jobs().isEmpty());

    // "PDF" is printed on "PDF", not on the later "PDF2" it begins; after a
    // job that could not be opened the copies keep their count and name.
    m_registry->appSettings()->setValue(QStringLiteral("printers/invoice"), QStringLiteral("PDF"));
    // Both passes expect two jobs. When "PDF" cannot be opened, its job is still recorded, an
    // error box follows, and the copies job on "PDF2" keeps its two copies.
    for (const bool unreachable : {true, false}) {
        catalogue.setUnreachable(unreachable ? QStringList{QStringLiteral("PDF")} : QStringList());
        // Jobs and answers are cleared so each pass counts only its own F9.
        catalogue.clearJobs();
        answerer.clear();
        answerer.queueAnswer(QMessageBox::Yes);
        pressF9();
        QCOMPARE(catalogue.jobs().size(), 2);
        QCOMPARE(catalogue.jobs().at(0).printerName, QStringLiteral("PDF"));
        QCOMPARE(catalogue.jobs().at(0).copies, 1);
        const FakePrinterCatalogue::Job &second = catalogue.jobs().at(1);
        QCOMPARE(second.printerName, QStringLiteral("PDF2"));
        QCOMPARE(second.documentName, QStringLiteral("Lasku"));
        QCOMPARE(second.copies, 2);
        QCOMPARE(pdfInfo(second.fileName, QStringLiteral("Title")), QStringLiteral("Lasku"));
        if (unreachable) {
            QCOMPARE(answerer.texts().last(),
                     QStringLiteral("Tulosteen muodostaminen epäonnistui. Tulostimen avaaminen epäonnistui"));
        } else {
            // On success the only box is the rows question.
            QCOMPARE(answerer.messages().size(), 1);
            QVERIFY(pdfText(catalogue.jobs().at(0).fileName).contains(QStringLiteral("Asiakas Oy")));
        }
    }
}

// The preview is not switched off here, so F9 opens the invoice preview instead of printing.
void TestMainWindowPrinting::printThroughPreview()
{
    openWindow(QStringLiteral("sqlite"));
    m_registry->settings()->setProperty(QStringLiteral("invoiceForm/numberOfCopies"), 3);
    m_registry->appSettings()->setValue(QStringLiteral("printers/invoice"), QStringLiteral("HP"));
    m_registry->appSettings()->setValue(QStringLiteral("printers/copies"), QStringLiteral("Kopiot"));
    ModalAnswerer answerer;
    bool seen = false;
    // QVERIFY inside a handler only leaves the lambda; seen is set after the cast check, so the
    // outer QVERIFY(seen) fails if the dialog was wrong or never shown.
    answerer.queueHandler([&seen](QWidget *modal) {
        auto *preview = qobject_cast<InvoicePrintPreviewDialog *>(modal);
        QVERIFY(preview);
        seen = true;
        QCOMPARE(preview->printerName(), QStringLiteral("HP"));
        QCOMPARE(preview->copiesPrinterName(), QStringLiteral("Kopiot"));
        QCOMPARE(preview->numberOfCopies(), 3);
        QCOMPARE(preview->invoicePrintModel()->invoiceCount(), 1);
        QCOMPARE(preview->invoicePrintModel()->invoice(0)->number, 2);
        QCOMPARE(preview->findChild<QPrintPreviewWidget *>()->pageCount(), 1);
        bool mail = false;
        for (QAction *action : preview->findChild<QToolBar *>()->actions())
            mail = mail || action->text() == QStringLiteral("Lähetä");
        QVERIFY(mail);
        // Rejecting closes the preview without printing, so no job or box follows.
        preview->reject();
    });
    pressF9();
    QVERIFY(seen);
    // Unlike the direct print, no box is shown before the preview, even though the invoice has no
    // rows.
    QVERIFY(answerer.messages().isEmpty());

    // Several invoices: those of the list's search, in one preview.
    seen = false;
    answerer.queueHandler([&seen](QWidget *modal) {
        auto *preview = qobject_cast<InvoicePrintPreviewDialog *>(modal);
        QVERIFY(preview);
        seen = true;
        QCOMPARE(preview->invoicePrintModel()->invoiceCount(), 2);
        QCOMPARE(preview->findChild<QPrintPreviewWidget *>()->pageCount(), 2);
        preview->reject();
    });
    // The multi-invoice command previews every invoice of the list, here both, one page each.
    action("actionInvoiceM")->trigger();
    QVERIFY(seen);
}

// The boundary case: due today counts as due and gives no note, while due tomorrow gives one.
void TestMainWindowPrinting::reminderNotYetDue_data()
{
    QTest::addColumn<int>("dueInDays");
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("due tomorrow") << 1 << QStringList{"Huomaathan, että lasku ei ole vielä erääntynyt."};
    QTest::newRow("due today") << 0 << QStringList();
}

// The print-preview setting is written after openWindow, and the reminder command is expected to
// show the preview anyway.
void TestMainWindowPrinting::reminderNotYetDue()
{
    QFETCH(int, dueInDays);
    QFETCH(QStringList, notes);
    openWindow(QStringLiteral("sqlite"), dueInDays);
    // The preview is switched off: reminders still go through it.
    m_registry->settings()->setProperty(QStringLiteral("invoiceForm/printPreview"), false);
    ModalAnswerer answerer(QMessageBox::Ok);
    // Starts at -1 so a handler that never ran fails the comparison below.
    int notesBeforePreview = -1;
    QString title;
    answerer.queueHandler([&](QWidget *modal) {
        auto *preview = qobject_cast<InvoicePrintPreviewDialog *>(modal);
        QVERIFY(preview);
        // The count of boxes already shown when the preview appears proves that any note comes
        // before the preview, not after it.
        notesBeforePreview = answerer.messages().size();
        title = preview->invoicePrintModel()->title();
        // The test expects print type 3 for a reminder.
        QCOMPARE(preview->invoicePrintModel()->printType(), 3);
        preview->reject();
    });
    action("actionReminder")->trigger();
    QCOMPARE(answerer.texts(), notes);
    QCOMPARE(notesBeforePreview, notes.size());
    QCOMPARE(title, QStringLiteral("Maksumuistutus"));
    if (!notes.isEmpty()) {
        QCOMPARE(answerer.messages().at(0).title, QStringLiteral("Maksumuistutus"));
        QCOMPARE(answerer.messages().at(0).icon, QMessageBox::Information);
    }

    // Several reminders: one note for the lot.
    answerer.clear();
    // Any dialog is just rejected; only the note text matters here.
    answerer.queueHandler([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    action("actionReminderM")->trigger();
    QCOMPARE(answerer.texts(),
             notes.isEmpty() ? QStringList()
                             : QStringList{"Huomaathan, että yksi tai usempi laskuista ei ole vielä erääntynyt."});
}

// The window's own search is limited to one invoice, to show that the report runs its own
// unlimited search.
void TestMainWindowPrinting::listReports()
{
    openWindow(QStringLiteral("sqlite"));
    m_registry->appSettings()->setValue(QStringLiteral("printers/reports"), QStringLiteral("Raportit"));
    m_window->mainModel()->lastCriteria()->limit = 1;
    ModalAnswerer answerer;
    int pages = 0;
    QString printer;
    answerer.queueHandler([&](QWidget *modal) {
        auto *preview = qobject_cast<InvoiceListPrintPreviewDialog *>(modal);
        QVERIFY(preview);
        pages = preview->findChild<QPrintPreviewWidget *>()->pageCount();
        printer = preview->printerName();
        // A limit of -1 in the report's criteria is what the test expects for no limit.
        QCOMPARE(preview->invoiceListPrintModel()->criteria()->limit, -1);
        preview->reject();
    });
    action("actionInvoiceList")->trigger();
    QCOMPARE(pages, 1);
    QCOMPARE(printer, QStringLiteral("Raportit"));
    // The report's search leaves the window's own list alone.
    QCOMPARE(m_window->mainModel()->lastCriteria()->limit, 1);

    pages = 0;
    // The payment report uses the same reports printer and must allow searching from its preview.
    answerer.queueHandler([&](QWidget *modal) {
        auto *preview = qobject_cast<PaymentPrintPreviewDialog *>(modal);
        QVERIFY(preview);
        QVERIFY(preview->searchEnabled());
        pages = preview->findChild<QPrintPreviewWidget *>()->pageCount();
        printer = preview->printerName();
        preview->reject();
    });
    action("actionPayments")->trigger();
    QCOMPARE(pages, 1);
    QCOMPARE(printer, QStringLiteral("Raportit"));
    QVERIFY(answerer.messages().isEmpty());
}

// Starts with both seeded invoices listed; a search for number 1 to 1 must narrow the list to
// invoice 1.
void TestMainWindowPrinting::search()
{
    openWindow(QStringLiteral("sqlite"));
    QCOMPARE(m_window->mainModel()->invoiceCount(), 2);
    ModalAnswerer answerer(QMessageBox::Ok);
    answerer.queueHandler([](QWidget *modal) {
        auto *dialog = qobject_cast<SearchDialog *>(modal);
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("startNumberLineEdit"))->setText(QStringLiteral("1"));
        dialog->findChild<QLineEdit *>(QStringLiteral("endNumberLineEdit"))->setText(QStringLiteral("1"));
        dialog->findChild<QPushButton *>(QStringLiteral("searchPushButton"))->click();
    });
    // Ctrl+F opens the search dialog, which the queued handler fills and submits.
    QTest::keySequence(m_window.get(), QKeySequence(Qt::CTRL + Qt::Key_F));
    QVERIFY(answerer.messages().isEmpty());
    QCOMPARE(m_window->mainModel()->invoiceCount(), 1);
    QCOMPARE(m_window->mainModel()->invoice()->number, 1);
    // The window keeps the submitted criteria, and this enables the search results command that
    // was disabled in commandsEnabled.
    QCOMPARE(m_window->mainModel()->criteria()->numberTo, 1);
    QVERIFY(action("actionSearchResults")->isEnabled());

    // A cancelled search changes nothing.
    answerer.queueHandler([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    action("actionSearchButton")->trigger();
    QCOMPARE(m_window->mainModel()->invoiceCount(), 1);
}

// The moc include is needed because the Q_OBJECT test class is defined in this .cpp file.
QTEST_MAIN(TestMainWindowPrinting)
#include "tst_mainwindowprinting.moc"
