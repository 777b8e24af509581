#include "tests/cli/support/companydatabases.h"
#include "tests/support/filestate.h"
#include "tests/support/testenvironment.h"

#include "db/database.h"

#include <QtTest>

#include <QLoggingCategory>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>

// norvela-cli run as processes where things go wrong: two programs writing
// one company database at once, a full disk under every export, hostile
// values and hand-edited settings files.
class tst_CliReliability : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void concurrentInvoiceNumbers_data();
    void concurrentInvoiceNumbers();
    void concurrentRowsOfOneInvoice_data();
    void concurrentRowsOfOneInvoice();
    void invoiceNumberInUse_data();
    void invoiceNumberInUse();
    void negativeLookups_data();
    void negativeLookups();
    void refusedValues_data();
    void refusedValues();
    void carriageReturnIsKept_data();
    void carriageReturnIsKept();
    void exportsOnFullDisk_data();
    void exportsOnFullDisk();
    void exportDoesNotFollowLink();
    void emptyFolderElement();
    void csvDelimiter_data();
    void csvDelimiter();
    void settingsFileUnchanged_data();
    void settingsFileUnchanged();
    void unreadableSettingsFile_data();
    void unreadableSettingsFile();
    void settingsPathNotAFile();

private:
    struct Result
    {
        QProcess::ExitStatus exitStatus = QProcess::CrashExit;
        int exitCode = -1;
        QByteArray output;
        QByteArray error;
    };

    void addBackendColumn();
    // A company with a customer (without a town), a product, a bank account
    // and one invoice with a row and a payment.
    void createCompany(const QString &backend);
    QProcessEnvironment environment() const;
    QProcess *start(const QStringList &arguments, const QString &workingFolder = QString());
    // Two programs at once, each given the whole input: both answer every
    // command with OK.
    void runTwoPrograms(const QByteArray &input, int commands);
    Result finish(QProcess *process, const QByteArray &input);
    Result run(const QStringList &arguments, const QByteArray &input = QByteArray());
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // A connection of the test's own to the company database.
    QSqlDatabase connection();
    static QByteArray readFile(const QString &fileName);
    static QByteArray errorResponse(const QString &message);
    // Enough records that every list's CSV file outgrows 512 bytes.
    void addRecords();

    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir m_runtimeDir;
    QString m_settingsPath;
    QString m_backend;
    QString m_postgreSQLDatabase;
    // A small file system (tmpfs) on a folder of the test.
    std::unique_ptr<SmallDisk> m_smallDisk;
    std::unique_ptr<Database> m_database;
};

#define CREATE_COMPANY(backend)                                                        \
    do {                                                                               \
        if ((backend) == QLatin1String("postgresql"))                                  \
            REQUIRE_POSTGRESQL();                                                      \
        createCompany(backend);                                                        \
        if (QTest::currentTestFailed())                                                \
            return;                                                                    \
    } while (false)

#define RUN_TWO_PROGRAMS(input, commands)                                              \
    do {                                                                               \
        runTwoPrograms(input, commands);                                               \
        if (QTest::currentTestFailed())                                                \
            return;                                                                    \
    } while (false)

void tst_CliReliability::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    QVERIFY(QFile::setPermissions(m_runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ExeOwner));
}

void tst_CliReliability::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settingsPath = path(QStringLiteral("norvela.conf"));
}

void tst_CliReliability::cleanup()
{
    if (m_database) {
        m_database->close();
        m_database.reset();
    }
    if (!m_postgreSQLDatabase.isEmpty())
        TestEnvironment::dropPostgreSQLDatabase(m_postgreSQLDatabase);
    m_postgreSQLDatabase.clear();
    m_smallDisk.reset();
}

void tst_CliReliability::addBackendColumn()
{
    QTest::addColumn<QString>("backend");
}

QProcessEnvironment tst_CliReliability::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir->path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    return environment;
}

QProcess *tst_CliReliability::start(const QStringList &arguments, const QString &workingFolder)
{
    auto *process = new QProcess(this);
    process->setProcessEnvironment(environment());
    process->setWorkingDirectory(workingFolder.isEmpty() ? m_dir->path() : workingFolder);
    process->start(QStringLiteral(NORVELA_CLI_PATH), arguments);
    return process;
}

