#include "core/invoice.h"
#include "db/database.h"
#include "db/databasepasswordstore.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "gui/widgets/mailprograms.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/otherprogramwrite.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <limits>
#include <memory>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstAndSecondStart();
    void withoutDatabaseCommandsAreDisabled();
    void titleFollowsCompanyName();
    void failedOpeningLeavesNoDatabase();
    void docksAndColumnToggles();
    void firstStartBesideAnotherProgram();
    void startWithListSizeTypedByHand_data();
    void startWithListSizeTypedByHand();

private:
    // Any box the window shows is answered "No" and its text kept, so that
    // a failure reads as a message instead of a test waiting forever.
    std::unique_ptr<ModalAnswerer> m_answerer;

    QAction *action(QWidget *window, const char *name) const;
};

void TestMainWindow::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestMainWindow::init()
{
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestMainWindow::cleanup()
{
    m_answerer.reset();
}

QAction *TestMainWindow::action(QWidget *window, const char *name) const
{
    return window->findChild<QAction *>(QLatin1String(name));
}

void TestMainWindow::firstAndSecondStart()
{
    QTemporaryDir folder;
    const QString settingsFile = folder.filePath(QStringLiteral("norvela.conf"));
    const QString databaseFile = folder.filePath(QStringLiteral("laskutus.sqlite"));
    {
        Registry registry;
        registry.loadSettings(settingsFile);
        MainWindow window(&registry);
        QVERIFY2(window.openDatabase(-1), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
        QVERIFY(QFile::exists(databaseFile));
        QCOMPARE(window.mainModel()->invoice()->number, 1);
        QCOMPARE(window.mainModel()->invoice()->id, -1);
        QCOMPARE(registry.databaseNumber(), 1);

        QSettings *settings = registry.appSettings();
        QCOMPARE(settings->value(QStringLiteral("databases/lastUsed")).toInt(), 1);
        QCOMPARE(settings->value(QStringLiteral("databases/settings/size")).toInt(), 1);
        QCOMPARE(settings->value(QStringLiteral("databases/settings/1/number")).toInt(), 1);
        QCOMPARE(settings->value(QStringLiteral("databases/settings/1/name")).toString(), QString());
        QCOMPARE(settings->value(QStringLiteral("databases/settings/1/filename")).toString(), databaseFile);
        QVERIFY(!settings->contains(QStringLiteral("databases/settings/1/type")));

        // Something to find at the second start.
        std::unique_ptr<Query> query(registry.database()->query());
        QVERIFY(TestCompany::addInvoice(query.get(), 7, -1, QDate(2024, 1, 1), QDate(2024, 1, 15), 100, 0) >= 0);
    }
    {
        Registry registry;
        registry.loadSettings(settingsFile);
        MainWindow window(&registry);
        QVERIFY2(window.openDatabase(-1), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
        QCOMPARE(window.mainModel()->invoiceCount(), 1);
        QCOMPARE(window.mainModel()->invoice()->number, 7);
        QCOMPARE(window.mainModel()->invoiceIndex(), 0);
        QCOMPARE(registry.appSettings()->value(QStringLiteral("databases/settings/size")).toInt(), 1);
        auto *list = window.findChild<QTableView *>(QStringLiteral("invoiceTableView"));
        QVERIFY(list);
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
    }
}

void TestMainWindow::withoutDatabaseCommandsAreDisabled()
{
    QTemporaryDir folder;
    Registry registry;
    registry.loadSettings(folder.filePath(QStringLiteral("norvela.conf")));
    MainWindow window(&registry);
    QCOMPARE(window.windowTitle(), QStringLiteral("Norvela"));

    for (const char *name : {"menuMove", "menuQuickSearch", "menuReports", "menuTools"})
        QVERIFY2(!window.findChild<QMenu *>(QLatin1String(name))->isEnabled(), name);
    for (const char *name : {"menuInvoice", "menuEdit", "menuWindow", "menuHelp"})
        QVERIFY2(window.findChild<QMenu *>(QLatin1String(name))->isEnabled(), name);
    for (const char *name : {"actionNewInvoice", "actionPrint", "actionRemove", "actionEdit", "actionSearch",
                             "actionGeneralSettings", "actionCustomers", "actionPrevious", "actionNextButton"})
        QVERIFY2(!action(&window, name)->isEnabled(), name);
    for (const char *name : {"actionQuit", "actionShowInvoices", "actionShowPayments", "actionContents"})
        QVERIFY2(action(&window, name)->isEnabled(), name);
    for (const char *name : {"addPaymentPushButton", "removePaymentPushButton"})
        QVERIFY2(!window.findChild<QPushButton *>(QLatin1String(name))->isEnabled(), name);
    // No mail program configured: no send action at all.
    QVERIFY(!action(&window, "actionSend")->isVisible());
}

void TestMainWindow::titleFollowsCompanyName()
{
    TestCompany company(QStringLiteral("sqlite"));
    Registry registry;
    registry.loadSettings(company.settingsFileName());
    company.writeEntry(registry.appSettings(), 4, QStringLiteral("Testi Oy"));
    registry.appSettings()->setValue(QStringLiteral("email/app"), QStringLiteral("Evolution"));
    MainWindow window(&registry);
    QVERIFY2(window.openDatabase(4), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(window.windowTitle(), QStringLiteral("Testi Oy - Norvela"));
    QCOMPARE(registry.appSettings()->value(QStringLiteral("databases/lastUsed")).toInt(), 4);
    QVERIFY(window.findChild<QMenu *>(QStringLiteral("menuTools"))->isEnabled());
    QVERIFY(action(&window, "actionSend")->isVisible());
    QVERIFY(action(&window, "actionShowInvoices")->isEnabled());

    window.mainModel()->closeDatabase();
    window.updateWindowTitle();
    window.updateWidgetsEnabled();
    QCOMPARE(window.windowTitle(), QStringLiteral("Norvela"));
    QVERIFY(!window.findChild<QMenu *>(QStringLiteral("menuTools"))->isEnabled());
}

void TestMainWindow::failedOpeningLeavesNoDatabase()
{
    QTemporaryDir folder;
    Registry registry;
    registry.loadSettings(folder.filePath(QStringLiteral("norvela.conf")));
    QSettings *settings = registry.appSettings();
    settings->beginGroup(QStringLiteral("databases"));
    settings->beginWriteArray(QStringLiteral("settings"), 1);
    settings->setArrayIndex(0);
    settings->setValue(QStringLiteral("number"), 2);
    settings->setValue(QStringLiteral("name"), QStringLiteral("Kadonnut Oy"));
    settings->setValue(QStringLiteral("filename"), folder.filePath(QStringLiteral("missing/folder/x.sqlite")));
    settings->endArray();
    settings->endGroup();

    MainWindow window(&registry);
    QVERIFY(!window.openDatabase(2));
    QVERIFY(!registry.isConnected());
    QVERIFY(!registry.database());
    QVERIFY(!m_answerer->texts().isEmpty());
    QVERIFY2(m_answerer->texts().last().startsWith(QStringLiteral("Tietokantayhteyden avaaminen epäonnistui. ")),
             qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QVERIFY(!settings->contains(QStringLiteral("databases/lastUsed")));
    QCOMPARE(window.windowTitle(), QStringLiteral("Norvela"));
}

void TestMainWindow::docksAndColumnToggles()
{
    QTemporaryDir folder;
    Registry registry;
    registry.loadSettings(folder.filePath(QStringLiteral("norvela.conf")));
    MainWindow window(&registry);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *payments = window.findChild<QDockWidget *>(QStringLiteral("paymentDockWidget"));
    auto *interest = window.findChild<QDockWidget *>(QStringLiteral("interestInvoiceDockWidget"));
    QCOMPARE(window.dockWidgetArea(payments), Qt::RightDockWidgetArea);
    QVERIFY(!interest->isVisible());
    QVERIFY(action(&window, "actionShowPayments")->isChecked());

    payments->close();
    QTRY_VERIFY(!action(&window, "actionShowPayments")->isChecked());
    action(&window, "actionShowPayments")->trigger();
    QTRY_VERIFY(payments->isVisible());
    QVERIFY(action(&window, "actionShowPayments")->isChecked());

    action(&window, "actionInterestInvoice")->trigger();
    QVERIFY(interest->isVisible());
    QVERIFY(window.tabifiedDockWidgets(payments).contains(interest));

    auto *list = window.findChild<QTableView *>(QStringLiteral("invoiceTableView"));
    list->setColumnWidth(2, 300);
    action(&window, "actionToggleInvoiceDateColumn")->setChecked(false);
    QVERIFY(list->isColumnHidden(2));
    action(&window, "actionToggleInvoiceDateColumn")->setChecked(true);
    QVERIFY(!list->isColumnHidden(2));
    QCOMPARE(list->columnWidth(2), 100);
}

// This program found no settings file at its start; another program writes
// its company list before this one opens a company. The list stays as the
// other program wrote it: no default company lands over its company.
void TestMainWindow::firstStartBesideAnotherProgram()
{
    QTemporaryDir folder;
    const QString settingsFile = folder.filePath(QStringLiteral("norvela.conf"));
    const QString otherDatabase = folder.filePath(QStringLiteral("toinen.sqlite"));
    Registry registry;
    registry.loadSettings(settingsFile);
    QCOMPARE(registry.appSettings()->value(QStringLiteral("databases/settings/size"), -1).toInt(), -1);
    MainWindow window(&registry);
    QVERIFY(writeAsOtherProgram(settingsFile, [&otherDatabase](QSettings &other) {
        writeList(other, QStringLiteral("databases/settings"),
                  {{{"number", 5}, {"name", "Toinen Oy"}, {"filename", otherDatabase}}});
    }));

    QVERIFY2(window.openDatabase(-1), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    const QString copy = folder.filePath(QStringLiteral("kopio.conf"));
    QVERIFY(QFile::copy(settingsFile, copy));
    QSettings written(copy, QSettings::IniFormat);
    written.beginGroup(QStringLiteral("databases"));
    QCOMPARE(written.beginReadArray(QStringLiteral("settings")), 1);
    written.setArrayIndex(0);
    QCOMPARE(written.value(QStringLiteral("number")).toInt(), 5);
    QCOMPARE(written.value(QStringLiteral("name")).toString(), QStringLiteral("Toinen Oy"));
    QCOMPARE(written.value(QStringLiteral("filename")).toString(), otherDatabase);
    written.endArray();
    // The company opened is the one of the list, under its own number:
    // what is kept per company (the last one used, its searches) is its.
    QCOMPARE(written.value(QStringLiteral("lastUsed")).toInt(), 5);
    written.endGroup();
    QCOMPARE(registry.databaseNumber(), 5);
    QVERIFY(QFile::exists(otherDatabase));
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("laskutus.sqlite"))));
}

void TestMainWindow::startWithListSizeTypedByHand_data()
{
    QTest::addColumn<QString>("list"); // the list whose size is typed by hand
    QTest::addColumn<int>("lastUsed");
    // The first company's entry holds a plain password, as an older
    // version wrote it.
    QTest::addColumn<bool>("password");
    QTest::addColumn<int>("opened"); // the company's number
    QTest::addColumn<QString>("mailProgram");
    QTest::addColumn<int>("quickSearch"); // -1: no search remembered

    // The first company has an e-mail choice and a search of its own, the
    // second neither: it gets the last e-mail choice made.
    const QString companies = QStringLiteral("databases/settings");
    const QString choices = QStringLiteral("email/databases");
    const QString searches = QStringLiteral("search/databases");
    const QString own = QStringLiteral("Mozilla Thunderbird");
    const QString last = QStringLiteral("Evolution");
    QTest::newRow("company list, a plain password") << companies << 1 << true << 1 << own << 2;
    // The first company opens in place of the one last used.
    QTest::newRow("company list, the last used no longer listed") << companies << 3 << false << 1 << own << 2;
    QTest::newRow("e-mail choices, a company with its own") << choices << 1 << true << 1 << own << 2;
    QTest::newRow("e-mail choices, a company without") << choices << 2 << true << 2 << last << -1;
    QTest::newRow("remembered searches, a company with its own") << searches << 1 << true << 1 << own << 2;
    QTest::newRow("remembered searches, a company without") << searches << 2 << true << 2 << last << -1;
}

// A list of the settings file whose size was typed by hand far past its
// entries: the program starts as usual, moves the plain password of an
// older file and opens the company with its own e-mail choice and search.
void TestMainWindow::startWithListSizeTypedByHand()
{
    QFETCH(QString, list);
    QFETCH(int, lastUsed);
    QFETCH(bool, password);
    QFETCH(int, opened);
    QFETCH(QString, mailProgram);
    QFETCH(int, quickSearch);
    QTemporaryDir folder;
    const QString settingsFile = folder.filePath(QStringLiteral("norvela.conf"));
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("databases/lastUsed"), lastUsed);
        QVariantMap first{{"number", 1}, {"filename", folder.filePath(QStringLiteral("eka.sqlite"))}};
        if (password)
            first.insert(QStringLiteral("password"), QStringLiteral("salainen"));
        writeList(settings, QStringLiteral("databases/settings"),
                  {first, {{"number", 2}, {"filename", folder.filePath(QStringLiteral("toka.sqlite"))}}});
        settings.setValue(QStringLiteral("email/app"), QStringLiteral("Evolution"));
        writeList(settings, QStringLiteral("email/databases"), {{{"number", 1}, {"app", "Mozilla Thunderbird"}}});
        writeList(settings, QStringLiteral("search/databases"), {{{"number", 1}, {"quickSearch", 2}}});
        settings.setValue(list + QStringLiteral("/size"), std::numeric_limits<int>::max());
    }

    Registry registry;
    registry.loadSettings(settingsFile);
    QCOMPARE(DatabasePasswordStore(registry.appSettings()).password(1),
             password ? QStringLiteral("salainen") : QString());
    MainWindow window(&registry);
    QVERIFY2(window.openDatabase(-1), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(registry.databaseNumber(), opened);
    QVERIFY(QFile::exists(folder.filePath(opened == 1 ? QStringLiteral("eka.sqlite") : QStringLiteral("toka.sqlite"))));
    QCOMPARE(window.mainModel()->currentQuickSearch(), quickSearch);
    QCOMPARE(readEmailSettings(registry.appSettings(), opened).app, mailProgram);

    // The move of the password wrote the company list, with its true size.
    if (password) {
        const QString copy = folder.filePath(QStringLiteral("kopio.conf"));
        QVERIFY(QFile::copy(settingsFile, copy));
        const QSettings written(copy, QSettings::IniFormat);
        QVERIFY(!written.contains(QStringLiteral("databases/settings/1/password")));
        QCOMPARE(written.value(QStringLiteral("databases/settings/size")).toString(), QStringLiteral("2"));
    }
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
