// The drawing engine's own cost on the invoice list of a large company: the
// compiled-in list script draws every page of the report (the list's print
// model already run) onto pages recorded as pictures, as the print preview
// records them, and onto a PDF writer. The floor is the same drawing without
// the script: what one run drew, recorded call by call as it reached the
// device, replayed with a bare QPainter onto the same kind of device (the
// same texts with the same fonts, pens and brushes at the same baseline
// points, the same lines and boxes, the same page breaks). Prints the time
// per page of both and their ratio (target: at most 3), the replay of the
// preview's own pictures for comparison, and a digest of the recorded
// pictures, which stays the same as long as the engine draws the same.
// Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_invoicelistdrawing [invoices] [rounds]
// NORVELA_BENCH_ENGINE_ONLY=1 draws the pictures once and stops, for a profiler
// (with 2 it replays the recorded calls once more, for the floor's profile);
// NORVELA_BENCH_SAVE=FOLDER writes the first page of both sides there as PNG
// images and the whole of both as PDF files, to compare them.

#include "bench/largecompany.h"
#include "bench/median.h"
#include "bench/recordeddrawing.h"
#include "core/invoicecriteria.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "print/invoicelistprintmodel.h"
#include "print/printscriptengine.h"
#include "print/scripthelper.h"
#include "tests/gui/support/testcompany.h"
#include "tests/print/support/pagerecording.h"
#include "util/scriptloader.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QTextStream out(stdout);

struct Pictures
{
    std::unique_ptr<PictureBook> book;
    double ms = 0;
};

Pictures drawPictures(PrintScriptEngine *engine, int dpi)
{
    Pictures result;
    result.book = std::make_unique<PictureBook>(dpi);
    QElapsedTimer timer;
    timer.start();
    QPainter painter(result.book.get());
    if (!engine->run(result.book.get(), &painter, dpi))
        out << "drawing failed: " << engine->lastError() << '\n';
    painter.end();
    result.ms = timer.nsecsElapsed() / 1e6;
    return result;
}

// Each picture on a page of its own, as the engine broke them.
void replayPictures(const PictureBook &pages, QPagedPaintDevice *device)
{
    QPainter painter(device);
    bool first = true;
    for (const auto &page : pages.pages()) {
        if (!first)
            device->newPage();
        first = false;
        painter.drawPicture(0, 0, *page);
    }
}

double replayPictures(const PictureBook &pages, int dpi, int *replayedPages)
{
    PictureBook book(dpi);
    QElapsedTimer timer;
    timer.start();
    replayPictures(pages, &book);
    const double ms = timer.nsecsElapsed() / 1e6;
    *replayedPages = int(book.pages().size());
    return ms;
}

std::unique_ptr<QPdfWriter> pdfWriter(QBuffer *buffer)
{
    buffer->open(QIODevice::WriteOnly);
    auto writer = std::make_unique<QPdfWriter>(buffer);
    writer->setPageSize(QPageSize(QPageSize::A4));
    writer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    return writer;
}

int pdfPages(const QBuffer &buffer)
{
    return buffer.data().count("/Type /Page") - buffer.data().count("/Type /Pages");
}