tst_CliReliability::Result tst_CliReliability::finish(QProcess *process, const QByteArray &input)
{
    Result result;
    if (process->waitForStarted(30000)) {
        process->write(input);
        process->closeWriteChannel();
        if (process->waitForFinished(300000)) {
            result.exitStatus = process->exitStatus();
            result.exitCode = process->exitCode();
            result.output = process->readAllStandardOutput();
            result.error = process->readAllStandardError();
        } else {
            process->kill();
            process->waitForFinished();
        }
    }
    delete process;
    return result;
}

tst_CliReliability::Result tst_CliReliability::run(const QStringList &arguments, const QByteArray &input)
{
    return finish(start(QStringList{QStringLiteral("-c"), m_settingsPath} + arguments), input);
}

QByteArray tst_CliReliability::readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray tst_CliReliability::errorResponse(const QString &message)
{
    return "{ \"status\": \"ERROR\", \"message\": \"" + message.toUtf8() + "\"\n}\n\n";
}

void tst_CliReliability::createCompany(const QString &backend)
{
    m_backend = backend;
    CompanyDatabases::Entry entry;
    if (backend == QLatin1String("postgresql")) {
        m_postgreSQLDatabase = TestEnvironment::uniqueDatabaseName(QStringLiteral("clireliability"));
        entry = CompanyDatabases::postgreSQLEntry(1, m_postgreSQLDatabase);
    } else {
        entry = CompanyDatabases::sqliteEntry(1, path(QStringLiteral("yritys.sqlite")));
    }
    QString error;
    QVERIFY2(CompanyDatabases::create(entry, &error), qPrintable(error));
    CompanyDatabases::writeSettings(m_settingsPath, {entry}, 1);

    const Result result = run({}, "--add-customer name=\"Asiakas Oy\" streetName=\"Katu 1\" postCode=00100\n"
                                  "--add-product number=T1 name=Tuote amountVatIncluded=12,40 vatRate=24\n"
                                  "--add-bank-account name=Tili iban=FI2112345600000785 bic=NDEAFIHH\n"
                                  "--add-invoice findCustomerById=@ paymentTerms=\"14 pv\"\n"
                                  "--add-invoice-item findInvoiceById=@ findProductById=@ quantity=2\n"
                                  "--add-payment findInvoiceById=@ findBankAccountById=@ amount=10\n");
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(!result.output.contains("ERROR"), result.output.constData());
}

QSqlDatabase tst_CliReliability::connection()
{
    if (!m_database) {
        const CompanyDatabases::Entry entry
            = m_backend == QLatin1String("postgresql")
                  ? CompanyDatabases::postgreSQLEntry(1, m_postgreSQLDatabase)
                  : CompanyDatabases::sqliteEntry(1, path(QStringLiteral("yritys.sqlite")));
        QString error;
        m_database.reset(CompanyDatabases::open(entry, m_dir->path(), &error));
        if (!m_database)
            qWarning("%s", qPrintable(error));
    }
    return m_database ? QSqlDatabase::database(m_database->connectionName()) : QSqlDatabase();
}

void tst_CliReliability::addRecords()
{
    QByteArray input;
    for (int i = 0; i < 20; ++i) {
        input += QStringLiteral("--add-customer name=\"Asiakas numero %1 pitkällä nimellä Oy\" townName=Tampere\n"
                                "--add-product number=P%1 name=\"Tuote numero %1 pitkällä nimellä\" "
                                "amountVatIncluded=1\n"
                                "--add-invoice findCustomerById=@\n"
                                "--add-invoice-item findInvoiceById=@ findProductById=@ quantity=1\n"
                                "--add-payment findInvoiceById=@ findBankAccountById=1 amount=1\n")
                     .arg(i)
                     .toUtf8();
    }
    const Result result = run({}, input);
    QCOMPARE(result.exitCode, 0);
}

