#include "core/invoiceitem.h"
#include "db/database.h"
#include "db/query.h"
#include "tests/cli/support/companydatabases.h"
#include "tests/support/testenvironment.h"

#include <QtTest>

#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

// The find, add, edit and remove commands of norvela-cli, driven through the
// built program on a fresh company database of each backend.
class tst_CliCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void invoiceChain_data();
    void invoiceChain();
    void invoiceDates_data();
    void invoiceDates();
    void referenceNumbers_data();
    void referenceNumbers();
    void amountsFollowChanges_data();
    void amountsFollowChanges();
    void removals_data();
    void removals();
    void findInvoicesWithItemsAndPayments_data();
    void findInvoicesWithItemsAndPayments();
    void customerNumbering_data();
    void customerNumbering();
    void masterData_data();
    void masterData();
    void failures_data();
    void failures();
    void rowLimits_data();
    void rowLimits();
    void rowNumbersFollowAddition_data();
    void rowNumbersFollowAddition();
    void negativeNumberTakesTheNextFree_data();
    void negativeNumberTakesTheNextFree();
    void numbersAfterTheLargest_data();
    void numbersAfterTheLargest();
    void rowNumberAfterTheLargest_data();
    void rowNumberAfterTheLargest();
    void helpKeysAreTaken_data();
    void helpKeysAreTaken();
    void sessionGoesOnAfterFailure_data();
    void sessionGoesOnAfterFailure();
    void editsKeepOtherProgramsChanges_data();
    void editsKeepOtherProgramsChanges();

private:
    using Record = QMap<QString, QString>;
    struct Response
    {
        QString status;
        QString message;
        int removed = -1;
        QList<Record> records;
    };
    struct Result
    {
        int exitCode = -1;
        QByteArray output;
        QByteArray error;
        QList<Response> responses;
    };

    void addBackendColumn();
    bool createCompany(const QString &backend);
    // Starts norvela-cli on the company, with the test's folder as its home;
    // false when it does not start.
    bool startCli(QProcess *process);
    // Closes the program's input and waits for it to end; its result, with
    // the output read before in front of what it writes now.
    Result finishCli(QProcess *process, const QByteArray &outputBefore = QByteArray());
    // Runs the lines through standard input; the exit status is the last line's.
    Result runLines(const QStringList &lines);
    // Runs the first lines, then, once each has answered, the statement on a
    // connection of its own (another program), then the last lines.
    Result runSession(const QStringList &first, const QString &statement, const QStringList &last);
    // The first column of the statement's first row, on a connection of its own.
    QVariant scalar(const QString &statement);
    static QList<Response> parseResponses(const QByteArray &output, bool *ok);
    static QString unquote(const QString &value);

    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir m_runtimeDir;
    QString m_settingsPath;
    QString m_postgreSQLDatabase;
};

void tst_CliCommands::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    QVERIFY(m_runtimeDir.isValid());
    QVERIFY(QFile::setPermissions(m_runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ExeOwner));
}

void tst_CliCommands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settingsPath = m_dir->filePath(QStringLiteral("norvela.conf"));
}

void tst_CliCommands::cleanup()
{
    if (!m_postgreSQLDatabase.isEmpty())
        TestEnvironment::dropPostgreSQLDatabase(m_postgreSQLDatabase);
    m_postgreSQLDatabase.clear();
}

void tst_CliCommands::addBackendColumn()
{
    QTest::addColumn<QString>("backend");
}

// Prefixes each row name with the backends, so that one table runs on both.
#define FOR_EACH_BACKEND(name)                                                          \
    for (const char *backend : {"sqlite", "postgresql"})                                \
        QTest::addRow("%s: %s", backend, name) << QString::fromLatin1(backend)

bool tst_CliCommands::createCompany(const QString &backend)
{
    CompanyDatabases::Entry entry;
    if (backend == QLatin1String("postgresql")) {
        m_postgreSQLDatabase = TestEnvironment::uniqueDatabaseName(QStringLiteral("clicommands"));
        entry = CompanyDatabases::postgreSQLEntry(1, m_postgreSQLDatabase);
    } else {
        entry = CompanyDatabases::sqliteEntry(1, m_dir->filePath(QStringLiteral("yritys.sqlite")));
    }
    QString error;
    if (!CompanyDatabases::create(entry, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    CompanyDatabases::writeSettings(m_settingsPath, {entry}, QVariant(1));
    return true;
}

#define CREATE_COMPANY(backend)                                                         \
    do {                                                                                \
        if ((backend) == QLatin1String("postgresql"))                                   \
            REQUIRE_POSTGRESQL();                                                       \
        QVERIFY(createCompany(backend));                                                \
    } while (false)

bool tst_CliCommands::startCli(QProcess *process)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir->path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));

    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(m_dir->path());
    process->start(QStringLiteral(NORVELA_CLI_PATH), {QStringLiteral("-c"), m_settingsPath});
    return process->waitForStarted(30000);
}

