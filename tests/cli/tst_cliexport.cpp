/*
 * Runs the command-line program as a child process against a company database made fresh for each
 * test row, on SQLite and on PostgreSQL, and checks its export commands: invoice PDFs, invoice CSV
 * and Finvoice files, and PDF or CSV lists of invoices, customers, products and payments. init
 * gives each row a new temporary folder that is home, working directory and settings location at
 * once. createCompany fills the database and writes the settings file that run then passes with
 * -c, and run collects exit status, exit code and both output streams. Each test compares standard
 * output with the JSON text that fileResponse or errorResponse builds, then inspects the written
 * files with pdfinfo, pdftotext or xmllint. cleanup drops the PostgreSQL database of the row, if
 * it made one.
 */
#include "tests/cli/support/companydatabases.h"
#include "tests/support/testenvironment.h"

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

#include <QtTest>

#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

// Makes the company on the backend of the row (the local "backend"); the
// PostgreSQL rows are skipped without a server, but never under CI.
#define CREATE_COMPANY(...)                                                            \
    do {                                                                               \
        if (backend == QLatin1String("postgresql"))                                    \
            REQUIRE_POSTGRESQL();                                                      \
        createCompany(__VA_ARGS__);                                                    \
        if (QTest::currentTestFailed())                                                \
            return;                                                                    \
    } while (false)

// The exports of norvela-cli, run as a process on a fresh company database:
// the files they write, the responses and the exit codes.
class tst_CliExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Each _data slot builds the rows that the test slot of the same name fetches, and QTest runs
    // the test slot once per row, between init and cleanup.
    void invoicePdfs_data();
    void invoicePdfs();
    void invoicePrintTypes_data();
    void invoicePrintTypes();
    void storedInvoiceScripts_data();
    void storedInvoiceScripts();
    void invoiceCsv_data();
    void invoiceCsv();
    void finvoiceFiles_data();
    void finvoiceFiles();
    void failedFilesAreReported_data();
    void failedFilesAreReported();
    void scriptsOverTheirLimits_data();
    void scriptsOverTheirLimits();
    void scriptsFailingAfterPrint_data();
    void scriptsFailingAfterPrint();
    void listPdfs_data();
    void listPdfs();
    void invoiceListColumns_data();
    void invoiceListColumns();
    void listCsv_data();
    void listCsv();
    void errors_data();
    void errors();

private:
    // What run reports of one process. The defaults (crash exit, code -1, empty output) remain
    // when the process never starts or is killed at its timeout, so a comparison with NormalExit
    // or an expected code then fails.
    struct Result
    {
        QProcess::ExitStatus exitStatus = QProcess::CrashExit;
        int exitCode = -1;
        QByteArray output;
        QByteArray error;
    };

    // Adds the "backend" column. Each test that uses CREATE_COMPANY fetches it into a local named
    // backend, because the macro reads that name.
    void addBackendColumn();
    // Adds two rows with the same label, suffixed ", sqlite" and ", postgresql", so that one test
    // body covers both backends.
    void addBackendRows(const char *name);
    // A company with seller data, a bank account, three customers (the
    // second deleted), two products, a payment and invoices numbered 1 to 3
    // and, on SQLite, 4 of a customer that does not exist.
    void createCompany(const QString &backend,
                       const QMap<QString, QVariant> &settingsProperties = {},
                       const QList<PrintScript> &printScripts = {});
    Result run(const QStringList &arguments);
    // Only valid after init has made m_dir for the current row.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QByteArray readFile(const QString &name) const;
    // pdfinfo's fields ("Title", "Creator", "Page size", "Pages" ...).
    QMap<QString, QString> pdfInfo(const QString &name) const;
    QString pdfText(const QString &name) const;
    // An invoiceId below zero leaves that key out, which is the form that CSV and list exports
    // answer with, since one file holds many records.
    static QByteArray fileResponse(const QList<QPair<QString, int>> &files);
    static QByteArray errorResponse(const QString &message);

    // Remade by init for every row, so that the files of one row never reach the next. It is also
    // HOME and the working directory of the child process.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Made once for the whole test case. It is passed as XDG_RUNTIME_DIR only when the environment
    // has none.
    QTemporaryDir m_runtimeDir;
    // The settings file inside m_dir that createCompany writes and run hands to the program with
    // -c.
    QString m_settingsPath;
    // Empty on SQLite rows. On PostgreSQL rows it holds the database made by createCompany, which
    // cleanup drops.
    QString m_postgreSQLDatabase;
    // Filled in invoice-number order, so index i is invoice i + 1. On PostgreSQL it holds three
    // ids, on SQLite four.
    QList<int> m_invoiceIds;
};

void tst_CliExport::initTestCase()
{
    // Silences debug output of the program's logging categories from the database code that
    // createCompany runs in this process.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    // Owner-only permissions, which Qt expects of a runtime directory before it will use it.
    QVERIFY(QFile::setPermissions(m_runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ExeOwner));
    // pdfInfo, pdfText and finvoiceFiles start these tools. A missing one fails here, before any
    // row runs, and not in the middle of a test.
    for (const char *tool : {"pdfinfo", "pdftotext", "xmllint"}) {
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                 "tools/test.sh installs poppler-utils and libxml2-utils");
    }
}

void tst_CliExport::init()
{
    // Resetting the pointer deletes the previous row's folder, because QTemporaryDir removes its
    // contents by default.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settingsPath = path(QStringLiteral("norvela.conf"));
    // createCompany appends to the list, so ids left over from the previous row would shift every
    // index.
    m_invoiceIds.clear();
}

void tst_CliExport::cleanup()
{
    // Runs after every row, failed ones included, so a PostgreSQL database is dropped even when
    // the test stopped early.
    if (!m_postgreSQLDatabase.isEmpty())
        TestEnvironment::dropPostgreSQLDatabase(m_postgreSQLDatabase);
    // Cleared so that a following SQLite row does not drop the same database again.
    m_postgreSQLDatabase.clear();
}

void tst_CliExport::addBackendColumn()
{
    QTest::addColumn<QString>("backend");
}

