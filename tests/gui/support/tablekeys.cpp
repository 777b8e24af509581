/*
 * Drives a table view's cell editing with key events, as a user would.
 */
#include "tests/gui/support/tablekeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

void typeOverCurrentCell(QTableView *table, const QString &text)
{
    QTest::keyClick(table, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    // On failure, QVERIFY marks the test failed and returns from this function only, not from the
    // calling test.
    QVERIFY(qobject_cast<QLineEdit *>(editor) && table->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over after the key has been handled.
    QCoreApplication::processEvents();
    // Escape goes to whatever has focus after Return, which is the next cell's editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}