tst_CliCommands::Result tst_CliCommands::finishCli(QProcess *process, const QByteArray &outputBefore)
{
    Result result;
    process->closeWriteChannel();
    if (!process->waitForFinished(120000)) {
        process->kill();
        process->waitForFinished();
        return result;
    }
    if (process->exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process->exitCode();
    result.output = outputBefore + process->readAllStandardOutput();
    result.error = process->readAllStandardError();
    bool ok = false;
    result.responses = parseResponses(result.output, &ok);
    if (!ok)
        result.exitCode = -2;
    return result;
}

tst_CliCommands::Result tst_CliCommands::runLines(const QStringList &lines)
{
    QProcess process;
    if (!startCli(&process))
        return Result();
    process.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return finishCli(&process);
}

tst_CliCommands::Result tst_CliCommands::runSession(const QStringList &first, const QString &statement,
                                                    const QStringList &last)
{
    QProcess process;
    if (!startCli(&process))
        return Result();
    process.write((first.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    QByteArray output;
    while (output.count("{ \"status\"") < first.size()) {
        if (!process.waitForReadyRead(60000)) {
            process.kill();
            process.waitForFinished();
            return Result();
        }
        output += process.readAllStandardOutput();
    }
    // Run for its effect; a failure shows in the test's own checks.
    scalar(statement);
    process.write((last.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return finishCli(&process, output);
}

QVariant tst_CliCommands::scalar(const QString &statement)
{
    const QString connectionName = QStringLiteral("other-program");
    QVariant value;
    {
        QSqlDatabase db;
        if (!m_postgreSQLDatabase.isEmpty()) {
            db = TestEnvironment::addPostgreSQLConnection(connectionName, m_postgreSQLDatabase);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
            db.setDatabaseName(m_dir->filePath(QStringLiteral("yritys.sqlite")));
        }
        if (db.open()) {
            QSqlQuery query(db);
            if (!query.exec(statement))
                qWarning().noquote() << query.lastError().text();
            else if (query.next())
                value = query.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return value;
}

QString tst_CliCommands::unquote(const QString &value)
{
    if (!value.startsWith(QLatin1Char('"')))
        return value;
    QString text;
    for (int i = 1; i < value.size() - 1; ++i) {
        QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size() - 1) {
            c = value.at(++i);
            if (c == QLatin1Char('n'))
                c = QLatin1Char('\n');
            else if (c == QLatin1Char('r'))
                c = QLatin1Char('\r');
        }
        text.append(c);
    }
    return text;
}

// The line layout of the responses is fixed, so the test reads it line by
// line and keeps every value as written (amounts stay text: "24.80").
QList<tst_CliCommands::Response> tst_CliCommands::parseResponses(const QByteArray &output, bool *ok)
{
    static const QRegularExpression opening(
        QStringLiteral("^\\{ \"status\": \"(OK|ERROR)\"(?:, \"removed\": (\\d+)|, \"message\": (\".*\")"
                       "|, \"records\": \\[)?$"));
    static const QRegularExpression property(QStringLiteral("^    \"(\\w+)\": (.*?),?$"));
    *ok = true;
    QList<Response> responses;
    const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QRegularExpressionMatch start = opening.match(line);
        if (start.hasMatch()) {
            Response response;
            response.status = start.captured(1);
            if (!start.captured(2).isEmpty())
                response.removed = start.captured(2).toInt();
            response.message = unquote(start.captured(3));
            responses.append(response);
        } else if (line.startsWith(QLatin1String("  {"))) {
            if (responses.isEmpty())
                *ok = false;
            else
                responses.last().records.append(Record());
        } else if (line.startsWith(QLatin1String("    "))) {
            const QRegularExpressionMatch match = property.match(line);
            if (!match.hasMatch() || responses.isEmpty() || responses.last().records.isEmpty())
                *ok = false;
            else
                responses.last().records.last().insert(match.captured(1), unquote(match.captured(2)));
        } else if (!line.isEmpty() && line != QLatin1String("  }") && line != QLatin1String("  },")
                   && line != QLatin1String("}")
                   && line != QLatin1String("]}")) {
            *ok = false;
        }
    }
    return responses;
}

#define CHECK_OK(result)                                                                \
    do {                                                                                \
        QVERIFY2((result).exitCode == 0, ("exit code " + QByteArray::number((result).exitCode) + ": "   \
                                          + (result).output.right(600)).constData());   \
        for (const Response &response_ : qAsConst((result).responses))                  \
            QVERIFY2(response_.status == QLatin1String("OK"), (result).output.constData()); \
    } while (false)

void tst_CliCommands::invoiceChain_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QString>("itemTotal");
    QTest::addColumn<QString>("balance");

    FOR_EACH_BACKEND("price with VAT, two pieces")
        << "amountVatIncluded=12.40 vatRate=24" << "quantity=2" << "amount=10.50" << "24.80" << "14.30";
    FOR_EACH_BACKEND("price without VAT, decimal comma")
        << "amountVatExcluded=10 vatRate=24" << "quantity=2" << "amount=10,50" << "24.80" << "14.30";
    FOR_EACH_BACKEND("discount, fractional quantity")
        << "amountVatIncluded=100 vatRate=24" << "quantity=1.5 discount=10" << "amount=35" << "135.00"
        << "100.00";
    FOR_EACH_BACKEND("price given after the product overrides it")
        << "amountVatIncluded=5 vatRate=24" << "amountVatIncluded=7.25 quantity=4" << "amount=29" << "29.00"
        << "0.00";
    FOR_EACH_BACKEND("no quantity adds nothing")
        << "amountVatIncluded=12.40 vatRate=24" << "" << "amount=1" << "0.00" << "\u22121.00";
}

void tst_CliCommands::invoiceChain()
{
    QFETCH(QString, backend);
    QFETCH(QString, product);
    QFETCH(QString, item);
    QFETCH(QString, payment);
    QFETCH(QString, itemTotal);
    QFETCH(QString, balance);
    CREATE_COMPANY(backend);

    const Result result = runLines({
        QStringLiteral("--add-product number=P1 name=Tuote ") + product,
        QStringLiteral("--add-customer name=\"Asiakas Oy\" --add-invoice findCustomerById=@ date=2020-03-01"),
        QStringLiteral("--add-invoice-item findInvoiceById=@ findProductById=@ ") + item,
        QStringLiteral("--add-payment findInvoiceById=@ date=2020-03-20 ") + payment,
        QStringLiteral("--find-invoices findByNumber=1"),
    });
    CHECK_OK(result);
    QCOMPARE(result.responses.size(), 6);

    const Record customer = result.responses.at(1).records.value(0);
    const Record invoice = result.responses.at(2).records.value(0);
    QCOMPARE(invoice.value("customerId"), customer.value("id"));
    QCOMPARE(invoice.value("number"), QStringLiteral("1"));
    QCOMPARE(invoice.value("date"), QStringLiteral("2020-03-01"));
    // The new database's payment terms and interest.
    QCOMPARE(invoice.value("paymentTerms"), QStringLiteral("14 päivää netto"));
    QCOMPARE(invoice.value("interestOnArrears"), QStringLiteral("8"));
    QCOMPARE(invoice.value("dueDate"), QStringLiteral("2020-03-15"));
    QCOMPARE(invoice.value("amount"), QStringLiteral("0.00"));
    QCOMPARE(invoice.value("balance"), QStringLiteral("0.00"));
    // "{I}00" with the check digit: 1, 0, 0 weighted 1, 3, 7 from the left sum to 1.
    QCOMPARE(invoice.value("referenceNumber"), QStringLiteral("1009"));

    const Record row = result.responses.at(3).records.value(0);
    QCOMPARE(row.value("recordType"), QStringLiteral("invoiceItem"));
    QCOMPARE(row.value("invoiceId"), invoice.value("id"));
    QCOMPARE(row.value("productNumber"), QStringLiteral("P1"));
    QCOMPARE(row.value("productName"), QStringLiteral("Tuote"));

    const Record paid = result.responses.at(4).records.value(0);
    QCOMPARE(paid.value("invoiceId"), invoice.value("id"));
    QCOMPARE(paid.value("bankAccountId"), QStringLiteral("-1"));

    const Record stored = result.responses.at(5).records.value(0);
    QCOMPARE(stored.value("amount"), itemTotal);
    QCOMPARE(stored.value("balance"), balance);
    QCOMPARE(stored.value("dueDate"), QStringLiteral("2020-03-15"));
}

void tst_CliCommands::invoiceDates_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("addKeys");
    QTest::addColumn<QString>("editKeys");
    QTest::addColumn<QString>("dueDate");

    FOR_EACH_BACKEND("terms without a number: the invoice date")
        << "paymentTerms=Käteinen date=2020-03-01" << "" << "2020-03-01";
    FOR_EACH_BACKEND("due date before the date key is replaced")
        << "dueDate=2020-05-05 date=2020-03-01" << "" << "2020-03-15";
    FOR_EACH_BACKEND("due date after the date key wins")
        << "date=2020-03-01 dueDate=2020-05-05" << "" << "2020-05-05";
    FOR_EACH_BACKEND("terms of the line")
        << "date=2020-03-01 paymentTerms=\"30 pv netto\"" << "" << "2020-03-31";
    FOR_EACH_BACKEND("edit: new date moves the due date")
        << "date=2020-01-01" << "date=2020-03-01" << "2020-03-15";
    FOR_EACH_BACKEND("edit: due date after the date key")
        << "date=2020-01-01" << "date=2020-03-01 dueDate=2020-04-01" << "2020-04-01";
    FOR_EACH_BACKEND("edit: other keys keep the due date")
        << "date=2020-01-01" << "delivery=Posti" << "2020-01-15";
}

void tst_CliCommands::invoiceDates()
{
    QFETCH(QString, backend);
    QFETCH(QString, addKeys);
    QFETCH(QString, editKeys);
    QFETCH(QString, dueDate);
    CREATE_COMPANY(backend);

    QStringList lines{QStringLiteral("--add-customer name=A --add-invoice findCustomerById=@ number=5 ") + addKeys};
    if (!editKeys.isEmpty())
        lines << QStringLiteral("--edit-invoice findByNumber=5 ") + editKeys;
    lines << QStringLiteral("--find-invoices findByNumber=5");
    const Result result = runLines(lines);
    CHECK_OK(result);
    QCOMPARE(result.responses.last().records.size(), 1);
    QCOMPARE(result.responses.last().records.first().value("dueDate"), dueDate);
}

void tst_CliCommands::referenceNumbers_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("customerKeys");
    QTest::addColumn<QStringList>("invoiceLines");
    QTest::addColumn<QString>("referenceNumber");

    const QString customer = QStringLiteral("findCustomerById=@");
    // The template "{I}00" of a new database: 1200 with its check digit is
    // 12001; 987# gives 550 and 123# gives 1232.
    FOR_EACH_BACKEND("from the template with the number")
        << "" << QStringList{"--add-invoice " + customer + " number=12"} << "12001";
    FOR_EACH_BACKEND("the customer's own number")
        << "referenceNumber=123#" << QStringList{"--add-invoice " + customer + " number=12"} << "1232";
    FOR_EACH_BACKEND("explicit after customer and number")
        << "" << QStringList{"--add-invoice " + customer + " number=12 referenceNumber=987#"} << "9878";
    FOR_EACH_BACKEND("explicit before customer and number")
        << "" << QStringList{"--add-invoice referenceNumber=987# " + customer + " number=12"} << "9878";
    FOR_EACH_BACKEND("explicit without number")
        << "referenceNumber=123#" << QStringList{"--add-invoice " + customer + " referenceNumber=987#"} << "9878";
    FOR_EACH_BACKEND("explicit checked number kept")
        << "" << QStringList{"--add-invoice referenceNumber=1232 " + customer} << "1232";
    FOR_EACH_BACKEND("empty value asks for the computed one")
        << "" << QStringList{"--add-invoice referenceNumber=987# " + customer + " referenceNumber= number=12"}
        << "12001";
    FOR_EACH_BACKEND("edit: explicit before the find key")
        << "" << QStringList{"--add-invoice " + customer + " number=12", "--edit-invoice referenceNumber=987# findByNumber=12"}
        << "9878";
    FOR_EACH_BACKEND("edit: new number recomputes")
        << "" << QStringList{"--add-invoice " + customer + " number=12", "--edit-invoice findByNumber=12 number=13"}
        << "13000";
}

void tst_CliCommands::referenceNumbers()
{
    QFETCH(QString, backend);
    QFETCH(QString, customerKeys);
    QFETCH(QStringList, invoiceLines);
    QFETCH(QString, referenceNumber);
    CREATE_COMPANY(backend);

    const Result result = runLines(QStringList{QStringLiteral("--add-customer name=A ") + customerKeys}
                                   + invoiceLines);
    CHECK_OK(result);
    QCOMPARE(result.responses.last().records.value(0).value("referenceNumber"), referenceNumber);
}

void tst_CliCommands::amountsFollowChanges_data()
{
    addBackendColumn();
    // Lines after two invoices (numbers 1 and 2) with one row of 10.00 and
    // one payment of 3.00 each; the ids of both start at 1.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("amount1");
    QTest::addColumn<QString>("balance1");
    QTest::addColumn<QString>("amount2");
    QTest::addColumn<QString>("balance2");

    FOR_EACH_BACKEND("nothing changed") << QStringList() << "10.00" << "7.00" << "10.00" << "7.00";
    FOR_EACH_BACKEND("row edited")
        << QStringList{"--edit-invoice-item findInvoiceItemById=1 quantity=3"} << "30.00" << "27.00" << "10.00"
        << "7.00";
    FOR_EACH_BACKEND("row edited by the key the help names")
        << QStringList{"--edit-invoice-item findByInvoiceItemId=1 discount=50"} << "5.00" << "2.00" << "10.00"
        << "7.00";
    FOR_EACH_BACKEND("row moved to the other invoice")
        << QStringList{"--edit-invoice-item findInvoiceItemById=1 findInvoiceByNumber=2"} << "0.00"
        << "\u22123.00" << "20.00" << "17.00";
    FOR_EACH_BACKEND("row removed")
        << QStringList{"--remove-invoice-items findByInvoiceItemId=1"} << "0.00" << "\u22123.00" << "10.00"
        << "7.00";
    FOR_EACH_BACKEND("payment edited")
        << QStringList{"--edit-payment findByPaymentId=2 amount=10"} << "10.00" << "7.00" << "10.00" << "0.00";
    FOR_EACH_BACKEND("payment moved to the other invoice")
        << QStringList{"--edit-payment findByPaymentId=1 findInvoiceByNumber=2"} << "10.00" << "10.00"
        << "10.00" << "4.00";
    FOR_EACH_BACKEND("payments of one invoice removed")
        << QStringList{"--remove-payments findByNumber=2"} << "10.00" << "7.00" << "10.00" << "10.00";
    FOR_EACH_BACKEND("every payment removed")
        << QStringList{"--remove-payments"} << "10.00" << "10.00" << "10.00" << "10.00";
}

void tst_CliCommands::amountsFollowChanges()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, lines);
    QFETCH(QString, amount1);
    QFETCH(QString, balance1);
    QFETCH(QString, amount2);
    QFETCH(QString, balance2);
    CREATE_COMPANY(backend);

    QStringList input{QStringLiteral("--add-product number=T name=Työ amountVatIncluded=10 vatRate=24"),
                      QStringLiteral("--add-customer name=A")};
    for (int number = 1; number <= 2; ++number) {
        input << QStringLiteral("--add-invoice findCustomerById=@ --add-invoice-item findInvoiceById=@ "
                                "findProductById=@ quantity=1 --add-payment findInvoiceById=@ amount=3");
    }
    const Result result = runLines(input + lines + QStringList{QStringLiteral("--find-invoices")});
    CHECK_OK(result);
    const QList<Record> invoices = result.responses.last().records;
    QCOMPARE(invoices.size(), 2);
    QCOMPARE(invoices.at(0).value("amount"), amount1);
    QCOMPARE(invoices.at(0).value("balance"), balance1);
    QCOMPARE(invoices.at(1).value("amount"), amount2);
    QCOMPARE(invoices.at(1).value("balance"), balance2);
}

