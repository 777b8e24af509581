/*
 * Runs scripts through PrintScriptEngine and checks what reaches the output. Each case evaluates
 * JavaScript that defines print(), then runs it into a QPdfWriter through the print() helper, into
 * a QPrinter, or into a PictureBook through a caller's painter. The PDFs are read back with the
 * poppler command-line tools and zbarimg: word boxes in millimetres, page counts and sizes, font
 * names, rendered pixel colours and decoded barcodes. TestEngine adds script functions that hand
 * values back to the C++ side in reports. One TestPrintModel and one temporary directory serve
 * every test function, so model fields set by one function stay set for the functions after it.
 */
#include "print/printscriptengine.h"
#include "support/pagerecording.h"
#include "support/testprintmodel.h"
#include "core/decimal.h"

#include <QtTest>
#include <QElapsedTimer>
#include <QPdfWriter>
#include <QPrinter>

#include <duktape.h>

namespace {

// Adds report(), which collects what a script hands back as the script
// would write it, and toPixels(), the engine's millimetre conversion.
class TestEngine : public PrintScriptEngine
{
    Q_OBJECT
public:
    using PrintScriptEngine::PrintScriptEngine;

    // Strings passed to report(), in call order. Tests clear it between evaluating a script and
    // printing, so only the run's reports are compared.
    QStringList reports;

protected:
    // The base initialize() runs first so the engine's own script functions exist; the three
    // extras are then bound by name to the invokable methods below, given by their signatures.
    void initialize() override
    {
        PrintScriptEngine::initialize();
        registerFunc("report", this, "envReport()");
        registerFunc("toPixels", this, "envToPixels()");
        registerFunc("measured", this, "envMeasured()");
    }

private:
    // duk_safe_to_string coerces argument 0 to a string the way the script would print it, so true
    // becomes "true". Returning 0 gives the script undefined.
    Q_INVOKABLE int envReport()
    {
        reports.append(QString::fromUtf8(duk_safe_to_string(context(), 0)));
        return 0;
    }
    // "texts characters fonts" that the run keeps measured.
    Q_INVOKABLE int envMeasured()
    {
        // Pushes three space-separated counts that measuredTextsBounded splits and checks.
        // Returning 1 hands the pushed string back as the call's result.
        pushString(QStringLiteral("%1 %2 %3").arg(measuredTextCount()).arg(measuredCharacterCount()).arg(measuredFontCount()));
        return 1;
    }
    Q_INVOKABLE int envToPixels()
    {
        // ok is not checked, so the conversion runs on whatever doubleArg yields. The pixel count
        // is pushed as an int.
        bool ok = false;
        const double millimeters = doubleArg(0, ok);
        duk_push_int(context(), millimetersToDevicePixels(millimeters));
        return 1;
    }
};

// page counts from 1 in documents that wordsOf has read, so the default 0 marks a word that
// findWord did not find.
struct Word
{
    int page = 0;
    QString text;
    QRectF rect; // millimetres from the page's top-left corner
};

// pdftotext reports boxes in points, at 72 per inch; 25.4 / 72 is about 0.3528 mm per point.
const double millimetersPerPoint = 25.4 / 72.0;

// Waits up to 60 s. ok is true only when the process finished, exited normally and returned 0.
// Standard output is returned in every case, and standard error is not read.
QString runTool(const QString &program, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The words of a PDF with their boxes, as poppler reads them.
QList<Word> wordsOf(const QString &pdf)
{
    bool ok = false;
    // -bbox writes HTML with one element per word and its box; "-" sends it to standard output.
    const QString html = runTool(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") }, &ok);
    if (!ok)
        return {};
    QList<Word> words;
    int page = 0;
    // The alternation matches either a page's opening tag, to count pages, or one word with its
    // four coordinates and its text.
    const QRegularExpression token(QStringLiteral(
            "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    auto match = token.globalMatch(html);
    while (match.hasNext()) {
        const QRegularExpressionMatch m = match.next();
        // The page tag comes before that page's words, so the first page's words get page 1.
        if (m.captured(0) == QLatin1String("<page ")) {
            ++page;
            continue;
        }
        Word word;
        word.page = page;
        word.text = m.captured(5);
        // Both corners are converted from points to millimetres: xMin 56.69 pt becomes 20.0 mm
        // from the left edge.
        word.rect = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) * millimetersPerPoint,
                           QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()) * millimetersPerPoint);
        words.append(word);
    }
    return words;
}

// Returns the first word with that exact text in document order. If there is none it returns a
// default Word, page 0 with a null rect, so later position checks fail instead of reading past the
// list.
Word findWord(const QList<Word> &words, const QString &text)
{
    for (const Word &word : words) {
        if (word.text == text)
            return word;
    }
    return Word();
}

QString pdfInfo(const QString &pdf, const QString &key)
{
    // pdfinfo prints "Key: value" lines. The text after the key and its colon is returned trimmed,
    // or an empty string if the key is absent.
    const QStringList lines = runTool(QStringLiteral("pdfinfo"), { pdf }).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    }
    return QString();
}

} // namespace

class tst_PrintScriptEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void pageRange_data();
    void pageRange();
    void pdfDocument();
    void printer();
    void failures_data();
    void failures();
    void withoutEvaluatedScript();
    void timeBudgetPerPage_data();
    void timeBudgetPerPage();
    void millimeters_data();
    void millimeters();
    void geometry_data();
    void geometry();
    void measuring();
    void singleLineText();
    void repeatedTexts_data();
    void repeatedTexts();
    void wrappedText_data();
    void wrappedText();
    void fonts_data();
    void fonts();
    void painting();
    void barcode();
    void unwritablePdf();
    void penWidth();
    void outputSwitchOutlivesRun();
    void rotationOutsideRange();
    void supportedOrientations_data();
    void supportedOrientations();
    void drawingWithinMemoryLimit_data();
    void drawingWithinMemoryLimit();
    void measuredTextsBounded_data();
    void measuredTextsBounded();

private:
    bool print(TestEngine &engine, const QString &fileName,
               QPageLayout::Orientation orientation = QPageLayout::Portrait, int resolution = 1200);
    QString pdfPath(const QString &name) const { return m_directory.filePath(name); }

    QTemporaryDir m_directory;
    TestPrintModel m_model;
};

