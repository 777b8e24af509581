#ifndef NORVELA_KEYBOARDUSER_H
#define NORVELA_KEYBOARDUSER_H

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

// A user who answers a window with the keyboard. Once a window that the test
// awaits has been on screen for a while (long enough for any show timer of a
// progress window to fire), it types the key into whatever window the
// keyboard reaches, QApplication::activeModalWidget(), and notes what it saw.
// A window that another one covers therefore stays open: it is then closed
// by force, so that the test goes on and fails instead of hanging.
class KeyboardUser : public QObject
{
    Q_OBJECT

public:
    using Awaited = std::function<bool(QWidget *window)>;

    KeyboardUser(const Awaited &awaited, int key, int delayMs = 1200, QObject *parent = nullptr);

    // Awaits windows of the class, by name (e.g. "ScriptErrorDialog").
    static Awaited ofClass(const char *className);

    // Whether the awaited window came, and whether the key closed it.
    bool sawWindow() const { return m_saw; }
    bool closedByKey() const { return m_closedByKey; }
    // The class of the window that the key went to.
    QString receiver() const { return m_receiver; }
    // Whether a progress window was on screen when the key was typed or
    // once the awaited window had gone.
    bool sawProgress() const { return m_sawProgress; }
    // The awaited window's text (its QTextEdit's or message box's text).
    QString text() const { return m_text; }
    // Milliseconds since the key was typed; -1 before.
    qint64 sinceKey() const { return m_typed ? m_typedAt.elapsed() : -1; }

    // Whether a progress window is visible now.
    static bool progressVisible();

private:
    void poll();
    QWidget *findAwaited() const;

    Awaited m_awaited;
    int m_key;
    int m_delayMs;
    QTimer m_timer;
    QElapsedTimer m_seen;
    QPointer<QWidget> m_window;
    bool m_saw = false;
    bool m_typed = false;
    bool m_closedByKey = false;
    bool m_sawProgress = false;
    bool m_done = false;
    QElapsedTimer m_typedAt;
    QString m_receiver;
    QString m_text;
};

#endif
