/*
 * Builds a small SQLite company with four customers and twelve invoices, opens it in the main
 * window at 1280 x 760, checks the invoice list and the two docks, and saves a screenshot. HOME
 * and XDG_CONFIG_HOME point at the company folder, so settings the program reads or writes stay
 * there. Seeding happens through a throw-away model before MainWindow exists; the window then
 * opens the database itself.
 */
#include "core/invoice.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "tests/gui/support/testcompany.h"

#include <QDir>
#include <QDockWidget>
#include <QScreen>
#include <QTableView>
#include <QtTest>

// Shows the main window on a real X server (run under xvfb-run) on a small
// company and saves a screenshot as a build artefact for a person to look at.
class ShotMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void screenshot();
};

void ShotMainWindow::screenshot()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    TestCompany company(QStringLiteral("sqlite"));
    // Must be set before Registry reads any settings below.
    QVERIFY(qputenv("HOME", company.folder().toLocal8Bit()));
    QVERIFY(qputenv("XDG_CONFIG_HOME", company.folder().toLocal8Bit()));
    Registry registry;
    registry.loadSettings(company.settingsFileName());
    company.writeEntry(registry.appSettings(), 1, QStringLiteral("Testi Oy"));
    {
        // Seed through a model of its own, so the window opens as at a start.
        MainModel seeder(&registry);
        QVERIFY(company.open(&registry, &seeder));
        std::unique_ptr<Query> query(registry.database()->query());
        const QDate today = QDate::currentDate();
        const QStringList names{"Kahvila Aamukaste", "Rakennus Oy Virtanen", "Tmi Laaksonen", "Meriharju Ky"};
        QList<int> customers;
        for (const QString &name : names)
            customers << TestCompany::addCustomer(query.get(), name);
        for (int number = 1; number <= 12; ++number) {
            const QDate date = today.addDays(-7 * (12 - number));
            const int total = 12000 + number * 4575;
            const int balance = number % 3 == 0 ? 0 : total;
            const int type = number == 5 ? 3 : 0;
            // Invoices fall a week apart: number 12 is dated today and number 1 is 77 days back.
            // Totals run 16575, 21150 and upward, every third invoice has a zero balance, number 5
            // gets type 3, and number % 4 picks the customer, so number 4 goes to the first.
            QVERIFY(TestCompany::addInvoice(query.get(), number, customers.at(number % customers.size()), date,
                                            date.addDays(14), total, balance, type) >= 0);
        }
    }
    MainWindow window(&registry);
    QVERIFY(window.openDatabase(-1));
    window.resize(1280, 760);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(500);

    auto *list = window.findChild<QTableView *>(QStringLiteral("invoiceTableView"));
    // One row for each of the twelve seeded invoices.
    QCOMPARE(list->model()->rowCount(), 12);
    for (const char *name : {"listDockWidget", "paymentDockWidget"}) {
        auto *dock = window.findChild<QDockWidget *>(QLatin1String(name));
        QVERIFY2(dock->isVisible(), name);
        QCOMPARE(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
        // The docks sit right of the invoice form.
        QVERIFY(dock->geometry().left() > window.centralWidget()->geometry().center().x());
    }

    const QString folder = QStringLiteral(NORVELA_BINARY_DIR "/artifacts");
    QVERIFY(QDir().mkpath(folder));
    // Grabs by window id, so only the window's own area lands in the picture.
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(folder + QStringLiteral("/mainwindow.png")));
}

QTEST_MAIN(ShotMainWindow)
#include "shot_mainwindow.moc"