void tst_CliReliability::runTwoPrograms(const QByteArray &input, int commands)
{
    QProcess *first = start({QStringLiteral("-c"), m_settingsPath});
    QProcess *second = start({QStringLiteral("-c"), m_settingsPath});
    QVERIFY(first->waitForStarted(30000));
    QVERIFY(second->waitForStarted(30000));
    // Both write their commands before either is waited for.
    first->write(input);
    second->write(input);
    const Result firstResult = finish(first, QByteArray());
    const Result secondResult = finish(second, QByteArray());

    for (const Result &result : {firstResult, secondResult}) {
        QCOMPARE(result.exitStatus, QProcess::NormalExit);
        QVERIFY2(!result.output.contains("\"ERROR\""),
                 result.output.mid(result.output.indexOf("\"ERROR\"") - 20, 300).constData());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.output.count("\"status\": \"OK\""), commands);
    }
}

void tst_CliReliability::concurrentInvoiceNumbers_data()
{
    addBackendColumn();
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

void tst_CliReliability::concurrentInvoiceNumbers()
{
    QFETCH(QString, backend);
    CREATE_COMPANY(backend);

    const int perProgram = 500;
    QByteArray input;
    for (int i = 0; i < perProgram; ++i)
        input += "--add-invoice findCustomerById=1\n";
    RUN_TWO_PROGRAMS(input, perProgram);

    QSqlDatabase db = connection();
    QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("SELECT number, reference_number FROM invoice")));
    QSet<int> numbers;
    QSet<QString> referenceNumbers;
    int count = 0;
    while (query.next()) {
        ++count;
        numbers.insert(query.value(0).toInt());
        referenceNumbers.insert(query.value(1).toString());
    }
    // The company's own invoice and the thousand new ones.
    QCOMPARE(count, 2 * perProgram + 1);
    QCOMPARE(numbers.size(), count);
    QCOMPARE(referenceNumbers.size(), count);
    QCOMPARE(*std::max_element(numbers.cbegin(), numbers.cend()), count);
}

