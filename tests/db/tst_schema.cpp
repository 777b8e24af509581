/*
 * Tests the database schema on SQLite and, where available, PostgreSQL: a newly created database,
 * upgrades from older schema versions, versions that need no step or are too new, failures partway
 * through a step or a backup, and the naming of backup copies. Each test builds a TestDatabase for
 * its backend and may seed it with raw SQL, where createFixture writes an older schema with one
 * row per table. It then opens the database through Database and checks the result both with raw
 * catalog queries and through Query. Seeding code closes its raw connection with closeRaw before
 * the test opens the database through Database.
 */
#include "core/bankaccount.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/product.h"
#include "core/recordlimits.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/sqlitedatabase.h"
#include "tests/db/support/oldschema.h"
#include "tests/db/support/testdatabase.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QSqlField>
#include <QSqlRecord>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// Expected table names in sorted order, because tableNames sorts what the catalog returns before
// comparing.
const QStringList tables = {QStringLiteral("bank_account"), QStringLiteral("customer"), QStringLiteral("invoice"),
                            QStringLiteral("invoice_item"), QStringLiteral("payment"), QStringLiteral("print_script"),
                            QStringLiteral("product"), QStringLiteral("settings")};

// Expected index names, sorted. The PostgreSQL query drops primary-key indexes with the '%pkey'
// filter, and the SQLite query drops the automatic ones with the 'sqlite_%' filter, so only these
// named indexes remain.
const QStringList indexes = {QStringLiteral("invoice_balance_idx"), QStringLiteral("invoice_date_idx"),
                             QStringLiteral("invoice_due_date_idx"), QStringLiteral("invoice_item_invoice_idx"),
                             QStringLiteral("invoice_number_idx"), QStringLiteral("payment_bank_account_idx"),
                             QStringLiteral("payment_invoice_idx")};

// Expected columns of each table in the order a new database declares them. newDatabase compares
// in this order, while upgrade sorts both sides and so checks only which columns exist.
const QMap<QString, QStringList> columns = {
    {QStringLiteral("product"),
     {"id", "number", "name", "unit_code", "amount", "vat_rate", "vat_excluded", "category"}},
    {QStringLiteral("bank_account"), {"id", "name", "short_name", "iban", "bic", "row_number", "visible", "deleted"}},
    {QStringLiteral("customer"),
     {"id", "number", "name", "street_name", "post_code", "town_name", "country", "contact", "vat_number",
      "reference_number", "email_address", "phone_number", "payment_terms", "properties", "deleted"}},
    {QStringLiteral("invoice"),
     {"id", "customer_id", "type", "number", "date", "payment_terms", "delivery", "delivery_date", "buyer_ref",
      "seller_ref", "interest_on_arrears", "due_date", "reference_number", "total_amount", "balance", "tags",
      "properties"}},
    {QStringLiteral("invoice_item"),
     {"id", "invoice_id", "product_number", "product_name", "quantity", "unit_code", "amount", "vat_rate",
      "vat_excluded", "discount", "text", "row_number"}},
    {QStringLiteral("payment"), {"id", "invoice_id", "date", "bank_account_id", "amount"}},
    {QStringLiteral("print_script"), {"id", "type", "name", "source_code"}},
    {QStringLiteral("settings"),
     {"version", "seller_name", "seller_street_name", "seller_post_code", "seller_town_name", "seller_country",
      "seller_business_id", "seller_logo", "properties"}},
};

// Takes the list by value, so the caller's list stays unsorted. Catalog queries have no ORDER BY,
// so their rows are sorted before being compared with the expected lists.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Lists user tables from the backend's catalog: the public schema on PostgreSQL, or sqlite_master
// on SQLite without SQLite's internal sqlite_ tables.
QStringList tableNames(TestDatabase &test)
{
    return sorted(test.column(test.isPostgreSQL()
                                  ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                                   "table_schema = 'public'")
                                  : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                                   "NOT LIKE 'sqlite_%'")));
}

