/*
 * Tests the shared helpers of CommandLineInterface: splitting key=value arguments, parsing typed
 * values and search criteria, and finding customers, products, bank accounts, invoices, invoice
 * rows and payments in real company databases. initTestCase builds one fixture database per
 * backend, SQLite always and PostgreSQL only when a server is reachable, and stores the ids the
 * saves assigned under each record's name in m_fixtures. Each lookup test opens a fresh interface
 * on its backend's fixture through a settings file and checks the returned ids against those
 * stored ids. The parsing tests use a bare CommandLineInterface with no database. Every failing
 * case checks both the Finnish error message and the exit code left behind, and PostgreSQL
 * databases made along the way are dropped in cleanupTestCase.
 */
#include "cli/commandlineinterface.h"
#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "core/payment.h"
#include "core/paymentcriteria.h"
#include "core/product.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "tests/cli/support/companydatabases.h"
#include "tests/support/testenvironment.h"

#include <QtTest>

#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

// The parameter and value parsing, the cached master data and the lookups
// that every command handler of norvela-cli shares, on real company databases.
class tst_CommandLineInterface : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test; every lookup test reads m_fixtures, so the fixtures must exist
    // first, and a failed check here stops the whole run.
    void initTestCase();
    // Drops every PostgreSQL database newDatabase named, including those made inside single tests;
    // SQLite files go away with m_dir.
    void cleanupTestCase();

    void parseParameters_data();
    void parseParameters();
    void valueParsers_data();
    void valueParsers();
    void invoiceCriteria_data();
    void invoiceCriteria();
    void paymentCriteria_data();
    void paymentCriteria();

    // Lookup rows are made for both backends; PostgreSQL rows are skipped at run time when no
    // server is available.
    void lookups_data();
    void lookups();
    void databaseLookups_data();
    void databaseLookups();
    void criteriaLookups_data();
    void criteriaLookups();
    void cachesReloadWhenCleared_data();
    void cachesReloadWhenCleared();
    void failedFetch_data();
    void failedFetch();

private:
    // One backend's fixture database: the entry that opens it, and the ids the saves assigned,
    // keyed by record name or by "invoice", "item" and "payment".
    struct Fixture
    {
        CompanyDatabases::Entry entry;
        QHash<QString, int> ids;
    };

    // Adds the single backend column that the per-backend data functions share before each adds
    // one row per backend.
    void addBackendColumn();
    bool createFixture(const QString &backend, QString *errorText);
    // Returns an interface with the backend's fixture database opened; a failed open is only
    // logged, so callers must check query() themselves.
    std::unique_ptr<CommandLineInterface> openCli(const QString &backend);
    // Returns an entry numbered 1 for a new database of the given backend; the database itself is
    // made later by CompanyDatabases::create.
    CompanyDatabases::Entry newDatabase(const QString &backend, const QString &name);

    // Holds the SQLite files and the settings files of the whole run and is removed along with the
    // test object.
    QTemporaryDir m_dir;
    // Keyed by backend name; there is no "postgresql" key when no server was available.
    QHash<QString, Fixture> m_fixtures;
    // Names of the PostgreSQL databases that cleanupTestCase drops.
    QStringList m_postgreSQLDatabases;
};

void tst_CommandLineInterface::initTestCase()
{
    // The default locale is set before any CommandLineInterface exists, so each parser in these
    // tests runs under the Finnish locale that the rows assume.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Turns off debug output from the program's own logging categories; other levels still show.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    // The temporary directory must exist before createFixture writes SQLite files and settings
    // into it.
    QVERIFY(m_dir.isValid());
    QString error;
    // The SQLite fixture is required; its failure text is the first failing step that
    // createFixture recorded.
    QVERIFY2(createFixture(QStringLiteral("sqlite"), &error), qPrintable(error));
    // Without a server, no PostgreSQL fixture is made and the PostgreSQL rows are skipped later by
    // REQUIRE_POSTGRESQL.
    if (TestEnvironment::postgreSQLServer().isAvailable())
        QVERIFY2(createFixture(QStringLiteral("postgresql"), &error), qPrintable(error));
}

void tst_CommandLineInterface::cleanupTestCase()
{
    for (const QString &name : qAsConst(m_postgreSQLDatabases))
        TestEnvironment::dropPostgreSQLDatabase(name);
}

CompanyDatabases::Entry tst_CommandLineInterface::newDatabase(const QString &backend, const QString &name)
{
    // PostgreSQL names go through uniqueDatabaseName and are recorded right away, so
    // cleanupTestCase drops them even when a later step fails.
    if (backend == QLatin1String("postgresql")) {
        const QString databaseName = TestEnvironment::uniqueDatabaseName(QStringLiteral("cli_") + name);
        m_postgreSQLDatabases.append(databaseName);
        return CompanyDatabases::postgreSQLEntry(1, databaseName);
    }
    // SQLite databases are files in the temporary directory named after the given name; two calls
    // with the same name point at the same file.
    return CompanyDatabases::sqliteEntry(1, m_dir.filePath(name + QStringLiteral(".sqlite")));
}

