/*
 * Drives the main window over a company on sqlite, and on postgresql where REQUIRE_POSTGRESQL lets
 * the row run, by pressing its keys and triggering its actions. Each test then compares the form,
 * the invoice list and the stored rows. Most tests seed through open(), which stores two customers
 * and up to four invoices whose dates, customers and balances depend on their number; the others
 * pass their own seed to WindowFixture::open. shownNumbers and selectedNumbers read the list view
 * through its current model, so sorting and selection appear as the user sees them.
 * fixture.storedInvoiceNumbers and storedInterest read the database directly. A ModalAnswerer made
 * per test function answers message boxes and runs handlers queued before the key that opens a
 * dialog.
 */
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/mainwindow.h"
#include "tests/gui/support/modalanswerer.h"
#include "tests/gui/support/storedsearches.h"
#include "tests/gui/support/testcompany.h"
#include "tests/gui/support/windowfixture.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include <memory>

// The main window's commands that replace the current invoice, on a real
// company database: removal and the neighbour shown afterwards, clicks on
// the invoice list, moving through it, the quick searches and copying.
class TestMainWindowInvoices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void removalShowsNeighbour_data();
    void removalShowsNeighbour();
    void listClickAndNavigation_data();
    void listClickAndNavigation();
    void quickSearches_data();
    void quickSearches();
    void quickSearchKeepsOtherProgramsSearches();
    void copyKeepsRowsAndTerms_data();
    void copyKeepsRowsAndTerms();
    void editModeWithoutEditStoresNothingNew_data();
    void editModeWithoutEditStoresNothingNew();
    void numberOutsideRangeRefused_data();
    void numberOutsideRangeRefused();
    void newNumberPastRangeRefused_data();
    void newNumberPastRangeRefused();
    void interestTypedWithinFieldRange_data();
    void interestTypedWithinFieldRange();
    void storedInterestOutsideFieldRangeKept_data();
    void storedInterestOutsideFieldRangeKept();
    void searchWithoutResultKeepsInvoice_data();
    void searchWithoutResultKeepsInvoice();

private:
    // Four invoices for two customers; see seed().
    bool open(WindowFixture &fixture, const QString &backend, int invoiceCount);
    // Adds only the backend column; each data function adds its own further columns and its rows.
    static void addBackends();
    template<typename T>
    static T *child(QWidget *window, const char *name)
    {
        // Searches all descendants, not only direct children, by object name.
        return window->findChild<T *>(QLatin1String(name));
    }
    // The invoice numbers in the order the list shows them.
    static QList<int> shownNumbers(MainWindow *window);
    // The numbers of the selected rows of the invoice list.
    static QList<int> selectedNumbers(MainWindow *window);
    // Clears the focused field and types the text into it.
    static void retype(QWidget *field, const QString &text);
    // Asiakas A's invoice 1, dated today, with the interest on arrears given
    // (hundredths of a percent); its id, -1 on failure.
    static int addInvoiceWithInterest(Query *query, int interest);
    // The stored invoice's interest on arrears (hundredths of a percent) and
    // its seller's reference.
    static bool storedInterest(WindowFixture &fixture, int invoiceId, int *interest, QString *sellerRef);

    std::unique_ptr<ModalAnswerer> m_answerer;
    // Written by the seed lambdas inside fixture.open, so they hold the ids of the company opened
    // last; quickSearchKeepsOtherProgramsSearches needs m_customerB afterwards.
    int m_customerA = -1;
    int m_customerB = -1;
};

void TestMainWindowInvoices::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestMainWindowInvoices::init()
{
    m_answerer = std::make_unique<ModalAnswerer>(QMessageBox::No);
}

void TestMainWindowInvoices::cleanup()
{
    m_answerer.reset();
}

void TestMainWindowInvoices::addBackends()
{
    QTest::addColumn<QString>("backend");
}

bool TestMainWindowInvoices::open(WindowFixture &fixture, const QString &backend, int invoiceCount)
{
    // Invoice n: dated 10·n days back (so later numbers are older), due 14
    // days after; customers alternate A, B; the balance of the odd numbers
    // is paid. Number 3 is dated today when there are at least three.
    const QDate today = QDate::currentDate();
    return fixture.open(backend, [&](Query *query) {
        m_customerA = TestCompany::addCustomer(query, QStringLiteral("Asiakas A"));
        m_customerB = TestCompany::addCustomer(query, QStringLiteral("Asiakas B"));
        for (int number = 1; number <= invoiceCount; ++number) {
            // With four invoices: 1 is dated 10 days back, 2 is 20 days back, 3 today and 4 is 40
            // days back.
            const QDate date = number == 3 ? today : today.addDays(-10 * number);
            const int customer = number % 2 == 1 ? m_customerA : m_customerB;
            const int total = 10000 * number;
            // Numbers 2 and 4 keep their whole total as balance, 20000 and 40000; 1 and 3 are
            // paid.
            const int balance = number % 2 == 1 ? 0 : total;
            if (TestCompany::addInvoice(query, number, customer, date, date.addDays(14), total, balance) < 0)
                return false;
        }
        return m_customerA >= 0 && m_customerB >= 0;
    });
}

