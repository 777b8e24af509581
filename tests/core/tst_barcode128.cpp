/*
 * Tests a Code 128 set C renderer by painting onto white images and reading back rows of pixels,
 * comparing bar and space widths with widths built from the symbol patterns. Helpers turn a pixel
 * row into element widths and a pattern's decimal digits into expected widths, so both sides of
 * each comparison are in pixels. The pattern table is checked for shape, module sums and
 * uniqueness. Last, barcodes drawn on a raster image and through a PDF rasterised at scanner
 * resolution go to zbarimg, which must read the digits back; that test skips, or fails when
 * services are required, if a tool is absent.
 */
#include "core/barcode128.h"
#include "tests/support/testenvironment.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QImage whiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

bool isBlack(const QImage &image, int x, int y)
{
    // A pixel counts as black only when exactly qRgb(0, 0, 0), so a partly covered grey pixel
    // reads as background.
    return image.pixel(x, y) == qRgb(0, 0, 0);
}

// Element widths of one pixel row from the first black pixel to the last,
// beginning with a bar: what a scanner sees.
QList<int> runLengths(const QImage &image, int y)
{
    QList<int> runs;
    // Runs wait in pending and move to runs only when a black run closes them, which drops the
    // white after the last bar. Example: white 2, black 2, white 1, black 1, white 3 skips two
    // pixels and yields 2, 1, 1.
    QList<int> pending;
    int x = 0;
    while (x < image.width() && !isBlack(image, x, y))
        ++x;
    while (x < image.width()) {
        const bool black = isBlack(image, x, y);
        int length = 0;
        for (; x < image.width() && isBlack(image, x, y) == black; ++x)
            ++length;
        pending.append(length);
        // A trailing space belongs to no element.
        if (black) {
            runs.append(pending);
            pending.clear();
        }
    }
    return runs;
}

QList<int> moduleWidths(const QList<int> &patterns, int moduleWidth)
{
    QList<int> widths;
    // Each decimal digit is one element's width in modules, bars and spaces alternating from a
    // bar: 211232 at moduleWidth 3 gives 6, 3, 3, 6, 9, 6.
    for (const int pattern : patterns) {
        for (const QChar digit : QString::number(pattern))
            widths.append(digit.digitValue() * moduleWidth);
    }
    return widths;
}

int moduleCount(int pattern)
{
    // Sums the decimal digits, the pattern's width in modules: 211232 gives 2 + 1 + 1 + 2 + 3 + 2
    // = 11.
    int sum = 0;
    for (; pattern > 0; pattern /= 10)
        sum += pattern % 10;
    return sum;
}

// Runs zbarimg on an image and returns the Code 128 text it read.
bool decode(const QString &imagePath, QString *text)
{
    QProcess zbar;
    // Only the Code 128 decoder is enabled, and --raw prints the data alone, so the output
    // compares directly with the digits.
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                QStringLiteral("-Scode128.enable"), imagePath});
    // A timeout or crash returns false with text untouched; on a nonzero exit the error output is
    // appended to text, which the caller shows as the failure message.
    if (!zbar.waitForFinished(60000) || zbar.exitStatus() != QProcess::NormalExit)
        return false;
    *text = QString::fromLatin1(zbar.readAllStandardOutput()).trimmed();
    if (zbar.exitCode() != 0)
        *text += QString::fromLocal8Bit(zbar.readAllStandardError());
    return zbar.exitCode() == 0;
}

} // namespace

class tst_Barcode128 : public QObject
{
    Q_OBJECT
private slots:
    void charsetIsWellFormed();
    void drawsSymbolsOfPairsWithCheckValue();
    void moduleWidthFitsAvailableWidth_data();
    void moduleWidthFitsAvailableWidth();
    void drawsNothingForUnusableText_data();
    void drawsNothingForUnusableText();
    void drawBarsAdvancesOverSpaces();
    void scannerReadsDrawnBarcode_data();
    void scannerReadsDrawnBarcode();
};

void tst_Barcode128::charsetIsWellFormed()
{
    QSet<int> seen;
    // Values 0 to 102 are the data and check symbols; each pattern needs six digits, three bars
    // and three spaces, 11 modules, and must differ from every other.
    for (int value = 0; value < 103; ++value) {
        const int pattern = Barcode128::charset[value];
        const QString digits = QString::number(pattern);
        QVERIFY2(digits.size() == 6, qPrintable(QString::number(value)));
        QCOMPARE(moduleCount(pattern), 11);
        // The bars of every Code 128 symbol add up to an even number of
        // modules; a slip in one digit breaks that or duplicates a symbol.
        const int bars = digits.at(0).digitValue() + digits.at(2).digitValue() + digits.at(4).digitValue();
        QVERIFY2(bars % 2 == 0, qPrintable(QString::number(value)));
        QVERIFY2(!seen.contains(pattern), qPrintable(QString::number(value)));
        seen.insert(pattern);
    }
    // Start C must be distinct from all 103 symbols and 11 modules wide, while the stop spans 13.
    QVERIFY(!seen.contains(Barcode128::startCPattern));
    QCOMPARE(moduleCount(Barcode128::startCPattern), 11);
    QCOMPARE(moduleCount(Barcode128::stopPattern), 13);
}

