#ifndef NORVELA_DRAWINGPROGRESS_H
#define NORVELA_DRAWINGPROGRESS_H

#include "print/printmodel.h"

#include <QElapsedTimer>
#include <QPointer>

#include <memory>

class PrintScriptEngine;
class QProgressDialog;
class QWidget;

// Keeps a window serving its event loop while a print script draws a long
// report, shows how far it got and lets the user stop it with "Peru".
//
// A script runs to its end in one call, so the only moments at which the
// window can be served are the script's own calls: for the length of one
// drawing run this object stands between the engine and the report's model
// (every value the script reads passes through it) and hears of every new
// page from the device. At most every few dozen milliseconds it lets the
// event loop run. Until its progress window is up (after a short delay) user
// input waits, so that nothing starts another run of the busy engine; once it
// is up, it keeps input away from the windows below it.
//
// Stopped, the run draws no page after the one in hand and the script reads
// nothing more from the model, so it hurries to its end; the pages drawn so
// far stay. Destroyed, it gives the engine back its model and first page.
class DrawingProgress : public PrintModel
{
    Q_OBJECT
public:
    DrawingProgress(PrintScriptEngine *engine, PrintModel *model, QWidget *window);
    ~DrawingProgress() override;

    // The device began a new page.
    void pageStarted();
    // Whether the user stopped the run.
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

    PrintScriptEngine *m_engine;
    PrintModel *m_model;
    QPointer<QWidget> m_window;
    std::unique_ptr<QProgressDialog> m_progress;
    QElapsedTimer m_clock;
    qint64 m_servedAt = 0;
    int m_lookups = 0;
    int m_page = 1;
    int m_fromPage;
    bool m_stopped = false;
};

#endif