QList<int> TestMainWindowInvoices::shownNumbers(MainWindow *window)
{
    // Column 0 holds the number, and the model is the view's own, so a sort on the view changes
    // the order read here.
    const QAbstractItemModel *model = child<QTableView>(window, "invoiceTableView")->model();
    QList<int> numbers;
    for (int row = 0; row < model->rowCount(); ++row)
        numbers << model->index(row, 0).data().toInt();
    return numbers;
}

QList<int> TestMainWindowInvoices::selectedNumbers(MainWindow *window)
{
    const QTableView *view = child<QTableView>(window, "invoiceTableView");
    QList<int> numbers;
    // selectedRows gives the column 0 index of each fully selected row.
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
        numbers << index.data().toInt();
    return numbers;
}

void TestMainWindowInvoices::retype(QWidget *field, const QString &text)
{
    field->setFocus();
    // Ctrl+A selects the whole content first, so the typed text replaces it instead of being added
    // to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

int TestMainWindowInvoices::addInvoiceWithInterest(Query *query, int interest)
{
    Invoice invoice;
    invoice.clear();
    invoice.number = 1;
    // The customer is made here too, so the caller's seed needs nothing else.
    invoice.customerId = TestCompany::addCustomer(query, QStringLiteral("Asiakas A"));
    invoice.date = QDate::currentDate();
    invoice.dueDate = invoice.date;
    for (QString *text : {&invoice.paymentTerms, &invoice.delivery, &invoice.buyerRef, &invoice.sellerRef,
                          &invoice.referenceNumber})
        *text = QStringLiteral("");
    invoice.interestOnArrears = interest;
    // Short circuit: saveInvoice is not called when the customer could not be stored.
    return invoice.customerId >= 0 && query->saveInvoice(&invoice) ? invoice.id : -1;
}

bool TestMainWindowInvoices::storedInterest(WindowFixture &fixture, int invoiceId, int *interest, QString *sellerRef)
{
    const std::unique_ptr<Query> query(fixture.registry()->database()->query());
    // Reads the row as stored, not the window's copy of the invoice.
    if (!query->fetchInvoiceDetails(invoiceId) || !query->next())
        return false;
    Invoice invoice;
    query->invoiceDetails(&invoice);
    *interest = invoice.interestOnArrears;
    *sellerRef = invoice.sellerRef;
    return true;
}

void TestMainWindowInvoices::removalShowsNeighbour_data()
{
    addBackends();
    QTest::addColumn<int>("invoiceCount");
    // -1: a new invoice made by F7, not in the list.
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<bool>("asked");
    // 0: a new invoice in the form.
    QTest::addColumn<int>("shownNumber");
    QTest::addColumn<QList<int>>("storedNumbers");
    for (const QString backend : {"sqlite", "postgresql"}) {
        const auto name = [&](const char *text) { return qPrintable(backend + QLatin1Char(' ') + text); };
        // Removing the first invoice shows the next one, 2.
        QTest::newRow(name("first")) << backend << 4 << 0 << true << 2 << QList<int>{2, 3, 4};
        // Removing a later one shows the one before it: taking 3 from index 2 shows 2, and taking
        // the last, 4, shows 3.
        QTest::newRow(name("middle")) << backend << 4 << 2 << true << 2 << QList<int>{1, 2, 4};
        QTest::newRow(name("last")) << backend << 4 << 3 << true << 3 << QList<int>{1, 2, 3};
        // Once the only invoice is gone, the form holds a new invoice.
        QTest::newRow(name("only")) << backend << 1 << 0 << true << 0 << QList<int>{};
        // F7's unsaved invoice goes without a question, nothing is removed, and the form returns
        // to the last invoice, 4.
        QTest::newRow(name("new and empty")) << backend << 4 << -1 << false << 4 << QList<int>{1, 2, 3, 4};
    }
}

void TestMainWindowInvoices::removalShowsNeighbour()
{
    QFETCH(QString, backend);
    QFETCH(int, invoiceCount);
    QFETCH(int, startIndex);
    QFETCH(bool, asked);
    QFETCH(int, shownNumber);
    QFETCH(QList<int>, storedNumbers);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(open(fixture, backend, invoiceCount));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // startIndex counts list rows from 0; -1 makes a new invoice with F7 instead.
    if (startIndex >= 0)
        QVERIFY(window->goToInvoice(startIndex));
    else
        QTest::keyClick(window, Qt::Key_F7);
    // Read before the removal, for the expected question text.
    const int removedNumber = model->invoice()->number;

    // Yes confirms the question; when no question comes, it stays unused.
    m_answerer->queueAnswer(QMessageBox::Yes);
    child<QAction>(window, "actionRemove")->trigger();
    if (asked) {
        QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("Haluatko varmasti poistaa laskun %1?").arg(removedNumber)});
        QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Question);
    } else {
        QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    }
    // The stored numbers and the list shown must agree, in number order.
    QCOMPARE(fixture.storedInvoiceNumbers(), storedNumbers);
    QCOMPARE(shownNumbers(window), storedNumbers);
    if (shownNumber == 0) {
        // With nothing left, the form holds a new invoice: no id, number 1, and editable.
        QCOMPARE(model->invoice()->id, -1);
        QCOMPARE(model->invoice()->number, 1);
        QVERIFY(model->isEditable());
    } else {
        QCOMPARE(model->invoice()->number, shownNumber);
        // The shown invoice's row is the only one selected.
        QCOMPARE(selectedNumbers(window), QList<int>{shownNumber});
    }
}

