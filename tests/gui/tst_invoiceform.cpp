/*
 * Exercises the main window's invoice form on a seeded company database through keys, mouse clicks
 * and direct model calls, then reads the database back through Query to see what a save stored.
 * openCompany seeds one customer, two products and stored invoice 7 through a short-lived
 * MainModel. It then opens the company in a fresh MainWindow, which shows invoice 7 read-only;
 * every test starts from there. A ModalAnswerer, recreated for each test, answers each box with No
 * and keeps its text, so messages() tells which refusal appeared, or none. Row prices and
 * quantities carry four decimals (3 is stored as 30000, 15,50 as 155000), while invoice totals and
 * balances are in cents (403,00 is 40300).
 */
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "core/payment.h"
#include "core/product.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "gui/main/paymenttablemodel.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The invoice form of the main window on a real company database: loading,
// the checks before a save, edit mode, the price-entry mode and a whole edit
// cycle typed and clicked as a user would.
class TestInvoiceForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void editCycleByKeysAndMouse_data();
    void editCycleByKeysAndMouse();
    void f6StoresCellsBeingTyped();
    void refusedSaveLeavesDatabaseUnchanged_data();
    void refusedSaveLeavesDatabaseUnchanged();
    void editModeAndEmptyInvoice();
    void everyNewInvoiceCommand();
    void priceEntryMode();
    void tooLargeAmountIsReported();

private:
    // A company with a customer, the products "10" (100,00 without VAT) and
    // "20" (12,40 with VAT), both at 24 %, and the stored invoice number 7,
    // opened in a window.
    struct Fixture
    {
        std::unique_ptr<TestCompany> company;
        std::unique_ptr<Registry> registry;
        // Declared after registry, so it is destroyed before the registry it works through; the
        // company is destroyed last.
        std::unique_ptr<MainWindow> window;
        // Id of the seeded customer; -1 until addCustomer succeeds.
        int customerId = -1;
    };
    // Returns false at the first failing step, after logging the query error or the texts of the
    // boxes; the fixture may then be partly filled.
    bool openCompany(Fixture &fixture, const QString &backend);
    template<typename T>
    static T *child(QWidget *window, const char *name)
    {
        // Null when no child of that type has that object name.
        return window->findChild<T *>(QLatin1String(name));
    }
    // Clicks the cell, types the text into the editor that the first key
    // opens, and commits it with Return.
    static void typeIntoCell(QTableView *view, int row, int column, const QString &text);
    static void typeIntoField(QLineEdit *field, const QString &text);
    static int storedInvoiceCount(Registry *registry);
    static int storedRowCount(Registry *registry);
    // Empty when no box was shown.
    QString messages() const { return m_answerer->texts().join(QLatin1Char('\n')); }

    // Any box the window shows is answered "No" (or OK) and its text kept.
    std::unique_ptr<ModalAnswerer> m_answerer;
};

