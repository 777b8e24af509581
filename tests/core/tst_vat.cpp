/*
 * Checks Vat's integer VAT arithmetic and its running totals per VAT rate. Amounts are whole
 * numbers, and rates are hundredths of a percent, so 2400 is 24 %. The static helpers round,
 * addVat, substractVat and roundWithSamePrecision are checked row by row, up to the long long
 * extremes. A Vat object collects rows with add(). The rounding mode in force when a row is added
 * decides whether the net part is rounded once per rate or once for each row. The overall totals
 * must equal the sums over vatRates().
 */
#include "core/constants.h"
#include "core/vat.h"

#include <QtTest>

#include <limits>

namespace {

// The long long extremes, used to probe the helpers at values where multiplying or adding could
// overflow.
const qlonglong largest = std::numeric_limits<qlonglong>::max();
const qlonglong smallest = std::numeric_limits<qlonglong>::min();

} // namespace

class tst_Vat : public QObject
{
    Q_OBJECT

private slots:
    void round_data()
    {
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<qlonglong>("expected");

        // round(value, digits) drops that many decimal digits, rounding half away from zero: 149 /
        // 100 is 1.49 and gives 1, 150 gives 2, and -150 gives -2.
        QTest::newRow("149 down") << 149LL << 2 << 1LL;
        QTest::newRow("150 up") << 150LL << 2 << 2LL;
        QTest::newRow("-150 away from zero") << -150LL << 2 << -2LL;
        QTest::newRow("-149 toward zero") << -149LL << 2 << -1LL;
        // Only the first dropped digit decides: 1449 is 14.49 and gives 14, not the 15 that
        // rounding twice would give.
        QTest::newRow("only the first dropped digit") << 1449LL << 2 << 14LL;
        QTest::newRow("one digit") << 15LL << 1 << 2LL;
        QTest::newRow("small negative") << -5LL << 1 << -1LL;
        QTest::newRow("below half to zero") << -4LL << 1 << 0LL;
        // Zero or negative digits return the value unchanged.
        QTest::newRow("digits 0") << 12345LL << 0 << 12345LL;
        QTest::newRow("negative digits") << -12345LL << -3 << -12345LL;
        // 9223372036854775807 / 10 is 922337203685477580.7, which rounds up to ...581. The
        // smallest value gives the negative mirror.
        QTest::newRow("largest") << largest << 1 << 922337203685477581LL;
        QTest::newRow("smallest") << smallest << 1 << -922337203685477581LL;
        // Dropping 19 digits leaves 0.92 of the largest value, which rounds to 1, while 4·10^18
        // leaves 0.4 and gives 0. Dropping more digits than the value has gives 0.
        QTest::newRow("19 digits up") << largest << 19 << 1LL;
        QTest::newRow("19 digits down") << 4000000000000000000LL << 19 << 0LL;
        QTest::newRow("more digits than the value") << smallest << 25 << 0LL;
        QTest::newRow("far more digits") << largest << 1000 << 0LL;
    }

    void round()
    {
        QFETCH(qlonglong, value);
        QFETCH(int, digits);
        QFETCH(qlonglong, expected);
        QCOMPARE(Vat::round(value, digits), expected);
    }

    void addVat_data()
    {
        QTest::addColumn<qlonglong>("amount");
        QTest::addColumn<int>("vatRate");
        QTest::addColumn<qlonglong>("expected");

        // addVat multiplies by 1 + rate and rounds: 10000 at 24 % is 12400, 1 becomes 1.24 and
        // rounds to 1, and 50 at 10 % is exactly 55.
        QTest::newRow("24 %") << 10000LL << 2400 << 12400LL;
        QTest::newRow("one cent") << 1LL << 2400 << 1LL;
        QTest::newRow("half up") << 50LL << 1000 << 55LL;
        QTest::newRow("negative") << -10000LL << 2400 << -12400LL;
        // At 25,5 %, 100800 × 1.255 is exactly 126504.
        QTest::newRow("25,5 %") << 100800LL << 2550 << 126504LL;
        QTest::newRow("0 %") << Constants::maxTotalAmount << 0 << Constants::maxTotalAmount;
        QTest::newRow("largest amount") << Constants::maxTotalAmount << 2400 << 12399999999LL;
        QTest::newRow("smallest amount") << -Constants::maxTotalAmount << 2400 << -12399999999LL;
    }