double drawPdf(PrintScriptEngine *engine, int *pages)
{
    QBuffer buffer;
    QElapsedTimer timer;
    timer.start();
    {
        const std::unique_ptr<QPdfWriter> writer = pdfWriter(&buffer);
        if (!engine->print(writer.get()))
            out << "drawing failed: " << engine->lastError() << '\n';
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    *pages = pdfPages(buffer);
    return ms;
}

double replayPdf(const DisplayListEngine &calls, int *replayedPages)
{
    QBuffer buffer;
    QElapsedTimer timer;
    timer.start();
    {
        const std::unique_ptr<QPdfWriter> writer = pdfWriter(&buffer);
        calls.replay(writer.get());
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    *replayedPages = pdfPages(buffer);
    return ms;
}

// What one run draws at the resolution, call by call.
std::unique_ptr<DisplayList> record(PrintScriptEngine *engine, int dpi)
{
    auto calls = std::make_unique<DisplayList>(dpi);
    if (!recordDrawing(engine, calls.get()))
        out << "drawing failed: " << engine->lastError() << '\n';
    return calls;
}

// Not inlined, so that a profiler can count it alone.
Q_NEVER_INLINE double replayCalls(const DisplayListEngine &calls, int dpi, int *replayedPages)
{
    PictureBook book(dpi);
    QElapsedTimer timer;
    timer.start();
    calls.replay(&book);
    const double ms = timer.nsecsElapsed() / 1e6;
    *replayedPages = int(book.pages().size());
    return ms;
}

QImage firstPage(const PictureBook &pages, int dpi)
{
    QImage image(QSize(int(210 / 25.4 * dpi), int(297 / 25.4 * dpi)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPicture(0, 0, *pages.pages().front());
    return image;
}

void save(PrintScriptEngine *engine, const DisplayListEngine &calls, const DisplayListEngine &pdfCalls, int dpi,
          const QString &folder)
{
    const Pictures pictures = drawPictures(engine, dpi);
    PictureBook replayed(dpi);
    calls.replay(&replayed);
    firstPage(*pictures.book, dpi).save(folder + QStringLiteral("/engine.png"));
    firstPage(replayed, dpi).save(folder + QStringLiteral("/bare.png"));
    QFile engineFile(folder + QStringLiteral("/engine.pdf"));
    QFile bareFile(folder + QStringLiteral("/bare.pdf"));
    if (engineFile.open(QIODevice::WriteOnly) && bareFile.open(QIODevice::WriteOnly)) {
        QPdfWriter engineWriter(&engineFile);
        engineWriter.setPageSize(QPageSize(QPageSize::A4));
        engine->print(&engineWriter);
        QPdfWriter bareWriter(&bareFile);
        bareWriter.setPageSize(QPageSize(QPageSize::A4));
        bareWriter.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        pdfCalls.replay(&bareWriter);
    }
}

QByteArray digest(const PictureBook &pages)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const auto &page : pages.pages())
        hash.addData(page->data(), int(page->size()));
    return hash.result().toHex().left(16);
}

QString perPage(double ms, int pages)
{
    return QString::number(ms / std::max(pages, 1), 'f', 3) + QStringLiteral(" ms/page");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // As in the program, where the log file's settings leave the debug
    // lines off unless the user asks for them.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int rounds = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3);
    const int engineOnly = qEnvironmentVariableIntValue("NORVELA_BENCH_ENGINE_ONLY");

    TestCompany company(QStringLiteral("sqlite"));
    Registry registry;
    MainModel mainModel(&registry);
    if (!company.open(&registry, &mainModel))
        return 1;
    QString error;
    if (!seedLargeCompanyForLists(&registry, count, &error)) {
        out << "seeding failed: " << error << '\n';
        return 1;
    }

    InvoiceListPrintModel model(&registry);
    model.criteria()->limit = -1;
    model.setColumnFlags(invoiceListDefaultColumns);
    if (!model.run()) {
        out << "model run failed: " << model.lastError() << '\n';
        return 1;
    }
    ScriptLoader loader(&registry);
    PrintScriptEngine engine;
    engine.setScriptLoader(&loader);
    ScriptHelper(&registry).loadInvoiceListScript(&engine);
    engine.setModel(&model);
    // The preview's printer draws at the screen's resolution.
    const int dpi = QPrinter(QPrinter::ScreenResolution).resolution();
    out << count << " invoices, pictures at " << dpi << " dpi" << Qt::endl;

    if (engineOnly) {
        const Pictures pictures = drawPictures(&engine, dpi);
        out << pictures.book->pages().size() << " pages, " << perPage(pictures.ms, int(pictures.book->pages().size()))
            << ", digest " << digest(*pictures.book) << Qt::endl;
        if (engineOnly == 2) {
            int replayed = 0;
            const std::unique_ptr<DisplayList> calls = record(&engine, dpi);
            out << "replayed: " << perPage(replayCalls(calls->engine(), dpi, &replayed), replayed) << Qt::endl;
        }
        return 0;
    }

    // The PDF writer draws at its own resolution.
    const std::unique_ptr<DisplayList> calls = record(&engine, dpi);
    QBuffer probe;
    const std::unique_ptr<DisplayList> pdfCalls = record(&engine, pdfWriter(&probe)->resolution());
    out << calls->engine().pageCount() << " pages: " << recordedDrawingSummary(calls->engine()) << Qt::endl;

    const QString saveFolder = qEnvironmentVariable("NORVELA_BENCH_SAVE");
    if (!saveFolder.isEmpty())
        save(&engine, calls->engine(), pdfCalls->engine(), dpi, saveFolder);

    std::vector<double> pictureEngine, pictureFloor, pictureReplay, pdfEngine, pdfFloor;
    int pages = 0;
    for (int round = 0; round < rounds; ++round) {
        const Pictures pictures = drawPictures(&engine, dpi);
        pages = int(pictures.book->pages().size());
        int replayed = 0;
        int replayedPictures = 0;
        const double floorMs = replayCalls(calls->engine(), dpi, &replayed);
        const double picturesMs = replayPictures(*pictures.book, dpi, &replayedPictures);
        int enginePdfPages = 0;
        int replayedPdfPages = 0;
        const double enginePdfMs = drawPdf(&engine, &enginePdfPages);
        const double floorPdfMs = replayPdf(pdfCalls->engine(), &replayedPdfPages);
        out << "round " << round + 1 << ": " << pages << " pages (digest " << digest(*pictures.book)
            << "); pictures: engine " << perPage(pictures.ms, pages) << ", bare QPainter "
            << perPage(floorMs, replayed) << ", picture replay " << perPage(picturesMs, replayedPictures)
            << "; PDF: engine " << perPage(enginePdfMs, enginePdfPages) << ", bare QPainter "
            << perPage(floorPdfMs, replayedPdfPages) << Qt::endl;
        if (replayed != pages || replayedPictures != pages || enginePdfPages != pages || replayedPdfPages != pages) {
            out << "the runs drew different numbers of pages\n";
            return 2;
        }
        pictureEngine.push_back(pictures.ms / pages);
        pictureFloor.push_back(floorMs / pages);
        pictureReplay.push_back(picturesMs / pages);
        pdfEngine.push_back(enginePdfMs / pages);
        pdfFloor.push_back(floorPdfMs / pages);
    }
    const double pictureRatio = median(pictureEngine) / median(pictureFloor);
    const double pdfRatio = median(pdfEngine) / median(pdfFloor);
    out << "pictures: engine " << QString::number(median(pictureEngine), 'f', 3) << " ms/page, bare QPainter "
        << QString::number(median(pictureFloor), 'f', 3) << " ms/page (medians), ratio "
        << QString::number(pictureRatio, 'f', 2) << "; the pictures replayed "
        << QString::number(median(pictureReplay), 'f', 3) << " ms/page\n";
    out << "PDF: engine " << QString::number(median(pdfEngine), 'f', 3) << " ms/page, bare QPainter "
        << QString::number(median(pdfFloor), 'f', 3) << " ms/page (medians), ratio "
        << QString::number(pdfRatio, 'f', 2) << '\n';
    return pictureRatio <= 3.0 && pdfRatio <= 3.0 ? 0 : 1;
}
