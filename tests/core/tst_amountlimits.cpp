/*
 * Table-driven checks of AmountLimits. Each invoiceItem row builds an InvoiceItem from a quantity,
 * a price entered with or without VAT, and a VAT rate, then compares the quantity check, the
 * amount check and the combined row check with the expected flags; invoiceTotal checks the limit
 * on whole-invoice totals in cents.
 */
#include "core/amountlimits.h"
#include "core/invoiceitem.h"

#include <QtTest>

// The size checks that the invoice window and the command-line program both
// apply to rows and invoice totals.
class tst_AmountLimits : public QObject
{
    Q_OBJECT
private slots:
    void invoiceItem_data();
    void invoiceItem();
    void invoiceTotal_data();
    void invoiceTotal();
};

void tst_AmountLimits::invoiceItem_data()
{
    QTest::addColumn<qlonglong>("quantity");
    QTest::addColumn<qlonglong>("amount");
    QTest::addColumn<bool>("vatExcluded");
    QTest::addColumn<int>("vatRate");
    QTest::addColumn<bool>("quantityTooLarge");
    QTest::addColumn<bool>("amountTooLarge");

    // Quantities and prices in 1/10000.
    QTest::newRow("ordinary row") << 20000LL << 125000LL << false << 2400 << false << false;
    // Boundary pair: 999 999,9999 per unit passes and 1 000 000 fails both checks, so one unit at
    // a million is already too much.
    QTest::newRow("largest unit price") << 10000LL << 9999999999LL << false << 2400 << false << false;
    QTest::newRow("unit price 1 000 000") << 10000LL << 10000000000LL << false << 2400 << true << true;
    QTest::newRow("negative unit price 1 000 000") << 10000LL << -10000000000LL << false << 0 << true << true;
    QTest::newRow("quantity 1 000 000 at no price") << 10000000000LL << 0LL << false << 0 << true << false;
    // Quantity 2000 is not large by itself, yet 2000 x 600 = 1 200 000 also sets the quantity
    // flag, so that check weighs quantity times price; 1000 x 600 = 600 000 stays under.
    QTest::newRow("row 1 200 000 from 2000 x 600") << 20000000LL << 6000000LL << false << 2400 << true << true;
    QTest::newRow("row 600 000 from 1000 x 600") << 10000000LL << 6000000LL << false << 2400 << false << false;
    // Without VAT the row value is checked with VAT added.
    QTest::newRow("900 000 without VAT, 24 %") << 10000LL << 9000000000LL << true << 2400 << true << true;
    QTest::newRow("800 000 without VAT, 24 %") << 10000LL << 8000000000LL << true << 2400 << false << false;
    QTest::newRow("900 000 without VAT, 0 %") << 10000LL << 9000000000LL << true << 0 << false << false;
}

void tst_AmountLimits::invoiceItem()
{
    QFETCH(qlonglong, quantity);
    QFETCH(qlonglong, amount);
    QFETCH(bool, vatExcluded);
    QFETCH(int, vatRate);
    QFETCH(bool, quantityTooLarge);
    QFETCH(bool, amountTooLarge);

    InvoiceItem item;
    item.quantity = quantity;
    item.vatRate = vatRate;
    if (vatExcluded)
        item.setAmountVatExcluded(amount);
    else
        item.setAmountVatIncluded(amount);
    // The quantity check gets the VAT-included unit price the item worked out, while the amount
    // check gets the price as entered plus a flag saying whether VAT is in it.
    QCOMPARE(AmountLimits::isQuantityTooLarge(quantity, item.amountVatIncluded()), quantityTooLarge);
    QCOMPARE(AmountLimits::isAmountTooLarge(amount, !vatExcluded, quantity, vatRate), amountTooLarge);
    QCOMPARE(AmountLimits::isInvoiceItemTooLarge(item), quantityTooLarge || amountTooLarge);
}

void tst_AmountLimits::invoiceTotal_data()
{
    QTest::addColumn<qlonglong>("total");
    QTest::addColumn<bool>("tooLarge");

    QTest::newRow("999 999,99") << 99999999LL << false;
    QTest::newRow("1 000 000,00") << 100000000LL << true;
    // A total past the 32-bit int range must still count as too large rather than wrap; a negative
    // total of the same size passes, so only the positive side is limited.
    QTest::newRow("past int") << 3000000000LL << true;
    QTest::newRow("credit note") << -100000000LL << false;
}

void tst_AmountLimits::invoiceTotal()
{
    QFETCH(qlonglong, total);
    QFETCH(bool, tooLarge);
    QCOMPARE(AmountLimits::isInvoiceTotalTooLarge(total), tooLarge);
}

QTEST_GUILESS_MAIN(tst_AmountLimits)
#include "tst_amountlimits.moc"
