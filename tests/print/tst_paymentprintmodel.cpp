/*
 * Tests PaymentPrintModel against the database backends named by each data row. It covers which
 * rows a run fetches, its totals, each sort column, the criteria lines, the slash-separated value
 * paths that report scripts read, CSV export with extra fields from the settings, and what a
 * failed run leaves behind. Each test builds the same Journal of four invoices and six payments,
 * sets criteria, columns or a sort order on a fresh model, and calls run before it reads values or
 * exports. rows, money and csvDate turn model values and expected CSV fields into plain strings
 * for comparison.
 */
#include "reporttesting.h"

#include "print/paymentlistcolumn.h"
#include "print/paymentprintmodel.h"

#include "core/invoicecriteria.h"
#include "core/paymentcriteria.h"

#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QtTest>

namespace {

// Uses the system locale's short date format, so expected texts follow whatever locale the test
// runs in.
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

// Cents as text with the system decimal point: 2000 gives 20 and 00, 705 gives 7 and 05, and -1234
// gives the minus sign U+2212 followed by 12 and 34.
QString money(long long cents)
{
    const QString sign = cents < 0 ? QString(QChar(0x2212)) : QString();
    const long long absolute = cents < 0 ? -cents : cents;
    return sign + QString::number(absolute / 100) + QLocale::system().decimalPoint()
           + QStringLiteral("%1").arg(absolute % 100, 2, 10, QLatin1Char('0'));
}

// Rows as "invoice number/payment cents".
QStringList rows(PaymentPrintModel *model)
{
    QStringList result;
    // decimalOf turns each amount into cents, so a payment of 5,00 on invoice 10 reads "10/500".
    const int count = model->value(QStringLiteral("payments/length")).toInt();
    for (int i = 0; i < count; ++i) {
        result.append(QStringLiteral("%1/%2").arg(
            model->value(QStringLiteral("payments/%1/invoice/number").arg(i)).toInt())
                          .arg(decimalOf(model->value(QStringLiteral("payments/%1/amount").arg(i)))));
    }
    return result;
}

// The IBANs of the two known accounts; the third, unknown account reuses the first one.
const QString nordeaIban = QStringLiteral("FI2112345600000785");
const QString aktiaIban = QStringLiteral("FI4250001510000023");

// Invoices 10 to 13 with six payments, two accounts the registry knows and
// one it does not, and customers b (1), a (2), B (3) and one unknown.
struct Journal
{
    bool build(ReportFixture *fixture)
    {
        const int lowerB = fixture->addCustomer(1, QStringLiteral("b"));
        const int lowerA = fixture->addCustomer(2, QStringLiteral("a"));
        const int upperB = fixture->addCustomer(3, QStringLiteral("B"));
        nordea = fixture->addBankAccount(QStringLiteral("Nordea"), QStringLiteral("NDA"), nordeaIban);
        aktia = fixture->addBankAccount(QStringLiteral("Aktia"), QStringLiteral("AKT"), aktiaIban);
        // refresh runs after three customers and two accounts, so only these are cached by the
        // registry; customer 4 and the third account are added later and stay unknown to the
        // registry while still existing in the database.
        QString error;
        if (!fixture->refresh(&error))
            return false;
        const int unknownCustomer = fixture->addCustomer(4, QStringLiteral("Tuntematon"));
        const int unknownAccount = fixture->addBankAccount(QStringLiteral("Uusi"), QStringLiteral("UUS"), nordeaIban);

        // Invoice 10 totals 2000 with a balance of 500 after payments of 1000 and 500; invoice 12
        // totals 3000 with a balance of -500 after 2000 and 1500. Only invoices 10 (Jan 12) and 13
        // (Jan 2) have a delivery date.
        const int invoice10 = fixture->addInvoice(10, lowerB, QDate(2024, 1, 15), 2000, 500, QDate(2024, 1, 12));
        const int invoice11 = fixture->addInvoice(11, upperB, QDate(2024, 1, 10), 1000, 0);
        const int invoice12 = fixture->addInvoice(12, lowerA, QDate(2024, 1, 5), 3000, -500);
        const int invoice13 = fixture->addInvoice(13, unknownCustomer, QDate(2024, 1, 20), 700, 0, QDate(2024, 1, 2));
        // Each call must return a positive id; the 500 has no account argument, and the 2000 goes
        // to the account the registry lacks.
        return fixture->addPayment(invoice10, QDate(2024, 2, 1), 1000, nordea) > 0
               && fixture->addPayment(invoice10, QDate(2024, 1, 20), 500) > 0
               && fixture->addPayment(invoice11, QDate(2024, 1, 25), 1000, aktia) > 0
               && fixture->addPayment(invoice12, QDate(2024, 1, 20), 2000, unknownAccount) > 0
               && fixture->addPayment(invoice12, QDate(2024, 2, 1), 1500, nordea) > 0
               && fixture->addPayment(invoice13, QDate(2024, 1, 22), 700, aktia) > 0;
    }