// Returns column names in the order the driver's record reports them, unsorted, so callers can
// check declaration order.
QStringList columnNames(TestDatabase &test, const QString &table)
{
    const QSqlRecord record = test.raw().record(table);
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    return names;
}

// Only files matching backup-*.sqlite in the test database's folder count, sorted by name.
QStringList backups(const TestDatabase &test)
{
    return QDir(test.folder()).entryList({QStringLiteral("backup-*.sqlite")}, QDir::Files, QDir::Name);
}

// Reads the stored schema version of a backup file over a separate connection named copy. Returns
// -1 if the file can't be opened, the query fails or settings has no row.
int versionOfCopy(const QString &path)
{
    int version = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT version FROM settings")) && query.next())
                version = query.value(0).toInt();
        }
        db.close();
    }
    // The QSqlDatabase and QSqlQuery handles are scoped to the block above so they are gone before
    // removeDatabase. Qt warns that the connection is still in use if handles to it remain.
    QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    return version;
}

// A database as the program of the given schema version left it, with one
// of each record in the columns every version has. Prices and quantities
// are in the units of that version.
bool createFixture(TestDatabase &test, int version, QString *error)
{
    // Starts from an empty database, then builds one statement list: the old schema's DDL for the
    // version, one settings row stamped with that version, and one customer, bank account,
    // product, invoice, item and payment.
    if (!test.createEmptyDatabase(error))
        return false;
    const bool pg = test.isPostgreSQL();
    QStringList statements = OldSchema::statements(pg, version);
    statements.append(QStringLiteral("INSERT INTO settings (version, seller_name, seller_street_name, "
                                     "seller_post_code, seller_town_name, seller_country, seller_business_id, "
                                     "seller_logo, properties) VALUES (%1, 'Vanha Oy', '', '', '', '', '', '', '')")
                          .arg(version));
    // Later rows refer to id 1 (customer_id, invoice_id, bank_account_id), the id the first row of
    // each newly created table is expected to get.
    statements.append(OldSchema::insert(pg, QStringLiteral("customer"),
                                        QStringLiteral("number, name, street_name, post_code, town_name, country, "
                                                       "deleted"),
                                        QStringLiteral("1, 'Asiakas', 'Katu 1', '00100', 'Helsinki', '', FALSE")));
    statements.append(OldSchema::insert(pg, QStringLiteral("bank_account"),
                                        QStringLiteral("name, short_name, iban, bic, row_number, deleted"),
                                        QStringLiteral("'Pankki', 'P', 'FI2112345600000785', 'NDEAFIHH', 1, FALSE")));
    // The product amount 1250 and the item quantity 150 are written in the version's own units.
    // upgrade reads them back multiplied by 100 for versions before 9.
    statements.append(OldSchema::insert(pg, QStringLiteral("product"),
                                        QStringLiteral("number, name, unit_code, amount, vat_rate"),
                                        QStringLiteral("'R1', 'Ruuvi', 'kpl', 1250, 2400")));
    statements.append(OldSchema::insert(
        pg, QStringLiteral("invoice"),
        QStringLiteral("customer_id, type, number, date, payment_terms, delivery, buyer_ref, seller_ref, "
                       "interest_on_arrears, due_date, reference_number, total_amount, balance"),
        QStringLiteral("1, 0, 100, '2020-03-15', '14 päivää netto', '', '', '', 800, '2020-03-29', '1009', 1875, "
                       "1875")));
    statements.append(OldSchema::insert(
        pg, QStringLiteral("invoice_item"),
        QStringLiteral("invoice_id, product_number, product_name, quantity, unit_code, amount, vat_rate, text, "
                       "row_number"),
        QStringLiteral("1, 'R1', 'Ruuvi', 150, 'kpl', 1250, 2400, 'Ruuveja', 0")));
    statements.append(OldSchema::insert(pg, QStringLiteral("payment"),
                                        QStringLiteral("invoice_id, date, bank_account_id, amount"),
                                        QStringLiteral("1, '2020-04-01', 1, 1000")));
    // Runs the statements in order and stops at the first failure. The failing statement is put in
    // front of the error so the test message shows which one broke.
    for (const QString &statement : qAsConst(statements)) {
        if (!test.execRaw(statement, error)) {
            *error = statement + QStringLiteral(": ") + *error;
            return false;
        }
    }
    // Closes the raw connection before the caller opens the database through Database.
    test.closeRaw();
    return true;
}

} // namespace

