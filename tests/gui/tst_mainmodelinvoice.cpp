/*
 * Drives MainModel through the edited invoice's life on each database backend. A Fixture opens a
 * fresh company with one customer and product T1. Each test then edits the invoice through the row
 * and payment table models, saves or removes it, and checks the result by reading the database
 * back through separate Query objects. QAbstractItemModelTester watches the row and payment models
 * for the whole test, so a broken model signal fails the test as well. Stored quantities come back
 * scaled by 10000 and amounts are in cents: one and two units of T1 store 10000 and 20000 and
 * total 3720, while the interest test needs no database and works only on the editor's invoice and
 * payments.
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
#include "gui/main/interestonarrearstablemodel.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/invoicetablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/paymenttablemodel.h"
#include "gui/widgets/attributetablemodel.h"
#include "print/invoiceprintmodel.h"
#include "tests/gui/support/storedinvoices.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/testenvironment.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <memory>

// Payments as (days after the due date, amount in cents).
using DatedAmounts = QList<QPair<int, int>>;
// Registers the list type so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(DatedAmounts)

// The main model's operations on the edited invoice: saving with rows and
// payments in one transaction (and again after a rollback), removing,
// number checks, reference numbers, interest and the settings record.
class TestMainModelInvoice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saveNewThenStored_data();
    void saveNewThenStored();
    void rolledBackSaveInsertsAgain_data();
    void rolledBackSaveInsertsAgain();
    void removeInvoice_data();
    void removeInvoice();
    void numberTakenMeanwhile_data();
    void numberTakenMeanwhile();
    void referenceNumberAndSettings_data();
    void referenceNumberAndSettings();
    void interestOnArrears_data();
    void interestOnArrears();
    void attributesReachThePrintModel_data();
    void attributesReachThePrintModel();

private:
    // Members are destroyed in reverse order, so the two testers go before the model they watch,
    // the model before the registry it was built on, and the company last.
    struct Fixture
    {
        std::unique_ptr<TestCompany> company;
        std::unique_ptr<Registry> registry;
        std::unique_ptr<MainModel> model;
        std::unique_ptr<QAbstractItemModelTester> itemTester;
        std::unique_ptr<QAbstractItemModelTester> paymentTester;
        // Stays -1 until openCompany has added the customer; a negative value there makes
        // openCompany fail.
        int customerId = -1;
    };
    // An open company with one customer and the product "T1" (12,40 with
    // 24 % VAT); the row and payment models are watched from the start.
    bool openCompany(Fixture &fixture);
    void addBackends();
    // Appends a row of product T1 through the model's own edits.
    static void addRow(InvoiceItemTableModel *items, const QString &quantity);
    static void addPayment(PaymentTableModel *payments, const QDate &date, int amount);
    // Stored rows of all invoices as (invoice id, row number, quantity).
    static QList<QList<long long>> storedRows(Registry *registry);
    static int storedInvoiceCount(Registry *registry);
};

void TestMainModelInvoice::initTestCase()
{
    // The Finnish locale gives the decimal comma that the list check expects, so a total of 2480
    // cents shows as "24,80".
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestMainModelInvoice::addBackends()
{
    // Every test whose _data function calls this runs once per backend; the postgresql row is
    // guarded by REQUIRE_POSTGRESQL at the start of the test.
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

bool TestMainModelInvoice::openCompany(Fixture &fixture)
{
    QFETCH(QString, backend);
    fixture.company = std::make_unique<TestCompany>(backend);
    fixture.registry = std::make_unique<Registry>();
    fixture.model = std::make_unique<MainModel>(fixture.registry.get());
    // The testers are attached before the company opens, so the resets and inserts made while
    // opening and fetching are checked too.
    fixture.itemTester = std::make_unique<QAbstractItemModelTester>(
        fixture.model->invoiceItemTableModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    fixture.paymentTester = std::make_unique<QAbstractItemModelTester>(
        fixture.model->paymentTableModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // On failure the fixture is left half built; callers wrap this call in QVERIFY and stop there.
    if (!fixture.company->open(fixture.registry.get(), fixture.model.get()))
        return false;

    const std::unique_ptr<Query> query(fixture.registry->database()->query());
    fixture.customerId = TestCompany::addCustomer(query.get(), QStringLiteral("Asiakas Oy"));
    Product product;
    product.number = QStringLiteral("T1");
    product.name = QStringLiteral("Tuote");
    product.unitCode = QStringLiteral("kpl");
    // Stored with two extra decimals: 124000 is the 12,40 of the header comment, which becomes
    // 1240 cents on the invoice.
    product.amount = 124000;
    // In hundredths of a percent, so 2400 is 24 %.
    product.vatRate = 2400;
    // Both the customer insert and the product save are checked here, and the query's last error
    // is printed if either fails.
    if (fixture.customerId < 0 || !query->saveProduct(&product)) {
        qWarning().noquote() << query->lastError();
        return false;
    }
    // Fetched last, after the customer and product are already in the database.
    return fixture.model->fetchData();
}

void TestMainModelInvoice::addRow(InvoiceItemTableModel *items, const QString &quantity)
{
    // The new row always goes at the end, so repeated calls keep the quantities in the order
    // given.
    const int row = items->rowCount();
    items->insertRow(row);
    // Column 0 takes the product number and column 2 the quantity, both as text, the way an editor
    // would enter them.
    QVERIFY(items->setData(items->index(row, 0), QStringLiteral("T1")));
    QVERIFY(items->setData(items->index(row, 2), quantity));
}

void TestMainModelInvoice::addPayment(PaymentTableModel *payments, const QDate &date, int amount)
{
    const int row = payments->rowCount();
    QVERIFY(payments->insertRow(row));
    // The payment is set on the new last row; a null date is accepted here and refused only when
    // the invoice is saved, which the rollback test relies on.
    payments->setPayment(row, date, -1, amount);
}

QList<QList<long long>> TestMainModelInvoice::storedRows(Registry *registry)
{
    QList<QList<long long>> rows;
    const std::unique_ptr<Query> query(registry->database()->query());
    InvoiceCriteria criteria;
    criteria.clear();
    // A query error gives an empty list, the same as a database with no rows, so only the warning
    // tells the two apart.
    if (!query->fetchInvoiceItems(&criteria)) {
        qWarning().noquote() << query->lastError();
        return rows;
    }
    while (query->next()) {
        InvoiceItem item;
        query->invoiceItem(&item);
        // Quantities are stored scaled: entering "1" yields 10000.
        rows << QList<long long>{item.invoiceId, item.rowNumber, item.quantity};
    }
    return rows;
}

int TestMainModelInvoice::storedInvoiceCount(Registry *registry)
{
    const std::unique_ptr<Query> query(registry->database()->query());
    InvoiceCriteria criteria;
    criteria.clear();
    // Returning -1 tells a failed query apart from an empty table, so comparisons against 0 or 1
    // fail on errors.
    if (!query->fetchInvoiceSummaries(&criteria))
        return -1;
    int count = 0;
    while (query->next())
        ++count;
    return count;
}

void TestMainModelInvoice::saveNewThenStored_data()
{
    addBackends();
}

void TestMainModelInvoice::saveNewThenStored()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Fixture fixture;
    QVERIFY(openCompany(fixture));
    MainModel *model = fixture.model.get();
    Registry *registry = fixture.registry.get();
    InvoiceItemTableModel *items = model->invoiceItemTableModel();

    // The first invoice of an empty database.
    QCOMPARE(model->createInvoice(), 0);
    QCOMPARE(model->invoice()->number, 1);
    // isValidNumber gives 1 while the number is free and 0 once a stored invoice holds it, as
    // checked after the save.
    QCOMPARE(model->isValidNumber(1), 1);
    model->invoice()->customerId = fixture.customerId;
    addRow(items, QStringLiteral("1"));
    addRow(items, QStringLiteral("2"));
    addPayment(model->paymentTableModel(), QDate::currentDate(), 1000);

    QVERIFY2(model->saveInvoice(), qPrintable(model->lastError()));
    const int id = model->invoice()->id;
    QVERIFY(id >= 0 && id != MainModel::noInvoiceId);
    // The total is three units of 1240 cents, 3720; the balance subtracts the 1000 payment, giving
    // 2720.
    QCOMPARE(model->invoice()->totalAmount, 3720);
    QCOMPARE(model->invoice()->balance, 2720);
    QCOMPARE(model->invoiceCount(), 1);
    QCOMPARE(model->invoiceIndex(), 0);
    QCOMPARE(model->lastInvoiceId(), id);
    QVERIFY(!items->isChanged());
    QCOMPARE(storedRows(registry),
             (QList<QList<long long>>{{id, 0, 10000}, {id, 1, 20000}}));
    QCOMPARE(StoredInvoices::paymentCount(registry, id), 1);
    QCOMPARE(model->isValidNumber(1), 0);
    QCOMPARE(model->isValidNumber(2), 1);

    // A stored invoice: the removed row is deleted before the others are
    // written with new row numbers; the list row follows the total.
    QVERIFY(items->removeRow(0));
    QVERIFY2(model->saveInvoice(), qPrintable(model->lastError()));
    QCOMPARE(model->invoice()->id, id);
    QCOMPARE(storedRows(registry), (QList<QList<long long>>{{id, 0, 20000}}));
    // Column 4 of the invoice list shows the new total of two units, 2480 cents.
    QCOMPARE(model->invoiceTableModel()->index(0, 4).data().toString(), QStringLiteral("24,80"));

    // What was saved is what comes back.
    model->setLastInvoiceId(-1);
    QVERIFY(model->goToInvoice(0));
    // A loaded invoice starts read-only, both in the main model and in its row model.
    QVERIFY(!model->isEditable());
    QVERIFY(!items->isEditable());
    QCOMPARE(items->rowCount(), 1);
    QCOMPARE(model->invoice()->customerId, fixture.customerId);
    QCOMPARE(model->invoice()->totalAmount, 2480);
    // The total of 2480 less the 1000 payment gives 1480, so the payment survived the second save.
    QCOMPARE(model->invoice()->balance, 1480);
}

void TestMainModelInvoice::rolledBackSaveInsertsAgain_data()
{
    addBackends();
}

void TestMainModelInvoice::rolledBackSaveInsertsAgain()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Fixture fixture;
    QVERIFY(openCompany(fixture));
    MainModel *model = fixture.model.get();
    Registry *registry = fixture.registry.get();
    InvoiceItemTableModel *items = model->invoiceItemTableModel();
    PaymentTableModel *payments = model->paymentTableModel();

    QCOMPARE(model->createInvoice(), 0);
    model->invoice()->customerId = fixture.customerId;
    addRow(items, QStringLiteral("1"));
    addRow(items, QStringLiteral("2"));
    // A payment without a date: the database refuses it after the invoice
    // and its rows went in, so the whole save is rolled back.
    addPayment(payments, QDate(), 500);
    QVERIFY(!model->saveInvoice());
    QVERIFY(!model->lastError().isEmpty());
    // After the rollback the invoice counts as new again, with no id and no list position, and
    // nothing of it remains in the database.
    QCOMPARE(model->invoice()->id, -1);
    QCOMPARE(model->invoiceIndex(), -1);
    QCOMPARE(storedInvoiceCount(registry), 0);
    QVERIFY(storedRows(registry).isEmpty());
    // The rows stay marked as changed, so the next save writes all of them again.
    QVERIFY(items->isChanged());

    // Only the refused payment is given a date before saving again.
    payments->payment(0)->date = QDate::currentDate();
    QVERIFY2(model->saveInvoice(), qPrintable(model->lastError()));
    const int id = model->invoice()->id;
    QCOMPARE(storedInvoiceCount(registry), 1);
    QCOMPARE(storedRows(registry), (QList<QList<long long>>{{id, 0, 10000}, {id, 1, 20000}}));
    QCOMPARE(StoredInvoices::paymentCount(registry, id), 1);

    // The same on a stored invoice: a new row, a stored row removed, and a
    // failing payment.
    addRow(items, QStringLiteral("3"));
    addRow(items, QStringLiteral("4"));
    QVERIFY(items->removeRow(0));
    addPayment(payments, QDate(), 500);
    QVERIFY(!model->saveInvoice());
    QCOMPARE(model->invoice()->id, id);
    // The database still holds exactly the rows from the first successful save.
    QCOMPARE(storedRows(registry), (QList<QList<long long>>{{id, 0, 10000}, {id, 1, 20000}}));

    // A row whose insert was rolled back and is then removed leaves nothing
    // to delete; the others are inserted anew, not updated.
    QVERIFY(items->removeRow(2));
    // Payment 1 is the one added without a date; payment 0 is already stored.
    payments->payment(1)->date = QDate::currentDate();
    QVERIFY2(model->saveInvoice(), qPrintable(model->lastError()));
    QCOMPARE(storedRows(registry), (QList<QList<long long>>{{id, 0, 20000}, {id, 1, 30000}}));
    // Two payments: the one from the first save and the one just dated.
    QCOMPARE(StoredInvoices::paymentCount(registry, id), 2);
    QCOMPARE(storedInvoiceCount(registry), 1);
}

void TestMainModelInvoice::numberTakenMeanwhile_data()
{
    addBackends();
}

void TestMainModelInvoice::numberTakenMeanwhile()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Fixture fixture;
    QVERIFY(openCompany(fixture));
    MainModel *model = fixture.model.get();
    Registry *registry = fixture.registry.get();

    QCOMPARE(model->createInvoice(), 0);
    QCOMPARE(model->invoice()->number, 1);
    model->invoice()->customerId = fixture.customerId;
    addRow(model->invoiceItemTableModel(), QStringLiteral("1"));

    // Another program stores invoice 1 while this one is being edited.
    {
        const std::unique_ptr<Query> query(registry->database()->query());
        Invoice other;
        other.customerId = fixture.customerId;
        other.number = 1;
        other.date = QDate::currentDate();
        other.dueDate = other.date;
        // The text fields are set to empty strings rather than left null.
        other.paymentTerms = other.delivery = other.buyerRef = other.sellerRef = QLatin1String("");
        other.referenceNumber = QStringLiteral("13");
        QVERIFY2(query->saveInvoice(&other), qPrintable(query->lastError()));
    }
    // The model checks the number again at save time, refuses, and writes neither the invoice nor
    // its row.
    QVERIFY(!model->saveInvoice());
    QCOMPARE(model->lastError(), QStringLiteral("Laskun numero 1 on jo käytössä."));
    QCOMPARE(model->invoice()->id, -1);
    QCOMPARE(storedInvoiceCount(registry), 1);
    QVERIFY(storedRows(registry).isEmpty());

    // With a free number it goes in.
    model->invoice()->number = 2;
    QVERIFY2(model->saveInvoice(), qPrintable(model->lastError()));
    QCOMPARE(storedInvoiceCount(registry), 2);
}

void TestMainModelInvoice::removeInvoice_data()
{
    addBackends();
}

void TestMainModelInvoice::removeInvoice()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Fixture fixture;
    QVERIFY(openCompany(fixture));
    MainModel *model = fixture.model.get();
    Registry *registry = fixture.registry.get();

    // A new invoice is only dropped.
    QCOMPARE(model->createInvoice(), 0);
    // An unsaved invoice needs no database work; the model just returns to having no invoice.
    QVERIFY(model->removeInvoice());
    QCOMPARE(model->invoice()->id, MainModel::noInvoiceId);

    QCOMPARE(model->createInvoice(), 0);
    model->invoice()->customerId = fixture.customerId;
    addRow(model->invoiceItemTableModel(), QStringLiteral("1"));
    addPayment(model->paymentTableModel(), QDate::currentDate(), 100);
    QVERIFY2(model->saveInvoice(), qPrintable(model->lastError()));
    const int id = model->invoice()->id;
    QCOMPARE(model->invoiceCount(), 1);

    // Removing a stored invoice also removes its rows and its payment, which the separate queries
    // below confirm.
    QVERIFY2(model->removeInvoice(), qPrintable(model->lastError()));
    QCOMPARE(model->invoice()->id, MainModel::noInvoiceId);
    QCOMPARE(model->invoiceCount(), 0);
    QCOMPARE(storedInvoiceCount(registry), 0);
    QVERIFY(storedRows(registry).isEmpty());
    QCOMPARE(StoredInvoices::paymentCount(registry, id), 0);
}

void TestMainModelInvoice::referenceNumberAndSettings_data()
{
    addBackends();
}

void TestMainModelInvoice::referenceNumberAndSettings()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Fixture fixture;
    QVERIFY(openCompany(fixture));
    MainModel *model = fixture.model.get();
    Registry *registry = fixture.registry.get();
    Settings *settings = registry->settings();
    // The notice text is a template naming the customer, so it can only be filled once a customer
    // is set.
    settings->setProperty(QStringLiteral("invoiceForm/noticeText1"), QStringLiteral("Hei {{customerName}}"));

    // Without a customer: a template number and no notice texts.
    QCOMPARE(model->createInvoice(), 0);
    // A new invoice without a customer still gets a reference number that passes the check, but no
    // filled notice text under "t1".
    QVERIFY(Invoice::isValidReferenceNumber(model->invoice()->referenceNumber));
    QVERIFY(!model->invoice()->properties.contains(QStringLiteral("t1")));
    // Saving a reference number needs a customer, so this fails and nothing is built.
    QVERIFY(!model->saveReferenceNumber());
    QCOMPARE(model->buildReferenceNumber1(), QString());

    model->invoice()->customerId = fixture.customerId;
    model->invoice()->referenceNumber = QStringLiteral("1232");
    // Another program changes the customer's address meanwhile: it stays.
    QVERIFY(fixture.company->runStatement(
        QStringLiteral("UPDATE customer SET street_name = 'Toinen katu 2' WHERE id = %1").arg(fixture.customerId)));
    QVERIFY2(model->saveReferenceNumber(), qPrintable(model->lastError()));
    QCOMPARE(model->buildReferenceNumber1(), QStringLiteral("1232"));
    bool cached = false;
    // The registry reports the new address, so saving the reference number did not write an older
    // copy of the customer over it.
    QCOMPARE(registry->customerById(fixture.customerId, cached)->streetName, QStringLiteral("Toinen katu 2"));
    // Updating keeps the customer's saved reference number and now fills the notice text property.
    model->updateReferenceNumber();
    QCOMPARE(model->invoice()->referenceNumber, QStringLiteral("1232"));
    QVERIFY(model->invoice()->properties.contains(QStringLiteral("t1")));

    // Both the customer and the settings record are in the database.
    settings->setProperty(QStringLiteral("settings/vatIncluded"), false);
    // Saving false, then setting true only in memory, shows after fetchData which value reached
    // the database.
    QVERIFY2(model->saveSettings(), qPrintable(model->lastError()));
    settings->setProperty(QStringLiteral("settings/vatIncluded"), true);
    QVERIFY(model->fetchData());
    QCOMPARE(registry->settings()->property(QStringLiteral("settings/vatIncluded")).toBool(), false);
    bool found = false;
    QCOMPARE(registry->customerById(fixture.customerId, found)->referenceNumber, QStringLiteral("1232"));
    QCOMPARE(registry->customerById(fixture.customerId, found)->streetName, QStringLiteral("Toinen katu 2"));
}

void TestMainModelInvoice::interestOnArrears_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("dueDaysAgo");
    QTest::addColumn<DatedAmounts>("paid");
    QTest::addColumn<int>("days");
    // The expected whole days of interest on the new row, and its amount in cents.
    QTest::addColumn<int>("interest");

    using Payments = DatedAmounts;
    // The expected amounts fit 8 % a year over 365 days, rounded: 100000 × 0.08 × 30 / 365 =
    // 657.5, so 658.
    QTest::newRow("unpaid 30 days") << 100000 << 30 << Payments{} << 30 << 658;
    QTest::newRow("paid in full before the due date") << 100000 << 30 << Payments{{-5, 100000}} << 0 << 0;
    // Ten days on 100000 and twenty days on the 50000 left give 219.2 + 219.2 = 438.4, so 438.
    QTest::newRow("half paid after 10 days") << 100000 << 30 << Payments{{10, 50000}} << 30 << 438;
    // Days before the due date never count, also after a payment made
    // before it: 30 days on the half left.
    QTest::newRow("half paid before the due date") << 100000 << 30 << Payments{{-10, 50000}} << 30 << 329;
    // A payment listed after a later one does not move the period back.
    QTest::newRow("payments out of order") << 100000 << 30 << Payments{{20, 25000}, {10, 25000}} << 30 << 548;
    // With no total there is nothing to charge, and the day count is 0 as well.
    QTest::newRow("nothing to pay") << 0 << 30 << Payments{} << 0 << 0;
    // A negative value puts the due date five days ahead.
    QTest::newRow("not yet due") << 100000 << -5 << Payments{} << 0 << 0;
}

void TestMainModelInvoice::interestOnArrears()
{
    QFETCH(int, total);
    QFETCH(int, dueDaysAgo);
    QFETCH(DatedAmounts, paid);
    QFETCH(int, days);
    QFETCH(int, interest);

    // No database: the calculation reads only the editor.
    Registry registry;
    MainModel model(&registry);
    // Dates are relative to today, so the day counts stay fixed whenever the test runs.
    const QDate dueDate = QDate::currentDate().addDays(-dueDaysAgo);
    Invoice *invoice = model.invoice();
    invoice->number = 17;
    invoice->date = dueDate.addDays(-14);
    invoice->dueDate = dueDate;
    invoice->customerId = 5;
    invoice->totalAmount = total;
    // Like the VAT rate, 800 is in hundredths of a percent: 8 % a year.
    invoice->interestOnArrears = 800;
    for (const auto &payment : paid)
        addPayment(model.paymentTableModel(), dueDate.addDays(payment.first), payment.second);

    InterestOnArrearsTableModel *rows = model.interestTableModel();
    // A row already in the table is kept, and the calculation appends its own row as row 1.
    rows->addRow(3, QDate(2024, 1, 1), 1, 1);
    model.calculateInterestOnArrears();
    QCOMPARE(rows->rowCount(), 2);
    QCOMPARE(rows->invoiceNumber(1), 17);
    // Column 2 of the interest table holds the day count.
    QCOMPARE(rows->index(1, 2).data().toInt(), days);
    QCOMPARE(rows->amount(1), interest);
    // The table takes its customer from the invoice.
    QCOMPARE(rows->customerId(), 5);
}

void TestMainModelInvoice::attributesReachThePrintModel_data()
{
    addBackends();
}

void TestMainModelInvoice::attributesReachThePrintModel()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    Fixture fixture;
    QVERIFY(openCompany(fixture));
    MainModel *model = fixture.model.get();
    QCOMPARE(model->createInvoice(), 0);
    model->invoice()->customerId = fixture.customerId;
    addRow(model->invoiceItemTableModel(), QStringLiteral("1"));

    // Edited in the attribute table, stored with the invoice, read by the
    // print scripts through the invoice print model.
    AttributeTableModel attributes(fixture.registry.get());
    // The attribute table is filled from the invoice and written back before saving, so the new
    // attribute travels inside the invoice itself.
    attributes.fromInvoice(model->invoice());
    QVERIFY(attributes.setData(attributes.index(0, 0), QStringLiteral("Tilaus nro")));
    QVERIFY(attributes.setData(attributes.index(0, 1), QStringLiteral("T-42 / 7")));
    attributes.toInvoice(model->invoice());
    QVERIFY2(model->saveInvoice(), qPrintable(model->lastError()));

    InvoicePrintModel printModel(fixture.registry.get());
    printModel.criteria()->id = model->invoice()->id;
    QVERIFY2(printModel.run(), qPrintable(printModel.lastError()));
    // The print model reads the attribute under its name without the space: "Tilaus nro" becomes
    // the key TilausNro.
    QCOMPARE(printModel.value(QStringLiteral("invoices/0/attributes/TilausNro")).toString(),
             QStringLiteral("T-42 / 7"));
}

// Runs without a GUI application; the models under test are item models that need none.
QTEST_GUILESS_MAIN(TestMainModelInvoice)
#include "tst_mainmodelinvoice.moc"