    // Ids of the two known accounts, -1 until build has run; criteriaLines filters by nordea.
    int nordea = -1;
    int aktia = -1;
};

} // namespace

class tst_PaymentPrintModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsAndTotals_data();
    void rowsAndTotals();
    void sortOrders_data();
    void sortOrders();
    void criteriaLines_data();
    void criteriaLines();
    void keyPaths_data();
    void keyPaths();
    void csvExport_data();
    void csvExport();
    void handWrittenExtraFields_data();
    void handWrittenExtraFields();
    void failedRunKeepsRows_data();
    void failedRunKeepsRows();
};

void tst_PaymentPrintModel::rowsAndTotals_data()
{
    addBackendRows();
}

// An invoice with two listed payments is two rows and counts twice in the
// invoice total; totals past the 32-bit range of cents stay right.
void tst_PaymentPrintModel::rowsAndTotals()
{
    QFETCH(QString, backend);
    OPEN_REPORT_FIXTURE(fixture, backend);
    Journal journal;
    QVERIFY(journal.build(fixture.get()));

    PaymentPrintModel model(fixture->registry());
    QCOMPARE(model.title(), QStringLiteral("Suorituspäiväkirja"));
    int reads = 0;
    model.setRunListener([&reads] { ++reads; });
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    QCOMPARE(rows(&model), QStringList({"10/500", "10/1000", "11/1000", "12/2000", "12/1500", "13/700"}));
    // A window that shows the run's progress hears of every row read.
    QCOMPARE(reads, 6);
    // totalAmount adds each row's invoice total, 2000 × 2 + 1000 + 3000 × 2 + 700 = 11 700, while
    // totalPaymentAmount adds the payments, 500 + 1000 + 1000 + 2000 + 1500 + 700 = 6700.
    QCOMPARE(decimalOf(model.value(QStringLiteral("totalAmount"))), 2000LL * 2 + 1000 + 3000 * 2 + 700);
    QCOMPARE(decimalOf(model.value(QStringLiteral("totalPaymentAmount"))), 6700LL);

    // Three invoices of 900 000 000 cents, each paid in full, are added after the first run;
    // numberFrom 20 limits the second run of the same model to them, so both totals reach 2 700
    // 000 000.
    const int customerId = fixture->addCustomer(9, QStringLiteral("Iso"));
    const int amount = 900000000;
    for (int number = 20; number < 23; ++number) {
        const int invoiceId = fixture->addInvoice(number, customerId, QDate(2024, 3, 1), amount, 0);
        QVERIFY(fixture->addPayment(invoiceId, QDate(2024, 3, 2), amount) > 0);
    }
    model.invoiceCriteria()->numberFrom = 20;
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    QCOMPARE(model.value(QStringLiteral("payments/length")).toInt(), 3);
    QCOMPARE(decimalOf(model.value(QStringLiteral("totalAmount"))), 2700000000LL);
    QCOMPARE(decimalOf(model.value(QStringLiteral("totalPaymentAmount"))), 2700000000LL);
}

