/*
 * Tests how Query turns InvoiceCriteria and PaymentCriteria into SQL conditions, and what the
 * invoice and payment searches return on SQLite and PostgreSQL test databases. The condition tests
 * call the WHERE-clause builders of Query and PostgreSQLQuery on an unconnected QSqlQuery and
 * compare the appended text and bound values, so no database is opened. The other tests open a
 * fresh TestDatabase for each data row through OPEN_DATABASE and fill it through Fixture, which
 * saves through the same Query it then searches. Most of them are data-driven over a "backend"
 * column, and cleanup() drops the query and database after each one.
 */
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "core/payment.h"
#include "core/paymentcriteria.h"
#include "db/database.h"
#include "db/postgresqlquery.h"
#include "db/query.h"
#include "tests/db/support/testdatabase.h"
#include "tests/support/testenvironment.h"

#include <QLoggingCategory>
#include <QtTest>

#include <memory>

namespace {

// Global because a QtMessageHandler is a plain function pointer and cannot carry state;
// exampleStatement clears it before installing captureStatement.
QStringList capturedStatements;

// Keeps only the query-log messages and silently drops every other message while it is installed.
void captureStatement(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QLatin1String("Tietokantakysely: ")))
        capturedStatements.append(message);
}

// Shared by the "example" rows of invoiceConditions and by exampleStatement. typeMask 5 sets bits
// 0 and 2 and so selects types 0 and 2, balanceMode 1 keeps balance <> 0, "*ruuvi*" becomes the
// pattern %ruuvi%, and limit 20 with descending becomes ORDER BY number DESC LIMIT ?.
InvoiceCriteria exampleCriteria()
{
    InvoiceCriteria criteria;
    criteria.dateFrom = QDate(2020, 1, 1);
    criteria.typeMask = 5;
    criteria.balanceMode = 1;
    criteria.text = QStringLiteral("*ruuvi*");
    criteria.limit = 20;
    criteria.descending = true;
    return criteria;
}

// Invoices, rows and payments for the searches, written through the query
// under test (its saves are tested on their own).
class Fixture
{
public:
    // Saves customer number 1 first, and every invoice is saved for it. m_ok starts from this
    // save's result and reads the id the save wrote back.
    explicit Fixture(Query *query)
        : m_query(query)
    {
        Customer customer;
        customer.number = 1;
        customer.name = QStringLiteral("Asiakas");
        m_ok = query->saveCustomer(&customer);
        m_customerId = customer.id;
    }

    // The due date is 14 days after the invoice date, and the reference number is the invoice
    // number followed by 0 (number 3 gives "30"). Because of the && on m_ok, nothing more is saved
    // once any earlier save has failed. The returned id is then whatever the unsaved Invoice
    // holds.
    int invoice(int number, const QDate &date, int total, int balance, int type = 0,
                const QDate &deliveryDate = QDate())
    {
        Invoice invoice;
        invoice.customerId = m_customerId;
        invoice.type = type;
        invoice.number = number;
        invoice.date = date;
        invoice.dueDate = date.addDays(14);
        invoice.deliveryDate = deliveryDate;
        invoice.paymentTerms = QStringLiteral("14 päivää netto");
        // Empty but not null QStrings; a default-constructed QString would be null.
        invoice.delivery = invoice.buyerRef = invoice.sellerRef = QString(QLatin1String(""));
        invoice.referenceNumber = QString::number(number) + QLatin1Char('0');
        invoice.totalAmount = total;
        invoice.balance = balance;
        m_ok = m_ok && m_query->saveInvoice(&invoice);
        return invoice.id;
    }

    // rowNumber orders the rows within an invoice. The limits test saves row 2 before row 1 and
    // expects them read back in row-number order.
    void item(int invoiceId, const QString &text, int rowNumber = 0)
    {
        InvoiceItem item;
        item.invoiceId = invoiceId;
        item.productNumber = item.productName = item.unitCode = QString(QLatin1String(""));
        item.text = text;
        item.rowNumber = rowNumber;
        m_ok = m_ok && m_query->saveInvoiceItem(&item);
    }

    int payment(int invoiceId, const QDate &date, int amount)
    {
        Payment payment;
        payment.invoiceId = invoiceId;
        payment.date = date;
        payment.amount = amount;
        m_ok = m_ok && m_query->savePayment(&payment);
        return payment.id;
    }

