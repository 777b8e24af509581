/*
 * Drives InvoiceListPrintModel against each database backend through a report fixture. Each test
 * saves customers, invoices and rows, runs the model and reads the results back through
 * slash-separated key paths such as "invoices/0/number" or "vat/1/amount". Criteria, sort column
 * and column flags are set on the model before run(), and sort() may also be called after a run to
 * reorder the fetched list. The tests cover VAT per invoice and per rate, totals past 32 bits,
 * every sort column, the criteria heading lines, edge cases of the key language, CSV export with
 * its extra-field setting, and what failed fetches leave behind.
 */
#include "reporttesting.h"

#include "print/invoicelistcolumn.h"
#include "print/invoicelistprintmodel.h"

#include "core/invoicecriteria.h"

#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QtTest>


namespace {

// Expected criteria lines and CSV dates are built with this, so they follow the system locale's
// short format rather than a fixed one, and the tests hold in any locale they run under.
QString shortDate(const QDate &date)
{
    return date.toString(QLocale::system().dateFormat(QLocale::ShortFormat));
}

// A date as a CSV field: the writer quotes a short date that has spaces
// (as "15 Jan 2024" in the C locale has).
QString csvDate(const QDate &date)
{
    const QString text = shortDate(date);
    return text.contains(QLatin1Char(' ')) ? QLatin1Char('"') + text + QLatin1Char('"') : text;
}

// Cents as the CSV writes them: system decimal point, no grouping.
QString money(long long cents)
{
    // Negative amounts take the Unicode minus sign U+2212, not the ASCII hyphen.
    const QString sign = cents < 0 ? QString(QChar(0x2212)) : QString();
    const long long absolute = cents < 0 ? -cents : cents;
    // Worked example: 2340 gives "23", the locale's decimal point and "40"; 806 gives "8" and
    // "06", the arg() padding keeping two digits after the point.
    return sign + QString::number(absolute / 100) + QLocale::system().decimalPoint()
           + QStringLiteral("%1").arg(absolute % 100, 2, 10, QLatin1Char('0'));
}

// Reads "invoices/length" and then "invoices/<i>/number" for each index, so order checks go
// through the same key paths a report uses.
QList<int> invoiceNumbers(InvoiceListPrintModel *model)
{
    QList<int> numbers;
    const int count = model->value(QStringLiteral("invoices/length")).toInt();
    for (int i = 0; i < count; ++i)
        numbers.append(model->value(QStringLiteral("invoices/%1/number").arg(i)).toInt());
    return numbers;
}

const QDate march1(2024, 3, 1);
const QDate january15(2024, 1, 15);
const QDate january10(2024, 1, 10);
const QDate february1(2024, 2, 1);

} // namespace

class tst_InvoiceListPrintModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void vatPerInvoice_data();
    void vatPerInvoice();
    void totalsBeyond32Bits_data();
    void totalsBeyond32Bits();
    void sortOrders_data();
    void sortOrders();
    void criteriaLines_data();
    void criteriaLines();
    void keyPaths_data();
    void keyPaths();
    void csvExport_data();
    void csvExport();
    void failedFetches_data();
    void failedFetches();

};

// Crosses both backends with the descending flag, four rows in all.
void tst_InvoiceListPrintModel::vatPerInvoice_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("descending");
    for (const char *backend : {"sqlite", "postgresql"}) {
        QTest::addRow("%s ascending", backend) << QString::fromLatin1(backend) << false;
        QTest::addRow("%s descending", backend) << QString::fromLatin1(backend) << true;
    }
}

