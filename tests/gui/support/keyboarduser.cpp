#include "keyboarduser.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTextEdit>
#include <QWidget>
#include <QtTest>

namespace {

// How long the key has to close the window: far beyond what closing takes,
// even where the key first has to stop work, on a busy machine. It only
// keeps a window that the key never reached from hanging the test.
const int closeWithinMs = 10000;

} // namespace

KeyboardUser::KeyboardUser(const Awaited &awaited, int key, int delayMs, QObject *parent)
    : QObject(parent)
    , m_awaited(awaited)
    , m_key(key)
    , m_delayMs(delayMs)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &KeyboardUser::poll);
    m_timer.start();
}

KeyboardUser::Awaited KeyboardUser::ofClass(const char *className)
{
    const QByteArray name(className);
    return [name](QWidget *window) { return window->inherits(name.constData()); };
}

bool KeyboardUser::progressVisible()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QProgressDialog *>(widget) && widget->isVisible())
            return true;
    }
    return false;
}

QWidget *KeyboardUser::findAwaited() const
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && m_awaited(widget))
            return widget;
    }
    return nullptr;
}

void KeyboardUser::poll()
{
    if (m_done)
        return;
    if (!m_saw) {
        QWidget *window = findAwaited();
        if (!window)
            return;
        m_saw = true;
        m_window = window;
        m_seen.start();
        if (auto *box = qobject_cast<QMessageBox *>(window))
            m_text = box->text();
        else if (auto *edit = window->findChild<QTextEdit *>())
            m_text = edit->toPlainText();
        return;
    }
    if (!m_typed) {
        if (m_seen.elapsed() < m_delayMs)
            return;
        m_typed = true;
        m_typedAt.start();
        m_sawProgress = m_sawProgress || progressVisible();
        QWidget *target = QApplication::activeModalWidget();
        m_receiver = target ? QString::fromLatin1(target->metaObject()->className()) : QString();
        if (target)
            QTest::keyClick(target, Qt::Key(m_key));
        // A window run by exec() ends its loop as it closes: the caller may
        // go on before this is polled again.
        if (!m_window || !m_window->isVisible()) {
            m_closedByKey = true;
            m_done = true;
            m_timer.stop();
        }
        return;
    }
    if (!m_window || !m_window->isVisible()) {
        m_closedByKey = true;
        m_done = true;
        m_timer.stop();
        return;
    }
    if (m_typedAt.elapsed() < closeWithinMs)
        return;
    // Left open under another window: closed by force, so the run ends.
    m_done = true;
    m_timer.stop();
    if (auto *dialog = qobject_cast<QDialog *>(m_window.data()))
        dialog->reject();
    else
        m_window->close();
}
