/*
 * Runs Query against both SQLite and PostgreSQL. Each data-driven test opens a fresh database for
 * its backend row through OPEN_DATABASE, which keeps the TestDatabase in m_test and the Query it
 * hands out in m_query; cleanup releases both after every test. Records are saved through Query's
 * save methods and read back through a fetch call, a next() loop and the matching accessor. Raw
 * table contents are checked with TestDatabase's scalar and column helpers. Later tests count the
 * statements a query keeps prepared, on the query and on the PostgreSQL session, across
 * transactions, failures, many distinct texts and closed connections, and check the
 * single-statement amount updates and inserts.
 */
#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/payment.h"
#include "core/printscript.h"
#include "core/product.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/postgresqldatabase.h"
#include "db/sqlitedatabase.h"
#include "tests/db/support/testdatabase.h"
#include "tests/support/testenvironment.h"

#include <QLoggingCategory>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

// Filled by captureMessage and read by valuesAreBoundNotSpliced, which clears it before installing
// the handler. It lives at namespace scope because qInstallMessageHandler takes a plain function
// pointer that cannot carry state.
QStringList capturedMessages;

// Records each message as one line prefixed WARNING for warnings and DEBUG for every other message
// type, so the test can tell the logged statement text from the logged failure by prefix alone.
// The log context is ignored.
void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    capturedMessages.append(QStringLiteral("%1 %2").arg(type == QtWarningMsg ? QStringLiteral("WARNING")
                                                                             : QStringLiteral("DEBUG"),
                                                        message));
}

// Only number and name are set; every other field keeps the type's default. Tests that pass a null
// name rely on it reaching the NOT NULL name column unchanged.
Customer newCustomer(int number, const QString &name)
{
    Customer customer;
    customer.number = number;
    customer.name = name;
    return customer;
}

// An invoice with every text set and both required dates.
Invoice newInvoice(int customerId, int number, const QDate &date)
{
    // The texts set to QString(QLatin1String("")) are empty but not null, which the save accepts,
    // while a default-constructed Invoice with null texts and no dates is refused (see
    // invoices()).
    Invoice invoice;
    invoice.customerId = customerId;
    invoice.number = number;
    invoice.date = date;
    // Due date is fourteen days after the invoice date; for 2024-03-05 that gives 2024-03-19, the
    // value invoices() reads back, and for 2024-03-02 it gives 2024-03-16, checked for the invoice
    // that addInvoiceAfter inserts.
    invoice.dueDate = date.addDays(14);
    invoice.paymentTerms = QStringLiteral("14 päivää netto");
    invoice.delivery = QString(QLatin1String(""));
    invoice.buyerRef = QString(QLatin1String(""));
    invoice.sellerRef = QString(QLatin1String(""));
    invoice.referenceNumber = QStringLiteral("1009");
    return invoice;
}

// An item with fixed short product texts and an empty, non-null text; tests change only quantity,
// amount, VAT fields, row number or, to provoke a failure, the product number.
InvoiceItem newItem(int invoiceId)
{
    InvoiceItem item;
    item.invoiceId = invoiceId;
    item.productNumber = QStringLiteral("R1");
    item.productName = QStringLiteral("Ruuvi");
    item.unitCode = QStringLiteral("kpl");
    item.text = QString(QLatin1String(""));
    return item;
}

// The customer names of the table, in number order.
QStringList customerNames(Query *query)
{
    // Returns the error inside the list when the fetch fails, so a QCOMPARE against an expected
    // list of names fails and prints the query's error instead of comparing against an empty list.
    QStringList names;
    if (!query->fetchCustomers())
        return {QStringLiteral("fetch failed: ") + query->lastError()};
    // One record is reused for every row; only its name is read, so fields left over from a
    // previous row do no harm.
    Customer customer;
    while (query->next()) {
        query->customer(&customer);
        names.append(customer.name);
    }
    return names;
}

} // namespace

// Each private slot is a QtTest test function; a slot ending in _data supplies that test's rows.
// Most forward to backends_data so the test runs once per backend.
class tst_Query : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls cleanup after every test function, including one that stopped at a failed
    // QVERIFY, so each test starts without a query or database from the one before.
    void cleanup();
    // Two rows with one backend column; OPEN_DATABASE fetches that column.
    void backends_data();
    void customers_data() { backends_data(); }
    void customers();
    void bankAccounts_data() { backends_data(); }
    void bankAccounts();
    void products_data() { backends_data(); }
    void products();
    void printScripts_data() { backends_data(); }
    void printScripts();
    void settingsRow_data() { backends_data(); }
    void settingsRow();
    // These two tests build their own rows, adding the table, id, field, text and expected error
    // columns to the backend column.
    void updateOfMissingRowFails_data();
    void updateOfMissingRowFails();
    void overlongTextRefusedAlike_data();
    void overlongTextRefusedAlike();
    void valuesAreBoundNotSpliced_data() { backends_data(); }
    void valuesAreBoundNotSpliced();

    void invoices_data() { backends_data(); }
    void invoices();
    void invoiceItems_data() { backends_data(); }
    void invoiceItems();
    void payments_data() { backends_data(); }
    void payments();
    void maxInvoiceNumber_data() { backends_data(); }
    void maxInvoiceNumber();
    void deletesByInvoiceRange_data() { backends_data(); }
    void deletesByInvoiceRange();

    // Run once, without data rows; each calls REQUIRE_POSTGRESQL itself and opens the postgresql
    // backend directly.
    void postgreSQLIdsFromSequences();
    void postgreSQLUnreadableIdLeavesRecordUnsaved();

    // The statements a query keeps prepared: reused with new values, right
    // inside and after transactions, fresh again after a failure, and never
    // carried over to a connection opened after theirs closed.
    void statementsArePreparedOnce_data() { backends_data(); }
    void statementsArePreparedOnce();
    void keptStatementsFollowTransactions_data() { backends_data(); }
    void keptStatementsFollowTransactions();
    void failedStatementIsPreparedAfresh_data() { backends_data(); }
    void failedStatementIsPreparedAfresh();
    void keptStatementsAreBounded_data() { backends_data(); }
    void keptStatementsAreBounded();
    void failureInTransactionPoisonsNothingAfterRollback_data() { backends_data(); }
    void failureInTransactionPoisonsNothingAfterRollback();
    void closedConnectionTakesItsStatements_data() { backends_data(); }
    void closedConnectionTakesItsStatements();
    void invoiceAmountsChangeInOneStatement_data() { backends_data(); }
    void invoiceAmountsChangeInOneStatement();
    void storedBalanceFollowsStoredPayments_data() { backends_data(); }
    void storedBalanceFollowsStoredPayments();
    // A new row with its invoice's amounts, and a new invoice on the
    // condition of the highest number, each in one statement: inside the
    // caller's transaction on every backend, and where the query writes
    // alone also outside one, committed at once.
    void rowsAndInvoicesInOneStatement_data() { backends_data(); }
    void rowsAndInvoicesInOneStatement();

private:
    // Owns the opened backend and its settings; replaced by openDatabase and released by cleanup.
    std::unique_ptr<TestDatabase> m_test;
    // The query the backend handed out; reset before m_test whenever both go, so the query is
    // destroyed while its connection is still open.
    std::unique_ptr<Query> m_query;
    bool openDatabase(const QString &backend);
    // Statements prepared on the backend's own PostgreSQL session.
    int serverStatementCount();
};

// Query before database: statementsArePreparedOnce shows that destroying a query removes its
// statements from the PostgreSQL session, which needs the connection that m_test still holds.
void tst_Query::cleanup()
{
    m_query.reset();
    m_test.reset();
}

void tst_Query::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Returns false and logs the backend's error when opening fails; OPEN_DATABASE wraps it in QVERIFY
// so a test never runs with no query.
bool tst_Query::openDatabase(const QString &backend)
{
    // The new TestDatabase is built before the assignment destroys the old one, so the old query
    // must already be gone when its backend goes.
    m_query.reset();
    m_test = std::make_unique<TestDatabase>(backend);
    bool ok = false;
    // The backend pointer is used for its lastError even when ok is false, so open returns it in
    // both cases.
    Database *db = m_test->open(true, &ok);
    if (!ok) {
        qWarning() << "opening failed:" << db->lastError();
        return false;
    }
    // m_query deletes this query on reset; closedConnectionTakesItsStatements releases it before
    // closing the backend for that reason.
    m_query.reset(db->query());
    return true;
}

// Must open every data-driven test function: it declares the backend and query locals, requires
// PostgreSQL only on the postgresql row so SQLite rows run on their own, and returns from the test
// through QVERIFY when the database does not open.
#define OPEN_DATABASE()                                                                                            \
    QFETCH(QString, backend);                                                                                      \
    if (backend == QLatin1String("postgresql"))                                                                    \
        REQUIRE_POSTGRESQL();                                                                                      \
    QVERIFY(openDatabase(backend));                                                                                \
    Query *query = m_query.get();

