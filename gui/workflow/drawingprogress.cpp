#include "drawingprogress.h"

#include "print/printscriptengine.h"

#include <limits>

namespace {

// Reads between two looks at the clock.
const int readsPerClockCheck = 64;
// How long a stopped script may go on to finish the page in hand before it
// is ended where it is.
const int stoppedScriptGraceMs = 500;

} // namespace

DrawingProgress::DrawingProgress(PrintScriptEngine *engine, QWidget *window)
    : m_engine(engine),
      m_progress(window, QString(), 0, tr("Peru"))
{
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
    if (!m_stopped)
        m_progress.setLabelText(text);
}

void DrawingProgress::serve()
{
    // A stopped script that does not hurry to its end is ended.
    if (m_stopped && m_drawing)
        m_engine->shortenTimeBudget(stoppedScriptGraceMs);
    m_progress.serve();
    if (!m_stopped && m_progress.wasCanceled())
        stop();
}

void DrawingProgress::stop()
{
    m_stopped = true;
    // The page in hand is finished; every later one lies before the range,
    // so it is neither drawn nor added to the device.
    if (m_drawing)
        m_engine->setFromPage(std::numeric_limits<int>::max());
    m_progress.close();
}
