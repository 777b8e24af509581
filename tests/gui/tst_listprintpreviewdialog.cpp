/*
 * Tests the invoice list and payment journal print preview dialogs against a seeded company. Each
 * database test builds a TestCompany, Registry and MainModel through openCompany, which inserts
 * three invoices with half payments. It then opens a dialog, loads the report script through
 * ScriptHelper, and runs findInvoices or findPayments. After that it changes the sort, columns or
 * orientation and prints through a FakePrinterCatalogue, reading rows back from the PDF text.
 * StatementCounter brackets steps to prove whether SQL ran, and the registry's appSettings are
 * read after a dialog closes and by a second dialog built on the same registry.
 */
#include "core/invoicecriteria.h"
#include "core/paymentcriteria.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/widgets/customerdialog.h"
#include "gui/workflow/invoicelistprintpreviewdialog.h"
#include "gui/workflow/paymentprintpreviewdialog.h"
#include "gui/workflow/searchdialog.h"
#include "print/invoicelistprintmodel.h"
#include "print/paymentprintmodel.h"
#include "print/printscriptengine.h"
#include "print/scripthelper.h"
#include "tests/gui/support/fakeprintercatalogue.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>
#include <QtTest>

namespace {

// Counts the SQL statements the database layer prepares while it lives.
class StatementCounter
{
public:
    // s_count is static and reset here, so only the most recently constructed counter's figure is
    // meaningful, and counters in these tests are used one after another, never nested.
    StatementCounter()
    {
        s_count = 0;
        // Switches on the database debug category so that each prepared statement logs a message
        // that handle can see; the destructor clears the rules again.
        QLoggingCategory::setFilterRules(QStringLiteral("norvela.database.debug=true"));
        m_previous = qInstallMessageHandler(&StatementCounter::handle);
    }
    ~StatementCounter()
    {
        // The previous handler is restored before the rules are cleared, so debug output from
        // teardown no longer reaches handle.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Only debug messages carrying the marker text count; every other message is dropped while
        // the counter lives, because handle never forwards to m_previous.
        if (type == QtDebugMsg && message.contains(QLatin1String("Tietokantakysely")))
            ++s_count;
        Q_UNUSED(context)
    }
    // Static because a QtMessageHandler is a plain function pointer with no object to reach
    // instance state.
    static int s_count;
    QtMessageHandler m_previous;
};

int StatementCounter::s_count = 0;

// Returns the first descendant action whose text matches exactly, mnemonic ampersands included (as
// in "&Haku"), or nullptr; callers dereference the result directly.
QAction *actionByText(QWidget *window, const QString &text)
{
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QString pageText(PrintPreviewDialog *dialog, const QString &folder)
{
    // The catalogue lives only for this call and offers one printer, "HP", which is also the
    // default, so the print action prints without asking which printer to use.
    FakePrinterCatalogue catalogue(folder, {QStringLiteral("HP")}, QStringLiteral("HP"));
    actionByText(dialog, QStringLiteral("Tulosta"))->trigger();
    // An empty string when printing produced no job; otherwise the text of the newest job's PDF,
    // so repeated calls with the same folder read the latest print.
    return catalogue.jobs().isEmpty() ? QString() : pdfText(catalogue.jobs().constLast().fileName);
}

// The invoice numbers of the report's rows, in page order.
QStringList rowNumbers(const QString &text)
{
    QStringList numbers;
    // MultilineOption lets ^ match at each line start; a line such as "2  03.03.2024 ..." yields
    // "2", while headings and totals without a leading number and date are skipped.
    const QRegularExpression row(QStringLiteral("^(\\d+)\\s+\\d\\d\\.\\d\\d\\.\\d{4}"),
                                 QRegularExpression::MultilineOption);
    auto match = row.globalMatch(text);
    while (match.hasNext())
        numbers << match.next().captured(1);
    return numbers;
}

} // namespace

// The invoice list and payment journal previews: first-use columns, sort
// and orientation, choices kept across windows, redraws that do not query
// the database again, and searches that do.
class TestListPrintPreviewDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void invoiceListFirstUseAndStoredChoices_data();
    void invoiceListFirstUseAndStoredChoices();
    void invoiceListStoredColumns();
    void invoiceListRedrawsWithoutQuery_data();
    void invoiceListRedrawsWithoutQuery();
    void invoiceListSearch();
    void paymentJournal_data();
    void paymentJournal();
    void paymentJournalWithoutSearch();

private:
    // Members are destroyed in reverse order, so the model goes before the registry it was given a
    // pointer to, and the registry before the company.
    struct Company
    {
        std::unique_ptr<TestCompany> company;
        std::unique_ptr<Registry> registry;
        std::unique_ptr<MainModel> model;
    };
    bool openCompany(Company &company, const QString &backend);
};

