/*
 * Checks what the main window keeps in the company's settings file between starts, and what a
 * close does with an invoice still being edited. Each test builds its own WindowFixture on a
 * company that openCompany seeds with one customer and one invoice. reopen closes the fixture and
 * opens it again, so a second start reads what the first start's close wrote. The close tests
 * break the database behind the window, by renaming a table, holding a write lock or ending the
 * connection. They then check that the window asks, stays open with the edit on No, and stores the
 * edit on the next close once the database is back.
 */
#include "core/invoice.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/support/filestate.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include <memory>

// The main window's geometry, docks and column layouts across starts, and
// the close that stores the edited invoice first or asks when it cannot.
class TestMainWindowState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstStartDefaults();
    void layoutKeptAcrossStarts();
    void closeWritesOnlyChangedLayout_data();
    void closeWritesOnlyChangedLayout();
    void closeStoresEditedInvoice_data();
    void closeStoresEditedInvoice();
    void closeWithDatabaseUnavailable_data();
    void closeWithDatabaseUnavailable();

private:
    // Finds a child widget or action by object name and type; the result is null when none
    // matches.
    template<typename T>
    static T *child(QWidget *window, const char *name)
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    // Seeds one customer and one invoice due 14 days after its date, so the window has an invoice
    // to show and edit. Returns false when addInvoice gives a negative result.
    bool openCompany(WindowFixture &fixture, const QString &backend);

    // Recreated for each test, so queued answers and recorded messages never carry over from one
    // test to the next.
    std::unique_ptr<ModalAnswerer> m_answerer;
};

