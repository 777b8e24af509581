/*
 * Tests DecimalFormat, which writes and reads long long fixed-point values whose last
 * fractionDigits digits form the fraction. init sets the default locale to Finnish before each
 * slot and cleanup restores C, so a new format starts with a comma as its point and uses Finnish
 * grouping. The format rows cover each kind built by makeFormat; there, minFractionDigits keeps
 * trailing zeros only up to that count. The parse rows check that reading ignores the locale,
 * accepts a point or a comma and a leading hyphen or U+2212, and cuts extra fraction digits.
 * roundTrip ties writing and reading together.
 */
#include "core/constants.h"
#include "core/decimalformat.h"

#include <QtTest>

namespace {

// The sign that format writes before negative numbers, held as a one-character string to prefix
// expected texts.
const QString minus = QString(QChar(0x2212));

// Totals, unit prices, quantities and percentages as the programs set them up.
DecimalFormat makeFormat(const QString &kind)
{
    if (kind == QLatin1String("total"))
        return DecimalFormat(Constants::totalAmountFractionDigits, Constants::totalAmountMinFractionDigits);
    if (kind == QLatin1String("amount"))
        return DecimalFormat(Constants::amountFractionDigits, Constants::amountMinFractionDigits);
    if (kind == QLatin1String("quantity"))
        return DecimalFormat(Constants::quantityFractionDigits, Constants::quantityMinFractionDigits);
    // Any kind not named above, "percentage" included, falls through to the percentage digits.
    return DecimalFormat(Constants::percentageFractionDigits, Constants::percentageMinFractionDigits);
}

} // namespace

