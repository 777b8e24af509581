/*
 * Tests MasterDataMerge::merge() as a three-way merge of a base record, the user's edited copy
 * ("mine") and the currently stored copy. For products it checks that the amount and its
 * VAT-excluded flag are taken together from one side, and that other fields still merge on their
 * own. For customers it checks that each property key is decided separately, including a key that
 * the user emptied.
 */
#include "core/customer.h"
#include "core/masterdatamerge.h"
#include "core/product.h"

#include <QtTest>

// What the merges of master data take from the user's record beyond one
// field at a time: a product's price together with the form it was entered
// in, and a customer's properties key by key.
class tst_MasterDataMerge : public QObject
{
    Q_OBJECT

private slots:
    void productPrice_data();
    void productPrice();
    void customerProperties();
};

void tst_MasterDataMerge::productPrice_data()
{
    // Prices in 1/10000 with their form ("excl" or "incl" of VAT, at 24 %).
    QTest::addColumn<long long>("mineAmount");
    QTest::addColumn<bool>("mineExcluded");
    QTest::addColumn<long long>("storedAmount");
    QTest::addColumn<bool>("storedExcluded");
    QTest::addColumn<long long>("amount");
    QTest::addColumn<bool>("excluded");
    // Read as 10,00 excl.
    QTest::newRow("mine new, stored same price in the other form")
        << 200000LL << true << 124000LL << false << 200000LL << true;
    // 124000 incl at 24 % equals the base price, yet the result keeps mine's amount and form, not
    // stored's new 30,00 excl.
    QTest::newRow("mine same price in the other form, stored new")
        << 124000LL << false << 300000LL << true << 124000LL << false;
    // 372000 incl is 30,00 excl. Mine equals the base, so stored's amount and form are taken as a
    // pair.
    QTest::newRow("mine unchanged, stored new in the other form")
        << 100000LL << true << 372000LL << false << 372000LL << false;
}

void tst_MasterDataMerge::productPrice()
{
    QFETCH(long long, mineAmount);
    QFETCH(bool, mineExcluded);
    QFETCH(long long, storedAmount);
    QFETCH(bool, storedExcluded);
    QFETCH(long long, amount);
    QFETCH(bool, excluded);
    Product base;
    base.clear();
    base.id = 7;
    base.name = QStringLiteral("Tuote");
    // The VAT rate is in 1/100 percent, so 2400 means 24 %.
    base.vatRate = 2400;
    base.amount = 100000;
    base.vatExcluded = true;
    Product mine = base;
    mine.amount = mineAmount;
    mine.vatExcluded = mineExcluded;
    Product stored = base;
    stored.amount = storedAmount;
    stored.vatExcluded = storedExcluded;
    // Only stored changes the name, so the merge takes "Toinen", while the id stays the shared 7.
    stored.name = QStringLiteral("Toinen");

    const Product merged = MasterDataMerge::merge(base, mine, stored);
    QCOMPARE(merged.amount, amount);
    QCOMPARE(merged.vatExcluded, excluded);
    QCOMPARE(merged.name, QStringLiteral("Toinen"));
    QCOMPARE(merged.id, 7);
}

void tst_MasterDataMerge::customerProperties()
{
    Customer base;
    base.clear();
    // Properties are read from newline-separated key=value text.
    base.propertiesFromString(QStringLiteral("l=fi\ne1=003721291126\nc1=vanha\n"));
    Customer mine = base;
    mine.setPropertyIfNotEmpty(QStringLiteral("l"), QStringLiteral("sv"));
    // The merged record lacks c1, so mine's empty value acts as a removal that wins over stored's
    // unchanged c1.
    mine.setPropertyIfNotEmpty(QStringLiteral("c1"), QString());
    Customer stored = base;
    // Mine leaves e1 and c2 as in the base, so stored's changed e1 and new c2 come through key by
    // key.
    stored.setProperty(QStringLiteral("e1"), QStringLiteral("003712345678"));
    stored.setProperty(QStringLiteral("c2"), QStringLiteral("toinen"));

    const Customer merged = MasterDataMerge::merge(base, mine, stored);
    QCOMPARE(merged.property(QStringLiteral("l")).toString(), QStringLiteral("sv"));
    QVERIFY(!merged.properties.contains(QStringLiteral("c1")));
    QCOMPARE(merged.property(QStringLiteral("e1")).toString(), QStringLiteral("003712345678"));
    QCOMPARE(merged.property(QStringLiteral("c2")).toString(), QStringLiteral("toinen"));
}

QTEST_APPLESS_MAIN(tst_MasterDataMerge)
#include "tst_masterdatamerge.moc"
