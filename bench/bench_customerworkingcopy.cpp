// The settings dialog's customer working copy on a company of 50 000
// customers: copied from the registry into the working copy (the registry
// fetched them when the database opened; that fetch is shown apart),
// sorted by name through a sorting proxy as the customer table is, one
// customer changed and saved in a transaction. Compared with bare
// QSqlQuery statements doing the same on the same connection: the same
// columns read into records sorted by name (by the database, and for
// comparison in memory), the one row updated in a transaction. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_customerworkingcopy [sqlite|postgresql|all] [CUSTOMERS] [ROUNDS]

#include "barecustomers.h"
#include "core/customer.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/settings/editablecustomertablemodel.h"
#include "tests/gui/support/testcompany.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QTextStream out(stdout);
// run returns 1 when the working copy's total exceeds the database-sorted bare total by more than
// this factor; for example 300 ms against 140 ms gives 2.14, which is above 2.0.
const double targetRatio = 2.0;

struct Timings
{
    // All times are in milliseconds. Each phase is measured from the end of the one before it,
    // because elapsedMs restarts the timer.
    double load = 0;
    double sort = 0;
    double save = 0;
    // The registry's fetch from the database before the working copy loads.
    double fetch = 0;
    // The registry's fetch is done when the database opens, not by the
    // settings dialog: it is shown, not counted.
    double total() const { return load + sort + save; }
};

// Returns the time since the last start or restart and restarts the timer, so calls in a row time
// back-to-back phases with no gap between them. Dividing nanoseconds by 1e6 keeps the fractions: 1
// 234 567 ns gives 1.234567 ms.
double elapsedMs(QElapsedTimer &timer)
{
    const double ms = timer.nsecsElapsed() / 1e6;
    timer.restart();
    return ms;
}