    void addVat()
    {
        QFETCH(qlonglong, amount);
        QFETCH(int, vatRate);
        QFETCH(qlonglong, expected);
        QCOMPARE(Vat::addVat(amount, vatRate), expected);
    }

    void substractVat_data()
    {
        QTest::addColumn<qlonglong>("amount");
        QTest::addColumn<int>("vatRate");
        QTest::addColumn<qlonglong>("expected");

        // substractVat divides by 1 + rate and rounds. 100 / 1.24 is 80.65 and gives 81, 1000 /
        // 1.14 is 877.19 and gives 877, and 1000 / 1.255 is 796.8 and gives 797.
        QTest::newRow("24 % exact") << 12400LL << 2400 << 10000LL;
        QTest::newRow("24 % rounded") << 100LL << 2400 << 81LL;
        QTest::newRow("24 % negative") << -12400LL << 2400 << -10000LL;
        QTest::newRow("14 %") << 1000LL << 1400 << 877LL;
        QTest::newRow("10 %") << 1000LL << 1000 << 909LL;
        QTest::newRow("25,5 %") << 1000LL << 2550 << 797LL;
        QTest::newRow("zero") << 0LL << 2400 << 0LL;
        // At 0 % the factor is 10^9: amount x factor passes 2^63 from about
        // 9,2 million upwards in unit-price scale.
        QTest::newRow("0 % small") << 12345LL << 0 << 12345LL;
        // At 0 % the rows expect the amount itself back, even where the product with the factor
        // would pass 2^63.
        QTest::newRow("0 % just below 2^63 / 10^9") << 9223372036LL << 0 << 9223372036LL;
        QTest::newRow("0 % just above 2^63 / 10^9") << 9223372037LL << 0 << 9223372037LL;
        QTest::newRow("0 % largest amount") << Constants::maxTotalAmount << 0 << Constants::maxTotalAmount;
        QTest::newRow("0 % smallest amount") << -Constants::maxTotalAmount << 0 << -Constants::maxTotalAmount;
        QTest::newRow("0 % largest long long") << largest << 0 << largest;
        QTest::newRow("0 % smallest long long") << smallest << 0 << smallest;
        QTest::newRow("24 % largest amount") << Constants::maxTotalAmount << 2400 << 8064516119LL;
        QTest::newRow("24 % smallest amount") << -Constants::maxTotalAmount << 2400 << -8064516119LL;
        QTest::newRow("25,5 % largest amount") << Constants::maxTotalAmount << 2550 << 7968127489LL;
        // At -100 % the factor is zero, and the row expects 0 back.
        QTest::newRow("no factor at -100 %") << 1000LL << -10000 << 0LL;
    }

    void substractVat()
    {
        QFETCH(qlonglong, amount);
        QFETCH(int, vatRate);
        QFETCH(qlonglong, expected);
        QCOMPARE(Vat::substractVat(amount, vatRate), expected);
    }

    void roundWithSamePrecision_data()
    {
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<qlonglong>("reference");
        QTest::addColumn<qlonglong>("expected");

        // roundWithSamePrecision rounds the value to the precision that the reference's trailing
        // zeros show, never coarser than hundreds in these rows. 125000 and 100800 both round to
        // hundreds (100806 to 100800, 124992 to 125000). 125010 rounds to tens (100810), and
        // 125001 leaves the value as it is.
        QTest::newRow("two decimals") << 100806LL << 125000LL << 100800LL;
        QTest::newRow("two decimals up") << 124992LL << 100800LL << 125000LL;
        QTest::newRow("three decimals") << 100806LL << 125010LL << 100810LL;
        QTest::newRow("four decimals") << 100807LL << 125001LL << 100807LL;
        // The reference's sign does not matter. A negative value rounds away from zero: -100856
        // becomes -100900.
        QTest::newRow("negative reference") << 100806LL << -125000LL << 100800LL;
        QTest::newRow("negative value") << -100856LL << 125000LL << -100900LL;
        QTest::newRow("reference 0") << 100806LL << 0LL << 100806LL;
        QTest::newRow("largest amount") << Constants::maxTotalAmount << 100LL << 10000000000LL;
    }