void tst_PrintScriptEngine::initTestCase()
{
    // Every PDF goes into this directory, so a failed creation would make each later path invalid.
    QVERIFY(m_directory.isValid());
    Decimal::registerMetaType();
    // The name and version set here become the PDF creator in print(), which pdfDocument compares.
    QCoreApplication::setApplicationName(QStringLiteral(NORVELA_APPLICATION_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(NORVELA_VERSION));
    // Silences the engine's script warning category so that failing scripts do not flood the test
    // log.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.script.warning=false"));
}

void tst_PrintScriptEngine::init()
{
    // Resets the default locale before each test function, so a change made by one function does
    // not carry into the next.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

// Writes a PDF the way every caller sets one up: A4, margins 0, the model's
// title and the program as creator.
bool tst_PrintScriptEngine::print(TestEngine &engine, const QString &fileName,
                                  QPageLayout::Orientation orientation, int resolution)
{
    // The model is set on each call because every test function shares the one m_model.
    engine.setModel(&m_model);
    QPdfWriter writer(pdfPath(fileName));
    writer.setTitle(m_model.title());
    writer.setCreator(QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
    writer.setPageOrientation(orientation);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The engine converts millimetres through the device resolution, so millimeters and penWidth
    // choose it to get known pixel counts; 1200 dpi is the default.
    writer.setResolution(resolution);
    // The result is the engine's own; on failure the reason is in engine.lastError().
    return engine.print(&writer);
}

void tst_PrintScriptEngine::pageRange_data()
{
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<int>("toPage");
    QTest::addColumn<QStringList>("pages"); // the words of each device page

    QTest::newRow("2 to 3") << 2 << 3 << QStringList { "Sivu 2", "Sivu 3" };
    QTest::newRow("all by 0") << 0 << 0 << QStringList { "Sivu 1", "Sivu 2", "Sivu 3", "Sivu 4", "Sivu 5" };
    QTest::newRow("all by -1") << -1 << -1 << QStringList { "Sivu 1", "Sivu 2", "Sivu 3", "Sivu 4", "Sivu 5" };
    QTest::newRow("from 4") << 4 << 0 << QStringList { "Sivu 4", "Sivu 5" };
    QTest::newRow("to 2") << 0 << 2 << QStringList { "Sivu 1", "Sivu 2" };
    QTest::newRow("last only") << 5 << 5 << QStringList { "Sivu 5" };
    QTest::newRow("past the end") << 6 << 9 << QStringList { QString() };
    QTest::newRow("reversed") << 4 << 2 << QStringList { QString() };
}

void tst_PrintScriptEngine::pageRange()
{
    QFETCH(int, fromPage);
    QFETCH(int, toPage);
    QFETCH(QStringList, pages);

    TestEngine engine;
    // Draws five pages, each holding only "Sivu n", so the words on each output page show which
    // script pages were kept.
    QVERIFY(engine.evaluate("function print() {"
                            "  for (var page = 1; page <= 5; ++page) {"
                            "    if (page > 1) newPage();"
                            "    setFont('Arial', 12, 'normal');"
                            "    drawText(20, 20, 100, 'Sivu ' + page);"
                            "  }"
                            "}"));
    // In the rows, 0 or -1 as a bound means no limit at that end.
    engine.setFromPage(fromPage);
    engine.setToPage(toPage);
    QVERIFY2(print(engine, QStringLiteral("range.pdf")), qPrintable(engine.lastError()));
    // The getters return the values as set; they are not normalised.
    QCOMPARE(engine.fromPage(), fromPage);
    QCOMPARE(engine.toPage(), toPage);

    const QString pdf = pdfPath(QStringLiteral("range.pdf"));
    // The page count must equal the expected list's size. Ranges past the end and reversed ranges
    // still write one page, with no words on it.
    QCOMPARE(pdfInfo(pdf, QStringLiteral("Pages")).toInt(), pages.size());
    QStringList pageTexts;
    for (int page = 1; page <= pages.size(); ++page) {
        QStringList texts;
        // pdftotext runs again for each page; only the words on that page are collected.
        for (const Word &word : wordsOf(pdf)) {
            if (word.page == page)
                texts.append(word.text);
        }
        // A page without words becomes an empty string, which matches the QString() in the rows
        // for empty pages.
        pageTexts.append(texts.isEmpty() ? QString() : texts.join(QLatin1Char(' ')));
    }
    QCOMPARE(pageTexts, pages);
}

void tst_PrintScriptEngine::pdfDocument()
{
    // The writer's title comes from the model's title(), which the Title check below expects to be
    // this text. The field stays set for later test functions.
    m_model.documentTitle = QStringLiteral("Lasku 1001");
    TestEngine engine;
    QVERIFY(engine.evaluate("function print() { drawText(20, 20, 170, 'Äänekosken Kahvila Oy'); }"));
    QVERIFY2(print(engine, QStringLiteral("document.pdf")), qPrintable(engine.lastError()));

    const QString pdf = pdfPath(QStringLiteral("document.pdf"));
    // A4 is 595.276 x 841.89 points; Qt 5 writes the page box in whole points.
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("^([\\d.]+) x ([\\d.]+) pts \\(A4\\)$"))
                                                 .match(pdfInfo(pdf, QStringLiteral("Page size")));
    QVERIFY2(size.hasMatch(), qPrintable(pdfInfo(pdf, QStringLiteral("Page size"))));
    // The 0.5-point tolerance absorbs the page box being written in whole points.
    QVERIFY(qAbs(size.captured(1).toDouble() - 595.276) < 0.5);
    QVERIFY(qAbs(size.captured(2).toDouble() - 841.89) < 0.5);
    QCOMPARE(pdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Lasku 1001"));
    QCOMPARE(pdfInfo(pdf, QStringLiteral("Creator")), QStringLiteral("Norvela 1.26.2"));
    const QString text = runTool(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    QVERIFY2(text.contains(QStringLiteral("Äänekosken Kahvila Oy")), qPrintable(text));
    // Margins 0: millimetres count from the paper's corner.
    const Word word = findWord(wordsOf(pdf), QStringLiteral("Äänekosken"));
    // With margins at 0, a drawText at x = 20 starts 20 mm from the paper's left edge.
    QVERIFY(qAbs(word.rect.left() - 20) < 0.5);
}

void tst_PrintScriptEngine::printer()
{
    // A printer whose default margins are not 0: the engine clears them.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath(QStringLiteral("printer.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The 15 mm margins would move everything by 15 mm if they were kept. The position checks
    // below expect the script's coordinates measured from the paper's corner.
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    TestEngine engine;
    QVERIFY(engine.evaluate("function print() { drawText(20, 30, 100, 'Tulostimelle'); newPage(); drawText(20, 30, 100, 'Toinen'); }"));
    QVERIFY2(engine.print(&printer), qPrintable(engine.lastError()));
    const QList<Word> words = wordsOf(pdfPath(QStringLiteral("printer.pdf")));
    // One word on each of the two pages.
    QCOMPARE(words.size(), 2);
    QCOMPARE(words.at(0).text, QStringLiteral("Tulostimelle"));
    QVERIFY(qAbs(words.at(0).rect.left() - 20) < 0.5);
    // The top gets 1 mm of tolerance because a word box starts at its glyphs rather than at the
    // drawing y.
    QVERIFY(qAbs(words.at(0).rect.top() - 30) < 1);
    QCOMPARE(words.at(1).page, 2);
}

void tst_PrintScriptEngine::failures_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("errorStart");

    QTest::newRow("no print function") << QByteArray("function write() {}") << QStringLiteral("function print does not exist");
    QTest::newRow("too few arguments") << QByteArray("function print() { drawText(1, 2); }")
                                       << QStringLiteral("TypeError: vähintään 3 parametria\n");
    QTest::newRow("one argument missing") << QByteArray("function print() { setTextClipping(); }")
                                          << QStringLiteral("TypeError: vähintään 1 parametri\n");
    QTest::newRow("missing stored script") << QByteArray("function print() { require('yhteiset'); }")
                                           << QStringLiteral("TypeError: skriptiä yhteiset ei löytynyt\n");
    QTest::newRow("thrown error") << QByteArray("function print() { drawText(20, 20, 100, 'ennen'); throw new Error('kesken'); }")
                                  << QStringLiteral("Error: kesken\n");
    QTest::newRow("print is no function") << QByteArray("var print = 5;") << QStringLiteral("TypeError");
}

void tst_PrintScriptEngine::failures()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, errorStart);

    TestEngine engine;
    // Every row evaluates without error; each failure shows only when print() runs.
    QVERIFY(engine.evaluate(source));
    QVERIFY(!print(engine, QStringLiteral("failure.pdf")));
    QVERIFY2(engine.lastError().startsWith(errorStart), qPrintable(engine.lastError()));
    // After a failed run the engine reports that it is no longer printing.
    QVERIFY(!engine.isPrinting());

    // The next successful run starts with a clear error.
    QVERIFY(engine.evaluate("function print() {}"));
    // The same file name is reused, so this run overwrites the failed output.
    QVERIFY(print(engine, QStringLiteral("failure.pdf")));
    QVERIFY(engine.lastError().isEmpty());
}

void tst_PrintScriptEngine::withoutEvaluatedScript()
{
    TestEngine engine;
    // Printing with nothing evaluated fails but leaves lastError empty.
    QVERIFY(!print(engine, QStringLiteral("none.pdf")));
    QVERIFY(engine.lastError().isEmpty());
    QVERIFY(!engine.evaluate("function print() {"));
    const QString syntaxError = engine.lastError();
    QVERIFY(syntaxError.startsWith(QLatin1String("SyntaxError")));
    QVERIFY(!print(engine, QStringLiteral("none.pdf")));
    // A failed print after a syntax error keeps the evaluation error instead of replacing it.
    QCOMPARE(engine.lastError(), syntaxError);
}

// The time budget starts anew at every page break, so that long reports
// print, but not without end: a script that only breaks pages stops too.
void tst_PrintScriptEngine::timeBudgetPerPage_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("timeLimit");
    QTest::addColumn<bool>("result");

    // Busy for 150 ms on each of 15 pages: over the budget in all, and
    // within it on every page by far, however busy the machine.
    QTest::newRow("long report") << QByteArray("function busy(ms) { var end = Date.now() + ms; while (Date.now() < end) {} }"
                                               "function print() { for (var i = 1; i <= 15; ++i) {"
                                               "  if (i > 1) newPage(); busy(150); drawText(20, 20, 100, 0, 'Sivu ' + i); } }")
                                 << 2000 << true;
    // Here a single page spins forever after its break and must be stopped at 400 ms.
    QTest::newRow("one slow page") << QByteArray("function print() { newPage(); for (;;) {} }") << 400 << false;
    QTest::newRow("endless page breaks") << QByteArray("function print() { for (;;) { newPage(); } }") << 400 << false;
    QTest::newRow("endless page breaks, nothing drawn")
        << QByteArray("function print() { setOutputEnabled(false); for (;;) { newPage(); } }") << 400 << false;
}

