#include "workprogress.h"

#include <QApplication>
#include <QEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QWidget>
#include <QWindow>

namespace {

// Longest time the event loop waits while the work goes on.
const qint64 sliceMs = 40;
// How long the work may take before its window comes up.
const qint64 showAfterMs = 500;

// Refuses the window manager's close requests while the work serves the
// event loop: a window closed under the work would end its modal run while
// the work still uses what the window holds. The progress window's own
// close button cancels, as its cancel button does.
class CloseRefuser : public QObject
{
public:
    explicit CloseRefuser(QWidget *progress)
        : m_progress(progress)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && event->spontaneous() && !isProgress(watched)) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool isProgress(QObject *watched) const
    {
        return m_progress && (watched == m_progress || watched == static_cast<QObject *>(m_progress->windowHandle()));
    }

    QWidget *m_progress;
};

} // namespace

WorkProgress::WorkProgress(QWidget *parent, const QString &label, int maximum, const QString &cancelText)
    : m_parent(parent),
      m_label(label),
      m_cancelText(cancelText),
      m_maximum(qMax(0, maximum))
{
    m_clock.start();
}

WorkProgress::~WorkProgress() = default;

void WorkProgress::setLabelText(const QString &text)
{
    m_label = text;
    if (m_window)
        m_window->setLabelText(text);
}

void WorkProgress::setValue(int value)
{
    m_value = qBound(0, value, m_maximum);
    // Straight to the bar: QProgressDialog::setValue() would serve the event
    // loop itself, user input included, or start its show timer.
    if (m_bar && m_maximum > 0)
        m_bar->setValue(m_value);
}

QWidget *WorkProgress::owner() const
{
    for (QWidget *widget = m_parent; widget; widget = widget->parentWidget()) {
        if (widget->window()->isVisible())
            return widget->window();
    }
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

void WorkProgress::serve()
{
    const qint64 now = m_clock.elapsed();
    if (now - m_servedAt < sliceMs)
        return;
    if (!m_window && !m_closed && now >= showAfterMs) {
        QWidget *owner = this->owner();
        m_window = std::make_unique<QProgressDialog>(m_label, m_cancelText, 0, m_maximum, owner);
        m_window->setObjectName(QStringLiteral("workProgressDialog"));
        if (m_parent)
            m_window->setWindowTitle(m_parent->window()->windowTitle());
        m_window->setWindowModality(Qt::WindowModal);
        m_window->setAutoReset(false);
        m_window->setAutoClose(false);
        m_bar = m_window->findChild<QProgressBar *>();
        if (m_bar && m_maximum > 0)
            m_bar->setValue(m_value);
        // Shown at once, which stops the show timer the window started as
        // it was made; nothing starts it again.
        m_window->show();
    }
    const bool input = m_window && !m_cancelText.isEmpty() && m_window->isVisible();
    CloseRefuser refuser(m_cancelText.isEmpty() ? nullptr : m_window.get());
    qApp->installEventFilter(&refuser);
    QApplication::processEvents(input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    qApp->removeEventFilter(&refuser);
    m_servedAt = m_clock.elapsed();
    if (m_window && m_window->wasCanceled())
        m_canceled = true;
}

void WorkProgress::close()
{
    if (m_window && m_window->wasCanceled())
        m_canceled = true;
    m_closed = true;
    m_bar = nullptr;
    m_window.reset();
}

bool WorkProgress::wasCanceled() const
{
    return m_canceled || (m_window && m_window->wasCanceled());
}

QProgressDialog *WorkProgress::window() const
{
    return m_window.get();
}