// Customers, products and bank accounts whose names and numbers overlap in
// the ways the lookups must tell apart, one invoice with a row and a payment,
// and a deleted customer and bank account.
bool tst_CommandLineInterface::createFixture(const QString &backend, QString *errorText)
{
    Fixture fixture;
    fixture.entry = newDatabase(backend, QStringLiteral("lookups"));
    // Creates the empty company database that the entry describes; the records are added below.
    if (!CompanyDatabases::create(fixture.entry, errorText))
        return false;
    // On a null database the fixture is given up without being stored in m_fixtures.
    std::unique_ptr<Database> database(CompanyDatabases::open(fixture.entry, m_dir.path(), errorText));
    if (!database)
        return false;
    // ok becomes false at the first failure, but the remaining steps still run; only the first
    // failure's text reaches errorText.
    bool ok = true;
    {
        // The query lives in this block so it is released before the database is closed below.
        std::unique_ptr<Query> query(database->query());
        // Records the failing step together with the query's last error, but only for the first
        // failure, so the message names the earliest cause.
        auto fail = [&](const QString &what) {
            if (ok && errorText)
                *errorText = what + QStringLiteral(": ") + query->lastError();
            ok = false;
        };

        // "Oy Ab" is one customer's full name and a prefix of another, so exact and partial
        // matches differ; "Poistettu Oy" is deleted below.
        const QList<QPair<int, QString>> customers{{10, QStringLiteral("Oy Ab")},
                                                   {11, QStringLiteral("Oy Ab Trading")},
                                                   {12, QStringLiteral("Kauppa Oy")},
                                                   {13, QStringLiteral("Poistettu Oy")}};
        for (const auto &pair : customers) {
            Customer customer;
            customer.number = pair.first;
            customer.name = pair.second;
            // saveCustomer is expected to fill customer.id; the id is recorded under the name even
            // if the save failed.
            if (!query->saveCustomer(&customer))
                fail(QStringLiteral("saving a customer"));
            fixture.ids.insert(customer.name, customer.id);
        }
        // The deleted customer's id stays recorded, so the lookups by id and by number 13 can show
        // that deleted records are not found.
        if (!query->deleteCustomer(fixture.ids.value(QStringLiteral("Poistettu Oy"))))
            fail(QStringLiteral("deleting a customer"));

        // Product numbers are text: "10" is one exact number and part of "100" and "110", and "1"
        // is part of all three; "Ruuvi" is also the start of "Ruuvimeisseli".
        const QList<QPair<QString, QString>> products{{QStringLiteral("10"), QStringLiteral("Ruuvi")},
                                                     {QStringLiteral("100"), QStringLiteral("Mutteri")},
                                                     {QStringLiteral("110"), QStringLiteral("Ruuvimeisseli")}};
        for (const auto &pair : products) {
            Product product;
            product.number = pair.first;
            product.name = pair.second;
            product.unitCode = QStringLiteral("kpl");
            if (!query->saveProduct(&product))
                fail(QStringLiteral("saving a product"));
            fixture.ids.insert(product.name, product.id);
        }

        // Both active names contain "Yritys", each short name has two letters, and "Vanha tili" is
        // deleted below, so its short name "VT" finds nothing.
        const QList<QPair<QString, QString>> bankAccounts{
            {QStringLiteral("Nordea Yritystili"), QStringLiteral("ND")},
            {QStringLiteral("OP Yrityspankki"), QStringLiteral("OP")},
            {QStringLiteral("Vanha tili"), QStringLiteral("VT")}};
        for (const auto &pair : bankAccounts) {
            BankAccount bankAccount;
            bankAccount.name = pair.first;
            bankAccount.shortName = pair.second;
            if (!query->saveBankAccount(&bankAccount))
                fail(QStringLiteral("saving a bank account"));
            fixture.ids.insert(bankAccount.name, bankAccount.id);
        }
        if (!query->deleteBankAccount(fixture.ids.value(QStringLiteral("Vanha tili"))))
            fail(QStringLiteral("deleting a bank account"));

        // One invoice for "Oy Ab" with a single row and a single payment; its balance of 2400 is
        // the totalAmount 12400 less the payment's 10000.
        Invoice invoice;
        invoice.customerId = fixture.ids.value(QStringLiteral("Oy Ab"));
        invoice.number = 1001;
        invoice.date = QDate(2024, 3, 1);
        invoice.dueDate = QDate(2024, 3, 15);
        invoice.paymentTerms = QStringLiteral("14 pv");
        // The empty text fields are given as non-null empty QStrings, unlike a default QString().
        invoice.delivery = QString(QLatin1String(""));
        invoice.buyerRef = QString(QLatin1String(""));
        invoice.sellerRef = QString(QLatin1String(""));
        invoice.referenceNumber = QStringLiteral("10016");
        invoice.totalAmount = 12400;
        invoice.balance = 2400;
        if (!query->saveInvoice(&invoice))
            fail(QStringLiteral("saving an invoice"));
        fixture.ids.insert(QStringLiteral("invoice"), invoice.id);

        // The row stores the product's number and name as text; databaseLookups later reads
        // quantity and amount back as long long values.
        InvoiceItem item;
        item.invoiceId = invoice.id;
        item.productNumber = QStringLiteral("10");
        item.productName = QStringLiteral("Ruuvi");
        item.quantity = 20000;
        item.unitCode = QStringLiteral("kpl");
        item.amount = 620000;
        item.vatRate = 2400;
        item.text = QString(QLatin1String(""));
        if (!query->saveInvoiceItem(&item))
            fail(QStringLiteral("saving an invoice item"));
        fixture.ids.insert(QStringLiteral("item"), item.id);

        // The payment goes to "OP Yrityspankki", whose id databaseLookups expects to read back.
        Payment payment;
        payment.invoiceId = invoice.id;
        payment.date = QDate(2024, 3, 10);
        payment.bankAccountId = fixture.ids.value(QStringLiteral("OP Yrityspankki"));
        payment.amount = 10000;
        if (!query->savePayment(&payment))
            fail(QStringLiteral("saving a payment"));
        fixture.ids.insert(QStringLiteral("payment"), payment.id);
    }
    // Closed here; each test opens the database again through its own CommandLineInterface.
    database->close();
    // Stored even when some save failed, so the return value is what reports it; the early returns
    // above store nothing.
    m_fixtures.insert(backend, fixture);
    return ok;
}

void tst_CommandLineInterface::addBackendColumn()
{
    QTest::addColumn<QString>("backend");
}

std::unique_ptr<CommandLineInterface> tst_CommandLineInterface::openCli(const QString &backend)
{
    auto cli = std::make_unique<CommandLineInterface>();
    // Each backend has its own settings file, rewritten on every call and listing only that
    // backend's fixture entry.
    const QString settingsPath = m_dir.filePath(backend + QStringLiteral(".conf"));
    CompanyDatabases::writeSettings(settingsPath, {m_fixtures.value(backend).entry});
    // The settings loaded here provide the entry that openDatabase opens next.
    cli->registry()->loadSettings(settingsPath);
    // A failed open is only logged; each test checks query() and prints errorMessage itself.
    if (!cli->openDatabase(1, false))
        qWarning("%s", qPrintable(cli->errorMessage()));
    return cli;
}

