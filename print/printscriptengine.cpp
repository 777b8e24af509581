/*
 * Runs a print script against a printer or PDF writer. initialize() registers the functions that
 * scripts call, print() opens a painter on the device, and run() calls the script's global print
 * function with it. Scripts give positions and sizes in millimetres, which are converted at the
 * device's resolution; drawing happens only during a run, on pages within fromPage..toPage and
 * with output enabled. Each env method checks the script's arguments and calls the matching C++
 * method. During a run, TextSizes caches single-line text sizes per font, so repeated texts and
 * the cuts made by clipToWidth can reuse earlier measurements.
 */
#include "printscriptengine.h"

#include "printmodel.h"
#include "core/barcode128.h"
#include "core/loggingcategories.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPaintEngine>
#include <QPagedPaintDevice>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>
#include <QSizeF>
#include <QTextLayout>
#include <QTextOption>

#include <duktape.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

const double inchesPerMillimeter = 0.0393700787;

// The single-line text box reaches this far down: the text's top is at y
// whatever its length.
const double singleLineBoxHeight = 2147483647.0;

// Lengths past this many pixels (kilometres of paper) are held there, so
// that Qt's integer rectangle arithmetic (x + width) cannot overflow.
const double pixelLimit = 268435456.0;

// An own data property whatever the script did to Object.prototype. The key
// is a literal, which Duktape finds without hashing it for every object.
template<std::size_t length>
void defineNumber(duk_context *ctx, const char (&key)[length], double value)
{
    // length counts the literal's terminating null, so the key passed is length - 1 characters
    // long. The object sits below the key and the value, hence index -3, and the property is made
    // writable, enumerable and configurable.
    duk_push_literal_raw(ctx, key, length - 1);
    duk_push_number(ctx, value);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WEC);
}

int fontWeight(const QString &style)
{
    // Prefix match, ignoring case: "boldItalic" gives Bold and "light" gives Light. A style with
    // no known prefix, "italic" included, stays Normal; italic is decided separately from the end
    // of the style.
    if (style.startsWith(QLatin1String("light"), Qt::CaseInsensitive))
        return QFont::Light;
    if (style.startsWith(QLatin1String("demiBold"), Qt::CaseInsensitive))
        return QFont::DemiBold;
    if (style.startsWith(QLatin1String("bold"), Qt::CaseInsensitive))
        return QFont::Bold;
    if (style.startsWith(QLatin1String("black"), Qt::CaseInsensitive))
        return QFont::Black;
    return QFont::Normal;
}

// The alignments whose single-line boxes singleLineBounds() places itself.
const Qt::Alignment placedAlignments = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignTop
    | Qt::AlignBottom | Qt::AlignVCenter;

// Bounds on what a run keeps of its measured texts (some megabytes): enough
// for the texts that a list measures to size its columns to be found again
// when its rows are drawn.
const std::size_t maximumMeasuredFonts = 8;
const int maximumMeasuredTexts = 65536;
const int maximumMeasuredCharacters = 4 * 1024 * 1024;

// What Qt's text layout takes for one character of a text it lays out or
// measures (the glyphs with their advances, offsets and attributes, the
// script analysis and the clusters), rounded up: set aside from the
// script's memory before a text is laid out.
const std::size_t layoutBytesPerCharacter = 128;

// The boundaries between the characters of text, from 0 to its length,
// never between the halves of a surrogate pair.
std::vector<int> characterBoundaries(const QString &text)
{
    // For example, "a", a surrogate pair and "b" (four UTF-16 units) give 0, 1, 3, 4: index 2 lies
    // between the pair's halves and is skipped. An empty text gives only 0.
    std::vector<int> boundaries;
    boundaries.reserve(std::size_t(text.size()) + 1);
    boundaries.push_back(0);
    for (int i = 1; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate()))
            boundaries.push_back(i);
    }
    if (!text.isEmpty())
        boundaries.push_back(text.size());
    return boundaries;
}

} // namespace

// The sizes of single-line texts that Qt's text layout gave in this run,
// by the painter's font. A column of a list repeats its dates, names and
// amounts row after row, and each text drawn on one line is measured
// before it is drawn (to cut it to its width); scripts measure the same
// texts again to size their columns.
struct PrintScriptEngine::TextSizes
{
    struct Font
    {
        QFont font;
        QHash<QString, QSizeF> sizes;
    };
    std::vector<Font> fonts;
    // The index of the last font looked up, which is tried before the linear search.
    std::size_t current = 0;
    // count and characters total the cached texts of all fonts together, and the limits apply to
    // these sums.
    int count = 0;
    int characters = 0;

