// Adds invoices with three rows each through the standard input of the built
// norvela-cli and times the whole run, then makes the same rows with a bare
// QSqlQuery loop (statements prepared once, each committed on its own) in a
// second database of the same kind. Prints both times of each round and the
// ratio of the best times, program / bare; exits with 1 when the ratio is
// above the target and with 2 when a run failed or the two databases do not
// end with the same invoices.
//
//     bench_cliinsert [sqlite|postgresql|all] [INVOICES] [ROUNDS] [delete|wal]
//
// The last argument is the SQLite journal of the bare loop: SQLite's default
// rollback journal ("delete", the default) or the write-ahead log.
//
// PostgreSQL comes from NORVELA_TEST_PGHOST, NORVELA_TEST_PGPORT,
// NORVELA_TEST_PGUSER and NORVELA_TEST_PGPASSWORD.

#include "core/heapsettings.h"
#include "core/invoice.h"
#include "tests/cli/support/companydatabases.h"
#include "tests/support/testenvironment.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <iterator>

namespace {

// main divides the best program time by the best bare time and compares the result with this
// value. For example, 5.0 s against 2.0 s gives 2.5, which is above it, so the exit status becomes
// 1.
const double targetRatio = 2.0;
// Both sides loop over this array: the program gets one item line per entry, and the bare loop
// inserts one row per entry. Each invoice therefore has as many rows as there are entries, and its
// total is (1 + 2 + 3) × 1240 = 7440 cents.
const int quantities[] = {1, 2, 3};
// This is the same price as the seeded product's amountVatIncluded=12.40. The bare loop uses it
// both in the invoice total and, multiplied by 100, in each row's amount.
const int unitPriceCents = 1240;

// Every message goes through this one stream, and Qt::endl flushes each line, so the output shows
// up while a long round is still running.
QTextStream out(stdout);

// This is what the two databases must agree on at the end of a round. readTotals fills it from a
// database's invoice and invoice_item tables.
struct Totals
{
    long long invoices = 0;
    long long items = 0;
    long long totalAmount = 0;
    long long balance = 0;
    // This is the sum of the invoice numbers. The bare loop numbers invoices 1..n, so for three
    // invoices its sum is 6; a program that numbers them differently fails even when the counts
    // and amounts match.
    long long numbers = 0;
    // All five fields must match. describe() leaves out numbers, so a difference only there prints
    // two descriptions that look the same.
    bool operator==(const Totals &other) const
    {
        return invoices == other.invoices && items == other.items && totalAmount == other.totalAmount
               && balance == other.balance && numbers == other.numbers;
    }
};

QString describe(const Totals &totals)
{
    return QStringLiteral("%1 invoices, %2 rows, total %3, balance %4")
        .arg(totals.invoices)
        .arg(totals.items)
        .arg(totals.totalAmount)
        .arg(totals.balance);
}

// One instance serves one round and owns everything that round uses. Its temporary directory holds
// the settings file and any SQLite files, and its two entries are the program's database (index 0)
// and the bare loop's (index 1). main builds a new one each round, so every round starts on empty
// databases.
class Benchmark
{
public:
    Benchmark(const QString &backend, int invoiceCount, const QString &bareJournal)
        : m_backend(backend), m_invoiceCount(invoiceCount), m_bareJournal(bareJournal)
    {
    }
    // The handle lives in its own block so that it is gone before removeDatabase() runs. Qt warns
    // about removing a connection that is still in use. SQLite files leave with m_dir, but
    // PostgreSQL databases have to be dropped here.
    ~Benchmark()
    {
        {
            QSqlDatabase database = QSqlDatabase::database(connectionName(), false);
            if (database.isValid())
                database.close();
        }
        QSqlDatabase::removeDatabase(connectionName());
        for (const CompanyDatabases::Entry &entry : qAsConst(m_entries)) {
            if (entry.type == QLatin1String("postgresql"))
                TestEnvironment::dropPostgreSQLDatabase(entry.databaseName);
        }
    }