void tst_CliReliability::concurrentRowsOfOneInvoice_data()
{
    addBackendColumn();
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

// Two programs adding rows to one invoice at once: each row gets a row
// number of its own after the invoice's highest, and the invoice's amounts
// count every row.
void tst_CliReliability::concurrentRowsOfOneInvoice()
{
    QFETCH(QString, backend);
    CREATE_COMPANY(backend);

    const int perProgram = 300;
    QByteArray input;
    for (int i = 0; i < perProgram; ++i)
        input += "--add-invoice-item findInvoiceByNumber=1 findProductByNumber=T1 quantity=1\n";
    RUN_TWO_PROGRAMS(input, perProgram);

    QSqlQuery query(connection());
    QVERIFY(query.exec(QStringLiteral("SELECT r.row_number FROM invoice_item r INNER JOIN invoice i ON "
                                      "i.id = r.invoice_id WHERE i.number = 1 ORDER BY r.row_number")));
    QList<int> rowNumbers;
    while (query.next())
        rowNumbers << query.value(0).toInt();
    QList<int> expected;
    for (int number = 0; number <= 2 * perProgram; ++number)
        expected << number;
    QCOMPARE(rowNumbers, expected);
    QVERIFY(query.exec(QStringLiteral("SELECT total_amount, balance FROM invoice WHERE number = 1")));
    QVERIFY(query.next());
    // The company's own row of two and the new rows of one at 12,40; its payment of 10.
    const int total = 2 * 1240 + 2 * perProgram * 1240;
    QCOMPARE(query.value(0).toInt(), total);
    QCOMPARE(query.value(1).toInt(), total - 1000);
}

void tst_CliReliability::invoiceNumberInUse_data()
{
    addBackendColumn();
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

void tst_CliReliability::invoiceNumberInUse()
{
    QFETCH(QString, backend);
    CREATE_COMPANY(backend);

    Result result = run({QStringLiteral("--add-invoice"), QStringLiteral("findCustomerById=1"),
                         QStringLiteral("number=1")});
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.output, errorResponse(QStringLiteral("add-invoice: Laskun numero 1 on jo käytössä")));

    result = run({QStringLiteral("--add-invoice"), QStringLiteral("findCustomerById=1"),
                  QStringLiteral("number=7")});
    QCOMPARE(result.exitCode, 0);
    // Another invoice may not take it by an edit either; its own number it keeps.
    result = run({QStringLiteral("--edit-invoice"), QStringLiteral("findByNumber=1"),
                   QStringLiteral("findCustomerById=1"), QStringLiteral("number=7")});
    QCOMPARE(result.output, errorResponse(QStringLiteral("edit-invoice: Laskun numero 7 on jo käytössä")));
    result = run({QStringLiteral("--edit-invoice"), QStringLiteral("findByNumber=7"),
                  QStringLiteral("findCustomerById=1"), QStringLiteral("number=7"),
                  QStringLiteral("delivery=Nouto")});
    QCOMPARE(result.exitCode, 0);

    QSqlQuery query(connection());
    QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM invoice")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 2);
}

void tst_CliReliability::negativeLookups_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode");
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QByteArray prefix = QByteArray(backend) + ": ";
        QTest::newRow((prefix + "edit by id").constData())
            << backend << "--edit-invoice findByInvoiceId=-5 findCustomerById=1 delivery=X"
            << "edit-invoice: Laskua ei löytynyt tunnisteella -5" << 3;
        QTest::newRow((prefix + "edit by number").constData())
            << backend << "--edit-invoice findByNumber=-1 findCustomerById=1 delivery=X"
            << "edit-invoice: Laskua ei löytynyt numerolla -1" << 3;
        QTest::newRow((prefix + "row by invoice id").constData())
            << backend << "--add-invoice-item findInvoiceById=-1 findProductById=1"
            << "add-invoice-item: Laskua ei löytynyt tunnisteella -1" << 3;
        // A new row's invoice is looked for by the save itself; its failure
        // still comes before those of the keys after it.
        QTest::newRow((prefix + "row by a missing invoice id").constData())
            << backend << "--add-invoice-item findInvoiceById=999 findProductById=1 quantity=1"
            << "add-invoice-item: Laskua ei löytynyt tunnisteella 999" << 3;
        QTest::newRow((prefix + "row by a missing invoice id and product").constData())
            << backend << "--add-invoice-item findInvoiceById=999 findProductByNumber=EI"
            << "add-invoice-item: Laskua ei löytynyt tunnisteella 999" << 3;
        QTest::newRow((prefix + "row by a missing invoice id, then another invoice").constData())
            << backend << "--add-invoice-item findInvoiceById=999 findInvoiceByNumber=1 findProductById=1"
            << "add-invoice-item: Laskua ei löytynyt tunnisteella 999" << 3;
        QTest::newRow((prefix + "row by a missing invoice id without product").constData())
            << backend << "--add-invoice-item findInvoiceById=999 quantity=1"
            << "add-invoice-item: Laskua ei löytynyt tunnisteella 999" << 3;
        QTest::newRow((prefix + "payment by invoice number").constData())
            << backend << "--add-payment findInvoiceByNumber=-1 amount=5"
            << "add-payment: Laskua ei löytynyt numerolla -1" << 3;
        QTest::newRow((prefix + "removal by id").constData())
            << backend << "--remove-invoices findByInvoiceId=-1" << "remove-invoices: Virheellinen luku: findByInvoiceId=-1"
            << 3;
        QTest::newRow((prefix + "payment removal by bank account").constData())
            << backend << "--remove-payments findByBankAccountId=-2"
            << "remove-payments: Virheellinen luku: findByBankAccountId=-2" << 3;
        QTest::newRow((prefix + "customer removal by id").constData())
            << backend << "--remove-customers findByCustomerId=-1"
            << "remove-customers: Virheellinen luku: findByCustomerId=-1" << 3;
        QTest::newRow((prefix + "product removal by id").constData())
            << backend << "--remove-products findByProductId=-1"
            << "remove-products: Virheellinen luku: findByProductId=-1" << 3;
    }
}