void TestInvoiceForm::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestInvoiceForm::init()
{
    // Created before openCompany, so boxes raised while the window opens the company are answered
    // too.
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestInvoiceForm::cleanup()
{
    m_answerer.reset();
}

bool TestInvoiceForm::openCompany(Fixture &fixture, const QString &backend)
{
    fixture.company = std::make_unique<TestCompany>(backend);
    fixture.registry = std::make_unique<Registry>();
    {
        // The seeding model is gone before the window is built on the same registry.
        MainModel seeder(fixture.registry.get());
        if (!fixture.company->open(fixture.registry.get(), &seeder))
            return false;
        const std::unique_ptr<Query> query(fixture.registry->database()->query());
        fixture.customerId = TestCompany::addCustomer(query.get(), QStringLiteral("Asiakas Oy"));
        Product service;
        service.number = QStringLiteral("10");
        service.name = QStringLiteral("Konsultointi");
        service.unitCode = QStringLiteral("h");
        // 100,00 in four-decimal units; at 2400, meaning 24 %, the price with VAT is 124,00.
        service.setAmountVatExcluded(1000000);
        service.vatRate = 2400;
        Product goods;
        goods.number = QStringLiteral("20");
        goods.name = QStringLiteral("Tarvike");
        goods.unitCode = QStringLiteral("kpl");
        // 12,40 with VAT included.
        goods.setAmountVatIncluded(124000);
        goods.vatRate = 2400;
        const QDate date(2024, 3, 1);
        if (fixture.customerId < 0 || !query->saveProduct(&service) || !query->saveProduct(&goods)
            || TestCompany::addInvoice(query.get(), 7, fixture.customerId, date, date.addDays(14), 0, 0) < 0) {
            qWarning().noquote() << query->lastError();
            return false;
        }
    }
    fixture.window = std::make_unique<MainWindow>(fixture.registry.get());
    // A failed open logs the texts of any boxes the answerer caught.
    if (!fixture.window->openDatabase(1)) {
        qWarning().noquote() << m_answerer->texts();
        return false;
    }
    return true;
}

void TestInvoiceForm::typeIntoCell(QTableView *view, int row, int column, const QString &text)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    QCOMPARE(view->currentIndex(), index);
    // toLatin1 turns the first character into the key code that opens the editor, which suits the
    // digit texts typed here.
    QTest::keyClick(view, text.at(0).toLatin1());
    QWidget *editor = QApplication::focusWidget();
    // The focused widget must be an editor inside the view, proving the key opened one.
    QVERIFY(editor && editor != view && view->isAncestorOf(editor));
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits and closes its editor through the event loop;
    // Return also walks on to the next cell and opens its editor, which
    // Escape closes unchanged.
    QTRY_VERIFY(!editor->isVisible() || QApplication::focusWidget() != editor);
    QWidget *next = QApplication::focusWidget();
    if (next && next != view && view->isAncestorOf(next))
        QTest::keyClick(next, Qt::Key_Escape);
    // Waits until focus is back on the view, so the next call's click starts with no editor open.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view));
}

void TestInvoiceForm::typeIntoField(QLineEdit *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    // Tab moves focus out of the field, ending the edit as a user would.
    QTest::keyClick(field, Qt::Key_Tab);
}

int TestInvoiceForm::storedInvoiceCount(Registry *registry)
{
    const std::unique_ptr<Query> query(registry->database()->query());
    InvoiceCriteria criteria;
    criteria.clear();
    if (!query->fetchInvoiceSummaries(&criteria))
        return -1;
    int count = 0;
    // With the cleared criteria the seeded invoice 7 is counted too, so a fresh fixture gives 1.
    while (query->next())
        ++count;
    return count;
}

int TestInvoiceForm::storedRowCount(Registry *registry)
{
    const std::unique_ptr<Query> query(registry->database()->query());
    InvoiceCriteria criteria;
    criteria.clear();
    if (!query->fetchInvoiceItems(&criteria))
        return -1;
    // The seeded invoice has no rows, so a fresh fixture gives 0.
    int count = 0;
    while (query->next())
        ++count;
    return count;
}