void tst_CommandLineInterface::parseParameters_data()
{
    // arguments goes in, parameters holds the expected key|value pairs, and remaining is what must
    // be left in arguments afterwards.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QStringList>("remaining");

    // Only the first "=" splits: "name=a=b" gives key "name" and value "a=b", and an argument with
    // no "=" becomes a key with an empty value.
    QTest::newRow("split at the first =")
        << QStringList{QStringLiteral("name=a=b"), QStringLiteral("invoiceItems"), QStringLiteral("key=")}
        << QStringList{QStringLiteral("name|a=b"), QStringLiteral("invoiceItems|"), QStringLiteral("key|")}
        << QStringList();
    // Spaces stay part of the key and the value, and "=v" gives an empty key.
    QTest::newRow("nothing is trimmed")
        << QStringList{QStringLiteral(" a = b "), QStringLiteral("=v")}
        << QStringList{QStringLiteral(" a | b "), QStringLiteral("|v")} << QStringList();
    // Parsing stops at the first argument that starts with a dash, leaving it and everything after
    // it in the list, even later key=value pairs.
    QTest::newRow("stops at the next option")
        << QStringList{QStringLiteral("findByName=x"), QStringLiteral("--find-products"),
                       QStringLiteral("findByName=y")}
        << QStringList{QStringLiteral("findByName|x")}
        << QStringList{QStringLiteral("--find-products"), QStringLiteral("findByName=y")};
    // "-5" is not taken as the value of "amount=": an argument that starts with a dash ends the
    // parameters here too.
    QTest::newRow("a value cannot stand alone")
        << QStringList{QStringLiteral("amount="), QStringLiteral("-5")}
        << QStringList{QStringLiteral("amount|")} << QStringList{QStringLiteral("-5")};
    // A null argument still counts as a parameter with an empty key and an empty value.
    QTest::newRow("empty argument is an empty key")
        << QStringList{QString()} << QStringList{QStringLiteral("|")} << QStringList();
}

void tst_CommandLineInterface::parseParameters()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, parameters);
    QFETCH(QStringList, remaining);

    CommandLineInterface cli;
    QStringList parsed;
    // parseParameters removes what it consumes from arguments, so after the loop arguments holds
    // only the unparsed tail.
    for (const CommandLineInterface::Parameter &parameter : cli.parseParameters(arguments))
        parsed.append(parameter.first + QLatin1Char('|') + parameter.second);
    QCOMPARE(parsed, parameters);
    QCOMPARE(arguments, remaining);
}

void tst_CommandLineInterface::valueParsers_data()
{
    // parser selects the parse method valueParsers calls; key shows up in the error message as
    // key=value.
    QTest::addColumn<QString>("parser");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The parsed value in text form; null when the value is refused.
    QTest::addColumn<QString>("result");
    // The exact error text expected when the value is refused.
    QTest::addColumn<QString>("message");

    const QString none;
    auto row = [](const char *name, const char *parser, const char *key, const QString &value,
                  const QString &result, const QString &message) {
        QTest::newRow(name) << QString::fromLatin1(parser) << QString::fromLatin1(key) << value << result
                            << message;
    };
    row("integer", "int", "findByNumber", QStringLiteral("12"), QStringLiteral("12"), none);
    row("negative integer", "int", "findByCustomerId", QStringLiteral("-1"), QStringLiteral("-1"), none);
    // Integers must be whole: "1.5" is refused, not truncated.
    row("integer with a fraction", "int", "findByNumber", QStringLiteral("1.5"), none,
        QStringLiteral("Virheellinen luku: findByNumber=1.5"));
    row("empty integer", "int", "rowNumber", QString(), none, QStringLiteral("Virheellinen luku: rowNumber="));
    // 99999999999 is above the int maximum of 2147483647, so it is refused rather than wrapped.
    row("integer beyond int", "int", "findByNumber", QStringLiteral("99999999999"), none,
        QStringLiteral("Virheellinen luku: findByNumber=99999999999"));
    // parseIdValue is given 7 as the id saved last, so "@" gives 7; any other value must be an
    // integer.
    row("@ is the id saved last", "id", "findCustomerById", QStringLiteral("@"), QStringLiteral("7"), none);
    row("id as integer", "id", "findCustomerById", QStringLiteral("5"), QStringLiteral("5"), none);
    // "@" counts only on its own: a trailing space turns the value into an invalid number.
    row("@ compared exactly", "id", "findCustomerById", QStringLiteral("@ "), none,
        QStringLiteral("Virheellinen luku: findCustomerById=@ "));
    row("range", "intRange", "findByNumberRange", QStringLiteral("10-20"), QStringLiteral("10,20"), none);
    // The rows fit a split at the first "-": "10--5" gives 10 and -5, while "-5-10" leaves an
    // empty lower bound and is refused.
    row("range with a negative upper bound", "intRange", "findByNumberRange", QStringLiteral("10--5"),
        QStringLiteral("10,-5"), none);
    row("range with a negative lower bound", "intRange", "findByNumberRange", QStringLiteral("-5-10"), none,
        QStringLiteral("Virheellinen numeroväli: findByNumberRange=-5-10"));
    // Both bounds are required, and a single number is not a range.
    row("range without upper bound", "intRange", "findByNumberRange", QStringLiteral("10-"), none,
        QStringLiteral("Virheellinen numeroväli: findByNumberRange=10-"));
    row("range without separator", "intRange", "findByNumberRange", QStringLiteral("10"), none,
        QStringLiteral("Virheellinen numeroväli: findByNumberRange=10"));
    // Dates are ISO yyyy-MM-dd; 2024 is a leap year, so 29 February parses, while 2023-02-29 does
    // not exist.
    row("date", "date", "date", QStringLiteral("2024-02-29"), QStringLiteral("2024-02-29"), none);
    row("no such day", "date", "date", QStringLiteral("2023-02-29"), none,
        QStringLiteral("Virheellinen päivämäärä: date=2023-02-29"));
    // Day and month need leading zeros, and the Finnish d.M.yyyy form is refused despite the
    // Finnish default locale.
    row("date without leading zeros", "date", "date", QStringLiteral("2020-1-1"), none,
        QStringLiteral("Virheellinen päivämäärä: date=2020-1-1"));
    row("Finnish date form", "date", "date", QStringLiteral("1.2.2024"), none,
        QStringLiteral("Virheellinen päivämäärä: date=1.2.2024"));
    // A date range is two full ISO dates joined by "-"; the result prints them as from,to.
    row("date range", "dateRange", "findByDateRange", QStringLiteral("2020-01-01-2020-01-31"),
        QStringLiteral("2020-01-01,2020-01-31"), none);
    row("date range without leading zeros", "dateRange", "findByDateRange", QStringLiteral("2020-1-1-2020-2-1"),
        none, QStringLiteral("Virheellinen päivämääräväli: findByDateRange=2020-1-1-2020-2-1"));
    // A single date is not a range, and the end must be a full date.
    row("date range of one date", "dateRange", "findByDateRange", QStringLiteral("2020-01-01"), none,
        QStringLiteral("Virheellinen päivämääräväli: findByDateRange=2020-01-01"));
    row("date range with an empty end", "dateRange", "findByDateRange", QStringLiteral("2020-01-01-"), none,
        QStringLiteral("Virheellinen päivämääräväli: findByDateRange=2020-01-01-"));
    // decimal2 scales by 100, so "12,5" becomes 1250 and "-3" becomes -300; the rows accept both a
    // comma and a dot as separator.
    row("amount with comma", "decimal2", "amount", QStringLiteral("12,5"), QStringLiteral("1250"), none);
    row("negative amount", "decimal2", "amount", QStringLiteral("-3"), QStringLiteral("-300"), none);
    // decimal4 scales by 10000 and drops extra digits without rounding: 1.23456 becomes 12345, not
    // 12346.
    row("extra fraction digits are cut", "decimal4", "quantity", QStringLiteral("1.23456"),
        QStringLiteral("12345"), none);
    // The four-decimal overload fills a long long, so 999999 becomes 9999990000, beyond int, and
    // is still accepted.
    row("quantity beyond int", "decimal4", "quantity", QStringLiteral("999999"),
        QStringLiteral("9999990000"), none);
    // The two-decimal overload fills an int: 99999999 would be 9999999900, above 2147483647, so it
    // is refused.
    row("amount beyond int", "decimal2", "amount", QStringLiteral("99999999"), none,
        QStringLiteral("Virheellinen luku: amount=99999999"));
    row("not a number", "decimal2", "amount", QStringLiteral("abc"), none,
        QStringLiteral("Virheellinen luku: amount=abc"));
    row("empty number", "decimal4", "quantity", QString(), none, QStringLiteral("Virheellinen luku: quantity="));
    // An empty reference is accepted and gives an empty, non-null string, which counts as success
    // in valueParsers.
    row("empty reference", "reference", "referenceNumber", QString(), QString(QLatin1String("")), none);
    // A trailing "#" asks for the check digit: with weights 7, 3, 1 from the right, 3·7 + 2·3 +
    // 1·1 = 28, so the digit is 30 − 28 = 2 and "123#" becomes "1232".
    row("reference from its base", "reference", "referenceNumber", QStringLiteral("123#"),
        QStringLiteral("1232"), none);
    // A value without "#" must already end in the right check digit; "1233" is refused because
    // base 123 needs 2.
    row("reference with check digit", "reference", "referenceNumber", QStringLiteral("1232"),
        QStringLiteral("1232"), none);
    row("wrong check digit", "reference", "referenceNumber", QStringLiteral("1233"), none,
        QStringLiteral("Virheellinen viitenumero: referenceNumber=1233"));
    // "12#" is refused as too short rather than given a check digit.
    row("too short", "reference", "referenceNumber", QStringLiteral("12#"), none,
        QStringLiteral("Virheellinen viitenumero: referenceNumber=12#"));
    // Blanks inside the number and letters in the base are refused, not stripped.
    row("blank inside", "reference", "referenceNumber", QStringLiteral("1 232"), none,
        QStringLiteral("Virheellinen viitenumero: referenceNumber=1 232"));
    row("letter in the base", "reference", "referenceNumber", QStringLiteral("12a4#"), none,
        QStringLiteral("Virheellinen viitenumero: referenceNumber=12a4#"));
    // 19 digits and the check digit are the most a bank reads; a longer
    // number with a right check digit is still no reference.
    row("longest reference", "reference", "referenceNumber", QStringLiteral("12345678901234567894"),
        QStringLiteral("12345678901234567894"), none);
    // Twenty-one digits, one more than the longest reference accepted above.
    row("one digit too many", "reference", "referenceNumber", QStringLiteral("123456789012345678908"), none,
        QStringLiteral("Virheellinen viitenumero: referenceNumber=123456789012345678908"));
}