void tst_CliReliability::negativeLookups()
{
    QFETCH(QString, backend);
    QFETCH(QString, command);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    CREATE_COMPANY(backend);

    const Result result = run({}, command.toUtf8() + '\n');
    QCOMPARE(result.output, errorResponse(message));
    QCOMPARE(result.exitCode, exitCode);

    // Nothing was changed or removed.
    QSqlQuery query(connection());
    QVERIFY(query.exec(QStringLiteral("SELECT i.delivery, (SELECT count(*) FROM invoice_item), "
                                      "(SELECT count(*) FROM payment), (SELECT count(*) FROM product), "
                                      "(SELECT count(*) FROM customer WHERE deleted = %1) FROM invoice i")
                           .arg(backend == QLatin1String("sqlite") ? QStringLiteral("0")
                                                                    : QStringLiteral("false"))));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QString());
    QCOMPARE(query.value(1).toInt(), 1);
    QCOMPARE(query.value(2).toInt(), 1);
    QCOMPARE(query.value(3).toInt(), 2);
    QCOMPARE(query.value(4).toInt(), 1);
    QVERIFY(!query.next());
}

void tst_CliReliability::refusedValues_data()
{
    addBackendColumn();
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("message");
    for (const char *backend : {"sqlite", "postgresql"}) {
        const QByteArray prefix = QByteArray(backend) + ": ";
        QTest::newRow((prefix + "due date past the last date").constData())
            << backend << QByteArray("--add-invoice findCustomerById=1 date=9999-12-31 paymentTerms=\"14 pv\"")
            << "add-invoice: Eräpäivä on myöhäisempi kuin suurin tallennettava päivämäärä 9999-12-31";
        QTest::newRow((prefix + "due date past the last date by an edit").constData())
            << backend << QByteArray("--edit-invoice findByNumber=1 date=9999-12-30")
            << "edit-invoice: Eräpäivä on myöhäisempi kuin suurin tallennettava päivämäärä 9999-12-31";
        QTest::newRow((prefix + "NUL in a name").constData())
            << backend << QByteArray("--add-customer name=A") + '\0' + "B"
            << "add-customer: Virheellinen arvo: name sisältää NUL-merkin";
        QTest::newRow((prefix + "NUL in an invoice text").constData())
            << backend << QByteArray("--edit-invoice findByNumber=1 delivery=\"x") + '\0' + "\""
            << "edit-invoice: Virheellinen arvo: delivery sisältää NUL-merkin";
        QTest::newRow((prefix + "unknown invoice type").constData())
            << backend << QByteArray("--add-invoice findCustomerById=1 type=4")
            << "add-invoice: Virheellinen laskun tyyppi: type=4";
        QTest::newRow((prefix + "negative invoice type").constData())
            << backend << QByteArray("--add-invoice findCustomerById=1 type=-1")
            << "add-invoice: Virheellinen laskun tyyppi: type=-1";
    }
}