void tst_CliCommands::removals_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("removed");
    // What the find commands list afterwards: invoices, rows, payments.
    QTest::addColumn<int>("invoicesLeft");
    QTest::addColumn<int>("itemsLeft");
    QTest::addColumn<int>("paymentsLeft");

    FOR_EACH_BACKEND("every invoice with its rows and payments") << "--remove-invoices" << 3 << 0 << 0 << 0;
    FOR_EACH_BACKEND("invoices by number range") << "--remove-invoices findByNumberRange=2-3" << 2 << 1 << 2 << 1;
    FOR_EACH_BACKEND("no invoice matches") << "--remove-invoices findByNumber=99" << 0 << 3 << 6 << 3;
    FOR_EACH_BACKEND("one row") << "--remove-invoice-items findByInvoiceItemId=2" << 1 << 3 << 5 << 3;
    FOR_EACH_BACKEND("the row added last") << "--remove-invoice-items findByInvoiceItemId=@" << 1 << 3 << 5 << 3;
    FOR_EACH_BACKEND("no such row") << "--remove-invoice-items findByInvoiceItemId=99" << 0 << 3 << 6 << 3;
    FOR_EACH_BACKEND("payments by date")
        << "--remove-payments findByPaymentDateRange=2020-01-02-2020-01-03" << 2 << 3 << 6 << 1;
}

void tst_CliCommands::removals()
{
    QFETCH(QString, backend);
    QFETCH(QString, command);
    QFETCH(int, removed);
    QFETCH(int, invoicesLeft);
    QFETCH(int, itemsLeft);
    QFETCH(int, paymentsLeft);
    CREATE_COMPANY(backend);

    QStringList input{QStringLiteral("--add-product number=T name=Työ amountVatIncluded=10"),
                      QStringLiteral("--add-customer name=A")};
    for (int number = 1; number <= 3; ++number) {
        input << QStringLiteral("--add-invoice findCustomerById=@ "
                                "--add-invoice-item findInvoiceById=@ findProductById=@ quantity=1 "
                                "--add-invoice-item findInvoiceById=@ findProductById=@ quantity=2 "
                                "--add-payment findInvoiceById=@ amount=1 date=2020-01-0%1")
                     .arg(number);
    }
    input << command << QStringLiteral("--find-invoices invoiceItems payments");
    const Result result = runLines(input);
    CHECK_OK(result);
    QCOMPARE(result.responses.at(result.responses.size() - 2).removed, removed);
    int invoices = 0;
    int items = 0;
    int payments = 0;
    for (const Record &record : result.responses.last().records) {
        const QString type = record.value("recordType");
        invoices += type == QLatin1String("invoice");
        items += type == QLatin1String("invoiceItem");
        payments += type == QLatin1String("payment");
    }
    QCOMPARE(invoices, invoicesLeft);
    QCOMPARE(items, itemsLeft);
    QCOMPARE(payments, paymentsLeft);
}

void tst_CliCommands::findInvoicesWithItemsAndPayments_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("recordTypes");

    const QStringList both{"invoice", "invoiceItem", "payment", "payment", "invoice", "invoiceItem", "payment",
                           "payment"};
    FOR_EACH_BACKEND("rows and payments") << "invoiceItems payments" << both;
    FOR_EACH_BACKEND("flags in the other order") << "payments invoiceItems" << both;
    FOR_EACH_BACKEND("rows only") << "invoiceItems" << QStringList{"invoice", "invoiceItem", "invoice", "invoiceItem"};
    FOR_EACH_BACKEND("invoices only") << "" << QStringList{"invoice", "invoice"};
    FOR_EACH_BACKEND("by customer name") << "findByCustomerName=toinen payments"
                                         << QStringList{"invoice", "payment", "payment"};
}

void tst_CliCommands::findInvoicesWithItemsAndPayments()
{
    QFETCH(QString, backend);
    QFETCH(QString, keys);
    QFETCH(QStringList, recordTypes);
    CREATE_COMPANY(backend);

    const Result result = runLines({
        QStringLiteral("--add-product number=T name=Työ amountVatIncluded=10"),
        QStringLiteral("--add-customer name=Ensimmäinen --add-invoice findCustomerById=@ "
                       "--add-invoice-item findInvoiceById=@ findProductById=@ quantity=1 "
                       "--add-payment findInvoiceById=@ amount=1 date=2020-01-01 "
                       "--add-payment findInvoiceById=@ amount=2 date=2020-01-05"),
        QStringLiteral("--add-customer name=Toinen --add-invoice findCustomerById=@ "
                       "--add-invoice-item findInvoiceById=@ findProductById=@ quantity=1 "
                       "--add-payment findInvoiceById=@ amount=3 date=2020-02-05 "
                       "--add-payment findInvoiceById=@ amount=4 date=2020-02-01"),
        QStringLiteral("--find-invoices ") + keys,
    });
    CHECK_OK(result);
    const QList<Record> records = result.responses.last().records;
    QStringList types;
    QStringList paymentDates;
    QString invoiceId;
    for (const Record &record : records) {
        types << record.value("recordType");
        if (record.value("recordType") == QLatin1String("invoice"))
            invoiceId = record.value("id");
        else
            QCOMPARE(record.value("invoiceId"), invoiceId);
        if (record.value("recordType") == QLatin1String("payment"))
            paymentDates << record.value("date");
    }
    QCOMPARE(types, recordTypes);
    // Each invoice's payments come by falling date.
    for (int i = 0; i + 1 < paymentDates.size(); i += 2)
        QVERIFY2(paymentDates.at(i) > paymentDates.at(i + 1), qPrintable(paymentDates.join(' ')));
}