void tst_PrintScriptEngine::timeBudgetPerPage()
{
    QFETCH(QByteArray, source);
    QFETCH(int, timeLimit);
    QFETCH(bool, result);

    TestEngine engine;
    engine.setTimeLimit(timeLimit);
    QVERIFY(engine.evaluate(source));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(print(engine, QStringLiteral("budget.pdf")), result);
    // At most twenty budgets in all, and some time to close the file.
    QVERIFY2(timer.elapsed() < 20 * timeLimit + 5000, qPrintable(QString::number(timer.elapsed())));
    if (!result) {
        // Every failing row uses a 400 ms limit, which is why the number in the expected message
        // is fixed.
        QVERIFY2(engine.lastError().startsWith(QStringLiteral("Skriptin suoritus keskeytettiin, koska se kesti yli 400 millisekuntia.")),
                 qPrintable(engine.lastError()));
    }
}

void tst_PrintScriptEngine::millimeters_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<double>("millimeters");
    QTest::addColumn<int>("pixels");

    // 25.4 mm is one inch, so at 1200 dpi it is 1200 pixels. 10 mm at 300 dpi is 118.11, which
    // becomes 118.
    QTest::newRow("inch at 1200 dpi") << 1200 << 25.4 << 1200;
    // 0.02 mm at 1200 dpi is 0.945 pixels, which rounds up to 1 rather than down to 0.
    QTest::newRow("0.02 mm at 1200 dpi") << 1200 << 0.02 << 1;
    QTest::newRow("10 mm at 300 dpi") << 300 << 10.0 << 118;
    // -118.11 gives -118, the same magnitude as the positive row.
    QTest::newRow("negative rounds away from zero") << 300 << -10.0 << -118;
    // 1e12 mm at 1200 dpi is far beyond int range. The expected count is a fixed finite value far
    // below the exact product, so the conversion limits its result instead of overflowing.
    QTest::newRow("beyond any paper") << 1200 << 1e12 << 268435456;
}

void tst_PrintScriptEngine::millimeters()
{
    QFETCH(int, resolution);
    QFETCH(double, millimeters);
    QFETCH(int, pixels);

    TestEngine engine;
    QVERIFY(engine.evaluate("var value; function print() { report(toPixels(value)); }"));
    // Globals persist between evaluations, so value is set before the run. Seventeen significant
    // digits write the double so that it reads back exactly.
    QVERIFY(engine.evaluate(QByteArray("value = ") + QByteArray::number(millimeters, 'g', 17) + ';'));
    QVERIFY2(print(engine, QStringLiteral("units.pdf"), QPageLayout::Portrait, resolution), qPrintable(engine.lastError()));
    // report() coerces the pushed int to its decimal text, which is compared with QString::number.
    QCOMPARE(engine.reports, QStringList { QString::number(pixels) });
}

void tst_PrintScriptEngine::geometry_data()
{
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    QTest::addColumn<QString>("expected");

    QTest::newRow("portrait") << QPageLayout::Portrait << QStringLiteral("1|0 0 210 297|0 0 210 297");
    QTest::newRow("landscape") << QPageLayout::Landscape << QStringLiteral("2|0 0 297 210|0 0 297 210");
}

void tst_PrintScriptEngine::geometry()
{
    QFETCH(QPageLayout::Orientation, orientation);
    QFETCH(QString, expected);

    TestEngine engine;
    // The three calls at the end of the source run at evaluation time, outside any run, so they
    // must give undefined.
    QVERIFY(engine.evaluate("function text(r) { return [r.x, r.y, Math.round(r.width), Math.round(r.height)].join(' '); }"
                            "function print() { report(orientation()); report(text(pageRect())); report(text(paperRect())); }"
                            "report(typeof orientation()); report(typeof pageRect()); report(typeof paperRect());"));
    QCOMPARE(engine.reports.join(QLatin1Char('|')), QStringLiteral("undefined|undefined|undefined"));
    engine.reports.clear();
    QVERIFY2(print(engine, QStringLiteral("geometry.pdf"), orientation), qPrintable(engine.lastError()));
    // Inside a run, orientation is 1 for portrait and 2 for landscape. Both rects are in
    // millimetres from the corner, and width and height are rounded because they need not be whole
    // numbers.
    QCOMPARE(engine.reports.join(QLatin1Char('|')), expected);
}