void TestListPrintPreviewDialog::initTestCase()
{
    // Registers the compiled "images" resource so the dialogs' toolbar icons load in this test
    // binary.
    Q_INIT_RESOURCE(images);
    // The assertions compare Finnish texts and formatted values, so the default locale is fixed
    // before any dialog is built.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

bool TestListPrintPreviewDialog::openCompany(Company &company, const QString &backend)
{
    company.company = std::make_unique<TestCompany>(backend);
    company.registry = std::make_unique<Registry>();
    company.model = std::make_unique<MainModel>(company.registry.get());
    if (!company.company->open(company.registry.get(), company.model.get()))
        return false;
    std::unique_ptr<Query> query(company.registry->database()->query());
    const int bank = TestCompany::addBankAccount(query.get(), QStringLiteral("Pankki"));
    const int alpha = TestCompany::addCustomer(query.get(), QStringLiteral("Alfa Oy"));
    const int beta = TestCompany::addCustomer(query.get(), QStringLiteral("Beeta Ky"));
    // From 1 March: invoice n is dated n days later, due 14+n days later, and paid half its total
    // 20-n days later; e.g. invoice 1 is dated 2 March, due 16 March, paid 15000 on 20 March.
    const QDate date(2024, 3, 1);
    // Numbers out of step with the totals, so each order is its own.
    const struct
    {
        int number, customer, total;
    } invoices[] = {{1, beta, 30000}, {2, alpha, 10000}, {3, beta, 20000}};
    for (const auto &row : invoices) {
        const int id = TestCompany::addInvoice(query.get(), row.number, row.customer, date.addDays(row.number),
                                               date.addDays(14 + row.number), row.total, row.total);
        // A negative id from either insert fails the whole setup, so no test runs on a partial
        // company.
        if (id < 0 || TestCompany::addPayment(query.get(), id, date.addDays(20 - row.number), row.total / 2, bank) < 0)
            return false;
    }
    // The registry's bank account and customer lists are reloaded after the inserts so that the
    // dialogs and the customer picker see the rows just added.
    return company.registry->fetchBankAccounts(query.get()) && company.registry->fetchCustomers(query.get());
}

void TestListPrintPreviewDialog::invoiceListFirstUseAndStoredChoices_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestListPrintPreviewDialog::invoiceListFirstUseAndStoredChoices()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Company company;
    QVERIFY(openCompany(company, backend));
    Registry *registry = company.registry.get();
    {
        InvoiceListPrintPreviewDialog dialog(registry);
        InvoiceListPrintModel *model = dialog.invoiceListPrintModel();
        // Every column but the delivery date and the reference number.
        QCOMPARE(model->columnFlags(), 0b01111110111);
        auto *sort = dialog.findChild<QComboBox *>(QStringLiteral("sortComboBox"));
        // One sort entry per column bit, 0 to 10.
        QCOMPARE(sort->count(), 11);
        QCOMPARE(sort->currentText(), QStringLiteral("Laskun numero"));
        QVERIFY(dialog.findChild<QToolBar *>(QStringLiteral("listToolBar")));
        ScriptHelper(registry).loadInvoiceListScript(dialog.scriptEngine());
        dialog.findInvoices();
        // The three seeded invoices fit on one page.
        QCOMPARE(dialog.findChild<QPrintPreviewWidget *>()->pageCount(), 1);

        // Choices: landscape, sorted by customer name, balance hidden.
        for (QAction *action : dialog.findChild<QToolBar *>()->actions()) {
            // The orientation action is found by its tooltip, which carries its shortcut.
            if (action->toolTip() == QLatin1String("Vaaka (Ctrl+L)"))
                action->trigger();
        }
        // Index 5 matches bit 5, the sixth name in the stored column list, customerName, which the
        // stored sort below confirms.
        sort->setCurrentIndex(5);
        actionByText(&dialog, QStringLiteral("Avoin saldo"))->trigger();
        actionByText(&dialog, QStringLiteral("Viitenumero"))->trigger();
        // Hiding balance clears bit 9 and showing the reference number sets bit 10: 0b01111110111
        // becomes 0b10111110111.
        QCOMPARE(model->columnFlags(), 0b10111110111);
        // The settings below are checked only after this close and the dialog's destruction at the
        // end of the block.
        dialog.close();
    }
    QSettings *settings = registry->appSettings();
    QCOMPARE(settings->value(QStringLiteral("invoiceListPrint/sort")).toString(), QStringLiteral("customerName"));
    QCOMPARE(settings->value(QStringLiteral("invoiceListPrint/columns")).toString(),
             QStringLiteral("number,date,dueDate,customerNumber,customerName,totalAmountVatExcluded,totalVatAmount,"
                            "totalAmountVatIncluded,referenceNumber"));
    QCOMPARE(settings->value(QStringLiteral("invoiceListPrint/orientation")).toString(), QStringLiteral("landscape"));
    QVERIFY(settings->contains(QStringLiteral("printPreviewWindow/zoom")));

    // A second dialog on the same registry must restore columns, sort index and landscape from the
    // stored keys.
    InvoiceListPrintPreviewDialog again(registry);
    QCOMPARE(again.invoiceListPrintModel()->columnFlags(), 0b10111110111);
    QCOMPARE(again.invoiceListPrintModel()->sortColumn(), 5);
    QCOMPARE(again.findChild<QComboBox *>(QStringLiteral("sortComboBox"))->currentIndex(), 5);
    bool landscape = false;
    for (QAction *action : again.findChild<QToolBar *>()->actions()) {
        if (action->toolTip() == QLatin1String("Vaaka (Ctrl+L)"))
            landscape = action->isChecked();
    }
    QVERIFY(landscape);
}