void tst_Barcode128::drawsSymbolsOfPairsWithCheckValue()
{
    // "123" is drawn as 0123: values 1 and 23, check (105 + 1 + 2 * 23) mod 103 = 49.
    const int moduleWidth = 3;
    // Two data symbols plus 35 modules for start, check and stop (11 + 11 + 13) make 57; a width
    // of 57 * 3 + 1 yields a module width of 3.
    const int modules = 11 * 2 + 35;
    QImage image = whiteImage(400, 60);
    {
        QPainter painter(&image);
        Barcode128::renderC(&painter, 10, 5, modules * moduleWidth + 1, 40, QStringLiteral("123"));
    }
    // Start C, value 1, value 23, check 49 and the stop, in drawing order.
    const QList<int> expected = moduleWidths({211232, 222122, 312131, 211331, 2331112}, moduleWidth);
    QCOMPARE(runLengths(image, 20), expected);

    // Starts exactly at x, spans y to y + height - 1, and no quiet zone is painted.
    QVERIFY(isBlack(image, 10, 5));
    QVERIFY(!isBlack(image, 9, 5));
    QVERIFY(isBlack(image, 10, 44));
    QVERIFY(!isBlack(image, 10, 45));
    QVERIFY(!isBlack(image, 10, 4));
    // 57 modules of 3 pixels put the last bar pixel at x = 180 and leave 181 white.
    const int end = 10 + modules * moduleWidth;
    QVERIFY(isBlack(image, end - 1, 20));
    QVERIFY(!isBlack(image, end, 20));
}

void tst_Barcode128::moduleWidthFitsAvailableWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("moduleWidth");

    const int modules = 11 * 27 + 35; // 54 digits
    // The module width is the largest whose symbol is narrower than width: 2 * 332 + 1 allows 2,
    // exactly 2 * 332 drops to 1, and 4 * 332 gives 3.
    QTest::newRow("just over two modules per unit") << 2 * modules + 1 << 2;
    QTest::newRow("exactly two per unit is too wide") << 2 * modules << 1;
    QTest::newRow("just under four") << 4 * modules << 3;
    // Below one pixel a module, renderC still uses 1 and draws all 332 modules past the given
    // width rather than nothing.
    QTest::newRow("too narrow even for one") << 100 << 1;
    QTest::newRow("no width") << 0 << 1;
}

void tst_Barcode128::moduleWidthFitsAvailableWidth()
{
    QFETCH(int, width);
    QFETCH(int, moduleWidth);

    const QString digits = QStringLiteral("479440520200360820048831500000000868516259619897100612");
    // 1660 pixels hold the symbol at up to five pixels a module, so no row is clipped.
    QImage image = whiteImage(332 * 5, 4);
    {
        QPainter painter(&image);
        Barcode128::renderC(&painter, 0, 0, width, 4, digits);
    }
    // The start character begins with a bar of two modules.
    const QList<int> runs = runLengths(image, 1);
    QVERIFY(!runs.isEmpty());
    QCOMPARE(runs.first(), 2 * moduleWidth);
    // The stop ends with a bar, so the summed runs cover the whole symbol: 332 modules times the
    // module width.
    int total = 0;
    for (const int run : runs)
        total += run;
    QCOMPARE(total, 332 * moduleWidth);
}

void tst_Barcode128::drawsNothingForUnusableText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("letter") << QStringLiteral("12a4");
    QTest::newRow("space") << QStringLiteral("12 34");
    // Digits outside ASCII are refused like letters and blanks.
    QTest::newRow("non-ASCII digit") << QStringLiteral("12\u0663\u0664");
}

void tst_Barcode128::drawsNothingForUnusableText()
{
    QFETCH(QString, text);
    QImage image = whiteImage(200, 20);
    // A copy taken before painting; equality afterwards means renderC changed no pixel.
    const QImage blank = image;
    {
        QPainter painter(&image);
        Barcode128::renderC(&painter, 0, 0, 200, 20, text);
    }
    QCOMPARE(image, blank);
}

