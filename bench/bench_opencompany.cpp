// Opens a company of CUSTOMERS customers (1 000 000 by default, every text
// column filled, one in ten with a property) as the main window does
// (MainModel::openDatabase and fetchData) and compares it with a bare
// forward-only QSqlQuery reading the same columns of the customer table into
// the same records, kept in a vector. Each side runs in a process of its own
// (this program started again), so that its memory is its own: the heap it
// holds afterwards and the growth of its peak resident size, set against
// what the records' fields hold (the record and the characters of its texts).
// Targets: the opening within 2 times the bare query's time, its peak growth
// within 2 times the fields. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_opencompany [sqlite|postgresql|all] [CUSTOMERS] [ROUNDS]
// PostgreSQL is taken from the same variables as the tests.

#include "barecustomers.h"
#include "core/customer.h"
#include "core/heapsettings.h"
#include "db/database.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "tests/gui/support/testcompany.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QTextStream out(stdout);
constexpr double targetRatio = 2.0;

// Bytes the heap has handed out and not taken back.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double statusBytes(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return 0;
}

bool seed(const TestCompany &company, int count)
{
    const QString columns = QStringLiteral(
        "INSERT INTO customer (%1number, name, street_name, post_code, town_name, country, contact, vat_number, "
        "reference_number, email_address, phone_number, payment_terms, properties, deleted) ");
    // Names, addresses, contacts, VAT numbers, e-mail addresses and phone
    // numbers of their own; post codes, towns and payment terms from a few
    // hundred, a few dozen and three; one in ten with a language.
    const QString values = QString::fromUtf8(
        "i, 'Asiakas ' || i || ' Oy', 'Kauppakatu ' || (i % 90 + 1) || ' B ' || (i % 37), %1, "
        "CASE i % 4 WHEN 0 THEN 'Helsinki' WHEN 1 THEN 'Tampere' WHEN 2 THEN 'Oulu' ELSE 'Kylä ' || (i % 40) END, "
        "CASE WHEN i % 50 = 0 THEN 'Ruotsi' ELSE 'Suomi' END, 'Yhteyshenkilö ' || i, 'FI' || (10000000 + i), '', "
        "'asiakas' || i || '@example.fi', '040 ' || (1000000 + i), "
        "CASE i % 3 WHEN 0 THEN '14 päivää netto' WHEN 1 THEN '7 päivää netto' ELSE 'Käteinen' END, "
        "CASE WHEN i % 10 = 0 THEN 'l=SV' ELSE '' END, %2");
    if (company.isPostgreSQL()) {
        return company.runStatement(columns.arg(QStringLiteral("id, ")) + QStringLiteral("SELECT nextval('customer_id_seq'), ")
                                    + values.arg(QStringLiteral("lpad((i % 500 * 100)::text, 5, '0')"),
                                                 QStringLiteral("false"))
                                    + QStringLiteral(" FROM generate_series(1, %1) AS i").arg(count));
    }
    return company.runStatement(columns.arg(QString())
                                + QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                 "WHERE i < %1) SELECT ")
                                      .arg(count)
                                + values.arg(QStringLiteral("printf('%05d', i % 500 * 100)"), QStringLiteral("0"))
                                + QStringLiteral(" FROM n"));
}

// What a customer's fields hold: the record itself, the characters of its
// texts and of its properties.
double ownSize(const Customer &customer)
{
    double bytes = sizeof(Customer);
    for (const QString *text : {&customer.name, &customer.streetName, &customer.postCode, &customer.townName,
                                &customer.country, &customer.contact, &customer.vatNumber,
                                &customer.referenceNumber, &customer.emailAddress, &customer.phoneNumber,
                                &customer.paymentTerms})
        bytes += text->size() * sizeof(QChar);
    for (auto it = customer.properties.cbegin(); it != customer.properties.cend(); ++it)
        bytes += (it.key().size() + it.value().toString().size()) * sizeof(QChar);
    return bytes;
}

