/*
 * Tests InvoiceTableModel against a fresh sqlite TestCompany for each test. init adds invoices
 * numbered 1 to 10, dated 1 to 10 January 2024, and maps each number to its id. The helper load
 * runs a number-range fetchInvoiceSummaries and hands the query to loadInvoices. The helper
 * numbers reads back the invoice numbers in row order from the UserRole of column 0. The tests
 * check display roles and colours, and how reloads are announced: in place with rows inserted and
 * removed, or as one reset for long lists behind a sorted proxy. They also check the row helpers
 * and the dataChanged ranges the setters emit, each under a QAbstractItemModelTester.
 */
#include "core/invoicecriteria.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/invoicetablemodel.h"
#include "gui/main/mainmodel.h"
#include "tests/gui/support/testcompany.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QtTest>

#include <algorithm>
#include <memory>

class TestInvoiceTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsColoursAndFormats();
    void reloadsInPlace_data();
    void reloadsInPlace();
    void reloadsLongListsBehindSortedProxy_data();
    void reloadsLongListsBehindSortedProxy();
    void rowHelpers();
    void settersSignalTheirCells();

private:
    QList<int> numbers(const InvoiceTableModel &model) const;
    void load(InvoiceTableModel &model, const QList<int> &invoiceNumbers, bool descending);

    // These are created in init and reset in cleanup in reverse order, so the main model goes
    // before the registry it was built on, and the registry before the company.
    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_mainModel;
    // Maps invoice number to database id; it is cleared and refilled by each init.
    QMap<int, int> m_idByNumber;
};

void TestInvoiceTableModel::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestInvoiceTableModel::init()
{
    m_company = std::make_unique<TestCompany>(QStringLiteral("sqlite"));
    m_registry = std::make_unique<Registry>();
    m_mainModel = std::make_unique<MainModel>(m_registry.get());
    QVERIFY(m_company->open(m_registry.get(), m_mainModel.get()));
    std::unique_ptr<Query> query(m_registry->database()->query());
    m_idByNumber.clear();
    for (int number = 1; number <= 10; ++number) {
        const QDate date(2024, 1, number);
        m_idByNumber[number] = TestCompany::addInvoice(query.get(), number, -1, date, date, 100, 0);
        QVERIFY(m_idByNumber[number] >= 0);
    }
}

void TestInvoiceTableModel::cleanup()
{
    m_mainModel.reset();
    m_registry.reset();
    m_company.reset();
}

QList<int> TestInvoiceTableModel::numbers(const InvoiceTableModel &model) const
{
    QList<int> result;
    // The number comes from column 0's UserRole, not its display text.
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.index(row, 0).data(Qt::UserRole).toInt();
    return result;
}

void TestInvoiceTableModel::load(InvoiceTableModel &model, const QList<int> &invoiceNumbers, bool descending)
{
    // The numbers are consecutive: a range search with the wanted order.
    InvoiceCriteria criteria;
    // Only the smallest and largest numbers are used, so {1, 5} loads invoices 1 to 5. Callers
    // pass a non-empty list; reloadsInPlace skips load for an empty one.
    criteria.numberFrom = *std::min_element(invoiceNumbers.begin(), invoiceNumbers.end());
    criteria.numberTo = *std::max_element(invoiceNumbers.begin(), invoiceNumbers.end());
    criteria.descending = descending;
    std::unique_ptr<Query> query(m_registry->database()->query());
    QVERIFY2(query->fetchInvoiceSummaries(&criteria), qPrintable(query->lastError()));
    // The same descending flag goes both into the search order and to loadInvoices.
    model.loadInvoices(query.get(), descending);
}

