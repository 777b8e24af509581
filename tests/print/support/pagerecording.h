#ifndef NORVELA_TESTS_PAGERECORDING_H
#define NORVELA_TESTS_PAGERECORDING_H

#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPair>
#include <QPicture>
#include <QTextItem>
#include <QVector>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

// Paged devices that record what a painter draws on them, for comparing
// the drawing of two runs call by call and for benchmarks.
//
// A paged device that records every page as a QPicture, as the print
// preview's printer does: each call the painter makes on the device is made
// again, with the same state, on a painter of the page's picture. Replaying
// those pictures with QPainter::drawPicture() draws the same texts, lines
// and boxes at the same places with nothing of the script in between.
class PictureBookEngine : public QPaintEngine
{
public:
    // What Qt's own preview engine offers the painter.
    PictureBookEngine()
        : QPaintEngine(QPaintEngine::PaintEngineFeatures(QPaintEngine::AllFeatures
                                                         & ~QPaintEngine::ObjectBoundingModeGradients))
    {
    }

    bool begin(QPaintDevice *) override
    {
        pages.clear();
        startPage(false);
        return true;
    }

    bool end() override
    {
        m_painter.end();
        return true;
    }

    // State changes and drawing go straight to the picture's own engine,
    // which records them as they come.
    void updateState(const QPaintEngineState &state) override { page()->updateState(state); }
    void drawPath(const QPainterPath &path) override { page()->drawPath(path); }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        page()->drawPolygon(points, count, mode);
    }
    void drawTextItem(const QPointF &point, const QTextItem &item) override { page()->drawTextItem(point, item); }
    void drawPixmap(const QRectF &rect, const QPixmap &pixmap, const QRectF &source) override
    {
        page()->drawPixmap(rect, pixmap, source);
    }
    void drawTiledPixmap(const QRectF &rect, const QPixmap &pixmap, const QPointF &offset) override
    {
        page()->drawTiledPixmap(rect, pixmap, offset);
    }

    Type type() const override { return QPaintEngine::User; }

    // Ends the page's picture and starts the next one, which first records
    // the whole state the device's painter is in.
    void startPage(bool carryState)
    {
        if (m_painter.isActive())
            m_painter.end();
        pages.push_back(std::make_unique<QPicture>());
        m_painter.begin(pages.back().get());
        if (!carryState || !state)
            return;
        const QPaintEngine::DirtyFlags pending = state->state();
        setDirty(QPaintEngine::DirtyFlags(QPaintEngine::AllDirty & ~QPaintEngine::DirtyCompositionMode));
        page()->updateState(*state);
        clearDirty(QPaintEngine::AllDirty);
        setDirty(pending);
    }

    std::vector<std::unique_ptr<QPicture>> pages;

private:
    QPaintEngine *page() { return m_painter.paintEngine(); }

    QPainter m_painter;
};

// A4 at a given resolution, drawn into by a recording engine.
template<typename Engine>
class RecordingDevice : public QPagedPaintDevice
{
public:
    // The only public way to make a paged device of one's own.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    explicit RecordingDevice(int dpi)
        : m_dpi(dpi)
    {
        setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    }
    QT_WARNING_POP

    QPaintEngine *paintEngine() const override { return &m_engine; }
    bool newPage() override
    {
        m_engine.startPage(true);
        return true;
    }