// Inserts count customers in one transaction with one prepared statement, binding fresh values for
// each row. The bind order must follow the column list, where vat_number and reference_number come
// before email_address.
bool seed(QSqlDatabase db, bool postgreSQL, int count)
{
    QSqlQuery query(db);
    // On PostgreSQL the id is taken from customer_id_seq. Otherwise NULL is written into the
    // statement text.
    const QString id = postgreSQL ? QStringLiteral("nextval('customer_id_seq')") : QStringLiteral("NULL");
    if (!db.transaction()
        || !query.prepare(QStringLiteral("INSERT INTO customer (id, number, name, street_name, post_code, town_name, "
                                         "country, contact, vat_number, reference_number, email_address, "
                                         "phone_number, payment_terms, properties, deleted) VALUES (%1, ?, ?, ?, ?, "
                                         "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                              .arg(id))) {
        out << "seeding failed: " << query.lastError().text() << '\n';
        return false;
    }
    for (int i = 1; i <= count; ++i) {
        // Names in no particular order, so that sorting has work to do.
        const int key = int((i * 7919LL) % count);
        query.addBindValue(i);
        // With count 10, the values 1, 2 and 3 of i give the keys 9, 8 and 7. The names compare as
        // text, so "Asiakas 10 Oy" comes before "Asiakas 2 Oy".
        query.addBindValue(QStringLiteral("Asiakas %1 Oy").arg(key));
        query.addBindValue(QStringLiteral("Katu %1").arg(i % 200));
        // The post code is zero-padded to five digits: i = 42 gives "00042", and i = 99999 wraps
        // to "00000".
        query.addBindValue(QStringLiteral("%1").arg(i % 99999, 5, 10, QLatin1Char('0')));
        query.addBindValue(QStringLiteral("Kaupunki"));
        query.addBindValue(QStringLiteral("Suomi"));
        query.addBindValue(QStringLiteral("Yhteyshenkilö %1").arg(i));
        query.addBindValue(QStringLiteral("FI12345678"));
        query.addBindValue(QStringLiteral("12345672"));
        query.addBindValue(QStringLiteral("asiakas%1@example.com").arg(i));
        query.addBindValue(QStringLiteral("040 %1").arg(i));
        query.addBindValue(QStringLiteral("14 päivää netto"));
        // Only every third customer (i = 3, 6, …) carries property text. The rest get an empty,
        // non-null string.
        query.addBindValue(i % 3 ? QStringLiteral("") : QStringLiteral("e1=003721291126\nl=fi\n"));
        query.addBindValue(false);
        // The first failed row stops the seeding and makes run return 2.
        if (!query.exec()) {
            out << "seeding failed: " << query.lastError().text() << '\n';
            return false;
        }
    }
    return db.commit();
}

// With sqlSort the database sorts (ORDER BY name, counted as the load),
// else the records are sorted in memory afterwards.
Timings bare(QSqlDatabase db, int expected, int round, bool sqlSort)
{
    Timings timings;
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<Customer>> customers;
    QSqlQuery query(db);
    // Only next() is used, so a forward-only query lets the driver skip keeping rows for scrolling
    // back.
    query.setForwardOnly(true);
    // Prepared, as every statement of the program is.
    query.prepare(bareCustomerSelect() + (sqlSort ? QStringLiteral(" ORDER BY name") : QString()));
    query.exec();
    while (query.next()) {
        // customers owns every record. order below holds pointers into it, which stay valid only
        // while customers lives.
        customers.push_back(bareCustomer(query));
    }
    // Releases the result set before the update statement is prepared on the same connection.
    query.finish();
    // A wrong row count is only printed. The timings are still returned and counted.
    if (int(customers.size()) != expected)
        out << "bare fetch read " << customers.size() << " rows\n";
    // The load covers the prepare, the execution and the reading of every row. With sqlSort it
    // includes the database's ORDER BY.
    timings.load = elapsedMs(timer);

    std::vector<Customer *> order;
    order.reserve(customers.size());
    for (const auto &customer : customers)
        order.push_back(customer.get());
    // Pointers are sorted rather than Customer objects, so no record is moved. With sqlSort this
    // phase only builds order.
    if (!sqlSort) {
        // A stable sort keeps the fetched order among equal names. QString's operator< compares
        // UTF-16 code units, not by locale.
        std::stable_sort(order.begin(), order.end(),
                         [](const Customer *a, const Customer *b) { return a->name < b->name; });
    }
    timings.sort = elapsedMs(timer);

    // The first customer by name is changed, which matches the working copy editing the sorted
    // proxy's first row.
    Customer *changed = order.front();
    // The round number makes each round write a value different from the one before, so the update
    // really changes the row.
    changed->streetName = QStringLiteral("Bare %1").arg(round);
    db.transaction();
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE customer SET number=?, name=?, street_name=?, post_code=?, town_name=?, "
                                  "country=?, contact=?, vat_number=?, reference_number=?, email_address=?, "
                                  "phone_number=?, payment_terms=?, properties=?, deleted=? WHERE id = ?"));
    const QString properties = changed->propertiesToString();
    for (const QVariant &value :
         {QVariant(changed->number), QVariant(changed->name), QVariant(changed->streetName),
          QVariant(changed->postCode), QVariant(changed->townName), QVariant(changed->country),
          QVariant(changed->contact), QVariant(changed->vatNumber), QVariant(changed->referenceNumber),
          QVariant(changed->emailAddress), QVariant(changed->phoneNumber), QVariant(changed->paymentTerms),
          QVariant(properties.isNull() ? QStringLiteral("") : properties), QVariant(changed->deleted), QVariant(changed->id)})
        update.addBindValue(value);
    // Success needs exactly one affected row. A failure is printed, but the save is still timed.
    if (!update.exec() || update.numRowsAffected() != 1)
        out << "bare update failed: " << update.lastError().text() << '\n';
    db.commit();
    // The save covers opening the transaction, preparing, binding, executing and committing.
    timings.save = elapsedMs(timer);
    return timings;
}