void tst_PaymentPrintModel::sortOrders_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("expected");
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString name = QString::fromLatin1(backend);
        // Invoice dates give 12 (Jan 5), 11 (Jan 10), 10 (Jan 15), 13 (Jan 20); each invoice's
        // payments stay in payment date order.
        QTest::addRow("%s invoice number, then payment date", backend)
            << name << 0 << QStringList({"10/500", "10/1000", "11/1000", "12/2000", "12/1500", "13/700"});
        QTest::addRow("%s invoice date", backend)
            << name << 1 << QStringList({"12/2000", "12/1500", "11/1000", "10/500", "10/1000", "13/700"});
        // Due dates keep the invoice date order.
        QTest::addRow("%s due date", backend)
            << name << 2 << QStringList({"12/2000", "12/1500", "11/1000", "10/500", "10/1000", "13/700"});
        // Invoices 11 and 12 have no delivery date and come first, then 13 (Jan 2) and 10 (Jan
        // 12).
        QTest::addRow("%s delivery date, none first", backend)
            << name << 3 << QStringList({"11/1000", "12/2000", "12/1500", "13/700", "10/500", "10/1000"});
        // Invoice 13's customer is unknown to the registry and comes first, then customers 1
        // (invoice 10), 2 (12) and 3 (11).
        QTest::addRow("%s customer number, unknown first", backend)
            << name << 4 << QStringList({"13/700", "10/500", "10/1000", "12/2000", "12/1500", "11/1000"});
        // Names compare by UTF-16 code unit, so "B" (11) comes before "a" (12) and "b" (10); the
        // unknown customer comes first.
        QTest::addRow("%s customer name by code unit", backend)
            << name << 5 << QStringList({"13/700", "11/1000", "12/2000", "12/1500", "10/500", "10/1000"});
        // Invoice totals 700, 1000, 2000 and 3000.
        QTest::addRow("%s invoice total", backend)
            << name << 6 << QStringList({"13/700", "11/1000", "10/500", "10/1000", "12/2000", "12/1500"});
        // The two payments of 1000 tie and go by date: 11's on Jan 25 before 10's on Feb 1.
        QTest::addRow("%s payment amount, ties by payment date", backend)
            << name << 7 << QStringList({"10/500", "13/700", "11/1000", "10/1000", "12/1500", "12/2000"});
        // Payments made on the same day stay in invoice number order.
        QTest::addRow("%s payment date", backend)
            << name << 8 << QStringList({"10/500", "12/2000", "13/700", "11/1000", "10/1000", "12/1500"});
        // The payment with no account and the one to the unknown account come first, then the two
        // to AKT and the two to NDA.
        QTest::addRow("%s bank account, none and unknown first", backend)
            << name << 9 << QStringList({"10/500", "12/2000", "11/1000", "13/700", "10/1000", "12/1500"});
        // Column 10 sorts nothing, so rows keep the fetch order, which is the payment date order
        // above.
        QTest::addRow("%s other column keeps the fetch order", backend)
            << name << 10 << QStringList({"10/500", "12/2000", "13/700", "11/1000", "10/1000", "12/1500"});
    }
}

void tst_PaymentPrintModel::sortOrders()
{
    QFETCH(QString, backend);
    QFETCH(int, column);
    QFETCH(QStringList, expected);
    OPEN_REPORT_FIXTURE(fixture, backend);
    Journal journal;
    QVERIFY(journal.build(fixture.get()));

    // A sort set before run must be applied when the rows arrive, and sortColumn must report it.
    PaymentPrintModel sortedBeforeRun(fixture->registry());
    sortedBeforeRun.sort(column);
    QVERIFY2(sortedBeforeRun.run(), qPrintable(sortedBeforeRun.lastError()));
    QCOMPARE(rows(&sortedBeforeRun), expected);
    QCOMPARE(sortedBeforeRun.sortColumn(), column);

    PaymentPrintModel sortedAfterRun(fixture->registry());
    QVERIFY2(sortedAfterRun.run(), qPrintable(sortedAfterRun.lastError()));
    // Sorting by payment date first and then by the column checks that the result does not depend
    // on the rows' earlier order; for column 10 the rows stay in payment date order, so they are
    // compared with the first model's rows.
    sortedAfterRun.sort(PaymentListColumnPaymentDate);
    sortedAfterRun.sort(column);
    QCOMPARE(rows(&sortedAfterRun), column == 10 ? rows(&sortedBeforeRun) : expected);
}