// Checks that one save inserts and a second save updates the same id, that deleting a customer
// only marks it deleted, and that every field and property round-trips.
void tst_Query::customers()
{
    OPEN_DATABASE();
    Customer customer = newCustomer(12, QStringLiteral("Asiakas Oy"));
    customer.streetName = QStringLiteral("Katu 1");
    customer.postCode = QStringLiteral("00100");
    customer.townName = QStringLiteral("Helsinki");
    customer.country = QStringLiteral("Suomi");
    customer.contact = QStringLiteral("Maija");
    customer.vatNumber = QStringLiteral("FI12345678");
    customer.referenceNumber = QStringLiteral("1232");
    customer.emailAddress = QStringLiteral("maija@example.com");
    customer.phoneNumber = QStringLiteral("040 123");
    customer.paymentTerms = QStringLiteral("7 päivää netto");
    // A property value with a line break, compared whole through properties at the end.
    customer.setProperty(QStringLiteral("c1"), QStringLiteral("rivi 1\nrivi 2"));
    QVERIFY2(query->saveCustomer(&customer), qPrintable(query->lastError()));
    QVERIFY(customer.id > 0);
    const int id = customer.id;

    // Saving again with the id the insert assigned is an update: the id stays the same and no new
    // row appears in the fetch.
    customer.name = QStringLiteral("Asiakas Oyj");
    QVERIFY2(query->saveCustomer(&customer), qPrintable(query->lastError()));
    QCOMPARE(customer.id, id);
    Customer other = newCustomer(3, QStringLiteral("Toinen"));
    QVERIFY(query->saveCustomer(&other));
    // The deleted customer still comes back from fetchCustomers with deleted set, so deletion here
    // marks the row rather than removing it.
    QVERIFY(query->deleteCustomer(other.id));

    // Rows come in number order: the deleted customer with number 3 precedes number 12, although
    // it was saved later.
    QVERIFY(query->fetchCustomers());
    QVERIFY(query->next());
    Customer read;
    query->customer(&read);
    QCOMPARE(read.id, other.id);
    QVERIFY(read.deleted);
    QVERIFY(query->next());
    query->customer(&read);
    QVERIFY(!query->next());
    QCOMPARE(read.id, id);
    QCOMPARE(read.number, 12);
    QCOMPARE(read.name, QStringLiteral("Asiakas Oyj"));
    QCOMPARE(read.streetName, customer.streetName);
    QCOMPARE(read.postCode, customer.postCode);
    QCOMPARE(read.townName, customer.townName);
    QCOMPARE(read.country, customer.country);
    QCOMPARE(read.contact, customer.contact);
    QCOMPARE(read.vatNumber, customer.vatNumber);
    QCOMPARE(read.referenceNumber, customer.referenceNumber);
    QCOMPARE(read.emailAddress, customer.emailAddress);
    QCOMPARE(read.phoneNumber, customer.phoneNumber);
    QCOMPARE(read.paymentTerms, customer.paymentTerms);
    QCOMPARE(read.properties, customer.properties);
    QVERIFY(!read.deleted);
}

// Accounts are saved in reverse row order and read back in rowNumber order; the deleted one is
// still listed with deleted set.
void tst_Query::bankAccounts()
{
    OPEN_DATABASE();
    BankAccount second;
    second.name = QStringLiteral("Toinen pankki");
    second.shortName = QStringLiteral("TP");
    second.iban = QStringLiteral("FI2112345600000785");
    second.bic = QStringLiteral("NDEAFIHH");
    second.rowNumber = 2;
    second.visible = false;
    BankAccount first;
    first.name = QStringLiteral("Ensimmäinen");
    first.rowNumber = 1;
    // The account with row number 2 is saved first, so an order by insertion or id would put it
    // first; the fetch puts it second.
    QVERIFY2(query->saveBankAccount(&second), qPrintable(query->lastError()));
    QVERIFY2(query->saveBankAccount(&first), qPrintable(query->lastError()));
    QVERIFY(query->deleteBankAccount(first.id));

    QVERIFY(query->fetchBankAccounts());
    BankAccount read;
    QVERIFY(query->next());
    query->bankAccount(&read);
    QCOMPARE(read.id, first.id);
    QVERIFY(read.deleted);
    // The first account never set visible, yet reads back visible, while the second stored false
    // and reads false.
    QVERIFY(read.visible);
    QVERIFY(query->next());
    query->bankAccount(&read);
    QCOMPARE(read.id, second.id);
    QCOMPARE(read.name, second.name);
    QCOMPARE(read.shortName, second.shortName);
    QCOMPARE(read.iban, second.iban);
    QCOMPARE(read.bic, second.bic);
    QCOMPARE(read.rowNumber, 2);
    QVERIFY(!read.visible);
    QVERIFY(!read.deleted);
    QVERIFY(!query->next());
}

// Unlike customers, a deleted product does not come back from fetchProducts: after deleting one of
// two products the fetch yields exactly one row.
void tst_Query::products()
{
    OPEN_DATABASE();
    // Succeeds on a freshly opened database before anything was saved here; the later fetch then
    // yields exactly the two products saved below.
    QVERIFY(query->deleteProduct(1));
    Product nine;
    nine.number = QStringLiteral("9");
    nine.name = QStringLiteral("Yhdeksän");
    nine.unitCode = QStringLiteral("h");
    // 2500000000 is above the largest 32-bit int (2147483647), so the read-back comparison shows
    // the amount column keeps 64-bit values.
    nine.amount = 2500000000LL;
    nine.vatRate = 2550;
    nine.vatExcluded = true;
    nine.category = QStringLiteral("Työ");
    Product ten;
    ten.number = QStringLiteral("10");
    ten.name = QStringLiteral("Kymmenen");
    QVERIFY2(query->saveProduct(&nine), qPrintable(query->lastError()));
    QVERIFY2(query->saveProduct(&ten), qPrintable(query->lastError()));

    QVERIFY(query->fetchProducts());
    Product read;
    // Product numbers are text and come in the database's text order.
    QVERIFY(query->next());
    query->product(&read);
    QCOMPARE(read.number, QStringLiteral("10"));
    QVERIFY(query->next());
    query->product(&read);
    QVERIFY(!query->next());
    QCOMPARE(read.id, nine.id);
    QCOMPARE(read.name, nine.name);
    QCOMPARE(read.unitCode, nine.unitCode);
    QCOMPARE(read.amount, 2500000000LL);
    QCOMPARE(read.vatRate, 2550);
    QVERIFY(read.vatExcluded);
    QCOMPARE(read.category, nine.category);

    // With nine gone only ten is left: one row, then the end.
    QVERIFY(query->deleteProduct(nine.id));
    QVERIFY(query->fetchProducts());
    QVERIFY(query->next());
    QVERIFY(!query->next());
}

// Summaries carry no source code, details carry it; an updated script is read back with its new
// source, and a deleted one no longer appears.
void tst_Query::printScripts()
{
    OPEN_DATABASE();
    PrintScript script;
    script.type = QStringLiteral("invoice");
    script.name = QStringLiteral("Oma lasku");
    script.sourceCode = QStringLiteral("function print() {}");
    PrintScript finvoice;
    finvoice.type = QStringLiteral("finvoice");
    finvoice.name = QStringLiteral("Finvoice");
    finvoice.sourceCode = QStringLiteral("function write() {}");
    QVERIFY2(query->savePrintScript(&script), qPrintable(query->lastError()));
    QVERIFY2(query->savePrintScript(&finvoice), qPrintable(query->lastError()));
    QVERIFY(script.id > 0);

    // The first summary row has the finvoice type even though that script was saved second.
    QVERIFY(query->fetchPrintScriptSummaries());
    PrintScript summary;
    // A sentinel that printScriptSummary must leave alone, showing the summary accessor does not
    // touch sourceCode.
    summary.sourceCode = QStringLiteral("untouched");
    QVERIFY(query->next());
    query->printScriptSummary(&summary);
    QCOMPARE(summary.type, QStringLiteral("finvoice"));
    QCOMPARE(summary.sourceCode, QStringLiteral("untouched"));

    script.sourceCode = QStringLiteral("function print() { return 1; }");
    QVERIFY(query->savePrintScript(&script));
    QVERIFY(query->fetchPrintScriptDetails(script.id));
    PrintScript details;
    QVERIFY(query->next());
    query->printScriptDetails(&details);
    QVERIFY(!query->next());
    QCOMPARE(details.id, script.id);
    QCOMPARE(details.name, script.name);
    QCOMPARE(details.sourceCode, script.sourceCode);

    QVERIFY(query->deletePrintScript(script.id));
    // Called without an id, this fetch yields exactly one row once the invoice script is deleted,
    // the finvoice script remaining.
    QVERIFY(query->fetchPrintScriptDetails());
    QVERIFY(query->next());
    QVERIFY(!query->next());
}