void TestMainWindowInvoices::listClickAndNavigation_data()
{
    addBackends();
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestMainWindowInvoices::listClickAndNavigation()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(open(fixture, backend, 4));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    auto *list = child<QTableView>(window, "invoiceTableView");
    auto *position = child<QLabel>(window, "positionLabel");
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The list starts in number order, with the form on the last invoice, 4.
    QCOMPARE(shownNumbers(window), (QList<int>{1, 2, 3, 4}));
    QCOMPARE(model->invoice()->number, 4);

    // The keys walk the list in the order shown.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, int expected) {
        QTest::keyClick(window, key, modifiers);
        QCOMPARE(model->invoice()->number, expected);
        QCOMPARE(selectedNumbers(window), QList<int>{expected});
        QCOMPARE(position->text(), QStringLiteral("Lasku %1 / 4").arg(expected));
    };
    // Ctrl+PageUp jumps to the first invoice; PageUp there stays on 1, and PageDown on the last
    // stays on 4.
    press(Qt::Key_PageUp, Qt::ControlModifier, 1);
    press(Qt::Key_PageUp, Qt::NoModifier, 1);
    press(Qt::Key_PageDown, Qt::NoModifier, 2);
    press(Qt::Key_PageDown, Qt::NoModifier, 3);
    press(Qt::Key_PageDown, Qt::NoModifier, 4);
    press(Qt::Key_PageDown, Qt::NoModifier, 4);
    press(Qt::Key_PageUp, Qt::NoModifier, 3);
    press(Qt::Key_PageDown, Qt::ControlModifier, 4);

    // From a new invoice, not in the list: next is the first, previous the last.
    QTest::keyClick(window, Qt::Key_F7);
    // The new invoice has no index in the list, and the position text is empty.
    QCOMPARE(model->invoiceIndex(), -1);
    QCOMPARE(position->text(), QString());
    // From there PageDown gives the first invoice, 1; after another F7, PageUp gives the last, 4.
    press(Qt::Key_PageDown, Qt::NoModifier, 1);
    QTest::keyClick(window, Qt::Key_F7);
    press(Qt::Key_PageUp, Qt::NoModifier, 4);

    // Sorted by date (number 4 is the oldest), a click opens the invoice of
    // the row clicked, and moving highlights the row that shows the invoice.
    list->sortByColumn(2, Qt::AscendingOrder);
    QCOMPARE(shownNumbers(window), (QList<int>{4, 2, 1, 3}));
    const QModelIndex row1 = list->model()->index(1, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(row1).center());
    QCOMPARE(model->invoice()->number, 2);
    QCOMPARE(position->text(), QStringLiteral("Lasku 2 / 4"));
    // PageUp moves from 2 to 1 as in number order, and the selection follows to the view row that
    // shows 1, row 2 of the sorted list.
    QTest::keyClick(window, Qt::Key_PageUp);
    QCOMPARE(model->invoice()->number, 1);
    QCOMPARE(list->selectionModel()->selectedRows(), QModelIndexList{list->model()->index(2, 0)});
    // Column 1 of row 3: a click on any cell of a row opens that row's invoice, here 3.
    const QModelIndex row3 = list->model()->index(3, 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(row3).center());
    QCOMPARE(model->invoice()->number, 3);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
}

void TestMainWindowInvoices::quickSearches_data()
{
    addBackends();
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<int>>("expected");
    // Their order gives each action its index, and index n is pressed as Ctrl plus digit n+1.
    const QStringList actions{"actionRecent", "actionDue", "actionOpen", "actionCurrentDate",
                              "actionSelectedCustomer"};
    for (const QString backend : {"sqlite", "postgresql"}) {
        const auto name = [&](int index) { return qPrintable(backend + QLatin1Char(' ') + actions.at(index)); };
        // Dates: 1 is 10 days old (due in 4 days), 2 is 20 days old, 3 is
        // today's, 4 is 40 days old. Open: 2 and 4. The window starts on 4,
        // a customer B invoice (2 and 4).
        QTest::newRow(name(0)) << backend << 0 << QList<int>{1, 2, 3, 4};
        // Due gives 1 and 3, the two whose due date has not passed: 1 is due in 4 days and 3 in
        // 14, while 2 and 4 are past due.
        QTest::newRow(name(1)) << backend << 1 << QList<int>{1, 3};
        // Open gives 2 and 4, the invoices with a balance left.
        QTest::newRow(name(2)) << backend << 2 << QList<int>{2, 4};
        QTest::newRow(name(3)) << backend << 3 << QList<int>{3};
        // Selected customer gives Asiakas B's invoices 2 and 4, because the window starts on 4.
        QTest::newRow(name(4)) << backend << 4 << QList<int>{2, 4};
    }
}

