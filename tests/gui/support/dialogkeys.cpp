/*
 * Keyboard helpers built on QtTest that act on a dialog as a user would; the void ones fail the
 * running test through QVERIFY, QVERIFY2 or QCOMPARE, which also return from the helper at once.
 */
#include "tests/gui/support/dialogkeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

bool activate(QWidget *window)
{
    window->activateWindow();
    // Waits for up to qWaitFor's default timeout; the result is whether the window became the
    // active one within it.
    return QTest::qWaitFor([window]() { return QApplication::activeWindow() == window; });
}

void pressAlt(QWidget &dialog, Qt::Key key)
{
    QVERIFY(activate(&dialog));
    QWidget *focus = QApplication::focusWidget();
    // A focus widget that belongs to another window is not used: the key then goes to the dialog
    // itself.
    QTest::keyClick(focus && focus->window() == &dialog ? focus : &dialog, key, Qt::AltModifier);
}

void pushByAlt(QWidget &dialog, Qt::Key key, const char *button)
{
    auto *pushed = dialog.findChild<QAbstractButton *>(QLatin1String(button));
    QVERIFY2(pushed, button);
    QSignalSpy clicked(pushed, &QAbstractButton::clicked);
    pressAlt(dialog, key);
    // Mnemonics click their buttons after a short animation.
    QTRY_COMPARE(clicked.count(), 1);
}

void chooseCompany(QWidget &dialog, const QString &name)
{
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("tableView"));
    QVERIFY(table);
    table->setFocus(Qt::TabFocusReason);
    // Ctrl+Home makes the first row current; each Down then moves one row, at most once per row,
    // until column 1 holds the name.
    QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
    const auto current = [table]() { return table->currentIndex().siblingAtColumn(1).data().toString(); };
    for (int row = 0; row < table->model()->rowCount() && current() != name; ++row)
        QTest::keyClick(table, Qt::Key_Down);
    // Fails the test when no row's column 1 matched the name.
    QCOMPARE(current(), name);
}