void tst_CliExport::createCompany(const QString &backend, const QMap<QString, QVariant> &settingsProperties,
                                  const QList<PrintScript> &printScripts)
{
    // Both backends use entry 1, and the settings file lists only this entry.
    CompanyDatabases::Entry entry;
    if (backend == QLatin1String("postgresql")) {
        // A unique name gives each row a database of its own.
        m_postgreSQLDatabase = TestEnvironment::uniqueDatabaseName(QStringLiteral("cliexport"));
        entry = CompanyDatabases::postgreSQLEntry(1, m_postgreSQLDatabase);
    } else {
        entry = CompanyDatabases::sqliteEntry(1, path(QStringLiteral("yritys.sqlite")));
    }
    QString error;
    // A failed QVERIFY2 here returns only from createCompany. CREATE_COMPANY then checks
    // QTest::currentTestFailed so that the test itself stops as well.
    QVERIFY2(CompanyDatabases::create(entry, &error), qPrintable(error));
    CompanyDatabases::writeSettings(m_settingsPath, {entry});

    // The scratch folder is handed to open and is removed when this function returns.
    QTemporaryDir scratch;
    std::unique_ptr<Database> database(CompanyDatabases::open(entry, scratch.path(), &error));
    QVERIFY2(database, qPrintable(error));
    std::unique_ptr<Query> query(database->query());

    Settings settings;
    // Loads the stored settings row, if there is one, so that values the new database already has
    // are kept under the seller data set below.
    QVERIFY2(query->fetchSettings(), qPrintable(query->lastError()));
    if (query->next())
        query->settings(&settings);
    settings.sellerName = QStringLiteral("Norvela Testi Oy");
    settings.sellerStreetName = QStringLiteral("Laskukatu 5");
    settings.sellerPostCode = QStringLiteral("00100");
    settings.sellerTownName = QStringLiteral("Helsinki");
    settings.sellerCountry = QStringLiteral("Suomi");
    settings.sellerBusinessId = QStringLiteral("1234567-1");
    // The Finvoice sender, intermediator and default receiver ids, which the documents validated
    // in finvoiceFiles are built from.
    settings.setProperty(QStringLiteral("finvoice/senderId"), QStringLiteral("003712345671"));
    settings.setProperty(QStringLiteral("finvoice/intermediatorId"), QStringLiteral("HELSFIHH"));
    settings.setProperty(QStringLiteral("finvoice/defaultReceiverId"), QStringLiteral("003799999999"));
    // The caller's properties are set after the fixed ones, so a test can override any of them.
    for (auto it = settingsProperties.constBegin(); it != settingsProperties.constEnd(); ++it)
        settings.setProperty(it.key(), it.value());

    // Copied because savePrintScript is given a pointer and fills in each script's id, which the
    // loop then reads.
    QList<PrintScript> scripts = printScripts;
    for (PrintScript &script : scripts) {
        // A printScripts/invoice property given by name is turned into the id of the saved script
        // with that name; for example, "Oma pohja" becomes its new id. If no script matches, the
        // name stays.
        QVERIFY2(query->savePrintScript(&script), qPrintable(query->lastError()));
        // A script chosen as the invoice layout by its id.
        if (settings.property(QStringLiteral("printScripts/invoice")).toString() == script.name)
            settings.setProperty(QStringLiteral("printScripts/invoice"), QString::number(script.id));
    }
    // Saved after the scripts, so that the stored choice is already an id.
    QVERIFY2(query->saveSettings(&settings), qPrintable(query->lastError()));

    BankAccount account;
    account.name = QStringLiteral("Testipankki");
    account.shortName = QStringLiteral("Pankki");
    account.iban = QStringLiteral("FI7944052020036082");
    account.bic = QStringLiteral("HELSFIHH");
    // account.id is set by the save and is used by the payment below.
    QVERIFY2(query->saveBankAccount(&account), qPrintable(query->lastError()));

    QList<int> customerIds;
    // Customer numbers run from 1 to 3 and post codes from 02100 to 02102. The second customer,
    // number 2, is marked deleted below.
    const char *const names[] = {"Alfa Oy", "Beta Ky", "Aatami Tmi"};
    for (int i = 0; i < 3; ++i) {
        Customer customer;
        customer.number = i + 1;
        customer.name = QString::fromUtf8(names[i]);
        customer.streetName = QStringLiteral("Tie %1").arg(i + 1);
        customer.postCode = QStringLiteral("0210%1").arg(i);
        customer.townName = QStringLiteral("Espoo");
        customer.country = QStringLiteral("Suomi");
        customer.vatNumber = QStringLiteral("7654321-2");
        // Empty but non-null strings; QLatin1String("") yields an empty QString, which differs
        // from a default-constructed null one.
        for (QString *field : {&customer.contact, &customer.referenceNumber, &customer.emailAddress,
                               &customer.phoneNumber, &customer.paymentTerms})
            *field = QLatin1String("");
        // The e-invoice address and its operator.
        customer.setProperty(QStringLiteral("e1"), QStringLiteral("NDEAFIHH"));
        // The address differs by its last digit, which is the loop index.
        customer.setProperty(QStringLiteral("e2"), QStringLiteral("00377654321%1").arg(i));
        // Only Beta Ky is deleted. listCsv expects it to be left out of the customer list, while
        // invoicePdfs expects its invoice to be exported.
        customer.deleted = (i == 1);
        QVERIFY2(query->saveCustomer(&customer), qPrintable(query->lastError()));
        customerIds.append(customer.id);
    }

    // Stored as P2 and then P1, so a list sorted by number gives P1 before P2, unlike the saving
    // order. Sorted by name, Asennustyö (P2) comes before Tarvike (P1).
    const char *const productNumbers[] = {"P2", "P1"};
    const char *const productNames[] = {"Asennustyö", "Tarvike"};
    for (int i = 0; i < 2; ++i) {
        Product product;
        product.number = QLatin1String(productNumbers[i]);
        product.name = QString::fromUtf8(productNames[i]);
        product.unitCode = QStringLiteral("kpl");
        // The amounts are 500000 for P2 and 1000000 for P1.
        product.setAmountVatIncluded(500000 * (i + 1));
        product.vatRate = 2400;
        product.category = QLatin1String("");
        QVERIFY2(query->saveProduct(&product), qPrintable(query->lastError()));
    }

    // Invoice 4 belongs to a customer that no record has; PostgreSQL's
    // foreign key keeps such an invoice out of its databases.
    const int invoiceCustomers[] = {customerIds.at(0), customerIds.at(1), customerIds.at(2), 99999};
    const char *const references[] = {"13", "26", "39", "42"};
    // The fourth invoice, whose customer id no customer has, is made on SQLite only.
    const int invoiceCount = backend == QLatin1String("postgresql") ? 3 : 4;
    for (int i = 0; i < invoiceCount; ++i) {
        Invoice invoice;
        invoice.customerId = invoiceCustomers[i];
        invoice.number = i + 1;
        // The invoices fall on consecutive days, and each is due 14 days after its own date.
        invoice.date = QDate(2024, 3, 1 + i);
        invoice.dueDate = invoice.date.addDays(14);
        invoice.paymentTerms = QStringLiteral("14 päivää netto");
        invoice.delivery = QLatin1String("");
        invoice.buyerRef = QLatin1String("");
        invoice.sellerRef = QLatin1String("");
        invoice.interestOnArrears = 800;
        invoice.referenceNumber = QLatin1String(references[i]);
        // The totals are 10000, 20000, 30000 and 40000. The balance of the first is 6000, which is
        // its total minus the payment of 4000 saved below; the others are unpaid.
        invoice.totalAmount = 10000 * (i + 1);
        invoice.balance = i == 0 ? 6000 : invoice.totalAmount;
        QVERIFY2(query->saveInvoice(&invoice), qPrintable(query->lastError()));
        // The id is set by saveInvoice, and the item below needs it.
        m_invoiceIds.append(invoice.id);

        InvoiceItem item;
        item.invoiceId = invoice.id;
        item.productNumber = QStringLiteral("P2");
        item.productName = QStringLiteral("Asennustyö");
        // One item per invoice; the quantity grows with the number: 20000, 40000, and so on.
        item.quantity = 20000 * (i + 1);
        item.unitCode = QStringLiteral("h");
        item.setAmountVatIncluded(500000);
        item.vatRate = 2400;
        item.rowNumber = 1;
        item.text = QLatin1String("");
        QVERIFY2(query->saveInvoiceItem(&item), qPrintable(query->lastError()));
    }

    Payment payment;
    // The only payment goes to invoice 1 of Alfa Oy, so the payment list holds Alfa Oy and no
    // other customer.
    payment.invoiceId = m_invoiceIds.at(0);
    payment.date = QDate(2024, 3, 10);
    payment.bankAccountId = account.id;
    payment.amount = 4000;
    QVERIFY2(query->savePayment(&payment), qPrintable(query->lastError()));

    // The query is released before its connection is closed, so that nothing outlives the
    // connection it was made on.
    query.reset();
    database->close();
}

tst_CliExport::Result tst_CliExport::run(const QStringList &arguments)
{
    // Starts from this process's environment, so that variables set by a test, such as the script
    // limits, reach the child process.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME and XDG_CONFIG_HOME point into the row's folder, so the child reads and writes its
    // configuration only there.
    environment.insert(QStringLiteral("HOME"), m_dir->path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    // A runtime directory that is already set is kept; m_runtimeDir is used only when there is
    // none.
    if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());

    QProcess process;
    process.setProcessEnvironment(environment);
    // Relative file names such as lasku-1.pdf land in the row's folder, which is where path and
    // readFile look.
    process.setWorkingDirectory(m_dir->path());
    // The settings option comes first, followed by the test's own arguments.
    process.start(QStringLiteral(NORVELA_CLI_PATH),
                  QStringList{QStringLiteral("-c"), m_settingsPath} + arguments);
    Result result;
    // If the process does not start within 30 seconds, the default Result goes back, and its crash
    // status fails the caller's checks.
    if (!process.waitForStarted(30000))
        return result;
    // Closes the child's standard input, so that any read from it ends at once instead of waiting.
    process.closeWriteChannel();
    // On a timeout of 120 seconds the child is killed and reaped before returning, so no process
    // outlives the row.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitStatus = process.exitStatus();
    result.exitCode = process.exitCode();
    // The two channels are read apart, so anything on standard error never enters the output that
    // tests compare.
    result.output = process.readAllStandardOutput();
    result.error = process.readAllStandardError();
    return result;
}