    bool ok() const { return m_ok; }
    // Only meaningful after ok() has turned false; it reports the error of the save that failed.
    QString error() const { return m_query->lastError(); }

private:
    Query *m_query;
    // Stays -1 only if the constructor's customer save leaves no id.
    int m_customerId = -1;
    bool m_ok = false;
};

// Returns {-1} when the fetch fails, so that a failure can never equal an expected empty list.
// Invoice numbers are read through nextInvoice() and invoiceSummary(), in the order the search
// returns them.
QList<int> summaryNumbers(Query *query, InvoiceCriteria *criteria)
{
    QList<int> numbers;
    if (!query->fetchInvoiceSummaries(criteria))
        return {-1};
    Invoice invoice;
    while (query->nextInvoice()) {
        query->invoiceSummary(&invoice);
        numbers.append(invoice.number);
    }
    return numbers;
}

// Reads rows with next() and not nextInvoice(). On failure the one "failed: ..." entry puts the
// query error into the QCOMPARE output.
QStringList rowTexts(Query *query, InvoiceCriteria *criteria)
{
    QStringList texts;
    if (!query->fetchInvoiceItems(criteria))
        return {QStringLiteral("failed: ") + query->lastError()};
    InvoiceItem item;
    while (query->next()) {
        query->invoiceItem(&item);
        texts.append(item.text);
    }
    return texts;
}

} // namespace

class tst_InvoiceSearch : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void backends_data();

    void invoiceConditions_data();
    void invoiceConditions();
    void paymentConditions_data();
    void paymentConditions();
    // Each forwarding _data slot runs its test once for each backend listed in backends_data().
    void exampleStatement_data() { backends_data(); }
    void exampleStatement();

    void paidOrOpenAsOfDate_data();
    void paidOrOpenAsOfDate();
    void balancesAsOfDate_data() { backends_data(); }
    void balancesAsOfDate();
    void limits_data() { backends_data(); }
    void limits();
    void limitBeforeBalanceFilter_data() { backends_data(); }
    void limitBeforeBalanceFilter();
    void rowText_data();
    void rowText();
    void deliveryPeriod_data() { backends_data(); }
    void deliveryPeriod();
    void payments_data() { backends_data(); }
    void payments();
    void storedBalanceModes_data() { backends_data(); }
    void storedBalanceModes();

private:
    bool openDatabase(const QString &backend);
    // Both are null between tests. m_query is declared after m_test, so on destruction the query
    // also goes before the database it came from.
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<Query> m_query;
};

// Same order as in openDatabase: the query goes before the test database.
void tst_InvoiceSearch::cleanup()
{
    m_query.reset();
    m_test.reset();
}

void tst_InvoiceSearch::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// The old query is dropped before m_test is replaced, so it never outlives the database it was
// made from. On success m_query takes ownership of the object returned by db->query().
bool tst_InvoiceSearch::openDatabase(const QString &backend)
{
    m_query.reset();
    m_test = std::make_unique<TestDatabase>(backend);
    bool ok = false;
    Database *db = m_test->open(true, &ok);
    if (!ok) {
        qWarning() << "opening failed:" << db->lastError();
        return false;
    }
    m_query.reset(db->query());
    return true;
}

// Declares the locals backend, query and fixture in the calling test, so that test needs a
// "backend" column. The Fixture constructor saves the customer at once. QVERIFY returns from the
// test function if the database does not open.
#define OPEN_DATABASE()                                                                                            \
    QFETCH(QString, backend);                                                                                      \
    if (backend == QLatin1String("postgresql"))                                                                    \
        REQUIRE_POSTGRESQL();                                                                                      \
    QVERIFY(openDatabase(backend));                                                                                \
    Query *query = m_query.get();                                                                                  \
    Fixture fixture(query);

