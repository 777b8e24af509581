/*
 * Checks the product table model of the settings window under the Finnish locale. It covers the
 * seven columns and their headers, and how each cell shows and accepts numbers, names, prices and
 * VAT rates. It also covers how rows move to and from the Registry and into the database. Most
 * tests build a throwaway Registry, insert rows and fill the Product each row exposes. The save
 * test opens a real company on both SQLite and PostgreSQL, edits rows and runs saveProducts inside
 * transactions that it commits or rolls back. Display text, edit text and Qt::UserRole are checked
 * apart, since viewing, editing and sorting read different roles.
 */
#include "core/product.h"
#include "core/recordlimits.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/settings/editableproducttablemodel.h"
#include "tests/gui/support/statementcounter.h"
#include "tests/gui/support/testcompany.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QColor>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QtTest>

#include <memory>

// Each test builds its own Registry and model on the stack. Only savesAndFailsWithoutTrace fills
// the members, because storedCount reaches the database through them.
class TestEditableProductTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void passesModelTester();
    void showsBothPrices();
    void editsPrices_data();
    void editsPrices();
    void typesOverNegativePrice_data();
    void typesOverNegativePrice();
    void findsNumbersExactly();
    void sortsPricesByValue();
    void savesAndFailsWithoutTrace_data();
    void savesAndFailsWithoutTrace();

private:
    // Counts stored product rows with exactly this name over the registry's own connection. It
    // returns -1 when the query cannot run, so a failed query never passes for a zero count.
    int storedCount(const QString &name);

    // Set only by savesAndFailsWithoutTrace: the company is opened into the registry and main
    // model, and cleanup frees all three after every test.
    std::unique_ptr<TestCompany> m_company;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MainModel> m_mainModel;
};

namespace {

// 100,00 without VAT at 24 %.
void makeSample(Product *product)
{
    product->number = QStringLiteral("A1");
    product->name = QStringLiteral("Työ");
    product->unitCode = QStringLiteral("h");
    // 2400 is the rate shown as 24, so the rate carries two decimals.
    product->vatRate = 2400;
    // Amounts carry four decimals: 1000000 is 100,00, and at 24 % the derived price with VAT is
    // 1240000, shown as 124,00.
    product->setAmountVatExcluded(1000000);
}

} // namespace

void TestEditableProductTableModel::initTestCase()
{
    // Finnish formatting gives a decimal comma and a no-break space between thousands, as the
    // expected strings below spell out.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TestEditableProductTableModel::cleanup()
{
    // The main model was built on the registry, so it goes first; the company, opened into both,
    // goes last.
    m_mainModel.reset();
    m_registry.reset();
    m_company.reset();
}

int TestEditableProductTableModel::storedCount(const QString &name)
{
    QSqlQuery query(QSqlDatabase::database(m_registry->database()->connectionName()));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM product WHERE name = ?"));
    query.addBindValue(name);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

void TestEditableProductTableModel::passesModelTester()
{
    Registry registry;
    EditableProductTableModel model(&registry);
    // From here on the tester checks every insert, remove and change against the item model rules
    // and fails the test through QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.columnCount(), 7);
    const QStringList headers{"Nro", "Nimi", "Yksikkö", "Veroton", "Verollinen", "ALV-%", "Tuoteryhmä"};
    for (int column = 0; column < headers.size(); ++column)
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headers.at(column));
    // A column past the seventh has no header at all.
    QVERIFY(!model.headerData(7, Qt::Horizontal).isValid());

    // Two inserts at row 0 and one at row 2 leave three empty rows; an unsaved product carries id
    // -1.
    QVERIFY(model.insertRow(0));
    QVERIFY(model.insertRow(0));
    QVERIFY(model.insertRow(2));
    QCOMPARE(model.product(1)->id, -1);
    // Names are trimmed, so " Kahvi " is stored as "Kahvi".
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral(" Kahvi ")));
    QCOMPARE(model.product(1)->name, QStringLiteral("Kahvi"));
    QVERIFY(model.setData(model.index(1, 5), QStringLiteral("14")));
    // An empty price is refused, unlike the rate typed just before.
    QVERIFY(!model.setData(model.index(1, 3), QStringLiteral("")));
    // Once row 0 is gone only rows 0 and 1 remain, so removing row 2 fails, and the Kahvi row is
    // now row 0.
    QVERIFY(model.removeRow(0));
    QVERIFY(!model.removeRow(2));
    QCOMPARE(model.rowCount(), 2);
    // Setting a row's product to a copy of itself must leave the model intact.
    model.setProduct(0, *model.product(0));

    // copyToRegistry hands the rows over and leaves the model empty; copyFromRegistry brings both
    // back, Kahvi first.
    model.copyToRegistry();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(registry.productCount(), 2);
    model.copyFromRegistry();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Kahvi"));
}