void tst_CommandLineInterface::valueParsers()
{
    QFETCH(QString, parser);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, result);
    QFETCH(QString, message);

    // A fresh interface per row, so exitCode starts at 0 and only this row's parse can change it.
    CommandLineInterface cli;
    QString parsed;
    bool ok = false;
    if (parser == QLatin1String("int")) {
        int number = 0;
        ok = cli.parseIntValue(key, value, number);
        parsed = QString::number(number);
    } else if (parser == QLatin1String("id")) {
        int id = 0;
        // 7 is the id saved last, which "@" resolves to.
        ok = cli.parseIdValue(key, value, 7, id);
        parsed = QString::number(id);
    } else if (parser == QLatin1String("intRange")) {
        int from = 0;
        int to = 0;
        ok = cli.parseIntRangeValue(key, value, from, to);
        parsed = QStringLiteral("%1,%2").arg(from).arg(to);
    } else if (parser == QLatin1String("date")) {
        QDate date;
        ok = cli.parseDateValue(key, value, date);
        // An invalid QDate prints as an empty string, but parsed is only compared when the parse
        // succeeded.
        parsed = date.toString(Qt::ISODate);
    } else if (parser == QLatin1String("dateRange")) {
        QDate from;
        QDate to;
        ok = cli.parseDateRangeValue(key, value, from, to);
        parsed = from.toString(Qt::ISODate) + QLatin1Char(',') + to.toString(Qt::ISODate);
    } else if (parser == QLatin1String("decimal2")) {
        int amount = 0;
        ok = cli.parseDecimalNumberValue(key, value, 2, amount);
        parsed = QString::number(amount);
    } else if (parser == QLatin1String("decimal4")) {
        long long quantity = 0;
        // A long long target selects the overload that can hold values beyond int.
        ok = cli.parseDecimalNumberValue(key, value, 4, quantity);
        parsed = QString::number(quantity);
    } else {
        // The one parser name left, "reference", goes to parseReferenceNumber, which writes the
        // result text straight into parsed.
        ok = cli.parseReferenceNumber(key, value, parsed);
    }

    // A null result column marks a refused value, so success must match a non-null result.
    QCOMPARE(ok, !result.isNull());
    if (ok) {
        QCOMPARE(parsed, result);
        // A successful parse leaves the exit code at 0; a refusal sets ExitCodeInvalidValue along
        // with the message.
        QCOMPARE(cli.exitCode(), 0);
    } else {
        QCOMPARE(cli.errorMessage(), message);
        QCOMPARE(cli.exitCode(), int(CommandLineInterface::ExitCodeInvalidValue));
    }
}