void TestListPrintPreviewDialog::invoiceListStoredColumns()
{
    QTemporaryDir folder;
    // No database is opened: the column and sort choices are read from settings alone.
    Registry registry;
    registry.loadSettings(folder.filePath(QStringLiteral("norvela.conf")));
    QSettings *settings = registry.appSettings();
    // Only known names count: the empty name and "sarake" are ignored, leaving balance (bit 9) and
    // date (bit 1).
    settings->setValue(QStringLiteral("invoiceListPrint/columns"), QStringLiteral("balance,,date,sarake"));
    // An unknown sort name falls back to the first entry.
    settings->setValue(QStringLiteral("invoiceListPrint/sort"), QStringLiteral("sarake"));
    {
        InvoiceListPrintPreviewDialog dialog(&registry);
        QCOMPARE(dialog.invoiceListPrintModel()->columnFlags(), (1 << 9) | (1 << 1));
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("sortComboBox"))->currentIndex(), 0);
        // All hidden and closed: stored empty, read back as the defaults.
        for (const char *title : {"Avoin saldo", "Päivämäärä"})
            actionByText(&dialog, QString::fromUtf8(title))->trigger();
        QCOMPARE(dialog.invoiceListPrintModel()->columnFlags(), 0);
        dialog.close();
    }
    // With no column shown, the list is stored empty, and orientation is stored as portrait
    // although it was never changed.
    QCOMPARE(settings->value(QStringLiteral("invoiceListPrint/columns")).toString(), QString());
    QCOMPARE(settings->value(QStringLiteral("invoiceListPrint/orientation")).toString(), QStringLiteral("portrait"));
    InvoiceListPrintPreviewDialog dialog(&registry);
    // An empty stored list reads back as the first-use default set.
    QCOMPARE(dialog.invoiceListPrintModel()->columnFlags(), 0b01111110111);
}

void TestListPrintPreviewDialog::invoiceListRedrawsWithoutQuery_data()
{
    // Reuses the sqlite and postgresql rows of the first test.
    invoiceListFirstUseAndStoredChoices_data();
}

