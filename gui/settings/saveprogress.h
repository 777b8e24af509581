#ifndef NORVELA_SAVEPROGRESS_H
#define NORVELA_SAVEPROGRESS_H

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// Keeps the window alive while the settings dialog writes its working
// copies in one transaction, which for an import of a large file can take
// minutes. The writers call step() after each record; every few
// milliseconds it lets the event loop serve what is waiting (paints,
// timers; not the user's input, so that nothing edits the working copy
// while it is being written), and once the save has taken half a second it
// shows how far it has got in a window-modal progress window.
class SaveProgress
{
public:
    // total: how many records the save will write.
    SaveProgress(QWidget *parent, const QString &label, int total);
    ~SaveProgress();

    void step();
    // Closes the progress window, before a message about the save.
    void finish();
    int done() const { return m_done; }

private:
    QWidget *m_parent;
    QString m_label;
    int m_total;
    int m_done = 0;
    QElapsedTimer m_clock;
    qint64 m_served = 0;
    bool m_finished = false;
    std::unique_ptr<QProgressDialog> m_dialog;
};

#endif