    // One round on fresh databases: the program's and the bare loop's
    // milliseconds, the bare loop first when asked, so that neither side
    // always runs on the warmer machine. False when anything failed or the
    // two databases differ at the end.
    bool run(bool bareFirst, double *programMs, double *bareMs)
    {
        // m_dir is invalid when the temporary directory could not be made. createDatabases() fills
        // m_entries, which writeSettings then lists.
        if (!m_dir.isValid() || !createDatabases())
            return false;
        const QString settingsPath = m_dir.filePath(QStringLiteral("norvela.conf"));
        CompanyDatabases::writeSettings(settingsPath, m_entries, QVariant(1));
        // The customer and the product of both databases, through the program.
        const QString seed = QStringLiteral("--add-customer name=Asiakas --add-product number=T1 name=Työ "
                                            "amountVatIncluded=12.40 vatRate=24\n");
        // The seed line runs once for the default database and again after "-d 2" for the second
        // one. The invoice lines and the bare loop both refer to customer 1 and product T1 made
        // here. nullptr keeps the seed out of the timing.
        if (!runProgram(settingsPath, (seed + QStringLiteral("-d 2 ") + seed).toUtf8(), nullptr))
            return false;

        // Each invoice becomes one --add-invoice line followed by one --add-invoice-item line per
        // quantity, so two invoices give eight lines. Only the invoices go to the default
        // database, that is, entry 0.
        QByteArray input;
        for (int i = 0; i < m_invoiceCount; ++i) {
            input += "--add-invoice findCustomerById=1 date=2020-01-01\n";
            for (const int quantity : quantities)
                input += "--add-invoice-item findInvoiceById=@ findProductByNumber=T1 quantity="
                         + QByteArray::number(quantity) + '\n';
        }
        // main passes true on the second, fourth and later even-numbered rounds. Each side writes
        // its own database, so the order changes only which one runs first, not what either
        // stores.
        if (bareFirst && !runBareLoop(bareMs))
            return false;
        if (!runProgram(settingsPath, input, programMs))
            return false;
        if (!bareFirst && !runBareLoop(bareMs))
            return false;

        Totals programTotals;
        Totals bareTotals;
        // Entry 0 took the program's invoices and entry 1 the bare loop's.
        if (!readTotals(m_entries.at(0), &programTotals) || !readTotals(m_entries.at(1), &bareTotals))
            return false;
        if (!(programTotals == bareTotals)) {
            out << m_backend << ": the databases differ: program " << describe(programTotals) << ", bare "
                << describe(bareTotals) << Qt::endl;
            return false;
        }
        // Equal totals alone would also pass if both sides had stored the same wrong count, so the
        // program's count is checked against the one asked for.
        if (programTotals.invoices != m_invoiceCount) {
            out << m_backend << ": " << describe(programTotals) << Qt::endl;
            return false;
        }
        return true;
    }

private:
    // connect(), runBareLoop(), readTotals() and the destructor all share this one name. Each user
    // removes the connection before the next connect() adds it again, so only one connection under
    // it exists at a time.
    QString connectionName() const { return QStringLiteral("bench_cliinsert_") + m_backend; }
    bool isPostgreSQL() const { return m_backend == QLatin1String("postgresql"); }

    // Each entry is appended before it is created, so the destructor also drops a PostgreSQL
    // database whose creation failed partway.
    bool createDatabases()
    {
        for (int number = 1; number <= 2; ++number) {
            CompanyDatabases::Entry entry;
            if (isPostgreSQL()) {
                entry = CompanyDatabases::postgreSQLEntry(
                    number, TestEnvironment::uniqueDatabaseName(QStringLiteral("bench_cliinsert")));
            } else {
                entry = CompanyDatabases::sqliteEntry(
                    number, m_dir.filePath(QStringLiteral("yritys%1.sqlite").arg(number)));
            }
            m_entries.append(entry);
            QString error;
            if (!CompanyDatabases::create(entry, &error)) {
                out << m_backend << ": " << error << Qt::endl;
                return false;
            }
        }
        return true;
    }