void tst_PrintScriptEngine::measuring()
{
    TestEngine engine;
    QVERIFY(engine.evaluate(
            "function text(r) { return [r.x, r.y, r.width, r.height].join(' '); }"
            "report(text(boundingRect(10, 20, 30, 5, 'x')));"
            "function print() {"
            "  setFont('Arial', 10, 'normal');"
            "  var natural = boundingRect('Leveä teksti');"
            "  report(natural.width > 15 && natural.width < 30);"
            "  setTextClipping(false);"
            "  report(boundingRect(0, 0, 0, 0, 'Leveä teksti').width === natural.width);"
            "  report(boundingRect(5, 'Leveä teksti').x === natural.x + toPixels(5) / 1200 * 25.4);"
            "  report(boundingRect(12345).width > 0);"
            "  report(boundingRect(0, 0, true).width);"
            "  var wrapped = boundingRect(0, 0, 20, 100, 'sana sana sana sana sana sana sana');"
            "  report(wrapped.width <= 20 && wrapped.height > natural.height * 2);"
            "  report(typeof boundingRect(0, 'x', 'y'));"
            "  newPage();"
            "  report(boundingRect('Leveä teksti').width === natural.width);"
            "}"));
    // Measuring outside a run gives a rect of zeros.
    QCOMPARE(engine.reports, QStringList { QStringLiteral("0 0 0 0") });
    engine.reports.clear();
    // The range is limited to page 1 while the script also measures after newPage(), on page 2.
    engine.setFromPage(1);
    engine.setToPage(1);
    QVERIFY2(print(engine, QStringLiteral("measuring.pdf")), qPrintable(engine.lastError()));
    // Measuring works on pages outside the range too.
    QCOMPARE(engine.reports.join(QLatin1Char('|')), QStringLiteral("true|true|true|true|0|true|undefined|true"));
}

