/*
 * Drives the main window's payment and interest-on-arrears docks against SQLite and, where a
 * server is available, PostgreSQL. Each test seeds a company through WindowFixture::open, then
 * uses keys, buttons and actions. F6 enters edit mode and, pressed again, saves; Ctrl+K shows the
 * interest dock; PageUp and PageDown step through invoices. Afterwards the test checks the models,
 * labels and database rows. init makes a fresh m_answerer before each test row and cleanup drops
 * it, so queued answers and recorded message texts never carry over between rows. The static
 * helpers seed a standard overdue invoice and write payments behind the window's back with raw
 * SQL.
 */
#include "core/bankaccount.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/payment.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/interestonarrearstablemodel.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "gui/main/paymenttablemodel.h"
#include "gui/widgets/customerdialog.h"
#include "tests/core/support/bankrecords.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

using namespace BankRecords;

// Payments and interest on arrears in the main window's docks: the
// defaults of a new payment, and interest rows computed, added to an
// invoice and billed as an interest-on-arrears invoice.
class TestMainWindowPayments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newPaymentDefaults_data();
    void newPaymentDefaults();
    void interestRowsAndInvoice_data();
    void interestRowsAndInvoice();
    void interestButtonsAndMissingProduct();
    void storedPaymentKept_data();
    void storedPaymentKept();
    void calculateSetByLoadedInvoice_data();
    void calculateSetByLoadedInvoice();
    void interestRowsStayWithTheirCompany();
    void unsavedEditNotDropped_data();
    void unsavedEditNotDropped();

private:
    template<typename T>
    static T *child(QWidget *window, const char *name)
    {
        // Looks up a descendant by type and object name. The result is null when no such widget
        // exists, and callers such as click check for that.
        return window->findChild<T *>(QLatin1String(name));
    }
    // Adds only the backend column, so it must be called first in each _data function. Columns
    // added after it, and the values streamed into each newRow, follow in that order.
    static void addBackends();
    // QVERIFY2 inside this void helper returns only from the helper. The failure is still
    // recorded, but the calling test goes on to its next line.
    static void click(QWidget *window, const char *button);
    // A row of one piece at the price given (VAT included, 0 %), behind a
    // total that a save computes again.
    static bool addRow(Query *query, int invoiceId, long long cents);
    // Asiakas Oy's invoice 1 of 100,00 with one such row, due on dueDate,
    // seeded (with whatever seedMore adds to it) and opened in the window.
    // The invoice id, -1 when any of it failed.
    static int openOverdueInvoice(WindowFixture &fixture, const QString &backend, const QDate &dueDate,
                                  const std::function<bool(Query *, int invoiceId)> &seedMore = nullptr);
    // What another program does when it stores a payment of 100,00 for the
    // invoice: the payment and the lowered balance, behind the window's back.
    static bool storePaymentElsewhere(WindowFixture &fixture, int invoiceId, const QDate &date);

    std::unique_ptr<ModalAnswerer> m_answerer;
};