    // The timer covers the whole run: starting the process, feeding it input and waiting for it to
    // exit. HOME and XDG_CONFIG_HOME point into m_dir, so the program's per-user settings land
    // there and not in the real ones.
    bool runProgram(const QString &settingsPath, const QByteArray &input, double *elapsedMs)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        QProcess process;
        process.setProcessEnvironment(environment);
        // The program still writes every response; only nobody keeps them.
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(NORVELA_CLI_PATH), {QStringLiteral("-c"), settingsPath});
        if (!process.waitForStarted(30000)) {
            out << "norvela-cli did not start: " << process.errorString() << Qt::endl;
            return false;
        }
        // The whole input is written at once and the write channel is closed so the program sees
        // the end of its input and can exit. waitForFinished(-1) waits with no time limit, however
        // many invoices there are.
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            out << "norvela-cli failed (exit code " << process.exitCode() << "): "
                << QString::fromUtf8(process.readAllStandardError()) << Qt::endl;
            return false;
        }
        // The seed run passes nullptr and is not timed.
        if (elapsedMs)
            *elapsedMs = timer.nsecsElapsed() / 1e6;
        return true;
    }

    // The handle is returned even when opening failed, so callers check isOpen(). The driver is
    // chosen from the backend, and the connection fields are taken from the entry.
    QSqlDatabase connect(const CompanyDatabases::Entry &entry)
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(
            isPostgreSQL() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), connectionName());
        if (isPostgreSQL()) {
            database.setHostName(entry.host);
            database.setPort(entry.port);
            database.setDatabaseName(entry.databaseName);
            database.setUserName(entry.userName);
            database.setPassword(entry.password);
        } else {
            database.setDatabaseName(entry.fileName);
        }
        if (!database.open())
            out << m_backend << ": opening failed: " << database.lastError().text() << Qt::endl;
        return database;
    }

    // What the program stores for each invoice, made as directly as the
    // drivers allow: the values are worked out here, each statement is
    // committed on its own.
    bool runBareLoop(double *elapsedMs)
    {
        // The wrapper lets bareInserts' database handle and queries be destroyed before the
        // connection is removed.
        const bool ok = bareInserts(elapsedMs);
        QSqlDatabase::removeDatabase(connectionName());
        return ok;
    }

    bool bareInserts(double *elapsedMs)
    {
        QSqlDatabase database = connect(m_entries.at(1));
        if (!database.isOpen())
            return false;
        if (!isPostgreSQL()) {
            // The file came from norvela-cli, which chose its journal; the
            // bare loop runs with the one asked for.
            QSqlQuery journal(database);
            if (!journal.exec(QStringLiteral("PRAGMA journal_mode = ") + m_bareJournal) || !journal.next()
                || journal.value(0).toString() != m_bareJournal) {
                out << m_backend << ": the journal " << m_bareJournal << " could not be set" << Qt::endl;
                return false;
            }
        }
        // On PostgreSQL the ids come from the named sequences. On SQLite NULL is inserted and the
        // new id is read back through lastInsertId().
        const QString idValue = isPostgreSQL() ? QStringLiteral("nextval('invoice_id_seq')") : QStringLiteral("NULL");
        const QString itemIdValue =
            isPostgreSQL() ? QStringLiteral("nextval('invoice_item_id_seq')") : QStringLiteral("NULL");
        // With RETURNING, PostgreSQL gives back the new invoice id as a result row, which is read
        // after exec().
        const QString returning = isPostgreSQL() ? QStringLiteral(" RETURNING id") : QString();

        QSqlQuery invoiceInsert(database);
        QSqlQuery itemInsert(database);
        // Both statements are prepared once, before the timer starts, so only the executions are
        // timed. The positional indexes follow the column lists after id: for the invoice, 0 is
        // customer_id, 2 is number and 14 is properties.
        if (!invoiceInsert.prepare(
                QStringLiteral("INSERT INTO invoice (id, customer_id, type, number, date, payment_terms, delivery, "
                               "delivery_date, buyer_ref, seller_ref, interest_on_arrears, due_date, "
                               "reference_number, total_amount, balance, properties) VALUES (")
                + idValue + QStringLiteral(", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)") + returning)
            || !itemInsert.prepare(
                QStringLiteral("INSERT INTO invoice_item (id, invoice_id, product_number, product_name, quantity, "
                               "unit_code, amount, vat_rate, vat_excluded, discount, text, row_number) VALUES (")
                + itemIdValue + QStringLiteral(", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
            out << m_backend << ": preparing failed: " << invoiceInsert.lastError().text() << ' '
                << itemInsert.lastError().text() << Qt::endl;
            return false;
        }
        // The total is 1×1240 + 2×1240 + 3×1240 = 7440 cents. It is bound as both total_amount and
        // balance, and readTotals sums both of these.
        const QDate date(2020, 1, 1);
        int total = 0;
        for (const int quantity : quantities)
            total += quantity * unitPriceCents;

        // No transaction is opened, so each exec() commits on its own, as the driver's default
        // autocommit does.
        QElapsedTimer timer;
        timer.start();
        for (int number = 1; number <= m_invoiceCount; ++number) {
            invoiceInsert.bindValue(0, 1);
            invoiceInsert.bindValue(1, 0);
            invoiceInsert.bindValue(2, number);
            invoiceInsert.bindValue(3, date);
            invoiceInsert.bindValue(4, QStringLiteral("14 päivää netto"));
            invoiceInsert.bindValue(5, QString(QLatin1String("")));
            invoiceInsert.bindValue(6, QVariant(QVariant::Date));
            invoiceInsert.bindValue(7, QString(QLatin1String("")));
            invoiceInsert.bindValue(8, QString(QLatin1String("")));
            invoiceInsert.bindValue(9, 800);
            invoiceInsert.bindValue(10, date.addDays(14));
            // The invoice number followed by "00" gets a check digit appended; number 7, for
            // example, starts from "700".
            invoiceInsert.bindValue(11, Invoice::appendCheckDigitToReferenceNumber(
                                            QString::number(number) + QStringLiteral("00")));
            invoiceInsert.bindValue(12, total);
            invoiceInsert.bindValue(13, total);
            invoiceInsert.bindValue(14, QString(QLatin1String("")));
            if (!invoiceInsert.exec()) {
                out << m_backend << ": invoice insert failed: " << invoiceInsert.lastError().text() << Qt::endl;
                return false;
            }
            // On PostgreSQL the id comes from the RETURNING row. If next() gives no row, or on
            // SQLite, it falls back to lastInsertId().
            const int invoiceId =
                isPostgreSQL() && invoiceInsert.next() ? invoiceInsert.value(0).toInt()
                                                       : invoiceInsert.lastInsertId().toInt();
            // This tells the driver no more rows will be read before the next exec(), so the
            // prepared statement can run again for the next invoice.
            invoiceInsert.finish();
            for (const int quantity : quantities) {
                itemInsert.bindValue(0, invoiceId);
                itemInsert.bindValue(1, QStringLiteral("T1"));
                itemInsert.bindValue(2, QStringLiteral("Työ"));
                // The quantity is multiplied by 10000 and the price by 100, so quantity 2 binds
                // 20000 and the unit price binds 124000.
                itemInsert.bindValue(3, static_cast<qlonglong>(quantity) * 10000);
                itemInsert.bindValue(4, QString(QLatin1String("")));
                itemInsert.bindValue(5, static_cast<qlonglong>(unitPriceCents) * 100);
                itemInsert.bindValue(6, 2400);
                itemInsert.bindValue(7, false);
                itemInsert.bindValue(8, 0);
                itemInsert.bindValue(9, QString(QLatin1String("")));
                itemInsert.bindValue(10, 0);
                if (!itemInsert.exec()) {
                    out << m_backend << ": row insert failed: " << itemInsert.lastError().text() << Qt::endl;
                    return false;
                }
            }
        }
        *elapsedMs = timer.nsecsElapsed() / 1e6;
        return true;
    }

    // The inner block closes and destroys the handle before the connection is removed. On an empty
    // invoice table count(*) is 0 and the sums are NULL, which toLongLong() turns into 0.
    bool readTotals(const CompanyDatabases::Entry &entry, Totals *totals)
    {
        {
            QSqlDatabase database = connect(entry);
            if (!database.isOpen())
                return false;
            QSqlQuery query(database);
            if (!query.exec(QStringLiteral("SELECT count(*), sum(total_amount), sum(balance), sum(number) "
                                           "FROM invoice"))
                || !query.next()) {
                out << m_backend << ": " << query.lastError().text() << Qt::endl;
                return false;
            }
            // With 10000 invoices the bare side gives 74,400,000 as the total and 10000 × 10001 /
            // 2 = 50,005,000 as the sum of numbers, which fits in long long with room to spare.
            totals->invoices = query.value(0).toLongLong();
            totals->totalAmount = query.value(1).toLongLong();
            totals->balance = query.value(2).toLongLong();
            totals->numbers = query.value(3).toLongLong();
            if (!query.exec(QStringLiteral("SELECT count(*) FROM invoice_item")) || !query.next()) {
                out << m_backend << ": " << query.lastError().text() << Qt::endl;
                return false;
            }
            // Three rows per invoice make 30000 for 10000 invoices. This is checked only through
            // operator==, against the other database.
            totals->items = query.value(0).toLongLong();
            database.close();
        }
        QSqlDatabase::removeDatabase(connectionName());
        return true;
    }

    QString m_backend;
    int m_invoiceCount;
    QString m_bareJournal;
    // Members are destroyed after the destructor's body, so the directory and the SQLite files
    // inside it are removed only after the connection is gone.
    QTemporaryDir m_dir;
    // Index 0 is the program's database and index 1 the bare loop's, in the order
    // createDatabases() numbered them.
    QList<CompanyDatabases::Entry> m_entries;
};

} // namespace