    void clear()
    {
        fonts.clear();
        count = 0;
        characters = 0;
    }

    void insert(QHash<QString, QSizeF> &sizes, const QString &text, const QSizeF &size)
    {
        // A text longer than the whole character budget is never cached. Otherwise, when the text
        // count or the character budget would be exceeded, every font's sizes are dropped at once
        // (the fonts themselves stay) and counting starts again. Subtracting instead of adding
        // keeps characters + text.size() from overflowing.
        if (text.size() > maximumMeasuredCharacters)
            return;
        if (count >= maximumMeasuredTexts || characters > maximumMeasuredCharacters - text.size()) {
            for (Font &font : fonts)
                font.sizes.clear();
            count = 0;
            characters = 0;
        }
        sizes.insert(text, size);
        ++count;
        characters += text.size();
    }

    QHash<QString, QSizeF> &forFont(const QFont &font)
    {
        if (current < fonts.size() && fonts[current].font == font)
            return fonts[current].sizes;
        for (current = 0; current < fonts.size(); ++current) {
            if (fonts[current].font == font)
                return fonts[current].sizes;
        }
        // A ninth font clears every cached font and size before it is added, so at most eight
        // fonts are held. The hash returned belongs to the newly appended entry.
        if (fonts.size() >= maximumMeasuredFonts)
            clear();
        fonts.push_back({ font, {} });
        current = fonts.size() - 1;
        return fonts.back().sizes;
    }
};

PrintScriptEngine::PrintScriptEngine(QObject *parent)
    : PrintScriptEngineBase(parent)
    , m_textSizes(std::make_unique<TextSizes>())
{
}

PrintScriptEngine::~PrintScriptEngine() = default;

int PrintScriptEngine::measuredTextCount() const
{
    return m_textSizes->count;
}

int PrintScriptEngine::measuredCharacterCount() const
{
    return m_textSizes->characters;
}

int PrintScriptEngine::measuredFontCount() const
{
    return int(m_textSizes->fonts.size());
}

void PrintScriptEngine::initialize()
{
    // Functions are registered only when the base class left a script context. isTextClipping and
    // setTextClipping are second names for the same methods as their -Enabled forms.
    PrintScriptEngineBase::initialize();
    if (!context())
        return;
    registerFunc("orientation", this, "envOrientation()");
    registerFunc("pageRect", this, "envPageRect()");
    registerFunc("paperRect", this, "envPaperRect()");
    registerFunc("newPage", this, "envNewPage()");
    registerFunc("drawLine", this, "envDrawLine()");
    registerFunc("drawRect", this, "envDrawRect()");
    registerFunc("fillRect", this, "envFillRect()");
    registerFunc("drawText", this, "envDrawTextLeft()");
    registerFunc("drawTextRight", this, "envDrawTextRight()");
    registerFunc("drawTextHCenter", this, "envDrawTextHCenter()");
    registerFunc("drawTextVCenter", this, "envDrawTextVCenter()");
    registerFunc("drawTextCenter", this, "envDrawTextCenter()");
    registerFunc("drawImage", this, "envDrawImage()");
    registerFunc("drawBarcode128C", this, "envDrawBarcode128C()");
    registerFunc("boundingRect", this, "envBoundingRectLeft()");
    registerFunc("boundingRectRight", this, "envBoundingRectRight()");
    registerFunc("boundingRectCenter", this, "envBoundingRectCenter()");
    registerFunc("rotate", this, "envRotate()");
    registerFunc("isTextClipping", this, "envIsTextClippingEnabled()");
    registerFunc("setTextClipping", this, "envSetTextClippingEnabled()");
    registerFunc("isTextClippingEnabled", this, "envIsTextClippingEnabled()");
    registerFunc("setTextClippingEnabled", this, "envSetTextClippingEnabled()");
    registerFunc("lineHeight", this, "envLineHeight()");
    registerFunc("setLineHeight", this, "envSetLineHeight()");
    registerFunc("isOutputEnabled", this, "envIsOutputEnabled()");
    registerFunc("setOutputEnabled", this, "envSetOutputEnabled()");
    registerFunc("getBrush", this, "envBrush()");
    registerFunc("setBrush", this, "envSetBrush()");
    registerFunc("setFont", this, "envSetFont()");
    registerFunc("setPen", this, "envSetPen()");
}

bool PrintScriptEngine::print(QPrinter *printer)
{
    // Margins are zeroed before the painter opens, as for the PDF writer below. A painter that
    // cannot begin leaves its error through setError().
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(printer)) {
        setError(tr("Tulostimen avaaminen epäonnistui"));
        return false;
    }
    const bool ok = run(printer, &painter, printer->resolution());
    painter.end();
    return ok;
}