void TestMainWindowPayments::initTestCase()
{
    // Labels such as "70,00" and the message texts compared below follow the Finnish locale, which
    // is set once before all tests.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestMainWindowPayments::init()
{
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestMainWindowPayments::cleanup()
{
    m_answerer.reset();
}

void TestMainWindowPayments::addBackends()
{
    QTest::addColumn<QString>("backend");
}

void TestMainWindowPayments::click(QWidget *window, const char *button)
{
    auto *widget = child<QPushButton>(window, button);
    QVERIFY2(widget && widget->isEnabled(), button);
    QTest::mouseClick(widget, Qt::LeftButton);
}

// The quantity 10000 stands for one piece. The stored amount has two more digits than cents, as
// the interest rows further down show: 6,79 is stored as 67900. So 10000 cents becomes 1000000,
// and with VAT at 0 the amount without VAT is the same.
bool TestMainWindowPayments::addRow(Query *query, int invoiceId, long long cents)
{
    InvoiceItem item;
    item.invoiceId = invoiceId;
    item.productNumber = QStringLiteral("1");
    item.productName = QStringLiteral("Työ");
    item.text = QStringLiteral("");
    item.unitCode = QStringLiteral("h");
    item.quantity = 10000;
    item.setAmountVatIncluded(cents * 100);
    item.vatRate = 0;
    return query->saveInvoiceItem(&item);
}

// Seeds and opens the invoice in one step. The issue date is 14 days before dueDate, and the total
// and balance are both 10000 cents (100,00). seedMore runs only when the invoice and its row were
// stored. The id is thrown away if open fails, even when seeding had already set it.
int TestMainWindowPayments::openOverdueInvoice(WindowFixture &fixture, const QString &backend, const QDate &dueDate,
                                               const std::function<bool(Query *, int invoiceId)> &seedMore)
{
    int invoiceId = -1;
    const bool opened = fixture.open(backend, [&](Query *query) {
        const int customerId = TestCompany::addCustomer(query, QStringLiteral("Asiakas Oy"));
        invoiceId = TestCompany::addInvoice(query, 1, customerId, dueDate.addDays(-14), dueDate, 10000, 10000);
        // Because && short-circuits, a failed row save skips seedMore, and a null seedMore counts
        // as success.
        return invoiceId >= 0 && addRow(query, invoiceId, 10000) && (!seedMore || seedMore(query, invoiceId));
    });
    return opened ? invoiceId : -1;
}

// Two separate statements: the payment row, with the fixed id 900, no bank account and the date in
// ISO form; then the balance drop by the same 10000 cents. If the insert fails, the update is
// skipped.
bool TestMainWindowPayments::storePaymentElsewhere(WindowFixture &fixture, int invoiceId, const QDate &date)
{
    return fixture.runStatement(
               QStringLiteral("INSERT INTO payment (id, invoice_id, date, bank_account_id, amount) VALUES (900, %1, "
                              "'%2', NULL, 10000)")
                   .arg(invoiceId)
                   .arg(date.toString(Qt::ISODate)))
           && fixture.runStatement(
               QStringLiteral("UPDATE invoice SET balance = balance - 10000 WHERE id = %1").arg(invoiceId));
}

void TestMainWindowPayments::newPaymentDefaults_data()
{
    addBackends();
    // 0: the second account, 1: none set, 2: an id no account has.
    QTest::addColumn<int>("defaultAccount");
    // Each backend gets three rows, one for every defaultAccount case. The string literals in the
    // braced list become QString through the loop variable's type.
    for (const QString backend : {"sqlite", "postgresql"}) {
        QTest::newRow(qPrintable(backend + " default account")) << backend << 0;
        QTest::newRow(qPrintable(backend + " no default")) << backend << 1;
        QTest::newRow(qPrintable(backend + " unknown default")) << backend << 2;
    }
}

void TestMainWindowPayments::newPaymentDefaults()
{
    QFETCH(QString, backend);
    QFETCH(int, defaultAccount);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    int accountId = -1;
    int invoiceId = -1;
    const QDate dueDate = QDate::currentDate().addDays(-3);
    QVERIFY(fixture.open(backend, [&](Query *query) {
        const int customerId = TestCompany::addCustomer(query, QStringLiteral("Asiakas Oy"));
        TestCompany::addBankAccount(query, QStringLiteral("Osuuspankki"));
        accountId = TestCompany::addBankAccount(query, QStringLiteral("Nordea"));
        // The invoice totals 100,00 with 70,00 open, and the 30,00 payment five days before the
        // due date accounts for the difference. The second bank account, Nordea, is the one whose
        // id is kept.
        invoiceId = TestCompany::addInvoice(query, 1, customerId, dueDate.addDays(-14), dueDate, 10000, 7000);
        return accountId >= 0 && addRow(query, invoiceId, 10000)
               && TestCompany::addPayment(query, invoiceId, dueDate.addDays(-5), 3000) >= 0;
    }));
    // Case 0 stores the Nordea id and case 2 an id that no seeded account has. Case 1 leaves the
    // setting unset, because an invalid QVariant skips the setProperty call.
    const QVariant setting = defaultAccount == 0 ? QVariant(accountId) : defaultAccount == 2 ? QVariant(9999) : QVariant();
    if (setting.isValid())
        fixture.registry()->settings()->setProperty(QStringLiteral("settings/defaultBankAccount"), setting);
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    PaymentTableModel *payments = model->paymentTableModel();
    auto *view = child<QTableView>(window, "paymentTableView");
    // Keyboard input such as F6 goes to the active window, so each test waits for activation
    // before it sends keys.
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(!model->isEditable());
    QCOMPARE(child<QLabel>(window, "balanceLabel")->text(), QStringLiteral("70,00"));

    // Adding a payment switches to edit mode and appends row 1 after the seeded payment. The new
    // row is dated on the due date and its amount is the open balance of 7000 cents, so the
    // balance label drops from 70,00 to 0,00. The bank account is set only for a default that
    // names an existing account; an unknown id gives -1 and an empty cell, just as no default
    // does.
    click(window, "addPaymentPushButton");
    QVERIFY(model->isEditable());
    QCOMPARE(payments->rowCount(), 2);
    const Payment *payment = payments->payment(1);
    QCOMPARE(payment->date, dueDate);
    QCOMPARE(payment->amount, 7000);
    QCOMPARE(payment->bankAccountId, defaultAccount == 0 ? accountId : -1);
    QCOMPARE(view->model()->index(1, 1).data().toString(),
             defaultAccount == 0 ? QStringLiteral("Nordea") : QString());
    // The new row is both selected and current at column 2, and nothing else is selected.
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{payments->index(1, 2)});
    QCOMPARE(view->currentIndex(), payments->index(1, 2));
    QCOMPARE(child<QLabel>(window, "balanceLabel")->text(), QStringLiteral("0,00"));

    // Stored with the invoice when edit mode ends; removing the first
    // payment opens the balance again.
    QTest::keyClick(window, Qt::Key_F6);
    // A second F6 ends edit mode by saving. Any message text shown on the way becomes the failure
    // reason.
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    QCOMPARE(StoredInvoices::paymentCount(fixture.registry(), invoiceId), 2);
    // Selects the seeded 30,00 payment. Removing it re-enters edit mode and leaves only the 70,00
    // payment, so the balance is 100,00 − 70,00 = 30,00.
    view->selectionModel()->setCurrentIndex(payments->index(0, 0), QItemSelectionModel::ClearAndSelect);
    click(window, "removePaymentPushButton");
    QVERIFY(model->isEditable());
    QCOMPARE(payments->rowCount(), 1);
    QCOMPARE(child<QLabel>(window, "balanceLabel")->text(), QStringLiteral("30,00"));
    // Neither the save nor the removal may have shown a message box.
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
}

void TestMainWindowPayments::interestRowsAndInvoice_data()
{
    addBackends();
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestMainWindowPayments::interestRowsAndInvoice()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    const QDate today = QDate::currentDate();
    int customerA = -1;
    // Seeds three invoices at 8 % interest on arrears. Invoices 10 and 11 belong to customer A:
    // invoice 11 is half paid, with a 100000-cent payment dated 10 days after its due date.
    // Invoice 12, due five days ago, belongs to customer B.
    QVERIFY(fixture.open(backend, [&](Query *query) {
        customerA = TestCompany::addCustomer(query, QStringLiteral("Asiakas A"));
        const int customerB = TestCompany::addCustomer(query, QStringLiteral("Asiakas B"));
        // 1 000,00 at 8 % due 31 days ago: 0,08 × 100000 × 31 / 365 =
        // 679,45 cents, so 6,79. 2 000,00 at 8 % due 20 days ago, half of
        // it paid 10 days after the due date: 0,08 × (200000 × 10 +
        // 100000 × 10) / 365 = 657,53 cents, so 6,58.
        for (const auto &[number, customer, total, dueDays] :
             QList<std::tuple<int, int, int, int>>{{10, customerA, 100000, 31}, {11, customerA, 200000, 20},
                                                   {12, customerB, 50000, 5}}) {
            // saveInvoice is called directly, not through TestCompany::addInvoice, because these
            // invoices need an interest rate and a type, number and balance of their own. clear()
            // resets the Invoice first, and the text fields get empty strings.
            Invoice invoice;
            invoice.clear();
            invoice.number = number;
            invoice.customerId = customer;
            invoice.dueDate = today.addDays(-dueDays);
            invoice.date = invoice.dueDate.addDays(-14);
            invoice.interestOnArrears = 800;
            invoice.totalAmount = total;
            invoice.balance = number == 11 ? total / 2 : total;
            for (QString *text : {&invoice.paymentTerms, &invoice.delivery, &invoice.buyerRef, &invoice.sellerRef,
                                  &invoice.referenceNumber})
                *text = QStringLiteral("");
            if (!query->saveInvoice(&invoice))
                return false;
            if (number == 11 && TestCompany::addPayment(query, invoice.id, invoice.dueDate.addDays(10), 100000) < 0)
                return false;
        }
        return customerA >= 0 && customerB >= 0;
    }));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    InterestOnArrearsTableModel *interest = model->interestTableModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Ctrl+K shows the interest dock, whose buttons the rest of the test clicks.
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    QVERIFY(child<QWidget>(window, "interestInvoiceDockWidget")->isVisible());

    // Ctrl+PageUp goes to the first invoice, number 10. Calculating on it and then on the next
    // invoice, number 11, gives one row for each, with the days overdue in column 2 and the
    // interest in column 3.
    QTest::keyClick(window, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(model->invoice()->number, 10);
    click(window, "calculatePushButton");
    QTest::keyClick(window, Qt::Key_PageDown);
    click(window, "calculatePushButton");
    QCOMPARE(interest->rowCount(), 2);
    QCOMPARE(interest->index(0, 2).data().toInt(), 31);
    QCOMPARE(interest->index(0, 3).data().toString(), QStringLiteral("6,79"));
    QCOMPARE(interest->index(1, 2).data().toInt(), 20);
    QCOMPARE(interest->index(1, 3).data().toString(), QStringLiteral("6,58"));
    // Both invoices belong to the same customer, so no question is asked.
    QVERIFY(m_answerer->texts().isEmpty());

    // Another customer's invoice asks first; No leaves the table alone.
    QTest::keyClick(window, Qt::Key_PageDown);
    QCOMPARE(model->invoice()->number, 12);
    // The answerer answers No to this question, so the table still holds customer A's two rows.
    click(window, "calculatePushButton");
    QCOMPARE(m_answerer->texts(),
             QStringList{"Viivästyskoron laskennassa on jo asiakkaan Asiakas A korko. Haluatko lisätä asiakkaan "
                         "Asiakas B koron?"});
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Question);
    QCOMPARE(interest->rowCount(), 2);
    QCOMPARE(interest->customerId(), customerA);
    // Clears the recorded texts so that the later isEmpty checks see only new messages.
    m_answerer->clear();
    // The closed message box leaves no active window offscreen.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Rows added to invoice 11: its own interest reads "Viivästyskorko".
    QTest::keyClick(window, Qt::Key_PageUp);
    QCOMPARE(model->invoice()->number, 11);
    // Adds both interest rows to invoice 11, which has no rows of its own, and opens edit mode.
    // The row for invoice 10 names that invoice, while invoice 11's own row does not. The total is
    // 6,79 + 6,58 = 13,37.
    click(window, "addInterestRowsPushButton");
    QVERIFY(model->isEditable());
    const QAbstractItemModel *rows = child<QTableView>(window, "invoiceItemTableView")->model();
    QCOMPARE(rows->rowCount(), 2);
    QCOMPARE(rows->index(0, 1).data().toString(), QStringLiteral("Laskun 10 viivästyskorko"));
    QCOMPARE(rows->index(1, 1).data().toString(), QStringLiteral("Viivästyskorko"));
    QCOMPARE(child<QLabel>(window, "totalAmountLabel")->text(), QStringLiteral("13,37"));

    // An interest-on-arrears invoice for customer A with both rows; the
    // edited invoice 11 is stored first.
    click(window, "createInterestInvoicePushButton");
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    const Invoice *created = model->invoice();
    QCOMPARE(created->id, -1);
    QCOMPARE(created->number, 13);
    QCOMPARE(created->type, 1);
    QCOMPARE(created->customerId, customerA);
    QCOMPARE(interest->rowCount(), 2);
    // Saves the new invoice. created points at the model's current invoice, so after the save it
    // carries the stored id used below.
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));

    bool found = false;
    // The rows must use the product named by the productForInterestOnArrears setting, and that
    // product must exist in the registry.
    const QString productNumber =
        fixture.registry()->settings()->property(QStringLiteral("settings/productForInterestOnArrears")).toString();
    QVERIFY(fixture.registry()->productByNumber(productNumber, found) && found);
    QCOMPARE(fixture.storedInvoiceNumbers(), (QList<int>{10, 11, 12, 13}));
    const std::unique_ptr<Query> query(fixture.registry()->database()->query());
    QVERIFY(query->fetchInvoiceItems(created->id));
    // Reads back every stored row of the new invoice in fetch order, for comparison with the
    // expected list as tuples.
    QList<std::tuple<QString, QString, long long, long long, int>> stored;
    while (query->next()) {
        InvoiceItem item;
        query->invoiceItem(&item);
        stored << std::make_tuple(item.productNumber, item.text, item.quantity, item.amountVatIncluded(), item.vatRate);
    }
    // On the interest invoice both rows name their invoice. The amounts are 679 and 658 cents in
    // the stored unit, at one piece and 0 % VAT, which makes a 1337-cent total and no VAT.
    const QList<std::tuple<QString, QString, long long, long long, int>> expected{
        {productNumber, "Laskun 10 viivästyskorko", 10000, 67900, 0},
        {productNumber, "Laskun 11 viivästyskorko", 10000, 65800, 0}};
    QCOMPARE(stored, expected);
    QCOMPARE(created->totalAmount, 1337);
    QCOMPARE(child<QLabel>(window, "vatTotalLabel")->text(), QStringLiteral("0,00"));
}

