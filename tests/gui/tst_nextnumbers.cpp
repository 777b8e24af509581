/*
 * Tests the three places that hand out the next number, one above the highest stored: F7 in the
 * main window for invoices, the add button of the settings dialog's customer tab, and the add
 * button of the company list. Invoices and customers run the shared addRows table on sqlite and
 * PostgreSQL, while companies have their own table. In each table the highest number is either one
 * below the int maximum or the maximum itself. A ModalAnswerer made anew in init answers No to
 * every message box and records its text and icon. The tests compare those records with the exact
 * Finnish message and check that nothing new was stored.
 */
#include "core/customer.h"
#include "core/invoice.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "gui/settings/databasedialog.h"
#include "gui/settings/settingsdialog.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// The largest value an int holds, 2147483647, which is the number the messages name.
const int largest = std::numeric_limits<int>::max();

} // namespace

// The numbers the window gives a new invoice, the settings dialog a new
// customer row and the company list a new company, one above the highest: at the largest number an int
// holds there is none left, and the user is told so instead of being given
// the most negative number.
class TestNextNumbers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newInvoiceAfterHighest_data();
    void newInvoiceAfterHighest();
    void newCustomerRowAfterHighest_data();
    void newCustomerRowAfterHighest();
    void newCompanyAfterHighest_data();
    void newCompanyAfterHighest();

private:
    static void addRows();

    std::unique_ptr<ModalAnswerer> m_answerer;
};

void TestNextNumbers::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestNextNumbers::init()
{
    // Each row gets a fresh answerer, so texts recorded by one row never reach the next.
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestNextNumbers::cleanup()
{
    m_answerer.reset();
}

void TestNextNumbers::addRows()
{
    QTest::addColumn<QString>("backend");
    // The highest number stored, and the message the user is shown (none
    // when a number is given).
    QTest::addColumn<int>("highest");
    QTest::addColumn<QString>("message");
    // Each backend gets its own pair of rows, and the backend name is put in front of each tag so
    // the tags stay unique.
    for (const QString backend : {"sqlite", "postgresql"}) {
        const auto name = [&](const char *what) { return qPrintable(backend + QLatin1Char(' ') + what); };
        QTest::newRow(name("one below the largest")) << backend << largest - 1 << QString();
        // Any non-empty text marks a row where a message is expected; the text itself is never
        // compared. At the maximum, highest + 1 would wrap to the most negative int.
        QTest::newRow(name("the largest")) << backend << largest << QStringLiteral("largest");
    }
}

void TestNextNumbers::newInvoiceAfterHighest_data()
{
    addRows();
}

// F7 (Uusi) after the invoice with the highest number.
void TestNextNumbers::newInvoiceAfterHighest()
{
    QFETCH(QString, backend);
    QFETCH(int, highest);
    QFETCH(QString, message);
    // REQUIRE_POSTGRESQL is reached only for that backend, so the sqlite rows run without it.
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(fixture.open(backend, [&](Query *query) {
        const int customer = TestCompany::addCustomer(query, QStringLiteral("Asiakas A"));
        const QDate today = QDate::currentDate();
        // The one stored invoice carries the highest number. The callback reports success only
        // when addInvoice returned an id of 0 or more.
        return TestCompany::addInvoice(query, highest, customer, today, today, 0, 0) >= 0;
    }));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    window->show();
    // The window must be active for the F7 key click to reach it.
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *number = window->findChild<QSpinBox *>(QStringLiteral("numberSpinBox"));
    QVERIFY(number);
    // The stored invoice is the one shown at start, so the form holds the highest number before F7
    // is pressed.
    QCOMPARE(number->value(), highest);

    QTest::keyClick(window, Qt::Key_F7);

    if (message.isEmpty()) {
        QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
        // For highest = 2147483646 the new invoice gets 2147483647, the last number left.
        QCOMPARE(model->invoice()->number, highest + 1);
        QCOMPARE(number->value(), highest + 1);
        // The new invoice must also be open for editing.
        QVERIFY(model->isEditable());
        return;
    }
    QCOMPARE(m_answerer->texts(),
             QStringList{"Uuden laskun luominen epäonnistui. Uutta laskun numeroa ei voi antaa, koska suurin "
                         "mahdollinen numero 2147483647 on jo käytössä."});
    // A failed invoice is reported with a Critical icon, where the customer and company cases use
    // Information.
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Critical);
    // The stored invoice stays shown, and nothing new is stored.
    QCOMPARE(model->invoice()->number, highest);
    QCOMPARE(number->value(), highest);
    // The database still holds only the first invoice.
    QCOMPARE(fixture.storedInvoiceNumbers(), QList<int>{highest});
}

void TestNextNumbers::newCustomerRowAfterHighest_data()
{
    addRows();
}

