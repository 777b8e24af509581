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
#include <QtTest>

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
    void rowHelpers();
    void settersSignalTheirCells();

private:
    QList<int> numbers(const InvoiceTableModel &model) const;
    void load(InvoiceTableModel &model, const QList<int> &invoiceNumbers, bool descending);

    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_mainModel;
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
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.index(row, 0).data(Qt::UserRole).toInt();
    return result;
}

void TestInvoiceTableModel::load(InvoiceTableModel &model, const QList<int> &invoiceNumbers, bool descending)
{
    // The numbers are consecutive: a range search with the wanted order.
    InvoiceCriteria criteria;
    criteria.numberFrom = *std::min_element(invoiceNumbers.begin(), invoiceNumbers.end());
    criteria.numberTo = *std::max_element(invoiceNumbers.begin(), invoiceNumbers.end());
    criteria.descending = descending;
    std::unique_ptr<Query> query(m_registry->database()->query());
    QVERIFY2(query->fetchInvoiceSummaries(&criteria), qPrintable(query->lastError()));
    model.loadInvoices(query.get(), descending);
}

void TestInvoiceTableModel::showsColoursAndFormats()
{
    std::unique_ptr<Query> query(m_registry->database()->query());
    QVERIFY(query->deleteInvoicesBetween(m_idByNumber[1], m_idByNumber[10]));
    const int customer = TestCompany::addCustomer(query.get(), QStringLiteral("Poistettu Oy"));
    QVERIFY(query->deleteCustomer(customer));
    const QDate today = QDate::currentDate();
    const QDate yesterday = today.addDays(-1);
    TestCompany::addInvoice(query.get(), 1, customer, QDate(2024, 3, 5), yesterday, 123456, 100);
    TestCompany::addInvoice(query.get(), 2, -1, today, today, 100, 100);
    TestCompany::addInvoice(query.get(), 3, -1, today, yesterday, 100, 0);
    TestCompany::addInvoice(query.get(), 4, -1, today, yesterday, -500, -500, 2);
    TestCompany::addInvoice(query.get(), 5, -1, today, today.addDays(30), 0, 0, 3);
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
    QCOMPARE(model.index(0, 4).data(Qt::ForegroundRole), model.index(0, 0).data(Qt::ForegroundRole));

    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("1"));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Poistettu Oy"));
    QCOMPARE(model.index(1, 1).data().toString(), QString());
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("05.03.2024"));
    QCOMPARE(model.index(0, 2).data(Qt::UserRole).toDate(), QDate(2024, 3, 5));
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
    if (!first.isEmpty())
        load(model, first, firstDescending);
    QPersistentModelIndex kept;
    if (keptRow >= 0)
        kept = model.index(keptRow, 0);

    int insertedRows = 0;
    int removedRows = 0;
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [&insertedRows](const QModelIndex &, int firstRow, int lastRow) { insertedRows += lastRow - firstRow + 1; });
    connect(&model, &QAbstractItemModel::rowsRemoved, this,
            [&removedRows](const QModelIndex &, int firstRow, int lastRow) { removedRows += lastRow - firstRow + 1; });
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    load(model, second, secondDescending);

    QCOMPARE(numbers(model), expected);
    QCOMPARE(insertedRows, inserted);
    QCOMPARE(removedRows, removed);
    QCOMPARE(resets.count(), 0);
    if (keptRow >= 0) {
        // Rows that stay keep their place, so the view keeps its selection.
        QVERIFY(kept.isValid());
        QCOMPARE(kept.row(), keptRowAfter);
    }
}

void TestInvoiceTableModel::rowHelpers()
{
    InvoiceTableModel model(m_registry.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    load(model, {1, 2, 3, 4}, false);
    QCOMPARE(model.invoiceId(2), m_idByNumber[3]);
    QCOMPARE(model.indexByInvoiceId(m_idByNumber[4]), 3);
    QCOMPARE(model.indexByInvoiceId(987654), -1);
    QVERIFY(!model.removeRows(1, 0));
    QVERIFY(!model.removeRows(4, 1));
    model.removeByInvoiceId(m_idByNumber[2]);
    QCOMPARE(numbers(model), (QList<int>{1, 3, 4}));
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
    const auto lastRange = [&changed]() {
        const QList<QVariant> arguments = changed.last();
        const QModelIndex from = arguments.at(0).toModelIndex();
        const QModelIndex to = arguments.at(1).toModelIndex();
        return QList<int>{from.row(), from.column(), to.row(), to.column()};
    };

    model.setNumber(1, 2);
    QCOMPARE(changed.count(), 0);
    model.setNumber(1, 20);
    QCOMPARE(lastRange(), (QList<int>{1, 0, 1, 0}));
    model.setInvoiceTotalAmount(1, 999);
    QCOMPARE(lastRange(), (QList<int>{1, 4, 1, 4}));
    QCOMPARE(model.index(1, 4).data().toString(), QStringLiteral("9,99"));
    model.setInvoiceBalance(0, 50);
    QCOMPARE(lastRange(), (QList<int>{0, 0, 0, 4}));
    model.setInvoiceDate(0, QDate(2024, 1, 1), QDate::currentDate());
    QCOMPARE(lastRange(), (QList<int>{0, 0, 0, 4}));
    QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::darkGreen));
    model.setInvoiceType(0, 3);
    QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::darkMagenta));
    const int count = changed.count();
    model.setInvoiceType(5, 1);
    model.setCustomerId(-1, 3);
    QCOMPARE(changed.count(), count);
}

QTEST_MAIN(TestInvoiceTableModel)
#include "tst_invoicetablemodel.moc"