void TestMainWindowState::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestMainWindowState::init()
{
    // The window fixture is made inside each test, not here, because several tests reopen it or
    // need it on another backend.
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestMainWindowState::cleanup()
{
    m_answerer.reset();
}

bool TestMainWindowState::openCompany(WindowFixture &fixture, const QString &backend)
{
    return fixture.open(backend, [](Query *query) {
        const int customer = TestCompany::addCustomer(query, QStringLiteral("Asiakas Oy"));
        const QDate date(2024, 6, 3);
        return TestCompany::addInvoice(query, 1, customer, date, date.addDays(14), 0, 0) >= 0;
    });
}

void TestMainWindowState::firstStartDefaults()
{
    WindowFixture fixture;
    QVERIFY(openCompany(fixture, QStringLiteral("sqlite")));
    MainWindow *window = fixture.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The expected size is 1300 by 700, cut down to the screen's available area and then raised to
    // the window's minimum size hint. For example, a 1024 by 768 area gives 1024 by 700 before the
    // hint is applied.
    const QRect available = window->screen()->availableGeometry();
    const int width = qMin(1300, available.width());
    const int height = qMin(700, available.height());
    // The small offscreen screen leaves the window at its minimum size.
    // Where it lands on the small offscreen screen is the platform's
    // choice; the screenshot program checks the centring on a real one.
    QCOMPARE(window->size(), QSize(width, height).expandedTo(window->minimumSizeHint()));

    // First-start column defaults: in the list, column 2 is shown and column 3 hidden; in the rows
    // table, column 5 is shown and columns 6 and 7 hidden, each with the widths checked. The
    // toggle actions' checked states are checked alongside.
    auto *list = child<QTableView>(window, "invoiceTableView");
    auto *rows = child<QTableView>(window, "invoiceItemTableView");
    QVERIFY(!list->isColumnHidden(2));
    QVERIFY(list->isColumnHidden(3));
    QCOMPARE(list->columnWidth(1), 110);
    QVERIFY(!rows->isColumnHidden(5));
    QVERIFY(rows->isColumnHidden(6));
    QVERIFY(rows->isColumnHidden(7));
    QCOMPARE(rows->columnWidth(8), 100);
    QVERIFY(child<QAction>(window, "actionToggleInvoiceDateColumn")->isChecked());
    QVERIFY(!child<QAction>(window, "actionToggleInvoiceDueDateColumn")->isChecked());
    QVERIFY(child<QAction>(window, "actionToggleDiscountColumn")->isChecked());
    QVERIFY(!child<QAction>(window, "actionToggleVatRateColumn")->isChecked());
    QCOMPARE(child<QTableView>(window, "interestTableView")->columnWidth(3), 120);

    // Closing without the product picker leaves its group alone.
    QVERIFY(window->close());
    // A close writes the window geometry even when nothing was changed.
    QSettings *settings = fixture.registry()->appSettings();
    QVERIFY(!settings->childGroups().contains(QStringLiteral("productDialog")));
    QVERIFY(settings->contains(QStringLiteral("mainWindow/geometry")));
    // A close that goes through also ends the database connection.
    QVERIFY(!fixture.registry()->isConnected());
}

void TestMainWindowState::layoutKeptAcrossStarts()
{
    WindowFixture fixture;
    QVERIFY(openCompany(fixture, QStringLiteral("sqlite")));
    MainWindow *window = fixture.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // An explicit geometry, so the second start can be compared with a known size rather than with
    // the default.
    window->setGeometry(40, 50, 700, 500);
    const QSize size = window->size();
    auto *list = child<QTableView>(window, "invoiceTableView");
    auto *rows = child<QTableView>(window, "invoiceItemTableView");
    // One change of each kind the window stores: a column hidden and one shown through their
    // actions, widths set in three tables, and the payments dock hidden through its action.
    child<QAction>(window, "actionToggleInvoiceDateColumn")->setChecked(false);
    child<QAction>(window, "actionToggleVatRateColumn")->setChecked(true);
    rows->setColumnWidth(1, 222);
    list->setColumnWidth(4, 333);
    child<QTableView>(window, "paymentTableView")->setColumnWidth(2, 77);
    child<QAction>(window, "actionShowPayments")->trigger();
    QVERIFY(!child<QDockWidget>(window, "paymentDockWidget")->isVisible());
    QVERIFY(window->close());

    // The stored list layout has four entries. Entry 2, the date column hidden above, is stored
    // with size 0 and hidden true.
    QSettings *settings = fixture.registry()->appSettings();
    settings->beginGroup(QStringLiteral("mainWindow/invoiceTable"));
    QCOMPARE(settings->beginReadArray(QStringLiteral("columns")), 4);
    settings->setArrayIndex(2);
    QCOMPARE(settings->value(QStringLiteral("size")).toInt(), 0);
    QCOMPARE(settings->value(QStringLiteral("hidden")).toBool(), true);
    settings->endArray();
    settings->endGroup();

    // reopen replaces the window, so every pointer is fetched again from the new one.
    QVERIFY(fixture.reopen());
    window = fixture.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    list = child<QTableView>(window, "invoiceTableView");
    rows = child<QTableView>(window, "invoiceItemTableView");
    // Only the size is compared, because the platform picks the position on the offscreen screen.
    QCOMPARE(window->size(), size);
    QVERIFY(list->isColumnHidden(2));
    QVERIFY(!child<QAction>(window, "actionToggleInvoiceDateColumn")->isChecked());
    QVERIFY(!rows->isColumnHidden(7));
    QVERIFY(child<QAction>(window, "actionToggleVatRateColumn")->isChecked());
    QCOMPARE(rows->columnWidth(1), 222);
    QCOMPARE(child<QTableView>(window, "paymentTableView")->columnWidth(2), 77);
    // The width set for list column 4 does not come back, unlike the rows table's column 1 and the
    // payments table's column 2.
    QVERIFY(list->columnWidth(4) != 333);
    QVERIFY(!child<QDockWidget>(window, "paymentDockWidget")->isVisible());
    QVERIFY(!child<QAction>(window, "actionShowPayments")->isChecked());
    // Shown again, the date column gets width 100, not the 0 stored for it while hidden.
    child<QAction>(window, "actionToggleInvoiceDateColumn")->setChecked(true);
    QCOMPARE(list->columnWidth(2), 100);
}

// Three cases: with nothing changed the close must leave the file alone; a resized column or a
// newly shown one must make it rewrite the file.
void TestMainWindowState::closeWritesOnlyChangedLayout_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("written");
    QTest::newRow("nothing changed") << QString() << false;
    QTest::newRow("column resized") << QStringLiteral("resize") << true;
    QTest::newRow("column shown") << QStringLiteral("show") << true;
}