class tst_DecimalFormat : public QObject
{
    Q_OBJECT

private slots:
    // Each slot starts from the Finnish default locale, which a newly built DecimalFormat picks
    // up.
    void init() { QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void defaults()
    {
        DecimalFormat format;
        QCOMPARE(format.fractionDigits(), 0);
        QCOMPARE(format.minFractionDigits(), 0);
        QVERIFY(format.grouping());
        QCOMPARE(format.locale(), QLocale(QLocale::Finnish, QLocale::Finland));
        // The decimal point comes from the default locale, a comma for Finnish.
        QCOMPARE(format.decimalPoint(), QStringLiteral(","));
    }

    void setLocaleReplacesDecimalPoint()
    {
        DecimalFormat format(2, 2);
        format.setDecimalPoint(QStringLiteral("."));
        QCOMPARE(format.format(1250), QStringLiteral("12.50"));
        // Setting a locale replaces a point set earlier by hand: "." gives way to the German ","
        // and then to the US ".".
        format.setLocale(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(format.decimalPoint(), QStringLiteral(","));
        QCOMPARE(format.format(1250), QStringLiteral("12,50"));
        format.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(format.format(1250), QStringLiteral("12.50"));
    }

    void format_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("grouping");
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<QString>("expected");

        // Totals always show both fraction digits: 1250 is 12,50 and 0 is 0,00.
        QTest::newRow("total") << "total" << false << 1250LL << "12,50";
        QTest::newRow("total zero") << "total" << false << 0LL << "0,00";
        QTest::newRow("total minus one cent") << "total" << false << -1LL << minus + "0,01";
        QTest::newRow("total minus five cents") << "total" << false << -5LL << minus + "0,05";
        QTest::newRow("total negative") << "total" << false << -123456LL << minus + "1234,56";
        QTest::newRow("amount two decimals") << "amount" << false << 150000LL << "15,00";
        QTest::newRow("amount 15,05") << "amount" << false << 150500LL << "15,05";
        // As these rows expect, amounts keep at least two fraction digits and drop further
        // trailing zeros. 150000 is 15,0000, shown as 15,00, and 150050 is 15,0050, shown as
        // 15,005.
        QTest::newRow("amount three decimals") << "amount" << false << 150050LL << "15,005";
        QTest::newRow("amount four decimals") << "amount" << false << 123456LL << "12,3456";
        QTest::newRow("amount largest") << "amount" << false << Constants::maxTotalAmount << "999999,9999";
        // Quantities drop every trailing zero: 10000 is 1,0000, shown as 1, and 15000 is shown as
        // 1,5.
        QTest::newRow("quantity whole") << "quantity" << false << 10000LL << "1";
        QTest::newRow("quantity half") << "quantity" << false << 15000LL << "1,5";
        QTest::newRow("quantity zero") << "quantity" << false << 0LL << "0";
        QTest::newRow("quantity four decimals") << "quantity" << false << 12345LL << "1,2345";
        QTest::newRow("percentage whole") << "percentage" << false << 2400LL << "24";
        QTest::newRow("percentage decimal") << "percentage" << false << 1450LL << "14,5";
        QTest::newRow("percentage negative") << "percentage" << false << -2400LL << minus + "24";
        QTest::newRow("no grouping") << "total" << false << 123456789LL << "1234567,89";
        // The extremes of long long must format without overflow. The smallest has no positive
        // counterpart, yet all of its digits appear after the sign.
        QTest::newRow("smallest long long") << "quantity" << false << std::numeric_limits<qlonglong>::min()
                                            << minus + "922337203685477,5808";
        QTest::newRow("largest long long") << "quantity" << false << std::numeric_limits<qlonglong>::max()
                                           << "922337203685477,5807";
    }

    void format()
    {
        QFETCH(QString, kind);
        QFETCH(bool, grouping);
        QFETCH(qlonglong, value);
        QFETCH(QString, expected);

        DecimalFormat format = makeFormat(kind);
        // Every format row turns grouping off, so the digits run together; grouping is tested in
        // the next slot.
        format.setGrouping(grouping);
        QCOMPARE(format.format(value), expected);
    }

    void formatGroupsAsTheLocale()
    {
        DecimalFormat format = makeFormat(QStringLiteral("total"));
        const QString group(QLocale(QLocale::Finnish, QLocale::Finland).groupSeparator());
        QVERIFY(!group.isEmpty());
        // With grouping on, the locale's group separator splits the integer part into threes,
        // whatever character that separator is. 99999 is 999,99, too short to need one.
        QCOMPARE(format.format(123456789), "1" + group + "234" + group + "567,89");
        QCOMPARE(format.format(-123456789), minus + "1" + group + "234" + group + "567,89");
        QCOMPARE(format.format(99999), QStringLiteral("999,99"));

        format.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // A new locale also brings its own group separator and point.
        QCOMPARE(format.format(123456789), QStringLiteral("1,234,567.89"));
    }

    void parse_data()
    {
        QTest::addColumn<int>("fractionDigits");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qlonglong>("expected");

        QTest::newRow("comma") << 2 << "12,50" << true << 1250LL;
        // Extra fraction digits are cut, not rounded: "12,345" gives 1234 and "0,999" gives 99.
        QTest::newRow("extra digits cut") << 2 << "12,345" << true << 1234LL;
        QTest::newRow("extra nines cut") << 2 << "0,999" << true << 99LL;
        QTest::newRow("point") << 2 << "12.5" << true << 1250LL;
        QTest::newRow("no integer part") << 2 << ",5" << true << 50LL;
        QTest::newRow("no fraction") << 2 << "5," << true << 500LL;
        QTest::newRow("whole") << 2 << "7" << true << 700LL;
        QTest::newRow("negative whole") << 2 << "-7" << true << -700LL;
        QTest::newRow("negative cents") << 2 << "-0,05" << true << -5LL;
        QTest::newRow("negative") << 2 << "-12,34" << true << -1234LL;
        // The first point or comma is taken as the decimal separator, so "1.000,5" is rejected; a
        // blank used as a group separator is rejected as well.
        QTest::newRow("first comma separates") << 2 << "1.000,5" << false << 0LL;
        QTest::newRow("group separator") << 2 << "1 000" << false << 0LL;
        QTest::newRow("letters") << 2 << "abc" << false << 0LL;
        QTest::newRow("empty") << 2 << "" << false << 0LL;
        // The sign that format() writes reads back, so a shown value can be
        // typed over or re-imported; only in front.
        QTest::newRow("unicode minus") << 2 << minus + "5" << true << -500LL;
        QTest::newRow("unicode minus with fraction") << 2 << minus + "5,05" << true << -505LL;
        QTest::newRow("unicode minus twice") << 2 << minus + minus + "5" << false << 0LL;
        QTest::newRow("unicode minus and hyphen") << 2 << minus + "-5" << false << 0LL;
        QTest::newRow("unicode minus in fraction") << 2 << "1," + minus + "5" << false << 0LL;
        // A sign is read only at the very start: a second sign, a sign after the separator or a
        // blank before the sign makes the text fail.
        QTest::newRow("unicode minus after blank") << 2 << " " + minus + "5,5" << false << 0LL;
        QTest::newRow("sign only before separator") << 2 << "-,5" << false << 0LL;
        QTest::newRow("letters in fraction") << 2 << "1,5x" << false << 0LL;
        QTest::newRow("two minus signs") << 2 << "--5" << false << 0LL;
        QTest::newRow("two minus signs with fraction") << 2 << "--5,5" << false << 0LL;
        QTest::newRow("sign in fraction") << 2 << "1,-5" << false << 0LL;
        QTest::newRow("blank in fraction") << 2 << "1, 5" << false << 0LL;
        QTest::newRow("blank after fraction") << 2 << "1,5 " << false << 0LL;
        // Characters past the kept fraction digits are not examined. With two digits, "1,50x"
        // reads as 150, while "1,5x" fails because the x falls within the two digits.
        QTest::newRow("digits after the cut are not read") << 2 << "1,50x" << true << 150LL;
        QTest::newRow("four digits") << 4 << "12,5" << true << 125000LL;
        QTest::newRow("four digits cut") << 4 << "1,234567" << true << 12345LL;
        // The result is a long long: 300000 with four fraction digits is 3000000000, beyond 32
        // bits.
        QTest::newRow("beyond 32 bits") << 4 << "300000,00" << true << 3000000000LL;
        QTest::newRow("largest amount") << 4 << "999999,9999" << true << Constants::maxTotalAmount;
        QTest::newRow("smallest amount") << 4 << "-999999,9999" << true << -Constants::maxTotalAmount;
        QTest::newRow("above largest amount") << 4 << "1000000" << true << 10000000000LL;
        // The integer part may be at most 2147483647. With four digits that gives 21474836479999,
        // and one more in the integer part fails.
        QTest::newRow("largest int part") << 4 << "2147483647,9999" << true << 21474836479999LL;
        QTest::newRow("int part too large") << 4 << "2147483648" << false << 0LL;
        // With nine fraction digits the largest integer part still fits, since 2147483647999999999
        // is below the long long maximum.
        QTest::newRow("nine digits") << 9 << "2147483647,999999999" << true << 2147483647999999999LL;
        QTest::newRow("nine digits negative") << 9 << "-2147483647,999999999" << true << -2147483647999999999LL;
    }

    void parse()
    {
        QFETCH(int, fractionDigits);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qlonglong, expected);

        // The locale plays no part in reading.
        for (const QLocale &locale : {QLocale(QLocale::Finnish, QLocale::Finland), QLocale::c()}) {
            DecimalFormat format(fractionDigits, 0);
            format.setLocale(locale);
            // parsed starts as the opposite of the expected result, so the check proves that parse
            // sets it in every case.
            bool parsed = !ok;
            const qlonglong value = format.parse(text, parsed);
            QCOMPARE(parsed, ok);
            if (ok)
                QCOMPARE(value, expected);
        }
    }

    // What format writes without grouping, parse reads back, for every kind.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qlonglong>("value");
        // A row is built for every pair of kind and value, named as in "total -5".
        for (const char *kind : {"total", "amount", "quantity", "percentage"}) {
            for (qlonglong value : {0LL, 1LL, -1LL, 5LL, -5LL, 99LL, 1250LL, -150050LL, Constants::maxTotalAmount,
                                    -Constants::maxTotalAmount})
                QTest::addRow("%s %lld", kind, value) << QString::fromLatin1(kind) << value;
        }
    }

    void roundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(qlonglong, value);
        DecimalFormat format = makeFormat(kind);
        // Grouping is off because parse rejects a group separator, as the "group separator" row
        // shows.
        format.setGrouping(false);
        // Read back as written, the U+2212 sign included.
        const QString text = format.format(value);
        bool ok = false;
        QCOMPARE(format.parse(text, ok), value);
        QVERIFY2(ok, qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(tst_DecimalFormat)
#include "tst_decimalformat.moc"
