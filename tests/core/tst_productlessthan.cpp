/*
 * Checks the two product comparators used with std::sort. ProductNumberLessThan orders by number
 * and lets the name break ties; ProductNameLessThan orders by name and lets the number break ties.
 * Each takes a Qt::SortOrder that reverses the whole result, tie-break included. Test rows hold
 * (number, name) pairs: makeProducts turns them into owned Product objects, and sorted() sorts raw
 * pointers to them, so the comparators get Product pointers just as they would elsewhere.
 * initTestCase sets a Finnish default locale before any row runs, and cleanupTestCase restores the
 * C locale afterwards.
 */
#include "core/product.h"
#include "core/productnamelessthan.h"
#include "core/productnumberlessthan.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using Pairs = QList<QPair<QString, QString>>; // number, name

namespace {

// Builds one Product per pair and sets only number and name. The vector owns the products, so any
// pointer taken from it stays valid only while the vector lives.
std::vector<std::unique_ptr<Product>> makeProducts(const Pairs &pairs)
{
    std::vector<std::unique_ptr<Product>> products;
    for (const auto &pair : pairs) {
        auto product = std::make_unique<Product>();
        product->number = pair.first;
        product->name = pair.second;
        products.push_back(std::move(product));
    }
    return products;
}

// The products stay owned by the local vector until the function returns. The list holds borrowed
// pointers that std::sort reorders, and the pairs are then read back in the new order. Example:
// {{"P10",""},{"P2",""}} sorted by number ascending comes back as {{"P2",""},{"P10",""}}.
template<typename LessThan>
Pairs sorted(const Pairs &input, LessThan lessThan)
{
    const auto products = makeProducts(input);
    QList<Product *> list;
    for (const auto &product : products)
        list.append(product.get());
    std::sort(list.begin(), list.end(), lessThan);
    Pairs result;
    for (const Product *product : list)
        result.append({product->number, product->name});
    return result;
}

} // namespace

class tst_ProductLessThan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void byNumber_data();
    void byNumber();
    void byName_data();
    void byName();
    void equalTextsNeitherBefore();
    void orderIsStrictWeak();
};

void tst_ProductLessThan::initTestCase()
{
    // Must run before any data row is compared, because the Finnish-letters row expects å, ä and ö
    // to sort after z, which only Finnish collation gives.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

void tst_ProductLessThan::cleanupTestCase()
{
    // Restores the C locale so that nothing later in the same process inherits the Finnish
    // default.
    QLocale::setDefault(QLocale::c());
}

void tst_ProductLessThan::byNumber_data()
{
    QTest::addColumn<Pairs>("input");
    QTest::addColumn<int>("order");
    QTest::addColumn<Pairs>("expected");

    // Digit runs compare by value, so "P2" comes before "P10" even though the character '1' is
    // less than '2'. "A" comes before both on its first letter.
    const Pairs numbers{{"P10", ""}, {"P2", ""}, {"A", ""}};
    QTest::newRow("digits by value ascending")
        << numbers << int(Qt::AscendingOrder) << Pairs{{"A", ""}, {"P2", ""}, {"P10", ""}};
    QTest::newRow("digits by value descending")
        << numbers << int(Qt::DescendingOrder) << Pairs{{"P10", ""}, {"P2", ""}, {"A", ""}};

    // Equal numbers fall back to the name. In descending order that tie-break is reversed too,
    // rather than keeping names ascending.
    const Pairs sameNumber{{"100", "Ruuvi"}, {"100", "Mutteri"}};
    QTest::newRow("same number, name decides ascending")
        << sameNumber << int(Qt::AscendingOrder) << Pairs{{"100", "Mutteri"}, {"100", "Ruuvi"}};
    QTest::newRow("same number, name decides descending")
        << sameNumber << int(Qt::DescendingOrder) << Pairs{{"100", "Ruuvi"}, {"100", "Mutteri"}};

    // The default locale's collation: in Finnish å, ä and ö follow z.
    QTest::newRow("Finnish letters")
        << Pairs{{"Ö1", ""}, {"Z1", ""}, {"Ä1", ""}, {"Å1", ""}} << int(Qt::AscendingOrder)
        << Pairs{{"Z1", ""}, {"Å1", ""}, {"Ä1", ""}, {"Ö1", ""}};
}

void tst_ProductLessThan::byNumber()
{
    QFETCH(Pairs, input);
    QFETCH(int, order);
    QFETCH(Pairs, expected);
    // The sort order travels through the data table as an int and is cast back to Qt::SortOrder
    // here.
    QCOMPARE(sorted(input, ProductNumberLessThan(Qt::SortOrder(order))), expected);
}

void tst_ProductLessThan::byName_data()
{
    QTest::addColumn<Pairs>("input");
    QTest::addColumn<int>("order");
    QTest::addColumn<Pairs>("expected");

    // Names also compare digit runs by value, so "Ruuvi M8" comes before "Ruuvi M10". The numbers
    // are listed in reverse, so only the name can explain the result.
    QTest::newRow("names by value ascending")
        << Pairs{{"1", "Ruuvi M10"}, {"2", "Ruuvi M8"}, {"3", "Mutteri"}} << int(Qt::AscendingOrder)
        << Pairs{{"3", "Mutteri"}, {"2", "Ruuvi M8"}, {"1", "Ruuvi M10"}};
    // When names are equal, the number decides, again by digit value: B9 comes before B10.
    QTest::newRow("same name, number decides ascending")
        << Pairs{{"B10", "Ruuvi"}, {"B9", "Ruuvi"}} << int(Qt::AscendingOrder)
        << Pairs{{"B9", "Ruuvi"}, {"B10", "Ruuvi"}};
    QTest::newRow("same name, number decides descending")
        << Pairs{{"B9", "Ruuvi"}, {"B10", "Ruuvi"}} << int(Qt::DescendingOrder)
        << Pairs{{"B10", "Ruuvi"}, {"B9", "Ruuvi"}};
}

void tst_ProductLessThan::byName()
{
    QFETCH(Pairs, input);
    QFETCH(int, order);
    QFETCH(Pairs, expected);
    QCOMPARE(sorted(input, ProductNameLessThan(Qt::SortOrder(order))), expected);
}

// Two products with identical number and name. If a comparator answered true in either direction,
// it would break std::sort's need for an irreflexive comparison. The check covers both comparators
// in both orders.
void tst_ProductLessThan::equalTextsNeitherBefore()
{
    const auto products = makeProducts({{"100", "Ruuvi"}, {"100", "Ruuvi"}});
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        const ProductNumberLessThan byNumber(order);
        const ProductNameLessThan byName(order);
        QVERIFY(!byNumber(products[0].get(), products[1].get()));
        QVERIFY(!byNumber(products[1].get(), products[0].get()));
        QVERIFY(!byName(products[0].get(), products[1].get()));
        QVERIFY(!byName(products[1].get(), products[0].get()));
    }
}