void tst_PaymentPrintModel::criteriaLines_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<PaymentCriteria>("paymentCriteria");
    QTest::addColumn<InvoiceCriteria>("invoiceCriteria");
    QTest::addColumn<bool>("withAccountAndCustomer");
    QTest::addColumn<QStringList>("expected");

    const QDate from(2024, 1, 1);
    const QDate to(2024, 1, 31);
    // Dates in the system short format, as the model writes them in its lines.
    const QString first = shortDate(from);
    const QString last = shortDate(to);

    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString name = QString::fromLatin1(backend);
        // payments and invoices change step by step, and each addRow stores their state at that
        // point.
        PaymentCriteria payments;
        InvoiceCriteria invoices;
        QTest::addRow("%s no condition", backend) << name << payments << invoices << false << QStringList();

        payments.dateFrom = from;
        // A start date alone leaves the end of the range empty after the dash.
        QTest::addRow("%s only the first payment date", backend)
            << name << payments << invoices << false
            << QStringList({QStringLiteral("Maksusuoritukset ajalta %1 - ").arg(first)});

        payments.dateTo = to;
        // The test function also sets the account and customer b, which add the account's name
        // with its IBAN in groups of four and the customer's name.
        QTest::addRow("%s payments of one account in January", backend)
            << name << payments << invoices << true
            << QStringList({QStringLiteral("Maksusuoritukset ajalta %1 - %2").arg(first, last),
                            QStringLiteral("Nordea FI21 1234 5600 0007 85"), QStringLiteral("b")});

        // Clears the payment criteria, so the rows below describe invoice criteria only.
        payments.clear();
        invoices.balanceMode = 1;
        // The open-invoice balance mode gives no line by itself, but combined with a number range
        // it gives the range line.
        QTest::addRow("%s open invoices alone give no line", backend)
            << name << payments << invoices << false << QStringList();

        invoices.numberFrom = 100;
        invoices.numberTo = 120;
        QTest::addRow("%s open invoices by number", backend)
            << name << payments << invoices << false << QStringList({"Avoimet laskut väliltä 100 - 120"});

        invoices.clear();
        // typeMask 8 with an invoice date range puts its own heading on the date line.
        invoices.typeMask = 8;
        invoices.dateFrom = from;
        invoices.dateTo = to;
        QTest::addRow("%s delivery notes with dates", backend)
            << name << payments << invoices << false
            << QStringList({QStringLiteral("Lähetteet ajalta %1 - %2").arg(first, last)});

        invoices.clear();
        invoices.deliveryDateFrom = from;
        // A delivery date range adds no line.
        QTest::addRow("%s delivery dates are not described", backend)
            << name << payments << invoices << false << QStringList();

        invoices.clear();
        invoices.dueDateTo = to;
        // An end due date alone leaves the start empty, hence two spaces before the dash.
        QTest::addRow("%s due dates", backend) << name << payments << invoices << false
                                               << QStringList({QStringLiteral("Laskut ajalta  - %1").arg(last)});
    }
}