    void roundWithSamePrecision()
    {
        QFETCH(qlonglong, value);
        QFETCH(qlonglong, reference);
        QFETCH(qlonglong, expected);
        QCOMPARE(Vat::roundWithSamePrecision(value, reference), expected);
    }

    void totals_data()
    {
        QTest::addColumn<int>("roundingMode");
        QTest::addColumn<QList<qlonglong>>("amounts");
        QTest::addColumn<QList<int>>("vatRates");
        QTest::addColumn<qlonglong>("gross");
        QTest::addColumn<qlonglong>("net");
        QTest::addColumn<qlonglong>("vat");
        // The VAT of each rate, the rates in ascending order.
        QTest::addColumn<QList<qlonglong>>("vatPerRate");

        const QList<qlonglong> twoTens{1000, 1000};
        const QList<int> twice24{2400, 2400};
        // Two rows of 1000 at 24 %. Mode 1 divides their sum once: 2000 / 1.24 = 1612.9, so 1613
        // net and 387 VAT. Mode 2 rounds each row: 806.45 becomes 806, so 1612 net and 388 VAT.
        QTest::newRow("mode 1 rounds once per rate") << 1 << twoTens << twice24 << 2000LL << 1613LL << 387LL << QList<qlonglong>{387};
        QTest::newRow("mode 2 rounds every row") << 2 << twoTens << twice24 << 2000LL << 1612LL << 388LL << QList<qlonglong>{388};
        // An unknown mode counts as mode 1, yet it is still stored and read back as 7.
        QTest::newRow("unknown mode acts as 1") << 7 << twoTens << twice24 << 2000LL << 1613LL << 387LL << QList<qlonglong>{387};
        // The 24 % rows combine as above, 1000 at 14 % nets 877, and 1000 at 0 % nets 1000 with 0
        // VAT. The 0 % rate still appears in vatPerRate, first in ascending order.
        QTest::newRow("mode 1 three rates") << 1 << QList<qlonglong>{1000, 1000, 1000, 1000} << QList<int>{2400, 1400, 2400, 0}
                                            << 4000LL << (1613LL + 877LL + 1000LL) << (387LL + 123LL)
                                            << QList<qlonglong>{0, 123, 387};
        QTest::newRow("mode 2 three rates") << 2 << QList<qlonglong>{1000, 1000, 1000, 1000} << QList<int>{2400, 1400, 2400, 0}
                                            << 4000LL << (806LL + 806LL + 877LL + 1000LL) << (388LL + 123LL)
                                            << QList<qlonglong>{0, 123, 388};
        // Credit rows give the same figures negated.
        QTest::newRow("mode 1 credit rows") << 1 << QList<qlonglong>{-1000, -1000} << twice24 << -2000LL << -1613LL << -387LL << QList<qlonglong>{-387};
        QTest::newRow("mode 2 credit rows") << 2 << QList<qlonglong>{-1000, -1000} << twice24 << -2000LL << -1612LL << -388LL << QList<qlonglong>{-388};
        QTest::newRow("mode 1 largest rows at 0 %") << 1 << QList<qlonglong>{Constants::maxTotalAmount, Constants::maxTotalAmount}
                                                    << QList<int>{0, 0} << 2 * Constants::maxTotalAmount
                                                    << 2 * Constants::maxTotalAmount << 0LL << QList<qlonglong>{0};
        // In mode 2, a row and its credit at 0 % cancel to zero in every total.
        QTest::newRow("mode 2 largest rows at 0 %") << 2 << QList<qlonglong>{Constants::maxTotalAmount, -Constants::maxTotalAmount}
                                                    << QList<int>{0, 0} << 0LL << 0LL << 0LL << QList<qlonglong>{0};
    }