void tst_Barcode128::drawBarsAdvancesOverSpaces()
{
    // drawBars returns the x just past the pattern, here 5 + 13 modules * 2 pixels = 31, and the
    // widths it painted must match the pattern's digits.
    QImage image = whiteImage(40, 4);
    QPainter painter(&image);
    // Stop pattern: 2 + 3 + 3 + 1 + 1 + 1 + 2 = 13 modules, ending in a bar.
    QCOMPARE(Barcode128::drawBars(&painter, 5, 0, 2, 4, Barcode128::stopPattern), 5 + 26);
    painter.end();
    QCOMPARE(runLengths(image, 0), moduleWidths({Barcode128::stopPattern}, 2));
}

void tst_Barcode128::scannerReadsDrawnBarcode_data()
{
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("decoded");

    const QString version4 = QStringLiteral("479440520200360820048831500000000868516259619897100612");
    const QString version5 = QStringLiteral("579440520200360820048831509000000868516259619897100612");
    // 00 through 99, 200 digits, so each data value 0 to 99 is drawn once.
    QString allPairs;
    for (int value = 0; value < 100; ++value)
        allPairs += QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));

    // Only the two long digit strings are drawn through a PDF as well.
    for (const bool pdf : {false, true}) {
        const char *device = pdf ? "pdf" : "image";
        QTest::addRow("%s bank barcode version 4", device) << pdf << version4 << version4;
        QTest::addRow("%s bank barcode version 5", device) << pdf << version5 << version5;
    }
    // An odd count is padded with a leading zero, which the scanner reads back.
    QTest::newRow("image odd length") << false << QStringLiteral("123") << QStringLiteral("0123");
    QTest::newRow("image every pair value") << false << allPairs << allPairs;
    // Check values 100, 101 and 102, which no data pair uses.
    QTest::newRow("image check value 100") << false << QStringLiteral("98") << QStringLiteral("98");
    QTest::newRow("image check value 101") << false << QStringLiteral("99") << QStringLiteral("99");
    QTest::newRow("image check value 102") << false << QStringLiteral("0050") << QStringLiteral("0050");
}

void tst_Barcode128::scannerReadsDrawnBarcode()
{
    QFETCH(bool, pdf);
    QFETCH(QString, digits);
    QFETCH(QString, decoded);

    const QStringList tools = pdf ? QStringList{QStringLiteral("zbarimg"), QStringLiteral("pdftoppm")}
                                  : QStringList{QStringLiteral("zbarimg")};
    // zbarimg is needed for every row, pdftoppm only for the PDF rows; when services are required
    // a missing tool fails the test instead of skipping it.
    for (const QString &tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            if (TestEnvironment::servicesRequired())
                QFAIL(qPrintable(tool + QStringLiteral(" is missing (zbar-tools, poppler-utils)")));
            QSKIP(qPrintable(tool + QStringLiteral(" is missing")));
        }
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Set C packs two digits a symbol, rounding an odd count up: 3 digits need 2 symbols, 11 * 2 +
    // 35 = 57 modules.
    const int modules = 11 * ((digits.size() + 1) / 2) + 35;
    QString imagePath;
    if (pdf) {
        // As on a printed invoice: device pixels of a 1200 dpi PDF, read back
        // at a scanner's 300 dpi, two pixels per module.
        const QString pdfPath = dir.filePath(QStringLiteral("barcode.pdf"));
        {
            QPdfWriter writer(pdfPath);
            writer.setResolution(1200);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            // Width 8 * modules + 1 gives 8 device pixels a module; the 600-pixel offset and
            // height are half an inch at 1200 dpi.
            Barcode128::renderC(&painter, 600, 1200, 8 * modules + 1, 600, digits);
        }
        QProcess render;
        // -singlefile writes page.png with no page number in the name.
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                      QStringLiteral("-png"), QStringLiteral("-singlefile"), pdfPath,
                      dir.filePath(QStringLiteral("page"))});
        QVERIFY(render.waitForFinished(60000));
        QCOMPARE(render.exitCode(), 0);
        imagePath = dir.filePath(QStringLiteral("page.png"));
    } else {
        // renderC paints no quiet zone, so the image leaves 40 white pixels each side and 20 above
        // and below the 80-pixel bars, at 3 pixels a module.
        QImage image = whiteImage(3 * modules + 80, 120);
        {
            QPainter painter(&image);
            Barcode128::renderC(&painter, 40, 20, 3 * modules + 1, 80, digits);
        }
        imagePath = dir.filePath(QStringLiteral("barcode.png"));
        QVERIFY(image.save(imagePath));
    }

    QString text;
    // On failure zbarimg's output becomes the message.
    QVERIFY2(decode(imagePath, &text), qPrintable(text));
    QCOMPARE(text, decoded);
}

QTEST_MAIN(tst_Barcode128)
#include "tst_barcode128.moc"
