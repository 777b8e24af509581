#include "gui/settings/saveprogress.h"

#include <QLabel>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <QtTest>

// The progress of a long save of the settings dialog: the event loop is
// served between records, and a window shows how far the save has got.
class TestSaveProgress : public QObject
{
    Q_OBJECT

private slots:
    void longSaveShowsProgressAndServesEvents();
    void shortSaveShowsNothing();
};

// Each record "takes" 20 ms, so the whole save takes longer than the half
// second after which the window comes up.
void TestSaveProgress::longSaveShowsProgressAndServesEvents()
{
    QWidget parent;
    parent.setWindowTitle(QStringLiteral("Asetukset"));
    parent.show();
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(0);
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();

    SaveProgress progress(&parent, QStringLiteral("Tallennetaan asiakas- ja tuotetietoja…"), 40);
    for (int record = 0; record < 40; ++record) {
        QTest::qSleep(20);
        progress.step();
    }
    QCOMPARE(progress.done(), 40);
    // No one else ran the event loop.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    auto *window = parent.findChild<QProgressDialog *>();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Asetukset"));
    QCOMPARE(window->labelText(), QStringLiteral("Tallennetaan asiakas- ja tuotetietoja…"));
    QCOMPARE(window->windowModality(), Qt::WindowModal);
    QVERIFY(window->value() > 20);

    // A message about the save comes without the window behind it, and the
    // remaining records no longer serve the loop.
    progress.finish();
    QVERIFY(!parent.findChild<QProgressDialog *>());
    ticks = 0;
    for (int record = 0; record < 5; ++record) {
        QTest::qSleep(20);
        progress.step();
    }
    QCOMPARE(ticks, 0);
    QVERIFY(!parent.findChild<QProgressDialog *>());
}

void TestSaveProgress::shortSaveShowsNothing()
{
    QWidget parent;
    parent.show();
    {
        SaveProgress progress(&parent, QStringLiteral("Tallennetaan"), 3);
        for (int record = 0; record < 3; ++record)
            progress.step();
        QVERIFY(!parent.findChild<QProgressDialog *>());
    }
    QVERIFY(!parent.findChild<QProgressDialog *>());
}

QTEST_MAIN(TestSaveProgress)
#include "tst_saveprogress.moc"