// Each private slot is one QtTest case. A slot with a matching _data slot runs once per data row,
// and the slots whose _data reuses backends_data run once per backend.
class tst_Schema : public QObject
{
    Q_OBJECT

private slots:
    void backends_data();
    void newDatabase_data() { backends_data(); }
    void newDatabase();
    void upgrade_data();
    void upgrade();
    void versionNeedsNoStep_data();
    void versionNeedsNoStep();
    void textLimitsAreTheColumnSizes_data();
    void textLimitsAreTheColumnSizes();
    void newerVersionRefused_data() { backends_data(); }
    void newerVersionRefused();
    void failedStepLeavesPreviousVersion_data() { backends_data(); }
    void failedStepLeavesPreviousVersion();

    void failedBackupStopsUpgrade();
    void existingSQLiteFileWithoutTables();
    void failedCreationLeavesNoTables();
    void backupNames();
};

// One row per backend. FETCH_BACKEND applies REQUIRE_POSTGRESQL to the postgresql row.
void tst_Schema::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// A macro rather than a function, because QFETCH declares the local variable backend in the
// calling test's scope for the code after it.
#define FETCH_BACKEND()                                                                                            \
    QFETCH(QString, backend);                                                                                      \
    if (backend == QLatin1String("postgresql"))                                                                    \
        REQUIRE_POSTGRESQL();

void tst_Schema::textLimitsAreTheColumnSizes_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("limit");
    // Pairs each text column with the RecordLimits constant that saves are checked against.
    const struct {
        const char *table;
        const char *column;
        int limit;
    } limits[] = {
        {"customer", "name", RecordLimits::customerName},
        {"customer", "street_name", RecordLimits::customerText},
        {"customer", "post_code", RecordLimits::customerPostCode},
        {"customer", "town_name", RecordLimits::customerText},
        {"customer", "country", RecordLimits::customerText},
        {"customer", "contact", RecordLimits::customerText},
        {"customer", "email_address", RecordLimits::customerText},
        {"customer", "phone_number", RecordLimits::customerText},
        {"customer", "vat_number", RecordLimits::customerVatNumber},
        {"customer", "reference_number", RecordLimits::customerReferenceNumber},
        {"customer", "payment_terms", RecordLimits::customerText},
        {"product", "number", RecordLimits::productNumber},
        {"product", "name", RecordLimits::productName},
        {"product", "unit_code", RecordLimits::productUnitCode},
        {"product", "category", RecordLimits::productCategory},
    };
    // Rows are named like "sqlite customer.name", one for each backend and column.
    for (const char *backend : {"sqlite", "postgresql"}) {
        for (const auto &limit : limits) {
            QTest::addRow("%s %s.%s", backend, limit.table, limit.column)
                << QString::fromLatin1(backend) << QString::fromLatin1(limit.table)
                << QString::fromLatin1(limit.column) << limit.limit;
        }
    }
}

// The lengths that every save checks are those the tables were made with.
void tst_Schema::textLimitsAreTheColumnSizes()
{
    FETCH_BACKEND();
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, limit);
    TestDatabase test(backend);
    bool ok = false;
    Database *db = test.open(true, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));
    QString type;
    // PostgreSQL reports only the maximum length, so the varchar type is rebuilt from that number.
    // SQLite returns the declared type text, which is lowered so the case used in the DDL doesn't
    // matter.
    if (test.isPostgreSQL()) {
        type = QStringLiteral("varchar(%1)")
                   .arg(test.scalar(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                                   "WHERE table_schema = current_schema() AND table_name = '%1' "
                                                   "AND column_name = '%2'")
                                        .arg(table, column))
                            .toInt());
    } else {
        type = test.scalar(QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE name = '%2'").arg(table, column))
                   .toString()
                   .toLower();
    }
    // For a limit n, both branches must yield exactly varchar(n), so a column declared with
    // another length or type fails.
    QCOMPARE(type, QStringLiteral("varchar(%1)").arg(limit));
}

