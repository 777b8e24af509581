#include "gui/widgets/workprogress.h"
#include "tests/gui/support/keyboarduser.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <QtTest>

// The progress window of work that runs in one call: it comes up from the
// work's own steps after half a second, never from a timer, so a message
// that the work opens is always the window the keyboard reaches.
class TestWorkProgress : public QObject
{
    Q_OBJECT

private slots:
    void messageOfTheRunTakesTheKeys_data();
    void messageOfTheRunTakesTheKeys();
    void ownerIsOnScreen();
};

void TestWorkProgress::messageOfTheRunTakesTheKeys_data()
{
    QTest::addColumn<int>("workMs"); // how long the work ran before its message
    QTest::newRow("short work") << 0;
    QTest::newRow("long work, window up") << 800;
}

void TestWorkProgress::messageOfTheRunTakesTheKeys()
{
    QFETCH(int, workMs);
    QWidget parent;
    parent.setWindowTitle(QStringLiteral("Laskujen vienti"));
    parent.setWindowModality(Qt::ApplicationModal);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    WorkProgress progress(&parent, QStringLiteral("Viedään laskuja..."), 3);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < workMs) {
        QTest::qSleep(5);
        progress.serve();
    }
    QCOMPARE(KeyboardUser::progressVisible(), workMs > 0);
    if (workMs > 0) {
        QCOMPARE(progress.window()->windowTitle(), QStringLiteral("Laskujen vienti"));
        QCOMPARE(progress.window()->labelText(), QStringLiteral("Viedään laskuja..."));
    }

    progress.close();
    // The message stays up well past the time a show timer would take.
    KeyboardUser user(KeyboardUser::ofClass("QMessageBox"), Qt::Key_Return, 1200);
    QMessageBox box(QMessageBox::Critical, parent.windowTitle(), QStringLiteral("Virhe"), QMessageBox::Ok, &parent);
    box.exec();
    QCOMPARE(user.receiver(), QStringLiteral("QMessageBox"));
    QVERIFY(!user.sawProgress());
    QVERIFY(user.closedByKey());
    QVERIFY(!KeyboardUser::progressVisible());

    // Steps after close() serve the loop but show nothing.
    for (int step = 0; step < 30; ++step) {
        QTest::qSleep(20);
        progress.serve();
    }
    QVERIFY(!KeyboardUser::progressVisible());
    QVERIFY(!progress.window());
}

// A window made for the work's result and not yet shown lends the progress
// window to the nearest window on screen.
void TestWorkProgress::ownerIsOnScreen()
{
    QWidget mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QWidget preview(&mainWindow, Qt::Dialog);
    preview.setWindowTitle(QStringLiteral("Tulosteen esikatselu"));

    WorkProgress progress(&preview, QStringLiteral("Piirretään sivua 1..."), 0, QStringLiteral("Peru"));
    QElapsedTimer clock;
    clock.start();
    while (!progress.window() && clock.elapsed() < 5000) {
        QTest::qSleep(5);
        progress.serve();
    }
    QVERIFY(progress.window());
    QVERIFY(progress.window()->isVisible());
    QCOMPARE(progress.window()->parentWidget(), &mainWindow);
    QCOMPARE(progress.window()->windowTitle(), QStringLiteral("Tulosteen esikatselu"));
    QCOMPARE(QApplication::activeModalWidget(), progress.window());

    // Escape in it is its cancel button.
    QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    progress.serve();
    QVERIFY(progress.wasCanceled());
}

QTEST_MAIN(TestWorkProgress)
#include "tst_workprogress.moc"