bool PrintScriptEngine::print(QPdfWriter *writer)
{
    // Before the painter opens, so that the first page has no margins either.
    writer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(writer)) {
        setError(tr("PDF-tiedoston avaaminen epäonnistui"));
        return false;
    }
    const bool ok = run(writer, &painter, writer->resolution());
    painter.end();
    return ok;
}

bool PrintScriptEngine::run(QPagedPaintDevice *device, QPainter *painter, int resolution)
{
    // Nothing runs without an evaluated script or without a global print function. The error is
    // cleared first, so a successful run reports none.
    if (!isEvaluated())
        return false;
    clearError();
    duk_context *ctx = context();
    duk_push_global_object(ctx);
    const bool hasPrint = duk_has_prop_string(ctx, -1, "print");
    duk_pop(ctx);
    if (!hasPrint) {
        setError(QStringLiteral("function print does not exist"));
        return false;
    }
    qCDebug(logScript) << "Tulostetaan";
    device->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    m_device = device;
    m_painter = painter;
    m_resolution = resolution;
    // Per-run state is reset before the script starts: no fixed line height (-1 uses each line's
    // own height), clipping on, page 1. The device and painter are detached afterwards, which
    // makes isPrinting() false outside a run.
    m_lineHeight = -1.0;
    m_textClipping = true;
    setPageNumber(1);
    // What was measured belongs to the device's resolution.
    m_textSizes->clear();
    // The cache is also emptied after the call, so no sizes outlive the painter they were measured
    // with. The result is whether the script's print call succeeded.
    const bool ok = callGlobalFunction("print") == CallResult::Succeeded;
    m_textSizes->clear();
    m_device = nullptr;
    m_painter = nullptr;
    qCDebug(logScript) << "Tulostus valmis";
    return ok;
}

int PrintScriptEngine::supportedOrientations()
{
    if (!isEvaluated())
        return 1;
    int orientations = 0;
    if (callGlobalFunction("supportedOrientations", &orientations) != CallResult::Succeeded)
        return 1;
    // A failed call, or an answer outside 1..3, gives 1. envOrientation reports 1 for portrait and
    // 2 for landscape.
    return orientations >= 1 && orientations <= 3 ? orientations : 1;
}

int PrintScriptEngine::fromPage() const
{
    return m_fromPage;
}

void PrintScriptEngine::setFromPage(int page)
{
    m_fromPage = page;
}

int PrintScriptEngine::toPage() const
{
    return m_toPage;
}

void PrintScriptEngine::setToPage(int page)
{
    m_toPage = page;
}

bool PrintScriptEngine::isPrinting() const
{
    return m_device != nullptr;
}

bool PrintScriptEngine::isDrawing() const
{
    // Drawing needs all three: a running print, a page inside fromPage..toPage, and output enabled
    // by the script. Measuring needs only isPrinting().
    return m_device && m_pageInRange && m_outputEnabled;
}

void PrintScriptEngine::newPage()
{
    if (!isPrinting())
        return;
    // A script may take its time budget for every page it draws.
    restartTimeBudget();
    // Pages skipped before fromPage draw nothing and start no device page, so the first page in
    // range uses the device's first page. With fromPage 3, moving from 2 to 3 starts none, because
    // 2 was out of range. Moving from 3 to 4 calls device->newPage() when 4 is in range and output
    // is enabled.
    const bool wasInRange = m_pageInRange;
    setPageNumber(m_pageNumber + 1);
    if (wasInRange && isDrawing())
        m_device->newPage();
}

void PrintScriptEngine::setPageNumber(int number)
{
    m_pageNumber = number;
    m_pageInRange = true;
    // A bound below 1 means no bound on that side. For example, fromPage 0 and toPage 2 keep pages
    // 1 and 2 in range and nothing after them.
    if (m_fromPage >= 1 && number < m_fromPage)
        m_pageInRange = false;
    if (m_toPage >= 1 && number > m_toPage)
        m_pageInRange = false;
}

int PrintScriptEngine::millimetersToDevicePixels(double millimeters) const
{
    // For example, 10 mm at 300 dpi is 10 × 0.0393700787 × 300 ≈ 118.11, rounded to 118. NaN gives
    // 0, and infinities are held at ±pixelLimit before rounding.
    const double pixels = millimeters * inchesPerMillimeter * m_resolution;
    if (std::isnan(pixels))
        return 0;
    return int(std::lround(std::clamp(pixels, -pixelLimit, pixelLimit)));
}