// Two invoices of 10,00 at 24 % have 1,94 VAT each and 3,88 together, not
// the 3,87 of one 20,00 total; an invoice without rows has no VAT; a
// descending search lists the same rows in the same order.
void tst_InvoiceListPrintModel::vatPerInvoice()
{
    QFETCH(QString, backend);
    QFETCH(bool, descending);
    OPEN_REPORT_FIXTURE(fixture, backend);

    const int customerId = fixture->addCustomer(1, QStringLiteral("Asiakas"));
    // addInvoice takes number, customer, date, total in cents and open balance; invoice 2 is fully
    // paid, and invoice 3 gets no rows below, so it has nothing to split into VAT.
    const int first = fixture->addInvoice(1, customerId, march1, 1000, 1000);
    const int second = fixture->addInvoice(2, customerId, march1, 1000, 0);
    fixture->addInvoice(3, customerId, march1, 500, 500);
    const int mixed = fixture->addInvoice(4, customerId, march1, 2340, 2340);
    QVERIFY(first > 0 && second > 0 && mixed > 0);
    QVERIFY(fixture->addItem(first, 1, 1000, 2400));
    QVERIFY(fixture->addItem(second, 1, 1000, 2400));
    // Invoice 4 mixes rates: 12,40 at 24 % is 10,00 plus 2,40 VAT, and 11,00 at 10 % is 10,00 plus
    // 1,00 VAT, 23,40 in all.
    QVERIFY(fixture->addItem(mixed, 1, 1240, 2400));
    QVERIFY(fixture->addItem(mixed, 2, 1100, 1000));
    QString error;
    // refresh() runs after the customer is saved so that the registry knows it when the model
    // looks customers up.
    QVERIFY2(fixture->refresh(&error), qPrintable(error));

    InvoiceListPrintModel model(fixture->registry());
    model.criteria()->descending = descending;
    int reads = 0;
    model.setRunListener([&reads] { ++reads; });
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    // A window that shows the run's progress hears of every invoice and
    // every row read.
    QCOMPARE(reads, 4 + 4);

    QCOMPARE(invoiceNumbers(&model), QList<int>({1, 2, 3, 4}));
    QCOMPARE(decimalOf(model.value(QStringLiteral("invoices/0/totalVatAmount"))), 194LL);
    QCOMPARE(decimalOf(model.value(QStringLiteral("invoices/1/totalVatAmount"))), 194LL);
    // The amount without VAT is the total less VAT: 1000 − 194 = 806.
    QCOMPARE(decimalOf(model.value(QStringLiteral("invoices/1/totalAmountVatExcluded"))), 806LL);
    QCOMPARE(decimalOf(model.value(QStringLiteral("invoices/2/totalVatAmount"))), 0LL);
    // With no rows there is no VAT, and the amount without VAT equals the invoice's own 500.
    QCOMPARE(decimalOf(model.value(QStringLiteral("invoices/2/totalAmountVatExcluded"))), 500LL);
    // 340 = 240 at 24 % plus 100 at 10 %, and 2000 = 1000 + 1000 without VAT.
    QCOMPARE(decimalOf(model.value(QStringLiteral("invoices/3/totalVatAmount"))), 340LL);
    QCOMPARE(decimalOf(model.value(QStringLiteral("invoices/3/totalAmountVatExcluded"))), 2000LL);

    // The breakdown lists rates ascending, 10 % at index 0 and 24 % at index 1; percents are held
    // in hundredths, so 1000 means 10,00 %.
    QCOMPARE(model.value(QStringLiteral("vat/length")).toInt(), 2);
    QCOMPARE(decimalOf(model.value(QStringLiteral("vat/0/percent"))), 1000LL);
    QCOMPARE(decimalOf(model.value(QStringLiteral("vat/1/percent"))), 2400LL);
    QCOMPARE(decimalOf(model.value(QStringLiteral("vat/1/vatAmount"))), 194LL + 194 + 240);
    QCOMPARE(decimalOf(model.value(QStringLiteral("vat/1/amountVatExcluded"))), 806LL + 806 + 1000);
    // 3240 = 1000 + 1000 + 1240, the 24 % rows of invoices 1, 2 and 4.
    QCOMPARE(decimalOf(model.value(QStringLiteral("vat/1/amount"))), 3240LL);
    QCOMPARE(decimalOf(model.value(QStringLiteral("vat/0/vatAmount"))), 100LL);
    QCOMPARE(decimalOf(model.value(QStringLiteral("totalVatAmount"))), 728LL);
    // The grand totals add up the breakdown, not the invoices: 3240 + 1100 = 4340 leaves out
    // invoice 3's 500 because it has no rows, and 2612 + 1000 = 3612 without VAT, 628 + 100 = 728
    // VAT.
    QCOMPARE(decimalOf(model.value(QStringLiteral("totalAmount"))), 4340LL);
    QCOMPARE(decimalOf(model.value(QStringLiteral("totalAmountVatExcluded"))), 3612LL);
    // The balance sums the stored balances of all invoices, rows or not: 1000 + 0 + 500 + 2340 =
    // 3840.
    QCOMPARE(decimalOf(model.value(QStringLiteral("totalBalance"))), 3840LL);
}

void tst_InvoiceListPrintModel::totalsBeyond32Bits_data()
{
    addBackendRows();
}