void tst_CliCommands::customerNumbering_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("number");

    FOR_EACH_BACKEND("first customer") << QStringList() << "1";
    FOR_EACH_BACKEND("after the highest")
        << QStringList{"--add-customer name=A number=3", "--add-customer name=B number=10"} << "11";
    FOR_EACH_BACKEND("highest added first")
        << QStringList{"--add-customer name=A number=10", "--add-customer name=B number=3"} << "11";
    FOR_EACH_BACKEND("removed numbers do not count")
        << QStringList{"--add-customer name=A number=3", "--add-customer name=B number=10",
                       "--remove-customers findByNumber=10"}
        << "4";
    FOR_EACH_BACKEND("in one line")
        << QStringList{"--add-customer name=A --add-customer name=B"} << "3";
}

void tst_CliCommands::customerNumbering()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, lines);
    QFETCH(QString, number);
    CREATE_COMPANY(backend);

    const Result result = runLines(lines + QStringList{QStringLiteral("--add-customer name=Uusi")});
    CHECK_OK(result);
    QCOMPARE(result.responses.last().records.value(0).value("number"), number);
}

void tst_CliCommands::masterData_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("lines");
    // The records of the last response, each as "key=value" pairs that must
    // hold; a removal's count as "removed=N".
    QTest::addColumn<QStringList>("expected");

    FOR_EACH_BACKEND("bank account renamed by the find key first")
        << QStringList{"--add-bank-account name=Tili shortName=T iban=FI2112345600000785",
                       "--edit-bank-account findByName=Tili name=Uusi"}
        << QStringList{"name=Uusi shortName=T iban=FI2112345600000785"};
    FOR_EACH_BACKEND("IBAN stored without blanks, in upper case")
        << QStringList{"--add-bank-account name=Tili iban=\"fi49 5000 9420 0287 30\""}
        << QStringList{"name=Tili iban=FI4950009420028730"};
    FOR_EACH_BACKEND("IBAN changed by an edit")
        << QStringList{"--add-bank-account name=Tili iban=FI2112345600000785",
                       "--edit-bank-account findByName=Tili iban=\"FI49 5000 9420 0287 30 \""}
        << QStringList{"name=Tili iban=FI4950009420028730"};
    FOR_EACH_BACKEND("national account number stored without blanks")
        << QStringList{"--add-bank-account name=Tili iban=\"123456 - 785\""} << QStringList{"name=Tili iban=123456-785"};
    FOR_EACH_BACKEND("bank account change before the find key is lost")
        << QStringList{"--add-bank-account name=Tili", "--edit-bank-account name=Uusi findByName=Tili"}
        << QStringList{"name=Tili shortName=Tili"};
    FOR_EACH_BACKEND("bank accounts found by short name")
        << QStringList{"--add-bank-account name=Nordea shortName=ND rowNumber=2",
                       "--add-bank-account name=OP rowNumber=1", "--find-bank-accounts findByName=nd"}
        << QStringList{"name=Nordea rowNumber=2"};
    FOR_EACH_BACKEND("removed bank accounts are not found")
        << QStringList{"--add-bank-account name=A", "--add-bank-account name=B",
                       "--remove-bank-accounts findByBankAccountId=@", "--find-bank-accounts"}
        << QStringList{"name=A"};
    FOR_EACH_BACKEND("customer custom fields")
        << QStringList{"--add-customer name=A custom1= custom2=Toinen"} << QStringList{"name=A custom2=Toinen"};
    FOR_EACH_BACKEND("customer custom field removed by an edit")
        << QStringList{"--add-customer name=A custom1=Eka custom2=Toka",
                       "--edit-customer findByName=A custom1="}
        << QStringList{"name=A custom2=Toka"};
    FOR_EACH_BACKEND("customers found by part of the name in any case")
        << QStringList{"--add-customer name=\"Oy Ab\"", "--add-customer name=\"Kauppa OY\"",
                       "--add-customer name=Toiminimi", "--find-customers findByName=oy"}
        << QStringList{"name=Oy Ab", "name=Kauppa OY"};
    FOR_EACH_BACKEND("the customer added last")
        << QStringList{"--add-customer name=A", "--add-customer name=B --find-customers findByCustomerId=@"}
        << QStringList{"name=B number=2"};
    FOR_EACH_BACKEND("every customer removed")
        << QStringList{"--add-customer name=A", "--add-customer name=B", "--remove-customers"}
        << QStringList{"removed=2"};
    FOR_EACH_BACKEND("a search key given again replaces its value")
        << QStringList{"--add-customer name=A", "--add-customer name=B", "--find-customers findByName=a findByName=b"}
        << QStringList{"name=B"};
    FOR_EACH_BACKEND("removed customers are not listed")
        << QStringList{"--add-customer name=A", "--add-customer name=B", "--remove-customers findByName=a",
                       "--find-customers"}
        << QStringList{"name=B"};
    FOR_EACH_BACKEND("product price without VAT")
        << QStringList{"--add-product number=10 name=Työ amountVatExcluded=10 vatRate=24"}
        << QStringList{"amountVatIncluded=12.40 amountVatExcluded=10.00 vatRate=24 vatExcluded=true"};
    FOR_EACH_BACKEND("the later price key decides")
        << QStringList{"--add-product number=10 name=Työ vatRate=24 amountVatExcluded=10 amountVatIncluded=31"}
        << QStringList{"amountVatIncluded=31.00 amountVatExcluded=25.00 vatExcluded=false"};
    FOR_EACH_BACKEND("products found by the whole name only")
        << QStringList{"--add-product number=1 name=Työ", "--add-product number=2 name=työ",
                       "--add-product number=3 name=\"Työ 2\"", "--find-products findByName=Työ"}
        << QStringList{"number=1 name=Työ"};
    FOR_EACH_BACKEND("product edited by number")
        << QStringList{"--add-product number=10 name=A", "--add-product number=100 name=B",
                       "--edit-product findByNumber=10 unitCode=kpl category=Palvelut"}
        << QStringList{"number=10 name=A unitCode=kpl category=Palvelut"};
    FOR_EACH_BACKEND("products removed are counted")
        << QStringList{"--add-product number=1 name=A", "--add-product number=2 name=B",
                       "--add-product number=3 name=A", "--remove-products findByName=A"}
        << QStringList{"removed=2"};
    FOR_EACH_BACKEND("products removed")
        << QStringList{"--add-product number=1 name=A", "--add-product number=2 name=B",
                       "--remove-products findByName=A --remove-products findByNumber=999 --find-products"}
        << QStringList{"number=2 name=B"};
}

void tst_CliCommands::masterData()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    CREATE_COMPANY(backend);

    const Result result = runLines(lines);
    CHECK_OK(result);
    const Response last = result.responses.last();
    if (expected.size() == 1 && expected.first().startsWith(QLatin1String("removed="))) {
        QCOMPARE(QStringLiteral("removed=%1").arg(last.removed), expected.first());
        return;
    }
    QCOMPARE(last.records.size(), expected.size());
    // "key=value" pairs separated by blanks; a value may hold blanks of its
    // own up to the next key.
    static const QRegularExpression pair(QStringLiteral("(\\w+)=(.*?)(?= \\w+=|$)"));
    for (int i = 0; i < expected.size(); ++i) {
        auto matches = pair.globalMatch(expected.at(i));
        bool hasCustom1 = false;
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            hasCustom1 = hasCustom1 || match.captured(1) == QLatin1String("custom1");
            QCOMPARE(last.records.at(i).value(match.captured(1), QStringLiteral("<absent>")), match.captured(2));
        }
        if (last.records.at(i).value("recordType") == QLatin1String("customer") && !hasCustom1)
            QVERIFY(!last.records.at(i).contains(QStringLiteral("custom1")));
    }
}

