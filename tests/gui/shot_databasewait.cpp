#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "gui/main/qttranslation.h"
#include "gui/workflow/copydialog.h"
#include "tests/gui/support/groupinvoicingkeys.h"
#include "tests/gui/support/keyboarduser.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/writelockholder.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <memory>

// The main window on a real X server (run under xvfb-run) while a save
// waits for another program that holds the company's write lock: F6 and
// group invoicing (Ctrl+R, OK, Kyllä). Saves what the screen shows of the
// main window once the wait window has been up a while, as build artefacts
// for a person to look at.
class ShotDatabaseWait : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void waiting_data();
    void waiting();

private:
    QTranslator m_translator;
};

void ShotDatabaseWait::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    if (loadQtTranslation(&m_translator, QLocale()))
        QCoreApplication::installTranslator(&m_translator);
}

void ShotDatabaseWait::waiting_data()
{
    QTest::addColumn<bool>("groupInvoicing");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("F6") << false << QStringLiteral("databasewait-save.png");
    QTest::newRow("group invoicing") << true << QStringLiteral("databasewait-groupinvoicing.png");
}

void ShotDatabaseWait::waiting()
{
    QFETCH(bool, groupInvoicing);
    QFETCH(QString, fileName);
    TestCompany company(QStringLiteral("sqlite"));
    QVERIFY(qputenv("HOME", company.folder().toLocal8Bit()));
    QVERIFY(qputenv("XDG_CONFIG_HOME", company.folder().toLocal8Bit()));
    Registry registry;
    {
        // Seeded through a model of its own, so the window opens as at a start.
        MainModel seeder(&registry);
        QVERIFY(company.open(&registry, &seeder));
        std::unique_ptr<Query> query(registry.database()->query());
        const QDate today = QDate::currentDate();
        const int customerId = TestCompany::addCustomer(query.get(), QStringLiteral("Kahvila Aamukaste"));
        for (const char *name : {"Rakennus Oy Virtanen", "Tmi Laaksonen"})
            QVERIFY(TestCompany::addCustomer(query.get(), QLatin1String(name)) >= 0);
        const int invoiceId =
            TestCompany::addInvoice(query.get(), 1, customerId, today, today.addDays(14), 15000, 15000);
        QVERIFY(invoiceId >= 0);
        QVERIFY(TestCompany::addInvoiceItem(query.get(), invoiceId, QStringLiteral("100"),
                                            QStringLiteral("Kahvinkeittimen huolto"), 20000, 750000, 2400) >= 0);
    }
    MainWindow mainWindow(&registry);
    QVERIFY(mainWindow.openDatabase(-1));
    MainWindow *window = &mainWindow;
    window->resize(1100, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // No window manager activates it.
    QApplication::setActiveWindow(window);

    // Another program holds the company file from the moment of the save.
    WriteLockHolder other(&company);
    QPixmap shot;
    QTimer poll;
    poll.setInterval(50);
    int shownFor = 0;
    QElapsedTimer waited;
    connect(&poll, &QTimer::timeout, this, [&]() {
        if (!waited.isValid())
            waited.start();
        if ((!KeyboardUser::progressVisible() || ++shownFor < 6) && waited.elapsed() < 20000)
            return;
        poll.stop();
        const QRect area = window->frameGeometry();
        shot = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        other.commit();
    });

    if (groupInvoicing) {
        KeyboardUser question(KeyboardUser::ofClass("QMessageBox"), Qt::Key_Return);
        GroupInvoicingKeys user(2, [&](CopyDialog *) {
            QVERIFY(other.hold());
            poll.start();
        });
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(user.sawWindow());
        QVERIFY2(user.pressedOk(), qPrintable(user.okReceiver()));
        QVERIFY(question.closedByKey());
    } else {
        QTest::keyClick(window, Qt::Key_F6);
        auto *buyerRef = window->findChild<QLineEdit *>(QStringLiteral("buyerRefLineEdit"));
        buyerRef->setFocus();
        QTest::keyClicks(buyerRef, QStringLiteral("Tilaus 78"));
        QVERIFY(other.hold());
        poll.start();
        QTest::keyClick(window, Qt::Key_F6);
    }
    QVERIFY(shownFor >= 6);
    QVERIFY(!shot.isNull());
    const QString folder = QStringLiteral(NORVELA_BINARY_DIR "/artifacts");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(shot.save(folder + QLatin1Char('/') + fileName));
}

QTEST_MAIN(ShotDatabaseWait)
#include "shot_databasewait.moc"
