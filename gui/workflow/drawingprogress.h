#ifndef NORVELA_DRAWINGPROGRESS_H
#define NORVELA_DRAWINGPROGRESS_H

#include "gui/widgets/workprogress.h"
#include "print/printmodel.h"

class PrintScriptEngine;
class QWidget;

// Keeps a window serving its event loop while a report's model reads a long
// result and its print script draws it, shows how far it got and lets the
// user stop it with "Peru".
//
// A model reads its records and a script draws the whole report in one call
// each, so the only moments at which the window can be served are along the
// way: every record the model reads (see PrintModel::setRunListener), and,
// for the length of a drawing run, every value the script reads (this object
// then stands between the engine and the report's model) and every new page
// of the device. At most every few dozen milliseconds the event loop runs
// (see WorkProgress). Until the progress window is up (after half a second)
// user input waits, so that nothing starts another run of the busy model or
// engine; once it is up, it keeps input away from the windows below it. It
// belongs to the window's nearest ancestor on screen: a preview is drawn
// before it is shown.
//
// Stopped, the model reads on (a result is read whole), but then the script
// draws no page after the one in hand and reads nothing more from the model,
// so it hurries to its end; the pages drawn so far stay. A script that does
// not end by itself within half a second is ended where it is. While a
// script draws, the engine also serves the window from within the script's
// own work (see ECMAScriptEngine::setProgressListener), so that a script
// that loops without reading or drawing leaves the window served too.
class DrawingProgress : public PrintModel
{
    Q_OBJECT
public:
    DrawingProgress(PrintScriptEngine *engine, QWidget *window);
    ~DrawingProgress() override;

    // The model's run(), serving the event loop while it reads.
    bool runModel(PrintModel *model);
    // Stands between the engine and its model until endDrawing(), and gives
    // the engine back its model and first page then.
    void beginDrawing();
    void endDrawing();
    // The device began a new page.
    void pageStarted();
    // Whether the user stopped the work.
    bool wasStopped() const;

    QString title() const override;
    QString lastError() const override;
    bool exportToCSV(const QString &fileName, const QString &delimiter) override;
    QVariant value(const QString &keyPath) override;
    QImage image(const QString &keyPath) override;
    QVariant value(QStringList &path) override;
    QImage image(QStringList &path) override;

private:
    void serve();
    void stop();
    void setLabel(const QString &text);

    PrintScriptEngine *m_engine;
    PrintModel *m_model = nullptr;
    WorkProgress m_progress;
    int m_reads = 0;
    int m_page = 1;
    int m_fromPage = -1;
    bool m_drawing = false;
    bool m_stopped = false;
};

#endif