void TestInvoiceForm::editCycleByKeysAndMouse_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestInvoiceForm::editCycleByKeysAndMouse()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Fixture fixture;
    QVERIFY2(openCompany(fixture, backend), qPrintable(messages()));
    MainWindow *window = fixture.window.get();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *rows = child<QTableView>(window, "invoiceItemTableView");
    auto *totalLabel = child<QLabel>(window, "totalAmountLabel");

    // The stored invoice opens read-only; F7 makes a new one to edit.
    QCOMPARE(model->invoice()->number, 7);
    QVERIFY(!model->isEditable());
    // F7 opens invoice 8, the number after stored 7, not yet stored (id -1).
    QTest::keyClick(window, Qt::Key_F7);
    QCOMPARE(model->invoice()->number, 8);
    QCOMPARE(model->invoice()->id, -1);
    QVERIFY(model->isEditable());
    QVERIFY(child<QAction>(window, "actionEdit")->isChecked());
    QCOMPARE(child<QSpinBox>(window, "numberSpinBox")->value(), 8);

    // The customer picker's choice; it brings the first row.
    window->setCustomer(fixture.customerId);
    QCOMPARE(child<QLineEdit>(window, "nameLineEdit")->text(), QStringLiteral("Asiakas Oy"));
    QCOMPARE(rows->model()->rowCount(), 1);
    QCOMPARE(rows->currentIndex(), rows->model()->index(0, 0));

    // Columns used: 0 the product, 2 the quantity, 4 the unit price with VAT, 8 the row total.
    typeIntoCell(rows, 0, 0, QStringLiteral("10"));
    typeIntoCell(rows, 0, 2, QStringLiteral("3"));
    // F8 appends an empty row for the second product.
    QTest::keyClick(window, Qt::Key_F8);
    QCOMPARE(rows->model()->rowCount(), 2);
    typeIntoCell(rows, 1, 0, QStringLiteral("20"));
    typeIntoCell(rows, 1, 2, QStringLiteral("2"));
    // The typed 15,5 replaces product 20's price of 12,40 and shows with two decimals.
    typeIntoCell(rows, 1, 4, QStringLiteral("15,5"));
    QCOMPARE(rows->model()->index(0, 0).data().toString(), QStringLiteral("10 Konsultointi"));
    QCOMPARE(rows->model()->index(1, 4).data().toString(), QStringLiteral("15,50"));
    // 3 x 124,00 + 2 x 15,50
    QCOMPARE(totalLabel->text(), QStringLiteral("403,00"));
    // 24 % VAT held in prices that include it: 372,00 × 24/124 = 72,00, plus 31,00 × 24/124 =
    // 6,00.
    QCOMPARE(child<QLabel>(window, "vatTotalLabel")->text(), QStringLiteral("78,00"));

    // The surrounding spaces are trimmed on save, as the stored paymentTerms shows.
    typeIntoField(child<QLineEdit>(window, "paymentTermsLineEdit"), QStringLiteral(" 14 pv netto "));
    typeIntoField(child<QLineEdit>(window, "buyerRefLineEdit"), QStringLiteral("Tilaus 42"));
    // Eight digits typed as day, month and year come out as the formatted date checked next.
    typeIntoField(child<QLineEdit>(window, "deliveryDateLineEdit"), QStringLiteral("01022025"));
    QCOMPARE(child<QLineEdit>(window, "deliveryDateLineEdit")->text(), QStringLiteral("1.2.2025"));

    // F6 leaves edit mode, which stores the invoice.
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(messages()));
    QVERIFY(!model->isEditable());
    QVERIFY(!child<QAction>(window, "actionEditButton")->isChecked());
    const int id = model->invoice()->id;
    QVERIFY(id >= 0);
    // The new invoice comes second in the list, at index 1, after invoice 7.
    QCOMPARE(model->invoiceIndex(), 1);
    QCOMPARE(child<QLabel>(window, "positionLabel")->text(), QStringLiteral("Lasku 2 / 2"));

    {
        const std::unique_ptr<Query> query(fixture.registry->database()->query());
        QVERIFY(query->fetchInvoiceDetails(id));
        QVERIFY(query->next());
        Invoice stored;
        query->invoiceDetails(&stored);
        QCOMPARE(stored.number, 8);
        QCOMPARE(stored.customerId, fixture.customerId);
        QCOMPARE(stored.paymentTerms, QStringLiteral("14 pv netto"));
        QCOMPARE(stored.buyerRef, QStringLiteral("Tilaus 42"));
        QCOMPARE(stored.deliveryDate, QDate(2025, 2, 1));
        QCOMPARE(stored.totalAmount, 40300);
        QCOMPARE(stored.balance, 40300);
        QVERIFY(query->fetchInvoiceItems(id));
        QList<QStringList> storedRows;
        while (query->next()) {
            InvoiceItem item;
            query->invoiceItem(&item);
            storedRows << QStringList{item.productNumber, QString::number(item.quantity),
                                      QString::number(item.amount), QString::number(item.vatExcluded),
                                      QString::number(item.rowNumber)};
        }
        // Product 10 keeps its VAT-excluded price (flag 1) and product 20 the typed VAT-included
        // 15,50 (flag 0); rows are numbered 0 and 1 in order.
        QCOMPARE(storedRows, (QList<QStringList>{{"10", "30000", "1000000", "1", "0"},
                                                 {"20", "20000", "155000", "0", "1"}}));
    }

    // Open the company again: the form shows the same invoice.
    QVERIFY2(window->openDatabase(1), qPrintable(messages()));
    QCOMPARE(model->invoice()->id, id);
    QCOMPARE(child<QSpinBox>(window, "numberSpinBox")->value(), 8);
    QCOMPARE(child<QLineEdit>(window, "nameLineEdit")->text(), QStringLiteral("Asiakas Oy"));
    QCOMPARE(child<QLineEdit>(window, "paymentTermsLineEdit")->text(), QStringLiteral("14 pv netto"));
    QCOMPARE(child<QLineEdit>(window, "buyerRefLineEdit")->text(), QStringLiteral("Tilaus 42"));
    QCOMPARE(child<QLineEdit>(window, "deliveryDateLineEdit")->text(), QStringLiteral("1.2.2025"));
    QCOMPARE(totalLabel->text(), QStringLiteral("403,00"));
    QCOMPARE(child<QLabel>(window, "vatTotalLabel")->text(), QStringLiteral("78,00"));
    QCOMPARE(child<QLabel>(window, "balanceLabel")->text(), QStringLiteral("403,00"));
    QCOMPARE(rows->model()->rowCount(), 2);
    QCOMPARE(rows->model()->index(0, 2).data().toString(), QStringLiteral("3"));
    // Product 10's 100,00 without VAT shows as 124,00 in the VAT-included mode.
    QCOMPARE(rows->model()->index(0, 4).data().toString(), QStringLiteral("124,00"));
    QCOMPARE(rows->model()->index(1, 0).data().toString(), QStringLiteral("20 Tarvike"));
    // Row total 2 × 15,50 = 31,00.
    QCOMPARE(rows->model()->index(1, 8).data().toString(), QStringLiteral("31,00"));
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(messages()));
}