void tst_CliCommands::failures_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode");
    // What --find-invoices lists after the failing line, to see that nothing was stored.
    QTest::addColumn<int>("invoicesLeft");

    const QString customer = QStringLiteral("--add-customer name=A");
    const QString invoice = QStringLiteral("--add-invoice findCustomerById=@");
    FOR_EACH_BACKEND("invoice without customer")
        << QStringList{"--add-invoice date=2020-01-01"}
        << "add-invoice: Jokin parametreista findCustomerById, findCustomerByNumber tai findCustomerByName "
           "on pakollinen"
        << 3 << 0;
    FOR_EACH_BACKEND("invoice with a customer key of another command")
        << QStringList{customer, "--add-invoice findByCustomerId=1"}
        << "add-invoice: Virheellinen parametri: findByCustomerId" << 1 << 0;
    FOR_EACH_BACKEND("edit without invoice key")
        << QStringList{customer, invoice, "--edit-invoice findCustomerById=1"}
        << "edit-invoice: Toinen parametreista findByInvoiceId tai findByNumber on pakollinen" << 3 << 1;
    FOR_EACH_BACKEND("no customer with the number")
        << QStringList{"--add-invoice findCustomerByNumber=999"}
        << "add-invoice: Asiakasta ei löytynyt numerolla 999" << 3 << 0;
    FOR_EACH_BACKEND("bad reference number")
        << QStringList{customer, invoice + " referenceNumber=1233"}
        << "add-invoice: Virheellinen viitenumero: referenceNumber=1233" << 3 << 0;
    // Invoice 0 would get the reference of invoice 1; an edited invoice
    // keeps a number of its own. A new invoice with a negative number takes
    // the next free one (negativeNumberTakesTheNextFree).
    FOR_EACH_BACKEND("invoice number 0")
        << QStringList{customer, invoice + " number=0"} << "add-invoice: Virheellinen laskun numero: number=0" << 3
        << 0;
    FOR_EACH_BACKEND("invoice number 0 in an edit")
        << QStringList{customer, invoice, "--edit-invoice findByInvoiceId=1 number=0"}
        << "edit-invoice: Virheellinen laskun numero: number=0" << 3 << 1;
    FOR_EACH_BACKEND("negative invoice number in an edit")
        << QStringList{customer, invoice, "--edit-invoice findByNumber=1 number=-1"}
        << "edit-invoice: Virheellinen laskun numero: number=-1" << 3 << 1;
    FOR_EACH_BACKEND("bad date")
        << QStringList{customer, invoice + " date=2020-02-30"}
        << "add-invoice: Virheellinen päivämäärä: date=2020-02-30" << 3 << 0;
    FOR_EACH_BACKEND("row without product")
        << QStringList{customer, invoice, "--add-invoice-item findInvoiceById=@ quantity=1"}
        << "add-invoice-item: Toinen parametreista findProductById tai findProductByNumber on pakollinen" << 3 << 1;
    FOR_EACH_BACKEND("row without invoice")
        << QStringList{"--add-invoice-item findProductByNumber=999"}
        << "add-invoice-item: Toinen parametreista findInvoiceById tai findInvoiceByNumber on pakollinen" << 3
        << 0;
    FOR_EACH_BACKEND("row edit without row key")
        << QStringList{"--edit-invoice-item quantity=1"}
        << "edit-invoice-item: Parametri findInvoiceItemById on pakollinen" << 3 << 0;
    FOR_EACH_BACKEND("row of a missing invoice")
        << QStringList{"--add-invoice-item findInvoiceById=@ findProductByNumber=999"}
        << "add-invoice-item: Laskua ei löytynyt tunnisteella 0" << 3 << 0;
    FOR_EACH_BACKEND("bad quantity")
        << QStringList{customer, invoice, "--add-invoice-item findInvoiceById=@ quantity=x"}
        << "add-invoice-item: Virheellinen luku: quantity=x" << 3 << 1;
    // The row and the invoice's amounts are stored together or not at all.
    FOR_EACH_BACKEND("row total too large")
        << QStringList{customer, invoice, "--add-invoice-item findInvoiceById=@ findProductByNumber=999 "
                                          "amountVatIncluded=100000 quantity=1000000"}
        << "add-invoice-item: Laskurivin määrä, à-hinta tai summa ei saa ylittää 999 999,99." << 3 << 1;
    FOR_EACH_BACKEND("invoice total too large")
        << QStringList{customer, invoice,
                       "--add-invoice-item findInvoiceById=@ findProductByNumber=999 amountVatIncluded=600000 "
                       "quantity=1",
                       "--add-invoice-item findInvoiceById=@ findProductByNumber=999 amountVatIncluded=600000 "
                       "quantity=1.0"}
        << "add-invoice-item: Laskun 1 loppusumma ei saa ylittää 999 999,99." << 3 << 1;
    FOR_EACH_BACKEND("IBAN with wrong check digits")
        << QStringList{"--add-bank-account name=Tili iban=FI4850009420028730"}
        << "add-bank-account: Virheellinen IBAN-tilinumero: iban=FI4850009420028730" << 3 << 0;
    FOR_EACH_BACKEND("IBAN with wrong check digits in an edit")
        << QStringList{"--add-bank-account name=Tili", "--edit-bank-account findByName=Tili iban=\"FI49 5000 9420 0287 31\""}
        << "edit-bank-account: Virheellinen IBAN-tilinumero: iban=FI49 5000 9420 0287 31" << 3 << 0;
    FOR_EACH_BACKEND("row removal without key")
        << QStringList{"--remove-invoice-items"} << "remove-invoice-items: Parametri findByInvoiceItemId on pakollinen"
        << 3 << 0;
    FOR_EACH_BACKEND("payment without invoice")
        << QStringList{"--add-payment amount=1"} << "add-payment: Parametri findInvoiceById on pakollinen" << 3 << 0;
    FOR_EACH_BACKEND("payment edit without payment key")
        << QStringList{customer, invoice, "--edit-payment findInvoiceById=@"}
        << "edit-payment: Parametri findByPaymentId on pakollinen" << 3 << 1;
    FOR_EACH_BACKEND("payment to a missing bank account")
        << QStringList{customer, invoice, "--add-payment findInvoiceById=@ findBankAccountByName=Nordea"}
        << "add-payment: Pankkitiliä ei löytynyt nimellä Nordea" << 3 << 1;
    FOR_EACH_BACKEND("flag of the find command in a removal")
        << QStringList{customer, invoice, "--remove-invoices invoiceItems"}
        << "remove-invoices: Virheellinen parametri: invoiceItems" << 1 << 1;
    FOR_EACH_BACKEND("unknown payment search key")
        << QStringList{"--find-payments findByName=x"} << "find-payments: Virheellinen parametri: findByName" << 1
        << 0;
    FOR_EACH_BACKEND("find by a customer number nobody has")
        << QStringList{"--find-invoices payments findByCustomerNumber=999"}
        << "find-invoices: Asiakasta ei löytynyt numerolla 999" << 3 << 0;
    FOR_EACH_BACKEND("customer without name")
        << QStringList{"--add-customer number=5"} << "add-customer: Nimi puuttuu" << 3 << 0;
    FOR_EACH_BACKEND("customer edit without find key")
        << QStringList{"--edit-customer name=B"}
        << "edit-customer: Jokin parametreista findByCustomerId, findByNumber tai findByName on pakollinen" << 3
        << 0;
    FOR_EACH_BACKEND("customer edit does not take @")
        << QStringList{customer, "--edit-customer findByCustomerId=@ name=B"}
        << "edit-customer: Virheellinen luku: findByCustomerId=@" << 3 << 0;
    FOR_EACH_BACKEND("ambiguous customer name")
        << QStringList{"--add-customer name=\"Oy Ab\"", "--add-customer name=\"Oy Ab\"",
                       "--edit-customer findByName=\"Oy Ab\" name=C"}
        << "edit-customer: Nimellä Oy Ab löytyi useita asiakkaita" << 3 << 0;
    FOR_EACH_BACKEND("product without number")
        << QStringList{"--add-product name=A"} << "add-product: Numero puuttuu" << 3 << 0;
    FOR_EACH_BACKEND("product without name")
        << QStringList{"--add-product number=1"} << "add-product: Nimi puuttuu" << 3 << 0;
    FOR_EACH_BACKEND("ambiguous product number")
        << QStringList{"--add-product number=10 name=A", "--add-product number=11 name=B",
                       "--edit-product findByNumber=1 name=C"}
        << "edit-product: Numerolla 1 löytyi useita tuotteita" << 3 << 0;
    FOR_EACH_BACKEND("product edit without find key")
        << QStringList{"--edit-product number=1 name=A"}
        << "edit-product: Jokin parametreista findByProductId, findByNumber tai findByName on pakollinen" << 3 << 0;
    FOR_EACH_BACKEND("product key of the edit command in an add")
        << QStringList{"--add-product findByNumber=1 number=1 name=A"}
        << "add-product: Virheellinen parametri: findByNumber" << 1 << 0;
    FOR_EACH_BACKEND("customer key of the edit command in an add")
        << QStringList{customer, "--add-customer findByCustomerId=1 name=B"}
        << "add-customer: Virheellinen parametri: findByCustomerId" << 1 << 0;
    FOR_EACH_BACKEND("bad VAT rate")
        << QStringList{"--add-product number=1 name=A vatRate=abc"} << "add-product: Virheellinen luku: vatRate=abc"
        << 3 << 0;
    FOR_EACH_BACKEND("bank account edit without find key")
        << QStringList{"--edit-bank-account name=A"}
        << "edit-bank-account: Toinen parametreista findByBankAccountId tai findByName on pakollinen" << 3 << 0;
    FOR_EACH_BACKEND("bank account key of the add command in a search")
        << QStringList{"--find-bank-accounts name=A"} << "find-bank-accounts: Virheellinen parametri: name" << 1
        << 0;
}