// The first save into an emptied table inserts the row and fills in a logo; the second updates
// that one row, keeping binary logo bytes and properties.
void tst_Query::settingsRow()
{
    OPEN_DATABASE();
    // Removes whatever settings row the fresh database holds, so the first saveSettings meets an
    // empty table.
    QVERIFY(m_test->execRaw(QStringLiteral("DELETE FROM settings")));

    Settings settings;
    settings.sellerName = QStringLiteral("Myyjä Oy");
    settings.sellerStreetName = QStringLiteral("Katu 2");
    settings.sellerPostCode = QStringLiteral("00200");
    settings.sellerTownName = QStringLiteral("Espoo");
    settings.sellerCountry = QStringLiteral("Suomi");
    settings.sellerBusinessId = QStringLiteral("1234567-8");
    settings.setProperty(QStringLiteral("invoiceForm/roundingMode"), 2);
    // Starts null so the non-null logo after the save shows that saveSettings writes a logo back
    // into the record it was given.
    QVERIFY(settings.sellerLogo.isNull());
    // Into an empty table: the row is inserted at the current version.
    QVERIFY2(query->saveSettings(&settings), qPrintable(query->lastError()));
    QVERIFY(!settings.sellerLogo.isNull());
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT version FROM settings")).toInt(), 10);

    // The explicit length keeps the embedded zero byte and everything after it, so the comparison
    // below shows the logo is stored as bytes and not cut off as text.
    const QByteArray logo("\x89PNG\r\n\x1a\n\0\x01\xff", 11);
    settings.sellerLogo = logo;
    settings.sellerName = QStringLiteral("Myyjä Oyj");
    QVERIFY2(query->saveSettings(&settings), qPrintable(query->lastError()));
    // Still one row after the second save: an existing row is updated, not joined by another.
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT count(*) FROM settings")).toInt(), 1);

    Settings read;
    QVERIFY(query->fetchSettings());
    QVERIFY(query->next());
    query->settings(&read);
    QCOMPARE(read.sellerName, QStringLiteral("Myyjä Oyj"));
    QCOMPARE(read.sellerBusinessId, settings.sellerBusinessId);
    QCOMPARE(read.sellerLogo, logo);
    // The property was set as the integer 2 and comes back as the text "2", so properties are
    // compared as text after a round trip.
    QCOMPARE(read.property(QStringLiteral("invoiceForm/roundingMode")).toString(), QStringLiteral("2"));
}

// Two backends, seven tables and two ids give 28 rows. Neither id is -1, the value
// overlongTextRefusedAlike sets to force an insert, so every row asks for an update of a row that
// does not exist.
void tst_Query::updateOfMissingRowFails_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("id");
    for (const char *backend : {"sqlite", "postgresql"}) {
        for (const char *table : {"customer", "product", "bank_account", "print_script", "invoice", "invoice_item",
                                  "payment"}) {
            // Zero is included because it is not the new-record marker and must be treated as a
            // missing row, like any other id absent from the table.
            for (int id : {0, 4711})
                QTest::addRow("%s-%s-%d", backend, table, id) << QString::fromLatin1(backend)
                                                              << QString::fromLatin1(table) << id;
        }
    }
}

// Each record type is saved with an id no row has; the save must fail, name the id in its error
// and add no row, so no save falls back to an insert.
void tst_Query::updateOfMissingRowFails()
{
    OPEN_DATABASE();
    QFETCH(QString, table);
    QFETCH(int, id);
    // Counted before the save, so the final comparison catches an inserted row even when the table
    // was not empty.
    const int before = m_test->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();

    bool saved = true;
    if (table == QLatin1String("customer")) {
        Customer record = newCustomer(1, QStringLiteral("Ei ole"));
        record.id = id;
        saved = query->saveCustomer(&record);
    } else if (table == QLatin1String("product")) {
        Product record;
        record.id = id;
        saved = query->saveProduct(&record);
    } else if (table == QLatin1String("bank_account")) {
        BankAccount record;
        record.id = id;
        saved = query->saveBankAccount(&record);
    } else if (table == QLatin1String("print_script")) {
        PrintScript record;
        record.id = id;
        saved = query->savePrintScript(&record);
    } else if (table == QLatin1String("invoice")) {
        Invoice record = newInvoice(1, 1, QDate(2020, 1, 1));
        record.id = id;
        saved = query->saveInvoice(&record);
    } else if (table == QLatin1String("invoice_item")) {
        InvoiceItem record = newItem(1);
        record.id = id;
        saved = query->saveInvoiceItem(&record);
    } else {
        Payment record;
        record.id = id;
        record.invoiceId = 1;
        record.date = QDate(2020, 1, 1);
        saved = query->savePayment(&record);
    }

    QVERIFY(!saved);
    // QString::number(0) is "0", so the id-0 rows only check that the digit appears in the
    // message.
    QVERIFY2(query->lastError().contains(QString::number(id)), qPrintable(query->lastError()));
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), before);
}

// Each row states the expected error word for word, or an empty string when the text fits.
// Customer messages name customer number 12 and product messages product number P1, the numbers
// the test saves, except for the product number rows, where the message names the overlong number
// being saved.
void tst_Query::overlongTextRefusedAlike_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // Empty when the text fits and is stored.
    QTest::addColumn<QString>("error");

    // Four UTF-8 bytes decode to one code point, held in QString as two UTF-16 units; 201 of them
    // are 402 units, yet the expected message says 201 characters, so lengths are counted in code
    // points.
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    for (const char *backend : {"sqlite", "postgresql"}) {
        // Returns the address of the new row so each caller can dereference it and keep streaming
        // the remaining columns into that same row.
        const auto row = [backend](const char *name) {
            return &(QTest::addRow("%s %s", backend, name) << QString::fromLatin1(backend));
        };
        *row("customer name of 200") << "customer" << "name" << QString(200, QLatin1Char('n')) << QString();
        *row("customer name of 300") << "customer" << "name" << QString(300, QLatin1Char('n'))
                                     << "Asiakkaan 12 kenttä \"Nimi\" on liian pitkä: 300 merkkiä, enintään 200.";
        // A character outside the BMP is one character to the column.
        *row("customer name of 200 emoji") << "customer" << "name" << emoji.repeated(200) << QString();
        *row("customer name of 201 emoji")
            << "customer" << "name" << emoji.repeated(201)
            << "Asiakkaan 12 kenttä \"Nimi\" on liian pitkä: 201 merkkiä, enintään 200.";
        *row("post code of 10") << "customer" << "postCode" << QStringLiteral("FI-00100 A") << QString();
        *row("post code of 11") << "customer" << "postCode" << QStringLiteral("FI-00100 AB")
                                << "Asiakkaan 12 kenttä \"Postinumero\" on liian pitkä: 11 merkkiä, enintään 10.";
        *row("customer terms of 101") << "customer" << "paymentTerms" << QString::fromUtf8("ä").repeated(101)
                                      << "Asiakkaan 12 kenttä \"Maksuehdot\" on liian pitkä: 101 merkkiä, enintään 100.";
        *row("VAT number of 51") << "customer" << "vatNumber" << QString(51, QLatin1Char('1'))
                                 << "Asiakkaan 12 kenttä \"Y-tunnus / VAT\" on liian pitkä: 51 merkkiä, enintään 50.";
        *row("product number of 10") << "product" << "number" << QStringLiteral("1234567890") << QString();
        *row("product number of 11") << "product" << "number" << QStringLiteral("12345678901")
                                     << "Tuotteen 12345678901 kenttä \"Nro\" on liian pitkä: 11 merkkiä, enintään 10.";
        *row("product name of 101") << "product" << "name" << QString(101, QLatin1Char('x'))
                                    << "Tuotteen P1 kenttä \"Nimi\" on liian pitkä: 101 merkkiä, enintään 100.";
        *row("unit of 11") << "product" << "unitCode" << QStringLiteral("kappaletta")
                                    + QStringLiteral("a")
                           << "Tuotteen P1 kenttä \"Yksikkö\" on liian pitkä: 11 merkkiä, enintään 10.";
        *row("category of 101") << "product" << "category" << QString(101, QLatin1Char('c'))
                                << "Tuotteen P1 kenttä \"Tuoteryhmä\" on liian pitkä: 101 merkkiä, enintään 100.";
    }
}