QByteArray tst_CliExport::readFile(const QString &name) const
{
    QFile file(path(name));
    // A file that cannot be opened gives an empty array, so a startsWith("%PDF") check or a
    // comparison with earlier content fails instead of crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QString> tst_CliExport::pdfInfo(const QString &name) const
{
    QProcess process;
    // The result of the wait is not checked. If pdfinfo fails, the map stays empty and the
    // caller's comparisons fail.
    process.start(QStringLiteral("pdfinfo"), {path(name)});
    process.waitForFinished(30000);
    QMap<QString, QString> fields;
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Splits at the first colon only. For example, "Page size:      595 x 842 pts (A4)" gives
        // the key "Page size" and the trimmed value "595 x 842 pts (A4)". Lines with no colon, or
        // that start with one, are skipped.
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return fields;
}

QString tst_CliExport::pdfText(const QString &name) const
{
    QProcess process;
    // -layout keeps the columns of the page in the text, and "-" sends the text to standard
    // output.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path(name), QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray tst_CliExport::fileResponse(const QList<QPair<QString, int>> &files)
{
    // Must match the program's output exactly, including the two-space indentation. For example,
    // the file a.pdf with id 7 gives a record with "recordType": "file", "filename": "a.pdf" and
    // "invoiceId": 7, each on its own line.
    QByteArray response = "{ \"status\": \"OK\", \"records\": [\n";
    for (int i = 0; i < files.size(); ++i) {
        if (i > 0)
            response += ",\n";
        response += "  {\n    \"recordType\": \"file\",\n    \"filename\": \"" + files.at(i).first.toUtf8() + '"';
        if (files.at(i).second >= 0)
            response += ",\n    \"invoiceId\": " + QByteArray::number(files.at(i).second);
        response += "\n  }";
    }
    // The program ends a response with a blank line after "]}".
    response += "\n]}\n\n";
    return response;
}

QByteArray tst_CliExport::errorResponse(const QString &message)
{
    // The message is inserted without JSON escaping, so it works only for messages without quotes
    // or backslashes, as in errors_data.
    return "{ \"status\": \"ERROR\", \"message\": \"" + message.toUtf8() + "\"\n}\n\n";
}

void tst_CliExport::addBackendRows(const char *name)
{
    QTest::newRow(qPrintable(QStringLiteral("%1, sqlite").arg(QLatin1String(name))))
        << QStringLiteral("sqlite");
    QTest::newRow(qPrintable(QStringLiteral("%1, postgresql").arg(QLatin1String(name))))
        << QStringLiteral("postgresql");
}

void tst_CliExport::invoicePdfs_data()
{
    addBackendColumn();
    // The range reaches invoice 4, which exists only on SQLite; no row expects a file for it.
    addBackendRows("invoices 1 to 4");
}

// One A4 PDF per invoice named by its number; a second run keeps the first
// files and numbers the new ones. The invoice of a deleted customer is
// exported, the one whose customer does not exist at all is not.
void tst_CliExport::invoicePdfs()
{
    QFETCH(QString, backend);
    CREATE_COMPANY(backend);

    const QStringList arguments{QStringLiteral("--export-invoices"), QStringLiteral("findByNumberRange=1-4")};
    Result result = run(arguments);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    // Three files on both backends: PostgreSQL has no invoice 4, and on SQLite the customer of
    // invoice 4 does not exist.
    QCOMPARE(result.output, fileResponse({{QStringLiteral("lasku-1.pdf"), m_invoiceIds.at(0)},
                                          {QStringLiteral("lasku-2.pdf"), m_invoiceIds.at(1)},
                                          {QStringLiteral("lasku-3.pdf"), m_invoiceIds.at(2)}}));
    QCOMPARE(result.exitCode, 0);
    QVERIFY(!QFile::exists(path(QStringLiteral("lasku-4.pdf"))));

    // The first run's contents are kept, to show below that the second run leaves them untouched.
    QMap<QString, QByteArray> first;
    for (int number = 1; number <= 3; ++number) {
        const QString name = QStringLiteral("lasku-%1.pdf").arg(number);
        first.insert(name, readFile(name));
        QVERIFY2(first.value(name).startsWith("%PDF"), qPrintable(name));
        const QMap<QString, QString> info = pdfInfo(name);
        // 595 x 842 points is A4 in portrait; listPdfs expects the two numbers swapped for
        // landscape.
        QCOMPARE(info.value(QStringLiteral("Page size")), QStringLiteral("595 x 842 pts (A4)"));
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("Lasku"));
        QCOMPARE(info.value(QStringLiteral("Creator")), QStringLiteral("Norvela 1.26.2"));
    }
    // The customer of invoice 2 is the deleted Beta Ky, whose name is still printed.
    const QString text = pdfText(QStringLiteral("lasku-2.pdf"));
    QVERIFY2(text.contains(QStringLiteral("Beta Ky")), qPrintable(text));

    // The same arguments again. Names already taken gain a "-1" before the extension, for example
    // lasku-1.pdf becomes lasku-1-1.pdf.
    result = run(arguments);
    QCOMPARE(result.output, fileResponse({{QStringLiteral("lasku-1-1.pdf"), m_invoiceIds.at(0)},
                                          {QStringLiteral("lasku-2-1.pdf"), m_invoiceIds.at(1)},
                                          {QStringLiteral("lasku-3-1.pdf"), m_invoiceIds.at(2)}}));
    QCOMPARE(result.exitCode, 0);
    for (auto it = first.constBegin(); it != first.constEnd(); ++it)
        QCOMPARE(readFile(it.key()), it.value());
    QVERIFY(readFile(QStringLiteral("lasku-3-1.pdf")).startsWith("%PDF"));
}

void tst_CliExport::invoicePrintTypes_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("heading");

    QTest::newRow("reminder") << QStringLiteral("sqlite") << QStringLiteral("reminder")
                              << QStringLiteral("MAKSUMUISTUTUS");
    QTest::newRow("receipt") << QStringLiteral("sqlite") << QStringLiteral("receipt")
                             << QStringLiteral("KUITTI");
    QTest::newRow("delivery note") << QStringLiteral("sqlite") << QStringLiteral("deliveryNote")
                                   << QStringLiteral("LÄHETE");
    // An explicit "invoice" type gives the same heading as the stored type.
    QTest::newRow("invoice is the stored type") << QStringLiteral("sqlite") << QStringLiteral("invoice")
                                                << QStringLiteral("LASKU");
    // Type names are compared with case: "Reminder" is not "reminder", so the stored type is
    // printed.
    QTest::newRow("unknown is the stored type") << QStringLiteral("sqlite") << QStringLiteral("Reminder")
                                                << QStringLiteral("LASKU");
    QTest::newRow("reminder, postgresql") << QStringLiteral("postgresql") << QStringLiteral("reminder")
                                          << QStringLiteral("MAKSUMUISTUTUS");
}

void tst_CliExport::invoicePrintTypes()
{
    QFETCH(QString, backend);
    QFETCH(QString, type);
    QFETCH(QString, heading);
    CREATE_COMPANY(backend);

    // $h names the invoice's own type ("laskun tyyppi"), whatever it prints as.
    const Result result = run({QStringLiteral("--export-invoices"), QStringLiteral("findByNumber=1"),
                               QStringLiteral("type=") + type, QStringLiteral("filename=$h-$i.pdf")});
    QCOMPARE(result.exitCode, 0);
    // The same file name for every type, because $h gives the invoice's own type and not the
    // printed one.
    const QString fileName = QStringLiteral("lasku-1.pdf");
    QCOMPARE(result.output, fileResponse({{fileName, m_invoiceIds.at(0)}}));
    const QString text = pdfText(fileName);
    // The word boundaries keep a heading from matching inside a longer word of the page.
    QVERIFY2(QRegularExpression(QStringLiteral("\\b%1\\b").arg(heading)).match(text).hasMatch(),
             qPrintable(text));
}