void tst_PaymentPrintModel::criteriaLines()
{
    QFETCH(QString, backend);
    QFETCH(PaymentCriteria, paymentCriteria);
    QFETCH(InvoiceCriteria, invoiceCriteria);
    QFETCH(bool, withAccountAndCustomer);
    QFETCH(QStringList, expected);
    OPEN_REPORT_FIXTURE(fixture, backend);
    Journal journal;
    QVERIFY(journal.build(fixture.get()));

    PaymentPrintModel model(fixture->registry());
    // copy writes each data row's criteria into the model's own criteria objects.
    paymentCriteria.copy(model.paymentCriteria());
    invoiceCriteria.copy(model.invoiceCriteria());
    if (withAccountAndCustomer) {
        model.paymentCriteria()->bankAccountId = journal.nordea;
        bool found = false;
        // Customer number 1 is b, which the registry caches because it was added before refresh.
        Customer *customer = fixture->registry()->customerByNumber(1, found);
        QVERIFY(found);
        model.invoiceCriteria()->customerId = customer->id;
    }
    QVERIFY2(model.run(), qPrintable(model.lastError()));

    QStringList lines;
    // Lines are read as criteria/0 up to criteria/length; one past the end reads as an empty
    // string, and a non-numeric index gives no value.
    const int count = model.value(QStringLiteral("criteria/length")).toInt();
    for (int i = 0; i < count; ++i)
        lines.append(model.value(QStringLiteral("criteria/%1").arg(i)).toString());
    QCOMPARE(lines, expected);
    QCOMPARE(model.value(QStringLiteral("criteria/%1").arg(count)).toString(), QString());
    QVERIFY(!model.value(QStringLiteral("criteria/x")).isValid());
}

void tst_PaymentPrintModel::keyPaths_data()
{
    addBackendRows();
}

void tst_PaymentPrintModel::keyPaths()
{
    QFETCH(QString, backend);
    OPEN_REPORT_FIXTURE(fixture, backend);
    Journal journal;
    QVERIFY(journal.build(fixture.get()));
    fixture->registry()->settings()->sellerName = QStringLiteral("Myyjä Oy");

    PaymentPrintModel model(fixture->registry());
    // Only the bank account and customer name columns are on, so their columns/ paths read true
    // and others false, while an unknown column name gives no value.
    model.setColumnFlags((1 << PaymentListColumnBankAccount) | (1 << PaymentListColumnCustomerName));
    // Number order puts invoice 10's 500 at row 0 and its 1000 at row 1.
    model.sort(PaymentListColumnNumber);
    QVERIFY2(model.run(), qPrintable(model.lastError()));

    // Row 1 is invoice 10's payment of 10,00 to Nordea, row 0 its 5,00 to
    // no account, row 5 invoice 13's of a customer the registry lacks.
    const struct
    {
        const char *path;
        QVariant expected;
    } cases[] = {
        {"name", QStringLiteral("Myyjä Oy")},
        {"columns/bankAccount", true},
        {"columns/customerName", true},
        {"columns/paymentAmount", false},
        {"columns/balance", QVariant()},
        {"payments/length", 6},
        {"payments/1/date", QDate(2024, 2, 1)},
        {"payments/1/invoice/type", 0},
        {"payments/1/invoice/number", 10},
        {"payments/1/invoice/date", QDate(2024, 1, 15)},
        {"payments/1/invoice/dueDate", QDate(2024, 1, 29)},
        {"payments/1/invoice/deliveryDate", QDate(2024, 1, 12)},
        {"payments/1/invoice/hasDeliveryDate", true},
        {"payments/1/customer/number", 1},
        {"payments/1/customer/name", QStringLiteral("b")},
        {"payments/1/bankAccount/name", QStringLiteral("Nordea")},
        {"payments/1/bankAccount/shortName", QStringLiteral("NDA")},
        {"payments/1/bankAccount/bic", QStringLiteral("NDEAFIHH")},
        {"payments/1/bankAccount/iban", QStringLiteral("FI21 1234 5600 0007 85")},
        {"payments/1/bankAccount/bban", QStringLiteral("123456-785")},
        {"payments/1/bankAccount/iban/extra", QStringLiteral("FI21 1234 5600 0007 85")},
        {"payments/1/bankAccount/visible", QVariant()},
        {"payments/0/bankAccount/name", QVariant()},
        {"payments/5/customer/name", QVariant()},
        {"payments/5/customer/number", QVariant()},
        {"payments/1/invoice", QVariant()},
        {"payments/6/date", QVariant()},
        {"payments/-1/date", QVariant()},
        {"payments/0", QVariant()},
        {"payments/1/reference", QVariant()},
    };
    // A valid expectation must equal the value, and an invalid one means the path must give none.
    // The cases show that a path going past a leaf, such as iban/extra, still reads the leaf,
    // while one stopping at a row or at invoice reads nothing, and indexes 6 and -1 are out of
    // range.
    for (const auto &entry : cases) {
        const QVariant actual = model.value(QString::fromUtf8(entry.path));
        if (entry.expected.isValid())
            QVERIFY2(actual == entry.expected, entry.path);
        else
            QVERIFY2(!actual.isValid(), entry.path);
    }
    // Amounts are compared as cents through decimalOf: a payment of 1000, an invoice total of
    // 2000, and a balance of 500 (2000 - 1000 - 500).
    QCOMPARE(decimalOf(model.value(QStringLiteral("payments/1/amount"))), 1000LL);
    QCOMPARE(decimalOf(model.value(QStringLiteral("payments/1/invoice/totalAmount"))), 2000LL);
    QCOMPARE(decimalOf(model.value(QStringLiteral("payments/1/invoice/balance"))), 500LL);
}

