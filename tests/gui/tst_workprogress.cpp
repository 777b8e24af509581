#include "gui/widgets/workprogress.h"
#include "tests/gui/support/keyboarduser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <functional>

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
    void windowsRefuseTheUserDuringWork_data();
    void windowsRefuseTheUserDuringWork();
    void closeRequestsRefusedDuringWork_data();
    void closeRequestsRefusedDuringWork();

private:
    // A window as the user sees it while work of its runs: a field with
    // the focus and a button.
    struct UserWindow
    {
        explicit UserWindow(const QString &title);
        QWidget window;
        QLineEdit *field;
        QPushButton *button;
        int clicks = 0;
    };
    // Runs the work's steps, serving the progress, until done() or 10
    // seconds; act runs once from the event loop that the work serves, as
    // soon as ready() holds.
    static void work(WorkProgress *progress, const std::function<bool()> &ready, const std::function<void()> &act,
                     const std::function<bool()> &done);
};

TestWorkProgress::UserWindow::UserWindow(const QString &title)
{
    window.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&window);
    field = new QLineEdit(QStringLiteral("Tilaus 7"), &window);
    button = new QPushButton(QStringLiteral("Tallenna"), &window);
    layout->addWidget(field);
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, &window, [this]() { ++clicks; });
}

void TestWorkProgress::work(WorkProgress *progress, const std::function<bool()> &ready,
                            const std::function<void()> &act, const std::function<bool()> &done)
{
    bool acted = false;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&]() {
        if (!acted && ready()) {
            acted = true;
            act();
        }
    });
    user.start();
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000) {
        QTest::qSleep(5);
        progress->serve();
    }
}

void TestWorkProgress::messageOfTheRunTakesTheKeys_data()
{
    QTest::addColumn<int>("workMs"); // how long the work ran before its message
    QTest::addColumn<bool>("shown"); // whether its progress window came up
    QTest::newRow("short work") << 0 << false;
    QTest::newRow("work under half a second") << 300 << false;
    QTest::newRow("long work, window up") << 800 << true;
}

void TestWorkProgress::messageOfTheRunTakesTheKeys()
{
    QFETCH(int, workMs);
    QFETCH(bool, shown);
    QWidget parent;
    parent.setWindowTitle(QStringLiteral("Laskujen vienti"));
    parent.setWindowModality(Qt::ApplicationModal);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    // Started before the work's own clock, which is then never ahead of it:
    // however slow the machine, the work has run less than workMs.
    QElapsedTimer clock;
    clock.start();
    WorkProgress progress(&parent, QStringLiteral("Viedään laskuja..."), 3);
    int served = 0;
    QTimer loop;
    connect(&loop, &QTimer::timeout, this, [&]() { ++served; });
    loop.start(0);
    // Work that brings its window up goes on until it has. A window up
    // while this clock still says under half a second came too early.
    bool early = false;
    while (clock.elapsed() < workMs || (shown && !progress.window() && clock.elapsed() < 10000)) {
        QTest::qSleep(5);
        progress.serve();
        if (progress.window() && clock.elapsed() < 500)
            early = true;
    }
    loop.stop();
    QVERIFY(!early);
    // A machine that stalled the short work past half a second before its
    // last step rightly shows the window; the rest holds all the same.
    if (!shown && progress.window())
        shown = true;
    // The work did serve the event loop all the while.
    QCOMPARE(served > 0, workMs > 0);
    QCOMPARE(KeyboardUser::progressVisible(), shown);
    QCOMPARE(bool(progress.window()), shown);
    if (shown) {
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

void TestWorkProgress::windowsRefuseTheUserDuringWork_data()
{
    QTest::addColumn<bool>("windowUp"); // whether the user acts once the progress window is up
    QTest::addColumn<QString>("cancelText");
    QTest::addColumn<bool>("cancelByKey"); // Escape in the progress window, else a click on its button
    QTest::newRow("before the window") << false << QString() << false;
    QTest::newRow("window without a button") << true << QString() << false;
    QTest::newRow("window with a cancel button, clicked") << true << QStringLiteral("Peru") << false;
    QTest::newRow("window with a cancel button, Escape") << true << QStringLiteral("Peru") << true;
}

// Whatever the user types or clicks in the windows while the work runs is
// dropped: neither the work's window nor another one takes it, however the
// events come. A progress window with a cancel button still takes its click
// and its Escape.
void TestWorkProgress::windowsRefuseTheUserDuringWork()
{
    QFETCH(bool, windowUp);
    QFETCH(QString, cancelText);
    QFETCH(bool, cancelByKey);
    UserWindow mainWindow(QStringLiteral("Norvela"));
    mainWindow.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow.window));
    UserWindow dialog(QStringLiteral("Laskujen vienti"));
    dialog.window.setParent(&mainWindow.window, Qt::Dialog);
    dialog.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog.window));
    dialog.field->setFocus();

    WorkProgress progress(&dialog.window, QStringLiteral("Viedään laskuja..."), 0, cancelText);
    bool acted = false;
    bool windowWasUp = false;
    const auto user = [&]() {
        acted = true;
        windowWasUp = bool(progress.window());
        for (UserWindow *target : {&dialog, &mainWindow}) {
            QTest::keyClicks(target->field, QStringLiteral("x"));
            QTest::keyClick(target->field, Qt::Key_Backspace);
            QTest::keyClick(target->field->window()->windowHandle(), Qt::Key_Y);
            QTest::mouseClick(target->button, Qt::LeftButton);
            QTest::keyClick(target->button, Qt::Key_Space);
            QTest::keyClick(target->field, Qt::Key_Escape);
        }
        QProgressDialog *window = progress.window();
        auto *cancel = window ? window->findChild<QPushButton *>() : nullptr;
        if (cancel && cancelByKey)
            QTest::keyClick(window, Qt::Key_Escape);
        else if (cancel)
            QTest::mouseClick(cancel, Qt::LeftButton);
    };
    work(&progress, [&]() { return !windowUp || progress.window(); }, user, [&]() {
        return acted && (cancelText.isEmpty() || progress.wasCanceled() || !progress.window());
    });
    QVERIFY(acted);
    if (!windowUp && windowWasUp)
        QSKIP("The machine stalled the work past half a second before the user's first step.");
    QCOMPARE(windowWasUp, windowUp);
    for (UserWindow *target : {&dialog, &mainWindow}) {
        QCOMPARE(target->field->text(), QStringLiteral("Tilaus 7"));
        QCOMPARE(target->clicks, 0);
        QVERIFY(target->window.isVisible());
    }
    QCOMPARE(progress.wasCanceled(), !cancelText.isEmpty());
    progress.close();

    // After the work the windows are the user's again.
    QTest::keyClicks(dialog.field, QStringLiteral("x"));
    QCOMPARE(dialog.field->text(), QStringLiteral("Tilaus 7x"));
}