// postgreSQL picks PostgreSQLQuery over Query. prefix is put before every column name ("i." gives
// i.date). clause is the text expected after "SELECT", and values are the bindings expected after
// the existing one.
void tst_InvoiceSearch::invoiceConditions_data()
{
    QTest::addColumn<bool>("postgreSQL");
    QTest::addColumn<InvoiceCriteria>("criteria");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("clause");
    QTest::addColumn<QVariantList>("values");

    const QDate d1(2020, 1, 1);
    const QDate d2(2020, 6, 30);
    const QDate d3(2020, 12, 31);
    InvoiceCriteria c;
    QTest::newRow("none") << false << c << QString() << QString() << QVariantList();

    c = exampleCriteria();
    QTest::newRow("example") << false << c << QString()
                             << " WHERE date >= ? AND (type = 0 OR type = 2) AND balance <> 0 AND id IN (SELECT "
                                "invoice_id FROM invoice_item WHERE text LIKE ? ESCAPE '\\')"
                             << QVariantList{d1, "%ruuvi%"};
    QTest::newRow("example-postgresql")
        << true << c << QString()
        << " WHERE date >= ? AND (type = 0 OR type = 2) AND balance <> 0 AND id IN (SELECT invoice_id FROM "
           "invoice_item WHERE text ILIKE ? ESCAPE E'\\\\')"
        << QVariantList{d1, "%ruuvi%"};

    // With a balanceDate, the date upper bound is the earlier of dateTo and balanceDate: d2 in the
    // first row and d1 in the second. No balance condition is produced even though balanceMode is
    // 0.
    c = InvoiceCriteria();
    c.dateTo = d3;
    c.balanceDate = d2;
    c.balanceMode = 0;
    QTest::newRow("balance date before date range end") << false << c << "i." << " WHERE i.date <= ?"
                                                        << QVariantList{d2};
    c.dateTo = d1;
    QTest::newRow("balance date after date range end") << false << c << "i." << " WHERE i.date <= ?"
                                                       << QVariantList{d1};

    // Without a balanceDate, balanceMode 0 does become a condition: balance = 0.
    c = InvoiceCriteria();
    c.balanceMode = 0;
    c.dueDateFrom = d1;
    c.dueDateTo = d2;
    QTest::newRow("due dates, paid") << false << c << QString() << " WHERE due_date >= ? AND due_date <= ? AND balance = 0"
                                     << QVariantList{d1, d2};

    // An invoice with no delivery date is judged by its invoice date, so each bound value appears
    // twice, once for each branch.
    c = InvoiceCriteria();
    c.deliveryDateFrom = d1;
    c.deliveryDateTo = d2;
    QTest::newRow("delivery period") << false << c << "j."
                                     << " WHERE ((j.delivery_date IS NOT NULL AND j.delivery_date BETWEEN ? AND ?) OR "
                                        "(j.delivery_date IS NULL AND j.date BETWEEN ? AND ?))"
                                     << QVariantList{d1, d2, d1, d2};
    c.deliveryDateTo = QDate();
    QTest::newRow("delivery start") << false << c << QString()
                                    << " WHERE ((delivery_date IS NOT NULL AND delivery_date >= ?) OR (delivery_date "
                                       "IS NULL AND date >= ?))"
                                    << QVariantList{d1, d1};
    c.deliveryDateFrom = QDate();
    c.deliveryDateTo = d2;
    QTest::newRow("delivery end") << false << c << QString()
                                  << " WHERE ((delivery_date IS NOT NULL AND delivery_date <= ?) OR (delivery_date IS "
                                     "NULL AND date <= ?))"
                                  << QVariantList{d2, d2};

    // typeMask 8 has only bit 3 set and so selects type 3. Conditions come out in a fixed order
    // with their values bound in the same order.
    c = InvoiceCriteria();
    c.numberFrom = 0;
    c.numberTo = 9;
    c.number = 5;
    c.id = 7;
    c.customerId = 3;
    c.referenceNumber = QStringLiteral("1232");
    c.typeMask = 8;
    QTest::newRow("numbers") << false << c << "i."
                             << " WHERE i.number >= ? AND i.number <= ? AND i.number = ? AND i.id = ? AND "
                                "i.customer_id = ? AND i.reference_number = ? AND (i.type = 3)"
                             << QVariantList{0, 9, 5, 7, 3, "1232"};

    // Neither a mask of 0 nor 16 adds a type condition.
    c = InvoiceCriteria();
    c.typeMask = 0;
    QTest::newRow("type mask 0") << false << c << QString() << QString() << QVariantList();
    c.typeMask = 16;
    QTest::newRow("type mask 16") << false << c << QString() << QString() << QVariantList();

    // % and _ pass through as wildcards and a backslash is kept. * becomes % and ? becomes _, so
    // "10%_a\b*c?" binds "10%_a\b%c_".
    c = InvoiceCriteria();
    c.text = QStringLiteral("10%_a\\b*c?");
    QTest::newRow("LIKE wildcards stay, * and ? become them")
        << false << c << QString()
        << " WHERE id IN (SELECT invoice_id FROM invoice_item WHERE text LIKE ? ESCAPE '\\')"
        << QVariantList{"10%_a\\b%c_"};
    // "a\*" binds "a\%", and under ESCAPE '\' that % then stands for a literal percent sign.
    c.text = QStringLiteral("a\\*");
    QTest::newRow("escaped star") << false << c << QString()
                                  << " WHERE id IN (SELECT invoice_id FROM invoice_item WHERE text LIKE ? ESCAPE '\\')"
                                  << QVariantList{"a\\%"};
    // A trailing backslash is doubled, so it matches a literal backslash instead of escaping
    // nothing.
    c.text = QStringLiteral("a\\");
    QTest::newRow("backslash at the end") << false << c << QString()
                                          << " WHERE id IN (SELECT invoice_id FROM invoice_item WHERE text LIKE ? ESCAPE '\\')"
                                          << QVariantList{"a\\\\"};
}

