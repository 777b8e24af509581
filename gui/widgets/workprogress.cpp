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

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Keeps the user away from the windows that wait for the work while it
// serves the event loop: their input is dropped, not kept for later, so
// that nothing typed meanwhile starts another run of what is busy or
// answers a message that the work opens afterwards. The window manager's
// close requests are refused too: a window closed under the work would end
// its modal run while the work still uses what the window holds. A
// progress window with a cancel button takes its input and its close
// button, which cancels as the button does.
class InputRefuser : public QObject
{
public:
    explicit InputRefuser(QWidget *progress)
        : m_progress(progress)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool refused = isUserInput(event->type())
                             || (event->type() == QEvent::Close && event->spontaneous());
        if (refused && !isProgress(watched)) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The progress window, its window handle, or anything in them, such as
    // its Escape shortcut.
    bool isProgress(QObject *watched) const
    {
        if (!m_progress)
            return false;
        for (QObject *object = watched; object; object = object->parent()) {
            if (object->isWidgetType())
                return static_cast<QWidget *>(object)->window() == m_progress;
            if (object == static_cast<QObject *>(m_progress->windowHandle()))
                return true;
        }
        return false;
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
        else if (owner)
            m_window->setWindowTitle(owner->windowTitle());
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
    InputRefuser refuser(input ? m_window.get() : nullptr);
    qApp->installEventFilter(&refuser);
    QApplication::processEvents();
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