// A text longer than its column is refused before any statement, with the
// same words on both backends, on insert and on update alike; one that just
// fits is stored whole.
void tst_Query::overlongTextRefusedAlike()
{
    // A first save with ordinary values must succeed and gives the id whose column is read back at
    // the end.
    OPEN_DATABASE();
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, error);
    const QString count = QStringLiteral("SELECT count(*) FROM %1").arg(table);
    const int before = m_test->scalar(count).toInt();

    // Both records are built every time; the save lambda and the target pointer pick one by the
    // table column.
    Customer customer = newCustomer(12, QStringLiteral("Asiakas"));
    Product product;
    product.number = QStringLiteral("P1");
    const auto save = [&] {
        return table == QLatin1String("customer") ? query->saveCustomer(&customer) : query->saveProduct(&product);
    };
    // The error is compared as a whole below, so a successful save must also leave lastError
    // empty.
    QVERIFY2(save(), qPrintable(query->lastError()));
    const int id = table == QLatin1String("customer") ? customer.id : product.id;

    QString *target = nullptr;
    if (field == QLatin1String("name"))
        target = table == QLatin1String("customer") ? &customer.name : &product.name;
    else if (field == QLatin1String("postCode"))
        target = &customer.postCode;
    else if (field == QLatin1String("paymentTerms"))
        target = &customer.paymentTerms;
    else if (field == QLatin1String("vatNumber"))
        target = &customer.vatNumber;
    else if (field == QLatin1String("number"))
        target = &product.number;
    else if (field == QLatin1String("unitCode"))
        target = &product.unitCode;
    else
        target = &product.category;
    // The column value the first save stored, expected to remain when the new text is refused.
    const QString stored = *target;
    *target = text;

    // An update of the stored record, then an insert of a new one.
    for (bool insert : {false, true}) {
        // Setting id to -1 turns the second pass into an insert of a new record carrying the same
        // overlong text.
        if (insert) {
            customer.id = -1;
            product.id = -1;
        }
        const bool saved = save();
        // Compared exactly on both passes, so a refused update and a refused insert must produce
        // the same text, and a stored one no error.
        QCOMPARE(query->lastError(), error);
        QCOMPARE(saved, error.isEmpty());
    }
    // Maps the four camelCase fields to their snake_case column names; name, number and category
    // already match their columns.
    const QString column = field == QLatin1String("postCode")       ? QStringLiteral("post_code")
                           : field == QLatin1String("paymentTerms") ? QStringLiteral("payment_terms")
                           : field == QLatin1String("vatNumber")    ? QStringLiteral("vat_number")
                           : field == QLatin1String("unitCode")     ? QStringLiteral("unit_code")
                                                                    : field;
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = %3").arg(column, table).arg(id)).toString(),
             error.isEmpty() ? text : stored);
    // A fitting text adds the inserted record to the one saved first, two rows; a refused one
    // leaves only the first, one row.
    QCOMPARE(m_test->scalar(count).toInt(), before + (error.isEmpty() ? 2 : 1));
}

// Checks with the module's debug logging on that the logged insert carries no part of a hostile
// value, that the value is stored unchanged, and that a failed save logs a warning.
void tst_Query::valuesAreBoundNotSpliced()
{
    OPEN_DATABASE();
    // Holds a quote, a statement separator, a comment marker, a backslash, a double quote and a
    // question mark, each with meaning inside SQL text or placeholder syntax.
    const QString hostile = QStringLiteral("x'); DROP TABLE customer; -- \\ \" ?");
    Customer customer = newCustomer(5, hostile);

    // Turns on the debug messages of that logging category so each statement's text is logged;
    // cleared again afterwards so later tests log as before.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.database.debug=true"));
    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const bool saved = query->saveCustomer(&customer);
    Customer broken = newCustomer(6, QString());
    const bool brokenSaved = query->saveCustomer(&broken);
    // The previous handler and the filter rules are restored before any QVERIFY, because a failed
    // check returns at once and would otherwise leave the capture installed.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QVERIFY2(saved, qPrintable(query->lastError()));
    QVERIFY(!brokenSaved);
    // At least the logged insert of the hostile customer, the logged insert of the broken one and
    // the warning for its failure.
    QVERIFY(capturedMessages.size() >= 3);
    QVERIFY2(capturedMessages.first().startsWith(QLatin1String("DEBUG Tietokantakysely: \"INSERT INTO customer (id, ")),
             qPrintable(capturedMessages.first()));
    QVERIFY(capturedMessages.last().startsWith(QLatin1String("WARNING Tietokantavirhe: \"")));
    // The hostile text starts with a quote and contains DROP TABLE; its absence from every message
    // shows the logged statements hold placeholders and the value travels bound.
    for (const QString &message : qAsConst(capturedMessages))
        QVERIFY2(!message.contains(QLatin1String("DROP TABLE")), qPrintable(message));

    QVERIFY(query->fetchCustomers());
    QVERIFY(query->next());
    Customer read;
    query->customer(&read);
    QCOMPARE(read.name, hostile);
}

// A new invoice without texts and dates is refused; a full one round-trips every field, a missing
// delivery date is stored as NULL, a later update stores a leap-day delivery date, and deletion
// removes the row.
void tst_Query::invoices()
{
    OPEN_DATABASE();
    Customer customer = newCustomer(1, QStringLiteral("Asiakas"));
    QVERIFY(query->saveCustomer(&customer));

    // A new invoice's null texts and missing dates are refused.
    Invoice empty;
    empty.customerId = customer.id;
    // The refused save leaves the id at -1 and sets an error.
    QVERIFY(!query->saveInvoice(&empty));
    QCOMPARE(empty.id, -1);
    QVERIFY(!query->lastError().isEmpty());

    Invoice invoice = newInvoice(customer.id, 1001, QDate(2024, 3, 5));
    invoice.type = 2;
    invoice.delivery = QStringLiteral("Nouto");
    invoice.buyerRef = QStringLiteral("Ostaja");
    invoice.sellerRef = QStringLiteral("Myyjä");
    invoice.interestOnArrears = 800;
    invoice.totalAmount = 12550;
    invoice.balance = 2550;
    invoice.setProperty(QStringLiteral("t1"), QStringLiteral("Kiitos"));
    QVERIFY2(query->saveInvoice(&invoice), qPrintable(query->lastError()));
    QVERIFY(invoice.id > 0);

    QVERIFY(query->fetchInvoiceDetails(invoice.id));
    QVERIFY(query->next());
    Invoice read;
    query->invoiceDetails(&read);
    QVERIFY(!query->next());
    QCOMPARE(read.id, invoice.id);
    QCOMPARE(read.customerId, customer.id);
    QCOMPARE(read.type, 2);
    QCOMPARE(read.number, 1001);
    QCOMPARE(read.date, QDate(2024, 3, 5));
    QCOMPARE(read.paymentTerms, invoice.paymentTerms);
    QCOMPARE(read.delivery, invoice.delivery);
    // The delivery date was never set, so it reads back invalid and the column holds NULL, as the
    // raw query below checks.
    QVERIFY(!read.deliveryDate.isValid());
    QCOMPARE(read.buyerRef, invoice.buyerRef);
    QCOMPARE(read.sellerRef, invoice.sellerRef);
    QCOMPARE(read.interestOnArrears, 800);
    QCOMPARE(read.dueDate, QDate(2024, 3, 19));
    QCOMPARE(read.referenceNumber, invoice.referenceNumber);
    QCOMPARE(read.totalAmount, 12550);
    QCOMPARE(read.balance, 2550);
    QCOMPARE(read.properties, invoice.properties);
    QVERIFY(m_test->scalar(QStringLiteral("SELECT delivery_date FROM invoice")).isNull());

    // 2024-02-29 exists because 2024 is a leap year; it is stored and read back as that date.
    invoice.deliveryDate = QDate(2024, 2, 29);
    invoice.balance = 0;
    QVERIFY2(query->saveInvoice(&invoice), qPrintable(query->lastError()));
    QVERIFY(query->fetchInvoiceDetails(invoice.id));
    QVERIFY(query->next());
    query->invoiceDetails(&read);
    QCOMPARE(read.deliveryDate, QDate(2024, 2, 29));
    QCOMPARE(read.balance, 0);

    // An id with no invoice is a successful fetch with no rows, not an error.
    QVERIFY(query->fetchInvoiceDetails(invoice.id + 100));
    QVERIFY(!query->next());
    // Unlike customers, an invoice is removed from the table outright: the count drops to 0.
    QVERIFY(query->deleteInvoice(invoice.id));
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT count(*) FROM invoice")).toInt(), 0);
}

