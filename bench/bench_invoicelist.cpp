// Opens the invoice list of a company with 100 000 invoices as the main
// window does (summaries through Query into the list model behind its
// sorting proxy, shown in a table view) and compares it with fetching the
// same rows through a bare QSqlQuery. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_invoicelist [invoices]

#include "bench/invoicelistwindow.h"
#include "bench/largecompany.h"
#include "bench/median.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/invoicetablemodel.h"
#include "gui/main/mainmodel.h"
#include "tests/gui/support/testcompany.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QTextStream out(stdout);

// The same columns as the invoice summaries, read into records.
double bareFetch(const QString &fileName, int expected)
{
    // The timer starts before the connection is added and opened, so the bare side's time includes
    // opening.
    QElapsedTimer timer;
    timer.start();
    int rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(fileName);
        db.open();
        QSqlQuery query(db);
        // Forward-only, so the query need not keep rows it has already passed.
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT id, customer_id, type, number, date, due_date, delivery_date, "
                                  "reference_number, total_amount, balance FROM invoice ORDER BY number"));
        std::vector<std::unique_ptr<Invoice>> invoices;
        while (query.next()) {
            auto invoice = std::make_unique<Invoice>();
            invoice->id = query.value(0).toInt();
            // A NULL customer becomes -1.
            invoice->customerId = query.value(1).isNull() ? -1 : query.value(1).toInt();
            invoice->type = query.value(2).toInt();
            invoice->number = query.value(3).toInt();
            invoice->date = query.value(4).toDate();
            invoice->dueDate = query.value(5).toDate();
            invoice->deliveryDate = query.value(6).toDate();
            invoice->referenceNumber = query.value(7).toString();
            invoice->totalAmount = query.value(8).toInt();
            invoice->balance = query.value(9).toInt();
            invoices.push_back(std::move(invoice));
            ++rows;
        }
    }
    // Runs after the block has destroyed the handle and the query, so the connection can be
    // removed.
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    // A wrong row count is only reported; the time is returned anyway.
    if (rows != expected)
        out << "bare fetch read " << rows << " rows\n";
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Defaults to 100 000 invoices when no argument is given.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    TestCompany company(QStringLiteral("sqlite"));
    Registry registry;
    {
        // A model used only for seeding, destroyed at the end of the block; each run's window
        // brings its own model.
        MainModel seeder(&registry);
        if (!company.open(&registry, &seeder))
            return 1;
        QString error;
        if (!seedLargeCompany(&registry, count, &error)) {
            out << "seeding failed: " << error << '\n';
            return 1;
        }
    }
    out << count << " invoices\n";

    std::vector<double> bare;
    std::vector<double> list;
    // Five runs, each timing both the bare fetch and the list; main compares their medians.
    for (int run = 0; run < 5; ++run) {
        bare.push_back(bareFetch(company.sqliteFileName(), count));

        // Opening as the window does: the model behind its proxy in a shown,
        // sorted table view; the list is fetched and painted.
        InvoiceListWindow window(&registry);
        MainModel &model = window.model;
        // openDatabase reports success with 0.
        if (model.openDatabase(0, false) != 0) {
            out << "opening failed: " << model.lastError() << '\n';
            return 1;
        }
        QElapsedTimer timer;
        // The timer starts after opening, so only the fetch, the load into the list model, the
        // scroll and the painting are timed.
        timer.start();
        std::unique_ptr<Query> query(registry.database()->query());
        query->fetchInvoiceSummaries(model.lastCriteria());
        model.invoiceTableModel()->loadInvoices(query.get(), false);
        // The query is released once the list model holds the invoices, before scrolling.
        query.reset();
        window.view.scrollToBottom();
        // Handles pending events, so the shown view's layout and painting count in the time.
        QApplication::processEvents();
        list.push_back(timer.nsecsElapsed() / 1e6);
        if (model.invoiceCount() != count)
            out << "list holds " << model.invoiceCount() << " rows\n";
        // Closed so the next run's window opens the database anew.
        model.closeDatabase();
    }

    const double bareMs = median(bare);
    const double listMs = median(list);
    out << "bare QSqlQuery fetch: " << bareMs << " ms (median of 5)\n";
    out << "invoice list opened and shown: " << listMs << " ms (median of 5)\n";
    // A ratio above 1 means opening the list took longer than the bare fetch.
    out << "ratio: " << listMs / bareMs << '\n';
    return 0;
}