// The add button of the customer tab, pressed by keyboard, after the
// customer with the highest number.
void TestNextNumbers::newCustomerRowAfterHighest()
{
    QFETCH(QString, backend);
    QFETCH(int, highest);
    QFETCH(QString, message);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    TestCompany company(backend);
    Registry registry;
    MainModel mainModel(&registry);
    // The company is opened first, so the registry has a database to save the customer in.
    QVERIFY(company.open(&registry, &mainModel));
    {
        std::unique_ptr<Query> query(registry.database()->query());
        Customer customer;
        customer.number = highest;
        customer.name = QStringLiteral("Viimeinen Oy");
        QVERIFY2(query->saveCustomer(&customer), qPrintable(query->lastError()));
        // Refetching fills the registry's customer list, which the dialog's table shows as its
        // single row.
        QVERIFY(registry.fetchCustomers(query.get()));
    }

    SettingsDialog dialog(&registry);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.setCurrentTab(SettingsDialog::CustomersTab);
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("customerTableView"));
    auto *add = dialog.findChild<QPushButton *>(QStringLiteral("addCustomerPushButton"));
    QVERIFY(table && add);
    QCOMPARE(table->model()->rowCount(), 1);
    // The button is given focus and pressed with Space, as a keyboard user would press it.
    add->setFocus(Qt::TabFocusReason);
    QTest::keyClick(add, Qt::Key_Space);

    if (message.isEmpty()) {
        QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
        QCOMPARE(table->model()->rowCount(), 2);
        // The new row opens an editor that takes the focus; the name is typed there and Return
        // commits it.
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && dialog.isAncestorOf(editor));
        QTest::keyClicks(editor, QStringLiteral("Uusi Oy"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor hands its text over after the key has been handled.
        QCoreApplication::processEvents();
    } else {
        // In this case no row is added and the message is shown instead.
        QCOMPARE(m_answerer->texts(),
                 QStringList{"Uutta asiakasnumeroa ei voi antaa, koska suurin mahdollinen numero 2147483647 on "
                             "jo käytössä."});
        QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Information);
        QCOMPARE(table->model()->rowCount(), 1);
    }
    // Both branches accept the dialog, so the case with no number also checks that accepting
    // writes nothing.
    dialog.acceptChanges();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // What the database holds afterwards.
    QList<int> numbers;
    {
        std::unique_ptr<Query> query(registry.database()->query());
        QVERIFY(query->fetchCustomers());
        Customer customer;
        while (query->next()) {
            query->customer(&customer);
            numbers << customer.number;
        }
    }
    // The order in which customers are fetched is not relied on; sorting makes the comparison
    // independent of it.
    std::sort(numbers.begin(), numbers.end());
    if (message.isEmpty())
        QCOMPARE(numbers, (QList<int>{highest, highest + 1}));
    else
        QCOMPARE(numbers, QList<int>{highest});
}

void TestNextNumbers::newCompanyAfterHighest_data()
{
    // numberLeft tells whether a new company number can still be given.
    QTest::addColumn<int>("highest");
    QTest::addColumn<bool>("numberLeft");
    QTest::newRow("one below the largest") << largest - 1 << true;
    QTest::newRow("the largest") << largest << false;
}

// The company list's add button, pressed by keyboard, after the company
// with the highest number.
void TestNextNumbers::newCompanyAfterHighest()
{
    QFETCH(int, highest);
    QFETCH(bool, numberLeft);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Registry registry;
    // The registry's settings file lives in the temporary folder, away from the user's own
    // settings.
    registry.loadSettings(folder.filePath(QStringLiteral("norvela.conf")));
    QSettings *settings = registry.appSettings();
    settings->beginGroup(QStringLiteral("databases"));
    // The list shows "Aaa Oy" first: the highest number is not the one in
    // the form, whose number field stops at 99 999.
    settings->beginWriteArray(QStringLiteral("settings"), 2);
    settings->setArrayIndex(0);
    // Zzz Oy holds the highest number, at array index 0.
    settings->setValue(QStringLiteral("number"), highest);
    settings->setValue(QStringLiteral("name"), QStringLiteral("Zzz Oy"));
    settings->setValue(QStringLiteral("filename"), folder.filePath(QStringLiteral("z.sqlite")));
    settings->setArrayIndex(1);
    settings->setValue(QStringLiteral("number"), 1);
    settings->setValue(QStringLiteral("name"), QStringLiteral("Aaa Oy"));
    settings->setValue(QStringLiteral("filename"), folder.filePath(QStringLiteral("a.sqlite")));
    settings->endArray();
    settings->endGroup();
    // sync writes both entries out to the file before the dialog is made.
    settings->sync();

    DatabaseDialog dialog(&registry);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("tableView"));
    auto *add = dialog.findChild<QPushButton *>(QStringLiteral("addPushButton"));
    QVERIFY(table && add);
    // Both stored companies are listed before the button is pressed.
    QCOMPARE(table->model()->rowCount(), 2);
    add->setFocus(Qt::TabFocusReason);
    QTest::keyClick(add, Qt::Key_Space);

    if (numberLeft) {
        QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
        // A third row means a number was given and no message box appeared.
        QCOMPARE(table->model()->rowCount(), 3);
        return;
    }
    QCOMPARE(m_answerer->texts(),
             QStringList{"Uutta yrityksen numeroa ei voi antaa, koska suurin mahdollinen numero 2147483647 on jo "
                         "käytössä."});
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Information);
    // The list keeps its two rows when no number is left.
    QCOMPARE(table->model()->rowCount(), 2);
}

QTEST_MAIN(TestNextNumbers)
#include "tst_nextnumbers.moc"