namespace {

// The conditions that differ from a fresh criteria record.
QString describe(const InvoiceCriteria &criteria)
{
    // Fields equal to those of a default-built record are left out, so each expected string names
    // only what the parameters set.
    const InvoiceCriteria fresh;
    QStringList parts;
    auto date = [&](const char *name, const QDate &value, const QDate &freshValue) {
        if (value != freshValue)
            parts.append(QStringLiteral("%1=%2").arg(QLatin1String(name), value.toString(Qt::ISODate)));
    };
    auto number = [&](const char *name, int value, int freshValue) {
        if (value != freshValue)
            parts.append(QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(value));
    };
    // The order of these calls fixes the order of the conditions in the rows' expected strings.
    date("dateFrom", criteria.dateFrom, fresh.dateFrom);
    date("dateTo", criteria.dateTo, fresh.dateTo);
    date("dueDateFrom", criteria.dueDateFrom, fresh.dueDateFrom);
    date("dueDateTo", criteria.dueDateTo, fresh.dueDateTo);
    date("deliveryDateFrom", criteria.deliveryDateFrom, fresh.deliveryDateFrom);
    date("deliveryDateTo", criteria.deliveryDateTo, fresh.deliveryDateTo);
    number("numberFrom", criteria.numberFrom, fresh.numberFrom);
    number("numberTo", criteria.numberTo, fresh.numberTo);
    number("number", criteria.number, fresh.number);
    number("id", criteria.id, fresh.id);
    number("customerId", criteria.customerId, fresh.customerId);
    number("typeMask", criteria.typeMask, fresh.typeMask);
    number("balanceMode", criteria.balanceMode, fresh.balanceMode);
    number("limit", criteria.limit, fresh.limit);
    return parts.join(QLatin1Char(' '));
}

QString describe(const PaymentCriteria &criteria)
{
    // Payments use the same default comparison, over the dates, the invoice id and the bank
    // account id.
    const PaymentCriteria fresh;
    QStringList parts;
    if (criteria.dateFrom != fresh.dateFrom)
        parts.append(QStringLiteral("dateFrom=") + criteria.dateFrom.toString(Qt::ISODate));
    if (criteria.dateTo != fresh.dateTo)
        parts.append(QStringLiteral("dateTo=") + criteria.dateTo.toString(Qt::ISODate));
    if (criteria.invoiceId != fresh.invoiceId)
        parts.append(QStringLiteral("invoiceId=%1").arg(criteria.invoiceId));
    if (criteria.bankAccountId != fresh.bankAccountId)
        parts.append(QStringLiteral("bankAccountId=%1").arg(criteria.bankAccountId));
    return parts.join(QLatin1Char(' '));
}

} // namespace

void tst_CommandLineInterface::invoiceCriteria_data()
{
    QTest::addColumn<QStringList>("parameters");
    // 1 when the key was used, 0 when it is not an invoice key, and -1 when its value was refused.
    QTest::addColumn<int>("result");
    // The non-default fields as describe prints them; empty when nothing was set.
    QTest::addColumn<QString>("criteria");

    auto row = [](const char *name, const QStringList &parameters, int result, const char *criteria) {
        QTest::newRow(name) << parameters << result << QString::fromUtf8(criteria);
    };
    row("id", {QStringLiteral("findByInvoiceId=5")}, 1, "id=5");
    row("number", {QStringLiteral("findByNumber=1001")}, 1, "number=1001");
    row("number range", {QStringLiteral("findByNumberRange=10-20")}, 1, "numberFrom=10 numberTo=20");
    // A single date fills both ends of the range with the same day.
    row("date", {QStringLiteral("findByDate=2024-03-01")}, 1, "dateFrom=2024-03-01 dateTo=2024-03-01");
    row("date range", {QStringLiteral("findByDateRange=2024-01-01-2024-01-31")}, 1,
        "dateFrom=2024-01-01 dateTo=2024-01-31");
    row("due date", {QStringLiteral("findByDueDate=2024-03-15")}, 1,
        "dueDateFrom=2024-03-15 dueDateTo=2024-03-15");
    row("due date range", {QStringLiteral("findByDueDateRange=2024-03-01-2024-03-31")}, 1,
        "dueDateFrom=2024-03-01 dueDateTo=2024-03-31");
    row("delivery date", {QStringLiteral("findByDeliveryDate=2024-02-01")}, 1,
        "deliveryDateFrom=2024-02-01 deliveryDateTo=2024-02-01");
    row("delivery date range", {QStringLiteral("findByDeliveryDateRange=2024-02-01-2024-02-02")}, 1,
        "deliveryDateFrom=2024-02-01 deliveryDateTo=2024-02-02");
    // The id is stored as written; 4711 need not exist, because no database is open here.
    row("customer id as written", {QStringLiteral("findByCustomerId=4711")}, 1, "customerId=4711");
    row("type mask unchanged", {QStringLiteral("findByType=5")}, 1, "typeMask=5");
    // Each call overwrites the field, so the later number wins.
    row("last value wins", {QStringLiteral("findByNumber=1"), QStringLiteral("findByNumber=2")}, 1, "number=2");
    // A payment key is unknown to the invoice parser: it returns 0 and leaves the record as it
    // was.
    row("not an invoice key", {QStringLiteral("findByPaymentDateRange=2024-01-01-2024-01-31")}, 0, "");
    // Keys match case-sensitively, so a lower-case spelling is an unknown key.
    row("keys are case-sensitive", {QStringLiteral("findbynumber=1")}, 0, "");
    // Month 13 is refused, returning -1.
    row("bad value", {QStringLiteral("findByDate=2024-13-01")}, -1, "");
}

void tst_CommandLineInterface::invoiceCriteria()
{
    QFETCH(QStringList, parameters);
    QFETCH(int, result);
    QFETCH(QString, criteria);

    // No database is opened; the keys in these rows need no lookup.
    CommandLineInterface cli;
    InvoiceCriteria parsed;
    int last = 0;
    for (const CommandLineInterface::Parameter &parameter : cli.parseParameters(parameters))
        last = cli.parseInvoiceCriteriaParam(parameter.first, parameter.second, &parsed);
    QCOMPARE(last, result);
    if (result >= 0)
        QCOMPARE(describe(parsed), criteria);
    // A refused value leaves exit code 3, while an unknown key is no error and leaves 0.
    QCOMPARE(cli.exitCode(), result < 0 ? 3 : 0);
}