void tst_CliCommands::failures()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    QFETCH(int, invoicesLeft);
    CREATE_COMPANY(backend);

    Result result = runLines(lines);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY(!result.responses.isEmpty());
    const Response failed = result.responses.last();
    QCOMPARE(failed.status, QStringLiteral("ERROR"));
    QCOMPARE(failed.message, message);
    QVERIFY(failed.records.isEmpty());

    result = runLines({QStringLiteral("--find-invoices invoiceItems")});
    CHECK_OK(result);
    int invoices = 0;
    QStringList amounts;
    for (const Record &record : result.responses.value(0).records) {
        if (record.value("recordType") == QLatin1String("invoice")) {
            ++invoices;
            amounts << record.value("amount");
        }
    }
    QCOMPARE(invoices, invoicesLeft);
    // Only the rows that a successful line added are stored, and counted.
    int rows = 0;
    for (int i = 0; i + 1 < lines.size(); ++i)
        rows += lines.at(i).startsWith(QLatin1String("--add-invoice-item"));
    QCOMPARE(result.responses.value(0).records.size(), invoices + rows);
    if (invoices == 1 && rows == 0)
        QCOMPARE(amounts.first(), QStringLiteral("0.00"));
}

void tst_CliCommands::rowLimits_data()
{
    addBackendColumn();
    // Lines after a product T of 10.00 at 24 %, a customer and invoice 1.
    QTest::addColumn<QStringList>("lines");
    // The message of the last line, empty when every line succeeds.
    QTest::addColumn<QString>("message");
    // The invoice's total afterwards.
    QTest::addColumn<QString>("amount");

    const QString row = QStringLiteral("--add-invoice-item findInvoiceById=1 findProductByNumber=T ");
    const QString rowTooLarge =
        QStringLiteral("add-invoice-item: Laskurivin määrä, à-hinta tai summa ei saa ylittää 999 999,99.");
    FOR_EACH_BACKEND("largest invoice total")
        << QStringList{row + "amountVatIncluded=999999.99 quantity=1"} << QString() << "999999.99";
    FOR_EACH_BACKEND("unit price 1 000 000")
        << QStringList{row + "amountVatIncluded=1000000 quantity=1"} << rowTooLarge << "0.00";
    FOR_EACH_BACKEND("quantity 1 000 000") << QStringList{row + "quantity=1000000"} << rowTooLarge << "0.00";
    FOR_EACH_BACKEND("row of 2000 x 600,00")
        << QStringList{row + "amountVatIncluded=600 quantity=2000"} << rowTooLarge << "0.00";
    FOR_EACH_BACKEND("row of 1000 x 600,00")
        << QStringList{row + "amountVatIncluded=600 quantity=1000"} << QString() << "600000.00";
    FOR_EACH_BACKEND("price without VAT past the limit with VAT")
        << QStringList{row + "amountVatExcluded=900000 quantity=1"} << rowTooLarge << "0.00";
    FOR_EACH_BACKEND("product price past the limit")
        << QStringList{"--add-product number=K name=Kallis amountVatIncluded=1000000",
                       "--add-invoice-item findInvoiceById=1 findProductById=@ quantity=1"}
        << rowTooLarge << "0.00";
    FOR_EACH_BACKEND("quantity edited past the limit")
        << QStringList{row + "quantity=1", "--edit-invoice-item findInvoiceItemById=1 quantity=100000"}
        << QStringLiteral("edit-invoice-item: Laskurivin määrä, à-hinta tai summa ei saa ylittää 999 999,99.")
        << "10.00";
    FOR_EACH_BACKEND("invoice total past 999 999,99")
        << QStringList{row + "amountVatIncluded=600000 quantity=1", row + "amountVatIncluded=400000 quantity=1"}
        << "add-invoice-item: Laskun 1 loppusumma ei saa ylittää 999 999,99." << "600000.00";
    FOR_EACH_BACKEND("discount 100 %") << QStringList{row + "quantity=1 discount=100"} << QString() << "0.00";
    FOR_EACH_BACKEND("discount above 100 %")
        << QStringList{row + "quantity=1 discount=100.01"}
        << QStringLiteral("add-invoice-item: Alennuksen on oltava 0–100 %: discount=100.01") << "0.00";
    FOR_EACH_BACKEND("negative discount")
        << QStringList{row + "quantity=1 discount=-5"}
        << QStringLiteral("add-invoice-item: Alennuksen on oltava 0–100 %: discount=-5") << "0.00";
}

// Rows and totals that the invoice window refuses are refused here too, and
// nothing of the refused line is stored.
void tst_CliCommands::rowLimits()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    QFETCH(QString, amount);
    CREATE_COMPANY(backend);

    Result result = runLines(QStringList{QStringLiteral("--add-product number=T name=Työ amountVatIncluded=10 vatRate=24"),
                                         QStringLiteral("--add-customer name=A --add-invoice findCustomerById=@")}
                             + lines);
    if (message.isEmpty()) {
        CHECK_OK(result);
    } else {
        QCOMPARE(result.exitCode, 3);
        QVERIFY(!result.responses.isEmpty());
        QCOMPARE(result.responses.last().status, QStringLiteral("ERROR"));
        QCOMPARE(result.responses.last().message, message);
    }
    result = runLines({QStringLiteral("--find-invoices")});
    CHECK_OK(result);
    QCOMPARE(result.responses.value(0).records.value(0).value("amount"), amount);
}

void tst_CliCommands::rowNumbersFollowAddition_data()
{
    addBackendColumn();
    // Lines after a product, a customer and the invoices 1 and 2.
    QTest::addColumn<QStringList>("lines");
    // The texts of invoice 1's rows by row number, and the numbers.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("rowNumbers");

    const QString row = QStringLiteral("--add-invoice-item findProductById=@ findInvoiceById=");
    FOR_EACH_BACKEND("added one by one")
        << QStringList{row + "1 text=eka", row + "1 text=toka", row + "1 text=kolmas"}
        << QStringList{"eka", "toka", "kolmas"} << QList<int>{0, 1, 2};
    FOR_EACH_BACKEND("added in one line")
        << QStringList{row + "1 text=eka " + row + "1 text=toka " + row + "1 text=kolmas"}
        << QStringList{"eka", "toka", "kolmas"} << QList<int>{0, 1, 2};
    FOR_EACH_BACKEND("an edited row keeps its place")
        << QStringList{row + "1 text=eka", row + "1 text=toka",
                       "--edit-invoice-item findInvoiceItemById=1 text=ensimmäinen quantity=2", row + "1 text=kolmas"}
        << QStringList{"ensimmäinen", "toka", "kolmas"} << QList<int>{0, 1, 2};
    FOR_EACH_BACKEND("a row moved from another invoice comes last")
        << QStringList{row + "2 text=muualta", row + "1 text=eka", row + "1 text=toka",
                       "--edit-invoice-item findInvoiceItemById=1 findInvoiceById=1"}
        << QStringList{"eka", "toka", "muualta"} << QList<int>{0, 1, 2};
    FOR_EACH_BACKEND("after a removed row")
        << QStringList{row + "1 text=eka", row + "1 text=toka", row + "1 text=kolmas",
                       "--remove-invoice-items findByInvoiceItemId=3", row + "1 text=neljäs"}
        << QStringList{"eka", "toka", "neljäs"} << QList<int>{0, 1, 2};
}

// Rows added by the command line are numbered in the order added, after the
// invoice's highest, so that every backend and every output lists them in
// that order.
void tst_CliCommands::rowNumbersFollowAddition()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, rowNumbers);
    CREATE_COMPANY(backend);

    Result result = runLines(QStringList{QStringLiteral("--add-product number=T name=Työ amountVatIncluded=10"),
                                         QStringLiteral("--add-customer name=A --add-invoice findCustomerById=@ "
                                                        "--add-invoice findCustomerById=@")}
                             + lines);
    CHECK_OK(result);

    // The listing gives each invoice's rows by falling row number.
    result = runLines({QStringLiteral("--find-invoices findByNumber=1 invoiceItems")});
    CHECK_OK(result);
    QStringList listed;
    for (const Record &record : result.responses.value(0).records) {
        if (record.value("recordType") == QLatin1String("invoiceItem"))
            listed.prepend(record.value("text"));
    }
    QCOMPARE(listed, texts);

    const CompanyDatabases::Entry entry =
        backend == QLatin1String("postgresql")
            ? CompanyDatabases::postgreSQLEntry(1, m_postgreSQLDatabase)
            : CompanyDatabases::sqliteEntry(1, m_dir->filePath(QStringLiteral("yritys.sqlite")));
    QString error;
    QTemporaryDir scratch;
    std::unique_ptr<Database> database(CompanyDatabases::open(entry, scratch.path(), &error));
    QVERIFY2(database, qPrintable(error));
    std::unique_ptr<Query> query(database->query());
    QVERIFY2(query->fetchInvoiceItems(1), qPrintable(query->lastError()));
    QStringList stored;
    QList<int> numbers;
    InvoiceItem item;
    while (query->next()) {
        query->invoiceItem(&item);
        stored << item.text;
        numbers << item.rowNumber;
    }
    query.reset();
    QCOMPARE(stored, texts);
    QCOMPARE(numbers, rowNumbers);
}

