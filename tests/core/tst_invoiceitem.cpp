/*
 * Tests the money arithmetic of InvoiceItem and Product against values worked out by hand.
 * Quantities and prices have four decimals (20000 is 2 and 125000 is 12,50, as the row names
 * show). VAT rates and discounts are hundredths of a percent (2400 is 24 %), and totals and
 * discount amounts are whole cents. A price is stored once, as amount with vatExcluded telling
 * which form it is, and the other form is derived. The tests check both forms, the discounted unit
 * prices and the row totals, that Product gives the same unit prices, and the defaults, copying
 * and filling an item from a product.
 */
#include "core/constants.h"
#include "core/invoiceitem.h"
#include "core/product.h"

#include <QtTest>

class tst_InvoiceItem : public QObject
{
    Q_OBJECT

private slots:
    void newRow()
    {
        // A new row is unsaved: both ids are -1, the strings are null rather than empty, and every
        // number is 0, so its totals are 0 too.
        const InvoiceItem item;
        QCOMPARE(item.id, -1);
        QCOMPARE(item.invoiceId, -1);
        QVERIFY(item.productNumber.isNull());
        QVERIFY(item.productName.isNull());
        QVERIFY(item.unitCode.isNull());
        QVERIFY(item.text.isNull());
        QCOMPARE(item.quantity, 0LL);
        QCOMPARE(item.amount, 0LL);
        QCOMPARE(item.vatRate, 0);
        QVERIFY(!item.vatExcluded);
        QCOMPARE(item.discount, 0);
        QCOMPARE(item.rowNumber, 0);
        QCOMPARE(item.totalAmountVatIncluded(), 0);
        QCOMPARE(item.discountAmount(), 0);
    }