// Items are saved in reverse row order and fetched in rowNumber order; one item is updated, then
// items are deleted one by id and the rest by invoice.
void tst_Query::invoiceItems()
{
    OPEN_DATABASE();
    Customer customer = newCustomer(1, QStringLiteral("Asiakas"));
    QVERIFY(query->saveCustomer(&customer));
    Invoice invoice = newInvoice(customer.id, 1, QDate(2024, 1, 2));
    QVERIFY(query->saveInvoice(&invoice));

    InvoiceItem second = newItem(invoice.id);
    second.rowNumber = 2;
    // 125000 and 5000000000 are read back as long long values; the amount is above the 32-bit
    // range.
    second.quantity = 125000;
    second.amount = 5000000000LL;
    second.vatRate = 2550;
    second.vatExcluded = true;
    second.discount = 1000;
    second.text = QStringLiteral("Toinen rivi");
    InvoiceItem first = newItem(invoice.id);
    first.rowNumber = 1;
    // The item with row number 2 is saved before row 1, yet row 1 is fetched first.
    QVERIFY2(query->saveInvoiceItem(&second), qPrintable(query->lastError()));
    QVERIFY2(query->saveInvoiceItem(&first), qPrintable(query->lastError()));

    // Only rows of this invoice; the loop reads exactly two.
    QVERIFY(query->fetchInvoiceItems(invoice.id));
    InvoiceItem read;
    QVERIFY(query->next());
    query->invoiceItem(&read);
    QCOMPARE(read.id, first.id);
    QVERIFY(query->next());
    query->invoiceItem(&read);
    QVERIFY(!query->next());
    QCOMPARE(read.id, second.id);
    QCOMPARE(read.invoiceId, invoice.id);
    QCOMPARE(read.productNumber, second.productNumber);
    QCOMPARE(read.productName, second.productName);
    QCOMPARE(read.quantity, 125000LL);
    QCOMPARE(read.unitCode, second.unitCode);
    QCOMPARE(read.amount, 5000000000LL);
    QCOMPARE(read.vatRate, 2550);
    QVERIFY(read.vatExcluded);
    QCOMPARE(read.discount, 1000);
    QCOMPARE(read.text, second.text);
    QCOMPARE(read.rowNumber, 2);

    second.text = QStringLiteral("Muutettu");
    QVERIFY(query->saveInvoiceItem(&second));
    QVERIFY(query->fetchInvoiceItem(second.id));
    QVERIFY(query->next());
    query->invoiceItem(&read);
    QCOMPARE(read.text, QStringLiteral("Muutettu"));

    // Deletes one item by its own id; deleteInvoiceItems then removes every item left on the
    // invoice.
    QVERIFY(query->deleteInvoiceItem(first.id));
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT count(*) FROM invoice_item")).toInt(), 1);
    QVERIFY(query->deleteInvoiceItems(invoice.id));
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT count(*) FROM invoice_item")).toInt(), 0);
}

// Covers a payment with and without a bank account, a refused payment with no date, date ordering,
// an update that sets the account, and both kinds of deletion.
void tst_Query::payments()
{
    OPEN_DATABASE();
    Customer customer = newCustomer(1, QStringLiteral("Asiakas"));
    QVERIFY(query->saveCustomer(&customer));
    Invoice invoice = newInvoice(customer.id, 1, QDate(2024, 1, 2));
    QVERIFY(query->saveInvoice(&invoice));
    BankAccount account;
    account.name = QStringLiteral("Pankki");
    QVERIFY(query->saveBankAccount(&account));

    Payment withoutAccount;
    withoutAccount.invoiceId = invoice.id;
    withoutAccount.date = QDate(2024, 2, 1);
    withoutAccount.amount = 1500;
    Payment withAccount;
    withAccount.invoiceId = invoice.id;
    withAccount.date = QDate(2024, 1, 20);
    withAccount.bankAccountId = account.id;
    withAccount.amount = -200;
    // Saved later-dated first, so the date ordering of the fetch below cannot come from insertion
    // order.
    QVERIFY2(query->savePayment(&withoutAccount), qPrintable(query->lastError()));
    QVERIFY2(query->savePayment(&withAccount), qPrintable(query->lastError()));
    // With no account the column is NULL, and it reads back as -1 below.
    QVERIFY(m_test->scalar(QStringLiteral("SELECT bank_account_id FROM payment WHERE amount = 1500")).isNull());

    Payment invalid;
    invalid.invoiceId = invoice.id;
    // This payment has no date; it is refused and keeps id -1.
    QVERIFY(!query->savePayment(&invalid));
    QCOMPARE(invalid.id, -1);

    // Rows come by date: the payment of 2024-01-20 before the one of 2024-02-01.
    QVERIFY(query->fetchPayments(invoice.id));
    Payment read;
    QVERIFY(query->next());
    query->payment(&read);
    QCOMPARE(read.id, withAccount.id);
    QCOMPARE(read.bankAccountId, account.id);
    QCOMPARE(read.amount, -200);
    QCOMPARE(read.date, QDate(2024, 1, 20));
    QVERIFY(query->next());
    query->payment(&read);
    QVERIFY(!query->next());
    QCOMPARE(read.id, withoutAccount.id);
    QCOMPARE(read.invoiceId, invoice.id);
    // A NULL bank account column becomes -1 in the record.
    QCOMPARE(read.bankAccountId, -1);

    withoutAccount.bankAccountId = account.id;
    QVERIFY(query->savePayment(&withoutAccount));
    QVERIFY(query->fetchPayment(withoutAccount.id));
    QVERIFY(query->next());
    query->payment(&read);
    QCOMPARE(read.bankAccountId, account.id);

    QVERIFY(query->deletePayment(withAccount.id));
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT count(*) FROM payment")).toInt(), 1);
    QVERIFY(query->deletePayments(invoice.id));
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT count(*) FROM payment")).toInt(), 0);
}

// The highest number is 0 on an empty table, counts every invoice type, and is -1 when the query
// fails, which keeps a failure apart from an empty table.
void tst_Query::maxInvoiceNumber()
{
    OPEN_DATABASE();
    // An empty invoice table yields 0.
    QCOMPARE(query->maxInvoiceNumber(), 0);
    Customer customer = newCustomer(1, QStringLiteral("Asiakas"));
    QVERIFY(query->saveCustomer(&customer));
    for (int number : {1, 7, 2}) {
        Invoice invoice = newInvoice(customer.id, number, QDate(2024, 1, number));
        // Number 7 gets type 3 and the others type 0; the result 7 shows that every type is
        // counted.
        invoice.type = number == 7 ? 3 : 0;
        QVERIFY(query->saveInvoice(&invoice));
    }
    QCOMPARE(query->maxInvoiceNumber(), 7);

    // Renaming the table makes the next statement fail without touching the query object itself.
    m_test->execRaw(QStringLiteral("ALTER TABLE invoice RENAME TO invoice_old"));
    QCOMPARE(query->maxInvoiceNumber(), -1);
    QVERIFY(!query->lastError().isEmpty());
}

// Four invoices, each with one item and one payment; deleting by range from the second id to the
// fourth removes three of each, so both bounds are inclusive.
void tst_Query::deletesByInvoiceRange()
{
    OPEN_DATABASE();
    Customer customer = newCustomer(1, QStringLiteral("Asiakas"));
    QVERIFY(query->saveCustomer(&customer));
    QList<int> ids;
    // Ids are collected in save order; the range uses ids.at(1) and ids.at(3), leaving ids.at(0).
    for (int number = 1; number <= 4; ++number) {
        Invoice invoice = newInvoice(customer.id, number, QDate(2024, 1, number));
        QVERIFY(query->saveInvoice(&invoice));
        ids.append(invoice.id);
        InvoiceItem item = newItem(invoice.id);
        QVERIFY(query->saveInvoiceItem(&item));
        Payment payment;
        payment.invoiceId = invoice.id;
        payment.date = QDate(2024, 2, 1);
        QVERIFY(query->savePayment(&payment));
    }

    // Rows and payments first: PostgreSQL enforces the foreign keys.
    QVERIFY(query->deleteInvoiceItemsBetween(ids.at(1), ids.at(3)));
    QVERIFY(query->deletePaymentsBetween(ids.at(1), ids.at(3)));
    // Succeeds only after both dependent deletions above, on a backend enforcing foreign keys.
    QVERIFY2(query->deleteInvoicesBetween(ids.at(1), ids.at(3)), qPrintable(query->lastError()));

    // Only the first invoice remains, with its one item and one payment.
    QCOMPARE(m_test->column(QStringLiteral("SELECT id FROM invoice")), QStringList{QString::number(ids.at(0))});
    QCOMPARE(m_test->column(QStringLiteral("SELECT invoice_id FROM invoice_item")),
             QStringList{QString::number(ids.at(0))});
    QCOMPARE(m_test->column(QStringLiteral("SELECT invoice_id FROM payment")), QStringList{QString::number(ids.at(0))});
}

// After setval to 41 the next value the sequence hands out is 42; the saved customer getting
// exactly 42 shows the id comes from the sequence.
void tst_Query::postgreSQLIdsFromSequences()
{
    REQUIRE_POSTGRESQL();
    QVERIFY(openDatabase(QStringLiteral("postgresql")));
    // setval runs through a SELECT; execRaw returns whether the statement ran.
    QVERIFY(m_test->execRaw(QStringLiteral("SELECT setval('customer_id_seq', 41)")));
    Customer customer = newCustomer(1, QStringLiteral("Asiakas"));
    QVERIFY2(m_query->saveCustomer(&customer), qPrintable(m_query->lastError()));
    QCOMPARE(customer.id, 42);
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT id FROM customer")).toInt(), 42);
}

