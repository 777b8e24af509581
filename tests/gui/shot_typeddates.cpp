#include "db/query.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "tests/gui/support/screenshot.h"
#include "tests/gui/support/typeddates.h"
#include "tests/gui/support/windowfixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>

// Shows the main window on a real X server (run under xvfb-run) while the
// invoice date is typed over and after it is taken, and with a due date
// typed that is no date. Saves the screenshots as build artefacts, to
// compare the date fields with their look before any typing.
class ShotTypedDates : public QObject
{
    Q_OBJECT

private slots:
    void screenshots();
};

void ShotTypedDates::screenshots()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    WindowFixture fixture;
    QVERIFY(fixture.open(QStringLiteral("sqlite"), [](Query *query) {
        return TypedDates::addInvoice(query, QStringLiteral("Kahvila Aamukaste")) >= 0;
    }));
    MainWindow *window = fixture.window();
    window->resize(1280, 760);
    window->show();
    // Xvfb runs no window manager to activate it.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(window->mainModel()->isEditable());
    auto *dateEdit = window->findChild<QDateEdit *>(QStringLiteral("dateEdit"));
    auto *dueDateEdit = window->findChild<QDateEdit *>(QStringLiteral("dueDateEdit"));
    const QString folder = QStringLiteral(NORVELA_BINARY_DIR "/artifacts");
    QTest::qWait(300);
    QVERIFY(saveScreenshot(window, folder, QStringLiteral("typeddates-before.png")));

    // Alt+Ä (the label "Päivämäärä") and the date typed, not yet left.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Adiaeresis, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dateEdit));
    QTest::keyClicks(dateEdit, QStringLiteral("03.11.2025"));
    QTest::qWait(300);
    QVERIFY(saveScreenshot(window, folder, QStringLiteral("typeddates-typing.png")));

    // Left with Tab: the date taken, the due date from the terms; then a
    // due date that is no date, left too.
    QTest::keyClick(dateEdit, Qt::Key_Tab);
    QCOMPARE(dateEdit->date(), QDate(2025, 11, 3));
    QCOMPARE(dueDateEdit->date(), QDate(2025, 11, 17));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dueDateEdit));
    QTest::keyClicks(dueDateEdit, QStringLiteral("31.13.2025"));
    QTest::keyClick(dueDateEdit, Qt::Key_Tab);
    QCOMPARE(dueDateEdit->findChild<QLineEdit *>()->text(), QStringLiteral("31.13.2025"));
    QTest::qWait(300);
    QVERIFY(saveScreenshot(window, folder, QStringLiteral("typeddates-after.png")));
}

QTEST_MAIN(ShotTypedDates)
#include "shot_typeddates.moc"
