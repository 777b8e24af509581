/*
 * Qt Test suite that drives MainWindow against a Registry loaded from an INI settings file in a
 * temporary folder. It checks which company database opens at a first or later start, how the
 * title, menus, docks and actions follow the open database, and how the company list is read and
 * written when a hand edit or another program has changed it. Each block with its own Registry and
 * MainWindow stands for one start; a later block reads only what the earlier one left in the
 * folder. Message boxes and the company list dialog are handled through a ModalAnswerer that init
 * creates before each test and cleanup drops after it. The last test runs the command-line program
 * as a process and counts customers in each SQLite file.
 */
#include "core/invoice.h"
#include "db/database.h"
#include "db/databasepasswordstore.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "gui/settings/databasedialog.h"
#include "gui/widgets/mailprograms.h"
#include "tests/gui/support/cliprocess.h"
#include "tests/gui/support/dialogkeys.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/support/otherprogramwrite.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <limits>
#include <memory>

// Each private slot is one test or its _data table; the private helpers open the company list from
// the keyboard and read back settings and database files.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test; the locale set here stays for the whole run.
    void initTestCase();
    // Runs before each test, so every test starts with an empty answerer and no handlers left over
    // from an earlier one.
    void init();
    // Runs after each test; dropping the answerer ends its handling of boxes before the next test
    // sets up a new one.
    void cleanup();
    void firstAndSecondStart();
    void withoutDatabaseCommandsAreDisabled();
    void titleFollowsCompanyName();
    void failedOpeningLeavesNoDatabase();
    void docksAndColumnToggles();
    void firstStartBesideAnotherProgram();
    void startWithListSizeTypedByHand_data();
    void startWithListSizeTypedByHand();
    void chosenCompanyOpens_data();
    void chosenCompanyOpens();
    void startAfterOlderVersionOpenedAnother();
    void chosenCompanyGoneBeforeOpening_data();
    void chosenCompanyGoneBeforeOpening();
    void editedOpenCompanyOpensNext_data();
    void editedOpenCompanyOpensNext();
    void commandLineAddsToOpenCompany_data();
    void commandLineAddsToOpenCompany();

private:
    // Any box the window shows is answered "No" and its text kept, so that
    // a failure reads as a message instead of a test waiting forever.
    std::unique_ptr<ModalAnswerer> m_answerer;

    // The QAction child of the window with that object name, found anywhere below it; null when
    // there is none.
    QAction *action(QWidget *window, const char *name) const;
    // The entry of the company list for "number name": an SQLite file in
    // the folder named by the name's first letter ("3 Yyritys": y.sqlite).
    static QVariantMap companyEntry(const QTemporaryDir &folder, const QString &company);
    // Writes the given "number name" entries as the company list of norvela.conf in the folder,
    // where a Registry pointed at that file finds it. The QSettings is local, so its pending
    // writes reach the disk when it is destroyed on return.
    static void writeCompanies(const QTemporaryDir &folder, const QStringList &companies);
    // The file name of the company database open in the registry; empty
    // when none is.
    static QString openFile(const Registry &registry);
    // F10 in the window, the steps in the company list it opens; the
    // steps close the list.
    void inCompanyList(MainWindow &window, const std::function<void(QWidget &)> &steps);
    // F10 in the window, the company chosen by the arrow keys and Avaa.
    void openInCompanyList(MainWindow &window, const QString &name);
    // F10 in the window: the company that the list shows chosen, left by
    // Escape.
    QString chosenInCompanyList(MainWindow &window);
    // The customers of that name in an SQLite company database; -1 when
    // the file or its tables are missing.
    static int customersNamed(const QString &file, const QString &name);
};