void tst_PrintScriptEngine::singleLineText()
{
    TestEngine engine;
    QVERIFY(engine.evaluate(
            "function print() {"
            "  setFont('Arial', 10, 'normal');"
            "  drawText(20, 20, 40, 0, 'Leikattu ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGHIJKLMNOPQRSTUVWXYZ');"
            "  drawText(20, 30, 'Kolmella');"
            "  drawTextRight(20, 40, 60, 'Oikealle');"
            "  drawText(20, 50, 150, 'Rivi\\nvaihto');"
            "  drawText(20, 60, 150, 0, 12345);"
            "  drawText(20, 70, 150, true);"
            "  drawText('20', 70, 150, 'Väärin');"
            "  drawTextVCenter(20, 80, 150, 0, 'Keskellä');"
            "  setTextClipping(false);"
            "  drawText(20, 90, 40, 0, 'Kokonainen ABCDEFGHIJKLMNOPQRSTUVWXYZ');"
            "  drawText(20, 100, 'Kolmella');"
            "}"));
    QVERIFY2(print(engine, QStringLiteral("single.pdf")), qPrintable(engine.lastError()));
    const QList<Word> words = wordsOf(pdfPath(QStringLiteral("single.pdf")));
    QStringList texts;
    for (const Word &word : words)
        texts.append(word.text);

    // Cut to the longest leading part that fits in 40 mm.
    const Word cut = findWord(words, QStringLiteral("Leikattu"));
    QCOMPARE(cut.page, 1);
    // The cut word must start at the drawing y, within 1 mm.
    QVERIFY(qAbs(cut.rect.top() - 20) < 1);
    QStringList cutLine;
    double right = 0;
    for (const Word &word : words) {
        // Words whose tops lie within 0.5 mm of the cut word's top are taken as the same line; the
        // right edge of that line is also tracked.
        if (qAbs(word.rect.top() - cut.rect.top()) < 0.5) {
            cutLine.append(word.text);
            right = qMax(right, word.rect.right());
        }
    }
    // Only "Leikattu" and a shortened first alphabet remain; the second alphabet is dropped
    // entirely.
    QCOMPARE(cutLine.size(), 2);
    QVERIFY2(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ").startsWith(cutLine.last()) && cutLine.last().size() < 26,
             qPrintable(cutLine.join(QLatin1Char(' '))));
    // The line reaches past 50 mm but not past 60 mm, the end of the 40 mm box, with a 0.1 mm
    // allowance.
    QVERIFY2(right > 50 && right <= 60.1, qPrintable(QString::number(right)));

    // Three arguments draw only with clipping off.
    QCOMPARE(texts.count(QStringLiteral("Kolmella")), 1);
    QVERIFY(qAbs(findWord(words, QStringLiteral("Kolmella")).rect.top() - 100) < 1);
    QVERIFY(qAbs(findWord(words, QStringLiteral("Kolmella")).rect.left() - 20) < 0.5);
    // drawTextRight(20, 40, 60, ...) right-aligns within 20 to 80 mm, so the word ends at 80 mm.
    QVERIFY(qAbs(findWord(words, QStringLiteral("Oikealle")).rect.right() - 80) < 0.5);
    // The newline does not start a new line: both words sit at the same top.
    QVERIFY(qAbs(findWord(words, QStringLiteral("Rivi")).rect.top() - findWord(words, QStringLiteral("vaihto")).rect.top()) < 0.1);
    QVERIFY(texts.contains(QStringLiteral("12345")));
    // A boolean text argument draws nothing, while a number is drawn as its digits.
    QVERIFY(!texts.contains(QStringLiteral("true")));
    QVERIFY(!texts.contains(QStringLiteral("Väärin")));
    // Centred vertically on y, not a whole box height below it.
    const Word centred = findWord(words, QStringLiteral("Keskellä"));
    QVERIFY2(centred.page == 1 && centred.rect.top() < 80 && centred.rect.bottom() > 80,
             qPrintable(QString::number(centred.rect.top())));
    // With clipping off the whole text is drawn, past the width.
    QVERIFY(findWord(words, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")).rect.right() > 60);
}

namespace {

// What the engine is documented to do for one-line text, done with a bare
// painter: measure with QPainter::boundingRect() of an empty rectangle (cut
// the text while it is too wide), then draw into the tall box at (x, y).
class ReferenceText
{
public:
    // painter must outlive this object; only the pointer is kept.
    ReferenceText(QPainter *painter, int resolution)
        : m_painter(painter)
        , m_resolution(resolution)
    {
    }

    // 0.0393700787 is inches per millimetre, so 10 mm at 300 dpi gives lround(118.11) = 118.
    // millimeters() goes back without rounding: 118 pixels give 9.99 mm.
    int pixels(double millimeters) const { return int(std::lround(millimeters * 0.0393700787 * m_resolution)); }
    double millimeters(int pixels) const { return double(pixels) / m_resolution * 25.4; }

    QRectF box(double x, double y, double width, Qt::Alignment alignment) const
    {
        // For vertical centring the box has height 0, so its centre lies on y. Otherwise it is
        // INT_MAX pixels tall, so text aligned to the top starts at y and nothing below it is cut
        // off.
        return QRectF(pixels(x), pixels(y), pixels(width), alignment & Qt::AlignVCenter ? 0.0 : 2147483647.0);
    }

    // Newlines become spaces because the text is drawn on one line. While clipping, the natural
    // width, from boundingRect of an empty rect with TextDontClip, is compared with the box width.
    // The last code unit is chopped until the text fits, and a whole surrogate pair is chopped at
    // once so that no half character is drawn.
    void draw(double x, double y, double width, Qt::Alignment alignment, const QString &text, bool clipping)
    {
        QString line = text;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (clipping) {
            while (!line.isEmpty()
                   && m_painter->boundingRect(QRect(), int(alignment) | Qt::TextDontClip, line).width() > pixels(width)) {
                const int size = line.size();
                line.chop(size >= 2 && line.at(size - 1).isLowSurrogate() && line.at(size - 2).isHighSurrogate() ? 2 : 1);
            }
        }
        // A text cut down to nothing, or empty from the start, issues no drawText call at all. The
        // recordings compare calls, so this matters.
        if (!line.isEmpty())
            m_painter->drawText(box(x, y, width, alignment), int(alignment) | Qt::TextSingleLine | Qt::TextDontClip, line);
    }

    QList<double> measure(double x, double y, double width, Qt::Alignment alignment, const QString &text)
    {
        const QRectF r = m_painter->boundingRect(box(x, y, width, alignment), int(alignment) | Qt::TextSingleLine, text);
        // Each coordinate is truncated to whole pixels before conversion, so the numbers that are
        // compared come from the same integer arithmetic on both sides.
        return { millimeters(int(r.x())), millimeters(int(r.y())), millimeters(int(r.width())), millimeters(int(r.height())) };
    }

private:
    QPainter *m_painter;
    int m_resolution;
};

// Builds the font that setFont('Arial', 10, ...) is expected to set: 10 points, normal or bold
// weight, never italic.
QFont referenceFont(bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(false);
    return font;
}

QString scriptString(const QString &text)
{
    QString quoted;
    for (const QChar c : text)
        quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

void tst_PrintScriptEngine::repeatedTexts_data()
{
    QTest::addColumn<QStringList>("texts");

    // Each list repeats some texts, so measuring and drawing the same string again is covered as
    // well as the first time.
    QTest::newRow("a list's repeated cells") << QStringList { "Asiakas 1", "10,01", "0,00", "Asiakas 1", "0,00", "10,01" };
    QTest::newRow("cut to the width") << QStringList { "Leikattu ABCDEFGHIJKLMNOPQRSTUVWXYZ", "Leikattu ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                                       "Leikattu ABCDEFGHIJ", "Leikattu" };
    QTest::newRow("line feeds, returns and tabs") << QStringList { "Rivi\nvaihto", "Rivi vaihto", "Rivi\rpaluu",
                                                                   "Sarkain\tväli", "Rivi\nvaihto" };
    QTest::newRow("spaces at the ends") << QStringList { "  välit  ", "välit", "välit  ", "  välit  " };
    QTest::newRow("right to left, other scripts") << QStringList { QString::fromUtf8("שלום עולם"), QString::fromUtf8("مرحبا بالعالم"),
                                                                    QString::fromUtf8("漢字かな"), QString::fromUtf8("hymy 😀😀😀😀😀😀😀😀😀😀"),
                                                                    QString::fromUtf8("שלום עולם") };
    // Both entries are the same text containing the separator character, so the repeated case
    // applies to it too.
    QTest::newRow("length variants") << QStringList { QStringLiteral("Pitkä ja leveä muoto") + QChar(0x9c) + QStringLiteral("Lyhyt"),
                                                      QStringLiteral("Pitkä ja leveä muoto") + QChar(0x9c) + QStringLiteral("Lyhyt") };
    QTest::newRow("empty and one character") << QStringList { "", "x", "", "x" };
}

// Each text drawn and measured twice in each font and alignment, the fonts
// changing between measuring and drawing, must reach the device exactly as
// the painter's own measuring and drawing of them do: the same calls, the
// same state changes at the same points, recorded picture for picture.
void tst_PrintScriptEngine::repeatedTexts()
{
    QFETCH(QStringList, texts);
    // The engine's PictureBook and the reference PictureBook record at the same resolution, so
    // both sides convert millimetres to the same pixels.
    const int resolution = 300;
    // The name lists pair by position with the alignment lists; reordering one without the other
    // breaks the comparison.
    const QStringList drawFunctions { "drawText", "drawTextRight", "drawTextHCenter", "drawTextVCenter", "drawTextCenter" };
    const QList<Qt::Alignment> drawAlignments { Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignVCenter, Qt::AlignCenter };
    const QStringList measureFunctions { "boundingRect", "boundingRectRight", "boundingRectCenter" };
    const QList<Qt::Alignment> measureAlignments { Qt::AlignLeft, Qt::AlignRight, Qt::AlignCenter };

    QStringList quoted;
    for (const QString &text : texts)
        quoted.append(scriptString(text));
    // Each of two rounds measures every text with every measuring function, first in normal and
    // then in bold. It then draws everything, in bold first and then normal, so the font changes
    // between measuring and drawing. Last comes a right-aligned pass with clipping off, and the
    // round ends with newPage().
    const QByteArray script = QStringLiteral(
            "var TEXTS = [%1];"
            "var DRAW = [%2];"
            "var MEASURE = [%3];"
            "function print() {"
            "  setPen('#000', 0.5);"
            "  for (var round = 0; round < 2; ++round) {"
            "    for (var bold = 0; bold < 2; ++bold) {"
            "      setFont('Arial', 10, bold ? 'bold' : 'normal');"
            "      for (var m = 0; m < MEASURE.length; ++m)"
            "        for (var t = 0; t < TEXTS.length; ++t) {"
            "          var r = this[MEASURE[m]](20, 10 + t, 30, 0, TEXTS[t]);"
            "          report([r.x, r.y, r.width, r.height].join(' '));"
            "        }"
            "    }"
            "    var y = 10;"
            "    for (bold = 1; bold >= 0; --bold) {"
            "      setFont('Arial', 10, bold ? 'bold' : 'normal');"
            "      for (var d = 0; d < DRAW.length; ++d)"
            "        for (t = 0; t < TEXTS.length; ++t) {"
            "          this[DRAW[d]](20, y, 30, 0, TEXTS[t]);"
            "          y += 4;"
            "        }"
            "    }"
            "    setTextClipping(false);"
            "    for (t = 0; t < TEXTS.length; ++t) {"
            "      drawTextRight(20, y, 30, 0, TEXTS[t]);"
            "      y += 4;"
            "    }"
            "    setTextClipping(true);"
            "    newPage();"
            "  }"
            "}")
            .arg(quoted.join(QLatin1Char(',')), QLatin1Char('"') + drawFunctions.join(QStringLiteral("\",\"")) + QLatin1Char('"'),
                 QLatin1Char('"') + measureFunctions.join(QStringLiteral("\",\"")) + QLatin1Char('"'))
            .toUtf8();

    TestEngine engine;
    QVERIFY2(engine.evaluate(script), qPrintable(engine.lastError()));
    // run() is called directly rather than through the print() helper, so the model must be set
    // here.
    engine.setModel(&m_model);
    PictureBook drawn(resolution);
    {
        QPainter painter(&drawn);
        // The painter's scope closes before any comparison, so the recording is finished when it
        // is read.
        QVERIFY2(engine.run(&drawn, &painter, resolution), qPrintable(engine.lastError()));
    }

    PictureBook expected(resolution);
    QList<QList<double>> expectedBoxes;
    {
        QPainter painter(&expected);
        // The recordings must match byte for byte, so the reference sets the hints, pen and fonts
        // that the engine is expected to set, at the same points in the sequence.
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        ReferenceText reference(&painter, resolution);
        QPen pen(QColor(QStringLiteral("#000")));
        // setPen('#000', 0.5) at 300 dpi: 0.5 × 300 / 25.4 = 5.9, which becomes a 6-pixel pen.
        pen.setWidth(reference.pixels(0.5));
        painter.setPen(pen);
        for (int round = 0; round < 2; ++round) {
            for (int bold = 0; bold < 2; ++bold) {
                painter.setFont(referenceFont(bold));
                for (const Qt::Alignment alignment : measureAlignments) {
                    for (int t = 0; t < texts.size(); ++t)
                        expectedBoxes.append(reference.measure(20, 10 + t, 30, alignment, texts.at(t)));
                }
            }
            double y = 10;
            for (int bold = 1; bold >= 0; --bold) {
                painter.setFont(referenceFont(bold));
                for (const Qt::Alignment alignment : drawAlignments) {
                    for (const QString &text : texts) {
                        // Clipping is on here because the script turns it off only for the final
                        // pass of each round.
                        reference.draw(20, y, 30, alignment, text, true);
                        y += 4;
                    }
                }
            }
            for (const QString &text : texts) {
                reference.draw(20, y, 30, Qt::AlignRight, text, false);
                y += 4;
            }
            expected.newPage();
        }
    }

    // The count is 2 rounds × 2 fonts × 3 functions × the number of texts. Each report is split
    // back into its four numbers.
    QCOMPARE(engine.reports.size(), expectedBoxes.size());
    for (int i = 0; i < expectedBoxes.size(); ++i) {
        QList<double> box;
        for (const QString &number : engine.reports.at(i).split(QLatin1Char(' ')))
            box.append(number.toDouble());
        QCOMPARE(box, expectedBoxes.at(i));
    }
    QCOMPARE(drawn.pages().size(), expected.pages().size());
    // Two rounds each end with newPage(), so there are three pages and the last is empty.
    for (std::size_t page = 0; page < drawn.pages().size(); ++page) {
        // The page that the last break starts stays empty.
        if (page + 1 < drawn.pages().size())
            QVERIFY2(drawn.pages().at(page)->size() > 1000, "nothing drawn");
        QCOMPARE(QByteArray(drawn.pages().at(page)->data(), int(drawn.pages().at(page)->size())),
                 QByteArray(expected.pages().at(page)->data(), int(expected.pages().at(page)->size())));
    }
}

void tst_PrintScriptEngine::wrappedText_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<QStringList>("expected"); // each word, its top in millimetres below the first word

    // 4.5 mm at 1200 dpi is 213 pixels, 9.0 mm 425 pixels (each step rounded).
    const double step = 213 / 1200.0 * 25.4;
    QTest::newRow("fixed line height") << QByteArray("setLineHeight(4.5); drawText(20, 20, 60, 20, 'Eka\\n\\nKolmas');")
                                       << QStringList { "Eka 0", QStringLiteral("Kolmas %1").arg(2 * step, 0, 'f', 2) };
    // A line height of 0 puts the second line on top of the first.
    QTest::newRow("line height 0") << QByteArray("setLineHeight(0); drawText(20, 20, 60, 20, 'Eka\\nToka');")
                                   << QStringList { "Eka 0", "Toka 0.00" };
    // The box is 10 mm high. Lines start at 0, 4.51 and 9.02 mm, and the fourth would start at
    // 13.53 mm, below the box, so it is not drawn.
    QTest::newRow("stops below the box") << QByteArray("setLineHeight(4.5); drawText(20, 20, 60, 10, 'Yksi\\nKaksi\\nKolme\\nNeljä');")
                                         << QStringList { "Yksi 0", QStringLiteral("Kaksi %1").arg(step, 0, 'f', 2),
                                                          QStringLiteral("Kolme %1").arg(2 * step, 0, 'f', 2) };
    // Both words do not fit in 25 mm, so the second wraps. 5 mm is 236 pixels, which is 4.995 mm.
    QTest::newRow("wraps words") << QByteArray("setLineHeight(5); drawText(20, 20, 25, 30, 'Ensimmäinen toinen');")
                                 << QStringList { "Ensimmäinen 0", QStringLiteral("toinen %1").arg(236 / 1200.0 * 25.4, 0, 'f', 2) };
    QTest::newRow("natural line height") << QByteArray("drawText(20, 20, 60, 30, 'Eka\\nToka');")
                                         << QStringList { "Eka 0", "Toka natural" };
}

void tst_PrintScriptEngine::wrappedText()
{
    QFETCH(QByteArray, call);
    QFETCH(QStringList, expected);

    TestEngine engine;
    QVERIFY(engine.evaluate("function print() { setFont('Arial', 10, 'normal'); " + call + " }"));
    QVERIFY2(print(engine, QStringLiteral("wrapped.pdf")), qPrintable(engine.lastError()));
    const QList<Word> words = wordsOf(pdfPath(QStringLiteral("wrapped.pdf")));
    // The counts must be equal, so lines that should have been dropped are absent.
    QCOMPARE(words.size(), expected.size());
    const Word first = findWord(words, expected.first().section(QLatin1Char(' '), 0, 0));
    QCOMPARE(first.page, 1);
    QVERIFY(qAbs(first.rect.left() - 20) < 0.5);
    for (const QString &entry : expected) {
        const QString text = entry.section(QLatin1Char(' '), 0, 0);
        const QString offset = entry.section(QLatin1Char(' '), 1);
        const Word word = findWord(words, text);
        QCOMPARE(word.text, text);
        const double distance = word.rect.top() - first.rect.top();
        if (offset == QLatin1String("natural")) {
            // A 10-point line of Liberation Sans is about 4 mm.
            QVERIFY2(distance > 3.5 && distance < 4.5, qPrintable(QString::number(distance)));
        } else {
            // Offsets are checked to 0.05 mm, finer than the 0.02 mm that separates a rounded step
            // from an exact one.
            QVERIFY2(qAbs(distance - offset.toDouble()) < 0.05, qPrintable(QStringLiteral("%1 at %2").arg(text).arg(distance)));
        }
    }
}

void tst_PrintScriptEngine::fonts_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("font");

    QTest::newRow("normal") << "normal" << "LiberationSans";
    QTest::newRow("bold") << "bold" << "LiberationSans-Bold";
    QTest::newRow("bold italic, any case") << "BoLd ItAlIc" << "LiberationSans-BoldItalic";
    QTest::newRow("bold italic in one word") << "bolditalic" << "LiberationSans-BoldItalic";
    QTest::newRow("italic only") << "italic" << "LiberationSans-Italic";
    QTest::newRow("unknown word") << "heavy" << "LiberationSans";
}

void tst_PrintScriptEngine::fonts()
{
    QFETCH(QString, style);
    QFETCH(QString, font);

    TestEngine engine;
    QVERIFY(engine.evaluate("function print() { setFont('Arial', 11.5, '" + style.toUtf8() + "'); drawText(20, 20, 100, 'Fontti'); }"));
    QVERIFY2(print(engine, QStringLiteral("font.pdf")), qPrintable(engine.lastError()));
    // pdffonts prints two header lines and then one font per line, with its name in the first
    // column. The part after '+', the subset tag, is kept.
    const QStringList lines = runTool(QStringLiteral("pdffonts"), { pdfPath(QStringLiteral("font.pdf")) }).split(QLatin1Char('\n'));
    QStringList names;
    for (const QString &line : lines.mid(2)) {
        if (!line.isEmpty())
            names.append(line.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('+'), -1));
    }
    // Exactly one font is embedded, and its face follows the style words; an unknown word falls
    // back to normal.
    QCOMPARE(names, QStringList { font });
    // 11.5 points is about 4 mm between top and bottom of the word's box.
    const double height = findWord(wordsOf(pdfPath(QStringLiteral("font.pdf"))), QStringLiteral("Fontti")).rect.height();
    QVERIFY2(height > 3.5 && height < 5, qPrintable(QString::number(height)));
}

void tst_PrintScriptEngine::painting()
{
    QImage logo(100, 100, QImage::Format_RGB32);
    logo.fill(Qt::green);
    // The image is inserted into the shared model and stays there for later test functions.
    m_model.images.insert(QStringLiteral("seller/logo"), logo);

    TestEngine engine;
    QVERIFY(engine.evaluate(
            "function print() {"
            "  setBrush('red');"
            "  fillRect(10, 10, 20, 20);"
            "  drawRect(40, 10, 20, 20);"
            "  drawImage(10, 40, 85, 17, 'seller/logo');"
            "  drawImage(10, 70, 85, 17, 'seller/none');"
            "  setBrush('#0000ff');"
            "  report(getBrush());"
            "  newPage();"
            "  setBrush('yellow');"
            "  report(getBrush());"
            "}"
            "report('[' + getBrush() + ']');"));
    // Outside a run, getBrush() gives an empty value, so the report is "[]".
    QCOMPARE(engine.reports, QStringList { QStringLiteral("[]") });
    engine.reports.clear();
    // Only page 1 is output, yet the script keeps running on page 2 and its report still arrives.
    engine.setToPage(1);
    QVERIFY2(print(engine, QStringLiteral("painting.pdf")), qPrintable(engine.lastError()));
    QCOMPARE(engine.reports, (QStringList { QStringLiteral("#0000ff"), QStringLiteral("yellow") }));

    // 254 dots per inch: 10 pixels per millimetre.
    bool ok = false;
    // -singlefile renders only the first page, with no page number in the name, so it is written
    // as painting.png.
    runTool(QStringLiteral("pdftoppm"), { QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                          pdfPath(QStringLiteral("painting.pdf")), pdfPath(QStringLiteral("painting")) }, &ok);
    QVERIFY(ok);
    const QImage page(pdfPath(QStringLiteral("painting.png")));
    QVERIFY(!page.isNull());
    // Colours as rendered, give or take the rasteriser's rounding.
    auto colorAt = [&page](double x, double y) {
        const QColor color = page.pixelColor(int(x * 10), int(y * 10));
        const QList<QColor> known { Qt::black, Qt::white, Qt::red, Qt::green };
        for (const QColor &candidate : known) {
            if (qAbs(color.red() - candidate.red()) < 8 && qAbs(color.green() - candidate.green()) < 8
                && qAbs(color.blue() - candidate.blue()) < 8)
                return candidate;
        }
        return color;
    };
    QCOMPARE(colorAt(20, 20), QColor(Qt::black));      // fillRect ignores the brush
    QCOMPARE(colorAt(50, 20), QColor(Qt::red));        // drawRect fills with it
    // The 100×100 image is fitted into the 85×17 mm box as a 17×17 mm square at the box's corner,
    // covering 10–27 mm across and 40–57 mm down. The next two samples lie just outside that
    // square.
    QCOMPARE(colorAt(18, 48), QColor(Qt::green));      // 17 x 17 mm at the box's corner
    QCOMPARE(colorAt(26.5, 56.5), QColor(Qt::green));
    QCOMPARE(colorAt(28, 48), QColor(Qt::white));      // the rest of the box stays empty
    QCOMPARE(colorAt(18, 57.5), QColor(Qt::white));
    QCOMPARE(colorAt(18, 78), QColor(Qt::white));      // no such image
}

void tst_PrintScriptEngine::barcode()
{
    TestEngine engine;
    // The code is 18 digits long.
    QVERIFY(engine.evaluate("function print() {"
                            "  drawBarcode128C(20, 20, 95, 12, '412345678901234567');"
                            "  drawBarcode128C(20, 50, 95, 12, true);"
                            "  drawBarcode128C(20, 80, 95, 'x', '1234');"
                            "}"));
    QVERIFY2(print(engine, QStringLiteral("barcode.pdf")), qPrintable(engine.lastError()));
    bool ok = false;
    runTool(QStringLiteral("pdftoppm"), { QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                          pdfPath(QStringLiteral("barcode.pdf")), pdfPath(QStringLiteral("barcode")) }, &ok);
    QVERIFY(ok);
    // -q and --raw make zbarimg print only the decoded data.
    const QString decoded = runTool(QStringLiteral("zbarimg"), { QStringLiteral("-q"), QStringLiteral("--raw"),
                                                                 pdfPath(QStringLiteral("barcode.png")) }, &ok);
    QVERIFY(ok);
    // Only the first call draws: the others have an argument of the wrong type.
    QCOMPARE(decoded.trimmed(), QStringLiteral("412345678901234567"));
}

void tst_PrintScriptEngine::unwritablePdf()
{
    TestEngine engine;
    QVERIFY(engine.evaluate("function print() {}"));
    // QPainter's warning on the failed begin() is expected, so QtTest does not count it as a
    // failure.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    // The folder does not exist, so the writer cannot create the file.
    QPdfWriter writer(m_directory.filePath(QStringLiteral("no-such-folder/out.pdf")));
    QVERIFY(!engine.print(&writer));
    QCOMPARE(engine.lastError(), QStringLiteral("PDF-tiedoston avaaminen epäonnistui"));
}

void tst_PrintScriptEngine::penWidth()
{
    TestEngine engine;
    QVERIFY(engine.evaluate("function print() {"
                            "  setPen('blue', 0.5); drawLine(10, 80, 100, 80);"
                            "  setPen('blue', 'x'); drawLine(10, 90, 100, 90);"
                            "}"));
    QVERIFY2(print(engine, QStringLiteral("pen.pdf"), QPageLayout::Portrait, 300), qPrintable(engine.lastError()));
    bool ok = false;
    runTool(QStringLiteral("pdftoppm"), { QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                          pdfPath(QStringLiteral("pen.pdf")), pdfPath(QStringLiteral("pen")) }, &ok);
    QVERIFY(ok);
    const QImage page(pdfPath(QStringLiteral("pen.png")));
    QVERIFY(!page.isNull());
    auto blueRows = [&page](int fromY, int toY) {
        int rows = 0;
        for (int y = fromY; y <= toY; ++y) {
            // Column 600 at 300 dpi is 50.8 mm, inside both lines, which run from 10 to 100 mm.
            const QColor color = page.pixelColor(600, y);
            if (color.blue() > 200 && color.red() < 100)
                ++rows;
        }
        return rows;
    };
    // 0.5 mm at 300 dpi is a 6-pixel pen; a width that is no number keeps Qt's 1 pixel.
    QCOMPARE(blueRows(920, 970), 6);
    QCOMPARE(blueRows(1040, 1090), 1);
}

void tst_PrintScriptEngine::outputSwitchOutlivesRun()
{
    TestEngine engine;
    // The run counter and the output switch live in the engine between runs.
    QVERIFY(engine.evaluate("var runs = 0;"
                            "function print() {"
                            "  report(isOutputEnabled());"
                            "  drawText(20, 20, 100, 'Ajo' + (++runs));"
                            "  setOutputEnabled(false);"
                            "}"));
    QVERIFY(print(engine, QStringLiteral("first.pdf")));
    QVERIFY(print(engine, QStringLiteral("second.pdf")));
    // The second run starts with output still off, as the first run left it.
    QCOMPARE(engine.reports, (QStringList { QStringLiteral("true"), QStringLiteral("false") }));
    QCOMPARE(wordsOf(pdfPath(QStringLiteral("first.pdf"))).size(), 1);
    // With output off the second file is written, but it holds no words.
    QCOMPARE(wordsOf(pdfPath(QStringLiteral("second.pdf"))).size(), 0);
    QVERIFY(!engine.isOutputEnabled());
}

void tst_PrintScriptEngine::rotationOutsideRange()
{
    // The script turns the paper on page 1 and back on page 2; only page 2 is
    // printed, and its text must land where the script meant it to.
    TestEngine engine;
    // rotate(45) at evaluation time lies outside any run and must not affect printing.
    QVERIFY(engine.evaluate("function print() {"
                            "  rotate(90);"
                            "  newPage();"
                            "  rotate(-90);"
                            "  drawText(30, 40, 100, 'Suorassa');"
                            "}"
                            "rotate(45);"));
    // Page 1 is skipped. Its rotation must still be applied, then undone on page 2.
    engine.setFromPage(2);
    QVERIFY2(print(engine, QStringLiteral("rotation.pdf")), qPrintable(engine.lastError()));
    const Word word = findWord(wordsOf(pdfPath(QStringLiteral("rotation.pdf"))), QStringLiteral("Suorassa"));
    // The script's second page is the only page output, so it is page 1 of the file.
    QCOMPARE(word.page, 1);
    QVERIFY2(qAbs(word.rect.left() - 30) < 0.5 && qAbs(word.rect.top() - 40) < 1,
             qPrintable(QStringLiteral("%1, %2").arg(word.rect.left()).arg(word.rect.top())));
}

void tst_PrintScriptEngine::supportedOrientations_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("orientations");
    QTest::addColumn<bool>("error");

    QTest::newRow("not defined") << QByteArray("function print() {}") << 1 << false;
    QTest::newRow("landscape") << QByteArray("function supportedOrientations() { return 2; }") << 2 << false;
    // 3.7 is truncated to 3.
    QTest::newRow("both") << QByteArray("function supportedOrientations() { return 3.7; }") << 3 << false;
    // 5 lies outside the accepted values and gives the default 1, as does a string.
    QTest::newRow("out of range") << QByteArray("function supportedOrientations() { return 5; }") << 1 << false;
    QTest::newRow("text") << QByteArray("function supportedOrientations() { return '2'; }") << 1 << false;
    // A throwing function also gives 1, but its error is kept in lastError.
    QTest::newRow("throws") << QByteArray("function supportedOrientations() { throw new Error('ei'); }") << 1 << true;
}

void tst_PrintScriptEngine::supportedOrientations()
{
    QFETCH(QByteArray, source);
    QFETCH(int, orientations);
    QFETCH(bool, error);

    TestEngine engine;
    // Before any script is evaluated the answer is 1.
    QCOMPARE(engine.supportedOrientations(), 1);
    QVERIFY(engine.evaluate(source));
    QCOMPARE(engine.supportedOrientations(), orientations);
    QCOMPARE(engine.lastError().startsWith(QLatin1String("Error: ei")), error);
}


// What the drawing functions take for the script (the texts they lay out)
// counts against its memory limit while they run, and is given back when
// they return: a long list prints within a small limit.
void tst_PrintScriptEngine::drawingWithinMemoryLimit_data()
{
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<int>("memoryLimit"); // MiB
    QTest::addColumn<bool>("result");

    // 60 000 characters take some 7 MiB to lay out.
    const QByteArray longText = "var t = 'x'.repeat(60000);";
    // With a 4 MiB limit the 7 MiB needed for layout goes over, whether the text is drawn in one
    // line, drawn in a box or measured.
    QTest::newRow("long text drawn") << longText + "drawText(20, 20, 100, 0, t);" << 4 << false;
    QTest::newRow("long text drawn in a box") << longText + "drawText(20, 20, 100, 50, t);" << 4 << false;
    QTest::newRow("long text measured") << longText + "boundingRect(20, 20, 100, 0, t);" << 4 << false;
    QTest::newRow("long text drawn within a larger limit") << longText + "drawText(20, 20, 100, 0, t);" << 16 << true;
    // 6000 rows with a break every 60 make 100 pages. Each row's layout memory is given back when
    // the call returns, so the total stays within 4 MiB.
    QTest::newRow("list of thousands of rows")
        << QByteArray("for (var i = 0; i < 6000; ++i) {"
                      "  if (i > 0 && i % 60 == 0) newPage();"
                      "  drawText(20, 10 + (i % 60) * 4, 100, 0, 'Rivi ' + i + ' Asiakas Oy, Laskukatu ' + i);"
                      "  boundingRect(130, 10 + (i % 60) * 4, 50, 0, '' + (i * 37) + ',00');"
                      "}")
        << 4 << true;
}

void tst_PrintScriptEngine::drawingWithinMemoryLimit()
{
    QFETCH(QByteArray, drawing);
    QFETCH(int, memoryLimit);
    QFETCH(bool, result);

    TestEngine engine;
    // The limit is given in bytes, converted here from MiB.
    engine.setMemoryLimit(std::size_t(memoryLimit) * 1024 * 1024);
    // A long time limit leaves the memory limit to decide each row.
    engine.setTimeLimit(60000);
    QVERIFY(engine.evaluate("function print() { setFont('Arial', 10, 'normal');" + drawing + " }"));
    QCOMPARE(print(engine, QStringLiteral("memory.pdf"), QPageLayout::Portrait, 300), result);
    if (!result) {
        // The message names the limit in the same units as the row.
        QVERIFY2(engine.lastError().startsWith(QStringLiteral("Skriptin suoritus keskeytettiin, koska se tarvitsi muistia yli %1 Mt.")
                                                   .arg(memoryLimit)),
                 qPrintable(engine.lastError()));
    }
}

// The sizes of measured texts that a run keeps stay within their bounds,
// however many texts, characters or fonts the script measures.
void tst_PrintScriptEngine::measuredTextsBounded_data()
{
    QTest::addColumn<QByteArray>("measuring");
    QTest::addColumn<int>("texts");
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("fonts");

    // 70000 distinct texts go past the 65536 bound.
    QTest::newRow("many texts") << QByteArray("for (var i = 0; i < 70000; ++i) boundingRect(20, 20, 100, 0, 'T' + i);")
                                << 65536 << 4 * 1024 * 1024 << 1;
    QTest::newRow("many characters")
        << QByteArray("var p = 'x'.repeat(400); for (var i = 0; i < 12000; ++i) boundingRect(20, 20, 100, 0, p + i);")
        << 65536 << 4 * 1024 * 1024 << 1;
    QTest::newRow("many fonts")
        << QByteArray("for (var i = 0; i < 20; ++i) { setFont('Arial', 6 + i, 'normal'); boundingRect(20, 20, 100, 0, 'T' + i); }")
        << 65536 << 4 * 1024 * 1024 << 8;
}

void tst_PrintScriptEngine::measuredTextsBounded()
{
    QFETCH(QByteArray, measuring);
    QFETCH(int, texts);
    QFETCH(int, characters);
    QFETCH(int, fonts);

    TestEngine engine;
    // A long time limit so the measuring loops finish.
    engine.setTimeLimit(60000);
    // measured() is reported once, after the loop ends.
    QVERIFY(engine.evaluate("function print() { setFont('Arial', 10, 'normal');" + measuring + " report(measured()); }"));
    QVERIFY2(print(engine, QStringLiteral("measured.pdf"), QPageLayout::Portrait, 300), qPrintable(engine.lastError()));
    QCOMPARE(engine.reports.size(), 1);
    const QStringList kept = engine.reports.first().split(QLatin1Char(' '));
    QCOMPARE(kept.size(), 3);
    // Each count must be positive, so measurements were kept, and at most its bound, so the older
    // ones were let go.
    QVERIFY2(kept.at(0).toInt() > 0 && kept.at(0).toInt() <= texts, qPrintable(engine.reports.first()));
    QVERIFY2(kept.at(1).toInt() > 0 && kept.at(1).toInt() <= characters, qPrintable(engine.reports.first()));
    QVERIFY2(kept.at(2).toInt() > 0 && kept.at(2).toInt() <= fonts, qPrintable(engine.reports.first()));
}

QTEST_MAIN(tst_PrintScriptEngine)
#include "tst_printscriptengine.moc"
