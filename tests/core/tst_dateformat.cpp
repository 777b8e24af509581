/*
 * Data-driven tests for DateFormat. parse_data and parseWithReference_data list input texts, each
 * with the date it must yield or an invalid QDate where the text must be rejected. The matching
 * slots compare validity first, and compare the date only when one is expected. Rows without a
 * year or month fill them in from the current date in parse and from a fixed reference date in
 * parseWithReference. format checks the written form, and reuse checks that one instance gives
 * consistent answers across consecutive calls.
 */
#include "core/dateformat.h"

#include <QtTest>

class tst_DateFormat : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");

        // Evaluated once per run; a run across midnight may see a day change.
        const QDate today = QDate::currentDate();
        // Rows with no year use this value, so "5.3" parsed on any day of 2025 expects 5 March
        // 2025.
        const int year = today.year();

        QTest::newRow("d.M.yyyy") << "5.3.2024" << QDate(2024, 3, 5);
        QTest::newRow("d,M,yyyy") << "5,3,2024" << QDate(2024, 3, 5);
        QTest::newRow("dd.MM.yyyy") << "05.03.2024" << QDate(2024, 3, 5);
        QTest::newRow("mixed separators") << "31,12.1999" << QDate(1999, 12, 31);
        QTest::newRow("d.M") << "5.3" << QDate(year, 3, 5);
        QTest::newRow("d.M.") << "5.3." << QDate(year, 3, 5);
        QTest::newRow("d,M,") << "5,3," << QDate(year, 3, 5);
        QTest::newRow("ddMMyyyy") << "05032024" << QDate(2024, 3, 5);
        QTest::newRow("ddMM") << "0503" << QDate(year, 3, 5);
        // Without separators, the digit count picks the form: eight digits are ddMMyyyy, four are
        // ddMM and three are ddM, with the day always taking the first two digits. So "123" is day
        // 12 of month 3, not day 1 of month 23.
        QTest::newRow("ddM") << "053" << QDate(year, 3, 5);
        QTest::newRow("ddM twelfth") << "123" << QDate(year, 3, 12);
        QTest::newRow("ddMM december") << "3112" << QDate(year, 12, 31);
        // A lone day takes both the month and the year from today, so the expected date changes
        // with the date of the run.
        QTest::newRow("d") << "5" << QDate(year, today.month(), 5);
        QTest::newRow("d.") << "5." << QDate(year, today.month(), 5);
        QTest::newRow("dd,") << "01," << QDate(year, today.month(), 1);
        QTest::newRow("leap day") << "29.2.2024" << QDate(2024, 2, 29);
        // Dates that do not exist in the calendar must be rejected, not rolled over into the next
        // month: day 31 of February, and 29 February in 2023.
        QTest::newRow("no such day") << "31.2.2024" << QDate();
        QTest::newRow("not a leap year") << "29.2.2023" << QDate();
        // Four digits are read as ddMM, so "1234" is day 12 of month 34 and is rejected rather
        // than tried as another form.
        QTest::newRow("month 34") << "1234" << QDate();
        // Six digits match none of the digit-only forms, and a two-digit year after separators is
        // rejected too.
        QTest::newRow("six digits") << "120324" << QDate();
        QTest::newRow("two-digit year") << "5.3.24" << QDate();
        QTest::newRow("leading blank") << " 5.3.2024" << QDate();
        QTest::newRow("trailing blank") << "5.3.2024 " << QDate();
        // Each form ends at the very end of the text, not before a line feed.
        QTest::newRow("d.M.yyyy, line feed") << "5.3.2024\n" << QDate();
        QTest::newRow("d.M., line feed") << "5.3.\n" << QDate();
        QTest::newRow("ddMMyyyy, line feed") << "05032024\n" << QDate();
        QTest::newRow("ddMM, line feed") << "0503\n" << QDate();
        QTest::newRow("d, line feed") << "5\n" << QDate();
        QTest::newRow("line feed before") << "\n5.3.2024" << QDate();
        QTest::newRow("day 0") << "0.3.2024" << QDate();
        QTest::newRow("day 32") << "32" << QDate();
        QTest::newRow("ISO form") << "2024-03-05" << QDate();
        QTest::newRow("slashes") << "5/3/2024" << QDate();
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("letters") << "tänään" << QDate();
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const QDate date = DateFormat().parse(text);
        // Validity is compared first so that rows expecting rejection pass without comparing two
        // invalid dates.
        QCOMPARE(date.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(date, expected);
    }

    // A field that edits a date shown takes the missing parts from that date.
    void parseWithReference_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        // The reference date is 10 February 2024. A lone day keeps February 2024, so "29" falls on
        // the leap day while "30" does not exist in that month.
        QTest::newRow("d") << "5" << QDate(2024, 2, 5);
        QTest::newRow("d.") << "5." << QDate(2024, 2, 5);
        QTest::newRow("leap day of the month") << "29" << QDate(2024, 2, 29);
        QTest::newRow("no such day in the month") << "30" << QDate();
        // A given month replaces the reference month but the year stays 2024; a text with a year
        // ignores the reference date entirely.
        QTest::newRow("d.M") << "5.3" << QDate(2024, 3, 5);
        QTest::newRow("ddMM") << "0503" << QDate(2024, 3, 5);
        QTest::newRow("d.M.yyyy") << "5.3.2026" << QDate(2026, 3, 5);
        QTest::newRow("dd.MM.yyyy") << "03.11.2025" << QDate(2025, 11, 3);
        QTest::newRow("ddMMyyyy") << "05032026" << QDate(2026, 3, 5);
        QTest::newRow("letters") << "abc" << QDate();
    }

    void parseWithReference()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const QDate date = DateFormat().parse(text, QDate(2024, 2, 10));
        QCOMPARE(date.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(date, expected);
    }

    void format_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        // Day and month are written without leading zeros, but the year is padded to four digits,
        // so year 999 becomes 0999.
        QTest::newRow("no leading zeros") << QDate(2024, 3, 5) << "5.3.2024";
        QTest::newRow("two-digit day and month") << QDate(1999, 12, 31) << "31.12.1999";
        QTest::newRow("four-digit year") << QDate(999, 1, 2) << "2.1.0999";
        // An invalid date formats to an empty string.
        QTest::newRow("invalid") << QDate() << "";
    }

    void format()
    {
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(DateFormat().format(date), expected);
    }

    // One DateFormat is reused for many fields; a previous match must not leak.
    void reuse()
    {
        DateFormat format;
        QCOMPARE(format.parse(QStringLiteral("5.3.2024")), QDate(2024, 3, 5));
        QVERIFY(!format.parse(QStringLiteral("x")).isValid());
        // The text that format writes must parse back to the same date.
        QCOMPARE(format.parse(format.format(QDate(2030, 11, 9))), QDate(2030, 11, 9));
    }
};

// Runs the slots in a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_DateFormat)
#include "tst_dateformat.moc"