// Three invoices of 9 000 000,00 each: the totals are 27 000 000,00, past
// the 21 474 836,47 that an int of cents holds.
void tst_InvoiceListPrintModel::totalsBeyond32Bits()
{
    QFETCH(QString, backend);
    OPEN_REPORT_FIXTURE(fixture, backend);

    const int customerId = fixture->addCustomer(1, QStringLiteral("Asiakas"));
    // 900 000 000 cents fits in an int on its own, so only the sum of three overflows 32 bits; the
    // rows are at 0 % VAT, so all three totals come to the same 2 700 000 000.
    const int amount = 900000000;
    for (int number = 1; number <= 3; ++number) {
        const int invoiceId = fixture->addInvoice(number, customerId, march1, amount, amount);
        QVERIFY(invoiceId > 0);
        QVERIFY(fixture->addItem(invoiceId, 1, amount, 0));
    }

    InvoiceListPrintModel model(fixture->registry());
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    QCOMPARE(decimalOf(model.value(QStringLiteral("totalBalance"))), 2700000000LL);
    QCOMPARE(decimalOf(model.value(QStringLiteral("totalAmount"))), 2700000000LL);
    QCOMPARE(decimalOf(model.value(QStringLiteral("totalAmountVatExcluded"))), 2700000000LL);
}

// Each row gives a column index from 0 to 10 and the invoice numbers that column should yield;
// ties fall back to number order.
void tst_InvoiceListPrintModel::sortOrders_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<int>>("expected");
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString name = QString::fromLatin1(backend);
        QTest::addRow("%s number", backend) << name << 0 << QList<int>({1, 2, 3, 4, 5});
        // Date order: 2 and 5 on january15, 4 on february1, then 1 and 3 on march1.
        QTest::addRow("%s date, ties by number", backend) << name << 1 << QList<int>({2, 5, 4, 1, 3});
        // Only invoice 1 has a due date of its own, earlier than the rest; the others get their
        // date plus 14 days, as the CSV rows show, which puts 2 and 5 next, then 4 and 3.
        QTest::addRow("%s due date", backend) << name << 2 << QList<int>({1, 2, 5, 4, 3});
        // Invoices 1 and 4 have no delivery date and sort first; 2 and 3 share january10, then 5
        // on february1.
        QTest::addRow("%s delivery date, none first", backend) << name << 3 << QList<int>({1, 4, 2, 3, 5});
        // Invoice 4's unknown customer sorts first, then customer numbers 1 (invoices 1 and 5), 2
        // (invoice 3) and 3 (invoice 2).
        QTest::addRow("%s customer number", backend) << name << 4 << QList<int>({4, 1, 5, 3, 2});
        // Names compare by UTF-16 code unit, not by locale: "B" (0x42) before "a" (0x61) before
        // "b" (0x62), giving 2, 3, then 1 and 5 after the unknown customer's 4.
        QTest::addRow("%s customer name by code unit", backend) << name << 5 << QList<int>({4, 2, 3, 1, 5});
        // Without VAT invoice 2 has 1000 − 194 = 806 and invoice 3 has 887 at 10 % = 806 too, so
        // they tie and stay in number order; then 1 (2000 at 0 %), 5 (2419) and 4 (4032).
        QTest::addRow("%s without VAT", backend) << name << 6 << QList<int>({2, 3, 1, 5, 4});
        // VAT per invoice: 1 has none, 3 has 81, 2 has 194, 5 has 581, 4 has 968.
        QTest::addRow("%s VAT", backend) << name << 7 << QList<int>({1, 3, 2, 5, 4});
        QTest::addRow("%s with VAT", backend) << name << 8 << QList<int>({3, 2, 1, 5, 4});
        // Balances 0 (invoices 1 and 5), 500 (3 and 4) and 1000 (2), ties by number.
        QTest::addRow("%s balance", backend) << name << 9 << QList<int>({1, 5, 3, 4, 2});
        QTest::addRow("%s reference number keeps order", backend) << name << 10 << QList<int>({1, 2, 3, 4, 5});
    }
}

