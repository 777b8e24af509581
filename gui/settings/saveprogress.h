#ifndef NORVELA_SAVEPROGRESS_H
#define NORVELA_SAVEPROGRESS_H

#include "gui/widgets/workprogress.h"

#include <QString>

class QWidget;

// Keeps the window alive while the settings dialog writes its working
// copies in one transaction, which for an import of a large file can take
// minutes. The writers call step() after each record; every few
// milliseconds it lets the event loop serve what is waiting (paints,
// timers; not the user's input, so that nothing edits the working copy
// while it is being written), and once the save has taken half a second it
// shows how far it has got in a window-modal progress window (WorkProgress).
class SaveProgress
{
public:
    // total: how many records the save will write.
    SaveProgress(QWidget *parent, const QString &label, int total);

    void step();
    // Closes the progress window, before a message about the save; the
    // remaining steps only count.
    void finish();
    int done() const { return m_done; }

private:
    WorkProgress m_progress;
    int m_done = 0;
    bool m_finished = false;
};

#endif