// The unconnected QSqlQuery handle is enough because only the clause builder runs. The statement
// and bindings start non-empty to show the builder appends to them rather than replacing them.
void tst_InvoiceSearch::invoiceConditions()
{
    QFETCH(bool, postgreSQL);
    QFETCH(InvoiceCriteria, criteria);
    QFETCH(QString, prefix);
    QFETCH(QString, clause);
    QFETCH(QVariantList, values);

    QSqlQuery handle;
    std::unique_ptr<Query> query(postgreSQL ? new PostgreSQLQuery(handle) : new Query(handle));
    QString statement = QStringLiteral("SELECT");
    QVariantList bound{QStringLiteral("before")};
    // " WHERE " is the keyword put before the conditions, and the conditions are joined with AND.
    // The result says whether anything was appended.
    const bool any = query->buildInvoiceWhereClause(&criteria, statement, bound, prefix, QStringLiteral(" WHERE "));

    QCOMPARE(any, !clause.isEmpty());
    QCOMPARE(statement, QStringLiteral("SELECT") + clause);
    QCOMPARE(bound, QVariantList{QStringLiteral("before")} + values);
}

// With a balance date, the payment date upper bound is the earlier of dateTo and the balance date.
// The date is d2 in the first two balance rows and d1 when dateTo is d1.
void tst_InvoiceSearch::paymentConditions_data()
{
    QTest::addColumn<PaymentCriteria>("paymentCriteria");
    QTest::addColumn<QDate>("balanceDate");
    QTest::addColumn<QString>("clause");
    QTest::addColumn<QVariantList>("values");

    const QDate d1(2020, 1, 1);
    const QDate d2(2020, 6, 30);
    const QDate d3(2020, 12, 31);
    PaymentCriteria c;
    QTest::newRow("none") << c << QDate() << QString() << QVariantList();
    QTest::newRow("balance date alone") << c << d2 << " AND p.date <= ?" << QVariantList{d2};
    c.dateTo = d3;
    QTest::newRow("balance date before end") << c << d2 << " AND p.date <= ?" << QVariantList{d2};
    c.dateTo = d1;
    QTest::newRow("balance date after end") << c << d2 << " AND p.date <= ?" << QVariantList{d1};
    c = PaymentCriteria();
    c.dateFrom = d1;
    c.idFrom = 1;
    c.idTo = 2;
    c.invoiceId = 3;
    c.bankAccountId = 4;
    // Every condition, the first one included, starts with the " AND " keyword passed in, because
    // these follow an earlier condition.
    QTest::newRow("all") << c << QDate()
                         << " AND p.date >= ? AND p.id >= ? AND p.id <= ? AND p.invoice_id = ? AND "
                            "p.bank_account_id = ?"
                         << QVariantList{d1, 1, 2, 3, 4};
}

void tst_InvoiceSearch::paymentConditions()
{
    QFETCH(PaymentCriteria, paymentCriteria);
    QFETCH(QDate, balanceDate);
    QFETCH(QString, clause);
    QFETCH(QVariantList, values);

    QSqlQuery handle;
    Query query(handle);
    // Only balanceDate of the invoice criteria takes part here.
    InvoiceCriteria invoiceCriteria;
    invoiceCriteria.balanceDate = balanceDate;
    QString statement;
    QVariantList bound;
    const bool any = query.buildPaymentWhereClause(&paymentCriteria, &invoiceCriteria, statement, bound,
                                                   QStringLiteral("p."), QStringLiteral(" AND "));
    QCOMPARE(any, !clause.isEmpty());
    QCOMPARE(statement, clause);
    QCOMPARE(bound, values);
}