// The save must fail and leave the record with id -1 when the id the sequence gives is not usable.
void tst_Query::postgreSQLUnreadableIdLeavesRecordUnsaved()
{
    REQUIRE_POSTGRESQL();
    QVERIFY(openDatabase(QStringLiteral("postgresql")));
    // A sequence that hands out no valid id.
    QVERIFY(m_test->execRaw(QStringLiteral("ALTER SEQUENCE print_script_id_seq MINVALUE -10 START -5 RESTART")));
    PrintScript script;
    script.type = QStringLiteral("invoice");
    script.name = QStringLiteral("Lasku");
    script.sourceCode = QString(QLatin1String(""));
    // The restarted sequence hands out -5 first, a negative id, and the save is refused.
    QVERIFY(!m_query->savePrintScript(&script));
    QCOMPARE(script.id, -1);
    QVERIFY(!m_query->lastError().isEmpty());
}

// Returns -1 when the count cannot be read, which can never equal a baseline from a working
// connection.
int tst_Query::serverStatementCount()
{
    // Uses the backend's own connection by name without opening a new one; pg_prepared_statements
    // shows only the statements of the session it is queried from.
    QSqlQuery count(QSqlDatabase::database(m_test->database()->connectionName(), false));
    if (!count.exec(QStringLiteral("SELECT count(*) FROM pg_prepared_statements")) || !count.next())
        return -1;
    return count.value(0).toInt();
}

// Five inserts and five fetches, an abandoned fetch and one maxInvoiceNumber call must leave
// exactly three prepared statements, on the query and on the server, and destroying the query must
// remove them from the server.
void tst_Query::statementsArePreparedOnce()
{
    OPEN_DATABASE();
    // Taken before any statement runs; the server comparisons are relative to it, since the
    // session may already hold statements that are not this query's.
    const int serverBefore = m_test->isPostgreSQL() ? serverStatementCount() : 0;
    QCOMPARE(query->preparedStatementCount(), 0);

    // The same insert and the same fetch, again and again, each time with
    // its own values and its own result.
    QStringList expected;
    // Each round inserts one customer and fetches all of them; the expected list grows by one name
    // per round, so a reused fetch returning stale rows would fail the comparison.
    for (int i = 1; i <= 5; ++i) {
        Customer customer = newCustomer(i, QStringLiteral("Asiakas %1").arg(i));
        QVERIFY2(query->saveCustomer(&customer), qPrintable(query->lastError()));
        QVERIFY(customer.id > 0);
        expected.append(customer.name);
        QCOMPARE(customerNames(query), expected);
    }
    // A fetch abandoned after its first row does not disturb the next one.
    QVERIFY(query->fetchCustomers());
    QVERIFY(query->next());
    QCOMPARE(query->maxInvoiceNumber(), 0);
    QCOMPARE(customerNames(query), expected);

    // Insert, fetch and highest number: three statements, each prepared once.
    QCOMPARE(query->preparedStatementCount(), 3);
    if (m_test->isPostgreSQL())
        QCOMPARE(serverStatementCount(), serverBefore + 3);

    // The statements go with the query.
    m_query.reset();
    if (m_test->isPostgreSQL())
        QCOMPARE(serverStatementCount(), serverBefore);
}

// Statements prepared inside a rolled-back transaction keep working after the rollback; the same
// ones then run in a committed transaction and outside any. The insert, the update and the fetch
// make three kept statements.
void tst_Query::keptStatementsFollowTransactions()
{
    OPEN_DATABASE();
    Database *db = m_test->database();
    Customer first = newCustomer(1, QStringLiteral("Ensimmäinen"));
    QVERIFY(query->saveCustomer(&first));

    // Prepared inside a transaction that is rolled back: the statements stay
    // usable, and what they wrote is gone.
    QVERIFY(db->transaction());
    Customer undone = newCustomer(2, QStringLiteral("Peruttu"));
    QVERIFY(query->saveCustomer(&undone));
    undone.name = QStringLiteral("Peruttu ja muutettu");
    // The second save of the same record is an update, the third statement prepared.
    QVERIFY(query->saveCustomer(&undone));
    QCOMPARE(customerNames(query),
             QStringList({QStringLiteral("Ensimmäinen"), QStringLiteral("Peruttu ja muutettu")}));
    // A fetch still being read when the transaction ends.
    QVERIFY(query->fetchCustomers());
    QVERIFY(query->next());
    // The rollback comes while the fetch started above is still on its first row.
    QVERIFY(db->rollback());
    QCOMPARE(customerNames(query), QStringList({QStringLiteral("Ensimmäinen")}));

    // The same statements in a committed transaction, and outside one.
    QVERIFY(db->transaction());
    Customer kept = newCustomer(3, QStringLiteral("Pysyvä"));
    QVERIFY2(query->saveCustomer(&kept), qPrintable(query->lastError()));
    kept.name = QStringLiteral("Pysyvä ja muutettu");
    QVERIFY2(query->saveCustomer(&kept), qPrintable(query->lastError()));
    QVERIFY(query->fetchCustomers());
    QVERIFY(query->next());
    QVERIFY(db->commit());
    first.name = QStringLiteral("Ensimmäinen ja muutettu");
    QVERIFY2(query->saveCustomer(&first), qPrintable(query->lastError()));
    QCOMPARE(m_test->column(QStringLiteral("SELECT name FROM customer ORDER BY number")),
             QStringList({QStringLiteral("Ensimmäinen ja muutettu"), QStringLiteral("Pysyvä ja muutettu")}));
    // Three after every round: insert, update and fetch were each prepared once, not again per
    // transaction.
    QCOMPARE(query->preparedStatementCount(), 3);
}

// A statement that fails is dropped from the kept ones and prepared anew on its next use, and its
// failure leaves the other kept statements working.
void tst_Query::failedStatementIsPreparedAfresh()
{
    OPEN_DATABASE();
    Customer good = newCustomer(1, QStringLiteral("Hyvä"));
    QVERIFY(query->saveCustomer(&good));
    QCOMPARE(customerNames(query), QStringList({QStringLiteral("Hyvä")}));

    // The insert and the fetch are kept.
    const int kept = query->preparedStatementCount();
    // The insert and the fetch; no update has run yet.
    QCOMPARE(kept, 2);

    // A null name breaks the NOT NULL column: the kept insert fails ...
    Customer bad = newCustomer(2, QString());
    QVERIFY(!query->saveCustomer(&bad));
    QVERIFY(!query->lastError().isEmpty());
    QCOMPARE(bad.id, -1);
    // ... and is no longer kept: the next call prepares it anew.
    QCOMPARE(query->preparedStatementCount(), kept - 1);

    // ... and neither it nor the other kept statements are spoilt.
    Customer next = newCustomer(3, QStringLiteral("Seuraava"));
    QVERIFY2(query->saveCustomer(&next), qPrintable(query->lastError()));
    QVERIFY(query->lastError().isEmpty());
    QCOMPARE(customerNames(query), QStringList({QStringLiteral("Hyvä"), QStringLiteral("Seuraava")}));

    // Failing again and again never keeps a spoilt statement around.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!query->saveCustomer(&bad));
    next.name = QStringLiteral("Seuraava ja muutettu");
    QVERIFY2(query->saveCustomer(&next), qPrintable(query->lastError()));
    Customer last = newCustomer(4, QStringLiteral("Viimeinen"));
    QVERIFY2(query->saveCustomer(&last), qPrintable(query->lastError()));
    QCOMPARE(customerNames(query), QStringList({QStringLiteral("Hyvä"), QStringLiteral("Seuraava ja muutettu"),
                                                QStringLiteral("Viimeinen")}));
}

namespace {

// Reaches the statement cache with statement texts of its own.
class StatementProbe : public Query
{
public:
    using Query::Query;
    // Runs any statement text through the same prepare and execute path the Query methods use;
    // true only when the statement prepares, executes and yields a first row.
    bool run(const QString &statement) { return prepareQuery(statement) && execQuery() && next(); }
    // Reads the first column of the current row; only meaningful after run returned true.
    int value() const { return sqlQuery.value(0).toInt(); }
};

} // namespace