    // Expected values worked out by hand or independently of this code.
    void amounts_data()
    {
        QTest::addColumn<qlonglong>("quantity");
        QTest::addColumn<qlonglong>("amount");
        QTest::addColumn<int>("vatRate");
        QTest::addColumn<bool>("vatExcluded");
        QTest::addColumn<int>("discount");
        QTest::addColumn<qlonglong>("amountVatExcluded");
        QTest::addColumn<qlonglong>("amountVatIncluded");
        QTest::addColumn<qlonglong>("unitAmountVatExcluded");
        QTest::addColumn<qlonglong>("unitAmountVatIncluded");
        QTest::addColumn<int>("totalAmountVatExcluded");
        QTest::addColumn<int>("totalAmountVatIncluded");
        QTest::addColumn<int>("discountAmount");
        // Without the saturation at the int range; the same as above
        // wherever the total fits.
        QTest::addColumn<qlonglong>("exactTotalAmountVatIncluded");

        // The largest allowed amount, used both as a price and as a quantity so that intermediate
        // products pass the 64-bit range.
        const qlonglong max = Constants::maxTotalAmount;

        // 12,50 with VAT at 24 % reads 10,08 without it (12,50 / 1,24 ≈ 10,0806), and two of them
        // total 25,00 with VAT and 20,16 without.
        QTest::newRow("2 x 12,50 with VAT")
            << 20000LL << 125000LL << 2400 << false << 0
            << 100800LL << 125000LL << 100800LL << 125000LL << 2016 << 2500 << 0 << 2500LL;
        // 10 % off 2 x 12,50 makes the discount 2,50 (250 cents) and the total 22,50; the unit
        // prices drop to 9,07 and 11,25, while the undiscounted prices stay.
        QTest::newRow("2 x 12,50 with VAT, 10 % off")
            << 20000LL << 125000LL << 2400 << false << 1000
            << 100800LL << 125000LL << 90700LL << 112500LL << 1815 << 2250 << 250 << 2250LL;
        QTest::newRow("1 x 10,00 without VAT")
            << 10000LL << 100000LL << 2400 << true << 0
            << 100000LL << 124000LL << 100000LL << 124000LL << 1000 << 1240 << 0 << 1240LL;
        // A price with a fourth decimal keeps four decimals when converted: 12,5001 / 1,24 ≈
        // 10,08073 gives 10,0807, not the 10,08 that 12,50 gives, while the totals still round to
        // cents.
        QTest::newRow("price with four decimals")
            << 10000LL << 125001LL << 2400 << false << 0
            << 100807LL << 125001LL << 100807LL << 125001LL << 1008 << 1250 << 0 << 1250LL;
        // This is the reverse of the first row: 10,08 × 1,24 = 12,4992, which reads as 12,50 with
        // VAT.
        QTest::newRow("10,08 without VAT reads 12,50 with")
            << 10000LL << 100800LL << 2400 << true << 0
            << 100800LL << 125000LL << 100800LL << 125000LL << 1008 << 1250 << 0 << 1250LL;
        // A full discount makes every unit price and total 0, and the discount equals the whole
        // row: 3 × 12,50 = 37,50.
        QTest::newRow("100 % off, price with VAT")
            << 30000LL << 125000LL << 2400 << false << 10000
            << 100800LL << 125000LL << 0LL << 0LL << 0 << 0 << 3750 << 0LL;
        // The same row priced without VAT gives the same discount of 37,50, counted with VAT.
        QTest::newRow("100 % off, price without VAT")
            << 30000LL << 100800LL << 2400 << true << 10000
            << 100800LL << 125000LL << 0LL << 0LL << 0 << 0 << 3750 << 0LL;
        // A negative quantity makes the totals negative, while the unit prices stay positive and
        // no discount is counted.
        QTest::newRow("credit row")
            << -10000LL << 125000LL << 2400 << false << 0
            << 100800LL << 125000LL << 100800LL << 125000LL << -1008 << -1250 << 0 << -1250LL;
        // 1,5 × 3,3333 without VAT, at 14 % VAT and 12,5 % off: 3,3333 × 0,875 gives 2,9166
        // without VAT, and the total with VAT of 4,99 plus the discount of 0,71 make 5,70 = 1,5 ×
        // 3,80.
        QTest::newRow("fractions everywhere")
            << 15000LL << 33333LL << 1400 << true << 1250
            << 33333LL << 38000LL << 29166LL << 33249LL << 438 << 499 << 71 << 499LL;
        // Quantity x price x (100 % - discount) and amount x VAT factor pass
        // 2^63 here; the results must still be exact.
        QTest::newRow("largest price with VAT at 0 %")
            << 10000LL << max << 0 << false << 0
            << max << max << max << max << 100000000 << 100000000 << 0 << 100000000LL;
        QTest::newRow("largest price without VAT at 0 %")
            << 10000LL << max << 0 << true << 0
            << max << max << max << max << 100000000 << 100000000 << 0 << 100000000LL;
        QTest::newRow("largest price with VAT at 24 %")
            << 10000LL << max << 2400 << false << 0
            << 8064516119LL << max << 8064516119LL << max << 80645161 << 100000000 << 0 << 100000000LL;
        QTest::newRow("largest price without VAT at 24 %")
            << 10000LL << max << 2400 << true << 0
            << max << 12399999999LL << max << 12399999999LL << 100000000 << 124000000 << 0 << 124000000LL;
        QTest::newRow("largest quantity")
            << max << 10000LL << 2400 << false << 0
            << 8100LL << 10000LL << 8100LL << 10000LL << 80645161 << 100000000 << 0 << 100000000LL;
        QTest::newRow("largest quantity, 5 % off at 25,5 %")
            << max << 10000LL << 2550 << true << 500
            << 10000LL << 12600LL << 9500LL << 11900LL << 95000000 << 119225000 << 6275000 << 119225000LL;
        QTest::newRow("largest credit at 0 %")
            << -10000LL << max << 0 << false << 0
            << max << max << max << max << -100000000 << -100000000 << 0 << -100000000LL;
        // 2 147 483 647 minutes of work at 50,00 € an hour, VAT 24 % added:
        // 2 219 066 435,24 €, which the int totals can only cut short.
        QTest::newRow("beyond the int range")
            << 357913941167LL << 500000LL << 2400 << true << 0
            << 500000LL << 620000LL << 500000LL << 620000LL << 2147483647 << 2147483647 << 2147483647
            << 221906643524LL;
    }

    void amounts()
    {
        QFETCH(qlonglong, quantity);
        QFETCH(qlonglong, amount);
        QFETCH(int, vatRate);
        QFETCH(bool, vatExcluded);
        QFETCH(int, discount);

        InvoiceItem item;
        item.quantity = quantity;
        item.amount = amount;
        item.vatRate = vatRate;
        item.vatExcluded = vatExcluded;
        item.discount = discount;

        QTEST(item.amountVatExcluded(), "amountVatExcluded");
        QTEST(item.amountVatIncluded(), "amountVatIncluded");
        QTEST(item.unitAmountVatExcluded(), "unitAmountVatExcluded");
        QTEST(item.unitAmountVatIncluded(), "unitAmountVatIncluded");
        QTEST(item.totalAmountVatExcluded(), "totalAmountVatExcluded");
        QTEST(item.totalAmountVatIncluded(), "totalAmountVatIncluded");
        QTEST(item.discountAmount(), "discountAmount");
        // The cast makes the type match the qlonglong column, which QTEST needs.
        QTEST(qlonglong(item.exactTotalAmountVatIncluded()), "exactTotalAmountVatIncluded");

        // A product with the same price gives the same unit prices.
        Product product;
        product.amount = amount;
        product.vatRate = vatRate;
        product.vatExcluded = vatExcluded;
        // Product has no quantity or discount, so only the two unit price forms are compared.
        QTEST(product.amountVatExcluded(), "amountVatExcluded");
        QTEST(product.amountVatIncluded(), "amountVatIncluded");
    }