void tst_CliReliability::refusedValues()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, command);
    QFETCH(QString, message);
    CREATE_COMPANY(backend);

    const Result result = run({}, command + '\n');
    QCOMPARE(result.output, errorResponse(message));
    QCOMPARE(result.exitCode, 3);

    QSqlQuery query(connection());
    QVERIFY(query.exec(QStringLiteral("SELECT count(*), max(delivery), (SELECT count(*) FROM customer) FROM invoice")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
    QCOMPARE(query.value(1).toString(), QString());
    QCOMPARE(query.value(2).toInt(), 1);
}

void tst_CliReliability::carriageReturnIsKept_data()
{
    addBackendColumn();
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

void tst_CliReliability::carriageReturnIsKept()
{
    QFETCH(QString, backend);
    CREATE_COMPANY(backend);

    const QByteArray echoed = "\"custom1\": \"rivi 1\\r\\nrivi 2\\r\"";
    Result result = run({}, "--edit-customer findByCustomerId=1 custom1=\"rivi 1\\r\\nrivi 2\\r\"\n");
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.output.contains(echoed), result.output.constData());
    // What a later run reads back is what the response showed.
    result = run({QStringLiteral("--find-customers"), QStringLiteral("findByCustomerId=1")});
    QVERIFY2(result.output.contains(echoed), result.output.constData());
}

void tst_CliReliability::exportsOnFullDisk_data()
{
    // "tmpfs": a small file system filled to the last byte; "limit": where
    // none can be mounted, a file size limit makes every write past the
    // first 512 bytes fail as a full disk does.
    QTest::addColumn<QString>("medium");
    QTest::addColumn<QStringList>("command");
    // The per-invoice exports answer with each file's error.
    QTest::addColumn<bool>("perInvoice");

    const QString csv = QStringLiteral("format=csv");
    const QString pdf = QStringLiteral("format=pdf");
    const QList<QPair<QByteArray, QStringList>> exports{
        {"invoices CSV", {QStringLiteral("--export-invoices"), csv, QStringLiteral("filename=%1/laskut.csv")}},
        {"invoice PDFs", {QStringLiteral("--export-invoices"), pdf, QStringLiteral("filename=%1/lasku-$i.pdf")}},
        {"Finvoice files",
         {QStringLiteral("--export-invoices"), QStringLiteral("format=finvoice"),
          QStringLiteral("filename=%1/lasku-$i.xml")}},
        {"invoice list PDF", {QStringLiteral("--export-invoice-list"), pdf, QStringLiteral("filename=%1/l.pdf")}},
        {"invoice list CSV", {QStringLiteral("--export-invoice-list"), csv, QStringLiteral("filename=%1/l.csv")}},
        {"customer list PDF", {QStringLiteral("--export-customer-list"), pdf, QStringLiteral("filename=%1/l.pdf")}},
        {"customer list CSV", {QStringLiteral("--export-customer-list"), csv, QStringLiteral("filename=%1/l.csv")}},
        {"product list PDF", {QStringLiteral("--export-product-list"), pdf, QStringLiteral("filename=%1/l.pdf")}},
        {"product list CSV", {QStringLiteral("--export-product-list"), csv, QStringLiteral("filename=%1/l.csv")}},
        {"payment list PDF", {QStringLiteral("--export-payment-list"), pdf, QStringLiteral("filename=%1/l.pdf")}},
        {"payment list CSV", {QStringLiteral("--export-payment-list"), csv, QStringLiteral("filename=%1/l.csv")}},
    };
    for (const QString &medium : {QStringLiteral("tmpfs"), QStringLiteral("limit")}) {
        for (const auto &exported : exports) {
            const QByteArray name = medium.toUtf8() + ": " + exported.first;
            const bool perInvoice = exported.first == "invoice PDFs" || exported.first == "Finvoice files";
            QTest::newRow(name.constData()) << medium << exported.second << perInvoice;
        }
    }
}

void tst_CliReliability::exportsOnFullDisk()
{
    QFETCH(QString, medium);
    QFETCH(QStringList, command);
    QFETCH(bool, perInvoice);
    const bool mounted = medium == QLatin1String("tmpfs");
    // Under a file size limit an SQLite company could not even be read (its
    // write-ahead log and index files count too): the limit rows export from
    // a company on the database server.
    CREATE_COMPANY(mounted ? QStringLiteral("sqlite") : QStringLiteral("postgresql"));

    const QString folder = path(QStringLiteral("levy"));
    QVERIFY(QDir().mkpath(folder));
    if (mounted)
        m_smallDisk = std::make_unique<SmallDisk>(folder, QStringLiteral("256k"));
    if (mounted && !m_smallDisk->isMounted())
        QSKIP("no tmpfs can be mounted here; the file size limit rows stand in for it");
    if (!mounted) {
        addRecords();
        if (QTest::currentTestFailed())
            return;
    }
    // An existing file of the name stays as it was.
    const QByteArray old = "vanha sisältö\n";
    const QString target = command.last().mid(9).arg(folder);
    QStringList arguments = command;
    arguments.last() = QStringLiteral("filename=") + target;
    QFile oldFile(target);
    QVERIFY(oldFile.open(QIODevice::WriteOnly));
    QCOMPARE(oldFile.write(old), qint64(old.size()));
    oldFile.close();
    if (mounted)
        m_smallDisk->fillLeaving();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);

    Result result;
    if (mounted) {
        result = run(arguments);
    } else {
        // Where no file system can be mounted, a file size limit makes every
        // write past its first 512 bytes fail, as a full disk does.
        QProcess *process = new QProcess(this);
        process->setProcessEnvironment(environment());
        process->setWorkingDirectory(m_dir->path());
        process->start(QStringLiteral("/bin/sh"),
                       QStringList{QStringLiteral("-c"),
                                   QStringLiteral("trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\""),
                                   QStringLiteral(NORVELA_CLI_PATH), QStringLiteral("-c"), m_settingsPath}
                           + arguments);
        result = finish(process, QByteArray());
    }

    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 2);
    if (perInvoice) {
        QVERIFY2(result.output.contains("\"error\": \"Tiedoston "), result.output.constData());
    } else {
        QVERIFY2(result.output.startsWith("{ \"status\": \"ERROR\", \"message\": \""), result.output.constData());
        QVERIFY2(result.output.contains("tallennus epäonnistui"), result.output.constData());
    }
    // No cut, empty or temporary file; the old one as it was.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
    QCOMPARE(readFile(target), old);
}