// Customers b (number 1), a (2) and B (3); invoice 4 belongs to a customer
// the registry does not know and so comes first by customer.
void tst_InvoiceListPrintModel::sortOrders()
{
    QFETCH(QString, backend);
    QFETCH(int, column);
    QFETCH(QList<int>, expected);
    OPEN_REPORT_FIXTURE(fixture, backend);

    const int lowerB = fixture->addCustomer(1, QStringLiteral("b"));
    const int lowerA = fixture->addCustomer(2, QStringLiteral("a"));
    const int upperB = fixture->addCustomer(3, QStringLiteral("B"));
    QString error;
    QVERIFY2(fixture->refresh(&error), qPrintable(error));
    // Saved after refresh(), so this customer stays out of the registry.
    const int unknown = fixture->addCustomer(4, QStringLiteral("Tuntematon"));

    // One invoice with a single row: cents is both the invoice total and the row amount, vatRate
    // is in hundredths of a percent, and a null QDate means no date.
    struct Row
    {
        int number;
        int customerId;
        QDate date;
        QDate dueDate;
        QDate deliveryDate;
        int cents;
        int vatRate;
        int balance;
    };
    const Row rows[] = {
        {1, lowerB, march1, QDate(2024, 1, 20), QDate(), 2000, 0, 0},
        {2, upperB, january15, QDate(), january10, 1000, 2400, 1000},
        {3, lowerA, march1, QDate(), january10, 887, 1000, 500},
        {4, unknown, february1, QDate(), QDate(), 5000, 2400, 500},
        {5, lowerB, january15, QDate(), february1, 3000, 2400, 0},
    };
    // Saved out of number order, so that the order of the fetch is earned.
    for (int i : {4, 2, 0, 3, 1}) {
        const Row &row = rows[i];
        const int invoiceId = fixture->addInvoice(row.number, row.customerId, row.date, row.cents, row.balance,
                                                  row.deliveryDate, row.dueDate);
        QVERIFY(invoiceId > 0);
        QVERIFY(fixture->addItem(invoiceId, 1, row.cents, row.vatRate));
    }

    // A sort set before run() is applied to the fetched list, and sortColumn() reports it.
    InvoiceListPrintModel sortedBeforeRun(fixture->registry());
    sortedBeforeRun.sort(column);
    QVERIFY2(sortedBeforeRun.run(), qPrintable(sortedBeforeRun.lastError()));
    QCOMPARE(invoiceNumbers(&sortedBeforeRun), expected);
    QCOMPARE(sortedBeforeRun.sortColumn(), column);

    InvoiceListPrintModel sortedAfterRun(fixture->registry());
    // Without sort() the run gives number order; the later sort() reorders the fetched list with
    // no second run.
    QVERIFY2(sortedAfterRun.run(), qPrintable(sortedAfterRun.lastError()));
    QCOMPARE(invoiceNumbers(&sortedAfterRun), QList<int>({1, 2, 3, 4, 5}));
    sortedAfterRun.sort(column);
    QCOMPARE(invoiceNumbers(&sortedAfterRun), expected);
}

void tst_InvoiceListPrintModel::criteriaLines_data()
{
    QTest::addColumn<QString>("backend");
    // InvoiceCriteria travels as a test column, so it must be a registered metatype; each row
    // clears the one object before setting its own fields.
    QTest::addColumn<InvoiceCriteria>("criteria");
    QTest::addColumn<bool>("withCustomer");
    QTest::addColumn<QStringList>("expected");

    const QDate balanceDate(2024, 5, 31);
    const QDate from(2024, 1, 1);
    const QDate to(2024, 3, 31);
    const QString balance = shortDate(balanceDate);
    const QString first = shortDate(from);
    const QString last = shortDate(to);

    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString name = QString::fromLatin1(backend);
        InvoiceCriteria criteria;
        // Default criteria give one heading line and nothing more.
        QTest::addRow("%s no condition", backend) << name << criteria << false << QStringList({"Laskut"});

        criteria.clear();
        criteria.balanceMode = 1;
        criteria.balanceDate = balanceDate;
        criteria.numberFrom = 100;
        criteria.numberTo = 120;
        criteria.dateFrom = from;
        criteria.dateTo = to;
        QTest::addRow("%s open as of a date, numbers and dates", backend)
            << name << criteria << false
            << QStringList({QStringLiteral("Avoimet laskut %1 väliltä 100 - 120 ajalta %2 - %3")
                                .arg(balance, first, last)});

        criteria.clear();
        criteria.numberFrom = 5;
        criteria.numberTo = 9;
        QTest::addRow("%s plain number range", backend) << name << criteria << false
                                                        << QStringList({"Laskut 5 - 9"});

        criteria.clear();
        criteria.numberFrom = 5;
        // The rows pin the spacing exactly, including the empty end after " - " when only
        // numberFrom is set.
        criteria.typeMask = 5;
        QTest::addRow("%s open upper bound", backend) << name << criteria << false
                                                      << QStringList({QStringLiteral("Laskut väliltä 5 - ")});

        criteria.clear();
        criteria.typeMask = 8;
        criteria.balanceMode = 1;
        criteria.dueDateFrom = from;
        criteria.dueDateTo = to;
        // typeMask 8 changes the heading word, and with it balanceMode 1 adds no balance wording;
        // the due dates fill the date range.
        QTest::addRow("%s delivery notes whatever the balance", backend)
            << name << criteria << false
            << QStringList({QStringLiteral("Lähetteet ajalta %1 - %2").arg(first, last)});

        criteria.clear();
        // balanceMode 0 with a balance date puts that date in the heading; the next row, without
        // one, has no date.
        criteria.balanceMode = 0;
        criteria.balanceDate = balanceDate;
        QTest::addRow("%s paid before a date", backend)
            << name << criteria << false << QStringList({QStringLiteral("Ennen %1 maksetut laskut").arg(balance)});

        criteria.clear();
        criteria.balanceMode = 0;
        QTest::addRow("%s paid", backend) << name << criteria << false << QStringList({"Maksetut laskut"});

        criteria.clear();
        criteria.balanceMode = 1;
        QTest::addRow("%s open", backend) << name << criteria << false << QStringList({"Avoimet laskut"});

        criteria.clear();
        criteria.dateTo = to;
        // With only dateTo the start stays empty, which leaves two spaces before the dash.
        QTest::addRow("%s only the last date", backend)
            << name << criteria << false << QStringList({QStringLiteral("Laskut ajalta  - %1").arg(last)});

        criteria.clear();
        criteria.dateFrom = from;
        criteria.dueDateTo = to;
        // Invoice dates win over due dates: dateFrom is shown, dueDateTo is left out, and the end
        // of the range stays empty.
        QTest::addRow("%s invoice dates before due dates", backend)
            << name << criteria << false << QStringList({QStringLiteral("Laskut ajalta %1 - ").arg(first)});

        criteria.clear();
        criteria.deliveryDateFrom = from;
        criteria.deliveryDateTo = to;
        // Delivery dates use the same wording as invoice dates.
        QTest::addRow("%s delivery dates", backend)
            << name << criteria << false << QStringList({QStringLiteral("Laskut ajalta %1 - %2").arg(first, last)});

        criteria.clear();
        criteria.text = QStringLiteral("**ruuvi??");
        QTest::addRow("%s search text loses one wildcard at each end", backend)
            << name << criteria << false << QStringList({"Laskut", "Hakusanalla *ruuvi?"});

        criteria.clear();
        // The customer's name follows the heading as its own line; the id is set in the test,
        // since it exists only once the fixture does.
        QTest::addRow("%s customer", backend) << name << criteria << true << QStringList({"Laskut", "Asiakas Oy"});
    }
}