void TestWorkProgress::closeRequestsRefusedDuringWork_data()
{
    QTest::addColumn<bool>("windowUp");
    QTest::newRow("before the window") << false;
    QTest::newRow("window up") << true;
}

// The window manager's close request (a spontaneous close event, as the
// window system delivers it) of the work's window or of another window
// waits for no one: it is refused while the work runs.
void TestWorkProgress::closeRequestsRefusedDuringWork()
{
    QFETCH(bool, windowUp);
    UserWindow other(QStringLiteral("Norvela"));
    other.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other.window));
    UserWindow parent(QStringLiteral("Laskujen vienti"));
    parent.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&parent.window));

    WorkProgress progress(&parent.window, QStringLiteral("Viedään laskuja..."), 0);
    QList<bool> accepted;
    bool acted = false;
    bool windowWasUp = false;
    work(&progress, [&]() { return !windowUp || progress.window(); },
         [&]() {
             acted = true;
             windowWasUp = bool(progress.window());
             for (UserWindow *target : {&other, &parent}) {
                 QCloseEvent request;
                 QSpontaneKeyEvent::setSpontaneous(&request);
                 QApplication::sendEvent(target->window.windowHandle(), &request);
                 accepted << request.isAccepted();
             }
         },
         [&]() { return acted; });
    QVERIFY(acted);
    QCOMPARE(accepted, (QList<bool>{false, false}));
    QVERIFY(other.window.isVisible());
    QVERIFY(parent.window.isVisible());
    if (!windowUp && windowWasUp)
        QSKIP("The machine stalled the work past half a second before the user's first step.");
    QCOMPARE(windowWasUp, windowUp);
    progress.close();

    // After the work the request closes the window.
    QCloseEvent request;
    QSpontaneKeyEvent::setSpontaneous(&request);
    QApplication::sendEvent(other.window.windowHandle(), &request);
    QVERIFY(request.isAccepted());
    QVERIFY(!other.window.isVisible());
}

QTEST_MAIN(TestWorkProgress)
#include "tst_workprogress.moc"