void tst_CommandLineInterface::paymentCriteria_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("criteria");

    QTest::newRow("date range") << QStringLiteral("findByPaymentDateRange=2024-03-01-2024-03-31") << 1
                                << QStringLiteral("dateFrom=2024-03-01 dateTo=2024-03-31");
    QTest::newRow("bank account id") << QStringLiteral("findByBankAccountId=3") << 1
                                     << QStringLiteral("bankAccountId=3");
    // An invoice key is unknown to the payment parser and gives 0.
    QTest::newRow("invoice key") << QStringLiteral("findByNumber=3") << 0 << QString();
    // A single date is not a payment date range, so the value is refused with -1.
    QTest::newRow("bad range") << QStringLiteral("findByPaymentDateRange=2024-03-01") << -1 << QString();
}

void tst_CommandLineInterface::paymentCriteria()
{
    QFETCH(QString, parameter);
    QFETCH(int, result);
    QFETCH(QString, criteria);

    CommandLineInterface cli;
    PaymentCriteria parsed;
    QStringList arguments{parameter};
    // constFirst needs a non-empty list; each row's argument starts with a letter and holds "=",
    // so it becomes one parameter.
    const CommandLineInterface::Parameter pair = cli.parseParameters(arguments).constFirst();
    QCOMPARE(cli.parsePaymentCriteriaParam(pair.first, pair.second, &parsed), result);
    if (result >= 0)
        QCOMPARE(describe(parsed), criteria);
}

void tst_CommandLineInterface::lookups_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("lookup");
    // A text, or for the lookups by id the fixture name whose id is looked up.
    QTest::addColumn<QString>("argument");
    // The name of the record found; null when the lookup fails.
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("message");

    const QString none;
    // Rows are added for both backends; lookups skips the PostgreSQL rows when no server is
    // available.
    for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        auto row = [&](const char *name, const char *lookup, const QString &argument, const QString &found,
                       const QString &message) {
            QTest::addRow("%s: %s", qPrintable(backend), name)
                << backend << QString::fromLatin1(lookup) << argument << found << message;
        };
        // "Oy Ab" matches both "Oy Ab" and "Oy Ab Trading" in part, yet the exact name wins.
        row("customer, exact name beats partial ones", "customerByName", QStringLiteral("Oy Ab"),
            QStringLiteral("Oy Ab"), none);
        // Partial matching ignores case: "kauppa" is part of "Kauppa Oy" only.
        row("customer, single partial match ignoring case", "customerByName", QStringLiteral("kauppa"),
            QStringLiteral("Kauppa Oy"), none);
        // Exact matching is case-sensitive: "oy ab" equals neither name, so both partial matches
        // count and the lookup fails.
        row("customer, several partial matches", "customerByName", QStringLiteral("oy ab"), none,
            QStringLiteral("Nimellä oy ab löytyi useita asiakkaita"));
        // Deleted customers are not matched, so "Poistettu" finds nothing.
        row("customer, deleted one by name", "customerByName", QStringLiteral("Poistettu"), none,
            QStringLiteral("Asiakasta ei löytynyt nimellä Poistettu"));
        row("customer by id", "customerById", QStringLiteral("Oy Ab Trading"), QStringLiteral("Oy Ab Trading"),
            none);
        // %1 is filled with the looked-up id in lookups.
        row("customer, deleted one by id", "customerById", QStringLiteral("Poistettu Oy"), none,
            QStringLiteral("Asiakasta ei löytynyt tunnisteella %1"));
        row("customer by number", "customerByNumber", QStringLiteral("12"), QStringLiteral("Kauppa Oy"), none);
        // Number 13 belongs to the deleted customer.
        row("customer, no such number", "customerByNumber", QStringLiteral("13"), none,
            QStringLiteral("Asiakasta ei löytynyt numerolla 13"));
        // "10" is the exact number of "Ruuvi", although "100" and "110" also contain it.
        row("product, exact number beats partial ones", "productByNumber", QStringLiteral("10"),
            QStringLiteral("Ruuvi"), none);
        // "1" is part of all three product numbers and equal to none.
        row("product, several numbers contain it", "productByNumber", QStringLiteral("1"), none,
            QStringLiteral("Numerolla 1 löytyi useita tuotteita"));
        // "11" is part of "110" only.
        row("product, single partial number", "productByNumber", QStringLiteral("11"),
            QStringLiteral("Ruuvimeisseli"), none);
        row("product, no such number", "productByNumber", QStringLiteral("42"), none,
            QStringLiteral("Tuotetta ei löytynyt numerolla 42"));
        row("product, exact name", "productByName", QStringLiteral("Ruuvi"), QStringLiteral("Ruuvi"), none);
        // "ruuvi" is not the exact name, so "Ruuvi" and "Ruuvimeisseli" both match in part.
        row("product, several names", "productByName", QStringLiteral("ruuvi"), none,
            QStringLiteral("Nimellä ruuvi löytyi useita tuotteita"));
        row("product, no such name", "productByName", QStringLiteral("Vasara"), none,
            QStringLiteral("Tuotetta ei löytynyt nimellä Vasara"));
        row("product by id", "productById", QStringLiteral("Mutteri"), QStringLiteral("Mutteri"), none);
        // "-" names no fixture record, so lookups looks up 987654, an id no record has.
        row("product, no such id", "productById", QStringLiteral("-"), none,
            QStringLiteral("Tuotetta ei löytynyt tunnisteella %1"));
        // Bank accounts are matched by short name too, ignoring case: "nd" finds "ND".
        row("bank account by short name", "bankAccountByName", QStringLiteral("nd"),
            QStringLiteral("Nordea Yritystili"), none);
        // "yritys" is part of both active account names.
        row("bank account, several names", "bankAccountByName", QStringLiteral("yritys"), none,
            QStringLiteral("Nimellä yritys löytyi useita pankkitilejä"));
        row("bank account, exact name", "bankAccountByName", QStringLiteral("OP Yrityspankki"),
            QStringLiteral("OP Yrityspankki"), none);
        // "VT" is the short name of the deleted account.
        row("bank account, deleted one", "bankAccountByName", QStringLiteral("VT"), none,
            QStringLiteral("Pankkitiliä ei löytynyt nimellä VT"));
        row("bank account by id", "bankAccountById", QStringLiteral("Nordea Yritystili"),
            QStringLiteral("Nordea Yritystili"), none);
        row("bank account, deleted one by id", "bankAccountById", QStringLiteral("Vanha tili"), none,
            QStringLiteral("Pankkitiliä ei löytynyt tunnisteella %1"));
    }
}

