// Opens the invoice list preview of a company with 100 000 invoices as the
// main window's invoice list command does (preview window built, the
// compiled-in list script loaded, the report fetched, every page drawn and
// the window shown with its first page painted) and compares it with the
// list's own print model run followed by the same script drawing the same
// pages on a bare QPdfWriter. While the preview draws, a timer ticking every
// 10 ms records the longest time the event loop went unserved (target: at
// most 500 ms). Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_invoicelistpreview [invoices] [rounds]

#include "bench/largecompany.h"
#include "bench/median.h"
#include "core/invoicecriteria.h"
#include "db/registry.h"
#include "eventgap.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/invoicelistprintpreviewdialog.h"
#include "print/invoicelistprintmodel.h"
#include "print/printscriptengine.h"
#include "print/scripthelper.h"
#include "tests/gui/support/testcompany.h"
#include "util/scriptloader.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QSettings>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QTextStream out(stdout);

double bareRun(Registry *registry, int *pages)
{
    QElapsedTimer timer;
    timer.start();
    InvoiceListPrintModel model(registry);
    model.criteria()->limit = -1;
    model.setColumnFlags(invoiceListDefaultColumns);
    if (!model.run()) {
        out << "model run failed: " << model.lastError() << '\n';
        return -1;
    }
    ScriptLoader loader(registry);
    PrintScriptEngine engine;
    engine.setScriptLoader(&loader);
    ScriptHelper(registry).loadInvoiceListScript(&engine);
    engine.setModel(&model);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        if (!engine.print(&writer))
            out << "drawing failed: " << engine.lastError() << '\n';
    }
    engine.setModel(nullptr);
    engine.setScriptLoader(nullptr);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    *pages = buffer.data().count("/Type /Page") - buffer.data().count("/Type /Pages");
    return elapsed;
}

double previewRun(Registry *registry, int *pages, double *longestPauseMs)
{
    QElapsedTimer timer;
    timer.start();
    EventGapMeter gaps;
    gaps.start();
    InvoiceListPrintPreviewDialog dialog(registry);
    dialog.setPrinterName(registry->appSettings()->value(QStringLiteral("printers/reports")).toString());
    InvoiceCriteria criteria;
    criteria.copy(dialog.invoiceListPrintModel()->criteria());
    ScriptHelper(registry).loadInvoiceListScript(dialog.scriptEngine());
    dialog.findInvoices();
    *longestPauseMs = gaps.longestMs();
    gaps.stop();
    dialog.show();
    QApplication::processEvents();
    // Paints the window with its first page, as the screen would show it.
    dialog.grab();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    *pages = dialog.findChild<QPrintPreviewWidget *>()->pageCount();
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // The script's and the database's debug lines would cost more than the
    // work measured.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;

    TestCompany company(QStringLiteral("sqlite"));
    Registry registry;
    MainModel model(&registry);
    if (!company.open(&registry, &model))
        return 1;
    QString error;
    if (!seedLargeCompanyForLists(&registry, count, &error)) {
        out << "seeding failed: " << error << '\n';
        return 1;
    }
    out << count << " invoices" << Qt::endl;

    std::vector<double> bare;
    std::vector<double> preview;
    double longestPause = 0;
    for (int round = 0; round < rounds; ++round) {
        int barePages = 0;
        int previewPages = 0;
        double pause = 0;
        bare.push_back(bareRun(&registry, &barePages));
        preview.push_back(previewRun(&registry, &previewPages, &pause));
        longestPause = std::max(longestPause, pause);
        out << "round " << round + 1 << ": model run + bare QPdfWriter " << bare.back() << " ms (" << barePages
            << " pages), preview shown " << preview.back() << " ms (" << previewPages << " pages, longest pause "
            << QString::number(pause, 'f', 0) << " ms)" << Qt::endl;
        if (barePages != previewPages || previewPages < 1) {
            out << "the two runs drew different pages\n";
            return 2;
        }
    }
    const double bareMs = median(bare);
    const double previewMs = median(preview);
    out << "model run + bare QPdfWriter: " << bareMs << " ms (median)\n";
    out << "invoice list preview shown: " << previewMs << " ms (median)\n";
    out << "ratio: " << previewMs / bareMs << '\n';
    out << "longest pause of the event loop while the preview drew: " << QString::number(longestPause, 'f', 0)
        << " ms\n";
    return previewMs / bareMs <= 2.0 && longestPause <= 500 ? 0 : 1;
}
