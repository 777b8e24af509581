// Exports every invoice of an SQLite company database with the built
// norvela-cli (--export-invoices format=csv) and times the run from start to
// exit, against the sqlite3 shell writing an equivalent join (each row with
// its invoice and customer) as CSV. Done for INVOICES and for twice as many
// invoices, five rows each, so that the growth shows: the export's time
// should double with the invoices. Prints the best of ROUNDS runs of each
// side and their ratio; exits with 1 when the ratio is above 3 or the time
// does not double within 20 %, and with 2 when a run failed.
//
//     bench_invoicecsv [INVOICES] [ROUNDS]
//
// Needs the sqlite3 shell (Debian package sqlite3) on the PATH.

#include "core/invoice.h"
#include "tests/cli/support/companydatabases.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <algorithm>

namespace {

// main checks each size's ratio of best tool time to best shell time against this; a larger ratio
// sets exit status 1.
const double targetRatio = 3.0;
// vatRates in fill has one entry per row and is indexed by row, so this must stay at five or less.
const int rowsPerInvoice = 5;
// Invoices go to customers in turn: invoice 1 001 belongs to customer 1 again.
const int customerCount = 1000;
// A named connection, not Qt's default one, so fill can remove it by this name afterwards.
const QString connectionName = QStringLiteral("bench_invoicecsv");

// LEFT JOIN keeps an invoice whose customer is missing, and INNER JOIN drops invoices without
// rows. Ordering by invoice number and row number fixes the output order. The semicolon ends the
// statement for the shell.
const QString joinStatement = QStringLiteral(
    "SELECT i.number, c.number, c.name, c.street_name, c.post_code, c.town_name, i.type, i.date, i.due_date, "
    "i.payment_terms, i.delivery, i.buyer_ref, i.seller_ref, i.interest_on_arrears, i.reference_number, "
    "i.total_amount, i.balance, r.product_number, r.product_name, r.text, r.quantity, r.unit_code, r.amount, "
    "r.vat_rate FROM invoice i LEFT JOIN customer c ON c.id = i.customer_id INNER JOIN invoice_item r ON "
    "r.invoice_id = i.id ORDER BY i.number, r.row_number;");

QTextStream out(stdout);

// Always returns false, so a caller can report and fail in one statement.
bool failed(const QString &what, const QSqlQuery &query)
{
    out << what << ": " << query.lastError().text() << Qt::endl;
    return false;
}

// Customers, and invoices with their rows, written straight into the tables
// in one transaction.
bool fill(const QString &fileName, int invoiceCount)
{
    bool ok = false;
    {
        // Inside its own block so the QSqlDatabase handle and the queries are gone before
        // removeDatabase, which expects the connection to be unused.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        database.setDatabaseName(fileName);
        if (!database.open() || !database.transaction()) {
            out << "opening " << fileName << ": " << database.lastError().text() << Qt::endl;
        } else {
            // A lambda, so each failure can return at once while commit, close and removal stay in
            // one place after it.
            ok = [&]() {
                QSqlQuery customer(database);
                QSqlQuery invoice(database);
                QSqlQuery item(database);
                // Columns from country to properties are fixed empty strings and deleted is 0;
                // only the first six columns are bound.
                if (!customer.prepare(QStringLiteral(
                        "INSERT INTO customer (id, number, name, street_name, post_code, town_name, country, "
                        "contact, vat_number, reference_number, email_address, phone_number, payment_terms, "
                        "properties, deleted) VALUES (?, ?, ?, ?, ?, ?, '', '', '', '', '', '', '', '', 0)")))
                    return failed(QStringLiteral("customer"), customer);
                if (!invoice.prepare(QStringLiteral(
                        "INSERT INTO invoice (id, customer_id, type, number, date, payment_terms, delivery, "
                        "delivery_date, buyer_ref, seller_ref, interest_on_arrears, due_date, reference_number, "
                        "total_amount, balance, properties) VALUES (?, ?, 0, ?, ?, '14 päivää netto', 'Nouto', "
                        "NULL, ?, 'MM', 800, ?, ?, ?, ?, '')")))
                    return failed(QStringLiteral("invoice"), invoice);
                if (!item.prepare(QStringLiteral(
                        "INSERT INTO invoice_item (id, invoice_id, product_number, product_name, quantity, "
                        "unit_code, amount, vat_rate, vat_excluded, discount, text, row_number) VALUES (NULL, ?, "
                        "?, ?, ?, 'kpl', ?, ?, 0, 0, ?, ?)")))
                    return failed(QStringLiteral("row"), item);

                // Customer ids 1 to 1 000 are given explicitly, with numbers 1 001 to 2 000.
                // Street numbers run from 1 to 90 through i % 90 + 1.
                for (int i = 1; i <= customerCount; ++i) {
                    customer.addBindValue(i);
                    customer.addBindValue(1000 + i);
                    customer.addBindValue(QStringLiteral("Asiakas %1 Oy").arg(i));
                    customer.addBindValue(QStringLiteral("Ostajantie %1").arg(i % 90 + 1));
                    customer.addBindValue(QStringLiteral("02100"));
                    customer.addBindValue(QStringLiteral("Espoo"));
                    if (!customer.exec())
                        return failed(QStringLiteral("customer"), customer);
                }
                const QDate date(2020, 1, 1);
                const int vatRates[] = {2400, 1400, 1000, 2400, 0};
                // Each invoice's id equals its number, so the rows below can refer to it without
                // reading an id back.
                for (int number = 1; number <= invoiceCount; ++number) {
                    invoice.addBindValue(number);
                    invoice.addBindValue((number - 1) % customerCount + 1);
                    invoice.addBindValue(number);
                    // Dates repeat every 365 invoices: 366 % 365 = 1, so invoice 366 has invoice
                    // 1's date. The due date is 14 days later.
                    invoice.addBindValue(date.addDays(number % 365));
                    invoice.addBindValue(QStringLiteral("Tilaus %1").arg(number));
                    invoice.addBindValue(date.addDays(number % 365 + 14));
                    // 1000 + number with a check digit appended: invoice 5 gives 1005 plus its
                    // digit.
                    invoice.addBindValue(Invoice::appendCheckDigitToReferenceNumber(QString::number(1000 + number)));
                    invoice.addBindValue(150000);
                    // Every third invoice (3, 6, 9 and so on) gets a balance of 0; the rest keep
                    // the full total.
                    invoice.addBindValue(number % 3 == 0 ? 0 : 150000);
                    if (!invoice.exec())
                        return failed(QStringLiteral("invoice"), invoice);
                    for (int row = 0; row < rowsPerInvoice; ++row) {
                        // invoice_id is the number because the invoice's id was set to it. The row
                        // id is NULL in the statement, so SQLite assigns it.
                        item.addBindValue(number);
                        item.addBindValue(QStringLiteral("P-%1").arg(row + 1));
                        item.addBindValue(QStringLiteral("Tuote %1").arg(row + 1));
                        // Quantity grows with the row, from 15 000 for the first row to 75 000 for
                        // the fifth, bound as a 64-bit value.
                        item.addBindValue(static_cast<qlonglong>((row + 1) * 15000));
                        item.addBindValue(static_cast<qlonglong>(123456 + row * 1000));
                        item.addBindValue(vatRates[row]);
                        // The third row's text holds a comma and double quotes, so both CSV
                        // outputs contain a field that needs quoting.
                        item.addBindValue(row == 2 ? QStringLiteral("Selite, jossa on \"lainaus\"") : QString(""));
                        item.addBindValue(row);
                        if (!item.exec())
                            return failed(QStringLiteral("row"), item);
                    }
                }
                return true;
            }();
            // Committed only when every insert succeeded; otherwise the transaction is never
            // committed before the connection closes.
            ok = ok && database.commit();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return ok;
}

// Milliseconds from start to exit, standard output to the given file; -1 on
// failure.
double timeProcess(const QString &program, const QStringList &arguments, const QString &outputFile,
                   const QString &home)
{
    // HOME and XDG_CONFIG_HOME point into the given folder, so the child reads and writes its
    // configuration there and not in the user's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(outputFile);
    QElapsedTimer timer;
    // The time runs from before start() to the end of the process, so start-up and exit count as
    // well as the work.
    timer.start();
    process.start(program, arguments);
    // Waits 30 s for the start and without limit for the end. An abnormal end or a non-zero exit
    // code is a failure, and the error output is printed.
    if (!process.waitForStarted(30000) || !process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        out << program << " failed (exit code " << process.exitCode() << "): "
            << QString::fromUtf8(process.readAllStandardError()) << Qt::endl;
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

// The best times for one size; -1 means not measured, which is what a failed measure leaves in
// both fields.
struct Result
{
    double programMs = -1;
    double shellMs = -1;
};

Result measure(const QString &sqlite3, int invoiceCount, int rounds)
{
    Result result;
    // The temporary folder and every file in it are removed when measure returns.
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("yritys.sqlite"));
    const CompanyDatabases::Entry entry = CompanyDatabases::sqliteEntry(1, fileName);
    QString error;
    // The company database is created first; fill then only inserts into its tables.
    if (!CompanyDatabases::create(entry, &error)) {
        out << error << Qt::endl;
        return result;
    }
    QElapsedTimer fillTimer;
    fillTimer.start();
    if (!fill(fileName, invoiceCount))
        return result;
    out << invoiceCount << " invoices with " << rowsPerInvoice << " rows each (filled in "
        << QString::number(fillTimer.nsecsElapsed() / 1e9, 'f', 1) << " s)" << Qt::endl;
    // The settings file lists this one database, and the tool is pointed at it with -c.
    const QString settingsPath = dir.filePath(QStringLiteral("norvela.conf"));
    CompanyDatabases::writeSettings(settingsPath, {entry}, QVariant(1));
    const QString exportFile = dir.filePath(QStringLiteral("laskut.csv"));
    const QString joinFile = dir.filePath(QStringLiteral("liitos.csv"));
    // The tool's standard output goes to responses.txt; the CSV itself is written to the file
    // named by filename=.
    const QStringList programArguments = {QStringLiteral("-c"), settingsPath, QStringLiteral("--export-invoices"),
                                          QStringLiteral("format=csv"), QStringLiteral("filename=") + exportFile};
    const QStringList shellArguments = {QStringLiteral("-csv"), fileName, joinStatement};

    for (int round = 0; round < rounds; ++round) {
        // The two sides take turns at going first.
        double programMs = -1;
        double shellMs = -1;
        for (int side = 0; side < 2; ++side) {
            // Round 0 starts with the tool, round 1 with the shell, and so on, so neither side
            // always runs first.
            if ((side + round) % 2 == 0)
                programMs = timeProcess(QStringLiteral(NORVELA_CLI_PATH), programArguments,
                                        dir.filePath(QStringLiteral("responses.txt")), dir.path());
            else
                shellMs = timeProcess(sqlite3, shellArguments, joinFile, dir.path());
        }
        // One failed run ends the whole size with both times at -1.
        if (programMs < 0 || shellMs < 0)
            return Result();
        // File sizes are truncated to whole MiB, so an output under 1 MiB shows as 0.
        out << "  round " << round + 1 << ": norvela-cli " << QString::number(programMs / 1000.0, 'f', 3)
            << " s (" << QFileInfo(exportFile).size() / 1024 / 1024 << " MiB), sqlite3 -csv "
            << QString::number(shellMs / 1000.0, 'f', 3) << " s (" << QFileInfo(joinFile).size() / 1024 / 1024
            << " MiB), ratio " << QString::number(programMs / shellMs, 'f', 2) << Qt::endl;
        // Keeps the smallest time of each side over the rounds.
        if (result.programMs < 0 || programMs < result.programMs)
            result.programMs = programMs;
        if (result.shellMs < 0 || shellMs < result.shellMs)
            result.shellMs = shellMs;
    }
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    const QStringList arguments = QCoreApplication::arguments();
    // Both values are at least 1: toInt gives 0 for a non-number, which then becomes 1. Defaults
    // are 100 000 invoices and 3 rounds.
    const int invoiceCount = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 100000;
    const int rounds = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 3;
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        out << "the sqlite3 shell was not found (Debian package sqlite3)" << Qt::endl;
        return 2;
    }

    int status = 0;
    double programMs[2];
    double shellMs[2];
    for (int size = 0; size < 2; ++size) {
        // The shift gives the invoice count for size 0 and twice that for size 1, each in a fresh
        // database.
        const Result result = measure(sqlite3, invoiceCount << size, rounds);
        // Only programMs needs checking, because a failed measure sets both times to -1.
        if (result.programMs < 0)
            return 2;
        const double ratio = result.programMs / result.shellMs;
        out << "  best: norvela-cli " << QString::number(result.programMs / 1000.0, 'f', 3) << " s, sqlite3 -csv "
            << QString::number(result.shellMs / 1000.0, 'f', 3) << " s, ratio " << QString::number(ratio, 'f', 2)
            << " (target at most " << QString::number(targetRatio, 'f', 1) << ")" << Qt::endl;
        if (ratio > targetRatio)
            status = 1;
        programMs[size] = result.programMs;
        shellMs[size] = result.shellMs;
    }
    // Doubling within 20 %: 10 s then 21 s gives 2.1, inside 1.6 to 2.4. 10 s then 25 s gives 2.5
    // and sets status 1.
    const double growth = programMs[1] / programMs[0];
    // The shell's own growth in the same minutes tells how much of it came
    // from a machine getting busier.
    out << "twice the invoices: " << QString::number(growth, 'f', 2)
        << " times the time (target 1.6 to 2.4); sqlite3 -csv " << QString::number(shellMs[1] / shellMs[0], 'f', 2)
        << " times" << Qt::endl;
    // The shell's growth is only printed and does not change the status.
    if (growth < 1.6 || growth > 2.4)
        status = 1;
    // Returns 1 if either size's ratio or the growth missed its target, otherwise 0; failures have
    // already returned 2.
    return status;
}