void tst_Schema::newDatabase()
{
    FETCH_BACKEND();
    TestDatabase test(backend);
    bool ok = false;
    Database *db = test.open(true, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));

    // Column names are compared unsorted, so a new database must declare them in exactly the order
    // listed in columns.
    QCOMPARE(tableNames(test), tables);
    for (const QString &table : tables)
        QCOMPARE(columnNames(test, table), columns.value(table));
    // PostgreSQL must also have one sequence per table with an id column. settings has no id, so
    // it has no sequence.
    if (test.isPostgreSQL()) {
        QCOMPARE(sorted(test.column(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = 'public' "
                                                   "AND indexname NOT LIKE '%pkey'"))),
                 indexes);
        QCOMPARE(sorted(test.column(QStringLiteral("SELECT sequence_name FROM information_schema.sequences"))),
                 sorted({"product_id_seq", "bank_account_id_seq", "customer_id_seq", "invoice_id_seq",
                         "invoice_item_id_seq", "payment_id_seq", "print_script_id_seq"}));
    } else {
        QCOMPARE(sorted(test.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name "
                                                   "NOT LIKE 'sqlite_%'"))),
                 indexes);
    }

    // A new database holds exactly one settings row, and it is at the current version 10.
    QCOMPARE(test.scalar(QStringLiteral("SELECT count(*) FROM settings")).toInt(), 1);
    QCOMPARE(test.scalar(QStringLiteral("SELECT version FROM settings")).toInt(), 10);
    const QString properties = test.scalar(QStringLiteral("SELECT properties FROM settings")).toString();
    // The properties text is checked raw, split into lines, independently of how Query parses it
    // below.
    QVERIFY2(properties.split(QLatin1Char('\n')).contains(QLatin1String("settings/interestOnArrears=800")),
             qPrintable(properties));

    std::unique_ptr<Query> query(db->query());
    Settings settings;
    QVERIFY(query->fetchSettings());
    QVERIFY(query->next());
    query->settings(&settings);
    QCOMPARE(settings.sellerName, QStringLiteral("Testiyhtiö Oy"));
    QCOMPARE(settings.sellerStreetName, QString());
    QVERIFY(settings.sellerLogo.isEmpty());
    // There must be exactly five default properties. The checks below cover four of them by value
    // and the reminder text by its opening sentence.
    QCOMPARE(settings.properties.size(), 5);
    QCOMPARE(settings.property(QStringLiteral("settings/paymentTerms")).toString(), QStringLiteral("14 päivää netto"));
    QCOMPARE(settings.property(QStringLiteral("settings/periodForComplaints")).toString(), QStringLiteral("8 päivää"));
    QCOMPARE(settings.property(QStringLiteral("settings/interestOnArrears")).toInt(), 800);
    QCOMPARE(settings.property(QStringLiteral("settings/productForInterestOnArrears")).toString(),
             QStringLiteral("999"));
    QVERIFY(settings.property(QStringLiteral("invoiceForm/reminderText")).toString().startsWith(
        QStringLiteral("Pyydämme ystävällisesti maksamaan saatavamme.")));

    // A new database holds exactly one product, and its number 999 matches the
    // productForInterestOnArrears property above.
    QVERIFY(query->fetchProducts());
    QVERIFY(query->next());
    Product product;
    query->product(&product);
    QVERIFY(!query->next());
    QVERIFY(product.id > 0);
    QCOMPARE(product.number, QStringLiteral("999"));
    QCOMPARE(product.name, QStringLiteral("Viivästyskorko"));
    QCOMPARE(product.amount, 0LL);
    QCOMPARE(product.vatRate, 0);
    QCOMPARE(product.vatExcluded, false);
    QCOMPARE(product.unitCode, QString());
    QCOMPARE(product.category, QString());
}