void tst_CliExport::storedInvoiceScripts_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("chosenInSettings");
    QTest::addColumn<QString>("text");

    // Expected text: the helper's heading gives "OMA POHJA", a space and the number of invoice 1,
    // so "OMA POHJA 1".
    QTest::newRow("by name") << QStringLiteral("sqlite") << QStringList{QStringLiteral("script=Oma pohja")}
                             << QString() << QStringLiteral("OMA POHJA 1");
    QTest::newRow("by name, postgresql") << QStringLiteral("postgresql")
                                         << QStringList{QStringLiteral("script=Oma pohja")} << QString()
                                         << QStringLiteral("OMA POHJA 1");
    // No script argument; the script is chosen by the company's setting, which createCompany
    // stores as its id.
    QTest::newRow("the company's choice") << QStringLiteral("sqlite") << QStringList() << QStringLiteral("Oma pohja")
                                          << QStringLiteral("OMA POHJA 1");
    QTest::newRow("name wins over the company's choice")
        << QStringLiteral("sqlite") << QStringList{QStringLiteral("script=Toinen")}
        << QStringLiteral("Oma pohja") << QStringLiteral("TOINEN 1");
    // With neither choice, the text checked is a label of the built-in layout.
    QTest::newRow("no choice: the built-in layout") << QStringLiteral("sqlite") << QStringList() << QString()
                                                    << QStringLiteral("Laskun numero");
}

// The drawing script: one named on the command line, else the one the
// company chose, else the built-in layout. A stored script can require
// another stored script.
void tst_CliExport::storedInvoiceScripts()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, arguments);
    QFETCH(QString, chosenInSettings);
    QFETCH(QString, text);

    // A library script that is used only through require and that does not define print.
    PrintScript helper;
    helper.type = QStringLiteral("invoice");
    helper.name = QStringLiteral("apu");
    // exports.heading returns its argument, a space and the invoice number, which get reads from
    // the print data.
    helper.sourceCode = QStringLiteral("exports.heading = function (name) { return name + ' ' + get('invoices/0/number'); };");
    PrintScript own;
    own.type = QStringLiteral("invoice");
    own.name = QStringLiteral("Oma pohja");
    own.sourceCode = QStringLiteral("function print() { setFont('Arial', 12, 'normal'); "
                                    "drawText(20, 20, 100, 0, require('apu').heading('OMA POHJA')); }");
    PrintScript other;
    other.type = QStringLiteral("invoice");
    other.name = QStringLiteral("Toinen");
    other.sourceCode = QStringLiteral("function print() { setFont('Arial', 12, 'normal'); "
                                      "drawText(20, 20, 100, 0, 'TOINEN ' + get('invoices/0/number')); }");
    QMap<QString, QVariant> properties;
    // Left unset when the row gives no name, so the company then has no layout chosen.
    if (!chosenInSettings.isEmpty())
        properties.insert(QStringLiteral("printScripts/invoice"), chosenInSettings);
    CREATE_COMPANY(backend, properties, {helper, own, other});

    const Result result = run(QStringList{QStringLiteral("--export-invoices"), QStringLiteral("findByNumber=1")}
                              + arguments);
    QCOMPARE(result.output, fileResponse({{QStringLiteral("lasku-1.pdf"), m_invoiceIds.at(0)}}));
    QCOMPARE(result.exitCode, 0);
    const QString pdf = pdfText(QStringLiteral("lasku-1.pdf"));
    QVERIFY2(pdf.contains(text), qPrintable(pdf));
}

// The delimiter column is the character expected right after each quoted customer name.
void tst_CliExport::invoiceCsv_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<char>("delimiter");

    QTest::newRow("by file name") << QStringLiteral("sqlite") << QStringList{QStringLiteral("filename=laskut.csv")}
                                  << QStringLiteral("laskut.csv") << ',';
    QTest::newRow("by file name, postgresql")
        << QStringLiteral("postgresql") << QStringList{QStringLiteral("filename=laskut.csv")}
        << QStringLiteral("laskut.csv") << ',';
    // Without a file name, format=CSV gives the default name laskut.csv, and csvDelimiter sets the
    // separator.
    QTest::newRow("format without file name, semicolon")
        << QStringLiteral("sqlite") << QStringList{QStringLiteral("format=CSV"), QStringLiteral("csvDelimiter=;")}
        << QStringLiteral("laskut.csv") << ';';
    // The name is taken as written: no codes, no numbered suffix.
    QTest::newRow("codes are not expanded")
        << QStringLiteral("sqlite") << QStringList{QStringLiteral("filename=kaikki-$i.CSV")}
        << QStringLiteral("kaikki-$i.CSV") << ',';
}

void tst_CliExport::invoiceCsv()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, arguments);
    QFETCH(QString, fileName);
    QFETCH(char, delimiter);
    CREATE_COMPANY(backend);

    // A file already at the target path, holding "vanha", shows that a CSV export overwrites it
    // where a PDF export would pick a numbered name.
    QFile old(path(fileName));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("vanha\n");
    old.close();

    const Result result = run(QStringList{QStringLiteral("--export-invoices"), QStringLiteral("findByNumberRange=1-3")}
                              + arguments);
    // One file for all the invoices, so the record has no invoiceId.
    QCOMPARE(result.output, fileResponse({{fileName, -1}}));
    QCOMPARE(result.exitCode, 0);
    const QByteArray csv = readFile(fileName);
    QVERIFY2(!csv.contains("vanha"), csv.constData());
    // Each customer name is quoted and followed by the delimiter of the row.
    QVERIFY2(csv.contains(QByteArray("\"Alfa Oy\"") + delimiter), csv.constData());
    QVERIFY2(csv.contains(QByteArray("\"Aatami Tmi\"") + delimiter), csv.constData());
    QVERIFY2(!csv.contains("Tie 4"), csv.constData());
}

void tst_CliExport::finvoiceFiles_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QVariant>("schemaSetting");
    QTest::addColumn<QStringList>("fileNames");
    QTest::addColumn<QString>("version");

    // The default names, one per invoice number.
    const QStringList numbered{QStringLiteral("lasku-1.xml"), QStringLiteral("lasku-2.xml"),
                               QStringLiteral("lasku-3.xml")};
    // A fixed name without codes still gives one file per invoice: the first keeps the name, and
    // the others get -1 and -2 before the extension, whose upper case is kept. With no schema
    // setting, the expected version is 3.0.
    QTest::newRow("ending in capitals, no version chosen")
        << QStringLiteral("sqlite") << QStringList{QStringLiteral("filename=out.XML")} << QVariant()
        << QStringList{QStringLiteral("out.XML"), QStringLiteral("out-1.XML"), QStringLiteral("out-2.XML")}
        << QStringLiteral("3.0");
    QTest::newRow("format, postgresql") << QStringLiteral("postgresql")
                                        << QStringList{QStringLiteral("format=finvoice")} << QVariant() << numbered
                                        << QStringLiteral("3.0");
    // The row with write-soap and the schema setting Finvoice2.01.
    QTest::newRow("format with write-soap, version 2.01")
        << QStringLiteral("sqlite") << QStringList{QStringLiteral("format=Finvoice"), QStringLiteral("write-soap")}
        << QVariant(QStringLiteral("Finvoice2.01")) << numbered << QStringLiteral("2.01");
    QTest::newRow("version 1.3") << QStringLiteral("sqlite") << QStringList{QStringLiteral("format=finvoice")}
                                 << QVariant(QStringLiteral("Finvoice1.3")) << numbered << QStringLiteral("1.3");
    QTest::newRow("version 3.0") << QStringLiteral("sqlite") << QStringList{QStringLiteral("format=finvoice")}
                                 << QVariant(QStringLiteral("Finvoice3.0")) << numbered << QStringLiteral("3.0");
}