void tst_PaymentPrintModel::csvExport_data()
{
    addBackendRows();
}

void tst_PaymentPrintModel::csvExport()
{
    QFETCH(QString, backend);
    OPEN_REPORT_FIXTURE(fixture, backend);
    Journal journal;
    QVERIFY(journal.build(fixture.get()));

    PaymentPrintModel model(fixture->registry());
    // The report shows one column; the file has all of them.
    model.setColumnFlags(1 << PaymentListColumnPaymentAmount);
    // Number order with numberTo 10 leaves invoice 10's 500 (Jan 20, no account) and then its 1000
    // (Feb 1, NDA).
    model.sort(PaymentListColumnNumber);
    model.invoiceCriteria()->numberTo = 10;
    QVERIFY2(model.run(), qPrintable(model.lastError()));

    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("suoritukset.csv"));
    const QString header = QStringLiteral(
        "Numero;Päivämäärä;Eräpäivä;Asiakasnumero;Nimi;Yhteensä;Suoritus;Maksupäivä;Pankkitili");
    // The nine standard fields: the invoice part is the same on both rows, with the due date 14
    // days after the invoice date (Jan 15 to Jan 29).
    const QString invoice = QStringLiteral("10;%1;%2;1;b;%3").arg(csvDate(QDate(2024, 1, 15)),
                                                                   csvDate(QDate(2024, 1, 29)), money(2000));
    const QString row0 = invoice + QStringLiteral(";%1;%2;").arg(money(500), csvDate(QDate(2024, 1, 20)));
    const QString row1 = invoice + QStringLiteral(";%1;%2;NDA").arg(money(1000), csvDate(QDate(2024, 2, 1)));

    // Without the setting there is one extra, empty column.
    QVERIFY2(model.exportToCSV(fileName, QStringLiteral(";")), qPrintable(model.lastError()));
    QCOMPARE(csvLines(fileName), QStringList({header + ';', row0 + ';', row1 + ';'}));

    // The setting is read at export time, with no new run. " maa" keeps its leading space and is
    // quoted, other names lose their spaces, and names match in any case. The no-account row
    // leaves all five fields empty; the other row fills the bank name, the IBAN (quoted for its
    // spaces) and the BIC, while Lähiosoite stays empty because customer b has no street here.
    fixture->registry()->appSettings()->setValue(QStringLiteral("paymentPrint/extraFields"),
                                                 QStringLiteral(" maa,Pankki , IBAN,bic,Lähiosoite"));
    QVERIFY2(model.exportToCSV(fileName, QStringLiteral(";")), qPrintable(model.lastError()));
    QCOMPARE(csvLines(fileName),
             QStringList({header + QStringLiteral(";\" maa\";Pankki;IBAN;bic;Lähiosoite"),
                          row0 + QStringLiteral(";;;;;"),
                          row1 + QStringLiteral(";;Nordea;\"FI21 1234 5600 0007 85\";NDEAFIHH;")}));

    // A customer the registry does not know leaves its fields empty.
    model.invoiceCriteria()->clear();
    model.invoiceCriteria()->numberFrom = 13;
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    // A comma separator; value(1) is the one data row: the customer's number and name are empty,
    // total and payment are both 700, the due date is Feb 3 (Jan 20 + 14), the account is AKT, and
    // the extra fields follow with the IBAN quoted.
    QVERIFY(model.exportToCSV(fileName, QStringLiteral(",")));
    QCOMPARE(csvLines(fileName).value(1),
             QStringLiteral("13,%1,%2,,,%3,%3,%4,AKT,,Aktia,FI42 5000 1510 0000 23,NDEAFIHH,")
                 .arg(csvDate(QDate(2024, 1, 20)), csvDate(QDate(2024, 2, 3)), money(700),
                      csvDate(QDate(2024, 1, 22)))
                 .replace(QStringLiteral("FI42 5000 1510 0000 23"), QStringLiteral("\"FI42 5000 1510 0000 23\"")));

    // A path inside a folder that does not exist makes the export fail and sets lastError.
    QVERIFY(!model.exportToCSV(folder.filePath(QStringLiteral("puuttuva/suoritukset.csv")), QStringLiteral(";")));
    QVERIFY(!model.lastError().isEmpty());
}