void TestEditableProductTableModel::showsBothPrices()
{
    Registry registry;
    EditableProductTableModel model(&registry);
    QVERIFY(model.insertRow(0));
    makeSample(model.product(0));

    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("100,00"));
    QCOMPARE(model.index(0, 4).data().toString(), QStringLiteral("124,00"));
    QCOMPARE(model.index(0, 5).data().toString(), QStringLiteral("24"));
    // Qt::UserRole gives the raw stored numbers, while the display role gives their formatted
    // text.
    QCOMPARE(model.index(0, 3).data(Qt::UserRole).toLongLong(), 1000000LL);
    QCOMPARE(model.index(0, 4).data(Qt::UserRole).toLongLong(), 1240000LL);
    QCOMPARE(model.index(0, 5).data(Qt::UserRole).toInt(), 2400);
    QCOMPARE(model.index(0, 0).data(Qt::UserRole).toString(), QStringLiteral("A1"));
    QCOMPARE(model.index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model.index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QVERIFY(!model.index(0, 3).data(Qt::ForegroundRole).isValid());
    // The price that is derived rather than stored is drawn in gray. The sample stores the price
    // without VAT, so the VAT-included cell is the gray one.
    QCOMPARE(model.index(0, 4).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    QVERIFY(!model.index(0, 1).data(Qt::ForegroundRole).isValid());
    QVERIFY(!model.index(0, 1).data(Qt::ToolTipRole).isValid());

    // 123456789 is 12345,6789. The display keeps all four decimals and groups thousands with a
    // no-break space; the edit text has no grouping, so it can be typed back as it is.
    model.product(0)->setAmountVatExcluded(123456789);
    QCOMPARE(model.index(0, 3).data().toString(), QString::fromUtf8("12\u00a0345,6789"));
    QCOMPARE(model.index(0, 3).data(Qt::EditRole).toString(), QStringLiteral("12345,6789"));
}

void TestEditableProductTableModel::editsPrices_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<long long>("amount");
    QTest::addColumn<bool>("vatExcluded");
    QTest::addColumn<int>("vatRate");
    QTest::addColumn<int>("changes");

    // Each row types into one cell of the sample (100,00 without VAT at 24 %). It gives the stored
    // amount, which price is stored, the rate and the number of dataChanged signals. Typing 62.00
    // into the VAT column stores 620000 as the VAT-included price, a dot being taken as the
    // decimal separator. Typing the shown 124,00 back keeps the VAT-excluded 1000000.
    QTest::newRow("new price without vat") << 3 << QStringLiteral("80") << true << 800000LL << true << 2400 << 1;
    QTest::newRow("price with vat") << 4 << QStringLiteral("62.00") << true << 620000LL << false << 2400 << 1;
    QTest::newRow("the shown derived value") << 4 << QStringLiteral("124,00") << true << 1000000LL << true << 2400
                                             << 1;
    // Refused input changes nothing and emits no signal.
    QTest::newRow("empty price") << 3 << QString() << false << 1000000LL << true << 2400 << 0;
    QTest::newRow("no number") << 4 << QStringLiteral("kallis") << false << 1000000LL << true << 2400 << 0;
    // A new rate emits two signals and leaves the stored price without VAT as it was.
    QTest::newRow("vat rate") << 5 << QStringLiteral("14") << true << 1000000LL << true << 1400 << 2;
    QTest::newRow("bad vat rate") << 5 << QStringLiteral("x") << false << 1000000LL << true << 2400 << 0;
}