void TestMainWindowState::closeWritesOnlyChangedLayout()
{
    QFETCH(QString, change);
    QFETCH(bool, written);
    WindowFixture fixture;
    QVERIFY(openCompany(fixture, QStringLiteral("sqlite")));
    // The first start stores the layout. The window is larger than the
    // offscreen screen: the second start's restore moves it down to leave
    // room for a title bar, and stores that once. From then on a start
    // restores the layout as it was stored.
    for (int start = 0; start < 2; ++start) {
        if (start > 0)
            QVERIFY(fixture.reopen());
        fixture.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window()));
        QVERIFY(fixture.window()->close());
        // The event loop gets its turn, as in the program, for any write
        // the settings object would leave for later.
        QCoreApplication::processEvents();
    }
    // The file's state after the second start is the baseline; the third start's close is compared
    // against it.
    const QString fileName = fixture.company()->settingsFileName();
    const FileState before = FileState::of(fileName);
    QVERIFY(before.exists);

    QVERIFY(fixture.reopen());
    MainWindow *window = fixture.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *rows = child<QTableView>(window, "invoiceItemTableView");
    // An empty change makes neither edit.
    if (change == QLatin1String("resize"))
        rows->setColumnWidth(1, 222);
    else if (change == QLatin1String("show"))
        child<QAction>(window, "actionToggleVatRateColumn")->trigger();
    QVERIFY(window->close());
    QCoreApplication::processEvents();
    // A difference from the baseline must appear exactly when the row expects a write.
    QCOMPARE(FileState::of(fileName) != before, written);
    if (!written)
        return;
    // What is in the file itself, read from a copy: another settings object
    // on the file would share the program's view of it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString copy = folder.filePath(QStringLiteral("copy.conf"));
    QVERIFY(QFile::copy(fileName, copy));
    // IniFormat reads the copy's text as stored, with no cached view shared with the program.
    QSettings stored(copy, QSettings::IniFormat);
    stored.beginGroup(QStringLiteral("mainWindow/invoiceItemTable"));
    // Nine entries for the rows table. Entry 1 holds 222 when resized, and otherwise 150, its
    // width on every start.
    QCOMPARE(stored.beginReadArray(QStringLiteral("columns")), 9);
    stored.setArrayIndex(1);
    QCOMPARE(stored.value(QStringLiteral("size")).toInt(), change == QLatin1String("resize") ? 222 : 150);
    // The VAT rate column, hidden by default.
    stored.setArrayIndex(7);
    QCOMPARE(stored.value(QStringLiteral("hidden")).toBool(), change != QLatin1String("show"));
    stored.endArray();
    stored.endGroup();
}

void TestMainWindowState::closeStoresEditedInvoice_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestMainWindowState::closeStoresEditedInvoice()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(openCompany(fixture, backend));
    MainWindow *window = fixture.window();
    window->show();
    // Active, not just exposed, so the key click below reaches the window.
    QVERIFY(QTest::qWaitForWindowActive(window));
    // F6 starts editing the invoice; isEditable is checked true further down.
    QTest::keyClick(window, Qt::Key_F6);
    auto *buyerRef = child<QLineEdit>(window, "buyerRefLineEdit");
    buyerRef->setText(QStringLiteral("Tilaus 77"));

    // Another program has taken the invoice table away: the save fails and
    // the window asks; No keeps it open with the edit and writes nothing.
    QVERIFY(fixture.runStatement(QStringLiteral("ALTER TABLE invoice RENAME TO invoice_held")));
    // The save fails on the missing table. The answerer's default No declines to close, so close
    // returns false.
    QVERIFY(!window->close());
    QCOMPARE(m_answerer->messages().size(), 1);
    const ModalAnswerer::Message message = m_answerer->messages().first();
    QVERIFY2(message.text.startsWith(QStringLiteral("Laskun tallentaminen epäonnistui. ")), qPrintable(message.text));
    QVERIFY2(message.text.endsWith(QStringLiteral(". Haluatko sulkea ohjelman kuitenkin?")), qPrintable(message.text));
    QCOMPARE(message.icon, QMessageBox::Critical);
    // The box takes the window's own title.
    QCOMPARE(message.title, window->windowTitle());
    QVERIFY(window->isVisible());
    QCOMPARE(buyerRef->text(), QStringLiteral("Tilaus 77"));
    QVERIFY(window->mainModel()->isEditable());
    QVERIFY(fixture.registry()->isConnected());
    // No geometry was written: a declined close stores nothing of the layout either.
    QVERIFY(!fixture.registry()->appSettings()->contains(QStringLiteral("mainWindow/geometry")));

    // Once the table is back, closing stores the edit.
    m_answerer->clear();
    QVERIFY(fixture.runStatement(QStringLiteral("ALTER TABLE invoice_held RENAME TO invoice")));
    // The statement has already renamed the table back, so this close saves and goes through.
    QVERIFY(window->close());
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    // The connection is closed, and the reopened window reads the buyer reference from the
    // database, so the edit was stored and not just kept in the widget.
    QVERIFY(!fixture.registry()->isConnected());
    QVERIFY(fixture.reopen());
    QCOMPARE(fixture.window()->mainModel()->invoice()->buyerRef, QStringLiteral("Tilaus 77"));
}