// A query that meets ever new statement texts keeps a bounded number of
// them (on PostgreSQL each one lives on the server), and what it still
// keeps works on.
void tst_Query::keptStatementsAreBounded()
{
    // Three hundred distinct texts plus one repeated text: the kept count must never exceed 64 and
    // must not be empty at the end, and the repeated text must keep answering. On PostgreSQL the
    // server holds at most one statement beyond 64 while the probe lives and none of the probe's
    // after it is destroyed.
    OPEN_DATABASE();
    // OPEN_DATABASE declares query; this test runs through its own probe instead.
    Q_UNUSED(query);
    const int serverBefore = m_test->isPostgreSQL() ? serverStatementCount() : 0;
    QSqlQuery handle(QSqlDatabase::database(m_test->database()->connectionName(), false));
    // Forward-only, since the probe only ever steps to the first row.
    handle.setForwardOnly(true);
    int most = 0;
    {
        StatementProbe probe(handle, nullptr);
        for (int i = 0; i < 300; ++i) {
            // Adding 0 makes each statement text distinct while its answer stays i, so every value
            // check ties the answer to the statement just run.
            const QString statement = QStringLiteral("SELECT %1 + 0").arg(i);
            QVERIFY2(probe.run(statement), qPrintable(probe.lastError()));
            QCOMPARE(probe.value(), i);
            most = qMax(most, probe.preparedStatementCount());
            // The first statement, used again and again, still answers.
            QVERIFY2(probe.run(QStringLiteral("SELECT 7 + 0")), qPrintable(probe.lastError()));
            QCOMPARE(probe.value(), 7);
        }
        QVERIFY2(most <= 64, qPrintable(QString::number(most)));
        QVERIFY(probe.preparedStatementCount() > 0);
        if (m_test->isPostgreSQL()) {
            const int onServer = serverStatementCount() - serverBefore;
            QVERIFY2(onServer <= 64 + 1, qPrintable(QString::number(onServer)));
        }
    }
    // The probe's block has ended, so every statement it kept must be gone from the server.
    if (m_test->isPostgreSQL())
        QCOMPARE(serverStatementCount(), serverBefore);
}

// Inside a transaction a failed insert is followed by a rollback; afterwards the failed statement
// and the kept ones all work again, and what the transaction wrote is gone.
void tst_Query::failureInTransactionPoisonsNothingAfterRollback()
{
    OPEN_DATABASE();
    Database *db = m_test->database();
    Customer first = newCustomer(1, QStringLiteral("Ensimmäinen"));
    QVERIFY(query->saveCustomer(&first));
    QCOMPARE(customerNames(query).size(), 1);

    // On PostgreSQL a failure aborts the transaction: every later statement
    // in it fails until the rollback.
    QVERIFY(db->transaction());
    Customer inTransaction = newCustomer(2, QStringLiteral("Kesken"));
    QVERIFY(query->saveCustomer(&inTransaction));
    Customer bad = newCustomer(3, QString());
    QVERIFY(!query->saveCustomer(&bad));
    // On PostgreSQL the aborted transaction makes this fetch fail too; on SQLite its result is not
    // checked.
    if (m_test->isPostgreSQL())
        QVERIFY(!query->fetchCustomers());
    QVERIFY(db->rollback());

    // After it every statement, failed or not, works again.
    QCOMPARE(customerNames(query), QStringList({QStringLiteral("Ensimmäinen")}));
    // Number 2 is used again: the customer saved with it inside the transaction was rolled back.
    Customer second = newCustomer(2, QStringLiteral("Toinen"));
    QVERIFY2(query->saveCustomer(&second), qPrintable(query->lastError()));
    second.name = QStringLiteral("Toinen ja muutettu");
    QVERIFY2(query->saveCustomer(&second), qPrintable(query->lastError()));
    QCOMPARE(customerNames(query),
             QStringList({QStringLiteral("Ensimmäinen"), QStringLiteral("Toinen ja muutettu")}));
}

// Closing a backend drops the statements of every query it handed out, and those queries run
// nothing afterwards, even once a new connection opens under the same name; a query from the new
// backend works on the new connection.
void tst_Query::closedConnectionTakesItsStatements()
{
    OPEN_DATABASE();
    Customer customer = newCustomer(1, QStringLiteral("Vanha yhteys"));
    QVERIFY(query->saveCustomer(&customer));
    QCOMPARE(customerNames(query).size(), 1);

    // A query that the backend still owns when it closes: its statements go
    // with the connection, and it runs nothing afterwards.
    Database *db = m_test->database();
    Query *owned = db->query();
    QCOMPARE(customerNames(owned).size(), 1);
    QVERIFY(owned->preparedStatementCount() > 0);
    // m_query gives up the query without deleting it, so cleanup does not delete it after the
    // backend is closed.
    m_query.release();
    db->close();
    // Both queries report zero right after close, the owned one and the one released from m_query.
    QCOMPARE(owned->preparedStatementCount(), 0);
    QCOMPARE(query->preparedStatementCount(), 0);
    QVERIFY(!owned->fetchCustomers());
    QVERIFY(!owned->lastError().isEmpty());

    // A new connection under the same name: the old queries stay closed,
    // the new one prepares its statements on the new connection.
    std::unique_ptr<Database> reopened;
    // A new backend object of the same kind; its connection name matches the old one, as checked
    // next.
    if (m_test->isPostgreSQL())
        reopened = std::make_unique<PostgreSQLDatabase>();
    else
        reopened = std::make_unique<SQLiteDatabase>();
    QCOMPARE(reopened->connectionName(), db->connectionName());
    // Opens from the first entry of the databases/settings array in the test settings; the group
    // and array are ended again so the settings object is left as it was found.
    QSettings *settings = m_test->settings();
    settings->beginGroup(QStringLiteral("databases"));
    settings->beginReadArray(QStringLiteral("settings"));
    settings->setArrayIndex(0);
    const bool opened = reopened->open(settings);
    settings->endArray();
    settings->endGroup();
    QVERIFY2(opened, qPrintable(reopened->lastError()));

    // The connection name is live again, yet both old queries stay closed.
    QVERIFY(!owned->fetchCustomers());
    QVERIFY(!query->saveCustomer(&customer));
    std::unique_ptr<Query> fresh(reopened->query());
    // The fresh query reads the customer committed on the old connection.
    QCOMPARE(customerNames(fresh.get()), QStringList({QStringLiteral("Vanha yhteys")}));
    Customer added = newCustomer(2, QStringLiteral("Uusi yhteys"));
    QVERIFY2(fresh->saveCustomer(&added), qPrintable(fresh->lastError()));
    QCOMPARE(customerNames(fresh.get()),
             QStringList({QStringLiteral("Vanha yhteys"), QStringLiteral("Uusi yhteys")}));
    // The fresh query goes before its backend closes.
    fresh.reset();
    reopened->close();
    // The old backend deletes the query it owns; the test database deletes
    // the old backend.
}

// The return value counts the changed rows and the number out-parameter gets the invoice number.
// Starting from total 1000 and balance 400: adding 250 to each gives 1250 and 650, then
// subtracting 650 gives balance 0.
void tst_Query::invoiceAmountsChangeInOneStatement()
{
    OPEN_DATABASE();
    Customer customer = newCustomer(1, QStringLiteral("Asiakas"));
    QVERIFY(query->saveCustomer(&customer));
    Invoice invoice = newInvoice(customer.id, 42, QDate(2024, 3, 1));
    invoice.totalAmount = 1000;
    invoice.balance = 400;
    QVERIFY(query->saveInvoice(&invoice));

    int number = 0;
    // Adding 250 to both gives total 1250 and balance 650; number receives 42, the invoice's
    // number.
    QCOMPARE(query->addToInvoiceAmounts(invoice.id, 250, 250, &number), 1);
    QCOMPARE(number, 42);
    // Balance 650 - 650 = 0; the total stays 1250.
    QCOMPARE(query->addToInvoiceAmounts(invoice.id, 0, -650, &number), 1);
    // Nothing to add still tells that the invoice is there.
    QCOMPARE(query->addToInvoiceAmounts(invoice.id, 0, 0, &number), 1);

    // An amount past the int columns changes nothing, and neither does a
    // missing invoice.
    const long long intMax = std::numeric_limits<int>::max();
    const long long intMin = std::numeric_limits<int>::min();
    // 1250 + intMax does not fit an int; this and the next two calls all return 0 and leave the
    // amounts at 1250 and 0.
    QCOMPARE(query->addToInvoiceAmounts(invoice.id, intMax, 0, &number), 0);
    QCOMPARE(query->addToInvoiceAmounts(invoice.id, 0, intMin - 1, &number), 0);
    QCOMPARE(query->addToInvoiceAmounts(invoice.id + 1, 1, 1, &number), 0);
    // 1250 + (intMax - 1250) = intMax and 0 + intMin = intMin: both land exactly on the int
    // limits, so the update succeeds and the values read back are those limits.
    QCOMPARE(query->addToInvoiceAmounts(invoice.id, intMax - 1250, intMin, &number), 1);

    QVERIFY(query->fetchInvoiceDetails(invoice.id));
    QVERIFY(query->next());
    Invoice read;
    query->invoiceDetails(&read);
    QCOMPARE(read.totalAmount, std::numeric_limits<int>::max());
    QCOMPARE(read.balance, std::numeric_limits<int>::min());
}