void tst_Schema::upgrade_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("version");
    for (const char *backend : {"sqlite", "postgresql"}) {
        // Versions 1, 5, 8 and 9 cover the oldest schema, one in the middle, the last one before
        // the change of units at 9, and the first one after it.
        for (int version : {1, 5, 8, 9}) {
            QTest::addRow("%s-%d", backend, version) << QString::fromLatin1(backend) << version;
        }
    }
}

void tst_Schema::upgrade()
{
    FETCH_BACKEND();
    QFETCH(int, version);
    TestDatabase test(backend);
    QString error;
    // Opening the fixture must bring it to version 10 with the same columns as a new database. The
    // columns are compared as sorted sets, not in order.
    QVERIFY2(createFixture(test, version, &error), qPrintable(error));

    bool ok = false;
    Database *db = test.open(false, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));

    QCOMPARE(test.scalar(QStringLiteral("SELECT version FROM settings")).toInt(), 10);
    for (const QString &table : tables)
        QCOMPARE(sorted(columnNames(test, table)), sorted(columns.value(table)));

    if (!test.isPostgreSQL()) {
        // One copy before each step, each taken as the step found the file.
        const QStringList copies = backups(test);
        // There is one copy for each step. For example, from version 5 there are five steps, 5→6
        // up to 9→10, so five copies holding versions 5, 6, 7, 8 and 9.
        QCOMPARE(copies.size(), 10 - version);
        QSet<int> versions;
        for (const QString &copy : copies)
            versions.insert(versionOfCopy(QDir(test.folder()).filePath(copy)));
        QSet<int> expected;
        for (int v = version; v < 10; ++v)
            expected.insert(v);
        QCOMPARE(versions, expected);
    }

    // Before version 9 prices and quantities were stored in 1/100.
    const qlonglong scale = version < 9 ? 100 : 1;
    // For example, from version 8 the product amount 1250 must read back as 125000 and the
    // quantity 150 as 15000. From version 9 both stay as written.
    std::unique_ptr<Query> query(db->query());
    QVERIFY(query->fetchProducts());
    QVERIFY(query->next());
    Product product;
    query->product(&product);
    QCOMPARE(product.amount, 1250 * scale);
    QCOMPARE(product.vatExcluded, false);
    QCOMPARE(product.category, QString());

    QVERIFY(query->fetchInvoiceItems(1));
    QVERIFY(query->next());
    InvoiceItem item;
    query->invoiceItem(&item);
    QCOMPARE(item.quantity, 150 * scale);
    QCOMPARE(item.amount, 1250 * scale);
    QCOMPARE(item.discount, 0);

    QVERIFY(query->fetchInvoiceDetails(1));
    QVERIFY(query->next());
    Invoice invoice;
    query->invoiceDetails(&invoice);
    QCOMPARE(invoice.number, 100);
    QCOMPARE(invoice.date, QDate(2020, 3, 15));
    QVERIFY(!invoice.deliveryDate.isValid());
    QVERIFY(invoice.properties.isEmpty());

    QVERIFY(query->fetchBankAccounts());
    QVERIFY(query->next());
    BankAccount account;
    // visible starts false so the check shows the read really sets it. The fixture's bank account
    // row had no visible value, and after the upgrade it must come back true.
    account.visible = false;
    query->bankAccount(&account);
    QVERIFY(account.visible);

    // The widened columns hold amounts beyond 32 bits.
    product.amount = 5000000000LL;
    // 5000000000 is beyond the signed 32-bit range of about 2.1 billion. Reading it back unchanged
    // shows the amount column now holds larger values.
    QVERIFY2(query->saveProduct(&product), qPrintable(query->lastError()));
    QVERIFY(query->fetchProducts());
    QVERIFY(query->next());
    query->product(&product);
    QCOMPARE(product.amount, 5000000000LL);
}

void tst_Schema::versionNeedsNoStep_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("version");
    for (const char *backend : {"sqlite", "postgresql"}) {
        // Version 10 is current, and version 0 is expected to need no step as well. Both must open
        // with the version left unchanged and no backup made.
        QTest::addRow("%s-current", backend) << QString::fromLatin1(backend) << 10;
        QTest::addRow("%s-zero", backend) << QString::fromLatin1(backend) << 0;
    }
}

