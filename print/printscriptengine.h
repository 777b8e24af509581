#ifndef NORVELA_PRINTSCRIPTENGINE_H
#define NORVELA_PRINTSCRIPTENGINE_H

#include "printscriptenginebase.h"

#include <QRectF>
#include <QString>

#include <memory>

class QBrush;
class QColor;
class QFont;
class QPagedPaintDevice;
class QPainter;
class QPdfWriter;
class QPoint;
class QPrinter;
class QTextOption;

// Runs a drawing script's print() on a printer or a PDF writer. Scripts
// measure in millimetres from the paper's top-left corner (the page margins
// are set to 0) and give font sizes in points; every length becomes whole
// device pixels before it is drawn.
//
// Drawing happens only while a run is in progress, the page lies in the page
// range and the script has output on. Pages outside the range still run with
// drawing off, so that the script's own page logic stays the same, and reach
// the device not at all.
class PrintScriptEngine : public PrintScriptEngineBase
{
    Q_OBJECT
public:
    explicit PrintScriptEngine(QObject *parent = nullptr);
    ~PrintScriptEngine() override;

    // The longest text, in UTF-16 units, that a script may hand to a
    // drawing function (a text to draw or measure, barcode digits, a font
    // or colour name); a longer one is a TypeError.
    static constexpr int maximumTextLength = 100000;

    // Zero the device's margins, open a painter on it and run.
    bool print(QPrinter *printer);
    bool print(QPdfWriter *writer);
    // Calls the script's print() with painter open on device. False when no
    // script was evaluated (lastError unchanged), when there is no print(),
    // or when it throws. The device's margins are set to 0 here as well, but
    // a device takes new margins only from its next page: a caller that
    // opens its own painter zeroes them before it does.
    bool run(QPagedPaintDevice *device, QPainter *painter, int resolution);
    // 1 portrait, 2 landscape, 3 both: the script's supportedOrientations().
    int supportedOrientations();

    // Below 1: from the first page / to the last. Kept between runs.
    int fromPage() const;
    void setFromPage(int page);
    int toPage() const;
    void setToPage(int page);

    bool isPrinting() const;
    bool isDrawing() const;
    void newPage();
    void setPageNumber(int number);

    int millimetersToDevicePixels(double millimeters) const;
    double devicePixelsToMillimeters(int pixels) const;
    QRectF rectToMillimeters(const QRectF &pixels) const;

    void drawLine(double x1, double y1, double x2, double y2);
    void drawRect(double x, double y, double width, double height);
    void fillRect(double x, double y, double width, double height);
    void drawText(double x, double y, double width, double height, Qt::Alignment alignment, const QString &text);
    QRectF boundingRect(double x, double y, double width, double height, Qt::Alignment alignment, const QString &text);
    void drawImage(double x, double y, double width, double height, const QString &key);
    void drawBarcode128C(double x, double y, double width, double height, const QString &digits);
    void rotate(double degrees);
    void setBrush(const QBrush &brush);
    void setFont(const QFont &font);
    void setPen(const QColor &color, double width);

    void setOutputEnabled(bool enabled);
    bool isOutputEnabled() const;
    void setTextClippingEnabled(bool enabled);
    bool isTextClippingEnabled() const;
    // Millimetres between the tops of wrapped lines; negative for the font's own.
    void setLineHeight(double millimeters);
    double lineHeight() const;

protected:
    void initialize() override;

    // What the run keeps of its measured single-line texts: the texts, their
    // characters, and the fonts they were measured in.
    int measuredTextCount() const;
    int measuredCharacterCount() const;
    int measuredFontCount() const;

    void drawTextLine(const QString &text, int width, int bottom, const QTextOption &option, QPoint &position);
    QRectF textLineBoundingRect(const QString &text, int width, int bottom, const QTextOption &option, QPoint &position);
    void pushRect(const QRectF &rect);

private:
    Q_INVOKABLE int envOrientation();
    Q_INVOKABLE int envPageRect();
    Q_INVOKABLE int envPaperRect();
    Q_INVOKABLE int envNewPage();
    Q_INVOKABLE int envDrawLine();
    Q_INVOKABLE int envDrawRect();
    Q_INVOKABLE int envFillRect();
    Q_INVOKABLE int envDrawTextLeft();
    Q_INVOKABLE int envDrawTextRight();
    Q_INVOKABLE int envDrawTextHCenter();
    Q_INVOKABLE int envDrawTextVCenter();
    Q_INVOKABLE int envDrawTextCenter();
    Q_INVOKABLE int envDrawImage();
    Q_INVOKABLE int envDrawBarcode128C();
    Q_INVOKABLE int envBoundingRectLeft();
    Q_INVOKABLE int envBoundingRectRight();
    Q_INVOKABLE int envBoundingRectCenter();
    Q_INVOKABLE int envRotate();
    Q_INVOKABLE int envIsTextClippingEnabled();
    Q_INVOKABLE int envSetTextClippingEnabled();
    Q_INVOKABLE int envLineHeight();
    Q_INVOKABLE int envSetLineHeight();
    Q_INVOKABLE int envIsOutputEnabled();
    Q_INVOKABLE int envSetOutputEnabled();
    Q_INVOKABLE int envBrush();
    Q_INVOKABLE int envSetBrush();
    Q_INVOKABLE int envSetFont();
    Q_INVOKABLE int envSetPen();

    int drawTextFromArguments(Qt::Alignment alignment);
    // True, with the TypeError marked, for a text past maximumTextLength.
    bool isTooLong(const QString &text);
    // Sets aside what laying out the text takes from the script's memory;
    // false when it does not fit (the call then ends).
    bool reserveLayout(const QString &text);
    // Cuts line to the longest beginning that is at most maximumWidth pixels
    // wide on one line; false when the call's limit ended it first.
    bool clipToWidth(QString &line, Qt::Alignment alignment, int maximumWidth);
    int boundingRectFromArguments(Qt::Alignment alignment);
    // Reads count numbers from the first arguments; false when one is not a number.
    bool numberArguments(int count, double *numbers) const;
    // The script functions that take four numbers, one number or one flag
    // and hand them on: undefined for a wrong argument count, nothing done
    // for an argument that is no number.
    int callWithFourNumbers(void (PrintScriptEngine::*function)(double, double, double, double));
    int callWithNumber(void (PrintScriptEngine::*function)(double));
    int callWithBool(void (PrintScriptEngine::*function)(bool));
    QRectF singleLineBox(double x, double y, double width, Qt::Alignment alignment) const;
    // Where one line of text (without line feeds) lies in rect, as
    // QPainter::boundingRect() with Qt::TextSingleLine puts it, from the
    // text's size measured once per run and font. False for what the
    // painter must measure itself.
    bool singleLineBounds(const QRectF &rect, Qt::Alignment alignment, const QString &text, QRectF *bounds);
    // The width QPainter::boundingRect() of an empty QRect gives the text.
    int singleLineWidth(Qt::Alignment alignment, const QString &text);

    struct TextSizes;
    std::unique_ptr<TextSizes> m_textSizes;

    QPagedPaintDevice *m_device = nullptr;
    QPainter *m_painter = nullptr;
    int m_resolution = 0;
    QString m_brushColorName;
    bool m_textClipping = true;
    double m_lineHeight = -1.0;
    int m_fromPage = -1;
    int m_toPage = -1;
    int m_pageNumber = 0;
    bool m_pageInRange = true;
    bool m_outputEnabled = true;
};

#endif
