#include "drawingprogress.h"

#include "print/printscriptengine.h"

#include <QApplication>
#include <QProgressDialog>
#include <QWidget>

#include <limits>

namespace {

// Longest time the window goes unserved while the work goes on.
const qint64 sliceMs = 40;
// How long the work may take before its progress window comes up.
const qint64 progressDelayMs = 500;
// Reads between two looks at the clock.
const int readsPerClockCheck = 64;
// How long a stopped script may go on to finish the page in hand before it
// is ended where it is.
const int stoppedScriptGraceMs = 500;

} // namespace

DrawingProgress::DrawingProgress(PrintScriptEngine *engine, QWidget *window)
    : m_engine(engine),
      m_window(window)
{
    m_clock.start();
}

DrawingProgress::~DrawingProgress()
{
    if (m_drawing)
        endDrawing();
}

bool DrawingProgress::runModel(PrintModel *model)
{
    setLabel(tr("Haetaan tietoja..."));
    model->setRunListener([this] {
        if (++m_reads % readsPerClockCheck == 0)
            serve();
    });
    const bool ok = model->run();
    model->setRunListener(nullptr);
    return ok;
}

void DrawingProgress::beginDrawing()
{
    m_model = m_engine->model();
    m_fromPage = m_engine->fromPage();
    m_engine->setModel(this);
    // A script busy with no value and no page (a loop, a long regular
    // expression) is served from within as well.
    m_engine->setProgressListener([this] { serve(); });
    m_drawing = true;
    m_page = 1;
    setLabel(tr("Piirretään sivua %1...").arg(m_page));
    if (m_stopped)
        stop();
}

void DrawingProgress::endDrawing()
{
    m_engine->setProgressListener(nullptr);
    m_engine->setModel(m_model);
    m_engine->setFromPage(m_fromPage);
    m_drawing = false;
}

void DrawingProgress::pageStarted()
{
    ++m_page;
    setLabel(tr("Piirretään sivua %1...").arg(m_page));
    serve();
}

bool DrawingProgress::wasStopped() const
{
    return m_stopped;
}

QString DrawingProgress::title() const
{
    return m_model ? m_model->title() : QString();
}

QString DrawingProgress::lastError() const
{
    return m_model ? m_model->lastError() : QString();
}

bool DrawingProgress::exportToCSV(const QString &fileName, const QString &delimiter)
{
    return m_model && m_model->exportToCSV(fileName, delimiter);
}

QVariant DrawingProgress::value(const QString &keyPath)
{
    if (++m_reads % readsPerClockCheck == 0)
        serve();
    return m_stopped || !m_model ? QVariant() : m_model->value(keyPath);
}

QImage DrawingProgress::image(const QString &keyPath)
{
    serve();
    return m_stopped || !m_model ? QImage() : m_model->image(keyPath);
}

QVariant DrawingProgress::value(QStringList &path)
{
    return m_stopped || !m_model ? QVariant() : m_model->value(path);
}

QImage DrawingProgress::image(QStringList &path)
{
    return m_stopped || !m_model ? QImage() : m_model->image(path);
}

void DrawingProgress::setLabel(const QString &text)
{
    m_label = text;
    if (m_progress && !m_stopped)
        m_progress->setLabelText(text);
}

void DrawingProgress::serve()
{
    // A stopped script that does not hurry to its end is ended.
    if (m_stopped && m_drawing)
        m_engine->shortenTimeBudget(stoppedScriptGraceMs);
    const qint64 now = m_clock.elapsed();
    if (now - m_servedAt < sliceMs)
        return;
    if (!m_progress && !m_stopped && now >= progressDelayMs && m_window) {
        m_progress = std::make_unique<QProgressDialog>(m_label, tr("Peru"), 0, 0, m_window);
        m_progress->setObjectName(QStringLiteral("drawingProgressDialog"));
        m_progress->setWindowTitle(m_window->windowTitle());
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setMinimumDuration(0);
        m_progress->setAutoReset(false);
        m_progress->setAutoClose(false);
        m_progress->show();
    }
    // Only the progress window, while it is up, keeps input away from the
    // windows that would start another run of the model or the engine while
    // this one is in hand; without it, input waits.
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
    if (m_drawing)
        m_engine->setFromPage(std::numeric_limits<int>::max());
    if (m_progress)
        m_progress->hide();
}