void TestMainWindowInvoices::quickSearches()
{
    QFETCH(QString, backend);
    QFETCH(int, index);
    QFETCH(QList<int>, expected);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(open(fixture, backend, 4));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const QList<QAction *> actions{child<QAction>(window, "actionRecent"), child<QAction>(window, "actionDue"),
                                   child<QAction>(window, "actionOpen"), child<QAction>(window, "actionCurrentDate"),
                                   child<QAction>(window, "actionSelectedCustomer")};
    for (QAction *action : actions)
        QVERIFY(action->isEnabled());

    // Qt::Key_1 to Qt::Key_5 are consecutive codes, so adding index gives Ctrl+1 to Ctrl+5.
    QTest::keyClick(window, Qt::Key(Qt::Key_1 + index), Qt::ControlModifier);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    QCOMPARE(model->currentQuickSearch(), index);
    QCOMPARE(shownNumbers(window), expected);
    // Only the chosen search's action is checked.
    for (int i = 0; i < actions.size(); ++i)
        QCOMPARE(actions.at(i)->isChecked(), i == index);
    // Out of edit mode the window moves to the last invoice of the new list.
    QCOMPARE(model->invoice()->number, expected.last());
    QCOMPARE(selectedNumbers(window), QList<int>{expected.last()});

    // The same key again keeps its check mark (the action is checkable).
    QTest::keyClick(window, Qt::Key(Qt::Key_1 + index), Qt::ControlModifier);
    QVERIFY(actions.at(index)->isChecked());

    // In edit mode the edited invoice stays in the form.
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(model->isEditable());
    const int edited = model->invoice()->number;
    // Ctrl+1 while editing: the list shows all four, yet the form keeps the edited invoice, and
    // the position text follows that invoice's index in the new list.
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(shownNumbers(window), (QList<int>{1, 2, 3, 4}));
    QCOMPARE(model->invoice()->number, edited);
    QCOMPARE(child<QLabel>(window, "positionLabel")->text(),
             QStringLiteral("Lasku %1 / 4").arg(model->invoiceIndex() + 1));
}

// Another program, with company 2 open, writes its searches into the same
// settings file between the user's quick searches here: the settings file
// written anew and renamed into place. The window's company keeps the
// search chosen last, whole and first, and the other companies' entries
// stay as the file holds them.
void TestMainWindowInvoices::quickSearchKeepsOtherProgramsSearches()
{
    using StoredSearches::Entry;
    WindowFixture fixture;
    QVERIFY(open(fixture, QStringLiteral("sqlite"), 4));
    MainWindow *window = fixture.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const QString file = fixture.company()->settingsFileName();
    // Reads the file and turns its entries into text, so both contents and order can be compared
    // whole.
    const auto stored = [&file]() { return StoredSearches::text(StoredSearches::read(file)); };
    // Writes the file as the other program does after choosing entry, on top of what the file
    // holds at that moment.
    const auto otherChooses = [&file](const Entry &entry) {
        return StoredSearches::writeAsOtherProgram(file, StoredSearches::chosen(StoredSearches::read(file), entry));
    };

    // An entry is a list of key-value pairs, with number naming the company; this one is a full
    // criteria search for company 2.
    const Entry criteria{{"number", "2"},       {"date1", "2024-01-01"}, {"date2", "2024-01-31"},
                         {"customerId", "7"},   {"text", "Toinen"},      {"type", "1"},
                         {"balance", "1"}};
    const Entry third{{"number", "3"}, {"quickSearch", "1"}};
    // Before the first key, the file holds company 2's criteria search and company 3's quick
    // search 1, in that order.
    QVERIFY(StoredSearches::writeAsOtherProgram(file, StoredSearches::chosen({third}, criteria)));
    // Avoimet.
    QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(window->mainModel()->currentQuickSearch(), 2);
    // Company 1's choice, quick search 2, goes first, and the two other entries stay as written.
    QCOMPARE(stored(), StoredSearches::text({{{"number", "1"}, {"quickSearch", "2"}}, criteria, third}));

    const Entry otherRecent{{"number", "2"}, {"quickSearch", "0"}};
    // Company 2 now switches to quick search 0 behind the window's back.
    QVERIFY(otherChooses(otherRecent));
    // The selected invoice's customer (invoice 4's, Asiakas B), kept as
    // criteria.
    QTest::keyClick(window, Qt::Key_5, Qt::ControlModifier);
    QCOMPARE(window->mainModel()->currentQuickSearch(), 4);
    const Entry customer{{"number", "1"}, {"customerId", QString::number(m_customerB)}};
    // Ctrl+5 is stored as criteria holding the customer id, not as a quick search number, and
    // company 2's newest entry survives.
    QCOMPARE(stored(), StoredSearches::text({customer, otherRecent, third}));

    QVERIFY(otherChooses(criteria));
    // Viimeisimmät.
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(window->mainModel()->currentQuickSearch(), 0);
    // Back to quick search 0 for company 1, while company 2's criteria search, written last by the
    // other program, is kept.
    QCOMPARE(stored(), StoredSearches::text({{{"number", "1"}, {"quickSearch", "0"}}, criteria, third}));
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
}