void TestEditableProductTableModel::editsPrices()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(long long, amount);
    QFETCH(bool, vatExcluded);
    QFETCH(int, vatRate);
    QFETCH(int, changes);

    Registry registry;
    EditableProductTableModel model(&registry);
    QVERIFY(model.insertRow(0));
    Product *product = model.product(0);
    makeSample(product);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QCOMPARE(model.setData(model.index(0, column), typed), accepted);
    QCOMPARE(product->amount, amount);
    QCOMPARE(product->vatExcluded, vatExcluded);
    QCOMPARE(product->vatRate, vatRate);
    QCOMPARE(changed.count(), changes);
    // The first signal spans columns 3 to 4, and at 14 % the price with VAT becomes 114,00.
    if (column == 5 && accepted) {
        // The derived price changes with the rate.
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 3));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(0, 4));
        QCOMPARE(model.index(0, 4).data().toString(), QStringLiteral("114,00"));
    }
    // Once the VAT-included price is the stored one, the VAT-excluded cell turns gray instead.
    if (column == 4 && accepted && !vatExcluded)
        QCOMPARE(model.index(0, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
}

void TestEditableProductTableModel::typesOverNegativePrice_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("vatExcluded");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<long long>("amount");

    // -50000 is shown as −5,00. Deleting the last two digits and typing 50 gives −5,50, stored as
    // -55000. In the VAT column, typing 25 gives −5,25, stored as -52500 with the VAT-included
    // flag kept.
    QTest::newRow("without VAT") << 3 << true << QStringLiteral("50") << -55000LL;
    QTest::newRow("with VAT") << 4 << false << QStringLiteral("25") << -52500LL;
}

