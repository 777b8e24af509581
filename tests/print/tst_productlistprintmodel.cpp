/*
 * Checks ProductListPrintModel: products are added as pointers, read back through slash-separated
 * key paths such as "products/0/number", sorted by column index, and exported to CSV. makeProduct
 * builds products whose prices are given in cents and stored at four decimals, and numbers() reads
 * the product order back through the paths. Each test keeps its products in unique_ptrs for as
 * long as its model is used.
 */
#include "reporttesting.h"

#include "print/productlistcolumn.h"
#include "print/productlistprintmodel.h"

#include "core/product.h"
#include "core/settings.h"
#include "db/registry.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QtTest>

#include <memory>

namespace {

// A price in 1/10000 given as cents, stored with or without VAT.
std::unique_ptr<Product> makeProduct(const QString &number, int cents, bool vatExcluded, int vatRate = 2400)
{
    std::unique_ptr<Product> product(new Product);
    product->number = number;
    product->name = QStringLiteral("Tuote ") + number;
    product->unitCode = QStringLiteral("kpl");
    // Cents to four decimals: 1250 cents becomes 125000, that is 12.5000. The cast comes before
    // the multiply so that the product is computed in long long.
    product->amount = static_cast<long long>(cents) * 100;
    product->vatExcluded = vatExcluded;
    product->vatRate = vatRate;
    return product;
}

QStringList numbers(ProductListPrintModel *model)
{
    QStringList result;
    // The order is read back through the length path and then one indexed path per product.
    const int count = model->value(QStringLiteral("products/length")).toInt();
    for (int i = 0; i < count; ++i)
        result.append(model->value(QStringLiteral("products/%1/number").arg(i)).toString());
    return result;
}

} // namespace

class tst_ProductListPrintModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sortByColumn_data();
    void sortByColumn();
    void keyPaths();
    void csvExport();
};

void tst_ProductListPrintModel::sortByColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("expected");
    // Numbers compare as text, so "10" comes before "9", and both come before "A1".
    QTest::newRow("number as text") << 0 << QStringList({"10", "9", "A1"});
    QTest::newRow("name as text") << 1 << QStringList({"10", "9", "A1"});
    // All three have the same unit code, so the sort keeps the order in which they were added.
    QTest::newRow("unit code, ties keep order") << 2 << QStringList({"A1", "10", "9"});
    // Prices compare with VAT: 9 is 12.00 and A1 is 12.20 with VAT, while 10 is 10.00 without VAT,
    // which is 12.40 with 24 %.
    QTest::newRow("price with VAT whatever the stored form") << 3 << QStringList({"9", "A1", "10"});
    // "B" on product 10 sorts before "b" on A1 even though A1 was added first, so category
    // comparison tells case apart.
    QTest::newRow("category") << 4 << QStringList({"9", "10", "A1"});
    // An index with no matching column leaves the order unchanged.
    QTest::newRow("unknown column keeps order") << 5 << QStringList({"A1", "10", "9"});
}

void tst_ProductListPrintModel::sortByColumn()
{
    QFETCH(int, column);
    QFETCH(QStringList, expected);

    // 10,00 without VAT is 12,40 with it, dearer than 12,00 with VAT.
    std::unique_ptr<Product> a1 = makeProduct(QStringLiteral("A1"), 1220, false);
    std::unique_ptr<Product> ten = makeProduct(QStringLiteral("10"), 1000, true);
    std::unique_ptr<Product> nine = makeProduct(QStringLiteral("9"), 1200, false);
    a1->category = QStringLiteral("b");
    ten->category = QStringLiteral("B");
    nine->category = QStringLiteral("A");

    Registry registry;
    ProductListPrintModel model(&registry);
    model.addProduct(a1.get());
    model.addProduct(ten.get());
    model.addProduct(nine.get());
    model.sort(column);
    QCOMPARE(numbers(&model), expected);
}