void TestInvoiceTableModel::showsColoursAndFormats()
{
    std::unique_ptr<Query> query(m_registry->database()->query());
    // Removes the ten invoices from init so that numbers 1 to 5 can be used again here.
    QVERIFY(query->deleteInvoicesBetween(m_idByNumber[1], m_idByNumber[10]));
    const int customer = TestCompany::addCustomer(query.get(), QStringLiteral("Poistettu Oy"));
    QVERIFY(query->deleteCustomer(customer));
    const QDate today = QDate::currentDate();
    const QDate yesterday = today.addDays(-1);
    // The colours expected below follow these rows. Row 0 is overdue with a balance and shows red.
    // Row 1 is due today with a balance and shows dark green. Row 2 is overdue with a zero
    // balance, and row 3 has negative amounts and type 2; neither has a colour. Row 4, of type 3,
    // shows dark magenta.
    TestCompany::addInvoice(query.get(), 1, customer, QDate(2024, 3, 5), yesterday, 123456, 100);
    TestCompany::addInvoice(query.get(), 2, -1, today, today, 100, 100);
    TestCompany::addInvoice(query.get(), 3, -1, today, yesterday, 100, 0);
    TestCompany::addInvoice(query.get(), 4, -1, today, yesterday, -500, -500, 2);
    TestCompany::addInvoice(query.get(), 5, -1, today, today.addDays(30), 0, 0, 3);
    // Customers are fetched after the inserts so that the model can show the deleted customer's
    // name in row 0.
    QVERIFY(m_registry->fetchCustomers(query.get()));
    query.reset();

    InvoiceTableModel model(m_registry.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    load(model, {1, 5}, false);
    QCOMPARE(numbers(model), (QList<int>{1, 2, 3, 4, 5}));

    const auto colour = [&model](int row) {
        const QVariant value = model.index(row, 0).data(Qt::ForegroundRole);
        return value.isValid() ? value.value<QBrush>().color() : QColor();
    };
    QCOMPARE(colour(0), QColor(Qt::red));
    QCOMPARE(colour(1), QColor(Qt::darkGreen));
    QCOMPARE(colour(2), QColor());
    QCOMPARE(colour(3), QColor());
    QCOMPARE(colour(4), QColor(Qt::darkMagenta));
    // The total column carries the same foreground as the number column.
    QCOMPARE(model.index(0, 4).data(Qt::ForegroundRole), model.index(0, 0).data(Qt::ForegroundRole));

    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("1"));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Poistettu Oy"));
    QCOMPARE(model.index(1, 1).data().toString(), QString());
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("05.03.2024"));
    QCOMPARE(model.index(0, 2).data(Qt::UserRole).toDate(), QDate(2024, 3, 5));
    // The Finnish locale from initTestCase groups 123456 cents as "1 234,56" with a no-break
    // space. Minus 500 cents shows with the U+2212 minus sign.
    QCOMPARE(model.index(0, 4).data().toString(), QString::fromUtf8("1\u00a0234,56"));
    QCOMPARE(model.index(0, 4).data(Qt::UserRole).toInt(), 123456);
    QCOMPARE(model.index(3, 4).data().toString(), QString::fromUtf8("\u22125,00"));
    QCOMPARE(model.index(0, 4).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model.index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Yhteensä"));
    QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void TestInvoiceTableModel::reloadsInPlace_data()
{
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<bool>("firstDescending");
    QTest::addColumn<QList<int>>("second");
    QTest::addColumn<bool>("secondDescending");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("removed");
    // The list row (before the reload) whose record must survive, and the
    // row it is at afterwards.
    QTest::addColumn<int>("keptRow");
    QTest::addColumn<int>("keptRowAfter");

    QTest::newRow("same result again") << QList<int>{1, 2, 3} << false << QList<int>{1, 2, 3} << false
                                       << QList<int>{1, 2, 3} << 0 << 0 << 1 << 1;
    // Across these rows, ascending reloads add or drop rows at the bottom, so kept row 2 stays at
    // 2. Descending ones change rows at the top: in "more descending", kept row 0 moves to row 2
    // after two insertions.
    QTest::newRow("fewer ascending") << QList<int>{1, 2, 3, 4, 5} << false << QList<int>{1, 2, 3} << false
                                     << QList<int>{1, 2, 3} << 0 << 2 << 2 << 2;
    QTest::newRow("more ascending") << QList<int>{1, 2} << false << QList<int>{1, 2, 3, 4} << false
                                    << QList<int>{1, 2, 3, 4} << 2 << 0 << 1 << 1;
    QTest::newRow("descending into empty") << QList<int>() << true << QList<int>{8, 9, 10} << true
                                           << QList<int>{8, 9, 10} << 3 << 0 << -1 << -1;
    QTest::newRow("fewer descending") << QList<int>{1, 2, 3, 4, 5} << false << QList<int>{9, 10} << true
                                      << QList<int>{9, 10} << 0 << 3 << 4 << 1;
    QTest::newRow("more descending") << QList<int>{6, 7} << true << QList<int>{4, 5, 6, 7} << true
                                     << QList<int>{4, 5, 6, 7} << 2 << 0 << 0 << 2;
}

void TestInvoiceTableModel::reloadsInPlace()
{
    QFETCH(QList<int>, first);
    QFETCH(bool, firstDescending);
    QFETCH(QList<int>, second);
    QFETCH(bool, secondDescending);
    QFETCH(QList<int>, expected);
    QFETCH(int, inserted);
    QFETCH(int, removed);
    QFETCH(int, keptRow);
    QFETCH(int, keptRowAfter);

    InvoiceTableModel model(m_registry.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // An empty first list means no load at all, since load takes the minimum and maximum of its
    // list.
    if (!first.isEmpty())
        load(model, first, firstDescending);
    QPersistentModelIndex kept;
    // keptRow -1 means there is no row to follow, as in the reload into an empty model.
    if (keptRow >= 0)
        kept = model.index(keptRow, 0);

    int insertedRows = 0;
    int removedRows = 0;
    // The sizes of the signalled ranges are summed, so rows 3 to 4 inserted count as 2.
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [&insertedRows](const QModelIndex &, int firstRow, int lastRow) { insertedRows += lastRow - firstRow + 1; });
    connect(&model, &QAbstractItemModel::rowsRemoved, this,
            [&removedRows](const QModelIndex &, int firstRow, int lastRow) { removedRows += lastRow - firstRow + 1; });
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    load(model, second, secondDescending);

    QCOMPARE(numbers(model), expected);
    QCOMPARE(insertedRows, inserted);
    QCOMPARE(removedRows, removed);
    // No row of the table expects a reset: every reload here is announced as inserts, removals and
    // changes.
    QCOMPARE(resets.count(), 0);
    if (keptRow >= 0) {
        // Rows that stay keep their place, so the view keeps its selection.
        QVERIFY(kept.isValid());
        QCOMPARE(kept.row(), keptRowAfter);
    }
}

void TestInvoiceTableModel::reloadsLongListsBehindSortedProxy_data()
{
    QTest::addColumn<int>("firstLast");
    QTest::addColumn<bool>("firstDescending");
    QTest::addColumn<int>("secondFirst");
    QTest::addColumn<int>("secondLast");
    QTest::addColumn<bool>("secondDescending");
    // Whether the reload is announced as a new list (one reset) rather
    // than as rows refilled, inserted and removed.
    QTest::addColumn<bool>("newList");

    // These rows expect a reset where both lists have at least 150 rows and the count changes by
    // 250. They expect none for a change of 50 rows, or where the first list has only 50 or 0
    // rows.
    QTest::newRow("many fewer ascending") << 400 << false << 1 << 150 << false << true;
    QTest::newRow("many more ascending") << 150 << false << 1 << 400 << false << true;
    QTest::newRow("many fewer descending") << 400 << false << 251 << 400 << true << true;
    QTest::newRow("many more descending") << 150 << true << 1 << 400 << true << true;
    QTest::newRow("a few more") << 300 << false << 1 << 350 << false << false;
    QTest::newRow("a few fewer descending") << 300 << true << 51 << 300 << true << false;
    QTest::newRow("a short list grows long") << 50 << false << 1 << 400 << false << false;
    QTest::newRow("into the empty list") << 0 << false << 1 << 400 << false << false;
}

void TestInvoiceTableModel::reloadsLongListsBehindSortedProxy()
{
    QFETCH(int, firstLast);
    QFETCH(bool, firstDescending);
    QFETCH(int, secondFirst);
    QFETCH(int, secondLast);
    QFETCH(bool, secondDescending);
    QFETCH(bool, newList);

    {
        std::unique_ptr<Query> query(m_registry->database()->query());
        // Five customers, added out of alphabetical order, are dealt to invoices by number % 5, so
        // the sort by customer mixes the numbers.
        QList<int> customers;
        for (const char *name : {"Bertta", "Aatu", "Eemeli", "Cecilia", "Daavid"})
            customers << TestCompany::addCustomer(query.get(), QString::fromLatin1(name));
        for (int number = 11; number <= 400; ++number) {
            // Dates cycle over 17 days and amounts over number * 7 % 1000; invoice 150, for
            // example, is dated 15 January with 50 cents.
            const QDate date = QDate(2024, 1, 1).addDays(number % 17);
            QVERIFY(TestCompany::addInvoice(query.get(), number, customers.at(number % customers.size()), date,
                                            date, number * 7 % 1000, 0)
                    >= 0);
        }
        QVERIFY(m_registry->fetchCustomers(query.get()));
    }
    const auto range = [](int first, int last) {
        QList<int> result;
        for (int number = first; number <= last; ++number)
            result << number;
        return result;
    };

    // As in the main window: sorted by the customer, through the sort role.
    InvoiceTableModel model(m_registry.get());
    QSortFilterProxyModel proxy;
    // The proxy sorts column 1 by its UserRole, descending; the check below compares the display
    // names, which must not rise from row to row.
    proxy.setSortRole(Qt::UserRole);
    proxy.setSourceModel(&model);
    proxy.sort(1, Qt::DescendingOrder);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (firstLast > 0)
        load(model, range(1, firstLast), firstDescending);
    QCOMPARE(proxy.rowCount(), firstLast);
    // The bottom row stays in every reload in place.
    const QPersistentModelIndex bottom = proxy.mapFromSource(model.index(firstLast - 1, 0));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    load(model, range(secondFirst, secondLast), secondDescending);

    QCOMPARE(numbers(model), range(secondFirst, secondLast));
    QCOMPARE(resets.count(), newList ? 1 : 0);
    if (!newList && firstLast > 0)
        QVERIFY(bottom.isValid());
    QCOMPARE(proxy.rowCount(), secondLast - secondFirst + 1);
    QStringList names;
    QList<int> sorted;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        names << proxy.index(row, 1).data().toString();
        sorted << proxy.index(row, 0).data(Qt::UserRole).toInt();
    }
    for (int row = 1; row < names.size(); ++row)
        QVERIFY2(names.at(row - 1) >= names.at(row), qPrintable(QStringLiteral("proxy row %1").arg(row)));
    // Sorted, the proxy's numbers must equal the range, so every invoice appears exactly once
    // behind the proxy.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(sorted, range(secondFirst, secondLast));
}