// Each invoice in a file of its own, the SOAP envelope first, then a
// document of the company's Finvoice version that its schema accepts.
void tst_CliExport::finvoiceFiles()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, arguments);
    QFETCH(QVariant, schemaSetting);
    QFETCH(QStringList, fileNames);
    QFETCH(QString, version);

    QMap<QString, QVariant> properties;
    if (schemaSetting.isValid())
        properties.insert(QStringLiteral("finvoice/xmlSchema"), schemaSetting);
    CREATE_COMPANY(backend, properties);

    const Result result = run(QStringList{QStringLiteral("--export-invoices"), QStringLiteral("findByNumberRange=1-4")}
                              + arguments);
    QList<QPair<QString, int>> files;
    // File i belongs to invoice i + 1; invoice 4 gets no file on either backend.
    for (int i = 0; i < fileNames.size(); ++i)
        files.append({fileNames.at(i), m_invoiceIds.at(i)});
    QCOMPARE(result.output, fileResponse(files));
    QCOMPARE(result.exitCode, 0);

    // The schema in the source tree for the expected version, for example Finvoice3.0.xsd for
    // "3.0".
    const QString schema = QStringLiteral(NORVELA_SOURCE_DIR "/resources/xsd/Finvoice%1.xsd").arg(version);
    QVERIFY2(QFile::exists(schema), qPrintable(schema));
    for (int i = 0; i < fileNames.size(); ++i) {
        const QByteArray content = readFile(fileNames.at(i));
        QVERIFY2(content.startsWith("<SOAP-ENV:Envelope"), content.left(200).constData());
        // The XML document starts after the envelope; a position of 0 or -1 would mean there is no
        // envelope before it, or no document.
        const int documentStart = content.indexOf("<?xml");
        QVERIFY2(documentStart > 0, content.constData());
        const QByteArray document = content.mid(documentStart);
        QVERIFY2(document.contains("Version=\"" + version.toLatin1() + '"'), document.left(300).constData());
        QVERIFY2(document.contains("<InvoiceNumber>" + QByteArray::number(i + 1) + "</InvoiceNumber>"),
                 document.constData());

        // Only the document part is written out, since the envelope is not part of the Finvoice
        // schema that xmllint checks against.
        const QString documentPath = path(QStringLiteral("document-%1.xml").arg(i));
        QFile file(documentPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document);
        file.close();
        QProcess xmllint;
        // Merges both channels, so the failure message shows xmllint's validation errors.
        xmllint.setProcessChannelMode(QProcess::MergedChannels);
        xmllint.start(QStringLiteral("xmllint"),
                      {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, documentPath});
        QVERIFY(xmllint.waitForFinished(60000));
        QVERIFY2(xmllint.exitCode() == 0, xmllint.readAll().constData());
    }
}

void tst_CliExport::failedFilesAreReported_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("suffix");

    // Folder names come from customer names: $n turns "Alfa Oy" into alfa-oy and "Beta Ky" into
    // beta-ky.
    QTest::newRow("pdf") << QStringLiteral("sqlite") << QStringLiteral("pdf") << QStringLiteral("pdf");
    QTest::newRow("finvoice") << QStringLiteral("sqlite") << QStringLiteral("finvoice") << QStringLiteral("xml");
    QTest::newRow("pdf, postgresql") << QStringLiteral("postgresql") << QStringLiteral("pdf")
                                     << QStringLiteral("pdf");
}

// A file per customer folder: the folders of Alfa and Gamma exist, Beta's
// does not. Beta's file fails and says why; the others are written; the
// response stays the one answer and the exit code tells of the failure.
void tst_CliExport::failedFilesAreReported()
{
    QFETCH(QString, backend);
    QFETCH(QString, format);
    QFETCH(QString, suffix);
    CREATE_COMPANY(backend);
    // Only two folders are made; the missing beta-ky folder is what makes the second file fail.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("alfa-oy")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("aatami-tmi")));

    // --find-customers after the export shows that the line stops after a failure, since a second
    // response would follow otherwise.
    const Result result = run({QStringLiteral("--export-invoices"), QStringLiteral("findByNumberRange=1-3"),
                               QStringLiteral("format=") + format,
                               QStringLiteral("filename=$n/lasku-$i.") + suffix,
                               QStringLiteral("--find-customers")});
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    // Exit code 2 means that some file failed, although the response status is OK.
    QCOMPARE(result.exitCode, 2);
    const QString alfa = QStringLiteral("alfa-oy/lasku-1.") + suffix;
    const QString beta = QStringLiteral("beta-ky/lasku-2.") + suffix;
    const QString gamma = QStringLiteral("aatami-tmi/lasku-3.") + suffix;
    // Everything up to the opening quote of Beta's error text, whose wording comes from the system
    // and is not compared.
    const QByteArray expectedStart = "{ \"status\": \"OK\", \"records\": [\n"
                                     "  {\n    \"recordType\": \"file\",\n    \"filename\": \""
                                     + alfa.toUtf8() + "\",\n    \"invoiceId\": "
                                     + QByteArray::number(m_invoiceIds.at(0)) + "\n  },\n"
                                     "  {\n    \"recordType\": \"file\",\n    \"filename\": \""
                                     + beta.toUtf8() + "\",\n    \"invoiceId\": "
                                     + QByteArray::number(m_invoiceIds.at(1)) + ",\n    \"error\": \"";
    QVERIFY2(result.output.startsWith(expectedStart), result.output.constData());
    const QByteArray expectedEnd = "\"\n  },\n"
                                   "  {\n    \"recordType\": \"file\",\n    \"filename\": \""
                                   + gamma.toUtf8() + "\",\n    \"invoiceId\": "
                                   + QByteArray::number(m_invoiceIds.at(2)) + "\n  }\n]}\n\n";
    // One response only: the line stops, --find-customers does not run.
    QVERIFY2(result.output.endsWith(expectedEnd), result.output.constData());
    // The length beyond the two fixed parts is the error text, which must not be empty.
    QVERIFY2(result.output.size() > expectedStart.size() + expectedEnd.size(), "the error must say why");
    QVERIFY(readFile(alfa).size() > 100);
    QVERIFY(readFile(gamma).size() > 100);
    // The failed export does not create the missing folder.
    QVERIFY(!QFile::exists(path(QStringLiteral("beta-ky"))));
    // No scratch file is left beside the written ones.
    QCOMPARE(QDir(path(QStringLiteral("alfa-oy"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("lasku-1.") + suffix});
}

void tst_CliExport::scriptsOverTheirLimits_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("runaway");
    // Only the limit under test can stop the script: the other one is far
    // beyond what the script needs, however busy the machine.
    QTest::addColumn<QByteArray>("timeLimit");   // ms
    QTest::addColumn<QByteArray>("memoryLimit"); // MiB
    QTest::addColumn<QString>("message");

    const QString time = QStringLiteral("Skriptin suoritus keskeytettiin, koska se kesti yli 1500 millisekuntia. "
                                        "Tarkista, ettei skriptissä ole päättymätöntä silmukkaa.");
    const QString memory = QStringLiteral("Skriptin suoritus keskeytettiin, koska se tarvitsi muistia yli 32 Mt. "
                                          "Tarkista, ettei skripti kokoa kohtuuttoman suuria arvoja.");
    // An endless loop stops on the 1500 ms limit, and the expected message is the time one.
    QTest::newRow("endless loop") << QStringLiteral("sqlite") << QStringLiteral("for (;;) {}") << QByteArray("1500")
                                  << QByteArray("512") << time;
    QTest::newRow("endless loop, postgresql") << QStringLiteral("postgresql") << QStringLiteral("for (;;) {}")
                                              << QByteArray("1500") << QByteArray("512") << time;
    // A string that doubles each round stops on the 32 MiB limit, and the expected message is the
    // memory one.
    QTest::newRow("huge string") << QStringLiteral("sqlite") << QStringLiteral("var s = 'x'; for (;;) { s += s; }")
                                 << QByteArray("60000") << QByteArray("32") << memory;
}

// A stored layout that never ends, or grows without bound, on the first
// invoice: that file fails with the reason and is not written, and the
// same run goes on to write the next invoice.
void tst_CliExport::scriptsOverTheirLimits()
{
    QFETCH(QString, backend);
    QFETCH(QString, runaway);
    QFETCH(QByteArray, timeLimit);
    QFETCH(QByteArray, memoryLimit);
    QFETCH(QString, message);

    PrintScript script;
    script.type = QStringLiteral("invoice");
    script.name = QStringLiteral("Karkuri");
    // Invoice 2 skips the runaway code, so its PDF has two pages: "ALKU 2" before newPage and
    // "VALMIS 2" after it.
    script.sourceCode = QStringLiteral("function print() { setFont('Arial', 12, 'normal');"
                                       "  drawText(20, 20, 100, 0, 'ALKU ' + get('invoices/0/number')); newPage();"
                                       "  if (get('invoices/0/number') == 1) { %1 }"
                                       "  drawText(20, 20, 100, 0, 'VALMIS ' + get('invoices/0/number')); }")
                            .arg(runaway);
    CREATE_COMPANY(backend, {}, {script});

    // Set in this process, so they reach the child because run copies the current environment.
    TestEnvironment::ScopedEnvironmentVariable time("NORVELA_SCRIPT_TIME_LIMIT_MS", timeLimit);
    TestEnvironment::ScopedEnvironmentVariable memory("NORVELA_SCRIPT_MEMORY_LIMIT_MB", memoryLimit);
    const Result result = run({QStringLiteral("--export-invoices"), QStringLiteral("findByNumberRange=1-2"),
                               QStringLiteral("script=Karkuri"), QStringLiteral("filename=lasku-$i.pdf")});
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 2);
    // The record of invoice 1 carries its error, which begins with the row's message.
    const QByteArray failedStart = "  {\n    \"recordType\": \"file\",\n    \"filename\": \"lasku-1.pdf\",\n"
                                   "    \"invoiceId\": " + QByteArray::number(m_invoiceIds.at(0)) + ",\n"
                                   "    \"error\": \"" + message.toUtf8();
    QVERIFY2(result.output.contains(failedStart), result.output.constData());
    QVERIFY2(result.output.contains("\"filename\": \"lasku-2.pdf\",\n    \"invoiceId\": "
                                    + QByteArray::number(m_invoiceIds.at(1)) + "\n  }"),
             result.output.constData());
    // Nothing of the stopped file is left; the next one is whole.
    QVERIFY(!QFile::exists(path(QStringLiteral("lasku-1.pdf"))));
    // The pattern with Hidden also catches leftover partial files whose names start with lasku.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("lasku*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("lasku-2.pdf")});
    QCOMPARE(pdfInfo(QStringLiteral("lasku-2.pdf")).value(QStringLiteral("Pages")), QStringLiteral("2"));
    const QString text = pdfText(QStringLiteral("lasku-2.pdf"));
    QVERIFY2(text.contains(QStringLiteral("VALMIS 2")), qPrintable(text));
}