void tst_PaymentPrintModel::handWrittenExtraFields_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("headers");
    // The extra fields of the payment without a bank account and of the one
    // to Nordea; customer b lives at Männikkötie.
    QTest::addColumn<QString>("fields0");
    QTest::addColumn<QString>("fields1");

    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString name = QString::fromLatin1(backend);
        // Quoted and unquoted lists give the same two fields; the no-account payment gives two
        // empty fields, written ";".
        QTest::addRow("%s: unquoted list", backend)
            << name << QByteArray("extraFields=Pankki, IBAN") << "Pankki;IBAN" << ";"
            << "Nordea;\"FI21 1234 5600 0007 85\"";
        QTest::addRow("%s: quoted", backend)
            << name << QByteArray("extraFields=\"Pankki, IBAN\"") << "Pankki;IBAN" << ";"
            << "Nordea;\"FI21 1234 5600 0007 85\"";
        // With one field, the no-account row has an empty string after the standard columns.
        QTest::addRow("%s: one field", backend) << name << QByteArray("extraFields=bic") << "bic" << ""
                                                << "NDEAFIHH";
        // UTF-8 names with stray spaces and mixed case; the street and the e-mail come from
        // customer b on both rows, and the BIC only on the account row.
        QTest::addRow("%s: UTF-8 words", backend)
            << name << QStringLiteral("extraFields=Lähiosoite,Sähköpostiosoite , BIC").toUtf8()
            << "Lähiosoite;Sähköpostiosoite;BIC" << "Männikkötie;b@example.fi;"
            << "Männikkötie;b@example.fi;NDEAFIHH";
        // The same name as lowercase Latin-1 bytes still finds the street.
        QTest::addRow("%s: Latin-1 word", backend)
            << name << QStringLiteral("extraFields=lähiosoite").toLatin1() << "lähiosoite" << "Männikkötie"
            << "Männikkötie";
    }
}

