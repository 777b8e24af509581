#include "modalanswerer.h"

#include <QFileDialog>
#include <QLineEdit>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>

namespace {

// To the widget with the focus in the window, as the keys reach it once
// the window system has made the window the active one. Not to
// QApplication::focusWidget(): on a busy machine that may long be a widget
// of the window below, a key to which the user could never have typed.
void sendKey(QWidget *window, int key)
{
    QWidget *target = window->focusWidget();
    if (!target)
        target = window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// True when the keys reached the button.
bool pressByKeys(QMessageBox *box, QAbstractButton *button)
{
    if (button == box->defaultButton()) {
        sendKey(box, Qt::Key_Return);
        return true;
    }
    for (int tabs = 0; tabs < 10 && box->focusWidget() != button; ++tabs)
        sendKey(box, Qt::Key_Tab);
    if (box->focusWidget() != button)
        return false;
    sendKey(box, Qt::Key_Space);
    return true;
}

} // namespace

ModalAnswerer::ModalAnswerer(QMessageBox::StandardButton defaultAnswer, QObject *parent)
    : QObject(parent)
    , m_defaultAnswer(defaultAnswer)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

void ModalAnswerer::queueAnswer(QMessageBox::StandardButton button)
{
    m_answers << button;
}

void ModalAnswerer::queueHandler(const Handler &handler)
{
    m_handlers << handler;
}

void ModalAnswerer::setAnswerByKeys(bool byKeys)
{
    m_answerByKeys = byKeys;
}

void ModalAnswerer::setProgressHandled(bool handled)
{
    m_progressHandled = handled;
}

void ModalAnswerer::setDefaultAnswer(QMessageBox::StandardButton button)
{
    m_defaultAnswer = button;
}

const QList<ModalAnswerer::Message> &ModalAnswerer::messages() const
{
    return m_messages;
}

QStringList ModalAnswerer::texts() const
{
    QStringList result;
    for (const Message &message : m_messages)
        result << message.text;
    return result;
}

void ModalAnswerer::clear()
{
    m_messages.clear();
    m_answers.clear();
    m_handlers.clear();
}

void ModalAnswerer::poll()
{
    // A handler may itself open a nested modal loop; do not re-enter it.
    if (m_busy)
        return;
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (qobject_cast<QProgressDialog *>(modal) && !m_progressHandled)
        return;
    m_busy = true;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        m_messages << Message{box->windowTitle(), box->text(), box->icon(), box->detailedText()};
        const QMessageBox::StandardButton answer = m_answers.isEmpty() ? m_defaultAnswer : m_answers.takeFirst();
        QAbstractButton *button = box->button(answer);
        if (button && m_answerByKeys) {
            // A box the keys cannot answer is left open for the test to fail
            // on; it is tried again at the next poll.
            if (!pressByKeys(box, button)) {
                m_messages.removeLast();
                m_answers.prepend(answer);
            }
        } else if (button) {
            button->click();
        } else {
            box->done(answer);
        }
    } else if (!m_handlers.isEmpty()) {
        m_handlers.takeFirst()(modal);
    } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
        dialog->reject();
    }
    m_busy = false;
}

ModalAnswerer::Handler ModalAnswerer::chooseFile(const QString &fileName, const QString &filter, QString *preselected)
{
    return [=](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        if (preselected)
            *preselected = dialog->selectedNameFilter();
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        dialog->selectFile(fileName);
        // A change of folder is finished by the dialog later and may empty
        // the name field meanwhile: type the whole path in it as well.
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(fileName);
        static_cast<QDialog *>(dialog)->accept();
    };
}