void tst_InvoiceListPrintModel::criteriaLines()
{
    QFETCH(QString, backend);
    QFETCH(InvoiceCriteria, criteria);
    QFETCH(bool, withCustomer);
    QFETCH(QStringList, expected);
    OPEN_REPORT_FIXTURE(fixture, backend);
    const int customerId = fixture->addCustomer(7, QStringLiteral("Asiakas Oy"));
    QString error;
    QVERIFY2(fixture->refresh(&error), qPrintable(error));

    InvoiceListPrintModel model(fixture->registry());
    // copy() writes the row's criteria into the model's own object; customerId is set afterwards
    // because the data rows cannot know the fixture's id.
    criteria.copy(model.criteria());
    if (withCustomer)
        model.criteria()->customerId = customerId;
    QVERIFY2(model.run(), qPrintable(model.lastError()));

    QStringList lines;
    // Lines are read as "criteria/length" and then "criteria/<i>".
    const int count = model.value(QStringLiteral("criteria/length")).toInt();
    for (int i = 0; i < count; ++i)
        lines.append(model.value(QStringLiteral("criteria/%1").arg(i)).toString());
    QCOMPARE(lines, expected);
}

void tst_InvoiceListPrintModel::keyPaths_data()
{
    addBackendRows();
}

void tst_InvoiceListPrintModel::keyPaths()
{
    QFETCH(QString, backend);
    OPEN_REPORT_FIXTURE(fixture, backend);

    Customer customer;
    customer.number = 12;
    customer.name = QStringLiteral("Asiakas Oy");
    customer.streetName = QStringLiteral("Katu 1");
    customer.postCode = QStringLiteral("00100");
    customer.townName = QStringLiteral("Helsinki");
    customer.country = QStringLiteral("Suomi");
    // saveCustomer fills customer.id, which the invoice and the criteria below use.
    QVERIFY(fixture->saveCustomer(&customer));
    const int invoiceId = fixture->addInvoice(1, customer.id, march1, 1240, 1240, january10);
    QVERIFY(invoiceId > 0);
    QVERIFY(fixture->addItem(invoiceId, 1, 1240, 2400, QStringLiteral("ruuvi")));
    QString error;
    QVERIFY2(fixture->refresh(&error), qPrintable(error));
    // Added after refresh(), so invoice 2's customer is unknown to the registry; the second run
    // below relies on that.
    fixture->addInvoice(2, fixture->addCustomer(13, QStringLiteral("Uusi")), march1, 0, 0);
    fixture->registry()->settings()->sellerName = QStringLiteral("Myyjä Oy");

    InvoiceListPrintModel model(fixture->registry());
    // Column flags are a bit mask indexed by InvoiceListColumn values; only set bits read true
    // under "columns/".
    model.setColumnFlags((1 << InvoiceListColumnNumber) | (1 << InvoiceListColumnReferenceNumber));
    // Search text "*" is empty once a wildcard is trimmed, so the search line is the bare prefix
    // with its trailing space; numberTo 1 keeps invoice 2 out of the first run.
    model.criteria()->text = QStringLiteral("*");
    model.criteria()->numberTo = 1;
    model.criteria()->customerId = customer.id;
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    QCOMPARE(model.title(), QStringLiteral("Laskuluettelo"));

    const QString reference = Invoice::appendCheckDigitToReferenceNumber(QStringLiteral("1"));
    // Each path paired with the QVariant it should return, an invalid one meaning the path must
    // not resolve. The table pins that an out-of-range criteria index gives an empty string but a
    // non-number gives nothing, that segments after a leaf are ignored, that keys are
    // case-sensitive, that an index must be a plain non-negative integer in range, that a node
    // with children such as "invoices/0" or "vat/0" is not a value, and that "vat/1" is absent
    // because the one invoice has a single rate.
    const struct
    {
        const char *path;
        QVariant expected;
    } cases[] = {
        {"name", QStringLiteral("Myyjä Oy")},
        {"criteria/length", 3},
        {"criteria/1", QStringLiteral("Hakusanalla ")},
        {"criteria/2", QStringLiteral("Asiakas Oy")},
        {"criteria/7", QStringLiteral("")},
        {"criteria/-1", QStringLiteral("")},
        {"criteria/x", QVariant()},
        {"columns/number", true},
        {"columns/referenceNumber", true},
        {"columns/date", false},
        {"columns/Number", QVariant()},
        {"invoices/length", 1},
        {"invoices/length/x", 1},
        {"invoices/0/type", 0},
        {"invoices/0/number", 1},
        {"invoices/0/number/extra", 1},
        {"invoices/0/date", march1},
        {"invoices/0/deliveryDate", january10},
        {"invoices/0/hasDeliveryDate", true},
        {"invoices/0/referenceNumber", Invoice::formatReferenceNumber(reference)},
        {"invoices/0/referenceNumberRaw", reference},
        {"invoices/0/referenceNumberSpy", Invoice::formatSpyReferenceNumber(reference)},
        {"invoices/0/customer/number", 12},
        {"invoices/0/customer/name", QStringLiteral("Asiakas Oy")},
        {"invoices/0/customer/streetName", QStringLiteral("Katu 1")},
        {"invoices/0/customer/postCode", QStringLiteral("00100")},
        {"invoices/0/customer/townName", QStringLiteral("Helsinki")},
        {"invoices/0/customer/country", QStringLiteral("Suomi")},
        {"invoices/0/customer/contact", QVariant()},
        {"invoices/0", QVariant()},
        {"invoices/-1/number", QVariant()},
        {"invoices/1/number", QVariant()},
        {"invoices/1.0/number", QVariant()},
        {"invoices/x/number", QVariant()},
        {"invoices/0/items", QVariant()},
        {"Invoices/length", QVariant()},
        {"vat/0", QVariant()},
        {"vat/1/percent", QVariant()},
        {"", QVariant()},
        {"/", QVariant()},
    };
    for (const auto &entry : cases) {
        const QVariant actual = model.value(QString::fromUtf8(entry.path));
        // An invalid expectation is checked with isValid(), since the point there is that nothing
        // comes back.
        if (entry.expected.isValid())
            QVERIFY2(actual == entry.expected, entry.path);
        else
            QVERIFY2(!actual.isValid(), entry.path);
    }
    QCOMPARE(decimalOf(model.value(QStringLiteral("invoices/0/balance"))), 1240LL);
    QCOMPARE(decimalOf(model.value(QStringLiteral("invoices/0/totalAmount"))), 1240LL);
    // Amounts and breakdown percents come back as Decimal at scale 2.
    QCOMPARE(model.value(QStringLiteral("vat/0/percent")).value<Decimal>().scale(), 2);
    QCOMPARE(model.value(QStringLiteral("totalAmount")).value<Decimal>().scale(), 2);

    // A customer that the registry does not know has no keys at all.
    model.criteria()->clear();
    // clear() resets the criteria and numberFrom 2 selects only invoice 2; run() replaces the
    // earlier result.
    model.criteria()->numberFrom = 2;
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    QCOMPARE(model.value(QStringLiteral("invoices/0/number")).toInt(), 2);
    QVERIFY(!model.value(QStringLiteral("invoices/0/customer/name")).isValid());
    // toBool() reads false whether the flag is false or the key is missing for this invoice.
    QVERIFY(!model.value(QStringLiteral("invoices/0/hasDeliveryDate")).toBool());
}