double PrintScriptEngine::devicePixelsToMillimeters(int pixels) const
{
    // The reverse conversion: 118 pixels at 300 dpi give 118 / 300 × 25.4 ≈ 9.99 mm. Without a
    // resolution the result is 0.
    if (m_resolution <= 0)
        return 0.0;
    return double(pixels) / m_resolution * 25.4;
}

QRectF PrintScriptEngine::rectToMillimeters(const QRectF &pixels) const
{
    // Each coordinate is truncated to whole pixels before it is converted.
    return QRectF(devicePixelsToMillimeters(int(pixels.x())), devicePixelsToMillimeters(int(pixels.y())),
                  devicePixelsToMillimeters(int(pixels.width())), devicePixelsToMillimeters(int(pixels.height())));
}

void PrintScriptEngine::drawLine(double x1, double y1, double x2, double y2)
{
    if (!isDrawing())
        return;
    m_painter->drawLine(millimetersToDevicePixels(x1), millimetersToDevicePixels(y1),
                        millimetersToDevicePixels(x2), millimetersToDevicePixels(y2));
}

void PrintScriptEngine::drawRect(double x, double y, double width, double height)
{
    if (!isDrawing())
        return;
    m_painter->drawRect(QRect(millimetersToDevicePixels(x), millimetersToDevicePixels(y),
                              millimetersToDevicePixels(width), millimetersToDevicePixels(height)));
}

void PrintScriptEngine::fillRect(double x, double y, double width, double height)
{
    if (!isDrawing())
        return;
    // Fills with solid black, whatever brush setBrush has set.
    m_painter->fillRect(QRect(millimetersToDevicePixels(x), millimetersToDevicePixels(y),
                              millimetersToDevicePixels(width), millimetersToDevicePixels(height)),
                        QBrush(Qt::black, Qt::SolidPattern));
}

QRectF PrintScriptEngine::singleLineBox(double x, double y, double width, Qt::Alignment alignment) const
{
    // Centred vertically, one line is centred on y; the tall box would put
    // it a billion pixels down.
    const double height = alignment & Qt::AlignVCenter ? 0.0 : singleLineBoxHeight;
    return QRectF(millimetersToDevicePixels(x), millimetersToDevicePixels(y), millimetersToDevicePixels(width), height);
}