void tst_CliExport::scriptsFailingAfterPrint_data()
{
    // There is no backend column; each row runs on SQLite, which the test sets itself.
    QTest::addColumn<QString>("source");
    // A non-empty message is the start of the expected error text; "\\n" in these strings is the
    // JSON escape of a line break in the output.
    QTest::addColumn<QString>("message"); // empty: the file is written

    const QString notFormed = QStringLiteral("virheen tekstiä ei voitu muodostaa");
    QTest::newRow("toString that never returns")
        << QStringLiteral("function print() { throw { toString: function () { for (;;) {} } }; }") << notFormed;
    // The error's class name stays, and only the text after "Error: " is replaced.
    QTest::newRow("message getter that never returns")
        << QStringLiteral("function print() { var e = new Error('x');"
                          "  Object.defineProperty(e, 'message', { get: function () { for (;;) {} } }); throw e; }")
        << QStringLiteral("Error: ") + notFormed;
    // The stack is built again from the message and the frame, so the expected text runs on into
    // "at print (".
    QTest::newRow("stack getter that never returns")
        << QStringLiteral("function print() { var e = new Error('pino');"
                          "  Object.defineProperty(e, 'stack', { get: function () { for (;;) {} } }); throw e; }")
        << QStringLiteral("Error: ") + notFormed + QStringLiteral("\\n    at print (");
    QTest::newRow("name whose toString never returns")
        << QStringLiteral("function print() { var e = new Error('x'); e.name = { toString: function () { for (;;) {} } };"
                          "  throw e; }")
        << QStringLiteral("Error: ") + notFormed;
    // The error's own text, as its stack gives it.
    QTest::newRow("toString of the error's own")
        << QStringLiteral("function print() { var e = new Error('x');"
                          "  e.toString = function () { return 'Laskua ei voi tulostaa'; }; throw e; }")
        << QStringLiteral("Laskua ei voi tulostaa\\n    at print (");
    // The closing quote right after "Oma pino" shows that the error text is exactly the stack that
    // the script set.
    QTest::newRow("stack set by the script")
        << QStringLiteral("function print() { var e = new Error('x'); e.stack = 'Oma pino'; throw e; }")
        << QStringLiteral("Oma pino\"");
    // Texts past the output's bound below, made far within the limits (the
    // call's, and the second that the text of the error then has).
    QTest::newRow("long message")
        << QStringLiteral("function print() { throw new Error('x'.repeat(1 << 21)); }") << QStringLiteral("Error: xxxx");
    QTest::newRow("toString giving a long text")
        << QStringLiteral("function print() { throw { toString: function () { return 'y'.repeat(1 << 21); } }; }")
        << QStringLiteral("yyyy");
    // The finalizer runs after print has returned, and the empty message says that the file is
    // still written.
    QTest::newRow("finalizer that never returns")
        << QStringLiteral("function print() { drawText(10, 10, 100, 10, 'ok'); var o = {};"
                          "  Duktape.fin(o, function () { for (;;) {} }); }")
        << QString();
}

// What runs after print() has failed or returned (the text of what it
// threw, a finalizer) is within the limits too: the run ends soon after
// the time limit, with a short message and no file, or with its file.
void tst_CliExport::scriptsFailingAfterPrint()
{
    QFETCH(QString, source);
    QFETCH(QString, message);
    // CREATE_COMPANY reads a variable named backend, so this test, which has no backend column,
    // declares one.
    const QString backend = QStringLiteral("sqlite");

    PrintScript script;
    script.type = QStringLiteral("invoice");
    script.name = QStringLiteral("Karkuri");
    script.sourceCode = source;
    CREATE_COMPANY(backend, {}, {script});

    TestEnvironment::ScopedEnvironmentVariable time("NORVELA_SCRIPT_TIME_LIMIT_MS", "1500");
    TestEnvironment::ScopedEnvironmentVariable memory("NORVELA_SCRIPT_MEMORY_LIMIT_MB", "32");
    // Times the whole run, start-up and database opening included.
    QElapsedTimer timer;
    timer.start();
    const Result result = run({QStringLiteral("--export-invoices"),
                               QStringLiteral("findByInvoiceId=%1").arg(m_invoiceIds.at(0)),
                               QStringLiteral("format=pdf"), QStringLiteral("script=Karkuri"),
                               QStringLiteral("filename=x.pdf")});
    // The time limit, the two parts of the error text, and room for a busy machine.
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    // 1024 * 1024 bytes; the rows with texts of 2097152 characters pass only if the output
    // shortens them.
    QVERIFY2(result.output.size() < 1024 * 1024, qPrintable(QString::number(result.output.size())));
    // An empty message is the finalizer row, whose PDF must be written with exit code 0.
    if (message.isEmpty()) {
        QCOMPARE(result.exitCode, 0);
        QVERIFY(readFile(QStringLiteral("x.pdf")).startsWith("%PDF"));
        return;
    }
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.output.contains("\"error\": \"" + message.toUtf8()), result.output.left(2000).constData());
    // A failed script leaves no x.pdf behind.
    QVERIFY(!QFile::exists(path(QStringLiteral("x.pdf"))));
}

void tst_CliExport::listPdfs_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // One list command with its default file name, the PDF title, and a text that must appear on
    // the page.
    struct List
    {
        const char *command;
        const char *fileName;
        const char *title;
        const char *text;
    };
    const List lists[] = {
        {"--export-invoice-list", "laskuluettelo.pdf", "Laskuluettelo", "Aatami Tmi"},
        {"--export-customer-list", "asiakasluettelo.pdf", "Asiakasluettelo", "Aatami Tmi"},
        {"--export-product-list", "tuoteluettelo.pdf", "Tuoteluettelo", "Asennustyö"},
        {"--export-payment-list", "suorituspaivakirja.pdf", "Suorituspäiväkirja", "Alfa Oy"},
    };
    // Four lists, two orientations and two backends, with landscape on SQLite only, give 12 rows.
    for (const List &list : lists) {
        for (bool landscape : {false, true}) {
            for (const char *backend : {"sqlite", "postgresql"}) {
                if (landscape && qstrcmp(backend, "postgresql") == 0)
                    continue;
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                             .arg(QLatin1String(list.command), QLatin1String(backend),
                                                  landscape ? QStringLiteral("landscape")
                                                            : QStringLiteral("portrait"))))
                    << QString::fromLatin1(backend) << QStringList{QString::fromLatin1(list.command)}
                    << landscape << QString::fromLatin1(list.fileName) << QString::fromUtf8(list.title)
                    << QString::fromUtf8(list.text);
            }
        }
    }
    // A list is never Finvoice, whatever its name ends in; the folder is
    // written as given.
    QTest::newRow("--export-product-list, a PDF named .xml")
        << QStringLiteral("sqlite")
        << QStringList{QStringLiteral("--export-product-list"), QStringLiteral("filename=tuotteet.xml")} << false
        << QStringLiteral("tuotteet.xml") << QStringLiteral("Tuoteluettelo") << QStringLiteral("Tarvike");
    // format=PDF wins over the .csv ending; the row gives landscape itself, and its column says to
    // expect it.
    QTest::newRow("--export-invoice-list, into a folder, format named")
        << QStringLiteral("sqlite")
        << QStringList{QStringLiteral("--export-invoice-list"), QStringLiteral("format=PDF"),
                       QStringLiteral("filename=") + QStringLiteral("alikansio/lista.csv"), QStringLiteral("landscape")}
        << true << QStringLiteral("alikansio/lista.csv") << QStringLiteral("Laskuluettelo")
        << QStringLiteral("Alfa Oy");
}