void tst_CliCommands::negativeNumberTakesTheNextFree_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("lines");
    // The number and reference of the invoice the last line adds.
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("referenceNumber");

    const QString customer = QStringLiteral("--add-customer name=A");
    const QString invoice = QStringLiteral("--add-invoice findCustomerById=@");
    // The template "{I}00" of a new database: 100, 400 and 800 with their
    // check digits are 1009, 4006 and 8002.
    FOR_EACH_BACKEND("-1 as the first invoice")
        << QStringList{customer, invoice + " number=-1"} << "1" << "1009";
    FOR_EACH_BACKEND("-5 after invoice 3")
        << QStringList{customer, invoice + " number=3", invoice + " number=-5"} << "4" << "4006";
    FOR_EACH_BACKEND("-1 after invoice 3")
        << QStringList{customer, invoice + " number=3", invoice + " number=-1"} << "4" << "4006";
    // The run has numbered invoice 7 itself, so the next is saved in one statement.
    FOR_EACH_BACKEND("-5 after an invoice numbered in the same run")
        << QStringList{customer + " " + invoice + " number=6 " + invoice + " " + invoice + " number=-5"} << "8"
        << "8002";
    FOR_EACH_BACKEND("-1 after a number given earlier on the line")
        << QStringList{customer, invoice + " number=3", invoice + " number=9 number=-1"} << "4" << "4006";
}

// A new invoice given a negative number is numbered like one given none.
void tst_CliCommands::negativeNumberTakesTheNextFree()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, lines);
    QFETCH(QString, number);
    QFETCH(QString, referenceNumber);
    CREATE_COMPANY(backend);

    Result result = runLines(lines);
    CHECK_OK(result);
    const Record added = result.responses.last().records.value(0);
    QCOMPARE(added.value("number"), number);
    QCOMPARE(added.value("referenceNumber"), referenceNumber);

    result = runLines({QStringLiteral("--find-invoices findByNumber=") + number});
    CHECK_OK(result);
    QCOMPARE(result.responses.value(0).records.size(), 1);
    const Record stored = result.responses.at(0).records.first();
    QCOMPARE(stored.value("id"), added.value("id"));
    QCOMPARE(stored.value("number"), number);
    QCOMPARE(stored.value("referenceNumber"), referenceNumber);
}

void tst_CliCommands::numbersAfterTheLargest_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("lines");
    // The message of the last line, empty when every line succeeds.
    QTest::addColumn<QString>("message");
    // The customer and invoice numbers stored afterwards, ascending.
    QTest::addColumn<QStringList>("customers");
    QTest::addColumn<QStringList>("invoices");

    const QString noCustomerNumber = QStringLiteral(
        "add-customer: Uutta asiakasnumeroa ei voi antaa, koska suurin mahdollinen numero 2147483647 on jo käytössä.");
    const QString noInvoiceNumber = QStringLiteral(
        "add-invoice: Uutta laskun numeroa ei voi antaa, koska suurin mahdollinen numero 2147483647 on jo käytössä.");
    FOR_EACH_BACKEND("customer after one below the largest")
        << QStringList{"--add-customer name=a number=2147483646", "--add-customer name=b"} << QString()
        << QStringList{"2147483646", "2147483647"} << QStringList();
    FOR_EACH_BACKEND("customer after the largest")
        << QStringList{"--add-customer name=a number=2147483647", "--add-customer name=b"} << noCustomerNumber
        << QStringList{"2147483647"} << QStringList();
    FOR_EACH_BACKEND("customers up to the largest in one line")
        << QStringList{"--add-customer name=a number=2147483646 --add-customer name=b --add-customer name=c"}
        << noCustomerNumber << QStringList{"2147483646", "2147483647"} << QStringList();
    FOR_EACH_BACKEND("customer numbered by hand after the largest")
        << QStringList{"--add-customer name=a number=2147483647", "--add-customer name=b number=5"} << QString()
        << QStringList{"5", "2147483647"} << QStringList();
    FOR_EACH_BACKEND("invoice after the largest")
        << QStringList{"--add-customer name=a", "--add-invoice findCustomerById=1 number=2147483647",
                       "--add-invoice findCustomerById=1"}
        << noInvoiceNumber << QStringList{"1"} << QStringList{"2147483647"};
    FOR_EACH_BACKEND("invoices up to the largest in one line")
        << QStringList{"--add-customer name=a --add-invoice findCustomerById=@ number=2147483646 "
                       "--add-invoice findCustomerById=@ --add-invoice findCustomerById=@"}
        << noInvoiceNumber << QStringList{"1"} << QStringList{"2147483646", "2147483647"};
    FOR_EACH_BACKEND("invoice numbered by hand after the largest")
        << QStringList{"--add-customer name=a", "--add-invoice findCustomerById=1 number=2147483647",
                       "--add-invoice findCustomerById=1 number=7"}
        << QString() << QStringList{"1"} << QStringList{"7", "2147483647"};
}

// A customer or invoice number one above the highest is never the most
// negative number: at the largest there is none to give, and nothing of the
// line is stored.
void tst_CliCommands::numbersAfterTheLargest()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    QFETCH(QStringList, customers);
    QFETCH(QStringList, invoices);
    CREATE_COMPANY(backend);

    Result result = runLines(lines);
    if (message.isEmpty()) {
        CHECK_OK(result);
    } else {
        QCOMPARE(result.exitCode, 3);
        QVERIFY(!result.responses.isEmpty());
        QCOMPARE(result.responses.last().status, QStringLiteral("ERROR"));
        QCOMPARE(result.responses.last().message, message);
    }

    result = runLines({QStringLiteral("--find-customers"), QStringLiteral("--find-invoices")});
    CHECK_OK(result);
    QCOMPARE(result.responses.size(), 2);
    const auto numbers = [](const Response &response) {
        QList<int> values;
        for (const Record &record : response.records)
            values << record.value("number").toInt();
        std::sort(values.begin(), values.end());
        QStringList texts;
        for (int value : values)
            texts << QString::number(value);
        return texts;
    };
    QCOMPARE(numbers(result.responses.at(0)), customers);
    QCOMPARE(numbers(result.responses.at(1)), invoices);
}

void tst_CliCommands::rowNumberAfterTheLargest_data()
{
    addBackendColumn();
    // A line after invoice 1 with one row numbered 2147483647 and invoice 2
    // with one row (id 2) of 10.00.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("command");

    FOR_EACH_BACKEND("row added") << "--add-invoice-item findInvoiceById=1 findProductByNumber=T quantity=1"
                                  << "add-invoice-item";
    FOR_EACH_BACKEND("row moved from another invoice")
        << "--edit-invoice-item findInvoiceItemById=2 findInvoiceById=1" << "edit-invoice-item";
}