bool PrintScriptEngine::singleLineBounds(const QRectF &rect, Qt::Alignment alignment, const QString &text, QRectF *bounds)
{
    // Empty texts, a pen of no style and texts with length variants take
    // their own ways through QPainter; right-to-left layouts mirror the
    // alignment.
    if (text.isEmpty() || (alignment & ~placedAlignments) || m_painter->pen().style() == Qt::NoPen
        || m_painter->layoutDirection() == Qt::RightToLeft || text.contains(QChar(0x9c)))
        return false;
    // Sizes are cached per painter font and keyed by the exact text. A miss measures with
    // QPainter's single-line bounding rectangle, aligned left and top and unclipped, and stores
    // the result.
    QHash<QString, QSizeF> &sizes = m_textSizes->forFont(m_painter->font());
    const auto found = sizes.constFind(text);
    QSizeF size;
    if (found != sizes.constEnd()) {
        size = found.value();
        // Measuring hands the painter's pending state (pen, font) to a
        // device that records it; so does this, and nothing else.
        if (!m_painter->paintEngine()->isExtended()) {
            m_painter->save();
            m_painter->restore();
        }
    } else {
        size = m_painter->boundingRect(QRectF(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                                       text).size();
        m_textSizes->insert(sizes, text, size);
    }
    // Placed as Qt places the laid out line within the box.
    qreal xOffset = 0;
    qreal yOffset = 0;
    // For example, a box 100 pixels wide and a text 40 wide give an x offset of 60 when
    // right-aligned and 30 when centred; left alignment keeps 0. Vertical centring in a
    // zero-height box puts the text's middle on y.
    if (alignment & Qt::AlignBottom)
        yOffset = rect.height() - size.height();
    else if (alignment & Qt::AlignVCenter)
        yOffset = (rect.height() - size.height()) / 2;
    if (alignment & Qt::AlignRight)
        xOffset = rect.width() - size.width();
    else if (alignment & Qt::AlignHCenter)
        xOffset = (rect.width() - size.width()) / 2;
    *bounds = QRectF(rect.x() + xOffset, rect.y() + yOffset, size.width(), size.height());
    return true;
}

int PrintScriptEngine::singleLineWidth(Qt::Alignment alignment, const QString &text)
{
    QRectF bounds;
    // Measured in an empty box, so only the size matters; toAlignedRect() rounds the width outward
    // to whole pixels. Texts that singleLineBounds declines are measured by QPainter directly.
    if (singleLineBounds(QRectF(QRect()), alignment, text, &bounds))
        return bounds.toAlignedRect().width();
    return m_painter->boundingRect(QRect(), int(alignment) | Qt::TextDontClip, text).width();
}

void PrintScriptEngine::drawText(double x, double y, double width, double height, Qt::Alignment alignment, const QString &text)
{
    if (!isDrawing() || !reserveLayout(text))
        return;
    // A positive height wraps: each paragraph is laid out to the width and drawn below the
    // previous one until the box's bottom is passed. Otherwise one line is drawn at y, with line
    // feeds turned into spaces and, when clipping is on, cut to the width.
    if (height > 0) {
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        const int lineWidth = millimetersToDevicePixels(width);
        const int top = millimetersToDevicePixels(y);
        const int bottom = top + millimetersToDevicePixels(height);
        QTextOption option(alignment & Qt::AlignHorizontal_Mask);
        QPoint position(millimetersToDevicePixels(x), top);
        for (const QString &paragraph : paragraphs) {
            if (position.y() > bottom || limitReached())
                break;
            drawTextLine(paragraph, lineWidth, bottom, option, position);
        }
        return;
    }

    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QRectF box = singleLineBox(x, y, width, alignment);
    // A false result means the cut was stopped by limitReached(), and nothing is drawn. A line cut
    // to nothing is not drawn either.
    if (m_textClipping && !clipToWidth(line, alignment, millimetersToDevicePixels(width)))
        return;
    if (line.isEmpty())
        return;
    m_painter->drawText(box, int(alignment) | Qt::TextSingleLine | Qt::TextDontClip, line);
}

bool PrintScriptEngine::clipToWidth(QString &line, Qt::Alignment alignment, int maximumWidth)
{
    if (line.isEmpty() || singleLineWidth(alignment, line) <= maximumWidth)
        return true;
    // The longest beginning of the line that fits: a longer one is never
    // narrower, so the cut is found by halving the range of characters
    // between a beginning that fits (none at first) and one that does not.
    const std::vector<int> boundaries = characterBoundaries(line);
    // For example, 4 boundaries with the whole line too wide start at fits 0 and tooWide 3.
    // Boundary 1 is tried first, then 2 if 1 fits, until the two indices are adjacent. Cutting
    // only at boundaries keeps surrogate pairs whole.
    std::size_t fits = 0;
    std::size_t tooWide = boundaries.size() - 1;
    while (tooWide - fits > 1) {
        if (limitReached())
            return false;
        const std::size_t middle = fits + (tooWide - fits) / 2;
        if (singleLineWidth(alignment, line.left(boundaries[middle])) > maximumWidth)
            tooWide = middle;
        else
            fits = middle;
    }
    line.truncate(boundaries[fits]);
    return true;
}

bool PrintScriptEngine::reserveLayout(const QString &text)
{
    // For example, 1000 characters set aside 128000 bytes. When reserveMemory refuses, the text is
    // neither drawn nor measured.
    return reserveMemory(std::size_t(text.size()) * layoutBytesPerCharacter);
}

QRectF PrintScriptEngine::boundingRect(double x, double y, double width, double height, Qt::Alignment alignment, const QString &text)
{
    // Measuring needs only a running print, not a page in range or enabled output, so it also
    // works on skipped pages. Outside a run the result is an empty rectangle.
    if (!isPrinting() || !reserveLayout(text))
        return QRectF();
    if (height > 0) {
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        const int lineWidth = millimetersToDevicePixels(width);
        const int top = millimetersToDevicePixels(y);
        const int bottom = top + millimetersToDevicePixels(height);
        QTextOption option(alignment & Qt::AlignHorizontal_Mask);
        QPoint position(millimetersToDevicePixels(x), top);
        QRectF rect;
        for (const QString &paragraph : paragraphs) {
            if (position.y() > bottom || limitReached())
                break;
            rect = rect.united(textLineBoundingRect(paragraph, lineWidth, bottom, option, position));
        }
        // The rectangles of the wrapped lines are united and converted to millimetres.
        return rectToMillimeters(rect);
    }
    const QRectF box = singleLineBox(x, y, width, alignment);
    // One line: line feeds are spaces.
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QRectF bounds;
    if (singleLineBounds(box, alignment, line, &bounds))
        return rectToMillimeters(bounds);
    return rectToMillimeters(m_painter->boundingRect(box, int(alignment) | Qt::TextSingleLine, text));
}

void PrintScriptEngine::drawTextLine(const QString &text, int width, int bottom, const QTextOption &option, QPoint &position)
{
    // Every line is placed at the layout's origin and drawn at position instead, so position alone
    // decides where the lines go. It is passed by reference and left below the last line for the
    // next paragraph.
    QTextLayout layout(text, m_painter->font(), m_painter->device());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
        if (limitReached())
            break;
    }
    layout.endLayout();
    for (int i = 0; i < layout.lineCount() && !limitReached(); ++i) {
        const QTextLine line = layout.lineAt(i);
        line.draw(m_painter, position);
        // A negative line height uses each line's own height, leading included; otherwise the
        // script's height in millimetres applies. Drawing stops once the next line would start
        // below bottom, so the last drawn line may reach past it.
        if (m_lineHeight < 0)
            position.setY(int(position.y() + line.height()));
        else
            position.setY(position.y() + millimetersToDevicePixels(m_lineHeight));
        if (position.y() > bottom)
            return;
    }
}