void TestListPrintPreviewDialog::invoiceListRedrawsWithoutQuery()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Company company;
    QVERIFY(openCompany(company, backend));
    QTemporaryDir folder;
    InvoiceListPrintPreviewDialog dialog(company.registry.get());
    // The main window's limit does not limit the report.
    dialog.invoiceListPrintModel()->criteria()->limit = 1;
    ScriptHelper(company.registry.get()).loadInvoiceListScript(dialog.scriptEngine());
    {
        // Scoped so that the printing below is not counted.
        StatementCounter counter;
        dialog.findInvoices();
        QVERIFY(counter.count() > 0);
    }
    QCOMPARE(dialog.invoiceListPrintModel()->criteria()->limit, -1);
    QString text = pageText(&dialog, folder.path());
    QCOMPARE(rowNumbers(text), QStringList({"1", "2", "3"}));

    // From here on the counter spans a sort change, a column toggle and two prints; none may touch
    // the database.
    StatementCounter counter;
    auto *sort = dialog.findChild<QComboBox *>(QStringLiteral("sortComboBox"));
    sort->setCurrentIndex(5);
    text = pageText(&dialog, folder.path());
    // Sorted by customer name, Alfa Oy's invoice 2 comes first, then Beeta Ky's invoices 1 and 3
    // in number order.
    QCOMPARE(rowNumbers(text), QStringList({"2", "1", "3"}));
    QVERIFY2(text.indexOf(QStringLiteral("Alfa Oy")) < text.indexOf(QStringLiteral("Beeta Ky")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Avoin saldo")));
    actionByText(&dialog, QStringLiteral("Avoin saldo"))->trigger();
    text = pageText(&dialog, folder.path());
    QVERIFY(!text.contains(QStringLiteral("Avoin saldo")));
    QCOMPARE(counter.count(), 0);
}

void TestListPrintPreviewDialog::invoiceListSearch()
{
    Company company;
    QVERIFY(openCompany(company, QStringLiteral("sqlite")));
    QTemporaryDir folder;
    InvoiceListPrintPreviewDialog dialog(company.registry.get());
    ScriptHelper(company.registry.get()).loadInvoiceListScript(dialog.scriptEngine());
    dialog.findInvoices();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Handlers answer the modal windows in the order they appear: the first search dialog is
    // rejected, the second is filled and run.
    ModalAnswerer answerer(QMessageBox::Ok);
    // A cancelled search changes nothing; an accepted one runs the model.
    answerer.queueHandler([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    answerer.queueHandler([](QWidget *modal) {
        auto *search = qobject_cast<SearchDialog *>(modal);
        QVERIFY(search);
        search->findChild<QLineEdit *>(QStringLiteral("startNumberLineEdit"))->setText(QStringLiteral("2"));
        search->findChild<QLineEdit *>(QStringLiteral("endNumberLineEdit"))->setText(QStringLiteral("3"));
        search->findChild<QPushButton *>(QStringLiteral("searchPushButton"))->click();
    });
    {
        StatementCounter counter;
        // Cancelled: only the search dialog's own look-up of the highest
        // invoice number, no run of the report.
        QTest::keySequence(&dialog, QKeySequence(Qt::CTRL + Qt::Key_F));
        // Exactly one statement proves the rejected search ran no report.
        QCOMPARE(counter.count(), 1);
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keySequence(&dialog, QKeySequence(Qt::CTRL + Qt::Key_F));
        // More than two statements: the second dialog's own look-up plus the report's queries.
        QVERIFY(counter.count() > 2);
    }
    QCOMPARE(dialog.invoiceListPrintModel()->criteria()->numberFrom, 2);
    QString text = pageText(&dialog, folder.path());
    // Numbers 2 and 3 belong to Alfa Oy and Beeta Ky, so both names remain.
    QVERIFY(text.contains(QStringLiteral("Alfa Oy")));
    QVERIFY(text.contains(QStringLiteral("Beeta Ky")));

    // The customer picker works in this search too, although no main window
    // ever searched: a letter in the customer field opens it.
    QString phrase;
    answerer.queueHandler([](QWidget *modal) {
        auto *customer = modal->findChild<QLineEdit *>(QStringLiteral("customerLineEdit"));
        QVERIFY(customer);
        customer->setFocus();
        // Typed once this handler has returned, so that the picker is met.
        QTimer::singleShot(0, customer, [customer] { QTest::keyClick(customer, Qt::Key_B); });
    });
    answerer.queueHandler([&phrase](QWidget *modal) {
        auto *picker = qobject_cast<CustomerDialog *>(modal);
        QVERIFY(picker);
        // The letter typed into the customer field is handed on as the picker's starting search
        // text, checked as "b" below.
        phrase = picker->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"))->text();
        picker->searchCustomer(QStringLiteral("Beeta"));
        picker->accept();
    });
    answerer.queueHandler([](QWidget *modal) {
        auto *search = qobject_cast<SearchDialog *>(modal);
        QVERIFY(search);
        QCOMPARE(search->findChild<QLineEdit *>(QStringLiteral("customerLineEdit"))->text(),
                 QStringLiteral("Beeta Ky"));
        search->findChild<QPushButton *>(QStringLiteral("searchPushButton"))->click();
    });
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::keySequence(&dialog, QKeySequence(Qt::CTRL + Qt::Key_F));
    QTRY_COMPARE(phrase, QStringLiteral("b"));
    // Waits until the picker and search dialog are both gone and the report has been rerun.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(dialog.invoiceListPrintModel()->criteria()->customerId >= 0);
    text = pageText(&dialog, folder.path());
    QVERIFY(!text.contains(QStringLiteral("Alfa Oy")));
    QVERIFY(text.contains(QStringLiteral("Beeta Ky")));
    // No message box appeared during any of the searches.
    QVERIFY(answerer.messages().isEmpty());
}

void TestListPrintPreviewDialog::paymentJournal_data()
{
    invoiceListFirstUseAndStoredChoices_data();
}

void TestListPrintPreviewDialog::paymentJournal()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Company company;
    QVERIFY(openCompany(company, backend));
    QTemporaryDir folder;
    Registry *registry = company.registry.get();
    {
        PaymentPrintPreviewDialog dialog(registry);
        PaymentPrintModel *model = dialog.paymentPrintModel();
        QVERIFY(dialog.searchEnabled());
        // Ten columns, bit 3 clear; bit 9 is the bank account column, which the toggle below
        // hides.
        QCOMPARE(model->columnFlags(), 0b1111110111);
        auto *sort = dialog.findChild<QComboBox *>(QStringLiteral("sortComboBox"));
        QCOMPARE(sort->count(), 10);
        QCOMPARE(sort->currentText(), QStringLiteral("Laskun numero"));
        // As in the invoice list, findPayments must reset this limit so all three payments are
        // listed.
        model->invoiceCriteria()->limit = 2;
        ScriptHelper(registry).loadPaymentListScript(dialog.scriptEngine());
        {
            StatementCounter counter;
            dialog.findPayments();
            QVERIFY(counter.count() > 0);
        }
        QCOMPARE(model->invoiceCriteria()->limit, -1);
        StatementCounter counter;
        // Index 8 is paymentDate, the last name in the stored column list.
        sort->setCurrentIndex(8);
        actionByText(&dialog, QStringLiteral("Pankkitili"))->trigger();
        const QString text = pageText(&dialog, folder.path());
        // Payment dates run the other way from the invoice numbers.
        QCOMPARE(rowNumbers(text), QStringList({"3", "2", "1"}));
        QVERIFY(text.contains(QStringLiteral("Alfa Oy")));
        QCOMPARE(counter.count(), 0);
        dialog.close();
    }
    QSettings *settings = registry->appSettings();
    QCOMPARE(settings->value(QStringLiteral("paymentPrint/sort")).toString(), QStringLiteral("paymentDate"));
    QCOMPARE(settings->value(QStringLiteral("paymentPrint/columns")).toString(),
             QStringLiteral("number,date,dueDate,customerNumber,customerName,totalAmountVatIncluded,paymentAmount,"
                            "paymentDate"));
    QCOMPARE(settings->value(QStringLiteral("paymentPrint/orientation")).toString(), QStringLiteral("portrait"));
    PaymentPrintPreviewDialog again(registry);
    // Hiding the bank account cleared bit 9: 0b1111110111 became 0b0111110111.
    QCOMPARE(again.paymentPrintModel()->columnFlags(), 0b0111110111);
    QCOMPARE(again.paymentPrintModel()->sortColumn(), 8);
}

void TestListPrintPreviewDialog::paymentJournalWithoutSearch()
{
    Company company;
    QVERIFY(openCompany(company, QStringLiteral("sqlite")));
    PaymentPrintPreviewDialog dialog(company.registry.get());
    // With search disabled the action stays visible but is disabled, so its shortcut opens
    // nothing.
    dialog.setSearchEnabled(false);
    QVERIFY(!dialog.searchEnabled());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QAction *search = actionByText(&dialog, QStringLiteral("&Haku"));
    QVERIFY(search->isVisible());
    QVERIFY(!search->isEnabled());
    ModalAnswerer answerer;
    int opened = 0;
    answerer.queueHandler([&opened](QWidget *modal) {
        ++opened;
        static_cast<QDialog *>(modal)->reject();
    });
    QTest::keySequence(&dialog, QKeySequence(Qt::CTRL + Qt::Key_F));
    // Gives any modal that Ctrl+F might open time to appear and be counted by the handler before
    // the check.
    QTest::qWait(60);
    QCOMPARE(opened, 0);
}

// QTEST_MAIN provides the full application object that the dialogs and toolbars need.
QTEST_MAIN(TestListPrintPreviewDialog)
#include "tst_listprintpreviewdialog.moc"
