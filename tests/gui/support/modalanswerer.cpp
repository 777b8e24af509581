#include "modalanswerer.h"

#include <QFileDialog>
#include <QLineEdit>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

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
    m_busy = true;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        m_messages << Message{box->windowTitle(), box->text(), box->icon(), box->detailedText()};
        const QMessageBox::StandardButton answer = m_answers.isEmpty() ? m_defaultAnswer : m_answers.takeFirst();
        QAbstractButton *button = box->button(answer);
        if (button)
            button->click();
        else
            box->done(answer);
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