QRectF PrintScriptEngine::textLineBoundingRect(const QString &text, int width, int bottom, const QTextOption &option, QPoint &position)
{
    QTextLayout layout(text, m_painter->font(), m_painter->device());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
        if (limitReached())
            break;
    }
    layout.endLayout();
    QRectF rect;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // Advances position exactly as drawTextLine does, but unites each line's natural rectangle
        // instead of drawing it.
        rect = rect.united(line.naturalTextRect().translated(position));
        if (m_lineHeight < 0)
            position.setY(int(position.y() + line.height()));
        else
            position.setY(position.y() + millimetersToDevicePixels(m_lineHeight));
        if (position.y() > bottom)
            break;
    }
    return rect;
}

void PrintScriptEngine::drawImage(double x, double y, double width, double height, const QString &key)
{
    if (!isDrawing() || !model())
        return;
    const QImage image = model()->image(key);
    if (image.isNull())
        return;
    // Drawn into the scaled size rather than scaled first: the device keeps
    // the image's own pixels (a PDF stays small) and a large box cannot ask
    // for a bitmap of hundreds of megabytes at printer resolution.
    const QSize box(millimetersToDevicePixels(width), millimetersToDevicePixels(height));
    // For example, a 200×100 image in a 50 × 50 mm box at 300 dpi (591 × 591 pixels) is drawn at
    // 591 × 295. A box of zero width or height draws nothing.
    const QSize size = image.size().scaled(box, Qt::KeepAspectRatio);
    if (size.isEmpty())
        return;
    m_painter->drawImage(QRect(QPoint(millimetersToDevicePixels(x), millimetersToDevicePixels(y)), size), image);
}

void PrintScriptEngine::drawBarcode128C(double x, double y, double width, double height, const QString &digits)
{
    if (!isDrawing())
        return;
    // The digits go to Barcode128::renderC unchanged, with the box converted to pixels.
    Barcode128::renderC(m_painter, millimetersToDevicePixels(x), millimetersToDevicePixels(y),
                        millimetersToDevicePixels(width), millimetersToDevicePixels(height), digits);
}

void PrintScriptEngine::rotate(double degrees)
{
    // Rotation needs only a running print, so it also applies on skipped pages and the painter's
    // transform stays the same once drawing resumes.
    if (!isPrinting())
        return;
    m_painter->rotate(degrees);
}

void PrintScriptEngine::setBrush(const QBrush &brush)
{
    // Brush, font and pen changes reach the painter only while drawing.
    if (isDrawing())
        m_painter->setBrush(brush);
}

void PrintScriptEngine::setFont(const QFont &font)
{
    if (isDrawing())
        m_painter->setFont(font);
}

void PrintScriptEngine::setPen(const QColor &color, double width)
{
    if (!isDrawing())
        return;
    QPen pen(color);
    // A width of 0 or less keeps QPen's default width.
    if (width > 0)
        pen.setWidth(millimetersToDevicePixels(width));
    m_painter->setPen(pen);
}

void PrintScriptEngine::setOutputEnabled(bool enabled)
{
    m_outputEnabled = enabled;
}

bool PrintScriptEngine::isOutputEnabled() const
{
    return m_outputEnabled;
}

void PrintScriptEngine::setTextClippingEnabled(bool enabled)
{
    m_textClipping = enabled;
}

bool PrintScriptEngine::isTextClippingEnabled() const
{
    return m_textClipping;
}

void PrintScriptEngine::setLineHeight(double millimeters)
{
    m_lineHeight = millimeters;
}

double PrintScriptEngine::lineHeight() const
{
    return m_lineHeight;
}

