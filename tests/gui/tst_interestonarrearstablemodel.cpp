/*
 * Checks InterestOnArrearsTableModel, a four-column read-only table filled by addRow, under
 * QAbstractItemModelTester, so every insert and removal is also checked against the item-model
 * rules. Amounts go in as integer cents and are shown with the Finnish default locale that
 * initTestCase sets. A data table drives removeRows over three rows whose invoice numbers are 1 to
 * 3.
 */
#include "gui/main/interestonarrearstablemodel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

class TestInterestOnArrearsTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsRowsInCalculationOrder();
    void removeRows_data();
    void removeRows();
    void keepsCustomerAfterRemoval();
};

void TestInterestOnArrearsTableModel::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestInterestOnArrearsTableModel::showsRowsInCalculationOrder()
{
    InterestOnArrearsTableModel model;
    // Reports any breach of the item-model rules as a QtTest failure while rows are added.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QDate date(2024, 3, 5);
    model.addRow(1042, date, 30, 658);
    model.addRow(7, date.addDays(1), 12, -250);

    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("1042"));
    // The program's locale (Finnish here), whatever the system's.
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("5.3.2024"));
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("30"));
    // 658 cents shows as 6,58, with a comma as the decimal separator.
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("6,58"));
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("7"));
    // -250 shows with U+2212 MINUS SIGN, the Finnish locale's negative sign, as −2,50.
    QCOMPARE(model.index(1, 3).data().toString(), QString::fromUtf8("\u22122,50"));
    QCOMPARE(model.invoiceNumber(1), 7);
    QCOMPARE(model.amount(0), 658);

    // The amount column is right-aligned and the number column left-aligned; cells are not
    // editable and there are no vertical headers.
    QCOMPARE(model.index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QVERIFY(!(model.flags(model.index(0, 3)) & Qt::ItemIsEditable));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Viivästyskorko"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
}

void TestInterestOnArrearsTableModel::removeRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("remaining");

    // Row 1 with count 5 on three rows: the count is cut at the end, rows 2 and 3 go, and the call
    // returns true.
    QTest::newRow("past the end") << 1 << 5 << true << QList<int>{1};
    QTest::newRow("one row") << 1 << 1 << true << QList<int>{1, 3};
    QTest::newRow("all") << 0 << 3 << true << QList<int>{};
    // A zero count, or a start row at or past rowCount, removes nothing and returns false.
    QTest::newRow("count 0") << 1 << 0 << false << QList<int>{1, 2, 3};
    QTest::newRow("row after the end") << 3 << 1 << false << QList<int>{1, 2, 3};
}

void TestInterestOnArrearsTableModel::removeRows()
{
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(bool, result);
    QFETCH(QList<int>, remaining);

    InterestOnArrearsTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int number = 1; number <= 3; ++number)
        model.addRow(number, QDate(2024, 1, number), number, number * 100);

    QCOMPARE(model.removeRows(row, count), result);
    QList<int> numbers;
    for (int i = 0; i < model.rowCount(); ++i)
        numbers << model.invoiceNumber(i);
    QCOMPARE(numbers, remaining);
}

void TestInterestOnArrearsTableModel::keepsCustomerAfterRemoval()
{
    InterestOnArrearsTableModel model;
    QCOMPARE(model.customerId(), -1);
    model.addRow(1, QDate(2024, 1, 1), 3, 10);
    model.setCustomerId(12);
    // Removing every row keeps the customer id as set rather than resetting it to -1.
    model.removeRows(0, model.rowCount());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.customerId(), 12);
}

QTEST_GUILESS_MAIN(TestInterestOnArrearsTableModel)
#include "tst_interestonarrearstablemodel.moc"