void tst_ProductLessThan::orderIsStrictWeak()
{
    // "P02" and "P2" collate as equal in numeric mode. Were only identical
    // numbers tie-broken by name, P2/Auto < P2/Bussi while both would be
    // equal to P02/Auto and P02/Bussi: an order std::sort may run off the
    // end of the list with.
    const Pairs pairs{{"P2", "Bussi"}, {"P02", "Auto"}, {"P2", "Auto"}, {"P002", "Cee"}, {"P02", "Bussi"},
                      {"P10", "Auto"}, {"p2", "Auto"}};
    const auto products = makeProducts(pairs);
    const ProductNumberLessThan byNumber(Qt::AscendingOrder);
    const ProductNameLessThan byName(Qt::AscendingOrder);
    // Brute-force check over all 7×7×7 triples of irreflexivity, transitivity of the order, and
    // transitivity of equivalence (neither a<b nor b<a). It returns false at the first broken
    // rule.
    const auto checkStrictWeak = [&](const auto &lessThan) {
        for (const auto &a : products) {
            if (lessThan(a.get(), a.get()))
                return false;
            for (const auto &b : products) {
                const bool equivalentAB = !lessThan(a.get(), b.get()) && !lessThan(b.get(), a.get());
                for (const auto &c : products) {
                    if (lessThan(a.get(), b.get()) && lessThan(b.get(), c.get()) && !lessThan(a.get(), c.get()))
                        return false;
                    const bool equivalentBC = !lessThan(b.get(), c.get()) && !lessThan(c.get(), b.get());
                    const bool equivalentAC = !lessThan(a.get(), c.get()) && !lessThan(c.get(), a.get());
                    if (equivalentAB && equivalentBC && !equivalentAC)
                        return false;
                }
            }
        }
        return true;
    };
    QVERIFY(checkStrictWeak(byNumber));
    QVERIFY(checkStrictWeak(byName));

    // Sorting many such products must end with every neighbour in order.
    QList<Product *> list;
    // Makes 2000 random picks from the seven products, so the list is full of duplicates and
    // numerically equal numbers. The generator is not seeded here, so the picks differ from run to
    // run.
    for (int i = 0; i < 2000; ++i)
        list.append(products[QRandomGenerator::global()->bounded(int(products.size()))].get());
    std::sort(list.begin(), list.end(), byNumber);
    // is_sorted checks every adjacent pair with the same comparator used for sorting.
    QVERIFY(std::is_sorted(list.begin(), list.end(), byNumber));
}

QTEST_GUILESS_MAIN(tst_ProductLessThan)
#include "tst_productlessthan.moc"