void PrintScriptEngine::pushRect(const QRectF &rect)
{
    duk_context *ctx = context();
    // Leaves a new object with x, y, width and height on the stack for the calling env function to
    // return.
    duk_push_object(ctx);
    defineNumber(ctx, "x", rect.x());
    defineNumber(ctx, "y", rect.y());
    defineNumber(ctx, "width", rect.width());
    defineNumber(ctx, "height", rect.height());
}

bool PrintScriptEngine::numberArguments(int count, double *numbers) const
{
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        // Stops at the first argument that is not a number, leaving the later entries unset.
        numbers[i] = doubleArg(i, ok);
        if (!ok)
            return false;
    }
    return true;
}

int PrintScriptEngine::callWithFourNumbers(void (PrintScriptEngine::*function)(double, double, double, double))
{
    if (checkArgCount(4) < 0)
        return ScriptError;
    double n[4];
    // A wrong argument count is a script error. A non-number argument just skips the call, and the
    // script gets undefined.
    if (numberArguments(4, n))
        (this->*function)(n[0], n[1], n[2], n[3]);
    return 0;
}

int PrintScriptEngine::callWithNumber(void (PrintScriptEngine::*function)(double))
{
    if (checkArgCount(1) < 0)
        return ScriptError;
    bool ok = false;
    const double number = doubleArg(0, ok);
    if (ok)
        (this->*function)(number);
    return 0;
}

int PrintScriptEngine::callWithBool(void (PrintScriptEngine::*function)(bool))
{
    if (checkArgCount(1) < 0)
        return ScriptError;
    (this->*function)(boolArg(0));
    return 0;
}

int PrintScriptEngine::envOrientation()
{
    if (!isPrinting())
        return 0;
    // Returning 1 hands the pushed value to the script. Outside a run nothing is pushed, and the
    // script gets undefined.
    duk_push_int(context(), m_device->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1);
    return 1;
}

int PrintScriptEngine::envPageRect()
{
    if (!isPrinting())
        return 0;
    pushRect(m_device->pageLayout().paintRect(QPageLayout::Millimeter));
    return 1;
}

int PrintScriptEngine::envPaperRect()
{
    if (!isPrinting())
        return 0;
    pushRect(m_device->pageLayout().fullRect(QPageLayout::Millimeter));
    return 1;
}

int PrintScriptEngine::envNewPage()
{
    newPage();
    return 0;
}

int PrintScriptEngine::envDrawLine()
{
    return callWithFourNumbers(&PrintScriptEngine::drawLine);
}

int PrintScriptEngine::envDrawRect()
{
    return callWithFourNumbers(&PrintScriptEngine::drawRect);
}

int PrintScriptEngine::envFillRect()
{
    return callWithFourNumbers(&PrintScriptEngine::fillRect);
}

int PrintScriptEngine::drawTextFromArguments(Qt::Alignment alignment)
{
    const int count = checkArgCount(3);
    if (count < 0)
        return ScriptError;
    // x, y, text / x, y, w, text / x, y, w, h, text: the text comes last.
    const int numberCount = std::min(count - 1, 4);
    double n[4] = { 0, 0, 0, 0 };
    if (!numberArguments(numberCount, n))
        return 0;
    const QString text = stringArg(numberCount);
    // A null text draws nothing, while one longer than maximumTextLength is a script error.
    if (text.isNull())
        return 0;
    if (isTooLong(text))
        return ScriptError;
    drawText(n[0], n[1], n[2], n[3], alignment, text);
    return 0;
}

bool PrintScriptEngine::isTooLong(const QString &text)
{
    if (text.size() <= maximumTextLength)
        return false;
    // runtimeError reports to the script, and the callers then return ScriptError.
    runtimeError(tr("teksti on liian pitkä (%1 merkkiä, enintään %2)").arg(text.size()).arg(maximumTextLength));
    return true;
}

int PrintScriptEngine::envDrawTextLeft()
{
    return drawTextFromArguments(Qt::AlignLeft);
}

int PrintScriptEngine::envDrawTextRight()
{
    return drawTextFromArguments(Qt::AlignRight);
}

int PrintScriptEngine::envDrawTextHCenter()
{
    return drawTextFromArguments(Qt::AlignHCenter);
}

int PrintScriptEngine::envDrawTextVCenter()
{
    return drawTextFromArguments(Qt::AlignVCenter);
}

int PrintScriptEngine::envDrawTextCenter()
{
    return drawTextFromArguments(Qt::AlignCenter);
}

