/*
 * Polls for the group-invoicing dialog and answers it by keys only once. It records whether Return
 * went to a widget that can mean OK, or rejects the dialog when there is no such widget.
 */
#include "groupinvoicingkeys.h"

#include "gui/workflow/copydialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTableWidget>
#include <QtTest>

GroupInvoicingKeys::GroupInvoicingKeys(int customers, const Starting &starting, QObject *parent)
    : QObject(parent),
      m_customers(customers),
      m_starting(starting)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &GroupInvoicingKeys::poll);
    // Polling starts in the constructor, every 20 ms, so the object must exist before the dialog's
    // modal loop begins.
    m_timer.start();
}

void GroupInvoicingKeys::poll()
{
    auto *dialog = qobject_cast<CopyDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    // The timer stops before any key is sent, so this dialog is never handled a second time from a
    // later timeout.
    m_timer.stop();
    m_saw = true;
    if (m_starting)
        m_starting(dialog);
    auto *available = dialog->findChild<QTableWidget *>(QStringLiteral("availableTableWidget"));
    available->setFocus();
    for (int customer = 0; customer < m_customers; ++customer) {
        // Row 0 is made current before each Return, so each press acts on whichever customer is
        // first in the table at that moment.
        available->setCurrentCell(0, 0);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    }
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
    QWidget *focus = dialog->focusWidget();
    m_okReceiver = focus ? focus->objectName() : QString();
    // Return counts as OK only when Tab left the focus inside the dialog and on something other
    // than an item view.
    m_pressedOk = focus && dialog->isAncestorOf(focus) && !qobject_cast<QAbstractItemView *>(focus);
    if (!m_pressedOk) {
        dialog->reject();
        return;
    }
    // The run goes on in the loops of its question and its waits, inside
    // this call; the timer has stopped, so nothing here is met twice.
    QTest::keyClick(focus, Qt::Key_Return);
}