    void settingAPriceKeepsItsForm()
    {
        InvoiceItem item;
        item.vatRate = 2400;
        // Setting the VAT-free price stores that value as given and marks it VAT-free instead of
        // converting it to the VAT-included form.
        item.setAmountVatExcluded(100800);
        QCOMPARE(item.amount, 100800LL);
        QVERIFY(item.vatExcluded);
        QCOMPARE(item.amountVatIncluded(), 125000LL);

        // Setting a VAT-included price switches the stored form back, and 12,5001 / 1,24 gives
        // 10,0807.
        item.setAmountVatIncluded(125001);
        QCOMPARE(item.amount, 125001LL);
        QVERIFY(!item.vatExcluded);
        QCOMPARE(item.amountVatExcluded(), 100807LL);

        Product product;
        product.vatRate = 2400;
        product.setAmountVatExcluded(100800);
        QCOMPARE(product.amount, 100800LL);
        QVERIFY(product.vatExcluded);
        product.setAmountVatIncluded(125000);
        QCOMPARE(product.amount, 125000LL);
        QVERIFY(!product.vatExcluded);
        QCOMPARE(product.amountVatExcluded(), 100800LL);
    }

    void copy()
    {
        InvoiceItem item;
        item.id = 7;
        item.invoiceId = 3;
        item.productNumber = QStringLiteral("P1");
        item.productName = QStringLiteral("Ruuvi");
        item.quantity = 15000;
        item.unitCode = QStringLiteral("kpl");
        item.amount = 125000;
        item.vatRate = 2400;
        item.vatExcluded = true;
        item.discount = 500;
        item.text = QStringLiteral("teksti");
        item.rowNumber = 4;

        InvoiceItem target;
        // Every field set on the source arrives on the target, both ids included.
        item.copy(&target);
        QCOMPARE(target.id, 7);
        QCOMPARE(target.invoiceId, 3);
        QCOMPARE(target.productNumber, QStringLiteral("P1"));
        QCOMPARE(target.productName, QStringLiteral("Ruuvi"));
        QCOMPARE(target.quantity, 15000LL);
        QCOMPARE(target.unitCode, QStringLiteral("kpl"));
        QCOMPARE(target.amount, 125000LL);
        QCOMPARE(target.vatRate, 2400);
        QVERIFY(target.vatExcluded);
        QCOMPARE(target.discount, 500);
        QCOMPARE(target.text, QStringLiteral("teksti"));
        QCOMPARE(target.rowNumber, 4);
    }

    void productToInvoiceItem()
    {
        Product product;
        product.id = 99;
        product.number = QStringLiteral("P10");
        product.name = QStringLiteral("Mutteri");
        product.unitCode = QStringLiteral("kg");
        product.amount = 100800;
        product.vatRate = 1400;
        product.vatExcluded = true;
        product.category = QStringLiteral("Rauta");

        InvoiceItem item;
        item.id = 5;
        item.invoiceId = 6;
        item.quantity = 20000;
        item.discount = 1000;
        item.text = QStringLiteral("oma teksti");
        item.rowNumber = 2;
        // Only the product's own data is taken: number, name, unit, price and VAT form. The row's
        // ids, quantity, discount, text and row number stay as they were, so product.id does not
        // replace item.id.
        product.toInvoiceItem(&item);

        QCOMPARE(item.productNumber, QStringLiteral("P10"));
        QCOMPARE(item.productName, QStringLiteral("Mutteri"));
        QCOMPARE(item.unitCode, QStringLiteral("kg"));
        QCOMPARE(item.amount, 100800LL);
        QCOMPARE(item.vatRate, 1400);
        QVERIFY(item.vatExcluded);
        QCOMPARE(item.id, 5);
        QCOMPARE(item.invoiceId, 6);
        QCOMPARE(item.quantity, 20000LL);
        QCOMPARE(item.discount, 1000);
        QCOMPARE(item.text, QStringLiteral("oma teksti"));
        QCOMPARE(item.rowNumber, 2);
    }
};

QTEST_GUILESS_MAIN(tst_InvoiceItem)
#include "tst_invoiceitem.moc"