void TestInvoiceTableModel::rowHelpers()
{
    InvoiceTableModel model(m_registry.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    load(model, {1, 2, 3, 4}, false);
    // Row 2 holds invoice number 3 in an ascending load of 1 to 4.
    QCOMPARE(model.invoiceId(2), m_idByNumber[3]);
    QCOMPARE(model.indexByInvoiceId(m_idByNumber[4]), 3);
    QCOMPARE(model.indexByInvoiceId(987654), -1);
    // A zero count, or a start at the row count, is refused with false.
    QVERIFY(!model.removeRows(1, 0));
    QVERIFY(!model.removeRows(4, 1));
    model.removeByInvoiceId(m_idByNumber[2]);
    QCOMPARE(numbers(model), (QList<int>{1, 3, 4}));
    // A count past the end is still accepted and removes through the last row, leaving only number
    // 1.
    QVERIFY(model.removeRows(1, 10));
    QCOMPARE(numbers(model), QList<int>{1});
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

void TestInvoiceTableModel::settersSignalTheirCells()
{
    InvoiceTableModel model(m_registry.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    load(model, {1, 2}, false);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Gives the row and column of the top-left and bottom-right indexes of the last dataChanged.
    const auto lastRange = [&changed]() {
        const QList<QVariant> arguments = changed.last();
        const QModelIndex from = arguments.at(0).toModelIndex();
        const QModelIndex to = arguments.at(1).toModelIndex();
        return QList<int>{from.row(), from.column(), to.row(), to.column()};
    };

    // Row 1 already has number 2, so setting the same value emits nothing.
    model.setNumber(1, 2);
    QCOMPARE(changed.count(), 0);
    model.setNumber(1, 20);
    QCOMPARE(lastRange(), (QList<int>{1, 0, 1, 0}));
    model.setInvoiceTotalAmount(1, 999);
    QCOMPARE(lastRange(), (QList<int>{1, 4, 1, 4}));
    QCOMPARE(model.index(1, 4).data().toString(), QStringLiteral("9,99"));
    // A balance change signals the whole row, columns 0 to 4, because the colour it decides is
    // shown in every cell.
    model.setInvoiceBalance(0, 50);
    QCOMPARE(lastRange(), (QList<int>{0, 0, 0, 4}));
    model.setInvoiceDate(0, QDate(2024, 1, 1), QDate::currentDate());
    QCOMPARE(lastRange(), (QList<int>{0, 0, 0, 4}));
    QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::darkGreen));
    model.setInvoiceType(0, 3);
    QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::darkMagenta));
    const int count = changed.count();
    // Row 5 of a two-row model and row -1 are both out of range: neither setter emits a signal.
    model.setInvoiceType(5, 1);
    model.setCustomerId(-1, 3);
    QCOMPARE(changed.count(), count);
}

QTEST_MAIN(TestInvoiceTableModel)
#include "tst_invoicetablemodel.moc"
