#include "drawingprogress.h"

#include "print/printscriptengine.h"

#include <QApplication>
#include <QProgressDialog>
#include <QWidget>

#include <limits>

namespace {

// Longest time the window goes unserved while the script draws.
const qint64 sliceMs = 40;
// How long a run may take before its progress window comes up.
const qint64 progressDelayMs = 500;
// Lookups between two looks at the clock.
const int lookupsPerClockCheck = 64;

} // namespace

DrawingProgress::DrawingProgress(PrintScriptEngine *engine, PrintModel *model, QWidget *window)
    : m_engine(engine),
      m_model(model),
      m_window(window),
      m_fromPage(engine->fromPage())
{
    m_clock.start();
    m_engine->setModel(this);
}

DrawingProgress::~DrawingProgress()
{
    m_engine->setModel(m_model);
    m_engine->setFromPage(m_fromPage);
}

void DrawingProgress::pageStarted()
{
    ++m_page;
    if (m_progress)
        m_progress->setLabelText(tr("Piirretään sivua %1...").arg(m_page));
    serve();
}

bool DrawingProgress::wasStopped() const
{
    return m_stopped;
}

QString DrawingProgress::title() const
{
    return m_model->title();
}

QString DrawingProgress::lastError() const
{
    return m_model->lastError();
}

bool DrawingProgress::exportToCSV(const QString &fileName, const QString &delimiter)
{
    return m_model->exportToCSV(fileName, delimiter);
}

QVariant DrawingProgress::value(const QString &keyPath)
{
    if (++m_lookups % lookupsPerClockCheck == 0)
        serve();
    return m_stopped ? QVariant() : m_model->value(keyPath);
}

QImage DrawingProgress::image(const QString &keyPath)
{
    serve();
    return m_stopped ? QImage() : m_model->image(keyPath);
}

QVariant DrawingProgress::value(QStringList &path)
{
    return m_stopped ? QVariant() : m_model->value(path);
}

QImage DrawingProgress::image(QStringList &path)
{
    return m_stopped ? QImage() : m_model->image(path);
}

void DrawingProgress::serve()
{
    const qint64 now = m_clock.elapsed();
    if (now - m_servedAt < sliceMs)
        return;
    if (!m_progress && !m_stopped && now >= progressDelayMs && m_window) {
        m_progress = std::make_unique<QProgressDialog>(tr("Piirretään sivua %1...").arg(m_page), tr("Peru"), 0, 0,
                                                       m_window);
        m_progress->setObjectName(QStringLiteral("drawingProgressDialog"));
        m_progress->setWindowTitle(m_window->windowTitle());
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setMinimumDuration(0);
        m_progress->setAutoReset(false);
        m_progress->setAutoClose(false);
        m_progress->show();
    }
    // Only the progress window, while it is up, keeps input away from the
    // windows that would start another run of the engine while this one is
    // in hand; without it, input waits.
    const bool input = m_progress && m_progress->isVisible() && !m_stopped;
    QApplication::processEvents(input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    m_servedAt = m_clock.elapsed();
    if (m_progress && m_progress->wasCanceled() && !m_stopped)
        stop();
}

void DrawingProgress::stop()
{
    m_stopped = true;
    // The page in hand is finished; every later one lies before the range,
    // so it is neither drawn nor added to the device.
    m_engine->setFromPage(std::numeric_limits<int>::max());
    m_progress->hide();
}