// detail is a piece of the database's own error text, which the box shows only as its detailed
// text. reason is the Finnish cause that goes into the message.
void TestMainWindowState::closeWithDatabaseUnavailable_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("detail");
    QTest::newRow("sqlite, another program holds the write lock")
        << "sqlite"
        << "Toinen ohjelma käyttää yrityksen tietokantaa eikä vapauttanut sitä odotettaessa. Yritä hetken kuluttua "
           "uudelleen tai sulje toinen ohjelma"
        << "database is locked";
    QTest::newRow("postgresql, connection lost")
        << "postgresql"
        << "Yhteys tietokantapalvelimeen katkesi. Tarkista verkkoyhteys ja yritä uudelleen; ellei se auta, avaa "
           "yritys uudelleen (Lasku > Valitse yritys)"
        << "terminat";
}

void TestMainWindowState::closeWithDatabaseUnavailable()
{
    QFETCH(QString, backend);
    QFETCH(QString, reason);
    QFETCH(QString, detail);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(openCompany(fixture, backend));
    MainWindow *window = fixture.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F6);
    auto *buyerRef = child<QLineEdit>(window, "buyerRefLineEdit");
    // Typed key by key with focus on the field, so the edit arrives as keyboard input.
    buyerRef->setFocus();
    QTest::keyClicks(buyerRef, QStringLiteral("Tilaus 78"));

    // The window's own connection name, used below to reach its handle.
    const QString connection = fixture.registry()->database()->connectionName();
    const QString otherConnection = QStringLiteral("toinen ohjelma");
    {
        // Declared inside the block, so no QSqlDatabase copy of the other connection is left when
        // removeDatabase runs after it.
        QSqlDatabase other;
        if (backend == QLatin1String("sqlite")) {
            // Another program is in the middle of a write. The window waits
            // 30 seconds for it; the test only a moment.
            QVERIFY(QSqlQuery(QSqlDatabase::database(connection)).exec(QStringLiteral("PRAGMA busy_timeout = 100")));
            other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), otherConnection);
            other.setDatabaseName(fixture.company()->sqliteFileName());
            QVERIFY(other.open());
            // BEGIN IMMEDIATE takes the write lock at once, so the window's save meets a locked
            // database.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
        } else {
            // The server ends the window's connection.
            QSqlQuery query(QSqlDatabase::database(connection));
            // Finds the server process of the window's connection; the fixture's separate
            // statement then ends that process.
            QVERIFY(query.exec(QStringLiteral("SELECT pg_backend_pid()")) && query.next());
            const int pid = query.value(0).toInt();
            // pg_terminate_backend ends the window's connection from the server side, as a lost
            // connection would.
            QVERIFY(fixture.runStatement(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)));
        }

        // One Finnish cause, the database's own text only as the detail; No
        // keeps the window open with the edit.
        QTest::keySequence(window, QKeySequence(Qt::CTRL + Qt::Key_Q));
        // Still visible: the answerer's default No declined the close.
        QVERIFY(window->isVisible());
        QCOMPARE(m_answerer->messages().size(), 1);
        const ModalAnswerer::Message message = m_answerer->messages().first();
        // The message is a fixed start, the row's reason and a fixed question; the database's text
        // is kept out of it.
        QCOMPARE(message.text, QStringLiteral("Laskun tallentaminen epäonnistui. %1. Haluatko sulkea ohjelman "
                                              "kuitenkin?").arg(reason));
        QCOMPARE(message.icon, QMessageBox::Critical);
        QVERIFY2(message.detailedText.contains(detail), qPrintable(message.detailedText));
        QCOMPARE(buyerRef->text(), QStringLiteral("Tilaus 78"));

        // The other program is done, or the server is back: the next close
        // stores the edit.
        if (other.isOpen()) {
            // other is open only on the SQLite row; ROLLBACK releases the write lock.
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("ROLLBACK")));
            other.close();
        }
    }
    // Run after the block has destroyed other.
    QSqlDatabase::removeDatabase(otherConnection);
    m_answerer->clear();
    // Made active again after the box, so the next key sequence reaches the window.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, QKeySequence(Qt::CTRL + Qt::Key_Q));
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    // This time no box, and the window is hidden. On PostgreSQL the save succeeds although the
    // first connection was ended.
    QVERIFY(!window->isVisible());
    QVERIFY(fixture.reopen());
    QCOMPARE(fixture.window()->mainModel()->invoice()->buyerRef, QStringLiteral("Tilaus 78"));
}

QTEST_MAIN(TestMainWindowState)
#include "tst_mainwindowstate.moc"