void tst_CommandLineInterface::lookups()
{
    QFETCH(QString, backend);
    QFETCH(QString, lookup);
    QFETCH(QString, argument);
    QFETCH(QString, found);
    QFETCH(QString, message);
    // Skips the row when no PostgreSQL server is available.
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();

    const QHash<QString, int> ids = m_fixtures.value(backend).ids;
    // An id that no record has when the argument names no fixture record.
    const int id = ids.value(argument, 987654);
    // The id in a by-id message is filled in here with the id actually looked up.
    if (message.contains(QLatin1String("%1")))
        message = message.arg(id);
    // Each row opens its own interface, so no row starts with lists another row fetched.
    const std::unique_ptr<CommandLineInterface> cli = openCli(backend);
    QVERIFY2(cli->query(), qPrintable(cli->errorMessage()));

    bool ok = false;
    QString name;
    if (lookup.startsWith(QLatin1String("customer"))) {
        Customer customer;
        if (lookup == QLatin1String("customerByName"))
            ok = cli->findCustomerByName(argument, &customer);
        else if (lookup == QLatin1String("customerById"))
            ok = cli->findCustomerById(id, &customer);
        else
            ok = cli->findCustomerByNumber(argument.toInt(), &customer);
        // The name is read even on failure, but it is compared only when the lookup succeeded.
        name = customer.name;
        // A found record must carry the id the fixture recorded under its name, not just the same
        // name.
        if (ok)
            QCOMPARE(customer.id, ids.value(customer.name));
    } else if (lookup.startsWith(QLatin1String("product"))) {
        Product product;
        if (lookup == QLatin1String("productByName"))
            ok = cli->findProductByName(argument, &product);
        else if (lookup == QLatin1String("productByNumber"))
            ok = cli->findProductByNumber(argument, &product);
        else
            ok = cli->findProductById(id, &product);
        name = product.name;
        if (ok)
            QCOMPARE(product.id, ids.value(product.name));
    } else {
        BankAccount bankAccount;
        if (lookup == QLatin1String("bankAccountByName"))
            ok = cli->findBankAccountByName(argument, &bankAccount);
        else
            ok = cli->findBankAccountById(id, &bankAccount);
        name = bankAccount.name;
        if (ok)
            QCOMPARE(bankAccount.id, ids.value(bankAccount.name));
    }

    QCOMPARE(ok, !found.isNull());
    if (ok) {
        QCOMPARE(name, found);
        QCOMPARE(cli->exitCode(), 0);
    } else {
        // A failed lookup reports ExitCodeInvalidValue with a message naming the text, number or
        // id it was given.
        QCOMPARE(cli->errorMessage(), message);
        QCOMPARE(cli->exitCode(), int(CommandLineInterface::ExitCodeInvalidValue));
    }
}

void tst_CommandLineInterface::databaseLookups_data()
{
    addBackendColumn();
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void tst_CommandLineInterface::databaseLookups()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    const QHash<QString, int> ids = m_fixtures.value(backend).ids;
    const std::unique_ptr<CommandLineInterface> cli = openCli(backend);
    QVERIFY2(cli->query(), qPrintable(cli->errorMessage()));

    // Found records are read whole into the caller's record.
    Invoice invoice;
    // number is set to 5 first, so reading 1001 below shows the lookup overwrote the caller's
    // record.
    invoice.number = 5;
    QVERIFY2(cli->findInvoiceById(ids.value(QStringLiteral("invoice")), &invoice),
             qPrintable(cli->errorMessage()));
    QCOMPARE(invoice.number, 1001);
    QCOMPARE(invoice.customerId, ids.value(QStringLiteral("Oy Ab")));
    QCOMPARE(invoice.referenceNumber, QStringLiteral("10016"));
    QCOMPARE(invoice.balance, 2400);

    Invoice byNumber;
    QVERIFY(cli->findInvoiceByNumber(1001, &byNumber));
    QCOMPARE(byNumber.id, ids.value(QStringLiteral("invoice")));
    QCOMPARE(byNumber.dueDate, QDate(2024, 3, 15));

    InvoiceItem item;
    QVERIFY(cli->findInvoiceItemById(ids.value(QStringLiteral("item")), &item));
    QCOMPARE(item.invoiceId, ids.value(QStringLiteral("invoice")));
    QCOMPARE(item.quantity, 20000LL);
    QCOMPARE(item.amount, 620000LL);

    Payment payment;
    QVERIFY(cli->findPaymentById(ids.value(QStringLiteral("payment")), &payment));
    QCOMPARE(payment.amount, 10000);
    QCOMPARE(payment.bankAccountId, ids.value(QStringLiteral("OP Yrityspankki")));
    QCOMPARE(cli->exitCode(), 0);

    // An id that no fixture record has.
    const int missing = 987654;
    QVERIFY(!cli->findInvoiceById(missing, &invoice));
    QCOMPARE(cli->errorMessage(), QStringLiteral("Laskua ei löytynyt tunnisteella %1").arg(missing));
    // A record not found leaves exit code 3.
    QCOMPARE(cli->exitCode(), 3);
    // Invoice number 5 does not exist; the fixture has only 1001.
    QVERIFY(!cli->findInvoiceByNumber(5, &invoice));
    QCOMPARE(cli->errorMessage(), QStringLiteral("Laskua ei löytynyt numerolla 5"));
    QVERIFY(!cli->findInvoiceItemById(missing, &item));
    QCOMPARE(cli->errorMessage(), QStringLiteral("Laskuriviä ei löytynyt tunnisteella %1").arg(missing));
    QVERIFY(!cli->findPaymentById(missing, &payment));
    QCOMPARE(cli->errorMessage(), QStringLiteral("Maksusuoritusta ei löytynyt tunnisteella %1").arg(missing));
    QCOMPARE(cli->exitCode(), 3);
}

