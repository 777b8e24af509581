/*
 * Counts every written record and, until finish, hands the count to the progress window and lets
 * it serve the event loop.
 */
#include "gui/settings/saveprogress.h"

SaveProgress::SaveProgress(QWidget *parent, const QString &label, int total)
    : m_progress(parent, label, total)
{
}

void SaveProgress::step()
{
    ++m_done;
    if (m_finished)
        return;
    m_progress.setValue(m_done);
    m_progress.serve();
}

void SaveProgress::finish()
{
    m_progress.close();
    m_finished = true;
}
