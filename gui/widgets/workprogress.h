#ifndef NORVELA_WORKPROGRESS_H
#define NORVELA_WORKPROGRESS_H

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <memory>

class QProgressBar;
class QProgressDialog;
class QWidget;

// The progress window of work that runs in one call on the event-loop thread:
// an export, a group invoicing run, an import or its save, a drawing run.
//
// The work calls serve() along the way. At most every few dozen milliseconds
// it lets the event loop run, so that the windows repaint and can be moved,
// and once the work has taken half a second it shows the progress window,
// window-modal over the nearest window of its parent that is on screen (a
// window made for the work's result may not be shown yet; a progress window
// that belonged to it would slip behind the window the user sees). The
// window is made and shown only from serve(), never from a timer:
// QProgressDialog's own show timer (its minimum duration) fires in the event
// loop of any message the work opens, and puts the progress window over the
// message, where it takes the keys and has no button to close it. The work
// calls close() before it opens a message of its run.
//
// No user input reaches the windows while the work runs: what the user
// types or clicks meanwhile is dropped, so that nothing starts another run
// of what is busy and nothing answers a message of the run ahead of the
// user. A window with a cancel button takes input once it is up, so that
// the user can press it. Without a parent, the window belongs to the window
// the user last worked in and takes its title.
class WorkProgress
{
public:
    // maximum 0 shows a busy indicator; an empty cancelText gives no button.
    WorkProgress(QWidget *parent, const QString &label, int maximum, const QString &cancelText = QString());
    ~WorkProgress();

    void setLabelText(const QString &text);
    void setValue(int value);
    // Serves the event loop, at most every few dozen milliseconds, and shows
    // the window once the work has taken half a second.
    void serve();
    // Closes the window for good; serve() then serves the loop without user
    // input and shows nothing.
    void close();
    // Whether the user pressed the cancel button (or Escape).
    bool wasCanceled() const;
    // The window while it is up, else null.
    QProgressDialog *window() const;

private:
    QWidget *owner() const;

    QPointer<QWidget> m_parent;
    QString m_label;
    QString m_cancelText;
    int m_maximum;
    int m_value = 0;
    QElapsedTimer m_clock;
    qint64 m_servedAt = 0;
    bool m_closed = false;
    bool m_canceled = false;
    std::unique_ptr<QProgressDialog> m_window;
    QProgressBar *m_bar = nullptr;
};

#endif