void TestMainWindow::initTestCase()
{
    // Finnish is the default for every QLocale made afterwards, so locale-dependent input and text
    // follow the same rules on every machine.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestMainWindow::init()
{
    // Every box shown is answered No unless a handler queued by a helper takes it first.
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestMainWindow::cleanup()
{
    m_answerer.reset();
}

QAction *TestMainWindow::action(QWidget *window, const char *name) const
{
    // Searches by object name recursively, so an action in any menu or toolbar of the window is
    // found.
    return window->findChild<QAction *>(QLatin1String(name));
}

QVariantMap TestMainWindow::companyEntry(const QTemporaryDir &folder, const QString &company)
{
    // Everything after the first space, spaces included: "3 Yyritys" gives "Yyritys".
    const QString name = company.section(QLatin1Char(' '), 1);
    // Only the first section is the number: "3 Yyritys" gives 3; text that is not a number gives
    // 0. The file takes the lowercased first letter of the name, so two names sharing a first
    // letter share one file.
    return {{"number", company.section(QLatin1Char(' '), 0, 0).toInt()},
            {"name", name},
            {"type", "sqlite"},
            {"filename", folder.filePath(name.left(1).toLower() + QStringLiteral(".sqlite"))}};
}

void TestMainWindow::writeCompanies(const QTemporaryDir &folder, const QStringList &companies)
{
    QList<QVariantMap> entries;
    for (const QString &company : companies)
        entries << companyEntry(folder, company);
    // The same file name that every test passes to Registry::loadSettings.
    QSettings settings(folder.filePath(QStringLiteral("norvela.conf")), QSettings::IniFormat);
    // writeList is given the full group path, so the entries land under databases/settings.
    writeList(settings, QStringLiteral("databases/settings"), entries);
}

QString TestMainWindow::openFile(const Registry &registry)
{
    // Both checks are needed: a registry may report no connection while still holding a database
    // object, or hold none at all.
    if (!registry.isConnected() || !registry.database())
        return QString();
    // Looks up the existing Qt connection by name without opening it, and keeps only the file
    // name, so tests compare "x.sqlite" whatever the temporary folder is.
    return QFileInfo(QSqlDatabase::database(registry.database()->connectionName(), false).databaseName()).fileName();
}

void TestMainWindow::inCompanyList(MainWindow &window, const std::function<void(QWidget &)> &steps)
{
    // Set inside the handler: whether the box the answerer got was the company list.
    bool met = false;
    // Set inside the handler after the steps ran: whether they left the list closed.
    bool closed = false;
    // Queued before F10 is pressed, so it is in place when the list appears as a modal dialog.
    m_answerer->queueHandler([&](QWidget *modal) {
        // Any other modal box shows up as met == false, and the steps do not run on it.
        met = qobject_cast<DatabaseDialog *>(modal);
        if (met)
            steps(*modal);
        // A QVERIFY failing inside the steps only returns from the steps lambda, so this line is
        // still reached.
        closed = !modal->isVisible();
        // Left open by a failed step: closed, so that the test goes on to fail.
        if (!closed)
            static_cast<QDialog *>(modal)->reject();
    });
    // The key press goes to the active window, so F10 would be lost if the window were not
    // activated first.
    QVERIFY(activate(&window));
    // F10 goes to the focused child when there is one, as it would from a user; a window without
    // focus gets it itself.
    QTest::keyClick(window.focusWidget() ? window.focusWidget() : &window, Qt::Key_F10);
    // QVERIFY here only returns from this helper; callers that go on after it check
    // QTest::currentTestFailed.
    QVERIFY(met);
    // When the steps failed to close the list, the texts of the boxes met so far become the
    // failure message.
    QVERIFY2(closed, qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
}

// chooseCompany moves to the row by the arrow keys; Alt+A then pushes the dialog's open button,
// which closes the list.
void TestMainWindow::openInCompanyList(MainWindow &window, const QString &name)
{
    inCompanyList(window, [&name](QWidget &dialog) {
        chooseCompany(dialog, name);
        pushByAlt(dialog, Qt::Key_A, "openPushButton");
    });
}

QString TestMainWindow::chosenInCompanyList(MainWindow &window)
{
    QString shown;
    inCompanyList(window, [&shown](QWidget &dialog) {
        const auto *table = dialog.findChild<QTableView *>(QStringLiteral("tableView"));
        // Column 1 of the current row is the column this helper reads the company name from.
        shown = table->currentIndex().siblingAtColumn(1).data().toString();
        // Escape leaves the list without opening anything, so the open company is unchanged.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    return shown;
}

// Opens the file through a connection of its own, so the program's connections are neither used
// nor closed.
int TestMainWindow::customersNamed(const QString &file, const QString &name)
{
    // The connection name includes the file, so counting two files one after the other never
    // reuses a connection.
    const QString connection = QStringLiteral("customers in ") + file;
    // Stays -1 when the file is missing, will not open, or the query fails, for example when it
    // has no customer table.
    int count = -1;
    {
        // The QSqlDatabase handle and the query live only in this inner scope, so none remain when
        // removeDatabase runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        // The existence check comes first because the SQLite driver creates a missing file when
        // opening it, which would turn -1 into 0.
        if (QFile::exists(file) && db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT COUNT(*) FROM customer WHERE name = ?"));
            query.addBindValue(name);
            // COUNT(*) always returns one row, so next() fails only when the query itself failed.
            if (query.exec() && query.next())
                count = query.value(0).toInt();
            else
                qWarning("%s: %s", qPrintable(file), qPrintable(query.lastError().text()));
        }
        // Closed before the handle goes out of scope; the connection is removed only after that.
        db.close();
    }
    // Removing the named connection lets a later call with the same file add it again without a
    // duplicate-name warning.
    QSqlDatabase::removeDatabase(connection);
    return count;
}

void TestMainWindow::firstAndSecondStart()
{
    // Empty folder: the first start finds no settings file and no database.
    QTemporaryDir folder;
    const QString settingsFile = folder.filePath(QStringLiteral("norvela.conf"));
    const QString databaseFile = folder.filePath(QStringLiteral("laskutus.sqlite"));
    {
        // The first start; the Registry and window end with this block.
        Registry registry;
        registry.loadSettings(settingsFile);
        MainWindow window(&registry);
        // -1 asks for the default company; with no list the program makes one, numbered 1, in
        // laskutus.sqlite beside the settings file.
        QVERIFY2(window.openDatabase(-1), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
        QVERIFY(QFile::exists(databaseFile));
        // A fresh database shows a new invoice numbered 1 whose id -1 marks it as not yet saved.
        QCOMPARE(window.mainModel()->invoice()->number, 1);
        QCOMPARE(window.mainModel()->invoice()->id, -1);
        QCOMPARE(registry.databaseNumber(), 1);

        QSettings *settings = registry.appSettings();
        QCOMPARE(settings->value(QStringLiteral("databases/lastUsed")).toInt(), 1);
        QCOMPARE(settings->value(QStringLiteral("databases/settings/size")).toInt(), 1);
        QCOMPARE(settings->value(QStringLiteral("databases/settings/1/number")).toInt(), 1);
        QCOMPARE(settings->value(QStringLiteral("databases/settings/1/name")).toString(), QString());
        QCOMPARE(settings->value(QStringLiteral("databases/settings/1/filename")).toString(), databaseFile);
        // The created entry has no name and no type key, only number and file name.
        QVERIFY(!settings->contains(QStringLiteral("databases/settings/1/type")));

        // Something to find at the second start.
        std::unique_ptr<Query> query(registry.database()->query());
        // 7 is the invoice number checked at the second start; a negative result means the insert
        // failed.
        QVERIFY(TestCompany::addInvoice(query.get(), 7, -1, QDate(2024, 1, 1), QDate(2024, 1, 15), 100, 0) >= 0);
    }
    {
        // The second start reads the same settings file and must not add a second entry (size
        // stays 1).
        Registry registry;
        registry.loadSettings(settingsFile);
        MainWindow window(&registry);
        QVERIFY2(window.openDatabase(-1), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
        QCOMPARE(window.mainModel()->invoiceCount(), 1);
        QCOMPARE(window.mainModel()->invoice()->number, 7);
        // The only invoice is shown, at index 0, and the invoice list has exactly that row
        // selected.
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
    // No openDatabase call follows, so the window is checked as it is right after construction.
    registry.loadSettings(folder.filePath(QStringLiteral("norvela.conf")));
    MainWindow window(&registry);
    // Without an open company the title is the program name alone.
    QCOMPARE(window.windowTitle(), QStringLiteral("Norvela"));

    // Menus that need a database; findChild returns null for an unknown name, so each name must
    // exist in the window.
    for (const char *name : {"menuMove", "menuQuickSearch", "menuReports", "menuTools"})
        QVERIFY2(!window.findChild<QMenu *>(QLatin1String(name))->isEnabled(), name);
    // Menus that stay usable without a database.
    for (const char *name : {"menuInvoice", "menuEdit", "menuWindow", "menuHelp"})
        QVERIFY2(window.findChild<QMenu *>(QLatin1String(name))->isEnabled(), name);
    // Actions that need an open company, checked one by one; the name is the failure message.
    for (const char *name : {"actionNewInvoice", "actionPrint", "actionRemove", "actionEdit", "actionSearch",
                             "actionGeneralSettings", "actionCustomers", "actionPrevious", "actionNextButton"})
        QVERIFY2(!action(&window, name)->isEnabled(), name);
    // Actions that never depend on a database.
    for (const char *name : {"actionQuit", "actionShowInvoices", "actionShowPayments", "actionContents"})
        QVERIFY2(action(&window, name)->isEnabled(), name);
    // Payment buttons of the payment dock need an open invoice too.
    for (const char *name : {"addPaymentPushButton", "removePaymentPushButton"})
        QVERIFY2(!window.findChild<QPushButton *>(QLatin1String(name))->isEnabled(), name);
    // No mail program configured: no send action at all.
    QVERIFY(!action(&window, "actionSend")->isVisible());
}

void TestMainWindow::titleFollowsCompanyName()
{
    // A company database of type "sqlite" with its own settings file.
    TestCompany company(QStringLiteral("sqlite"));
    Registry registry;
    registry.loadSettings(company.settingsFileName());
    // Entry number 4 named "Testi Oy"; its name is what the title shows after opening.
    company.writeEntry(registry.appSettings(), 4, QStringLiteral("Testi Oy"));
    // A mail program chosen, so the send action becomes visible once a company is open.
    registry.appSettings()->setValue(QStringLiteral("email/app"), QStringLiteral("Evolution"));
    MainWindow window(&registry);
    QVERIFY2(window.openDatabase(4), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(window.windowTitle(), QStringLiteral("Testi Oy - Norvela"));
    // Opening records the number in databases/lastUsed for the next start.
    QCOMPARE(registry.appSettings()->value(QStringLiteral("databases/lastUsed")).toInt(), 4);
    QVERIFY(window.findChild<QMenu *>(QStringLiteral("menuTools"))->isEnabled());
    QVERIFY(action(&window, "actionSend")->isVisible());
    QVERIFY(action(&window, "actionShowInvoices")->isEnabled());

    // The test closes the model's database and then calls both updates itself before checking the
    // title and menus.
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
    // The registry's own QSettings is written, so the window sees the entry without reloading the
    // file.
    QSettings *settings = registry.appSettings();
    settings->beginGroup(QStringLiteral("databases"));
    // A one-entry array under databases/settings, written with the group and array calls instead
    // of writeList.
    settings->beginWriteArray(QStringLiteral("settings"), 1);
    settings->setArrayIndex(0);
    settings->setValue(QStringLiteral("number"), 2);
    settings->setValue(QStringLiteral("name"), QStringLiteral("Kadonnut Oy"));
    // The folder does not exist, so opening this file fails.
    settings->setValue(QStringLiteral("filename"), folder.filePath(QStringLiteral("missing/folder/x.sqlite")));
    settings->endArray();
    settings->endGroup();

    MainWindow window(&registry);
    // 2 is the number of the entry written above.
    QVERIFY(!window.openDatabase(2));
    // A failed opening leaves the registry with neither a connection nor a database object.
    QVERIFY(!registry.isConnected());
    QVERIFY(!registry.database());
    QVERIFY(!m_answerer->texts().isEmpty());
    // The last box shown carries the opening failure; the test checks only the start of its text.
    QVERIFY2(m_answerer->texts().last().startsWith(QStringLiteral("Tietokantayhteyden avaaminen epäonnistui. ")),
             qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    // lastUsed is written only after a successful opening.
    QVERIFY(!settings->contains(QStringLiteral("databases/lastUsed")));
    QCOMPARE(window.windowTitle(), QStringLiteral("Norvela"));
}

void TestMainWindow::docksAndColumnToggles()
{
    QTemporaryDir folder;
    Registry registry;
    registry.loadSettings(folder.filePath(QStringLiteral("norvela.conf")));
    MainWindow window(&registry);
    // Shown and exposed before checking, since docks report visibility only in a visible window.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *payments = window.findChild<QDockWidget *>(QStringLiteral("paymentDockWidget"));
    auto *interest = window.findChild<QDockWidget *>(QStringLiteral("interestInvoiceDockWidget"));
    // Default layout: the payment dock on the right, the interest invoice dock hidden, and the
    // action that shows payments checked.
    QCOMPARE(window.dockWidgetArea(payments), Qt::RightDockWidgetArea);
    QVERIFY(!interest->isVisible());
    QVERIFY(action(&window, "actionShowPayments")->isChecked());

    // Closing the dock must uncheck its action.
    payments->close();
    // QTRY_VERIFY keeps polling while events run, so the check waits for the visibility change to
    // reach the action.
    QTRY_VERIFY(!action(&window, "actionShowPayments")->isChecked());
    action(&window, "actionShowPayments")->trigger();
    QTRY_VERIFY(payments->isVisible());
    QVERIFY(action(&window, "actionShowPayments")->isChecked());

    // Triggering the interest invoice action shows its dock as a tab beside the payment dock.
    action(&window, "actionInterestInvoice")->trigger();
    QVERIFY(interest->isVisible());
    QVERIFY(window.tabifiedDockWidgets(payments).contains(interest));

    auto *list = window.findChild<QTableView *>(QStringLiteral("invoiceTableView"));
    // Column 2 is the one toggled by actionToggleInvoiceDateColumn below.
    list->setColumnWidth(2, 300);
    // setChecked emits toggled, so the column is hidden or shown at once without triggering the
    // action.
    action(&window, "actionToggleInvoiceDateColumn")->setChecked(false);
    QVERIFY(list->isColumnHidden(2));
    action(&window, "actionToggleInvoiceDateColumn")->setChecked(true);
    QVERIFY(!list->isColumnHidden(2));
    // After being shown again the column has width 100, not the 300 set before it was hidden.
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
    // -1 as default proves the settings file had no company list when it was loaded.
    QCOMPARE(registry.appSettings()->value(QStringLiteral("databases/settings/size"), -1).toInt(), -1);
    MainWindow window(&registry);
    // Written after the window is built and before any company opens; writeAsOtherProgram returns
    // false when it could not write.
    QVERIFY(writeAsOtherProgram(settingsFile, [&otherDatabase](QSettings &other) {
        writeList(other, QStringLiteral("databases/settings"),
                  {{{"number", 5}, {"name", "Toinen Oy"}, {"filename", otherDatabase}}});
    }));

    // Opening the default company must take the other program's entry, not make a default list.
    QVERIFY2(window.openDatabase(-1), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    // Read from a copy under another name, so that a fresh QSettings parses what is on disk.
    const QString copy = folder.filePath(QStringLiteral("kopio.conf"));
    QVERIFY(QFile::copy(settingsFile, copy));
    QSettings written(copy, QSettings::IniFormat);
    written.beginGroup(QStringLiteral("databases"));
    // beginReadArray returns the list size: still one entry.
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
    // The registry carries the listed number 5, not 1.
    QCOMPARE(registry.databaseNumber(), 5);
    // The listed file was created by opening it, and the default laskutus.sqlite never was.
    QVERIFY(QFile::exists(otherDatabase));
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("laskutus.sqlite"))));
}

void TestMainWindow::startWithListSizeTypedByHand_data()
{
    // One of three lists whose size key gets INT_MAX written over it.
    QTest::addColumn<QString>("list"); // the list whose size is typed by hand
    QTest::addColumn<int>("lastUsed");
    // The first company's entry holds a plain password, as an older
    // version wrote it.
    QTest::addColumn<bool>("password");
    // The number expected in the registry after openDatabase(-1).
    QTest::addColumn<int>("opened"); // the company's number
    QTest::addColumn<QString>("mailProgram");
    // The quick search the model shows after opening.
    QTest::addColumn<int>("quickSearch"); // -1: no search remembered

    // The first company has an e-mail choice and a search of its own, the
    // second neither: it gets the last e-mail choice made.
    const QString companies = QStringLiteral("databases/settings");
    const QString choices = QStringLiteral("email/databases");
    const QString searches = QStringLiteral("search/databases");
    const QString own = QStringLiteral("Mozilla Thunderbird");
    const QString last = QStringLiteral("Evolution");
    // lastUsed 1: the first company opens, with its own mail program and search 2.
    QTest::newRow("company list, a plain password") << companies << 1 << true << 1 << own << 2;
    // The first company opens in place of the one last used.
    QTest::newRow("company list, the last used no longer listed") << companies << 3 << false << 1 << own << 2;
    // The size typed by hand is that of the e-mail choices list; the company list stays intact.
    QTest::newRow("e-mail choices, a company with its own") << choices << 1 << true << 1 << own << 2;
    // lastUsed 2 opens the second company, which has no per-company entries: it gets the general
    // e-mail choice and no search.
    QTest::newRow("e-mail choices, a company without") << choices << 2 << true << 2 << last << -1;
    QTest::newRow("remembered searches, a company with its own") << searches << 1 << true << 1 << own << 2;
    // Same two cases with the size typed into the remembered searches list.
    QTest::newRow("remembered searches, a company without") << searches << 2 << true << 2 << last << -1;
}

// A list of the settings file whose size was typed by hand far past its
// entries: the program starts as usual, moves the plain password of an
// older file and opens the company with its own e-mail choice and search.
void TestMainWindow::startWithListSizeTypedByHand()
{
    // The rows fix the list to corrupt, the company last used and what opening must show.
    QFETCH(QString, list);
    QFETCH(int, lastUsed);
    QFETCH(bool, password);
    QFETCH(int, opened);
    QFETCH(QString, mailProgram);
    QFETCH(int, quickSearch);
    QTemporaryDir folder;
    const QString settingsFile = folder.filePath(QStringLiteral("norvela.conf"));
    {
        // Written in an inner scope so the file is on disk before the Registry loads it.
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("databases/lastUsed"), lastUsed);
        // The first company has no name; only number and file name.
        QVariantMap first{{"number", 1}, {"filename", folder.filePath(QStringLiteral("eka.sqlite"))}};
        if (password)
            first.insert(QStringLiteral("password"), QStringLiteral("salainen"));
        writeList(settings, QStringLiteral("databases/settings"),
                  {first, {{"number", 2}, {"filename", folder.filePath(QStringLiteral("toka.sqlite"))}}});
        settings.setValue(QStringLiteral("email/app"), QStringLiteral("Evolution"));
        writeList(settings, QStringLiteral("email/databases"), {{{"number", 1}, {"app", "Mozilla Thunderbird"}}});
        writeList(settings, QStringLiteral("search/databases"), {{{"number", 1}, {"quickSearch", 2}}});
        // Overwrites the size that writeList wrote for this list: e.g. databases/settings/size
        // becomes 2147483647 while two entries exist.
        settings.setValue(list + QStringLiteral("/size"), std::numeric_limits<int>::max());
    }

    Registry registry;
    registry.loadSettings(settingsFile);
    // Loading alone makes the plain password readable through the password store; without one the
    // store returns an empty string.
    QCOMPARE(DatabasePasswordStore(registry.appSettings()).password(1),
             password ? QStringLiteral("salainen") : QString());
    MainWindow window(&registry);
    // Must succeed despite the oversized list, reading only the entries that exist.
    QVERIFY2(window.openDatabase(-1), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(registry.databaseNumber(), opened);
    // Opening creates the chosen company's file, so its existence shows which entry was used.
    QVERIFY(QFile::exists(folder.filePath(opened == 1 ? QStringLiteral("eka.sqlite") : QStringLiteral("toka.sqlite"))));
    QCOMPARE(window.mainModel()->currentQuickSearch(), quickSearch);
    // The e-mail choice read for the opened number: its own entry if it has one, else the general
    // one.
    QCOMPARE(readEmailSettings(registry.appSettings(), opened).app, mailProgram);

    // The move of the password wrote the company list, with its true size.
    if (password) {
        const QString copy = folder.filePath(QStringLiteral("kopio.conf"));
        QVERIFY(QFile::copy(settingsFile, copy));
        const QSettings written(copy, QSettings::IniFormat);
        QVERIFY(!written.contains(QStringLiteral("databases/settings/1/password")));
        // The size is read as a string because an INI file stores it as text; "2" is the true
        // entry count.
        QCOMPARE(written.value(QStringLiteral("databases/settings/size")).toString(), QStringLiteral("2"));
    }
}

void TestMainWindow::chosenCompanyOpens_data()
{
    QTest::addColumn<QStringList>("companies");
    // Empty: no renumbering before the company is chosen.
    QTest::addColumn<QString>("renumbered"); // given the number of Xyritys in the list first
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("firstOfNumber");
    // Yyritys renumbered to 1, so Xyritys and Yyritys share number 1; choosing Yyritys opens
    // y.sqlite, while a start given number 1 opens x.sqlite.
    QTest::newRow("number given in the list") << QStringList{"1 Xyritys", "3 Yyritys"} << "Yyritys" << "Yyritys"
                                              << 1 << "y.sqlite" << "x.sqlite";
    // Number 3 is shared in the written file; choosing Zyritys opens z.sqlite, while number 3
    // given opens y.sqlite.
    QTest::newRow("number shared in the file") << QStringList{"1 Xyritys", "3 Yyritys", "3 Zyritys"} << ""
                                               << "Zyritys" << 3 << "z.sqlite" << "y.sqlite";
}

// Two companies of one number: Avaa opens the one chosen, and so does the
// next start. A number on the command line opens the first of the number.
void TestMainWindow::chosenCompanyOpens()
{
    QFETCH(QStringList, companies);
    QFETCH(QString, renumbered);
    QFETCH(QString, chosen);
    QFETCH(int, number);
    QFETCH(QString, file);
    QFETCH(QString, firstOfNumber);
    QTemporaryDir folder;
    const QString settingsFile = folder.filePath(QStringLiteral("norvela.conf"));
    // Company list written before any Registry loads it.
    writeCompanies(folder, companies);
    {
        Registry registry;
        registry.loadSettings(settingsFile);
        MainWindow window(&registry);
        // Shown so the F10 key presses reach a visible window.
        window.show();
        // No lastUsed yet, so the first entry, x.sqlite, opens.
        QVERIFY2(window.openDatabase(-1), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
        QCOMPARE(openFile(registry), QStringLiteral("x.sqlite"));
        if (!renumbered.isEmpty()) {
            // Alt+M opens the entry for editing, Alt+U moves focus to its number box, Ctrl+A and
            // "1" replace the number, and Alt+S closes the list.
            inCompanyList(window, [&renumbered](QWidget &dialog) {
                chooseCompany(dialog, renumbered);
                pushByAlt(dialog, Qt::Key_M, "editPushButton");
                pressAlt(dialog, Qt::Key_U);
                QWidget *field = QApplication::focusWidget();
                // QVERIFY here only leaves the steps; inCompanyList then closes the list if it is
                // still open.
                QVERIFY(qobject_cast<QSpinBox *>(field));
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(field, QStringLiteral("1"));
                pushByAlt(dialog, Qt::Key_S, "closePushButton");
            });
        }
        // Opens the chosen company by name from the list.
        openInCompanyList(window, chosen);
        // Failures inside the helpers returned only from them, so the test stops here.
        if (QTest::currentTestFailed())
            return;
        // No box of any kind may appear while the chosen company opens.
        QCOMPARE(m_answerer->texts(), QStringList());
        QCOMPARE(openFile(registry), file);
        QCOMPARE(window.windowTitle(), chosen + QStringLiteral(" - Norvela"));
        // Its e-mail choice and search are those of its number.
        QCOMPARE(registry.databaseNumber(), number);
        const QSettings written(settingsFile, QSettings::IniFormat);
        // lastUsed alone cannot tell companies of one number apart; lastUsedEntry/filename holds
        // the file of the one chosen.
        QCOMPARE(written.value(QStringLiteral("databases/lastUsed")).toInt(), number);
        QCOMPARE(written.value(QStringLiteral("databases/lastUsedEntry/filename")).toString(), folder.filePath(file));
        // The list shows the company that is open, not the first of its number.
        QCOMPARE(chosenInCompanyList(window), chosen);
    }
    // Two more starts: -1 uses lastUsedEntry and reopens the chosen file; the number given opens
    // the first entry of that number.
    for (const int given : {-1, number}) {
        Registry registry;
        registry.loadSettings(settingsFile);
        MainWindow window(&registry);
        QVERIFY2(window.openDatabase(given), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
        QCOMPARE(openFile(registry), given < 1 ? file : firstOfNumber);
        QCOMPARE(registry.databaseNumber(), number);
    }
}

// An older version opened another company after this one had opened
// Zyritys: it wrote "lastUsed" alone. The next start opens the company of
// that number, not Zyritys.
void TestMainWindow::startAfterOlderVersionOpenedAnother()
{
    QTemporaryDir folder;
    const QString settingsFile = folder.filePath(QStringLiteral("norvela.conf"));
    // Yyritys and Zyritys share number 3.
    writeCompanies(folder, {"1 Xyritys", "3 Yyritys", "3 Zyritys"});
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        // lastUsed says 1 while lastUsedEntry names z.sqlite of number 3, as a version writing
        // only lastUsed would leave it.
        settings.setValue(QStringLiteral("databases/lastUsed"), 1);
        settings.setValue(QStringLiteral("databases/lastUsedEntry/type"), QStringLiteral("sqlite"));
        settings.setValue(QStringLiteral("databases/lastUsedEntry/filename"), folder.filePath(QStringLiteral("z.sqlite")));
    }
    Registry registry;
    registry.loadSettings(settingsFile);
    MainWindow window(&registry);
    // lastUsedEntry is used only when its file belongs to a company of the lastUsed number; here
    // it does not, so entry 1 opens.
    QVERIFY2(window.openDatabase(-1), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(openFile(registry), QStringLiteral("x.sqlite"));
    QCOMPARE(registry.databaseNumber(), 1);
}

void TestMainWindow::chosenCompanyGoneBeforeOpening_data()
{
    // Yyritys as another program leaves it; none: removed.
    QTest::addColumn<QString>("changed");
    // Empty: the other program's list holds Xyritys alone.
    QTest::newRow("removed") << "";
    // Same file y.sqlite under number 4.
    QTest::newRow("another number") << "4 Yyritys";
    // Number 3 kept but the file becomes w.sqlite.
    QTest::newRow("another database") << "3 Wyritys";
}

// Another program changes Yyritys between the company list's Avaa and its
// opening: nothing is opened, and the company open before stays open.
void TestMainWindow::chosenCompanyGoneBeforeOpening()
{
    QFETCH(QString, changed);
    QTemporaryDir folder;
    const QString settingsFile = folder.filePath(QStringLiteral("norvela.conf"));
    writeCompanies(folder, {"1 Xyritys", "3 Yyritys"});
    Registry registry;
    registry.loadSettings(settingsFile);
    MainWindow window(&registry);
    // No lastUsed, so the first entry, Xyritys, opens.
    QVERIFY2(window.openDatabase(-1), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(window.windowTitle(), QStringLiteral("Xyritys - Norvela"));

    // The entry as the company list showed it before the other program wrote.
    const QVariantMap chosen = companyEntry(folder, QStringLiteral("3 Yyritys"));
    // A whole new list is written: Xyritys and, unless removed, the changed entry.
    QVERIFY(writeAsOtherProgram(settingsFile, [&](QSettings &other) {
        QList<QVariantMap> entries{companyEntry(folder, QStringLiteral("1 Xyritys"))};
        if (!changed.isEmpty()) {
            // The name stays that of the list.
            entries << companyEntry(folder, changed);
            // Renamed to Yyritys, so only the number or the file differs from the entry chosen.
            entries.last().insert(QStringLiteral("name"), QStringLiteral("Yyritys"));
        }
        writeList(other, QStringLiteral("databases/settings"), entries);
    }));
    // openDatabase given an entry instead of a number; it fails because no entry of the list
    // matches it any more.
    QVERIFY(!window.openDatabase(chosen));
    // Exactly one box, a warning under the window's title naming the company not opened.
    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(m_answerer->messages().at(0).title, QStringLiteral("Xyritys - Norvela"));
    QCOMPARE(m_answerer->messages().at(0).icon, QMessageBox::Warning);
    QCOMPARE(m_answerer->messages().at(0).text,
             QStringLiteral("Yritystä \"Yyritys\" ei avattu, koska toinen ohjelma on poistanut sen yritysluettelosta "
                            "tai muuttanut sen numeroa tai tietokantaa."));
    // The company open before stays open, with its number and title.
    QCOMPARE(openFile(registry), QStringLiteral("x.sqlite"));
    QCOMPARE(registry.databaseNumber(), 1);
    QCOMPARE(window.windowTitle(), QStringLiteral("Xyritys - Norvela"));
    // Neither the chosen file nor the changed one was created.
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("y.sqlite"))));
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("w.sqlite"))));
    const QSettings written(settingsFile, QSettings::IniFormat);
    // Nothing is recorded for the next start, neither lastUsed nor lastUsedEntry.
    QCOMPARE(written.value(QStringLiteral("databases/lastUsed")).toInt(), 1);
    QCOMPARE(written.value(QStringLiteral("databases/lastUsedEntry/filename")).toString(),
             folder.filePath(QStringLiteral("x.sqlite")));
}

void TestMainWindow::editedOpenCompanyOpensNext_data()
{
    // What the user types into Zyritys's field while Zyritys is open: a
    // file in the test folder, which is a copy of z.sqlite, or a number.
    QTest::addColumn<QString>("field");
    // What is typed: a bare file name, made a full path before typing, or a number.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("file");
    // The copy keeps number 3; the next start must open z2.sqlite.
    QTest::newRow("file of a copy") << "file" << "z2.sqlite" << 3 << "z2.sqlite";
    // Number 5 keeps z.sqlite; the next start must open it under 5.
    QTest::newRow("number") << "number" << "5" << 5 << "z.sqlite";
}

// Zyritys, one of two companies of number 3, is open; its entry is changed
// in the company list. The next start opens Zyritys where its entry now
// is, not the first company of its number.
void TestMainWindow::editedOpenCompanyOpensNext()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, number);
    QFETCH(QString, file);
    QTemporaryDir folder;
    const QString settingsFile = folder.filePath(QStringLiteral("norvela.conf"));
    // Yyritys and Zyritys both have number 3.
    writeCompanies(folder, {"1 Xyritys", "3 Yyritys", "3 Zyritys"});
    {
        Registry registry;
        registry.loadSettings(settingsFile);
        MainWindow window(&registry);
        window.show();
        // Xyritys opens first, then Zyritys is chosen in the list.
        QVERIFY2(window.openDatabase(-1), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
        openInCompanyList(window, QStringLiteral("Zyritys"));
        QCOMPARE(openFile(registry), QStringLiteral("z.sqlite"));
        if (field == QLatin1String("file")) {
            // The copy must exist before it is typed, so the entry points at a real database.
            QVERIFY(QFile::copy(folder.filePath(QStringLiteral("z.sqlite")), folder.filePath(typed)));
            // Full path with the platform's separators, as a user would type it; settings are
            // compared with folder.filePath.
            typed = QDir::toNativeSeparators(folder.filePath(typed));
        }

        // Alt+M opens the entry; the number box is reached by Alt+U, the file field by a mouse
        // click; Ctrl+A and typing replace its text.
        inCompanyList(window, [&field, &typed](QWidget &dialog) {
            chooseCompany(dialog, QStringLiteral("Zyritys"));
            pushByAlt(dialog, Qt::Key_M, "editPushButton");
            if (field == QLatin1String("number")) {
                pressAlt(dialog, Qt::Key_U);
                QVERIFY(qobject_cast<QSpinBox *>(QApplication::focusWidget()));
            } else {
                auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("filenameLineEdit"));
                QVERIFY(edit);
                QTest::mouseClick(edit, Qt::LeftButton);
            }
            QWidget *edited = QApplication::focusWidget();
            QTest::keyClick(edited, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edited, typed);
            // Alt+S closes the list, saving the edited entry while Zyritys stays open.
            pushByAlt(dialog, Qt::Key_S, "closePushButton");
        });
        // Failures in the steps returned only from them, so the test stops here.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_answerer->texts(), QStringList());
        const QSettings written(settingsFile, QSettings::IniFormat);
        // Saving the edit of the open company updates lastUsed and lastUsedEntry at once, without
        // reopening it.
        QCOMPARE(written.value(QStringLiteral("databases/lastUsed")).toInt(), number);
        QCOMPARE(written.value(QStringLiteral("databases/lastUsedEntry/filename")).toString(), folder.filePath(file));
        // The registry takes the new number too.
        QCOMPARE(registry.databaseNumber(), number);
        // The list still marks Zyritys as the open company after the edit.
        QCOMPARE(chosenInCompanyList(window), QStringLiteral("Zyritys"));
    }
    Registry registry;
    registry.loadSettings(settingsFile);
    MainWindow window(&registry);
    // The next start follows lastUsedEntry to Zyritys's new number or file.
    QVERIFY2(window.openDatabase(-1), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
    QCOMPARE(openFile(registry), file);
    QCOMPARE(registry.databaseNumber(), number);
    QCOMPARE(window.windowTitle(), QStringLiteral("Zyritys - Norvela"));
    // y.sqlite never exists, so the first company of number 3 was not opened at any point.
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("y.sqlite"))));
}

void TestMainWindow::commandLineAddsToOpenCompany_data()
{
    // Extra command-line arguments; empty means no -d.
    QTest::addColumn<QStringList>("database"); // the arguments choosing the company
    QTest::addColumn<QString>("added"); // the file that gets the customer
    QTest::addColumn<QString>("untouched");
    // Without -d the command line adds to the company last opened, Zyritys.
    QTest::newRow("without a number") << QStringList() << "z.sqlite" << "y.sqlite";
    // A number opens the first company of the number.
    QTest::newRow("number of the open company") << QStringList{"-d", "3"} << "y.sqlite" << "z.sqlite";
}

// The desktop program opened Zyritys, the second company of number 3, and
// quit; norvela-cli then adds a customer.
void TestMainWindow::commandLineAddsToOpenCompany()
{
    QFETCH(QStringList, database);
    QFETCH(QString, added);
    QFETCH(QString, untouched);
    QTemporaryDir folder;
    const QString settingsFile = folder.filePath(QStringLiteral("norvela.conf"));
    writeCompanies(folder, {"1 Xyritys", "3 Yyritys", "3 Zyritys"});
    {
        // This block is the desktop start that ends before the command line runs.
        Registry registry;
        registry.loadSettings(settingsFile);
        MainWindow window(&registry);
        window.show();
        // "norvela 3" makes Yyritys's database, the first of the number.
        QVERIFY2(window.openDatabase(3), qPrintable(m_answerer->texts().join(QLatin1Char('\n'))));
        // Opening Yyritys first creates y.sqlite, so the untouched file exists and customersNamed
        // can count 0 there instead of -1.
        QCOMPARE(openFile(registry), QStringLiteral("y.sqlite"));
        // Then Zyritys opens from the list, making it the company last used.
        openInCompanyList(window, QStringLiteral("Zyritys"));
        QCOMPARE(openFile(registry), QStringLiteral("z.sqlite"));
    }

    QProcess cli;
    // CliProcess::prepare sets up the process with the test folder.
    CliProcess::prepare(&cli, folder.path(), folder.path());
    // -c names the settings file; the row's arguments follow, then the customer to add.
    cli.start(QStringLiteral(NORVELA_CLI_PATH), QStringList{QStringLiteral("-c"), settingsFile} + database
                                                    + QStringList{QStringLiteral("--add-customer"),
                                                                  QStringLiteral("name=Testiasiakas")});
    // Waits up to 30 seconds for the start and up to 120 seconds for the end.
    QVERIFY(cli.waitForStarted(30000));
    // Closing its input means a read from standard input ends instead of waiting.
    cli.closeWriteChannel();
    QVERIFY(cli.waitForFinished(120000));
    const QByteArray output = cli.readAllStandardOutput();
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    // A nonzero exit code fails with the program's output as the message.
    QVERIFY2(cli.exitCode() == 0, output.constData());
    // The output must report OK and contain no "ERROR" value.
    QVERIFY2(output.contains("\"status\": \"OK\"") && !output.contains("\"ERROR\""), output.constData());

    const QString customer = QStringLiteral("Testiasiakas");
    // Exactly one customer in the file expected to get it, none in the other.
    QCOMPARE(customersNamed(folder.filePath(added), customer), 1);
    QCOMPARE(customersNamed(folder.filePath(untouched), customer), 0);
}

// Creates the application object, runs every private slot of TestMainWindow with init and cleanup
// around each, and returns the failure count.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