void tst_ProductListPrintModel::keyPaths()
{
    Registry registry;
    // The model's "name" path returns this seller name from the registry settings.
    registry.settings()->sellerName = QStringLiteral("Myyjä Oy");
    std::unique_ptr<Product> product = makeProduct(QStringLiteral("P1"), 1250, false);
    product->category = QStringLiteral("Ruuvit");
    ProductListPrintModel model(&registry);
    QCOMPARE(model.title(), QStringLiteral("Tuoteluettelo"));
    model.addProduct(product.get());

    QCOMPARE(model.value(QStringLiteral("name")).toString(), QStringLiteral("Myyjä Oy"));
    QCOMPARE(model.value(QStringLiteral("products/length")).toInt(), 1);
    QCOMPARE(model.value(QStringLiteral("products/0/number")).toString(), QStringLiteral("P1"));
    QCOMPARE(model.value(QStringLiteral("products/0/name")).toString(), QStringLiteral("Tuote P1"));
    QCOMPARE(model.value(QStringLiteral("products/0/unitCode")).toString(), QStringLiteral("kpl"));
    QCOMPARE(model.value(QStringLiteral("products/0/category")).toString(), QStringLiteral("Ruuvit"));
    // The amount comes back as a Decimal at scale 4 rather than as a plain number.
    const Decimal amount = model.value(QStringLiteral("products/0/amount")).value<Decimal>();
    QCOMPARE(amount.toLongLong(), 125000LL);
    QCOMPARE(amount.scale(), 4);
    // 12.50 with 24 % VAT is 12.50 / 1.24 = 10.0806…, expected as 10.08 at scale 4: 100800.
    QCOMPARE(decimalOf(model.value(QStringLiteral("products/0/amountVatExcluded"))), 100800LL);
    const Decimal rate = model.value(QStringLiteral("products/0/vatRate")).value<Decimal>();
    QCOMPARE(rate.toLongLong(), 2400LL);
    QCOMPARE(rate.scale(), 2);
    // Invalid paths: a field the model does not expose, indexes past the end, negative or not a
    // number, a product without a field, another list, and a different case.
    for (const char *path : {"products/0/vatExcluded", "products/1/number", "products/-1/number",
                             "products/x/number", "products/0", "customers/length", "Products/length"})
        QVERIFY2(!model.value(QString::fromLatin1(path)).isValid(), path);
}

void tst_ProductListPrintModel::csvExport()
{
    Registry registry;
    ProductListPrintModel model(&registry);
    std::unique_ptr<Product> without = makeProduct(QStringLiteral("1"), 1000, true);
    std::unique_ptr<Product> with = makeProduct(QStringLiteral("2"), 1250, false, 2550);
    // Replaces the price with 12.3456, since 123456 is at scale 4, so the export shows four
    // decimals.
    with->amount = 123456;
    with->category = QStringLiteral("Ryhmä");
    model.addProduct(without.get());
    model.addProduct(with.get());

    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("tuotteet.csv"));
    QVERIFY2(model.exportToCSV(fileName, QStringLiteral(";")), qPrintable(model.lastError()));
    // The CSV numbers use the system locale's decimal point, so the expected lines are built with
    // it.
    const QString point = QLocale::system().decimalPoint();
    // A product stored without VAT fills the fourth column and leaves the fifth empty; one stored
    // with VAT does the reverse. VAT rates 2400 and 2550 at scale 2 are written as 24 and 25.5,
    // and names are quoted while the other fields are not.
    QCOMPARE(csvLines(fileName),
             QStringList({QStringLiteral("Nro;Nimi;Yksikkö;Veroton;Verollinen;ALV-%;Tuoteryhmä"),
                          QStringLiteral("1;\"Tuote 1\";kpl;10") + point + QStringLiteral("00;;24;"),
                          QStringLiteral("2;\"Tuote 2\";kpl;;12") + point + QStringLiteral("3456;25") + point
                              + QStringLiteral("5;Ryhmä")}));
}

void tst_ProductListPrintModel::initTestCase()
{
    // Decimal values pass through QVariant in these tests.
    Decimal::registerMetaType();
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));
}

QTEST_GUILESS_MAIN(tst_ProductListPrintModel)
#include "tst_productlistprintmodel.moc"