// The setting as a user types it into the settings file: without quotes,
// in UTF-8.
void tst_PaymentPrintModel::handWrittenExtraFields()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, line);
    QFETCH(QString, headers);
    QFETCH(QString, fields0);
    QFETCH(QString, fields1);
    OPEN_REPORT_FIXTURE(fixture, backend);
    Journal journal;
    QVERIFY(journal.build(fixture.get()));
    Customer customer;
    const Customer *cached = nullptr;
    // Finds customer b in the registry's cache; a copy gets a street and an e-mail, is saved, and
    // the refresh makes the registry carry them for the export.
    for (int i = 0; i < fixture->registry()->customerCount(); ++i) {
        if (fixture->registry()->customer(i)->number == 1)
            cached = fixture->registry()->customer(i);
    }
    QVERIFY(cached);
    cached->copy(&customer);
    customer.streetName = QStringLiteral("Männikkötie");
    customer.emailAddress = QStringLiteral("b@example.fi");
    QVERIFY(fixture->saveCustomer(&customer));
    QString error;
    QVERIFY2(fixture->refresh(&error), qPrintable(error));

    QTemporaryDir folder;
    // The settings file text: a [general] group, then the data row's line under [paymentPrint].
    QVERIFY(loadHandWrittenSettings(fixture->registry(), folder.filePath(QStringLiteral("norvela.ini")),
                                    "[general]\nkieli=fi\n\n[paymentPrint]\n" + line + "\n"));
    PaymentPrintModel model(fixture->registry());
    model.sort(PaymentListColumnNumber);
    model.invoiceCriteria()->numberTo = 10;
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    const QString fileName = folder.filePath(QStringLiteral("suoritukset.csv"));
    QVERIFY2(model.exportToCSV(fileName, QStringLiteral(";")), qPrintable(model.lastError()));
    const QStringList lines = csvLines(fileName);
    QCOMPARE(lines.size(), 3);
    // section(';', 9) drops the nine standard fields and leaves only the extra ones.
    QCOMPARE(lines.at(0).section(QLatin1Char(';'), 9), headers);
    QCOMPARE(lines.at(1).section(QLatin1Char(';'), 9), fields0);
    QCOMPARE(lines.at(2).section(QLatin1Char(';'), 9), fields1);
}

void tst_PaymentPrintModel::failedRunKeepsRows_data()
{
    addBackendRows();
}

// A failed fetch leaves the rows and totals of the earlier run but describes
// the current criteria.
void tst_PaymentPrintModel::failedRunKeepsRows()
{
    QFETCH(QString, backend);
    OPEN_REPORT_FIXTURE(fixture, backend);
    Journal journal;
    QVERIFY(journal.build(fixture.get()));

    PaymentPrintModel model(fixture->registry());
    QVERIFY2(model.run(), qPrintable(model.lastError()));
    QString error;
    // Renaming the payment table makes the next run's query fail.
    QVERIFY2(fixture->testDatabase()->execRaw(QStringLiteral("ALTER TABLE payment RENAME TO gone_payment"), &error),
             qPrintable(error));

    // The new start date is set before the failing run, so the criteria line can be checked
    // against it.
    model.paymentCriteria()->dateFrom = QDate(2024, 1, 1);
    QVERIFY(!model.run());
    QVERIFY(!model.lastError().isEmpty());
    // Rows and total are still the six payments and the 6700 of the first run.
    QCOMPARE(model.value(QStringLiteral("payments/length")).toInt(), 6);
    QCOMPARE(decimalOf(model.value(QStringLiteral("totalPaymentAmount"))), 6700LL);
    QCOMPARE(model.value(QStringLiteral("criteria/0")).toString(),
             QStringLiteral("Maksusuoritukset ajalta %1 - ").arg(shortDate(QDate(2024, 1, 1))));
}

void tst_PaymentPrintModel::initTestCase()
{
    // Same setup as the list script tests: Decimal is registered, and the program's debug logging
    // is turned off.
    Decimal::registerMetaType();
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
}

// GUI-less main, since these tests draw nothing.
QTEST_GUILESS_MAIN(tst_PaymentPrintModel)
#include "tst_paymentprintmodel.moc"
