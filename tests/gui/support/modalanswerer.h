#ifndef NORVELA_MODALANSWERER_H
#define NORVELA_MODALANSWERER_H

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

// Answers the modal windows a test makes the program open. Message boxes are
// recorded (title, text, icon) and answered with the next queued button, or
// the default answer when the queue is empty; any other modal window is
// handed to the queued handler, or rejected when there is none. Polls every
// 20 ms while it lives, so a modal loop opened anywhere is met.
//
// The progress window of long work is left alone: it closes by itself, and
// as it comes up after the work's first half second, a busy machine may
// show it before a window that a handler awaits.
class ModalAnswerer : public QObject
{
    Q_OBJECT

public:
    struct Message {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The technical text behind "Näytä tiedot...", empty when none.
        QString detailedText;
    };
    using Handler = std::function<void(QWidget *modal)>;

    explicit ModalAnswerer(QMessageBox::StandardButton defaultAnswer = QMessageBox::No, QObject *parent = nullptr);

    // The answer of the next message box; later boxes take the next ones.
    void queueAnswer(QMessageBox::StandardButton button);
    // What to do with the next modal window that is not a message box
    // (a dialog of the program): the handler must close it.
    void queueHandler(const Handler &handler);
    void setDefaultAnswer(QMessageBox::StandardButton button);
    // From now on a message box is answered by keys sent to what has the
    // keyboard, as a user would: Return for its default button, otherwise
    // Tab until the button has the focus, then Space.
    void setAnswerByKeys(bool byKeys);
    // From now on progress windows are handed to the queued handlers too.
    void setProgressHandled(bool handled);
    // A handler that picks the file (and the name filter, when given) in a
    // file dialog and accepts it, noting the filter that was preselected;
    // any other window is closed.
    static Handler chooseFile(const QString &fileName, const QString &filter = QString(),
                              QString *preselected = nullptr);

    const QList<Message> &messages() const;
    QStringList texts() const;
    void clear();

private:
    void poll();

    QTimer m_timer;
    QMessageBox::StandardButton m_defaultAnswer;
    QList<QMessageBox::StandardButton> m_answers;
    QList<Handler> m_handlers;
    QList<Message> m_messages;
    bool m_busy = false;
    bool m_answerByKeys = false;
    bool m_progressHandled = false;
};

#endif