// A negative price is shown with the minus sign U+2212; a user who opens
// the cell and changes its last digits stores the new price.
void TestEditableProductTableModel::typesOverNegativePrice()
{
    QFETCH(int, column);
    QFETCH(bool, vatExcluded);
    QFETCH(QString, typed);
    QFETCH(long long, amount);

    Registry registry;
    EditableProductTableModel model(&registry);
    QVERIFY(model.insertRow(0));
    Product *product = model.product(0);
    makeSample(product);
    product->amount = -50000;
    product->vatExcluded = vatExcluded;
    // The edit text starts with U+2212, not a hyphen, so a stored result proves the model reads
    // that sign back.
    QCOMPARE(model.index(0, column).data(Qt::EditRole).toString(), QString(QChar(0x2212)) + QStringLiteral("5,00"));

    QTableView view;
    view.setModel(&model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setCurrentIndex(model.index(0, column));
    view.setFocus();
    // F2 opens the view's line editor on the current cell, and the editor then holds focus.
    QTest::keyClick(&view, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);

    // The view commits the editor's text once back in the event loop.
    QTRY_COMPARE(product->amount, amount);
    QCOMPARE(product->vatExcluded, vatExcluded);
}

void TestEditableProductTableModel::findsNumbersExactly()
{
    Registry registry;
    EditableProductTableModel model(&registry);
    // The rows get a1, A1 and B2, in that order.
    for (const char *number : {"a1", "A1", "B2"}) {
        QVERIFY(model.insertRow(model.rowCount()));
        QVERIFY(model.setData(model.index(model.rowCount() - 1, 0), QLatin1String(number)));
    }
    // The lookup is exact and case-sensitive: A1 is row 1, not the a1 of row 0, and neither b2 nor
    // the prefix B matches.
    QCOMPARE(model.rowNumberOfProduct(QStringLiteral("A1")), 1);
    QCOMPARE(model.rowNumberOfProduct(QStringLiteral("b2")), -1);
    QCOMPARE(model.rowNumberOfProduct(QStringLiteral("B")), -1);
}

void TestEditableProductTableModel::sortsPricesByValue()
{
    Registry registry;
    EditableProductTableModel model(&registry);
    // 2,5 is typed with a comma and shown as 2,50.
    for (const char *price : {"9", "10", "100", "2,5"}) {
        QVERIFY(model.insertRow(model.rowCount()));
        QVERIFY(model.setData(model.index(model.rowCount() - 1, 3), QLatin1String(price)));
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // The proxy sorts by the stored amount in Qt::UserRole; sorting the display text would give
    // 10,00, 100,00, 2,50, 9,00.
    proxy.setSortRole(Qt::UserRole);
    proxy.sort(3);
    QStringList order;
    for (int row = 0; row < proxy.rowCount(); ++row)
        order << proxy.index(row, 3).data().toString();
    QCOMPARE(order, (QStringList{"2,50", "9,00", "10,00", "100,00"}));
}

void TestEditableProductTableModel::savesAndFailsWithoutTrace_data()
{
    QTest::addColumn<QString>("backend");
    // The same save runs on both database backends.
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestEditableProductTableModel::savesAndFailsWithoutTrace()
{
    QFETCH(QString, backend);
    m_company = std::make_unique<TestCompany>(backend);
    m_registry = std::make_unique<Registry>();
    m_mainModel = std::make_unique<MainModel>(m_registry.get());
    QVERIFY(m_company->open(m_registry.get(), m_mainModel.get()));
    Database *database = m_registry->database();
    std::unique_ptr<Query> query(database->query());
    QList<int> ids;
    // Three products are written straight to the database and then read into the registry, so the
    // model can copy them.
    for (const char *name : {"Vanha", "Pysyvä", "Muutettu"}) {
        Product product;
        product.name = QString::fromUtf8(name);
        QVERIFY(query->saveProduct(&product));
        ids << product.id;
    }
    QVERIFY(m_registry->fetchProducts(query.get()));

    EditableProductTableModel model(m_registry.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.copyFromRegistry();
    // Rows are looked up by name, so the test does not rely on the order that copyFromRegistry
    // gives.
    const auto rowOf = [&model](const QString &name) {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.product(row)->name == name)
                return row;
        }
        return -1;
    };
    QVERIFY(model.removeRow(rowOf(QStringLiteral("Vanha"))));
    QVERIFY(model.setData(model.index(rowOf(QStringLiteral("Muutettu")), 1), QStringLiteral("Muutettu nyt")));
    QVERIFY(model.insertRow(model.rowCount()));
    QVERIFY(model.setData(model.index(model.rowCount() - 1, 1), QStringLiteral("Uusi")));
    // The last row's name is too long to be stored: the save fails after
    // the deletion, the update and the insert.
    QVERIFY(model.insertRow(model.rowCount()));
    QVERIFY(model.setData(model.index(model.rowCount() - 1, 1),
                          QString(RecordLimits::productName + 1, QLatin1Char('x'))));
    // This is the Uusi row, just above the broken one.
    Product *fresh = model.product(model.rowCount() - 2);

    // A failed save leaves no trace: after the rollback the new product still has no id, and Vanha
    // is still stored.
    QVERIFY(database->transaction());
    QVERIFY(!model.saveProducts(query.get()));
    QVERIFY(database->rollback());
    QCOMPARE(fresh->id, -1);
    QCOMPARE(storedCount(QStringLiteral("Vanha")), 1);

    // The user gives up the broken row.
    QVERIFY(model.removeRow(model.rowCount() - 1));
    QVERIFY(database->transaction());
    // This save succeeds and gives the new product an id, but the rollback below undoes its
    // insert.
    QVERIFY2(model.saveProducts(query.get()), qPrintable(query->lastError()));
    QVERIFY(fresh->id >= 0);
    // Rolled back because a later part of the transaction failed.
    QVERIFY(database->rollback());
    QCOMPARE(storedCount(QStringLiteral("Uusi")), 0);

    // The third save still writes the deletion, the update and the insert, so the earlier rollback
    // left the model's pending changes in place. Exactly three writing statements reach the
    // database, and the untouched Pysyvä is not written.
    StatementCounter counter;
    QVERIFY(database->transaction());
    QVERIFY2(model.saveProducts(query.get()), qPrintable(query->lastError()));
    QVERIFY(database->commit());
    // committed marks the changes as stored, so the next save sends no statement at all.
    model.committed();
    QCOMPARE(counter.writes().size(), 3);
    QCOMPARE(storedCount(QStringLiteral("Vanha")), 0);
    QCOMPARE(storedCount(QStringLiteral("Uusi")), 1);
    QCOMPARE(storedCount(QStringLiteral("Muutettu nyt")), 1);
    QCOMPARE(storedCount(QStringLiteral("Pysyvä")), 1);

    counter.clear();
    QVERIFY(database->transaction());
    QVERIFY(model.saveProducts(query.get()));
    QVERIFY(database->commit());
    model.committed();
    QCOMPARE(counter.statements(), QStringList());

    // After copyToRegistry the registry returns, by its id, the very Product object the model held
    // for the new row.
    model.copyToRegistry();
    bool found = false;
    QCOMPARE(m_registry->productById(fresh->id, found), fresh);
    QVERIFY(found);
}

QTEST_MAIN(TestEditableProductTableModel)
#include "tst_editableproducttablemodel.moc"