void TestMainWindowInvoices::copyKeepsRowsAndTerms_data()
{
    listClickAndNavigation_data();
}

void TestMainWindowInvoices::copyKeepsRowsAndTerms()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    // One invoice, number 5, with terms, references, an 8,00 % rate stored as 800, a negative
    // total and three properties, plus two rows.
    QVERIFY(fixture.open(backend, [&](Query *query) {
        m_customerA = TestCompany::addCustomer(query, QStringLiteral("Asiakas A"));
        Invoice invoice;
        invoice.clear();
        invoice.number = 5;
        invoice.customerId = m_customerA;
        invoice.date = QDate(2024, 1, 10);
        invoice.dueDate = QDate(2024, 1, 24);
        invoice.paymentTerms = QStringLiteral("14 pv netto");
        invoice.delivery = QStringLiteral("Nouto");
        invoice.buyerRef = QStringLiteral("Tilaus 9");
        invoice.sellerRef = QStringLiteral("Myyjä");
        invoice.interestOnArrears = 800;
        invoice.referenceNumber = QStringLiteral("");
        // A credit: total and balance are negative, and the form shows the total as 25,00 with a
        // minus sign.
        invoice.totalAmount = -2500;
        invoice.balance = -2500;
        invoice.setProperty(QStringLiteral("v"), QStringLiteral("1"));
        invoice.setProperty(QStringLiteral("t1"), QStringLiteral("Huomautus"));
        invoice.setProperty(QStringLiteral("attributes/Projekti"), QStringLiteral("P-7"));
        if (!query->saveInvoice(&invoice))
            return false;
        // One positive and one negative quantity; the copy must keep both, in this order.
        const QList<std::pair<QString, long long>> rows{{QStringLiteral("Työ"), 20000},
                                                       {QStringLiteral("Hyvitys"), -40000}};
        for (const auto &[text, quantity] : rows) {
            InvoiceItem item;
            item.invoiceId = invoice.id;
            item.productNumber = QStringLiteral("1");
            item.productName = QStringLiteral("Tuote");
            item.text = text;
            item.unitCode = QStringLiteral("h");
            item.quantity = quantity;
            item.setAmountVatIncluded(125000);
            item.vatRate = 0;
            if (!query->saveInvoiceItem(&item))
                return false;
        }
        return true;
    }));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));

    // The copy asks for the buyer again: the picker is cancelled here.
    QString search;
    // The copy opens the customer picker; the handler records the picker's class and its search
    // text, then cancels it.
    m_answerer->queueHandler([&search](QWidget *modal) {
        auto *field = modal->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"));
        search = QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(':')
                 + (field ? field->text() : QString());
        static_cast<QDialog *>(modal)->reject();
    });
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // The picker is a CustomerDialog prefilled with the source invoice's customer name.
    QCOMPARE(search, QStringLiteral("CustomerDialog:Asiakas A"));
    // Offscreen, the closed picker leaves no window active.
    QTest::qWait(50);
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The copy is new and unsaved, numbered after 5, and without a buyer because the picker was
    // cancelled.
    const Invoice *copy = model->invoice();
    QCOMPARE(copy->id, -1);
    QCOMPARE(copy->number, 6);
    QCOMPARE(copy->customerId, -1);
    QCOMPARE(copy->date, QDate::currentDate());
    // Dated today and due 14 days later, the same gap as between the source's date and due date.
    QCOMPARE(copy->dueDate, QDate::currentDate().addDays(14));
    QCOMPARE(copy->paymentTerms, QStringLiteral("14 pv netto"));
    QCOMPARE(copy->delivery, QStringLiteral("Nouto"));
    QCOMPARE(copy->buyerRef, QStringLiteral("Tilaus 9"));
    QCOMPARE(copy->sellerRef, QStringLiteral("Myyjä"));
    QCOMPARE(copy->interestOnArrears, 800);
    QCOMPARE(copy->property(QStringLiteral("v")).toString(), QStringLiteral("1"));
    QCOMPARE(copy->property(QStringLiteral("attributes/Projekti")).toString(), QStringLiteral("P-7"));
    // t1 is the one property not carried over; v and the custom attribute are.
    QVERIFY(!copy->property(QStringLiteral("t1")).isValid());
    QCOMPARE(model->invoiceItemTableModel()->rowCount(), 2);
    QCOMPARE(copy->totalAmount, -2500);
    // The label uses the Unicode minus sign U+2212, not an ASCII hyphen.
    QCOMPARE(child<QLabel>(window, "totalAmountLabel")->text(), QStringLiteral("\u221225,00"));

    // With a buyer, the copy and both rows are stored together.
    window->setCustomer(m_customerA);
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    QCOMPARE(fixture.storedInvoiceNumbers(), (QList<int>{5, 6}));
    const std::unique_ptr<Query> query(fixture.registry()->database()->query());
    // The saved copy's rows, read in the order the query returns them.
    QVERIFY(query->fetchInvoiceItems(model->invoice()->id));
    QStringList texts;
    QList<long long> quantities;
    while (query->next()) {
        InvoiceItem item;
        query->invoiceItem(&item);
        texts << item.text;
        quantities << item.quantity;
    }
    QCOMPARE(texts, (QStringList{"Työ", "Hyvitys"}));
    QCOMPARE(quantities, (QList<long long>{20000, -40000}));
}