void TestInvoiceForm::f6StoresCellsBeingTyped()
{
    Fixture fixture;
    QVERIFY2(openCompany(fixture, QStringLiteral("sqlite")), qPrintable(messages()));
    MainWindow *window = fixture.window.get();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *rows = child<QTableView>(window, "invoiceItemTableView");
    auto *payments = child<QTableView>(window, "paymentTableView");
    QTest::keyClick(window, Qt::Key_F7);
    window->setCustomer(fixture.customerId);
    typeIntoCell(rows, 0, 0, QStringLiteral("10"));

    // The quantity is typed, and F6 pressed before Return or a click
    // leaves the cell.
    const QModelIndex quantity = rows->model()->index(0, 2);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualRect(quantity).center());
    QTest::keyClick(rows, Qt::Key_4);
    // The view still holds a widget on the cell when F6 comes.
    QVERIFY(rows->indexWidget(quantity));
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(messages()));
    QVERIFY(!model->isEditable());
    const int id = model->invoice()->id;
    QVERIFY(id >= 0);
    {
        const std::unique_ptr<Query> query(fixture.registry->database()->query());
        const QList<InvoiceItem> items = StoredInvoices::items(query.get(), id);
        QCOMPARE(items.size(), 1);
        // 4 in four-decimal units: the quantity still being typed was stored.
        QCOMPARE(items.first().quantity, 40000);
    }
    // 4 x 124,00; the read-only rows keep no editor that would take keys.
    QCOMPARE(StoredInvoices::balance(fixture.registry.get(), id), 49600);
    QVERIFY(!rows->indexWidget(rows->currentIndex()));

    // So does a payment's amount.
    QTest::mouseClick(child<QPushButton>(window, "addPaymentPushButton"), Qt::LeftButton);
    QVERIFY(model->isEditable());
    // 50 is typed into the new payment's amount without a commit; the balance becomes 496,00 −
    // 50,00 = 446,00.
    QTest::keyClick(payments, Qt::Key_5);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0"));
    QVERIFY(payments->indexWidget(payments->currentIndex()));
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(messages()));
    QCOMPARE(StoredInvoices::paymentCount(fixture.registry.get(), id), 1);
    QCOMPARE(StoredInvoices::balance(fixture.registry.get(), id), 44600);
    QCOMPARE(child<QLabel>(window, "balanceLabel")->text(), QStringLiteral("446,00"));
}