void tst_CommandLineInterface::criteriaLookups_data()
{
    addBackendColumn();
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void tst_CommandLineInterface::criteriaLookups()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    const QHash<QString, int> ids = m_fixtures.value(backend).ids;
    const std::unique_ptr<CommandLineInterface> cli = openCli(backend);
    QVERIFY2(cli->query(), qPrintable(cli->errorMessage()));

    InvoiceCriteria invoiceCriteria;
    // The name is resolved to a customer id through the open database; "Kauppa" matches "Kauppa
    // Oy" only, and in part.
    QCOMPARE(cli->parseInvoiceCriteriaParam(QStringLiteral("findByCustomerName"), QStringLiteral("Kauppa"),
                                            &invoiceCriteria),
             1);
    QCOMPARE(invoiceCriteria.customerId, ids.value(QStringLiteral("Kauppa Oy")));
    // A later customer key overwrites customerId.
    QCOMPARE(cli->parseInvoiceCriteriaParam(QStringLiteral("findByCustomerNumber"), QStringLiteral("11"),
                                            &invoiceCriteria),
             1);
    QCOMPARE(invoiceCriteria.customerId, ids.value(QStringLiteral("Oy Ab Trading")));
    // An unknown number gives -1, the lookup's message and exit code 3.
    QCOMPARE(cli->parseInvoiceCriteriaParam(QStringLiteral("findByCustomerNumber"), QStringLiteral("77"),
                                            &invoiceCriteria),
             -1);
    QCOMPARE(cli->errorMessage(), QStringLiteral("Asiakasta ei löytynyt numerolla 77"));
    QCOMPARE(cli->exitCode(), 3);

    PaymentCriteria paymentCriteria;
    // "OP" equals the short name of "OP Yrityspankki".
    QCOMPARE(cli->parsePaymentCriteriaParam(QStringLiteral("findByBankAccountName"), QStringLiteral("OP"),
                                            &paymentCriteria),
             1);
    QCOMPARE(paymentCriteria.bankAccountId, ids.value(QStringLiteral("OP Yrityspankki")));
    // "tili" is part of "Nordea Yritystili" and of the deleted "Vanha tili", so only the Nordea
    // account counts.
    QCOMPARE(cli->parsePaymentCriteriaParam(QStringLiteral("findByBankAccountName"), QStringLiteral("tili"),
                                            &paymentCriteria),
             1);
    QCOMPARE(paymentCriteria.bankAccountId, ids.value(QStringLiteral("Nordea Yritystili")));
}

void tst_CommandLineInterface::cachesReloadWhenCleared_data()
{
    addBackendColumn();
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void tst_CommandLineInterface::cachesReloadWhenCleared()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    // A separate empty database, so the saves here leave the shared fixture untouched.
    CompanyDatabases::Entry entry = newDatabase(backend, QStringLiteral("caches"));
    QString error;
    QVERIFY2(CompanyDatabases::create(entry, &error), qPrintable(error));
    const QString settingsPath = m_dir.filePath(QStringLiteral("caches.conf"));
    CompanyDatabases::writeSettings(settingsPath, {entry});
    CommandLineInterface cli;
    cli.registry()->loadSettings(settingsPath);
    // Opens the new database through the settings just loaded.
    QVERIFY2(cli.openDatabase(-1, true), qPrintable(cli.errorMessage()));

    Customer found;
    // This first lookup fetches the still empty customer list and keeps it.
    QVERIFY(!cli.findCustomerByName(QStringLiteral("Uusi"), &found));
    Customer customer;
    customer.number = 1;
    customer.name = QStringLiteral("Uusi Asiakas");
    // The save goes straight through query(), so the fetched list does not learn of the new
    // customer.
    QVERIFY2(cli.query()->saveCustomer(&customer), qPrintable(cli.query()->lastError()));

    // The list fetched before the save stays in use until it is cleared.
    QVERIFY(!cli.findCustomerByName(QStringLiteral("Uusi"), &found));
    // Drops the fetched customer list, so the next lookup reads the table again.
    cli.clearFetchedCustomers();
    QVERIFY(cli.findCustomerByName(QStringLiteral("Uusi"), &found));
    QCOMPARE(found.id, customer.id);

    // Reopening the database starts from empty caches as well.
    Product product;
    // Fetches the product list while it is still empty.
    QVERIFY(!cli.findProductByName(QStringLiteral("Vasara"), &product));
    Product hammer;
    hammer.number = QStringLiteral("V1");
    hammer.name = QStringLiteral("Vasara");
    QVERIFY(cli.query()->saveProduct(&hammer));
    // The test expects this repeated openDatabase(-1, true) to leave the product saved above
    // unfound.
    QVERIFY(cli.openDatabase(-1, true));
    QVERIFY(!cli.findProductByName(QStringLiteral("Vasara"), &product));
    // After openDatabase(1, false) the lookup reads the table again and finds the saved product
    // with its id.
    QVERIFY(cli.openDatabase(1, false));
    QVERIFY(cli.findProductByName(QStringLiteral("Vasara"), &product));
    QCOMPARE(product.id, hammer.id);
}

void tst_CommandLineInterface::failedFetch_data()
{
    addBackendColumn();
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void tst_CommandLineInterface::failedFetch()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    // A separate database, since its customer table is renamed below.
    CompanyDatabases::Entry entry = newDatabase(backend, QStringLiteral("broken"));
    QString error;
    QVERIFY2(CompanyDatabases::create(entry, &error), qPrintable(error));
    const QString settingsPath = m_dir.filePath(QStringLiteral("broken.conf"));
    CompanyDatabases::writeSettings(settingsPath, {entry});
    CommandLineInterface cli;
    cli.registry()->loadSettings(settingsPath);
    QVERIFY2(cli.openDatabase(-1, true), qPrintable(cli.errorMessage()));

    // A table lost behind the program's back: the lookup reports the
    // database's error as a database failure, not as "not found".
    {
        // Uses the Qt connection registered under the backend's name, the one the interface
        // opened, to rename the customer table.
        QSqlQuery drop(QSqlDatabase::database(backend));
        QVERIFY2(drop.exec(QStringLiteral("ALTER TABLE customer RENAME TO customer_gone")), qPrintable(drop.lastError().text()));
    }
    Customer customer;
    // The lookup has to fetch customers and hits the missing table.
    QVERIFY(!cli.findCustomerByName(QStringLiteral("Oy"), &customer));
    // The failure is classed as a database failure, not as an invalid value.
    QCOMPARE(cli.exitCode(), int(CommandLineInterface::ExitCodeDatabaseFailure));
    QVERIFY(!cli.errorMessage().isEmpty());
    // The message carries the database's error and not the usual "not found" wording.
    QVERIFY(!cli.errorMessage().contains(QStringLiteral("ei löytynyt")));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since no test needs widgets.
QTEST_GUILESS_MAIN(tst_CommandLineInterface)
#include "tst_commandlineinterface.moc"