void tst_CliExport::listPdfs()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, arguments);
    QFETCH(bool, landscape);
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QFETCH(QString, text);
    CREATE_COMPANY(backend);
    // Made for the row that writes into alikansio; the other rows leave it empty.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("alikansio")));

    // Adds landscape only when the row's arguments lack it, so it is not given twice.
    if (landscape && !arguments.contains(QStringLiteral("landscape")))
        arguments.append(QStringLiteral("landscape"));
    const Result result = run(arguments);
    QCOMPARE(result.output, fileResponse({{fileName, -1}}));
    QCOMPARE(result.exitCode, 0);
    QVERIFY(readFile(fileName).startsWith("%PDF"));
    const QMap<QString, QString> info = pdfInfo(fileName);
    // Landscape swaps the width and height: 842 x 595 points.
    QCOMPARE(info.value(QStringLiteral("Page size")),
             landscape ? QStringLiteral("842 x 595 pts (A4)") : QStringLiteral("595 x 842 pts (A4)"));
    QCOMPARE(info.value(QStringLiteral("Title")), title);
    QCOMPARE(info.value(QStringLiteral("Creator")), QStringLiteral("Norvela 1.26.2"));
    const QString pdf = pdfText(fileName);
    QVERIFY2(pdf.contains(text), qPrintable(pdf));
}

void tst_CliExport::invoiceListColumns_data()
{
    // No backend column; SQLite only, as set in the test.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");

    // Headings of the invoice list script.
    const QString balance = QStringLiteral("Avoin saldo");
    const QString vatExcluded = QStringLiteral("Veroton");
    const QString dueDate = QStringLiteral("Eräpäivä");
    QTest::newRow("default: all but the balance") << QStringList() << QStringList{vatExcluded, dueDate}
                                                 << QStringList{balance};
    // "number,,balance,nonexistent": the empty and the unknown names are dropped, which leaves
    // number and balance. The test checks the balance heading only.
    QTest::newRow("chosen, unknown and empty names dropped")
        << QStringList{QStringLiteral("columns=number,,balance,nonexistent")} << QStringList{balance}
        << QStringList{vatExcluded, dueDate};
    // The two keys add up to number and due date, so the due-date heading shows and the balance
    // stays hidden.
    QTest::newRow("a second columns key adds")
        << QStringList{QStringLiteral("columns=number"), QStringLiteral("columns=dueDate")}
        << QStringList{dueDate} << QStringList{vatExcluded, balance};
}

void tst_CliExport::invoiceListColumns()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    const QString backend = QStringLiteral("sqlite");
    CREATE_COMPANY(backend);

    const Result result = run(QStringList{QStringLiteral("--export-invoice-list")} + arguments);
    QCOMPARE(result.exitCode, 0);
    // The default name of the invoice list PDF.
    const QString pdf = pdfText(QStringLiteral("laskuluettelo.pdf"));
    for (const QString &heading : shown)
        QVERIFY2(pdf.contains(heading), qPrintable(heading + QLatin1Char('\n') + pdf));
    for (const QString &heading : hidden)
        QVERIFY2(!pdf.contains(heading), qPrintable(heading + QLatin1Char('\n') + pdf));
}

void tst_CliExport::listCsv_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("fileName");
    // Texts that the file holds in this order, each at the start of a field.
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("absent");

    // Sorted by name, Aatami comes before Alfa and Alfa before Beta. ",42," is the reference of
    // invoice 4, which the range 1-3 leaves out.
    QTest::newRow("invoice list by customer name")
        << QStringLiteral("sqlite")
        << QStringList{QStringLiteral("--export-invoice-list"), QStringLiteral("sort=customerName"),
                       QStringLiteral("format=csv"), QStringLiteral("findByNumberRange=1-3")}
        << QStringLiteral("laskuluettelo.csv")
        << QStringList{QStringLiteral("\"Aatami Tmi\""), QStringLiteral("\"Alfa Oy\""), QStringLiteral("\"Beta Ky\"")}
        << QStringList{QStringLiteral(",42,")};
    // The lowercase search "aatami" still finds Aatami Tmi, and the other customers must not
    // appear.
    QTest::newRow("invoice list, one customer, semicolon, postgresql")
        << QStringLiteral("postgresql")
        << QStringList{QStringLiteral("--export-invoice-list"), QStringLiteral("findByCustomerName=aatami"),
                       QStringLiteral("filename=lista.csv"), QStringLiteral("csvDelimiter=;")}
        << QStringLiteral("lista.csv") << QStringList{QStringLiteral(";\"Aatami Tmi\";")}
        << QStringList{QStringLiteral("Alfa Oy"), QStringLiteral("Beta Ky")};
    QTest::newRow("customer list by name, deleted ones left out")
        << QStringLiteral("sqlite")
        << QStringList{QStringLiteral("--export-customer-list"), QStringLiteral("sort=name"),
                       QStringLiteral("filename=asiakkaat.csv")}
        << QStringLiteral("asiakkaat.csv") << QStringList{QStringLiteral("Aatami Tmi"), QStringLiteral("Alfa Oy")}
        << QStringList{QStringLiteral("Beta Ky")};
    // By number: Alfa Oy (1) comes before Aatami Tmi (3), and the deleted Beta Ky (2) is left out.
    QTest::newRow("customer list by number")
        << QStringLiteral("sqlite")
        << QStringList{QStringLiteral("--export-customer-list"), QStringLiteral("sort=number"),
                       QStringLiteral("format=csv")}
        << QStringLiteral("asiakasluettelo.csv") << QStringList{QStringLiteral("Alfa Oy"), QStringLiteral("Aatami Tmi")}
        << QStringList{QStringLiteral("Beta Ky")};
    // "P1," before "P2," shows that the sort is by number and not by the saving order, which was
    // P2 and then P1.
    QTest::newRow("product list by number")
        << QStringLiteral("sqlite")
        << QStringList{QStringLiteral("--export-product-list"), QStringLiteral("sort=number"),
                       QStringLiteral("format=csv")}
        << QStringLiteral("tuoteluettelo.csv") << QStringList{QStringLiteral("P1,"), QStringLiteral("P2,")}
        << QStringList();
    QTest::newRow("product list by name")
        << QStringLiteral("sqlite")
        << QStringList{QStringLiteral("--export-product-list"), QStringLiteral("sort=name"),
                       QStringLiteral("format=csv")}
        << QStringLiteral("tuoteluettelo.csv") << QStringList{QStringLiteral("P2,"), QStringLiteral("P1,")}
        << QStringList();
    // The only payment belongs to the invoice of Alfa Oy, so Aatami Tmi must not appear.
    QTest::newRow("payment list of a bank account, postgresql")
        << QStringLiteral("postgresql")
        << QStringList{QStringLiteral("--export-payment-list"), QStringLiteral("findByBankAccountName=pankki"),
                       QStringLiteral("sort=paymentDate"), QStringLiteral("filename=suoritukset.csv")}
        << QStringLiteral("suoritukset.csv") << QStringList{QStringLiteral("Alfa Oy")}
        << QStringList{QStringLiteral("Aatami Tmi")};
}