    void totals()
    {
        QFETCH(int, roundingMode);
        QFETCH(QList<qlonglong>, amounts);
        QFETCH(QList<int>, vatRates);
        QFETCH(qlonglong, gross);
        QFETCH(qlonglong, net);
        QFETCH(qlonglong, vat);
        QFETCH(QList<qlonglong>, vatPerRate);

        Vat total;
        total.setRoundingMode(roundingMode);
        QCOMPARE(total.roundingMode(), roundingMode);
        // amounts and vatRates pair up by index.
        for (int i = 0; i < amounts.size(); ++i)
            total.add(amounts.at(i), vatRates.at(i));

        QCOMPARE(total.totalAmount(), gross);
        QCOMPARE(total.totalAmountVatExcluded(), net);
        QCOMPARE(total.totalVatAmount(), vat);

        // The overall figures are the sums of the per-rate ones.
        qlonglong grossSum = 0, netSum = 0, vatSum = 0;
        QList<qlonglong> vats;
        // vatRates() lists each rate once, in ascending order.
        for (int rate : total.vatRates()) {
            vats << total.totalVatAmount(rate);
            grossSum += total.totalAmount(rate);
            netSum += total.totalAmountVatExcluded(rate);
            vatSum += total.totalVatAmount(rate);
        }
        QCOMPARE(grossSum, gross);
        QCOMPARE(netSum, net);
        QCOMPARE(vatSum, vat);
        QCOMPARE(vats, vatPerRate);
    }

    void perRate()
    {
        for (int mode : {1, 2}) {
            Vat total;
            total.setRoundingMode(mode);
            total.add(1000, 2400);
            total.add(500, 1400);
            total.add(1000, 2400);
            // size() counts distinct rates: three rows at two rates give 2.
            QCOMPARE(total.size(), 2);
            QCOMPARE(total.vatRates(), (QList<int>{1400, 2400}));
            QCOMPARE(total.totalAmount(2400), 2000LL);
            QCOMPARE(total.totalAmountVatExcluded(2400), mode == 1 ? 1613LL : 1612LL);
            QCOMPARE(total.totalVatAmount(2400), mode == 1 ? 387LL : 388LL);
            QCOMPARE(total.totalAmount(1400), 500LL);
            // 500 / 1.14 is 438.6, so 439 net and 61 VAT in both modes, because a single row at a
            // rate rounds the same either way.
            QCOMPARE(total.totalAmountVatExcluded(1400), 439LL);
            QCOMPARE(total.totalVatAmount(1400), 61LL);
            // A rate with no rows gives zero in every total.
            QCOMPARE(total.totalAmount(1000), 0LL);
            QCOMPARE(total.totalAmountVatExcluded(1000), 0LL);
            QCOMPARE(total.totalVatAmount(1000), 0LL);
        }
    }

    void emptyAndClear()
    {
        for (int mode : {1, 2}) {
            Vat total;
            total.setRoundingMode(mode);
            QCOMPARE(total.size(), 0);
            QVERIFY(total.vatRates().isEmpty());
            QCOMPARE(total.totalAmount(), 0LL);
            QCOMPARE(total.totalAmountVatExcluded(), 0LL);
            QCOMPARE(total.totalVatAmount(), 0LL);
            QCOMPARE(total.totalAmountVatExcluded(2400), 0LL);

            total.add(1000, 2400);
            total.add(1000, 1400);
            // clear() removes the rows but keeps the rounding mode.
            total.clear();
            QCOMPARE(total.roundingMode(), mode);
            QCOMPARE(total.size(), 0);
            QCOMPARE(total.totalAmount(), 0LL);
            QCOMPARE(total.totalAmountVatExcluded(), 0LL);
            QCOMPARE(total.totalVatAmount(2400), 0LL);

            total.add(1000, 2400);
            // After the clear, one row of 1000 at 24 % nets 806.45, which becomes 806 in either
            // mode, with nothing left over from before.
            QCOMPARE(total.totalAmountVatExcluded(), 806LL);
            QCOMPARE(total.totalAmountVatExcluded(2400), 806LL);
        }
    }

    void defaultModeIsPerRate()
    {
        Vat total;
        QCOMPARE(total.roundingMode(), int(VatRoundingModeRate));
    }

    // Rows added before the switch to mode 2 have no recorded net part.
    void modeDecidesWhenRowsAreAdded()
    {
        // The first row is added under the default mode and the second under VatRoundingModeRow.
        Vat total;
        total.add(1000, 2400);
        total.setRoundingMode(VatRoundingModeRow);
        total.add(1000, 2400);
        QCOMPARE(total.totalAmount(), 2000LL);
        // Only the second row's net of 806 is counted, so the VAT total, 1194 = 2000 − 806, takes
        // the whole first row as VAT.
        QCOMPARE(total.totalAmountVatExcluded(), 806LL);
        QCOMPARE(total.totalVatAmount(), 1194LL);
    }
};

QTEST_GUILESS_MAIN(tst_Vat)
#include "tst_vat.moc"