// One side in this process: opens the company of the settings file and
// prints "milliseconds heap-bytes peak-growth-bytes records own-bytes".
int runSide(const QString &side, const QString &settingsFileName)
{
    // As the programs set their heap up.
    HeapSettings::keepFreedMemory();
    Registry registry;
    registry.loadSettings(settingsFileName);
    registry.setDatabaseNumber(1);
    MainModel model(&registry);
    if (model.openDatabase(0, false) != 0) {
        out << "opening failed: " << model.lastError() << '\n';
        return 2;
    }
    const double heapBefore = heapInUse();
    const double residentBefore = statusBytes("VmRSS");
    QElapsedTimer timer;
    timer.start();
    int records = 0;
    double own = 0;
    std::vector<std::unique_ptr<Customer>> customers;
    if (side == QLatin1String("program")) {
        if (!model.fetchData()) {
            out << "fetching failed: " << model.lastError() << '\n';
            return 2;
        }
        records = registry.customerCount();
        for (int i = 0; i < records; ++i)
            own += ownSize(*registry.customer(i));
    } else {
        QSqlQuery query(QSqlDatabase::database(registry.database()->connectionName()));
        query.setForwardOnly(true);
        if (!query.exec(bareCustomerSelect() + QStringLiteral(" ORDER BY number"))) {
            out << "bare query failed\n";
            return 2;
        }
        while (query.next()) {
            customers.push_back(bareCustomer(query));
        }
        records = int(customers.size());
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    if (side != QLatin1String("program")) {
        for (const auto &customer : customers)
            own += ownSize(*customer);
    }
    malloc_trim(0);
    out << ms << ' ' << heapInUse() - heapBefore << ' ' << statusBytes("VmHWM") - residentBefore << ' '
        << records << ' ' << own << '\n';
    return 0;
}

struct Result
{
    double ms = -1;
    double heap = 0;
    double peak = 0;
    int records = -1;
    double own = 0;
};

Result runChild(const QString &side, const TestCompany &company)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--side"), side, company.settingsFileName()});
    process.waitForFinished(-1);
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    Result result;
    if (process.exitCode() != 0 || fields.size() != 5) {
        out << side << " run failed: " << fields.join(' ') << '\n';
        return result;
    }
    result.ms = fields.at(0).toDouble();
    result.heap = fields.at(1).toDouble();
    result.peak = fields.at(2).toDouble();
    result.records = fields.at(3).toInt();
    result.own = fields.at(4).toDouble();
    return result;
}

bool runBackend(const QString &backend, int count, int rounds)
{
    TestCompany company(backend);
    {
        Registry registry;
        MainModel model(&registry);
        if (!company.open(&registry, &model))
            return false;
        model.closeDatabase();
    }
    QElapsedTimer fill;
    fill.start();
    if (!seed(company, count))
        return false;
    out << backend << ": " << count << " customers stored in " << fill.elapsed() / 1000.0 << " s\n";
    Result program;
    Result bare;
    for (int round = 0; round < rounds; ++round) {
        // The sides take turns at going first.
        const bool programFirst = round % 2 == 0;
        const Result first = runChild(programFirst ? QStringLiteral("program") : QStringLiteral("bare"), company);
        const Result second = runChild(programFirst ? QStringLiteral("bare") : QStringLiteral("program"), company);
        const Result &p = programFirst ? first : second;
        const Result &b = programFirst ? second : first;
        if (p.ms < 0 || b.ms < 0 || p.records != count || b.records != count) {
            out << "a run failed or read another number of customers (" << p.records << ", " << b.records
                << ")\n";
            return false;
        }
        out << QStringLiteral("round %1: opening %2 ms, heap %3 MB, peak +%4 MB; bare %5 ms, heap %6 MB, peak +%7 MB\n")
                   .arg(round + 1)
                   .arg(p.ms, 0, 'f', 0)
                   .arg(p.heap / 1e6, 0, 'f', 1)
                   .arg(p.peak / 1e6, 0, 'f', 1)
                   .arg(b.ms, 0, 'f', 0)
                   .arg(b.heap / 1e6, 0, 'f', 1)
                   .arg(b.peak / 1e6, 0, 'f', 1);
        out.flush();
        if (program.ms < 0 || p.ms < program.ms)
            program = p;
        if (bare.ms < 0 || b.ms < bare.ms)
            bare = b;
    }
    const double timeRatio = program.ms / bare.ms;
    // Memory against what the records' fields hold, and against the bare
    // loop's records, each with its own copy of every text.
    const double peakRatio = program.peak / program.own;
    out << QStringLiteral("%1 best: opening %2 ms, bare %3 ms, ratio %4; the fields hold %5 MB; opening holds "
                          "%6 MB of heap (ratio %7) and grew its peak by %8 MB (ratio %9); the bare records "
                          "%10 MB (ratio %11)\n\n")
               .arg(backend)
               .arg(program.ms, 0, 'f', 0)
               .arg(bare.ms, 0, 'f', 0)
               .arg(timeRatio, 0, 'f', 2)
               .arg(program.own / 1e6, 0, 'f', 1)
               .arg(program.heap / 1e6, 0, 'f', 1)
               .arg(program.heap / program.own, 0, 'f', 2)
               .arg(program.peak / 1e6, 0, 'f', 1)
               .arg(peakRatio, 0, 'f', 2)
               .arg(bare.heap / 1e6, 0, 'f', 1)
               .arg(bare.heap / bare.own, 0, 'f', 2);
    return timeRatio <= targetRatio && peakRatio <= targetRatio;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    const QStringList arguments = application.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--side"))
        return runSide(arguments.at(2), arguments.at(3));

    const QString which = arguments.value(1, QStringLiteral("all"));
    const int count = arguments.size() > 2 ? arguments.at(2).toInt() : 1000000;
    const int rounds = arguments.size() > 3 ? arguments.at(3).toInt() : 3;
    bool ok = true;
    for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        if (which == QLatin1String("all") || which == backend)
            ok = runBackend(backend, count, rounds) && ok;
    }
    out << (ok ? "within the targets" : "a target missed") << '\n';
    return ok ? 0 : 1;
}
