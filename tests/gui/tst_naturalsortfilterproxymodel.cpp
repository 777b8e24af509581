/*
 * Checks the static naturalCompare of NaturalSortFilterProxyModel and the order the proxy gives
 * rows when it sorts. Each naturalCompare row gives two strings and the sign the result must have.
 * The proxy rows fill a QStandardItemModel whose sort key sits in Qt::UserRole, and the proxy is
 * told to sort on that role. The Finnish default locale is set once, before any row runs.
 */
#include "gui/widgets/naturalsortfilterproxymodel.h"

#include <QAbstractItemModelTester>
#include <QStandardItemModel>
#include <QtTest>

class TestNaturalSortFilterProxyModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void naturalCompare_data();
    void naturalCompare();
    void sortsProxyRows_data();
    void sortsProxyRows();
};

void TestNaturalSortFilterProxyModel::initTestCase()
{
    // Set before any row runs, so every comparison made in the proxy sees the same locale whatever
    // the machine's own is.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestNaturalSortFilterProxyModel::naturalCompare_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("order"); // sign of the result

    // A digit run is compared by its value, not by its characters: 2 < 10, although '2' > '1' as
    // text.
    QTest::newRow("A2 < A10") << "A2" << "A10" << -1;
    QTest::newRow("10 > 9") << "10" << "9" << 1;
    // Dotted numbers are compared one run at a time: 5 against 10 gives a negative sign, where
    // plain string order would put "1.10" first.
    QTest::newRow("1.5 < 1.10") << "1.5" << "1.10" << -1;
    // Runs that start with a zero are expected to compare digit by digit from the left rather than
    // by value. So 007 sorts after 0069, because 7 > 6 at the third digit, while by value 7 < 69.
    QTest::newRow("a02 < a1") << "a02" << "a1" << -1;
    QTest::newRow("a01 > a001") << "a01" << "a001" << 1;
    QTest::newRow("007 > 0069") << "007" << "0069" << 1;
    QTest::newRow("0069 < 007") << "0069" << "007" << -1;
    QTest::newRow("x1y < x1z") << "x1y" << "x1z" << -1;
    QTest::newRow("x1z > x1y") << "x1z" << "x1y" << 1;
    // The empty string sorts before any text and is equal only to itself.
    QTest::newRow("empty < a") << "" << "a" << -1;
    QTest::newRow("a > empty") << "a" << "" << 1;
    QTest::newRow("empty = empty") << "" << "" << 0;
    QTest::newRow("a < a1") << "a" << "a1" << -1;
    QTest::newRow("a1 > a") << "a1" << "a" << 1;
    QTest::newRow("equal numbers") << "P12x" << "P12x" << 0;
    QTest::newRow("equal number, longer text") << "12" << "12b" << -1;
    QTest::newRow("same length, first digit decides") << "A19" << "A21" << -1;
    QTest::newRow("longer run is larger") << "A100" << "A99" << 1;
    QTest::newRow("digits before letters") << "1" << "a" << -1;
    // Non-ASCII decimal digits count as digits too: the single digit two sorts before the
    // two-digit ten, as 2 < 10.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("A\u0662") << QString::fromUtf8("A\u0661\u0660") << -1;
}

void TestNaturalSortFilterProxyModel::naturalCompare()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, order);
    // Separate copies, so the shared-data shortcut does not decide.
    const QString left(first.constData(), first.size());
    const QString right(second.constData(), second.size());
    const int result = NaturalSortFilterProxyModel::naturalCompare(left, right);
    // Only the sign is compared, so any magnitude passes: (r > 0) - (r < 0) maps -7 to -1, 3 to 1
    // and 0 to 0.
    QCOMPARE((result > 0) - (result < 0), order);
}

void TestNaturalSortFilterProxyModel::sortsProxyRows_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("expected");

    // Natural order puts A2 before A10, and the letter run decides before any number does, so B1
    // comes last.
    QTest::newRow("product numbers")
        << QStringList{"A10", "A2", "B1", "A1"} << true << QStringList{"A1", "A2", "A10", "B1"};
    // The expected order follows the numbers, 9 < 10, with the case of the letters ignored.
    QTest::newRow("case-insensitive") << QStringList{"b10", "B9"} << false << QStringList{"B9", "b10"};
}

void TestNaturalSortFilterProxyModel::sortsProxyRows()
{
    QFETCH(QStringList, values);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, expected);

    QStandardItemModel source;
    NaturalSortFilterProxyModel proxy;
    // The tester watches the proxy before the source is attached, so every reset and row insertion
    // made afterwards is checked against the model rules. A broken rule fails the test through
    // QtTest.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&source);
    proxy.setSortRole(Qt::UserRole);
    proxy.setSortCaseSensitivity(caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    for (const QString &value : values) {
        // The sort role holds the bare value and the display text differs from it, so the results
        // are read back from the same role.
        auto *item = new QStandardItem(QStringLiteral("shown ") + value);
        item->setData(value, Qt::UserRole);
        source.appendRow(item);
    }
    // sort(0) orders the first column, ascending by default.
    proxy.sort(0);

    QStringList sorted;
    for (int row = 0; row < proxy.rowCount(); ++row)
        sorted << proxy.index(row, 0).data(Qt::UserRole).toString();
    QCOMPARE(sorted, expected);
}

QTEST_GUILESS_MAIN(TestNaturalSortFilterProxyModel)
#include "tst_naturalsortfilterproxymodel.moc"
