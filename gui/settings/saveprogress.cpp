#include "gui/settings/saveprogress.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QWidget>

namespace {

// The longest the event loop waits while records are written.
const qint64 servingInterval = 10;
const qint64 showAfter = 500;

} // namespace

SaveProgress::SaveProgress(QWidget *parent, const QString &label, int total)
    : m_parent(parent)
    , m_label(label)
    , m_total(total)
{
    m_clock.start();
}

SaveProgress::~SaveProgress() = default;

void SaveProgress::step()
{
    ++m_done;
    if (m_finished)
        return;
    const qint64 now = m_clock.elapsed();
    if (now - m_served < servingInterval)
        return;
    m_served = now;
    if (!m_dialog && now >= showAfter && m_total > 0) {
        m_dialog = std::make_unique<QProgressDialog>(m_label, QString(), 0, m_total, m_parent);
        if (m_parent)
            m_dialog->setWindowTitle(m_parent->window()->windowTitle());
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        m_dialog->show();
    }
    if (m_dialog)
        m_dialog->setValue(qMin(m_done, m_total));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SaveProgress::finish()
{
    m_dialog.reset();
    m_finished = true;
}