void tst_CliReliability::exportDoesNotFollowLink()
{
    CREATE_COMPANY(QStringLiteral("sqlite"));
    const QString other = path(QStringLiteral("muu.txt"));
    QFile otherFile(other);
    QVERIFY(otherFile.open(QIODevice::WriteOnly));
    otherFile.write("toinen tiedosto\n");
    otherFile.close();

    for (const QString &format : {QStringLiteral("csv"), QStringLiteral("pdf")}) {
        const QString link = path(QStringLiteral("asiakkaat.") + format);
        QVERIFY(QFile::link(other, link));
        const Result result = run({QStringLiteral("--export-customer-list"), QStringLiteral("format=") + format,
                                   QStringLiteral("filename=") + link});
        QCOMPARE(result.exitCode, 0);
        // The link gave way to the list; the file it pointed to is untouched.
        QCOMPARE(readFile(other), QByteArray("toinen tiedosto\n"));
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo(link).size() > 0);
        QCOMPARE(QFileInfo(link).permissions() & QFileDevice::ReadOwner, QFileDevice::ReadOwner);
    }
}

void tst_CliReliability::emptyFolderElement()
{
    CREATE_COMPANY(QStringLiteral("sqlite"));
    const QString work = path(QStringLiteral("työ"));
    QVERIFY(QDir().mkpath(work));

    // The customer has no town: "$T" expands to nothing.
    const Result result = finish(start({QStringLiteral("-c"), m_settingsPath, QStringLiteral("--export-invoices"),
                                        QStringLiteral("filename=$T/$N-$i.pdf")},
                                       work),
                                 QByteArray());
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.output.contains("\"filename\": \"Asiakas Oy-1.pdf\""), result.output.constData());
    QVERIFY(QFileInfo::exists(QDir(work).filePath(QStringLiteral("Asiakas Oy-1.pdf"))));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/Asiakas Oy-1.pdf")));

    // Without its file name there is no file to write.
    const Result nameless = run({QStringLiteral("--export-invoices"), QStringLiteral("format=pdf"),
                                 QStringLiteral("filename=") + work + QStringLiteral("/$T")});
    QCOMPARE(nameless.exitCode, 2);
    QVERIFY2(nameless.output.contains("\"error\": \"Tiedostonimi"), nameless.output.constData());
    QCOMPARE(QDir(work).entryList(QDir::Files), QStringList{QStringLiteral("Asiakas Oy-1.pdf")});
}

void tst_CliReliability::csvDelimiter_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("semicolon") << QByteArray(";") << true;
    QTest::newRow("tab") << QByteArray("\\t") << true;
    QTest::newRow("quote") << QByteArray("\\\"") << false;
    QTest::newRow("line feed") << QByteArray("\\n") << false;
    QTest::newRow("carriage return") << QByteArray("\\r") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("two characters") << QByteArray(";;") << false;
}

void tst_CliReliability::csvDelimiter()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, accepted);
    CREATE_COMPANY(QStringLiteral("sqlite"));

    for (const QByteArray &command : {QByteArray("--export-customer-list"), QByteArray("--export-invoices")}) {
        const QString file = path(QStringLiteral("erotin.csv"));
        QFile::remove(file);
        const Result result = run({}, command + " format=csv filename=" + file.toUtf8() + " csvDelimiter=\""
                                          + value + "\"\n");
        QCOMPARE(result.exitCode, accepted ? 0 : 3);
        QCOMPARE(QFileInfo::exists(file), accepted);
        if (!accepted) {
            QVERIFY2(result.output.contains("\"message\": \"" + command.mid(2) + ": "), result.output.constData());
            QVERIFY2(result.output.contains("CSV-erot"), result.output.constData());
        }
    }
}