void tst_CliExport::listCsv()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, arguments);
    QFETCH(QString, fileName);
    QFETCH(QStringList, order);
    QFETCH(QStringList, absent);
    CREATE_COMPANY(backend);

    const Result result = run(arguments);
    QCOMPARE(result.output, fileResponse({{fileName, -1}}));
    QCOMPARE(result.exitCode, 0);
    const QString csv = QString::fromUtf8(readFile(fileName));
    // Each search starts after the previous match. With the order Aatami, Alfa, Beta, a file
    // holding Alfa first fails at Aatami's successor.
    int position = 0;
    for (const QString &text : order) {
        const int found = csv.indexOf(text, position);
        QVERIFY2(found >= 0, qPrintable(text + QLatin1Char('\n') + csv));
        position = found + text.size();
    }
    for (const QString &text : absent)
        QVERIFY2(!csv.contains(text), qPrintable(text + QLatin1Char('\n') + csv));
}

void tst_CliExport::errors_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The exit code of the row: 1 for unknown names and bad parameters, 3 for bad values, 2 for
    // files that cannot be written.
    QTest::addColumn<int>("exitCode");

    const QString sqlite = QStringLiteral("sqlite");
    QTest::newRow("no stored script of that name")
        << sqlite << QStringList{QStringLiteral("--export-invoices"), QStringLiteral("script=X")}
        << QStringLiteral("export-invoices: Laskupohjaa ei löytynyt nimellä X") << 1;
    // Verkkolasku exists but with the type finvoice, so the invoice-layout search does not find
    // it.
    QTest::newRow("a stored script of another type is not an invoice layout")
        << sqlite << QStringList{QStringLiteral("--export-invoices"), QStringLiteral("script=Verkkolasku")}
        << QStringLiteral("export-invoices: Laskupohjaa ei löytynyt nimellä Verkkolasku") << 1;
    // The stored name is Rikki, so "rikki" does not match.
    QTest::newRow("script names are compared in full case")
        << sqlite << QStringList{QStringLiteral("--export-invoices"), QStringLiteral("script=rikki")}
        << QStringLiteral("export-invoices: Laskupohjaa ei löytynyt nimellä rikki") << 1;
    QTest::newRow("a bad format") << sqlite
                                  << QStringList{QStringLiteral("--export-invoices"), QStringLiteral("format=docx")}
                                  << QStringLiteral("export-invoices: Virheellinen tulosteen tallennusmuoto: format=docx")
                                  << 3;
    QTest::newRow("no Finvoice list")
        << sqlite << QStringList{QStringLiteral("--export-product-list"), QStringLiteral("format=finvoice")}
        << QStringLiteral("export-product-list: Virheellinen tulosteen tallennusmuoto: format=finvoice") << 3;
    QTest::newRow("a two-character delimiter")
        << sqlite << QStringList{QStringLiteral("--export-invoice-list"), QStringLiteral("csvDelimiter=;;")}
        << QStringLiteral("export-invoice-list: CSV-erottimen on oltava yhden merkin pituinen: csvDelimiter=;;")
        << 3;
    QTest::newRow("an empty delimiter")
        << sqlite << QStringList{QStringLiteral("--export-invoices"), QStringLiteral("csvDelimiter=")}
        << QStringLiteral("export-invoices: CSV-erottimen on oltava yhden merkin pituinen: csvDelimiter=") << 3;
    QTest::newRow("no columns in the customer list")
        << sqlite << QStringList{QStringLiteral("--export-customer-list"), QStringLiteral("columns=name")}
        << QStringLiteral("export-customer-list: Virheellinen parametri: columns") << 1;
    QTest::newRow("no search in the product list")
        << sqlite << QStringList{QStringLiteral("--export-product-list"), QStringLiteral("findByNumber=1")}
        << QStringLiteral("export-product-list: Virheellinen parametri: findByNumber") << 1;
    QTest::newRow("no payment search in the invoice list")
        << sqlite
        << QStringList{QStringLiteral("--export-invoice-list"), QStringLiteral("findByBankAccountId=1")}
        << QStringLiteral("export-invoice-list: Virheellinen parametri: findByBankAccountId") << 1;
    QTest::newRow("no landscape in the invoice export")
        << sqlite << QStringList{QStringLiteral("--export-invoices"), QStringLiteral("landscape")}
        << QStringLiteral("export-invoices: Virheellinen parametri: landscape") << 1;
    QTest::newRow("a bad search value")
        << sqlite << QStringList{QStringLiteral("--export-payment-list"), QStringLiteral("findByDate=1.3.2024")}
        << QStringLiteral("export-payment-list: Virheellinen päivämäärä: findByDate=1.3.2024") << 3;
    // The folder puuttuu is never made, so the write fails with the system's text.
    QTest::newRow("a list file that cannot be written")
        << sqlite
        << QStringList{QStringLiteral("--export-customer-list"), QStringLiteral("filename=puuttuu/lista.pdf")}
        << QString() << 2;
    QTest::newRow("a list CSV that cannot be written")
        << sqlite
        << QStringList{QStringLiteral("--export-product-list"), QStringLiteral("filename=puuttuu/lista.csv")}
        << QString() << 2;
    QTest::newRow("an invoice CSV that cannot be written")
        << sqlite << QStringList{QStringLiteral("--export-invoices"), QStringLiteral("filename=puuttuu/l.csv")}
        << QString() << 2;
    // Rikki's source has an unclosed function, so loading it fails with the engine's text.
    QTest::newRow("a stored script that does not load")
        << sqlite << QStringList{QStringLiteral("--export-invoices"), QStringLiteral("script=Rikki")}
        << QString() << 1;
    QTest::newRow("a bad format, postgresql")
        << QStringLiteral("postgresql")
        << QStringList{QStringLiteral("--export-invoices"), QStringLiteral("format=docx")}
        << QStringLiteral("export-invoices: Virheellinen tulosteen tallennusmuoto: format=docx") << 3;
}

// The ERROR response is the only answer, the line stops and no file is
// written. An empty message stands for the engine's or the system's own
// text, which only has to be there.
void tst_CliExport::errors()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(int, exitCode);

    PrintScript broken;
    broken.type = QStringLiteral("invoice");
    broken.name = QStringLiteral("Rikki");
    // An unclosed function body, which does not load.
    broken.sourceCode = QStringLiteral("function print() {");
    PrintScript finvoice;
    // A script of another type with a name that does exist, used by the row about script types.
    finvoice.type = QStringLiteral("finvoice");
    finvoice.name = QStringLiteral("Verkkolasku");
    finvoice.sourceCode = QStringLiteral("function write() {}");
    CREATE_COMPANY(backend, {}, {broken, finvoice});
    // The run's own files (the log, the password store beside the settings)
    // are no export files.
    const auto entries = [this]() {
        // Hidden entries are listed too, so a leftover partial file would show in the comparison.
        QStringList names = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        names.removeAll(QStringLiteral("Norvela.log"));
        names.removeAll(QStringLiteral("norvela.conf.passwords"));
        return names;
    };
    // Taken after the company is made, so that only entries added by the run count.
    const QStringList before = entries();

    // --find-customers after the failing command shows that the line stops, with one response
    // only.
    const Result result = run(arguments + QStringList{QStringLiteral("--find-customers")});
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    if (message.isEmpty()) {
        // mid(2) drops the leading dashes, so "--export-invoices" gives "export-invoices: ".
        const QByteArray start = "{ \"status\": \"ERROR\", \"message\": \"" + arguments.first().mid(2).toUtf8() + ": ";
        QVERIFY2(result.output.startsWith(start), result.output.constData());
        QVERIFY2(result.output.endsWith("\"\n}\n\n"), result.output.constData());
        // More than five bytes past the fixed start, so the message carries some text of its own.
        QVERIFY2(result.output.size() > start.size() + 5, result.output.constData());
        // Exactly one "status" key, meaning a single response.
        QCOMPARE(result.output.count("\"status\""), 1);
    } else {
        QCOMPARE(result.output, errorResponse(message));
    }
    QCOMPARE(result.exitCode, exitCode);
    // No new file or folder, including partial ones.
    QCOMPARE(entries(), before);
}

// Builds a main with QCoreApplication, since the test needs no GUI.
QTEST_GUILESS_MAIN(tst_CliExport)
#include "tst_cliexport.moc"