void TestMainWindowPayments::interestButtonsAndMissingProduct()
{
    WindowFixture fixture;
    QVERIFY(fixture.open(QStringLiteral("sqlite"), [](Query *query) {
        const int customer = TestCompany::addCustomer(query, QStringLiteral("Asiakas A"));
        const QDate due = QDate::currentDate().addDays(-10);
        return TestCompany::addInvoice(query, 1, customer, due.addDays(-14), due, 10000, 10000) >= 0;
    }));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *create = child<QPushButton>(window, "createInterestInvoicePushButton");
    auto *add = child<QPushButton>(window, "addInterestRowsPushButton");
    QVERIFY(!create->isEnabled() && !add->isEnabled());
    // Called directly, without showing the interest dock. Calculating the same invoice twice adds
    // a second row rather than replacing the first, so the table then has two rows and both
    // buttons are enabled.
    window->calculateInterestOnArrears();
    window->calculateInterestOnArrears();
    QCOMPARE(model->interestTableModel()->rowCount(), 2);
    QVERIFY(create->isEnabled() && add->isEnabled());

    // Without the interest product nothing is made.
    fixture.registry()->settings()->setProperty(QStringLiteral("settings/productForInterestOnArrears"),
                                                QStringLiteral("ei ole"));
    child<QAction>(window, "actionCreateInterestInvoice")->trigger();
    QCOMPARE(m_answerer->texts(), QStringList{"Viivästyskorkorivin tuotetta ei ole määritelty."});
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Information);
    QCOMPARE(model->invoice()->number, 1);
    QCOMPARE(fixture.storedInvoiceNumbers(), QList<int>{1});

    // Delete removes one row; clearing keeps the buttons, removing the
    // last row disables them.
    auto *view = child<QTableView>(window, "interestTableView");
    // The view needs focus for the Delete key to reach it. Delete removes only the selected row.
    view->selectRow(0);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(model->interestTableModel()->rowCount(), 1);
    QVERIFY(create->isEnabled());
    child<QAction>(window, "actionClearInterestRows")->trigger();
    QCOMPARE(model->interestTableModel()->rowCount(), 0);
    QVERIFY(create->isEnabled() && add->isEnabled());
    // After the clear, one calculation gives a single row. Removing it through the action leaves
    // the table empty, and that disables both buttons.
    window->calculateInterestOnArrears();
    view->selectRow(0);
    child<QAction>(window, "actionRemoveInterestRow")->trigger();
    QVERIFY(!create->isEnabled() && !add->isEnabled());
}