int main(int argc, char *argv[])
{
    // The bare loop runs with the heap set up as norvela-cli's.
    HeapSettings::keepFreedMemory();
    // arguments() reads from this instance, and the SQL drivers are loaded as plugins through it.
    QCoreApplication application(argc, argv);
    // As in the programs with debug logging off: no statement is logged.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    const QStringList arguments = QCoreApplication::arguments();
    const QString which = arguments.size() > 1 ? arguments.at(1) : QStringLiteral("sqlite");
    // A count that is not a number, or below 1, becomes 1, so "abc" runs one invoice. Without an
    // argument there are 10000 invoices and 3 rounds.
    const int invoiceCount = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 10000;
    const int rounds = arguments.size() > 3 ? std::max(1, arguments.at(3).toInt()) : 3;
    // SQLite's own default, what a program that sets nothing gets; "wal"
    // runs the bare loop with the write-ahead log as norvela-cli has it.
    const QString bareJournal = arguments.size() > 4 ? arguments.at(4) : QStringLiteral("delete");

    // "all" expands to both backends. Any other word is taken as the only backend and checked in
    // the loop.
    QStringList backends;
    if (which == QLatin1String("all"))
        backends << QStringLiteral("sqlite") << QStringLiteral("postgresql");
    else
        backends << which;

    int status = 0;
    for (const QString &backend : qAsConst(backends)) {
        // An unknown name ends the whole run with 2 before any backend is measured.
        if (backend != QLatin1String("postgresql") && backend != QLatin1String("sqlite")) {
            out << "usage: bench_cliinsert [sqlite|postgresql|all] [INVOICES] [ROUNDS] [delete|wal]" << Qt::endl;
            return 2;
        }
        // A missing server marks the run as failed but still lets any other backend be measured.
        if (backend == QLatin1String("postgresql") && !TestEnvironment::postgreSQLServer().isAvailable()) {
            out << "postgresql: no server (NORVELA_TEST_PGHOST and the rest are not set)" << Qt::endl;
            status = 2;
            continue;
        }
        out << backend << ": " << invoiceCount << " invoices with " << std::size(quantities) << " rows each, "
            << rounds << " rounds";
        if (backend == QLatin1String("sqlite"))
            out << ", bare loop with journal mode " << bareJournal;
        out << Qt::endl;
        double bestProgramMs = 0;
        double bestBareMs = 0;
        bool failed = false;
        // After a failed round the remaining rounds of this backend are skipped, and no best times
        // are printed for it.
        for (int round = 0; round < rounds && !failed; ++round) {
            double programMs = 0;
            double bareMs = 0;
            Benchmark benchmark(backend, invoiceCount, bareJournal);
            if (!benchmark.run(round % 2 == 1, &programMs, &bareMs)) {
                failed = true;
                break;
            }
            out << "  round " << round + 1 << ": norvela-cli " << QString::number(programMs / 1000.0, 'f', 2)
                << " s, bare " << QString::number(bareMs / 1000.0, 'f', 2) << " s, ratio "
                << QString::number(programMs / bareMs, 'f', 2) << Qt::endl;
            // The two bests are taken independently, so they can come from different rounds.
            // Program times of 5.1 and 4.8 s with bare times of 2.0 and 2.2 s give 4.8 / 2.0 =
            // 2.4.
            if (round == 0 || programMs < bestProgramMs)
                bestProgramMs = programMs;
            if (round == 0 || bareMs < bestBareMs)
                bestBareMs = bareMs;
        }
        if (failed) {
            status = 2;
            continue;
        }
        const double ratio = bestProgramMs / bestBareMs;
        // Per-invoice microseconds are milliseconds × 1000 / count, so 4800 ms over 10000 invoices
        // shows 480 us.
        out << "  best: norvela-cli " << QString::number(bestProgramMs / 1000.0, 'f', 2) << " s ("
            << QString::number(bestProgramMs * 1000.0 / invoiceCount, 'f', 0) << " us per invoice), bare "
            << QString::number(bestBareMs / 1000.0, 'f', 2) << " s ("
            << QString::number(bestBareMs * 1000.0 / invoiceCount, 'f', 0) << " us per invoice)\n"
            << "  ratio " << QString::number(ratio, 'f', 2) << " (target at most "
            << QString::number(targetRatio, 'f', 1) << ")" << Qt::endl;
        // std::max keeps a 2 from an earlier failed backend, so 1 is returned only when every
        // backend ran and at least one missed the target.
        if (ratio > targetRatio)
            status = std::max(status, 1);
    }
    return status;
}
