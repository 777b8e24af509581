// Loads the invoice list of a large company through a quick search and
// through the search dialog's criteria, both while the list already shows
// every invoice, and compares each with loading the same list into the empty
// list as the program's start does. The list is behind the main model's
// sorting proxy in a shown, sorted table view, as in the main window. Run by
// hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_quicksearch [sqlite|postgresql|all] [INVOICES...]
// PostgreSQL is taken from the same variables as the tests.

#include "core/invoicecriteria.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "tests/gui/support/testcompany.h"
#include "bench/invoicelistwindow.h"
#include "bench/largecompany.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

QTextStream out(stdout);
constexpr int rounds = 5;
constexpr int openQuickSearch = 2;
constexpr int allQuickSearch = 5;
constexpr double targetRatio = 1.5;

// Runs load on a freshly opened window, after prepare; the time of load, the
// proxy's re-sort and the painting that follows, as the window's quick search
// has them.
double timeLoad(Registry *registry, const std::function<void(MainModel &)> &prepare,
                const std::function<bool(MainModel &)> &load, int *rows)
{
    InvoiceListWindow window(registry);
    if (window.model.openDatabase(0, false) != 0) {
        out << "opening failed: " << window.model.lastError() << '\n';
        return -1;
    }
    prepare(window.model);
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    if (!load(window.model)) {
        out << "load failed: " << window.model.lastError() << '\n';
        return -1;
    }
    window.model.invoiceProxyModel()->invalidate();
    window.view.scrollToBottom();
    QApplication::processEvents();
    const double ms = timer.nsecsElapsed() / 1e6;
    *rows = window.model.invoiceCount();
    window.model.closeDatabase();
    return ms;
}

double best(std::vector<double> values)
{
    return *std::min_element(values.begin(), values.end());
}

bool runCase(Registry *registry, const char *name, const std::function<bool(MainModel &)> &load)
{
    const auto nothing = [](MainModel &) {};
    const auto everything = [](MainModel &model) { model.quickSearch(allQuickSearch); };
    std::vector<double> start;
    std::vector<double> switched;
    int startRows = -1;
    int switchedRows = -1;
    for (int round = 0; round < rounds; ++round) {
        start.push_back(timeLoad(registry, nothing, load, &startRows));
        switched.push_back(timeLoad(registry, everything, load, &switchedRows));
    }
    if (startRows != switchedRows || *std::min_element(start.begin(), start.end()) < 0
        || *std::min_element(switched.begin(), switched.end()) < 0) {
        out << name << ": runs failed or listed different rows (" << startRows << ", " << switchedRows << ")\n";
        return false;
    }
    const double ratio = best(switched) / best(start);
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QString::fromLatin1(name), -34)
               .arg(startRows, 8)
               .arg(best(start), 12, 'f', 1)
               .arg(best(switched), 12, 'f', 1)
               .arg(ratio, 7, 'f', 2);
    out.flush();
    return ratio <= targetRatio;
}

bool runBackend(const QString &backend, int count)
{
    TestCompany company(backend);
    Registry registry;
    QElapsedTimer fill;
    fill.start();
    {
        MainModel seeder(&registry);
        if (!company.open(&registry, &seeder))
            return false;
        QString error;
        // Two invoices in three open, as in the company where the quick
        // search "Avoimet" lists 133 000 of 200 000.
        if (!seedLargeCompany(&registry, count, &error, 3)) {
            out << "seeding failed: " << error << '\n';
            return false;
        }
    }
    out << backend << ": " << count << " invoices stored in " << fill.elapsed() / 1000.0 << " s; best of "
        << rounds << " rounds, ms\n";
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("case"), -34)
               .arg(QStringLiteral("rows"), 8)
               .arg(QStringLiteral("start-up"), 12)
               .arg(QStringLiteral("from all"), 12)
               .arg(QStringLiteral("ratio"), 7);
    bool ok = runCase(&registry, "quick search, open invoices",
                      [](MainModel &model) { return model.quickSearch(openQuickSearch); });
    ok = runCase(&registry, "search dialog, open invoices",
                 [](MainModel &model) {
                     model.criteria()->clear();
                     model.criteria()->balanceMode = 1;
                     return model.search();
                 })
        && ok;
    // Shown for comparison, not held to the target: from the whole list
    // to 100 rows is mostly letting the other rows go, which the start
    // from the empty list has not to do.
    runCase(&registry, "quick search, recent invoices", [](MainModel &model) { return model.quickSearch(0); });
    out << '\n';
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Statements are not logged, as in the program with debug output off.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("all");
    QList<int> counts;
    for (int i = 2; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts << 100000 << 200000;

    bool ok = true;
    for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        if (which != QLatin1String("all") && which != backend)
            continue;
        for (int count : counts)
            ok = runBackend(backend, count) && ok;
    }
    out << (ok ? "every ratio within " : "a ratio above ") << targetRatio << '\n';
    return ok ? 0 : 1;
}