void tst_CliReliability::settingsFileUnchanged_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("version") << QStringList{QStringLiteral("--version")};
    QTest::newRow("help") << QStringList{QStringLiteral("--help")};
    QTest::newRow("find") << QStringList{QStringLiteral("--find-customers")};
    QTest::newRow("database and find")
        << QStringList{QStringLiteral("-d"), QStringLiteral("1"), QStringLiteral("--find-invoices")};
}

void tst_CliReliability::settingsFileUnchanged()
{
    QFETCH(QStringList, arguments);
    const QString database = path(QStringLiteral("yritys.sqlite"));
    QString error;
    QVERIFY2(CompanyDatabases::create(CompanyDatabases::sqliteEntry(1, database), &error), qPrintable(error));
    // Written by hand: comments, blank lines, no logging group.
    const QByteArray contents = "; Norvelan asetukset\n\n[databases]\nlastUsed=1\n"
                                "settings\\1\\number=1\nsettings\\1\\name=\"Yritys; Oy\"\n"
                                "settings\\1\\type=sqlite\nsettings\\1\\filename="
                                + database.toUtf8() + "\nsettings\\size=1\n";
    QFile file(m_settingsPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    QVERIFY(QFile::setPermissions(m_settingsPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QDateTime modified = QFileInfo(m_settingsPath).lastModified();

    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(readFile(m_settingsPath), contents);
    QCOMPARE(QFileInfo(m_settingsPath).lastModified(), modified);
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*norvela.conf*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("norvela.conf")});
}

void tst_CliReliability::unreadableSettingsFile_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");
    const QByteArray entry = "settings\\1\\number=1\nsettings\\1\\type=sqlite\n"
                             "settings\\1\\filename=yritys.sqlite\n";
    QTest::newRow("unbalanced quote")
        << "[databases]\nlastUsed=2\nsettings\\2\\name=\"Toinen Oy\n" + entry
               + "settings\\2\\number=2\nsettings\\size=2\n"
        << "rivillä 3 on pariton lainausmerkki";
    QTest::newRow("NUL byte") << QByteArray("[databases]\n" + entry + "settings\\size=1" + '\0' + "\n")
                              << "tiedostossa on NUL-merkki";
    QTest::newRow("random bytes") << QByteArray("\x8f\xff\x01[\xfe\n\xc3=\x7f\x02\n[\n", 13)
                                  << "tiedoston muoto on virheellinen";
}

void tst_CliReliability::unreadableSettingsFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    QFile file(m_settingsPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();

    const QString message = QStringLiteral("Asetustiedoston %1 lukeminen epäonnistui: %2. Tiedostoa ei muutettu; "
                                           "korjaa tai poista se.")
                                .arg(m_settingsPath, reason);
    Result result = run({QStringLiteral("--version")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.error.startsWith(message.toUtf8() + '\n'), result.error.constData());

    // A company list that could not be read is no guide to the database.
    result = run({QStringLiteral("--add-customer"), QStringLiteral("name=X")});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.output, errorResponse(QStringLiteral("add-customer: ") + message));
    QCOMPARE(readFile(m_settingsPath), contents);
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*norvela.conf*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("norvela.conf")});
}

void tst_CliReliability::settingsPathNotAFile()
{
    const QString folder = path(QStringLiteral("kansio"));
    QVERIFY(QDir().mkdir(folder));
    const QString fifo = path(QStringLiteral("putki"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    for (const QString &settingsPath : {folder, fifo, QStringLiteral("/dev/null")}) {
        const Result result = finish(start({QStringLiteral("-c"), settingsPath, QStringLiteral("--find-customers")}),
                                     QByteArray());
        const QString message = QStringLiteral("Asetustiedosto %1 ei ole tavallinen tiedosto. Anna "
                                               "asetustiedostoksi tavallinen tiedosto.")
                                    .arg(settingsPath);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.output, errorResponse(QStringLiteral("find-customers: ") + message));
    }
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(!QFileInfo(fifo).isFile());
    QVERIFY(!QFileInfo(QStringLiteral("/dev/null")).isFile());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(tst_CliReliability)
#include "tst_clireliability.moc"