int PrintScriptEngine::boundingRectFromArguments(Qt::Alignment alignment)
{
    const int count = checkArgCount(1);
    if (count < 0)
        return ScriptError;
    // text / x, text / x, y, text / x, y, w, text / x, y, w, h, text
    const int numberCount = std::min(count - 1, 4);
    double n[4] = { 0, 0, 0, 0 };
    if (!numberArguments(numberCount, n))
        return 0;
    // Measuring something that is no text measures the empty text.
    const QString text = stringArg(numberCount);
    if (isTooLong(text))
        return ScriptError;
    pushRect(boundingRect(n[0], n[1], n[2], n[3], alignment, text));
    return 1;
}

int PrintScriptEngine::envBoundingRectLeft()
{
    return boundingRectFromArguments(Qt::AlignLeft);
}

int PrintScriptEngine::envBoundingRectRight()
{
    return boundingRectFromArguments(Qt::AlignRight);
}

int PrintScriptEngine::envBoundingRectCenter()
{
    return boundingRectFromArguments(Qt::AlignCenter);
}

int PrintScriptEngine::envDrawImage()
{
    if (checkArgCount(5) < 0)
        return ScriptError;
    double n[4];
    if (!numberArguments(4, n))
        return 0;
    const QString key = stringArg(4);
    // A null key draws nothing; otherwise the image comes from the model by that key path.
    if (!key.isNull())
        drawImage(n[0], n[1], n[2], n[3], key);
    return 0;
}

int PrintScriptEngine::envDrawBarcode128C()
{
    if (checkArgCount(5) < 0)
        return ScriptError;
    double n[4];
    if (!numberArguments(4, n))
        return 0;
    const QString digits = stringArg(4);
    // Overlong digits are a script error whether or not the page is drawn.
    if (isTooLong(digits))
        return ScriptError;
    if (!digits.isNull())
        drawBarcode128C(n[0], n[1], n[2], n[3], digits);
    return 0;
}

int PrintScriptEngine::envRotate()
{
    return callWithNumber(&PrintScriptEngine::rotate);
}

int PrintScriptEngine::envIsTextClippingEnabled()
{
    // Readable at any time, even outside a run.
    duk_push_boolean(context(), m_textClipping);
    return 1;
}

int PrintScriptEngine::envSetTextClippingEnabled()
{
    return callWithBool(&PrintScriptEngine::setTextClippingEnabled);
}

int PrintScriptEngine::envLineHeight()
{
    duk_push_number(context(), m_lineHeight);
    return 1;
}

int PrintScriptEngine::envSetLineHeight()
{
    return callWithNumber(&PrintScriptEngine::setLineHeight);
}

int PrintScriptEngine::envIsOutputEnabled()
{
    duk_push_boolean(context(), m_outputEnabled);
    return 1;
}

int PrintScriptEngine::envSetOutputEnabled()
{
    return callWithBool(&PrintScriptEngine::setOutputEnabled);
}

int PrintScriptEngine::envBrush()
{
    // Returns the last name given to setBrush, which is stored even when nothing is drawn.
    pushString(m_brushColorName);
    return 1;
}

int PrintScriptEngine::envSetBrush()
{
    if (checkArgCount(1) < 0)
        return ScriptError;
    const QString name = stringArg(0);
    if (name.isNull())
        return 0;
    if (isTooLong(name))
        return ScriptError;
    m_brushColorName = name;
    // The name is kept for getBrush even on pages that are not drawn; QColor parses it as a colour
    // name.
    setBrush(QBrush(QColor(name), Qt::SolidPattern));
    return 0;
}

int PrintScriptEngine::envSetFont()
{
    if (checkArgCount(3) < 0)
        return ScriptError;
    const QString family = stringArg(0);
    bool ok = false;
    const double pointSize = doubleArg(1, ok);
    const QString style = stringArg(2);
    if (family.isNull() || !ok || style.isNull())
        return 0;
    if (isTooLong(family) || isTooLong(style))
        return ScriptError;
    // For example, ("Sans", 10, "boldItalic") gives a bold italic 10-point Sans.
    QFont font(family);
    // Qt warns about a size of 0 or less and keeps its default; so do we, quietly.
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    font.setWeight(fontWeight(style));
    font.setItalic(style.endsWith(QLatin1String("italic"), Qt::CaseInsensitive));
    setFont(font);
    return 0;
}

int PrintScriptEngine::envSetPen()
{
    if (checkArgCount(2) < 0)
        return ScriptError;
    const QString name = stringArg(0);
    if (name.isNull())
        return 0;
    if (isTooLong(name))
        return ScriptError;
    bool ok = false;
    // A width that is not a number falls back to 0, which setPen treats as the default width.
    double width = doubleArg(1, ok);
    if (!ok)
        width = 0;
    setPen(QColor(name), width);
    return 0;
}