// The balance is worked out from what the tables hold now, whatever the
// invoice record still says; a missing invoice is an error.
void tst_Query::storedBalanceFollowsStoredPayments()
{
    // Two invoices keep the payments apart: only payments of the invoice asked for count.
    OPEN_DATABASE();
    Customer customer = newCustomer(1, QStringLiteral("Asiakas"));
    QVERIFY(query->saveCustomer(&customer));
    Invoice invoice = newInvoice(customer.id, 7, QDate(2024, 3, 1));
    invoice.totalAmount = 10000;
    invoice.balance = 10000;
    QVERIFY(query->saveInvoice(&invoice));
    Invoice other = newInvoice(customer.id, 8, QDate(2024, 3, 1));
    other.totalAmount = 5000;
    other.balance = 5000;
    QVERIFY(query->saveInvoice(&other));
    const auto pay = [query](int invoiceId, int amount) {
        Payment payment;
        payment.invoiceId = invoiceId;
        payment.date = QDate(2024, 3, 10);
        payment.amount = amount;
        return query->savePayment(&payment);
    };
    // Reads the column directly, bypassing the query, to see what storeInvoiceBalance actually
    // wrote.
    const auto storedBalance = [this](int invoiceId) {
        return m_test->scalar(QStringLiteral("SELECT balance FROM invoice WHERE id = %1").arg(invoiceId)).toInt();
    };

    int balance = -1;
    // With no payments yet the balance is the total, 10000.
    QVERIFY2(query->storeInvoiceBalance(invoice.id, &balance), qPrintable(query->lastError()));
    QCOMPARE(balance, 10000);
    QVERIFY(pay(invoice.id, 2500));
    QVERIFY(pay(invoice.id, 1000));
    QVERIFY(pay(other.id, 4000));
    // A credit payment adds to the balance.
    QVERIFY(pay(invoice.id, -300));
    // Saving payments does not change the stored balance on its own.
    QCOMPARE(storedBalance(invoice.id), 10000);
    QVERIFY2(query->storeInvoiceBalance(invoice.id, &balance), qPrintable(query->lastError()));
    // 10000 - 2500 - 1000 + 300 = 6800; the other invoice's 4000 payment is not counted, and its
    // stored balance stays 5000 until asked for.
    QCOMPARE(balance, 6800);
    QCOMPARE(storedBalance(invoice.id), 6800);
    QCOMPARE(storedBalance(other.id), 5000);

    balance = -1;
    // An id one past the other invoice, which no row has: the call fails, leaves balance at -1 and
    // names the table and id in its error.
    QVERIFY(!query->storeInvoiceBalance(other.id + 1, &balance));
    QCOMPARE(balance, -1);
    QCOMPARE(query->lastError(),
             QStringLiteral("Tallennettavaa tietuetta ei löytynyt tietokannasta (taulu invoice, tunniste %1).")
                 .arg(other.id + 1));
    // The query works on after the miss.
    QVERIFY2(query->storeInvoiceBalance(other.id, &balance), qPrintable(query->lastError()));
    QCOMPARE(balance, 1000);
}

// Inside a transaction, addInvoiceItem inserts a row and adds its amount to its invoice's total
// and balance, returning 1, or 0 when the invoice is missing; addInvoiceAfter inserts an invoice
// only when the highest number equals the one given. Where the query writes alone, the same calls
// outside a transaction commit at once, return 0 when the total would grow too far, and -1 on an
// error.
void tst_Query::rowsAndInvoicesInOneStatement()
{
    OPEN_DATABASE();
    Database *db = m_test->database();
    Customer customer = newCustomer(1, QStringLiteral("Asiakas"));
    QVERIFY(query->saveCustomer(&customer));
    Invoice invoice = newInvoice(customer.id, 5, QDate(2024, 3, 1));
    QVERIFY(query->saveInvoice(&invoice));
    // Every row has quantity 20000 and VAT rate 2400 and differs only in amount; its text holds
    // single quotes, read back unchanged after the commit.
    const auto row = [&](long long amount) {
        InvoiceItem item = newItem(invoice.id);
        item.quantity = 20000;
        item.amount = amount;
        item.vatRate = 2400;
        item.text = QStringLiteral("rivi 'yksi'");
        return item;
    };

    QVERIFY(db->transaction());
    int number = 0;
    int total = 0;
    InvoiceItem first = row(12500);
    // The invoice total starts at 0, so total 250 is this row's VAT-included total; number gets 5,
    // the invoice's number.
    QCOMPARE(query->addInvoiceItem(&first, first.totalAmountVatIncluded(), &number, &total), 1);
    QVERIFY(first.id > 0);
    // Row numbers are handed out by the insert: 0 for the first row, 1 for the second, and on the
    // later pass 2 and 3.
    QCOMPARE(first.rowNumber, 0);
    QCOMPARE(number, 5);
    QCOMPARE(total, 250);
    InvoiceItem second = row(50000);
    QCOMPARE(query->addInvoiceItem(&second, second.totalAmountVatIncluded(), &number, &total), 1);
    QCOMPARE(second.rowNumber, 1);
    QCOMPARE(total, 1250);
    InvoiceItem lost = row(100);
    lost.invoiceId = invoice.id + 100;
    // The invoice id does not exist, so nothing is inserted: two rows after the commit.
    QCOMPARE(query->addInvoiceItem(&lost, lost.totalAmountVatIncluded(), &number, &total), 0);

    Invoice next = newInvoice(customer.id, 6, QDate(2024, 3, 2));
    // The highest number is 5, not 4, so no invoice is inserted and the id stays -1; with 5 the
    // invoice numbered 6 goes in.
    QCOMPARE(query->addInvoiceAfter(&next, 4), 0);
    QCOMPARE(next.id, -1);
    QCOMPARE(query->addInvoiceAfter(&next, 5), 1);
    QVERIFY(next.id > invoice.id);
    QVERIFY(db->commit());

    QCOMPARE(m_test->scalar(QStringLiteral("SELECT count(*) FROM invoice_item")).toInt(), 2);
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT text FROM invoice_item WHERE row_number = 1")).toString(),
             QStringLiteral("rivi 'yksi'"));
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT total_amount FROM invoice WHERE number = 5")).toInt(), 1250);
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT balance FROM invoice WHERE number = 5")).toInt(), 1250);
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT due_date FROM invoice WHERE number = 6")).toDate(),
             QDate(2024, 3, 16));
    QVERIFY(m_test->scalar(QStringLiteral("SELECT delivery_date FROM invoice WHERE number = 6")).isNull());
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT reference_number FROM invoice WHERE number = 6")).toString(),
             QStringLiteral("1009"));

    // The steps below need a query that writes alone and commits each statement itself; on other
    // backends the test ends here.
    if (!query->writesAlone())
        return;
    // Outside a transaction: another connection sees each at once.
    QVERIFY(!db->isInTransaction());
    InvoiceItem third = row(10000);
    QCOMPARE(query->addInvoiceItem(&third, third.totalAmountVatIncluded(), &number, &total), 1);
    // Total 1250 + 200 = 1450, the value the checks below expect to stay after the refused rows.
    QCOMPARE(third.rowNumber, 2);
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT count(*) FROM invoice_item")).toInt(), 3);
    Invoice later = newInvoice(customer.id, 7, QDate(2024, 3, 3));
    QCOMPARE(query->addInvoiceAfter(&later, 5), 0);
    QCOMPARE(query->addInvoiceAfter(&later, 6), 1);
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT count(*) FROM invoice")).toInt(), 3);

    // A total that would grow past the limit of invoice totals leaves the
    // invoice and its rows as they were.
    InvoiceItem large = row(99999999LL * 50);
    QCOMPARE(query->addInvoiceItem(&large, large.totalAmountVatIncluded(), &number, &total), 0);
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT total_amount FROM invoice WHERE number = 5")).toInt(), 1450);
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT count(*) FROM invoice_item")).toInt(), 3);

    // A failed statement takes its own transaction back and leaves the
    // connection ready for the next statements, this one included.
    InvoiceItem tooLong = row(100);
    tooLong.productNumber = QStringLiteral("liian pitkä tuotenumero");
    // -1 tells a failed statement from the 0 of a condition not met; total and rows stay as they
    // were.
    QCOMPARE(query->addInvoiceItem(&tooLong, tooLong.totalAmountVatIncluded(), &number, &total), -1);
    QVERIFY(!query->lastError().isEmpty());
    QCOMPARE(m_test->scalar(QStringLiteral("SELECT total_amount FROM invoice WHERE number = 5")).toInt(), 1450);
    QVERIFY2(query->fetchInvoiceDetails(invoice.id), qPrintable(query->lastError()));
    QVERIFY(query->next());
    InvoiceItem fourth = row(10000);
    QCOMPARE(query->addInvoiceItem(&fourth, fourth.totalAmountVatIncluded(), &number, &total), 1);
    QCOMPARE(fourth.rowNumber, 3);
    QCOMPARE(total, 1650);
    // Opening and committing a transaction right away shows the single statements left none open.
    QVERIFY(db->transaction());
    QVERIFY(db->commit());
}

// Generates a main that runs tst_Query with a QCoreApplication and no GUI; the moc include
// supplies the meta-object code for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(tst_Query)
#include "tst_query.moc"