void TestInvoiceForm::refusedSaveLeavesDatabaseUnchanged_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<QString>("message");

    // Each case names one way to break an otherwise valid invoice and the exact box text expected;
    // an empty text means the save must succeed.
    const QList<QPair<QString, QString>> cases{
        {"no customer", "Valitse laskun saaja ennen tallentamista."},
        {"number in use", "Laskun numero 7 on jo käytössä."},
        {"total 1 000 000,00", "Laskun loppusumma ei saa ylittää 999 999,99."},
        {"delivery date abc", "Toimituspäivämäärä on virheellinen."},
        {"row without product", "Valitse tuote riville 2 ennen laskun tallentamista."},
        {"payment without date", "Syötä maksusuorituksen päivämäärä ennen laskun tallentamista."},
        {"total 999 999,99", ""},
    };
    // Every case runs on both backends, named "backend: case".
    for (const char *backend : {"sqlite", "postgresql"}) {
        for (const auto &entry : cases) {
            QTest::addRow("%s: %s", backend, qPrintable(entry.first))
                << QString::fromLatin1(backend) << entry.first << entry.second;
        }
    }
}

void TestInvoiceForm::refusedSaveLeavesDatabaseUnchanged()
{
    QFETCH(QString, backend);
    QFETCH(QString, breakage);
    QFETCH(QString, message);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Fixture fixture;
    QVERIFY2(openCompany(fixture, backend), qPrintable(messages()));
    MainWindow *window = fixture.window.get();
    MainModel *model = window->mainModel();
    InvoiceItemTableModel *items = model->invoiceItemTableModel();

    window->createInvoice();
    window->setCustomer(fixture.customerId);
    // setData on the model bypasses the view; product 20 at quantity 2 makes a valid invoice
    // before any breakage.
    QVERIFY(items->setData(items->index(0, 0), QStringLiteral("20")));
    QVERIFY(items->setData(items->index(0, 2), QStringLiteral("2")));

    if (breakage == QLatin1String("no customer")) {
        window->setCustomer(-1);
    } else if (breakage == QLatin1String("number in use")) {
        child<QSpinBox>(window, "numberSpinBox")->setValue(7);
    } else if (breakage.startsWith(QLatin1String("total"))) {
        // Two rows that together reach the limit, or one cent past it.
        const bool past = breakage == QLatin1String("total 1 000 000,00");
        // Two rows of product 20 at quantity 1, priced 500000 and 499999,99, total 999 999,99;
        // pricing the second at 500000 gives 1 000 000,00, one cent over.
        QVERIFY(items->setData(items->index(0, 2), QStringLiteral("1")));
        QVERIFY(items->setData(items->index(0, 4), QStringLiteral("500000")));
        items->insertRow(1);
        QVERIFY(items->setData(items->index(1, 0), QStringLiteral("20")));
        QVERIFY(items->setData(items->index(1, 2), QStringLiteral("1")));
        QVERIFY(items->setData(items->index(1, 4), past ? QStringLiteral("500000") : QStringLiteral("499999,99")));
    } else if (breakage == QLatin1String("delivery date abc")) {
        child<QLineEdit>(window, "deliveryDateLineEdit")->setText(QStringLiteral("abc"));
    } else if (breakage == QLatin1String("row without product")) {
        // This text-only row sits at index 1 and is reported as row 2, since the message counts
        // from one.
        items->insertRow(1);
        QVERIFY(items->setData(items->index(1, 1), QStringLiteral("Pelkkä teksti")));
        // An empty row is dropped before the check.
        items->insertRow(2);
    } else if (breakage == QLatin1String("payment without date")) {
        PaymentTableModel *payments = model->paymentTableModel();
        payments->insertRow(0);
        // A payment of 100 with a null date.
        payments->setPayment(0, QDate(), -1, 100);
    }

    const bool expectSaved = message.isEmpty();
    QCOMPARE(window->saveInvoice(), expectSaved);
    QCOMPARE(messages(), message);
    // A refused save leaves only the seeded invoice and no rows; an accepted one adds the invoice
    // and its two rows.
    QCOMPARE(storedInvoiceCount(fixture.registry.get()), expectSaved ? 2 : 1);
    QCOMPARE(storedRowCount(fixture.registry.get()), expectSaved ? 2 : 0);
    if (expectSaved)
        QCOMPARE(model->invoice()->totalAmount, 99999999);
    else
        QCOMPARE(model->invoice()->id, -1);
}