void TestMainWindowPayments::storedPaymentKept_data()
{
    addBackends();
    QTest::addColumn<bool>("import");
    // Two rows per backend: the payment comes from the window's own import, or from
    // storePaymentElsewhere.
    for (const QString backend : {"sqlite", "postgresql"}) {
        QTest::newRow(qPrintable(backend + " payment import")) << backend << true;
        QTest::newRow(qPrintable(backend + " another program")) << backend << false;
    }
}

// A payment stored behind the open invoice's back, by the payment import of
// this window or by another program, is neither hidden by the window nor
// undone when the invoice is saved afterwards.
void TestMainWindowPayments::storedPaymentKept()
{
    QFETCH(QString, backend);
    QFETCH(bool, import);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    const QDate dueDate = QDate::currentDate().addDays(-3);
    // The extra seed gives the invoice the reference number 12345, which the import file below
    // pays, and adds a bank account.
    const int invoiceId = openOverdueInvoice(fixture, backend, dueDate, [](Query *query, int id) {
        Invoice invoice;
        if (!StoredInvoices::fetch(query, id, &invoice))
            return false;
        invoice.referenceNumber = QStringLiteral("12345");
        return query->saveInvoice(&invoice) && TestCompany::addBankAccount(query, QStringLiteral("Aktia")) >= 0;
    });
    QVERIFY(invoiceId >= 0);
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    auto *balance = child<QLabel>(window, "balanceLabel");
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(model->invoice()->id, invoiceId);
    QCOMPARE(balance->text(), QStringLiteral("100,00"));

    if (import) {
        IrpTransaction payment;
        payment.accountNumber = QStringLiteral("12345600000785");
        // The reference field is zero-padded to 20 characters and the amount field to 10, and
        // irpSumUp totals the one 10000-cent payment.
        payment.referenceNumber = QStringLiteral("12345").rightJustified(20, QLatin1Char('0'));
        payment.amount = QStringLiteral("0000010000");
        QFile file(fixture.company()->folder() + QStringLiteral("/viitemaksut.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines({IrpBatch().line(), payment.line(), irpSumUp(1, 10000)}));
        file.close();
        // Points the import at the file just written, so the import dialog reads it.
        fixture.registry()->appSettings()->setValue(QStringLiteral("incomingReferencePayments/filename"),
                                                    file.fileName());
        // Save in the import dialog, then close it.
        m_answerer->queueHandler([](QWidget *modal) {
            auto *box = modal->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QPushButton *save = box ? box->button(QDialogButtonBox::Save) : nullptr;
            QVERIFY(save && save->isEnabled());
            // The click is queued until the handler returns; the dialog is expected to close after
            // the save.
            QTimer::singleShot(0, save, &QPushButton::click);
        });
        QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(m_answerer->texts(), QStringList{"Tietokantaan lisättiin 1 maksusuoritus."});
        m_answerer->clear();
        // The form shows what the import stored, without being asked.
        QCOMPARE(balance->text(), QStringLiteral("0,00"));
        QCOMPARE(model->paymentTableModel()->rowCount(), 1);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    } else {
        QVERIFY(storePaymentElsewhere(fixture, invoiceId, dueDate));
    }
    // Whichever way the payment arrived, the database holds a zero balance before the window
    // saves.
    QCOMPARE(StoredInvoices::balance(fixture.registry(), invoiceId), 0);

    // Edit and save without changing anything.
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(model->isEditable());
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    QCOMPARE(StoredInvoices::balance(fixture.registry(), invoiceId), 0);
    QCOMPARE(StoredInvoices::paymentCount(fixture.registry(), invoiceId), 1);
    QCOMPARE(balance->text(), QStringLiteral("0,00"));
    QCOMPARE(model->paymentTableModel()->rowCount(), 1);
}

void TestMainWindowPayments::calculateSetByLoadedInvoice_data()
{
    addBackends();
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// "Laske" is set when an invoice is loaded, by whether it has a buyer: a
// buyer chosen afterwards leaves it as it is, while the interest table's
// context menu calculates whenever asked.
void TestMainWindowPayments::calculateSetByLoadedInvoice()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(fixture.open(backend, [](Query *query) {
        const int customer = TestCompany::addCustomer(query, QStringLiteral("Mäkinen Oy"));
        const QDate due = QDate::currentDate().addDays(-10);
        return customer >= 0 && TestCompany::addInvoice(query, 1, customer, due.addDays(-14), due, 10000, 10000) >= 0;
    }));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Shows the interest dock. The loaded invoice 1 has a buyer, so the calculate button starts
    // enabled; F7 starts a new invoice without one, which disables it.
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    auto *calculate = child<QPushButton>(window, "calculatePushButton");
    QCOMPARE(model->invoice()->number, 1);
    QVERIFY(calculate->isEnabled());
    QTest::keyClick(window, Qt::Key_F7);
    QVERIFY(!calculate->isEnabled());

    // Typing in the buyer field opens the customer picker; accepting its
    // match sets the buyer.
    QString phrase;
    // The key press is expected to open the customer picker with the typed "m" as its search
    // phrase. Accepting the picker sets the buyer, but the calculate button stays disabled.
    m_answerer->queueHandler([&phrase](QWidget *modal) {
        auto *picker = qobject_cast<CustomerDialog *>(modal);
        QVERIFY(picker);
        phrase = picker->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"))->text();
        picker->accept();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M);
    QCOMPARE(phrase, QStringLiteral("m"));
    QCOMPARE(child<QLineEdit>(window, "nameLineEdit")->text(), QStringLiteral("Mäkinen Oy"));
    QVERIFY(!calculate->isEnabled());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    // The context menu's "Laske" calculates for the buyer just chosen.
    auto *interestView = child<QTableView>(window, "interestTableView");
    interestView->setFocus();
    QString chosen;
    // The single shot runs inside the context menu's own event loop, because sendEvent blocks
    // until the menu closes. Down makes the first action active, and its text is recorded before
    // Return triggers it.
    QTimer::singleShot(0, this, [&chosen]() {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QTest::keyClick(menu, Qt::Key_Down);
        chosen = menu->activeAction() ? menu->activeAction()->text() : QString();
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // A keyboard-reason event sent straight to the viewport opens the view's context menu at a
    // fixed point, without moving the mouse.
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(10, 10));
    QApplication::sendEvent(interestView->viewport(), &menuEvent);
    QCOMPARE(chosen, QStringLiteral("Laske"));
    // Calculating from the menu adds one row, for the new invoice's buyer, while the button stays
    // disabled.
    QCOMPARE(model->interestTableModel()->rowCount(), 1);
    QCOMPARE(model->interestTableModel()->customerId(), model->invoice()->customerId);
    QVERIFY(!calculate->isEnabled());

    // Saving keeps the form as it is; loading the stored invoice again
    // (the first, then the last of the list) sets the button anew.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Saving stores the new invoice as number 2 but does not set the button again.
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    QCOMPARE(fixture.storedInvoiceNumbers(), (QList<int>{1, 2}));
    QVERIFY(!calculate->isEnabled());
    // Ctrl+PageUp loads the first invoice and Ctrl+PageDown the last, number 2. Loading the
    // invoice with its buyer enables the button, and a second calculation brings the table to two
    // rows.
    QTest::keyClick(window, Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(model->invoice()->number, 2);
    QVERIFY(calculate->isEnabled());
    click(window, "calculatePushButton");
    QCOMPARE(model->interestTableModel()->rowCount(), 2);
}

// The interest rows name invoices and a customer of one company: opening
// another company (F10) starts the calculation afresh.
void TestMainWindowPayments::interestRowsStayWithTheirCompany()
{
    WindowFixture fixture;
    QVERIFY(fixture.open(QStringLiteral("sqlite"), [](Query *query) {
        const int customer = TestCompany::addCustomer(query, QStringLiteral("Asiakas A"));
        const QDate due = QDate::currentDate().addDays(-10);
        return TestCompany::addInvoice(query, 1, customer, due.addDays(-14), due, 10000, 10000) >= 0;
    }));
    // Registers a second company, number 2, at array index 1 of the databases list in the
    // application settings, so the company picker opened by F10 offers it.
    QSettings *settings = fixture.registry()->appSettings();
    settings->beginGroup(QStringLiteral("databases"));
    settings->beginWriteArray(QStringLiteral("settings"), 2);
    settings->setArrayIndex(1);
    settings->setValue(QStringLiteral("number"), 2);
    settings->setValue(QStringLiteral("name"), QStringLiteral("Toinen Oy"));
    settings->setValue(QStringLiteral("filename"), fixture.company()->folder() + QStringLiteral("/toinen.sqlite"));
    settings->endArray();
    settings->endGroup();

    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    // One interest row from the first company's invoice, to be cleared by the switch.
    click(window, "calculatePushButton");
    auto *interestView = child<QTableView>(window, "interestTableView");
    QCOMPARE(interestView->model()->rowCount(), 1);

    // In the company picker, the handler makes current the row whose column 0 reads "2" and
    // presses open.
    m_answerer->queueHandler([](QWidget *modal) {
        auto *view = modal->findChild<QTableView *>(QStringLiteral("tableView"));
        QVERIFY(view);
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            if (view->model()->index(row, 0).data().toString() == QLatin1String("2"))
                view->setCurrentIndex(view->model()->index(row, 0));
        }
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("openPushButton")), Qt::LeftButton);
    });
    QTest::keyClick(window, Qt::Key_F10);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    // After the switch the registry uses company 2. The interest table is empty with no customer,
    // and both interest buttons are disabled.
    QCOMPARE(fixture.registry()->databaseNumber(), 2);
    QCOMPARE(interestView->model()->rowCount(), 0);
    QCOMPARE(model->interestTableModel()->customerId(), -1);
    QVERIFY(!child<QPushButton>(window, "createInterestInvoicePushButton")->isEnabled());
    QVERIFY(!child<QPushButton>(window, "addInterestRowsPushButton")->isEnabled());
}


void TestMainWindowPayments::unsavedEditNotDropped_data()
{
    addBackends();
    QTest::addColumn<bool>("reload");
    // Two rows per backend: the reload question is answered No, keeping the edit, or Yes, loading
    // the stored invoice.
    for (const QString backend : {"sqlite", "postgresql"}) {
        QTest::newRow(qPrintable(backend + " keep the edit")) << backend << false;
        QTest::newRow(qPrintable(backend + " load the stored invoice")) << backend << true;
    }
}

// A payment stored while the reference number dialog is open, over an edit
// not yet saved: the window asks before it reads the invoice again, and
// keeping the edit still keeps the payment.
void TestMainWindowPayments::unsavedEditNotDropped()
{
    QFETCH(QString, backend);
    QFETCH(bool, reload);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    const QDate dueDate = QDate::currentDate().addDays(-3);
    const int invoiceId = openOverdueInvoice(fixture, backend, dueDate);
    QVERIFY(invoiceId >= 0);
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // F6 starts editing, and the seller reference is typed but not saved.
    QTest::keyClick(window, Qt::Key_F6);
    auto *sellerRef = child<QLineEdit>(window, "sellerRefLineEdit");
    sellerRef->setFocus();
    QTest::keyClicks(sellerRef, QStringLiteral("Myyja"));

    // The answer is queued for the question asked after the dialog closes. The handler stores the
    // payment while the Ctrl+L dialog is open, then rejects the dialog.
    m_answerer->queueAnswer(reload ? QMessageBox::Yes : QMessageBox::No);
    m_answerer->queueHandler([&](QWidget *modal) {
        QVERIFY(storePaymentElsewhere(fixture, invoiceId, dueDate));
        qobject_cast<QDialog *>(modal)->reject();
    });
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(m_answerer->texts(),
             QStringList{"Lasku 1 on muuttunut tietokannassa. Haluatko ladata tallennetun laskun? Tekemäsi "
                         "tallentamattomat muutokset menetetään."});
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Question);
    m_answerer->clear();
    // Either answer leaves edit mode on. With Yes the stored invoice replaces the typed text and
    // shows the new payment; with No the typed text stays and the payment table stays empty.
    QVERIFY(model->isEditable());
    QCOMPARE(sellerRef->text(), reload ? QString() : QStringLiteral("Myyja"));
    QCOMPARE(model->paymentTableModel()->rowCount(), reload ? 1 : 0);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Saving must keep the stored payment and the zero balance even when the form showed no
    // payment. The stored seller reference follows the answer given.
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    QCOMPARE(StoredInvoices::balance(fixture.registry(), invoiceId), 0);
    QCOMPARE(StoredInvoices::paymentCount(fixture.registry(), invoiceId), 1);
    QCOMPARE(child<QLabel>(window, "balanceLabel")->text(), QStringLiteral("0,00"));
    const std::unique_ptr<Query> query(fixture.registry()->database()->query());
    Invoice stored;
    QVERIFY(StoredInvoices::fetch(query.get(), invoiceId, &stored));
    QCOMPARE(stored.sellerRef, reload ? QString() : QStringLiteral("Myyja"));
}

QTEST_MAIN(TestMainWindowPayments)
#include "tst_mainwindowpayments.moc"