void TestMainWindowInvoices::editModeWithoutEditStoresNothingNew_data()
{
    listClickAndNavigation_data();
}

void TestMainWindowInvoices::editModeWithoutEditStoresNothingNew()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    // Values norvela-cli stores but the form cannot show as they are: a
    // number beyond 999 999 999, a rate above 99,99 %, untrimmed texts and
    // a type outside the list.
    Invoice stored;
    WindowFixture fixture;
    QVERIFY(fixture.open(backend, [&](Query *query) {
        stored.clear();
        // 2 000 000 000 fits in an int but lies past the range a user may type.
        stored.number = 2000000000;
        stored.customerId = TestCompany::addCustomer(query, QStringLiteral("Asiakas A"));
        // 7 lies outside the form's list of types.
        stored.type = 7;
        stored.date = QDate(2024, 2, 1);
        stored.dueDate = QDate(2024, 2, 20);
        stored.paymentTerms = QStringLiteral(" 14 pv ");
        stored.delivery = QStringLiteral("");
        stored.buyerRef = QStringLiteral("Tilaus ");
        stored.sellerRef = QStringLiteral("");
        // 15050 is 150,50 %, above the 99,99 % the field can show.
        stored.interestOnArrears = 15050;
        stored.referenceNumber = QStringLiteral("1232");
        return query->saveInvoice(&stored);
    }));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(child<QSpinBox>(window, "numberSpinBox")->value(), 2000000000);
    // The rate field shows 0-99,99 %.
    QCOMPARE(child<QDoubleSpinBox>(window, "interestPercentSpinBox")->value(), 99.99);

    // Entering and leaving edit mode without touching a field must write back none of the clamped
    // or trimmed values the form shows.
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(model->isEditable());
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    const std::unique_ptr<Query> query(fixture.registry()->database()->query());
    QVERIFY(query->fetchInvoiceDetails(stored.id));
    QVERIFY(query->next());
    Invoice after;
    query->invoiceDetails(&after);
    QCOMPARE(after.number, stored.number);
    QCOMPARE(after.type, stored.type);
    QCOMPARE(after.date, stored.date);
    QCOMPARE(after.dueDate, stored.dueDate);
    QCOMPARE(after.paymentTerms, stored.paymentTerms);
    QCOMPARE(after.buyerRef, stored.buyerRef);
    QCOMPARE(after.interestOnArrears, stored.interestOnArrears);
    QCOMPARE(after.referenceNumber, stored.referenceNumber);

    // An edit of one field writes that field alone.
    QTest::keyClick(window, Qt::Key_F6);
    // The stored seller's reference comes back trimmed, while the untouched untrimmed terms and
    // the odd type stay as stored.
    child<QLineEdit>(window, "sellerRefLineEdit")->setText(QStringLiteral(" Myyjä "));
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(query->fetchInvoiceDetails(stored.id));
    QVERIFY(query->next());
    query->invoiceDetails(&after);
    QCOMPARE(after.sellerRef, QStringLiteral("Myyjä"));
    QCOMPARE(after.paymentTerms, stored.paymentTerms);
    QCOMPARE(after.type, stored.type);
}


void TestMainWindowInvoices::numberOutsideRangeRefused_data()
{
    addBackends();
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    for (const QString backend : {"sqlite", "postgresql"}) {
        const auto name = [&](const char *what) { return qPrintable(backend + QLatin1Char(' ') + what); };
        // Zero, a negative number and 1 000 000 000 are refused; 1 and 999 999 999 are the two
        // ends that pass.
        QTest::newRow(name("zero")) << backend << "0" << false;
        QTest::newRow(name("negative")) << backend << "-5" << false;
        QTest::newRow(name("above the range")) << backend << "1000000000" << false;
        QTest::newRow(name("highest")) << backend << "999999999" << true;
        QTest::newRow(name("lowest")) << backend << "1" << true;
    }
}