void tst_Schema::versionNeedsNoStep()
{
    FETCH_BACKEND();
    QFETCH(int, version);
    TestDatabase test(backend);
    bool ok = false;
    Database *db = test.open(true, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));
    // The version is forced with a raw update after creation, and the raw connection is closed
    // before reopening.
    QVERIFY(test.execRaw(QStringLiteral("UPDATE settings SET version = %1").arg(version)));
    test.closeRaw();

    db = test.open(false, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));
    QCOMPARE(test.scalar(QStringLiteral("SELECT version FROM settings")).toInt(), version);
    QVERIFY(backups(test).isEmpty());
}

void tst_Schema::newerVersionRefused()
{
    FETCH_BACKEND();
    TestDatabase test(backend);
    bool ok = false;
    Database *db = test.open(true, &ok);
    QVERIFY2(ok, qPrintable(db->lastError()));
    // One above the current version 10.
    QVERIFY(test.execRaw(QStringLiteral("UPDATE settings SET version = 11")));
    test.closeRaw();

    db = test.open(false, &ok);
    // The open fails, but the database still counts as existing. The message names the version
    // found, and neither the stored version nor the backups change.
    QVERIFY(!ok);
    QVERIFY(db->exists());
    QVERIFY2(db->lastError().contains(QLatin1String("versio 11")), qPrintable(db->lastError()));
    QCOMPARE(test.scalar(QStringLiteral("SELECT version FROM settings")).toInt(), 11);
    QVERIFY(backups(test).isEmpty());
}

void tst_Schema::failedStepLeavesPreviousVersion()
{
    FETCH_BACKEND();
    TestDatabase test(backend);
    QString error;
    QVERIFY2(createFixture(test, 5, &error), qPrintable(error));
    // The second statement of step 5 to 6 will find its column already there.
    QVERIFY(test.execRaw(QStringLiteral("ALTER TABLE invoice_item ADD discount integer NOT NULL DEFAULT 0"), &error));
    test.closeRaw();

    // Two attempts show the failure repeats. Each open retries the step from version 5 and makes
    // one more backup first, so on SQLite there are n copies after attempt n.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        bool ok = true;
        Database *db = test.open(false, &ok);
        QVERIFY(!ok);
        // The message must name the step's target version 6 and the clashing discount column.
        QVERIFY2(db->lastError().contains(QLatin1String("versioon 6")), qPrintable(db->lastError()));
        QVERIFY2(db->lastError().contains(QLatin1String("discount")), qPrintable(db->lastError()));
        // The Database connection is closed before the raw checks read the data.
        test.close();

        QCOMPARE(test.scalar(QStringLiteral("SELECT version FROM settings")).toInt(), 5);
        // The step's first statement went with it.
        QVERIFY(!columnNames(test, QStringLiteral("product")).contains(QLatin1String("category")));
        QVERIFY(!columnNames(test, QStringLiteral("invoice")).contains(QLatin1String("properties")));
        test.closeRaw();
        if (!test.isPostgreSQL())
            QCOMPARE(backups(test).size(), attempt);
    }
}

void tst_Schema::failedBackupStopsUpgrade()
{
    TestDatabase test(QStringLiteral("sqlite"));
    QString error;
    QVERIFY2(createFixture(test, 8, &error), qPrintable(error));

    // Writing past the limit fails with EFBIG (root included) instead of
    // killing the process.
    struct rlimit saved;
    // The current limits are saved so they can be restored right after the open, before any
    // QVERIFY or QCOMPARE can return from the test and leave the small limit in place.
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // A 4096-byte soft limit on file size makes the backup write fail once the copy grows past it.
    // With SIGXFSZ ignored, the write returns an error instead.
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = true;
    Database *db = test.open(false, &ok);
    const QString reason = db->lastError();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // The upgrade must not start. The version stays 8, the product amount stays in the old units
    // (1250, not 125000), and no backup file is left behind.
    QVERIFY(!ok);
    QVERIFY2(reason.contains(QLatin1String("varmuuskopio")), qPrintable(reason));
    test.close();
    QCOMPARE(test.scalar(QStringLiteral("SELECT version FROM settings")).toInt(), 8);
    QCOMPARE(test.scalar(QStringLiteral("SELECT amount FROM product")).toLongLong(), 1250LL);
    QVERIFY(backups(test).isEmpty());
}