void tst_InvoiceSearch::exampleStatement()
{
    OPEN_DATABASE();
    InvoiceCriteria criteria = exampleCriteria();
    // Turns on the database debug category only around the fetch; both the handler and the filter
    // rules are restored right after, before any check can return early.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.database.debug=true"));
    capturedStatements.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureStatement);
    const bool fetched = query->fetchInvoiceSummaries(&criteria);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QVERIFY2(fetched, qPrintable(query->lastError()));
    // The logged statement is quoted, so each backslash of the SQL shows doubled. ESCAPE '\' is
    // logged as '\\', and E'\\' as E'\\\\'. The single expected entry means the fetch issues
    // exactly one statement.
    const QString text = m_test->isPostgreSQL() ? QStringLiteral("text ILIKE ? ESCAPE E'\\\\\\\\'")
                                                : QStringLiteral("text LIKE ? ESCAPE '\\\\'");
    // The limit is bound like every other value.
    QCOMPARE(capturedStatements,
             QStringList{QStringLiteral("Tietokantakysely: \"SELECT id, customer_id, type, number, date, due_date, "
                                        "delivery_date, reference_number, total_amount, balance FROM invoice WHERE "
                                        "date >= ? AND (type = 0 OR type = 2) AND balance <> 0 AND id IN (SELECT "
                                        "invoice_id FROM invoice_item WHERE %1) ORDER BY number DESC LIMIT ?\"")
                             .arg(text)});
}

// One invoice of 10000 dated 15.3.2020, paid 6000 on 10.4. and 4000 on 20.5., with a stored
// balance of 0. On 30.4. it owes 10000 - 6000 = 4000, so it is open and not paid. On 31.5. it owes
// 0, so it is paid. On 1.3. it does not exist yet, so mode -1 (no balance filter) also finds
// nothing. On 15.3. it is unpaid at 10000.
void tst_InvoiceSearch::paidOrOpenAsOfDate_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QDate>("balanceDate");
    QTest::addColumn<int>("balanceMode");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("balance");

    // The backend column is filled here by hand because these rows carry more columns than
    // backends_data() adds.
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QString name = QString::fromLatin1(backend);
        QTest::addRow("%s-open-30.4.-open", backend) << name << QDate(2020, 4, 30) << 1 << true << 4000;
        QTest::addRow("%s-open-30.4.-paid", backend) << name << QDate(2020, 4, 30) << 0 << false << 0;
        QTest::addRow("%s-paid-31.5.-paid", backend) << name << QDate(2020, 5, 31) << 0 << true << 0;
        QTest::addRow("%s-paid-31.5.-open", backend) << name << QDate(2020, 5, 31) << 1 << false << 0;
        QTest::addRow("%s-1.3.-either", backend) << name << QDate(2020, 3, 1) << -1 << false << 0;
        QTest::addRow("%s-15.3.-either", backend) << name << QDate(2020, 3, 15) << -1 << true << 10000;
    }
}

void tst_InvoiceSearch::paidOrOpenAsOfDate()
{
    OPEN_DATABASE();
    QFETCH(QDate, balanceDate);
    QFETCH(int, balanceMode);
    QFETCH(bool, found);
    QFETCH(int, balance);

    const int id = fixture.invoice(1, QDate(2020, 3, 15), 10000, 0);
    fixture.payment(id, QDate(2020, 4, 10), 6000);
    fixture.payment(id, QDate(2020, 5, 20), 4000);
    QVERIFY2(fixture.ok(), qPrintable(fixture.error()));

    InvoiceCriteria criteria;
    criteria.balanceDate = balanceDate;
    criteria.balanceMode = balanceMode;
    // Mode 1 makes the summaries report the balance as of criteria.balanceDate rather than the
    // stored one.
    query->setInvoiceBalanceMode(1);
    // The same search twice on one query: the sums are rebuilt, not added to.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(query->fetchInvoiceSummaries(&criteria));
        QCOMPARE(query->nextInvoice(), found);
        if (found) {
            Invoice invoice;
            query->invoiceSummary(&invoice);
            QCOMPARE(invoice.balance, balance);
            QVERIFY(!query->nextInvoice());
        }
    }
}