// The number field shows whatever number is stored, but a number typed in
// must lie in 1-999 999 999 to be saved.
void TestMainWindowInvoices::numberOutsideRangeRefused()
{
    QFETCH(QString, backend);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    // Stored as number 2, so that every number typed is a change.
    QVERIFY(fixture.open(backend, [&](Query *query) {
        const int customer = TestCompany::addCustomer(query, QStringLiteral("Asiakas A"));
        const QDate today = QDate::currentDate();
        // Totals are 0; only the number matters here.
        return TestCompany::addInvoice(query, 2, customer, today, today, 0, 0) >= 0;
    }));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(model->isEditable());
    auto *number = child<QSpinBox>(window, "numberSpinBox");
    number->setFocus();
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(number, typed);
    // The spin box itself takes every typed value, so the limit applies only when F6 saves.
    QCOMPARE(number->value(), typed.toInt());
    QTest::keyClick(window, Qt::Key_F6);

    if (accepted) {
        QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
        QVERIFY(!model->isEditable());
        QCOMPARE(fixture.storedInvoiceNumbers(), QList<int>{typed.toInt()});
        return;
    }
    // A refused number gives this information message, keeps edit mode and the typed value, and
    // leaves number 2 stored.
    QCOMPARE(m_answerer->texts(), QStringList{"Laskun numeron on oltava välillä 1–999 999 999."});
    QCOMPARE(m_answerer->messages().first().icon, QMessageBox::Information);
    QVERIFY(model->isEditable());
    QCOMPARE(number->value(), typed.toInt());
    QCOMPARE(fixture.storedInvoiceNumbers(), QList<int>{2});
}

void TestMainWindowInvoices::newNumberPastRangeRefused_data()
{
    listClickAndNavigation_data();
}

// After invoice 999 999 999 a new invoice gets a number past the range. The
// user does not type it, yet it must not be stored.
void TestMainWindowInvoices::newNumberPastRangeRefused()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(fixture.open(backend, [&](Query *query) {
        m_customerA = TestCompany::addCustomer(query, QStringLiteral("Mäkinen Oy"));
        const QDate today = QDate::currentDate();
        // The highest allowed number is already taken, so the next new invoice's number lies past
        // the range.
        return TestCompany::addInvoice(query, 999999999, m_customerA, today, today, 0, 0) >= 0;
    }));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // F7 makes the new invoice, unsaved, with id -1.
    QTest::keyClick(window, Qt::Key_F7);
    QVERIFY(model->isEditable());
    QCOMPARE(model->invoice()->id, -1);

    // Typing in the buyer field opens the customer picker; its match is
    // accepted.
    m_answerer->queueHandler([](QWidget *modal) { static_cast<QDialog *>(modal)->accept(); });
    // Sent to whichever widget has focus after F7.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M);
    QCOMPARE(child<QLineEdit>(window, "nameLineEdit")->text(), QStringLiteral("Mäkinen Oy"));
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    // The picker took the activation; the window is made active again so that F6 reaches it.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    QTest::keyClick(window, Qt::Key_F6);
    // Checked with contains, not equality, so other message texts may come with this one.
    QVERIFY(m_answerer->texts().contains(QStringLiteral("Laskun numeron on oltava välillä 1–999 999 999.")));
    QVERIFY(model->isEditable());
    // Still unsaved and in edit mode, with only the old 999 999 999 stored.
    QCOMPARE(model->invoice()->id, -1);
    QCOMPARE(fixture.storedInvoiceNumbers(), QList<int>{999999999});
}

void TestMainWindowInvoices::interestTypedWithinFieldRange_data()
{
    addBackends();
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("stored");
    for (const QString backend : {"sqlite", "postgresql"}) {
        const auto name = [&](const char *what) { return qPrintable(backend + QLatin1Char(' ') + what); };
        // The field takes 0-99,99 % and starts at the stored 8,00 %: a
        // minus sign leaves the value as it was and takes no digit after
        // it; a digit that would pass 99,99 is not taken.
        QTest::newRow(name("minus")) << backend << "-5" << 8.0 << 800;
        // Typing 150: 1 then 5 give 15, and the 0 would make 150, past 99,99, so 15,00 % is kept
        // and 1500 stored.
        QTest::newRow(name("above the range")) << backend << "150" << 15.0 << 1500;
        QTest::newRow(name("highest")) << backend << "99,99" << 99.99 << 9999;
        // Decimals are typed with a comma under the Finnish locale; 7,5 % is stored as 750
        // hundredths.
        QTest::newRow(name("fraction")) << backend << "7,5" << 7.5 << 750;
        QTest::newRow(name("zero")) << backend << "0" << 0.0 << 0;
        QTest::newRow(name("lowest")) << backend << "0,01" << 0.01 << 1;
    }
}

// The interest rate as the user types it and F6 stores it.
void TestMainWindowInvoices::interestTypedWithinFieldRange()
{
    QFETCH(QString, backend);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(int, stored);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    int invoiceId = -1;
    WindowFixture fixture;
    QVERIFY(fixture.open(backend, [&](Query *query) {
        invoiceId = addInvoiceWithInterest(query, 800);
        return invoiceId >= 0;
    }));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *interest = child<QDoubleSpinBox>(window, "interestPercentSpinBox");

    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(model->isEditable());
    retype(interest, typed);
    // Checked after typing and before the save, so a refused key shows in the value.
    QCOMPARE(interest->value(), value);
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    int after = -1;
    QString sellerRef;
    QVERIFY(storedInterest(fixture, invoiceId, &after, &sellerRef));
    QCOMPARE(after, stored);
    QCOMPARE(interest->minimum(), 0.0);
    QCOMPARE(interest->maximum(), 99.99);
}