void tst_InvoiceListPrintModel::csvExport_data()
{
    addBackendRows();
}

void tst_InvoiceListPrintModel::csvExport()
{
    QFETCH(QString, backend);
    OPEN_REPORT_FIXTURE(fixture, backend);

    Customer semicolon;
    semicolon.number = 21;
    // The semicolon in the name forces quoting in a ';'-delimited file, as fixedRow1 expects.
    semicolon.name = QStringLiteral("Asiakas; Oy");
    semicolon.streetName = QStringLiteral("Katu 1");
    semicolon.country = QStringLiteral("Suomi");
    QVERIFY(fixture->saveCustomer(&semicolon));
    const int plain = fixture->addCustomer(22, QStringLiteral("Toinen"));
    // Invoice 1 is 11,00 at 10 % plus 12,40 at 24 %, 23,40 open; invoice 2 is 10,00 at 24 % and
    // paid.
    const int mixed = fixture->addInvoice(1, semicolon.id, march1, 2340, 2340, january10);
    const int single = fixture->addInvoice(2, plain, january15, 1000, 0);
    QVERIFY(mixed > 0 && single > 0);
    QVERIFY(fixture->addItem(mixed, 1, 1100, 1000));
    QVERIFY(fixture->addItem(mixed, 2, 1240, 2400));
    QVERIFY(fixture->addItem(single, 1, 1000, 2400));
    QString error;
    QVERIFY2(fixture->refresh(&error), qPrintable(error));

    InvoiceListPrintModel model(fixture->registry());
    // The report shows one column; the file has all of them.
    model.setColumnFlags(1 << InvoiceListColumnNumber);
    model.sort(InvoiceListColumnBalance);
    QVERIFY2(model.run(), qPrintable(model.lastError()));

    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("laskut.csv"));
    // Header fields that hold a space are quoted, the others not.
    const QString fixedHeader = QStringLiteral(
        "Numero;Päivämäärä;Eräpäivä;Toimituspäivä;Asiakasnumero;Nimi;Veroton;ALV;Verollinen;\"Avoin saldo\";"
        "Viitenumero");
    const QString reference1 = Invoice::appendCheckDigitToReferenceNumber(QStringLiteral("1"));
    const QString reference2 = Invoice::appendCheckDigitToReferenceNumber(QStringLiteral("2"));
    // Balance order: invoice 2 (paid) first.
    const QString fixedRow2 = QStringLiteral("2;%1;%2;;22;Toinen;%3;%4;%5;%6;%7")
                                  .arg(csvDate(january15), csvDate(january15.addDays(14)), money(806),
                                       money(194), money(1000), money(0), reference2);
    const QString fixedRow1 = QStringLiteral("1;%1;%2;%3;21;\"Asiakas; Oy\";%4;%5;%6;%7;%8")
                                  .arg(csvDate(march1), csvDate(march1.addDays(14)), csvDate(january10),
                                       money(2000), money(340), money(2340), money(2340), reference1);

    // Without the setting there is one extra, empty column.
    QVERIFY2(model.exportToCSV(fileName, QStringLiteral(";")), qPrintable(model.lastError()));
    QCOMPARE(csvLines(fileName), QStringList({fixedHeader + ';', fixedRow2 + ';', fixedRow1 + ';'}));

    QSettings *settings = fixture->registry()->appSettings();
    // As the expected lines show, " maa" becomes a quoted header of its own with empty values,
    // "Lähiosoite " gives the street under a trimmed header, "ALV-erittely" expands to three
    // columns for each rate found (10 % and 24 %), and "MAA" gives the country.
    settings->setValue(QStringLiteral("invoiceListPrint/extraFields"),
                       QStringLiteral(" maa,Lähiosoite , ALV-erittely,MAA"));
    QVERIFY2(model.exportToCSV(fileName, QStringLiteral(";")), qPrintable(model.lastError()));
    const QString rateHeaders = QStringLiteral(
        "\"Veroton (10 %)\";\"ALV (10 %)\";\"Verollinen (10 %)\";"
        "\"Veroton (24 %)\";\"ALV (24 %)\";\"Verollinen (24 %)\"");
    // Invoice 2 has no 10 % rows and no street or country, so those fields are empty, its last
    // field being the empty country.
    QCOMPARE(csvLines(fileName),
             QStringList({fixedHeader + QStringLiteral(";\" maa\";Lähiosoite;") + rateHeaders + QStringLiteral(";MAA"),
                          fixedRow2 + QStringLiteral(";;;;;;%1;%2;%3;").arg(money(806), money(194), money(1000)),
                          fixedRow1
                              + QStringLiteral(";;\"Katu 1\";%1;%2;%3;%4;%5;%6;Suomi")
                                    .arg(money(1000), money(100), money(1100), money(1000), money(240),
                                         money(1240))}));

    // The same setting as a user types it into the settings file: without
    // quotes, in UTF-8.
    QVERIFY(loadHandWrittenSettings(fixture->registry(), folder.filePath(QStringLiteral("norvela.ini")),
                                    QStringLiteral("[invoiceListPrint]\nextraFields=Lähiosoite, ALV-erittely\n")
                                        .toUtf8()));
    QVERIFY2(model.exportToCSV(fileName, QStringLiteral(";")), qPrintable(model.lastError()));
    QCOMPARE(csvLines(fileName),
             QStringList({fixedHeader + QStringLiteral(";Lähiosoite;") + rateHeaders,
                          fixedRow2 + QStringLiteral(";;;;;%1;%2;%3").arg(money(806), money(194), money(1000)),
                          fixedRow1
                              + QStringLiteral(";\"Katu 1\";%1;%2;%3;%4;%5;%6")
                                    .arg(money(1000), money(100), money(1100), money(1000), money(240),
                                         money(1240))}));
    // appSettings() is fetched again after the file is loaded, so the removal below acts on
    // whatever object the registry now returns.
    settings = fixture->registry()->appSettings();

    // A comma delimiter with the same data.
    settings->remove(QStringLiteral("invoiceListPrint/extraFields"));
    QVERIFY(model.exportToCSV(fileName, QStringLiteral(",")));
    // Entry 2 of the file is invoice 1's row, after the header and invoice 2; field 4 is its
    // customer number and comes before any amount, so a comma decimal point cannot shift it.
    QCOMPARE(csvLines(fileName).value(2).section(QLatin1Char(','), 4, 4), QStringLiteral("21"));

    // A file in a folder that does not exist cannot be opened, so the export fails and sets
    // lastError().
    QVERIFY(!model.exportToCSV(folder.filePath(QStringLiteral("puuttuva/laskut.csv")), QStringLiteral(";")));
    QVERIFY(!model.lastError().isEmpty());
}