// A row is numbered after its invoice's highest: when that is the largest
// number, the row is refused and no amount changes.
void tst_CliCommands::rowNumberAfterTheLargest()
{
    QFETCH(QString, backend);
    QFETCH(QString, line);
    QFETCH(QString, command);
    CREATE_COMPANY(backend);

    const QString row = QStringLiteral("--add-invoice-item findProductById=@ quantity=1 findInvoiceById=");
    Result result = runLines({QStringLiteral("--add-product number=T name=Työ amountVatIncluded=10"),
                              QStringLiteral("--add-customer name=A --add-invoice findCustomerById=@ "
                                             "--add-invoice findCustomerById=@"),
                              row + QStringLiteral("1"), row + QStringLiteral("2")});
    CHECK_OK(result);
    const CompanyDatabases::Entry entry =
        backend == QLatin1String("postgresql")
            ? CompanyDatabases::postgreSQLEntry(1, m_postgreSQLDatabase)
            : CompanyDatabases::sqliteEntry(1, m_dir->filePath(QStringLiteral("yritys.sqlite")));
    {
        QString error;
        QTemporaryDir scratch;
        std::unique_ptr<Database> database(CompanyDatabases::open(entry, scratch.path(), &error));
        QVERIFY2(database, qPrintable(error));
        QSqlQuery update(QSqlDatabase::database(database->connectionName(), false));
        QVERIFY2(update.exec(QStringLiteral("UPDATE invoice_item SET row_number = 2147483647 WHERE id = 1")),
                 qPrintable(update.lastError().text()));
        update.finish();
        database->close();
    }

    result = runLines({line});
    QCOMPARE(result.exitCode, 2);
    QVERIFY(!result.responses.isEmpty());
    QCOMPARE(result.responses.last().status, QStringLiteral("ERROR"));
    QCOMPARE(result.responses.last().message,
             command + QStringLiteral(": Laskulle ei voi lisätä riviä, koska suurin mahdollinen rivinumero "
                                      "2147483647 on jo käytössä."));

    // Each invoice keeps its one row and its total.
    result = runLines({QStringLiteral("--find-invoices invoiceItems")});
    CHECK_OK(result);
    QStringList listed;
    for (const Record &record : result.responses.value(0).records) {
        if (record.value("recordType") == QLatin1String("invoice"))
            listed << record.value("number") + QLatin1Char(' ') + record.value("amount");
        else
            listed << QStringLiteral("row %1 of %2").arg(record.value("id"), record.value("invoiceId"));
    }
    QCOMPARE(listed, (QStringList{"1 10.00", "row 1 of 1", "2 10.00", "row 2 of 2"}));
}

// Every key that the help text shows for a command of these groups is one
// that the command takes: following the help never ends in "Virheellinen
// parametri".
void tst_CliCommands::helpKeysAreTaken_data()
{
    addBackendColumn();
    QTest::addRow("sqlite") << QStringLiteral("sqlite");
}

void tst_CliCommands::helpKeysAreTaken()
{
    QFETCH(QString, backend);
    CREATE_COMPANY(backend);

    QFile help(QStringLiteral(NORVELA_SOURCE_DIR "/resources/help.txt"));
    QVERIFY(help.open(QIODevice::ReadOnly | QIODevice::Text));
    // Command lines begin with two blanks and "--", their continuations with
    // six blanks; the descriptions are indented further.
    static const QRegularExpression commandLine(QStringLiteral("^  (--[a-z-]+)(.*)$"));
    static const QRegularExpression continuation(QStringLiteral("^      (\\S.*)$"));
    static const QRegularExpression key(QStringLiteral("(?:^|[\\s\\[])([a-z][A-Za-z0-9]*)(?==|\\])"));
    QStringList lines;
    QString option;
    int keyCount = 0;
    const QStringList helpLines = QString::fromUtf8(help.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : helpLines) {
        QString keys;
        QRegularExpressionMatch match = commandLine.match(line);
        if (match.hasMatch()) {
            option = match.captured(1);
            keys = match.captured(2);
        } else if ((match = continuation.match(line)).hasMatch() && !option.isEmpty()) {
            keys = match.captured(1);
        } else {
            option.clear();
            continue;
        }
        if (option.startsWith(QLatin1String("--export")))
            continue;
        auto keyMatches = key.globalMatch(keys);
        while (keyMatches.hasNext()) {
            lines << option + QLatin1Char(' ') + keyMatches.next().captured(1) + QStringLiteral("=1");
            ++keyCount;
        }
    }
    QVERIFY2(keyCount > 60, qPrintable(QString::number(keyCount)));
    QVERIFY(lines.contains(QStringLiteral("--edit-invoice-item findByInvoiceItemId=1")));

    const Result result = runLines(lines);
    QCOMPARE(result.responses.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY2(!result.responses.at(i).message.contains(QLatin1String("Virheellinen parametri")),
                 qPrintable(lines.at(i) + QStringLiteral(": ") + result.responses.at(i).message));
    }
}

// A line of a standard-input session that fails half way leaves nothing of
// itself behind, and the lines after it are stored as they are answered.
void tst_CliCommands::sessionGoesOnAfterFailure_data()
{
    addBackendColumn();
    QTest::addRow("sqlite") << QStringLiteral("sqlite");
    QTest::addRow("postgresql") << QStringLiteral("postgresql");
}

void tst_CliCommands::sessionGoesOnAfterFailure()
{
    QFETCH(QString, backend);
    CREATE_COMPANY(backend);

    Result result = runLines({QStringLiteral("--add-customer name=A"),
                              QStringLiteral("--add-invoice findCustomerById=@"),
                              QStringLiteral("--add-invoice-item findInvoiceById=@ findProductByNumber=999 "
                                             "amountVatIncluded=100000 quantity=1000000"),
                              QStringLiteral("--add-invoice findCustomerById=1"),
                              QStringLiteral("--add-invoice-item findInvoiceById=@ findProductByNumber=999 "
                                             "amountVatIncluded=12.40 quantity=1")});
    QCOMPARE(result.exitCode, 0);
    QStringList statuses;
    for (const Response &response : result.responses)
        statuses << response.status;
    QCOMPARE(statuses, (QStringList{"OK", "OK", "ERROR", "OK", "OK"}));

    // Another run sees the first invoice without a row and the second with
    // its row: the failed line is gone, the later ones were committed.
    result = runLines({QStringLiteral("--find-invoices invoiceItems")});
    CHECK_OK(result);
    QStringList found;
    for (const Record &record : result.responses.value(0).records) {
        const QString type = record.value("recordType");
        found << (type == QLatin1String("invoice") ? type + QLatin1Char(' ') + record.value("amount") : type);
    }
    QCOMPARE(found, (QStringList{"invoice 0.00", "invoice 12.40", "invoiceItem"}));
}

void tst_CliCommands::editsKeepOtherProgramsChanges_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("first"); // the session's commands before the other program's change
    QTest::addColumn<QString>("change"); // the other program's
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("check"); // reads the other program's value back
    QTest::addColumn<QString>("expected");

    FOR_EACH_BACKEND("bank account edited")
        << QStringList{"--add-bank-account name=Tili iban=FI2112345600000785", "--find-bank-accounts"}
        << "UPDATE bank_account SET bic = 'OKOYFIHH'" << "--edit-bank-account findByName=Tili shortName=T"
        << "SELECT bic || ' ' || short_name FROM bank_account" << "OKOYFIHH T";
    FOR_EACH_BACKEND("bank account removed")
        << QStringList{"--add-bank-account name=Tili", "--find-bank-accounts"}
        << "UPDATE bank_account SET bic = 'OKOYFIHH'" << "--remove-bank-accounts findByName=Tili"
        << "SELECT bic FROM bank_account WHERE deleted = TRUE" << "OKOYFIHH";
    FOR_EACH_BACKEND("customer edited")
        << QStringList{"--add-customer name=A", "--find-customers"}
        << "UPDATE customer SET street_name = 'Katu 1'" << "--edit-customer findByName=A phoneNumber=040"
        << "SELECT street_name || ' ' || phone_number FROM customer" << "Katu 1 040";
    FOR_EACH_BACKEND("customer removed")
        << QStringList{"--add-customer name=A", "--find-customers"}
        << "UPDATE customer SET street_name = 'Katu 1'" << "--remove-customers findByName=A"
        << "SELECT street_name FROM customer WHERE deleted = TRUE" << "Katu 1";
    FOR_EACH_BACKEND("product edited")
        << QStringList{"--add-product number=1 name=A", "--find-products"}
        << "UPDATE product SET unit_code = 'h'" << "--edit-product findByNumber=1 category=Palvelut"
        << "SELECT unit_code || ' ' || category FROM product WHERE number = '1'" << "h Palvelut";
    FOR_EACH_BACKEND("product renamed away from the removed name")
        << QStringList{"--add-product number=1 name=A", "--find-products"}
        << "UPDATE product SET name = 'B'" << "--remove-products findByName=A"
        << "SELECT name FROM product WHERE number = '1'" << "B";
    FOR_EACH_BACKEND("product renamed to the removed name")
        << QStringList{"--add-product number=1 name=B", "--find-products"}
        << "UPDATE product SET name = 'A'" << "--remove-products findByName=A"
        << "SELECT COUNT(*) FROM product WHERE number = '1'" << "0";
}

// An edit or removal keeps of the record what it does not change as another
// program stored it, and a removal finds the records by what is stored now,
// also when an earlier command of the session read the record before that
// program's change.
void tst_CliCommands::editsKeepOtherProgramsChanges()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, first);
    QFETCH(QString, change);
    QFETCH(QString, last);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    CREATE_COMPANY(backend);

    const Result result = runSession(first, change, {last});
    CHECK_OK(result);
    QCOMPARE(result.responses.size(), first.size() + 1);
    QCOMPARE(scalar(check).toString(), expected);
}

QTEST_GUILESS_MAIN(tst_CliCommands)
#include "tst_clicommands.moc"