// Same invoice and payments as paidOrOpenAsOfDate, searched as of 30.4.2020.
void tst_InvoiceSearch::balancesAsOfDate()
{
    OPEN_DATABASE();
    const int id = fixture.invoice(1, QDate(2020, 3, 15), 10000, 0);
    fixture.payment(id, QDate(2020, 4, 10), 6000);
    fixture.payment(id, QDate(2020, 5, 20), 4000);
    QVERIFY2(fixture.ok(), qPrintable(fixture.error()));

    InvoiceCriteria criteria;
    criteria.balanceDate = QDate(2020, 4, 30);
    Invoice invoice;

    // Mode 0: the stored balance, although the rows were chosen as of the date.
    QCOMPARE(query->invoiceBalanceMode(), 0);
    QVERIFY(query->fetchInvoiceDetails(&criteria));
    QVERIFY(query->nextInvoice());
    query->invoiceDetails(&invoice);
    QCOMPARE(invoice.balance, 0);

    query->setInvoiceBalanceMode(1);
    QVERIFY(query->fetchInvoiceDetails(&criteria));
    QVERIFY(query->nextInvoice());
    query->invoiceDetails(&invoice);
    // As of 30.4.: 10000 - 6000 = 4000.
    QCOMPARE(invoice.balance, 4000);

    // A single invoice reads with its stored balance again.
    QVERIFY(query->fetchInvoiceDetails(id));
    QVERIFY(query->next());
    query->invoiceDetails(&invoice);
    QCOMPARE(invoice.balance, 0);

    // The payment journal reports the balance as of the date whatever the mode.
    query->setInvoiceBalanceMode(0);
    PaymentCriteria paymentCriteria;
    QVERIFY(query->fetchInvoicesAndPayments(&criteria, &paymentCriteria));
    Payment payment;
    QVERIFY(query->nextInvoice());
    query->invoiceAndPayment(&invoice, &payment);
    QVERIFY(!query->nextInvoice());
    QCOMPARE(invoice.balance, 4000);
    QCOMPARE(invoice.totalAmount, 10000);
    QCOMPARE(payment.amount, 6000);
    QCOMPARE(payment.date, QDate(2020, 4, 10));
    // The fixture sets no bank account, and the row reads back -1.
    QCOMPARE(payment.bankAccountId, -1);
}