void TestInvoiceForm::editModeAndEmptyInvoice()
{
    Fixture fixture;
    QVERIFY2(openCompany(fixture, QStringLiteral("sqlite")), qPrintable(messages()));
    MainWindow *window = fixture.window.get();
    MainModel *model = window->mainModel();
    auto *edit = child<QAction>(window, "actionEdit");
    auto *editButton = child<QAction>(window, "actionEditButton");
    const int storedId = model->invoice()->id;

    // Switching edit mode on remembers the invoice, so that it opens
    // editable when the user comes back to it.
    QVERIFY(!edit->isChecked());
    editButton->trigger();
    QVERIFY(model->isEditable());
    QVERIFY(edit->isChecked());
    // lastInvoiceId holds the edited invoice's id while edit mode is on, and -1 once it is left.
    QCOMPARE(model->lastInvoiceId(), storedId);
    QVERIFY(!child<QLineEdit>(window, "paymentTermsLineEdit")->isReadOnly());

    // A failing check keeps edit mode on and both actions checked.
    child<QSpinBox>(window, "numberSpinBox")->setValue(9);
    window->setCustomer(-1);
    // The trigger that leaves edit mode runs the save checks; with no customer the save is
    // refused.
    edit->trigger();
    QCOMPARE(messages(), QStringLiteral("Valitse laskun saaja ennen tallentamista."));
    QVERIFY(model->isEditable());
    QVERIFY(edit->isChecked());
    QVERIFY(editButton->isChecked());
    // The accepted number stays on the record although a later check refused.
    QCOMPARE(model->invoice()->number, 9);

    window->setCustomer(fixture.customerId);
    edit->trigger();
    QVERIFY(!model->isEditable());
    QVERIFY(!editButton->isChecked());
    QCOMPARE(model->lastInvoiceId(), -1);
    QVERIFY(child<QLineEdit>(window, "paymentTermsLineEdit")->isReadOnly());

    // A new invoice that nobody touched is not stored.
    m_answerer->clear();
    window->createInvoice();
    QVERIFY(window->isInvoiceEmpty());
    // Returns true without storing: the count stays at the one seeded invoice.
    QVERIFY(window->saveInvoice());
    QCOMPARE(storedInvoiceCount(fixture.registry.get()), 1);
    QVERIFY(m_answerer->texts().isEmpty());
}

