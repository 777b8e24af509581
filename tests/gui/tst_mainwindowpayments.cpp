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
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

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

private:
    template<typename T>
    static T *child(QWidget *window, const char *name)
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    static void addBackends();
    static void click(QWidget *window, const char *button);

    std::unique_ptr<ModalAnswerer> m_answerer;
};

void TestMainWindowPayments::initTestCase()
{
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

void TestMainWindowPayments::newPaymentDefaults_data()
{
    addBackends();
    // 0: the second account, 1: none set, 2: an id no account has.
    QTest::addColumn<int>("defaultAccount");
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
        invoiceId = TestCompany::addInvoice(query, 1, customerId, dueDate.addDays(-14), dueDate, 10000, 7000);
        // The row behind the total of 100,00, which a save computes again.
        InvoiceItem item;
        item.invoiceId = invoiceId;
        item.productNumber = QStringLiteral("1");
        item.productName = QStringLiteral("Työ");
        item.text = QStringLiteral("");
        item.unitCode = QStringLiteral("h");
        item.quantity = 10000;
        item.setAmountVatIncluded(1000000);
        item.vatRate = 0;
        return accountId >= 0 && query->saveInvoiceItem(&item)
               && TestCompany::addPayment(query, invoiceId, dueDate.addDays(-5), 3000) >= 0;
    }));
    const QVariant setting = defaultAccount == 0 ? QVariant(accountId) : defaultAccount == 2 ? QVariant(9999) : QVariant();
    if (setting.isValid())
        fixture.registry()->settings()->setProperty(QStringLiteral("settings/defaultBankAccount"), setting);
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    PaymentTableModel *payments = model->paymentTableModel();
    auto *view = child<QTableView>(window, "paymentTableView");
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(!model->isEditable());
    QCOMPARE(child<QLabel>(window, "balanceLabel")->text(), QStringLiteral("70,00"));

    click(window, "addPaymentPushButton");
    QVERIFY(model->isEditable());
    QCOMPARE(payments->rowCount(), 2);
    const Payment *payment = payments->payment(1);
    QCOMPARE(payment->date, dueDate);
    QCOMPARE(payment->amount, 7000);
    QCOMPARE(payment->bankAccountId, defaultAccount == 0 ? accountId : -1);
    QCOMPARE(view->model()->index(1, 1).data().toString(),
             defaultAccount == 0 ? QStringLiteral("Nordea") : QString());
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{payments->index(1, 2)});
    QCOMPARE(view->currentIndex(), payments->index(1, 2));
    QCOMPARE(child<QLabel>(window, "balanceLabel")->text(), QStringLiteral("0,00"));

    // Stored with the invoice when edit mode ends; removing the first
    // payment opens the balance again.
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    {
        const std::unique_ptr<Query> query(fixture.registry()->database()->query());
        QVERIFY(query->fetchPayments(invoiceId));
        int count = 0;
        while (query->next())
            ++count;
        QCOMPARE(count, 2);
    }
    view->selectionModel()->setCurrentIndex(payments->index(0, 0), QItemSelectionModel::ClearAndSelect);
    click(window, "removePaymentPushButton");
    QVERIFY(model->isEditable());
    QCOMPARE(payments->rowCount(), 1);
    QCOMPARE(child<QLabel>(window, "balanceLabel")->text(), QStringLiteral("30,00"));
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
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    QVERIFY(child<QWidget>(window, "interestInvoiceDockWidget")->isVisible());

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
    QVERIFY(m_answerer->texts().isEmpty());

    // Another customer's invoice asks first; No leaves the table alone.
    QTest::keyClick(window, Qt::Key_PageDown);
    QCOMPARE(model->invoice()->number, 12);
    click(window, "calculatePushButton");
    QCOMPARE(m_answerer->texts(),
             QStringList{"Viivästyskoron laskennassa on jo asiakkaan Asiakas A korko. Haluatko lisätä asiakkaan "
                         "Asiakas B koron?"});
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Question);
    QCOMPARE(interest->rowCount(), 2);
    QCOMPARE(interest->customerId(), customerA);
    m_answerer->clear();
    // The closed message box leaves no active window offscreen.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Rows added to invoice 11: its own interest reads "Viivästyskorko".
    QTest::keyClick(window, Qt::Key_PageUp);
    QCOMPARE(model->invoice()->number, 11);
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
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));

    bool found = false;
    const QString productNumber =
        fixture.registry()->settings()->property(QStringLiteral("settings/productForInterestOnArrears")).toString();
    QVERIFY(fixture.registry()->productByNumber(productNumber, found) && found);
    QCOMPARE(fixture.storedInvoiceNumbers(), (QList<int>{10, 11, 12, 13}));
    const std::unique_ptr<Query> query(fixture.registry()->database()->query());
    QVERIFY(query->fetchInvoiceItems(created->id));
    QList<std::tuple<QString, QString, long long, long long, int>> stored;
    while (query->next()) {
        InvoiceItem item;
        query->invoiceItem(&item);
        stored << std::make_tuple(item.productNumber, item.text, item.quantity, item.amountVatIncluded(), item.vatRate);
    }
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
    view->selectRow(0);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(model->interestTableModel()->rowCount(), 1);
    QVERIFY(create->isEnabled());
    child<QAction>(window, "actionClearInterestRows")->trigger();
    QCOMPARE(model->interestTableModel()->rowCount(), 0);
    QVERIFY(create->isEnabled() && add->isEnabled());
    window->calculateInterestOnArrears();
    view->selectRow(0);
    child<QAction>(window, "actionRemoveInterestRow")->trigger();
    QVERIFY(!create->isEnabled() && !add->isEnabled());
}

QTEST_MAIN(TestMainWindowPayments)
#include "tst_mainwindowpayments.moc"