void tst_Schema::existingSQLiteFileWithoutTables()
{
    TestDatabase test(QStringLiteral("sqlite"));
    // Creates a zero-byte file at the database path before the open.
    QFile file(test.filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    bool ok = true;
    Database *db = test.open(true, &ok);
    // open(true) on the existing empty file must fail with a message, and the file must be left
    // without any tables.
    QVERIFY(!ok);
    QVERIFY(db->exists());
    QVERIFY(!db->lastError().isEmpty());
    test.close();
    QVERIFY(tableNames(test).isEmpty());
}

void tst_Schema::failedCreationLeavesNoTables()
{
    REQUIRE_POSTGRESQL();
    TestDatabase test(QStringLiteral("postgresql"));
    QString error;
    QVERIFY2(test.createEmptyDatabase(&error), qPrintable(error));
    // Without a settings table the database gets the whole schema, which
    // then stops at the customer table.
    QVERIFY(test.execRaw(QStringLiteral("CREATE TABLE customer (id integer)"), &error));
    test.closeRaw();

    bool ok = true;
    // The open fails on the clashing customer table. Afterwards only that table and no sequence
    // remain, so nothing else of the schema was kept.
    Database *db = test.open(false, &ok);
    QVERIFY(!ok);
    QVERIFY2(db->lastError().contains(QLatin1String("customer")), qPrintable(db->lastError()));
    test.close();
    QCOMPARE(tableNames(test), QStringList{QStringLiteral("customer")});
    QVERIFY(test.column(QStringLiteral("SELECT sequence_name FROM information_schema.sequences")).isEmpty());
}

void tst_Schema::backupNames()
{
    // The folder name contains a dot, so the test can show that only dots in the file name count
    // as a suffix.
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("with.dots-XXXXXX")));
    // Creates an empty file and reports whether it could be opened. The QFile closes when it goes
    // out of scope.
    const auto touch = [&](const QString &name) {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::WriteOnly);
    };
    SQLiteDatabase db;
    const QString first = folder.filePath(QStringLiteral("backup-20240305-140709.sqlite"));
    // A free name comes back unchanged. Each taken name gets the next number before the suffix:
    // -1, then -2 once -1 is taken too.
    QCOMPARE(db.appendSuffixToFilename(first), first);
    QVERIFY(touch(QStringLiteral("backup-20240305-140709.sqlite")));
    QCOMPARE(db.appendSuffixToFilename(first), folder.filePath(QStringLiteral("backup-20240305-140709-1.sqlite")));
    QVERIFY(touch(QStringLiteral("backup-20240305-140709-1.sqlite")));
    QCOMPARE(db.appendSuffixToFilename(first), folder.filePath(QStringLiteral("backup-20240305-140709-2.sqlite")));

    QVERIFY(touch(QStringLiteral("archive.tar.gz")));
    // With several dots, the number goes before the first dot of the file name, so archive.tar.gz
    // becomes archive-1.tar.gz.
    QCOMPARE(db.appendSuffixToFilename(folder.filePath(QStringLiteral("archive.tar.gz"))),
             folder.filePath(QStringLiteral("archive-1.tar.gz")));
    // The dots of the folder are no suffix.
    QVERIFY(touch(QStringLiteral("plain")));
    // A file name without dots just gets -1 appended, even though the folder name has a dot.
    QCOMPARE(db.appendSuffixToFilename(folder.filePath(QStringLiteral("plain"))),
             folder.filePath(QStringLiteral("plain-1")));
}

// Runs the slots without a GUI application object. The moc include is needed because tst_Schema is
// declared with Q_OBJECT in this .cpp file.
QTEST_GUILESS_MAIN(tst_Schema)
#include "tst_schema.moc"