// Five invoices numbered 1 to 5, dated 1. to 5.1.2021. Each has row "Nb" (row 2) saved before "Na"
// (row 1) and one payment on (6 - number).2., so invoice 5 pays on 1.2. and invoice 1 on 5.2.
// Payment order by date is therefore the reverse of invoice order, and the expected lists hold
// invoice order.
void tst_InvoiceSearch::limits()
{
    OPEN_DATABASE();
    for (int number = 1; number <= 5; ++number) {
        const int id = fixture.invoice(number, QDate(2021, 1, number), 1000, 1000);
        fixture.item(id, QStringLiteral("%1b").arg(number), 2);
        fixture.item(id, QStringLiteral("%1a").arg(number), 1);
        fixture.payment(id, QDate(2021, 2, 6 - number), 100);
    }
    QVERIFY2(fixture.ok(), qPrintable(fixture.error()));

    const auto paymentInvoices = [&](InvoiceCriteria *criteria) {
        QList<int> ids;
        PaymentCriteria paymentCriteria;
        if (!query->fetchPayments(&paymentCriteria, criteria))
            return QList<int>{-1};
        Payment payment;
        while (query->next()) {
            query->payment(&payment);
            ids.append(payment.invoiceId);
        }
        return ids;
    };
    // Counts the journal lines through nextInvoice(); here each invoice has exactly one payment,
    // so this is also the number of invoices.
    const auto journalRows = [&](InvoiceCriteria *criteria) {
        PaymentCriteria paymentCriteria;
        int rows = 0;
        if (!query->fetchInvoicesAndPayments(criteria, &paymentCriteria))
            return -1;
        while (query->nextInvoice())
            ++rows;
        return rows;
    };

    InvoiceCriteria criteria;
    criteria.limit = 3;
    criteria.descending = true;
    QCOMPARE(summaryNumbers(query, &criteria), (QList<int>{5, 4, 3}));
    // The rows of those same invoices, in ascending invoice order.
    QCOMPARE(rowTexts(query, &criteria), (QStringList{"3a", "3b", "4a", "4b", "5a", "5b"}));
    QCOMPARE(paymentInvoices(&criteria), (QList<int>{3, 4, 5}));
    QCOMPARE(journalRows(&criteria), 3);

    criteria.descending = false;
    QCOMPARE(summaryNumbers(query, &criteria), (QList<int>{1, 2, 3}));
    QCOMPARE(rowTexts(query, &criteria), (QStringList{"1a", "1b", "2a", "2b", "3a", "3b"}));

    // A limit of 0 still returns every summary but no rows, payments or journal lines.
    criteria.limit = 0;
    QCOMPARE(summaryNumbers(query, &criteria), (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(rowTexts(query, &criteria), QStringList());
    QCOMPARE(paymentInvoices(&criteria), QList<int>());
    QCOMPARE(journalRows(&criteria), 0);

    // A limit of -1 returns everything everywhere: 5 invoices with 2 rows each make 10 rows.
    criteria.limit = -1;
    QCOMPARE(summaryNumbers(query, &criteria), (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(rowTexts(query, &criteria).size(), 10);
    QCOMPARE(paymentInvoices(&criteria), (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(journalRows(&criteria), 5);
}

// Four invoices with a stored balance of 0, where only the even-numbered ones are paid in full on
// 20.1.2021. The limit of 3 picks invoices 1 to 3 first, and only then is the balance as of 31.12.
// applied. Open gives 1 and 3; paid gives only 2, because 4 lies beyond the limit.
void tst_InvoiceSearch::limitBeforeBalanceFilter()
{
    OPEN_DATABASE();
    for (int number = 1; number <= 4; ++number) {
        const int id = fixture.invoice(number, QDate(2021, 1, number), 1000, 0);
        if (number % 2 == 0)
            fixture.payment(id, QDate(2021, 1, 20), 1000);
    }
    QVERIFY2(fixture.ok(), qPrintable(fixture.error()));

    InvoiceCriteria criteria;
    criteria.limit = 3;
    criteria.balanceDate = QDate(2021, 12, 31);
    criteria.balanceMode = 1;
    QCOMPARE(summaryNumbers(query, &criteria), (QList<int>{1, 3}));
    criteria.balanceMode = 0;
    QCOMPARE(summaryNumbers(query, &criteria), (QList<int>{2}));
}

// Patterns are matched against the texts in rowText, where invoice n holds text n: 1 "Ruuvi M8", 2
// "ruuvi", 3 "RUUVI", 4 "10 kpl", 5 "10%", 6 "a%", 7 "a\%", 8 "a_c", 9 "abc", 10 "x\". The
// patterns are C++ literals, so "a\\%" is a\%.
void tst_InvoiceSearch::rowText_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("numbers");

    // "ruuvi" has no wildcard, so it matches whole texts only, but without regard to case: 2 and
    // 3, not 1. "a\\%" matches the literal "a%" (6). "a\\\\%" is a backslash followed by anything
    // (7). "a\\_c" matches only a literal underscore (8).
    const QList<QPair<const char *, QList<int>>> cases = {
        {"*ruuvi*", {1, 2, 3}},
        {"ruuvi", {2, 3}},
        {"10%", {4, 5}},
        {"10*", {4, 5}},
        {"a\\%", {6}},
        {"a\\\\%", {7}},
        {"a%", {6, 7, 8, 9}},
        {"a_c", {8, 9}},
        {"a\\_c", {8}},
        {"a?c", {8, 9}},
        {"x\\", {10}},
        {"*", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const char *backend : {"sqlite", "postgresql"}) {
        for (const auto &c : cases)
            QTest::addRow("%s: %s", backend, c.first) << QString::fromLatin1(backend) << QString::fromUtf8(c.first)
                                                      << c.second;
    }
}

void tst_InvoiceSearch::rowText()
{
    OPEN_DATABASE();
    QFETCH(QString, text);
    QFETCH(QList<int>, numbers);
    const QStringList texts = {"Ruuvi M8", "ruuvi", "RUUVI", "10 kpl", "10%", "a%", "a\\%", "a_c", "abc", "x\\"};
    // Invoice numbers run from 1, so each invoice's number is the position of its text in the list
    // plus one.
    for (int i = 0; i < texts.size(); ++i)
        fixture.item(fixture.invoice(i + 1, QDate(2022, 1, 1), 100, 100), texts.at(i));
    QVERIFY2(fixture.ok(), qPrintable(fixture.error()));

    InvoiceCriteria criteria;
    criteria.text = text;
    QCOMPARE(summaryNumbers(query, &criteria), numbers);
}

// Invoice 1 has no delivery date, so its invoice date of 1.1.2024 counts. Invoice 2 is delivered
// on 1.3.2024, and its own 1.1. date is then ignored. February to March finds only 2, 1.1. to
// 15.1. finds only 1, and an open end from 1.1. finds both.
void tst_InvoiceSearch::deliveryPeriod()
{
    OPEN_DATABASE();
    fixture.invoice(1, QDate(2024, 1, 1), 100, 100);
    fixture.invoice(2, QDate(2024, 1, 1), 100, 100, 0, QDate(2024, 3, 1));
    QVERIFY2(fixture.ok(), qPrintable(fixture.error()));

    InvoiceCriteria criteria;
    criteria.deliveryDateFrom = QDate(2024, 2, 1);
    criteria.deliveryDateTo = QDate(2024, 3, 31);
    QCOMPARE(summaryNumbers(query, &criteria), QList<int>{2});
    criteria.deliveryDateFrom = QDate(2024, 1, 1);
    criteria.deliveryDateTo = QDate(2024, 1, 15);
    QCOMPARE(summaryNumbers(query, &criteria), QList<int>{1});
    criteria.deliveryDateTo = QDate();
    QCOMPARE(summaryNumbers(query, &criteria), (QList<int>{1, 2}));
}

void tst_InvoiceSearch::payments()
{
    OPEN_DATABASE();
    const int first = fixture.invoice(1, QDate(2020, 1, 1), 1000, 1000);
    const int second = fixture.invoice(2, QDate(2020, 1, 2), 1000, 1000);
    // The payments are saved out of date order. The plain search lists them by date: 30 (1.2.), 10
    // (1.3.), 20 (1.8.).
    fixture.payment(second, QDate(2020, 3, 1), 10);
    fixture.payment(first, QDate(2020, 8, 1), 20);
    fixture.payment(first, QDate(2020, 2, 1), 30);
    QVERIFY2(fixture.ok(), qPrintable(fixture.error()));

    const auto amounts = [&](bool ok) {
        QList<int> result;
        if (!ok)
            return QList<int>{-1};
        Payment payment;
        while (query->next()) {
            query->payment(&payment);
            result.append(payment.amount);
        }
        return result;
    };

    PaymentCriteria criteria;
    QCOMPARE(amounts(query->fetchPayments(&criteria)), (QList<int>{30, 10, 20}));
    criteria.dateFrom = QDate(2020, 2, 15);
    QCOMPARE(amounts(query->fetchPayments(&criteria)), (QList<int>{10, 20}));
    criteria.invoiceId = first;
    QCOMPARE(amounts(query->fetchPayments(&criteria)), QList<int>{20});

    // Payments after the balance date have not come in yet on that date.
    criteria = PaymentCriteria();
    criteria.dateTo = QDate(2020, 12, 31);
    InvoiceCriteria invoiceCriteria;
    invoiceCriteria.balanceDate = QDate(2020, 6, 30);
    // The balance date of 30.6. is earlier than dateTo of 31.12., so the 20 paid on 1.8. drops
    // out.
    QCOMPARE(amounts(query->fetchPayments(&criteria, &invoiceCriteria)), (QList<int>{30, 10}));

    criteria = PaymentCriteria();
    QVERIFY(query->fetchInvoicesAndPayments(&criteria));
    QList<int> numbers;
    Invoice invoice;
    Payment payment;
    while (query->next()) {
        query->invoiceAndPayment(&invoice, &payment);
        numbers.append(invoice.number);
    }
    // One journal line per payment, in the same date order: invoice 1, then 2, then 1.
    QCOMPARE(numbers, (QList<int>{1, 2, 1}));
}

// No balanceDate is set, so the stored balance decides. Balance 0 finds 1 and the type-3 invoice
// 4, which shows the default type mask includes type 3. Balances 400 and -50 count as open.
void tst_InvoiceSearch::storedBalanceModes()
{
    OPEN_DATABASE();
    fixture.invoice(1, QDate(2020, 1, 1), 1000, 0);
    fixture.invoice(2, QDate(2020, 1, 1), 1000, 400);
    fixture.invoice(3, QDate(2020, 1, 1), 1000, -50);
    fixture.invoice(4, QDate(2020, 1, 1), 0, 0, 3);
    QVERIFY2(fixture.ok(), qPrintable(fixture.error()));

    InvoiceCriteria criteria;
    criteria.balanceMode = 0;
    QCOMPARE(summaryNumbers(query, &criteria), (QList<int>{1, 4}));
    // An overpaid invoice counts as open.
    criteria.balanceMode = 1;
    QCOMPARE(summaryNumbers(query, &criteria), (QList<int>{2, 3}));
    criteria.balanceMode = -1;
    criteria.typeMask = 8;
    QCOMPARE(summaryNumbers(query, &criteria), QList<int>{4});
}

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_InvoiceSearch)
#include "tst_invoicesearch.moc"