Timings workingCopy(Registry *registry, int expected, int round, bool *ok)
{
    Timings timings;
    Database *database = registry->database();
    QElapsedTimer timer;
    timer.start();
    // This one query serves both the registry's fetch and the working copy's save.
    std::unique_ptr<Query> query(database->query());
    *ok = registry->fetchCustomers(query.get());
    // The fetch is timed apart, so the load starts only once the registry holds the rows.
    timings.fetch = elapsedMs(timer);
    EditableCustomerTableModel model(registry);
    model.copyFromRegistry();
    if (model.rowCount() != expected)
        out << "working copy holds " << model.rowCount() << " rows\n";
    // The load is the model's construction plus its copy of the registry's customers.
    timings.load = elapsedMs(timer);

    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // sort() orders the whole proxy at once, so its full cost falls into the sort time.
    proxy.sort(1, Qt::AscendingOrder);
    timings.sort = elapsedMs(timer);

    // setData needs an index of the source model, so the proxy's first row (column 2) is mapped
    // back.
    const QModelIndex first = proxy.mapToSource(proxy.index(0, 2));
    model.setData(first, QStringLiteral("Ohjelma %1").arg(round));
    *ok = *ok && database->transaction() && model.saveCustomers(query.get()) && database->commit();
    // committed() is called only after the commit has succeeded.
    if (*ok)
        model.committed();
    else
        out << "saving failed: " << query->lastError() << '\n';
    timings.save = elapsedMs(timer);
    return timings;
}

Timings best(const std::vector<Timings> &runs)
{
    // The run with the smallest load + sort + save is chosen whole. Its fetch comes from that same
    // run, not from the fastest fetch.
    return *std::min_element(runs.begin(), runs.end(),
                             [](const Timings &a, const Timings &b) { return a.total() < b.total(); });
}

void print(const char *what, const Timings &timings)
{
    out << "  " << what << ": " << timings.total() << " ms (load " << timings.load;
    out << ", sort " << timings.sort << ", save " << timings.save << ")";
    // Bare runs never set fetch, so the registry's fetch line appears only for the working copy.
    if (timings.fetch > 0)
        out << "; before it the registry's fetch " << timings.fetch << " ms";
    out << "\n";
}

// 0 within the target, 1 above it, 2 when a run failed.
int run(const QString &backend, int count, int rounds)
{
    // One company is made and seeded once. Every round of all three sides then reads the same
    // rows.
    TestCompany company(backend);
    Registry registry;
    MainModel mainModel(&registry);
    if (!company.open(&registry, &mainModel))
        return 2;
    // The connection is looked up by the registry's connection name, so the bare queries share the
    // working copy's connection.
    QSqlDatabase db = QSqlDatabase::database(registry.database()->connectionName());
    if (!seed(db, company.isPostgreSQL(), count))
        return 2;

    std::vector<Timings> bareRuns;
    std::vector<Timings> bareMemoryRuns;
    std::vector<Timings> programRuns;
    for (int round = 0; round < rounds; ++round) {
        bareRuns.push_back(bare(db, count, round, true));
        bareMemoryRuns.push_back(bare(db, count, round, false));
        bool ok = false;
        programRuns.push_back(workingCopy(&registry, count, round, &ok));
        // Only a failure of the working copy returns 2. Bare runs report their problems but keep
        // going.
        if (!ok)
            return 2;
    }
    const Timings bareBest = best(bareRuns);
    const Timings bareMemoryBest = best(bareMemoryRuns);
    const Timings programBest = best(programRuns);
    // The target is measured against the database-sorted bare run. The ratio to the in-memory sort
    // is only printed.
    const double ratio = programBest.total() / bareBest.total();
    out << backend << ", " << count << " customers, best of " << rounds << ":\n";
    print("bare queries, sorted by the database", bareBest);
    print("bare queries, sorted in memory", bareMemoryBest);
    print("working copy", programBest);
    out << "  ratio to the bare queries: " << ratio << " (target at most " << targetRatio << "); to the in-memory sort: "
        << programBest.total() / bareMemoryBest.total() << "\n";
    out.flush();
    return ratio <= targetRatio ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("all");
    const int count = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 50000;
    const int rounds = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 5;

    int result = 0;
    for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        if (which == backend || which == QLatin1String("all"))
            result = std::max(result, run(backend, count, rounds));
    }
    return result;
}