void TestInvoiceForm::everyNewInvoiceCommand()
{
    Fixture fixture;
    QVERIFY2(openCompany(fixture, QStringLiteral("sqlite")), qPrintable(messages()));
    MainWindow *window = fixture.window.get();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *toolBar = child<QToolBar>(window, "toolBar");
    // widgetForAction finds the toolbar's button for the action; qobject_cast gives null if it is
    // another kind of widget.
    auto *newButton = qobject_cast<QToolButton *>(
        toolBar->widgetForAction(child<QAction>(window, "actionNewInvoiceButton")));
    QVERIFY(newButton);
    QCOMPARE(newButton->text(), QStringLiteral("Uusi"));

    const QList<std::function<void()>> commands{
        [&] { QTest::keyClick(window, Qt::Key_F7); },
        [&] { QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier); },
        [&] { child<QAction>(window, "actionNewInvoice")->trigger(); },
        [&] { QTest::mouseClick(newButton, Qt::LeftButton); },
    };
    for (int i = 0; i < commands.size(); ++i) {
        // Leave a stored invoice each time, so that every command is seen.
        window->goToInvoice(0);
        QVERIFY(!model->isEditable());
        commands.at(i)();
        QVERIFY2(model->invoice()->id == -1 && model->isEditable(), qPrintable(QString::number(i)));
        // Number 8 in each round, because the untouched new invoices of earlier rounds were never
        // stored.
        QCOMPARE(model->invoice()->number, 8);
        // Every command leaves focus in the customer name field.
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(window, "nameLineEdit"));
    }
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(messages()));
}

void TestInvoiceForm::priceEntryMode()
{
    Fixture fixture;
    QVERIFY2(openCompany(fixture, QStringLiteral("sqlite")), qPrintable(messages()));
    MainWindow *window = fixture.window.get();
    InvoiceItemTableModel *items = window->mainModel()->invoiceItemTableModel();
    auto *included = child<QAction>(window, "actionVatIncluded");
    auto *excluded = child<QAction>(window, "actionVatExcluded");
    // Entry with VAT included is the default for a new company.
    QVERIFY(included->isChecked());
    QVERIFY(!excluded->isChecked());

    excluded->trigger();
    QVERIFY(!items->isVatIncluded());
    QVERIFY(!included->isChecked());
    QVERIFY(excluded->isChecked());
    // The choice is written to the settings property at once.
    QCOMPARE(fixture.registry->settings()->property(QStringLiteral("settings/vatIncluded")).toBool(), false);
    // Triggering the checked entry again keeps it checked.
    excluded->trigger();
    QVERIFY(excluded->isChecked());

    // The mode is stored in the company's settings record.
    QVERIFY(window->openDatabase(1));
    QVERIFY(!items->isVatIncluded());
    QVERIFY(excluded->isChecked());
    included->trigger();
    QVERIFY(items->isVatIncluded());
    // Reopening shows that switching back is stored too.
    QVERIFY(window->openDatabase(1));
    QVERIFY(items->isVatIncluded());
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(messages()));
}

void TestInvoiceForm::tooLargeAmountIsReported()
{
    Fixture fixture;
    QVERIFY2(openCompany(fixture, QStringLiteral("sqlite")), qPrintable(messages()));
    MainWindow *window = fixture.window.get();
    InvoiceItemTableModel *items = window->mainModel()->invoiceItemTableModel();
    window->createInvoice();
    window->setCustomer(fixture.customerId);
    // 1 000 000,00 is past the 999 999,99 limit, so setData refuses it.
    QVERIFY(!items->setData(items->index(0, 4), QStringLiteral("1000000")));
    // The box comes once the refused edit has ended.
    QVERIFY(m_answerer->texts().isEmpty());
    // QTRY lets the event loop run until the box has been shown and its text recorded.
    QTRY_COMPARE(messages(), QStringLiteral("Laskurivin määrä, à-hinta tai summa ei saa ylittää 999 999,99."));
}

QTEST_MAIN(TestInvoiceForm)
#include "tst_invoiceform.moc"