    Engine &engine() const { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        const double width = 210.0;
        const double height = 297.0;
        switch (metric) {
        case PdmWidth:
            return int(std::lround(width / 25.4 * m_dpi));
        case PdmHeight:
            return int(std::lround(height / 25.4 * m_dpi));
        case PdmWidthMM:
            return int(width);
        case PdmHeightMM:
            return int(height);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable Engine m_engine;
    int m_dpi;
};

class PictureBook : public RecordingDevice<PictureBookEngine>
{
public:
    using RecordingDevice::RecordingDevice;
    const std::vector<std::unique_ptr<QPicture>> &pages() const { return engine().pages; }
};

// Records what reaches the device as a list of QPainter calls: state
// changes, texts (each at its baseline point with its font), lines,
// rectangles, paths and page breaks. replay() makes the same calls on a
// painter of another device: the bare QPainter drawing of the same pages.
class DisplayListEngine : public QPaintEngine
{
public:
    enum Kind { Pen, Brush, BrushOrigin, Hints, Transform, Font, Text, Lines, LinesF, Rects, RectsF, Path,
                Polygon, Polyline, Image, NewPage };
    struct Op
    {
        Kind kind;
        int index; // into the list of the kind's values
    };

    DisplayListEngine()
        : QPaintEngine(QPaintEngine::PaintEngineFeatures(QPaintEngine::AllFeatures
                                                         & ~QPaintEngine::ObjectBoundingModeGradients))
    {
    }

    // A device records one painter's run.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }

    void updateState(const QPaintEngineState &state) override
    {
        const QPaintEngine::DirtyFlags flags = state.state();
        if (flags & DirtyPen)
            add(Pen, pens, state.pen());
        if (flags & DirtyBrush)
            add(Brush, brushes, state.brush());
        if (flags & DirtyBrushOrigin)
            add(BrushOrigin, points, state.brushOrigin());
        if (flags & DirtyHints)
            add(Hints, ints, int(state.renderHints()));
        if (flags & DirtyTransform)
            add(Transform, transforms, state.transform());
        // Clipping, opacity, backgrounds and composition modes: the drawing
        // scripts use none of them.
    }

    void drawPath(const QPainterPath &path) override { add(Path, paths, path); }
    void drawLines(const QLine *lines, int count) override { add(Lines, lineLists, QVector<QLine>(lines, lines + count)); }
    void drawLines(const QLineF *lines, int count) override
    {
        add(LinesF, lineFLists, QVector<QLineF>(lines, lines + count));
    }
    void drawRects(const QRect *rects, int count) override { add(Rects, rectLists, QVector<QRect>(rects, rects + count)); }
    void drawRects(const QRectF *rects, int count) override
    {
        add(RectsF, rectFLists, QVector<QRectF>(rects, rects + count));
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        add(mode == PolylineMode ? Polyline : Polygon, polygons, QPolygonF(QVector<QPointF>(points, points + count)));
    }
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
    {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i)
            polygon << QPointF(points[i]);
        add(mode == PolylineMode ? Polyline : Polygon, polygons, polygon);
    }
    void drawPixmap(const QRectF &rect, const QPixmap &pixmap, const QRectF &source) override
    {
        drawImage(rect, pixmap.toImage(), source, Qt::AutoColor);
    }
    void drawImage(const QRectF &rect, const QImage &image, const QRectF &source, Qt::ImageConversionFlags) override
    {
        add(Image, images, image);
        imageRects.append({ rect, source });
    }
    void drawTextItem(const QPointF &point, const QTextItem &item) override
    {
        if (fonts.isEmpty() || !(fonts.last() == item.font()))
            add(Font, fonts, item.font());
        add(Text, texts, item.text());
        textPoints.append(point);
    }

    Type type() const override { return QPaintEngine::User; }

    void startPage(bool) { ops.push_back({ NewPage, 0 }); }

    int pageCount() const
    {
        return 1 + int(std::count_if(ops.begin(), ops.end(), [](const Op &op) { return op.kind == NewPage; }));
    }

    // Draws the recorded pages on device, with a page break where the
    // recording had one.
    void replay(QPagedPaintDevice *device) const
    {
        QPainter painter(device);
        for (const Op &op : ops) {
            switch (op.kind) {
            case Pen:
                painter.setPen(pens.at(op.index));
                break;
            case Brush:
                painter.setBrush(brushes.at(op.index));
                break;
            case BrushOrigin:
                painter.setBrushOrigin(points.at(op.index));
                break;
            case Hints:
                painter.setRenderHints(QPainter::RenderHints(0xff), false);
                painter.setRenderHints(QPainter::RenderHints(ints.at(op.index)), true);
                break;
            case Transform:
                painter.setTransform(transforms.at(op.index));
                break;
            case Font:
                painter.setFont(fonts.at(op.index));
                break;
            case Text:
                painter.drawText(textPoints.at(op.index), texts.at(op.index));
                break;
            case Lines:
                painter.drawLines(lineLists.at(op.index));
                break;
            case LinesF:
                painter.drawLines(lineFLists.at(op.index));
                break;
            case Rects:
                painter.drawRects(rectLists.at(op.index));
                break;
            case RectsF:
                painter.drawRects(rectFLists.at(op.index));
                break;
            case Path:
                painter.drawPath(paths.at(op.index));
                break;
            case Polygon:
                painter.drawPolygon(polygons.at(op.index));
                break;
            case Polyline:
                painter.drawPolyline(polygons.at(op.index));
                break;
            case Image:
                painter.drawImage(imageRects.at(op.index).first, images.at(op.index), imageRects.at(op.index).second);
                break;
            case NewPage:
                device->newPage();
                break;
            }
        }
    }

    std::vector<Op> ops;
    QVector<QPen> pens;
    QVector<QBrush> brushes;
    QVector<QPointF> points;
    QVector<int> ints;
    QVector<QTransform> transforms;
    QVector<QFont> fonts;
    QVector<QString> texts;
    QVector<QPointF> textPoints;
    QVector<QVector<QLine>> lineLists;
    QVector<QVector<QLineF>> lineFLists;
    QVector<QVector<QRect>> rectLists;
    QVector<QVector<QRectF>> rectFLists;
    QVector<QPainterPath> paths;
    QVector<QPolygonF> polygons;
    QVector<QImage> images;
    QVector<QPair<QRectF, QRectF>> imageRects;

private:
    template<typename T>
    void add(Kind kind, QVector<T> &values, const T &value)
    {
        ops.push_back({ kind, values.size() });
        values.append(value);
    }
};

using DisplayList = RecordingDevice<DisplayListEngine>;

#endif