void TestMainWindowInvoices::storedInterestOutsideFieldRangeKept_data()
{
    addBackends();
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    // Empty: the field is left as it is.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    for (const QString backend : {"sqlite", "postgresql"}) {
        const auto name = [&](const char *what) { return qPrintable(backend + QLatin1Char(' ') + what); };
        // A stored 150 % shows as the field's top, 99,99 %, and comes back as 15000 when the field
        // is left alone.
        QTest::newRow(name("150 % kept")) << backend << 15000 << "99,99 %" << "" << 15000;
        QTest::newRow(name("100 % kept")) << backend << 10000 << "99,99 %" << "" << 10000;
        // -5 %, stored as -500, shows as the field's bottom, 0,00 %.
        QTest::newRow(name("negative kept")) << backend << -500 << "0,00 %" << "" << -500;
        // A typed value wins: 12 replaces the stored 150 % with 1200.
        QTest::newRow(name("150 % changed")) << backend << 15000 << "99,99 %" << "12" << 1200;
        QTest::newRow(name("negative changed")) << backend << -500 << "0,00 %" << "8" << 800;
    }
}

// A rate stored by another program beyond what the field can show stays as
// it is when the invoice is saved, unless the user changes the field.
void TestMainWindowInvoices::storedInterestOutsideFieldRangeKept()
{
    QFETCH(QString, backend);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    int invoiceId = -1;
    WindowFixture fixture;
    QVERIFY(fixture.open(backend, [&](Query *query) {
        invoiceId = addInvoiceWithInterest(query, stored);
        return invoiceId >= 0;
    }));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *interest = child<QDoubleSpinBox>(window, "interestPercentSpinBox");
    QCOMPARE(interest->text(), shown);

    // Another field is changed, so that the invoice is written.
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY(model->isEditable());
    // The new seller's reference forces a write, and its stored value below proves that the write
    // happened.
    retype(child<QLineEdit>(window, "sellerRefLineEdit"), QStringLiteral("MK-12"));
    if (!typed.isEmpty())
        retype(interest, typed);
    QTest::keyClick(window, Qt::Key_F6);
    QVERIFY2(!model->isEditable(), qPrintable(m_answerer->texts().join('\n')));
    int after = 0;
    QString sellerRef;
    QVERIFY(storedInterest(fixture, invoiceId, &after, &sellerRef));
    QCOMPARE(sellerRef, QStringLiteral("MK-12"));
    QCOMPARE(after, expected);
}

void TestMainWindowInvoices::searchWithoutResultKeepsInvoice_data()
{
    listClickAndNavigation_data();
}

// A search that finds nothing leaves the invoice in the form as it was:
// no new invoice, no edit mode.
void TestMainWindowInvoices::searchWithoutResultKeepsInvoice()
{
    QFETCH(QString, backend);
    if (backend == QLatin1String("postgresql"))
        REQUIRE_POSTGRESQL();
    WindowFixture fixture;
    QVERIFY(open(fixture, backend, 4));
    MainWindow *window = fixture.window();
    MainModel *model = window->mainModel();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const int shownId = model->invoice()->id;
    QCOMPARE(model->invoice()->number, 4);
    QVERIFY(!model->isEditable());

    // Numbers 900-999, typed end first so that no end is proposed.
    m_answerer->queueHandler([](QWidget *modal) {
        auto *start = modal->findChild<QLineEdit *>(QStringLiteral("startNumberLineEdit"));
        auto *end = modal->findChild<QLineEdit *>(QStringLiteral("endNumberLineEdit"));
        QVERIFY(start && end);
        end->setFocus();
        QTest::keyClicks(end, QStringLiteral("999"));
        start->setFocus();
        QTest::keyClicks(start, QStringLiteral("900"));
        // Return in the start field submits the search.
        QTest::keyClick(start, Qt::Key_Return);
    });
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    QVERIFY2(m_answerer->texts().isEmpty(), qPrintable(m_answerer->texts().join('\n')));
    // The search ran with the typed range and found no invoice.
    QCOMPARE(model->lastCriteria()->numberFrom, 900);
    QCOMPARE(model->invoiceCount(), 0);
    // The form keeps invoice 4, its number field, edit mode off and its action unchecked, and
    // shows no position text.
    QCOMPARE(model->invoice()->id, shownId);
    QCOMPARE(child<QSpinBox>(window, "numberSpinBox")->value(), 4);
    QVERIFY(!model->isEditable());
    QVERIFY(!child<QAction>(window, "actionEdit")->isChecked());
    QVERIFY(child<QLabel>(window, "positionLabel")->text().isEmpty());
    QCOMPARE(fixture.storedInvoiceNumbers(), (QList<int>{1, 2, 3, 4}));

    // Running the same search again from its menu item changes nothing either.
    child<QAction>(window, "actionSearchResults")->trigger();
    QCOMPARE(model->invoice()->id, shownId);
    QVERIFY(!model->isEditable());
    QCOMPARE(fixture.storedInvoiceNumbers(), (QList<int>{1, 2, 3, 4}));
}

QTEST_MAIN(TestMainWindowInvoices)
#include "tst_mainwindowinvoices.moc"