void tst_InvoiceListPrintModel::failedFetches_data()
{
    addBackendRows();
}

// A failed row fetch keeps the invoices without VAT; a failed invoice fetch
// empties the list. Both report the database's error.
void tst_InvoiceListPrintModel::failedFetches()
{
    QFETCH(QString, backend);
    OPEN_REPORT_FIXTURE(fixture, backend);

    const int customerId = fixture->addCustomer(1, QStringLiteral("Asiakas"));
    const int invoiceId = fixture->addInvoice(1, customerId, march1, 1000, 1000);
    QVERIFY(fixture->addItem(invoiceId, 1, 1000, 2400));

    InvoiceListPrintModel model(fixture->registry());
    // The first run succeeds, so the failures below come only from the renamed tables.
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    QVERIFY(model.lastError().isEmpty());

    QString error;
    // Renaming invoice_item makes the row query fail while the invoice query still works.
    QVERIFY2(fixture->testDatabase()->execRaw(QStringLiteral("ALTER TABLE invoice_item RENAME TO gone_item"), &error),
             qPrintable(error));
    QVERIFY(!model.run());
    QVERIFY(!model.lastError().isEmpty());
    QCOMPARE(model.value(QStringLiteral("invoices/length")).toInt(), 1);
    QCOMPARE(decimalOf(model.value(QStringLiteral("invoices/0/totalVatAmount"))), 0LL);
    // The heading line is still built after the row fetch fails.
    QCOMPARE(model.value(QStringLiteral("criteria/0")).toString(), QStringLiteral("Laskut"));

    QVERIFY2(fixture->testDatabase()->execRaw(QStringLiteral("ALTER TABLE invoice RENAME TO gone_invoice"), &error),
             qPrintable(error));
    QVERIFY(!model.run());
    QVERIFY(!model.lastError().isEmpty());
    // Nothing from the earlier runs is kept once the invoice fetch fails.
    QCOMPARE(model.value(QStringLiteral("invoices/length")).toInt(), 0);
}

void tst_InvoiceListPrintModel::initTestCase()
{
    // Decimal must be registered before any QVariant holding one is compared or converted; the
    // filter rule mutes the application's debug categories during the run.
    Decimal::registerMetaType();
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
}

QTEST_GUILESS_MAIN(tst_InvoiceListPrintModel)
#include "tst_invoicelistprintmodel.moc"
