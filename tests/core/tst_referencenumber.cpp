/*
 * Tests Invoice's static reference-number helpers: the check digit, the machine form built from
 * typed text, the length check of a base part, conversion to the RF form, and the display and
 * fixed-width forms. Each test is table-driven: a _data function lists rows, and the matching
 * function fetches each row and compares one helper's result. rfForm runs three helpers on each
 * row.
 */
#include "core/invoice.h"

#include <QtTest>

class tst_ReferenceNumber : public QObject
{
    Q_OBJECT
private slots:
    void checkDigit_data();
    void checkDigit();
    void machineFormFromTypedText_data();
    void machineFormFromTypedText();
    void validLength_data();
    void validLength();
    void rfForm_data();
    void rfForm();
    void displayForms_data();
    void displayForms();
    void spyForm_data();
    void spyForm();
};

void tst_ReferenceNumber::checkDigit_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("checkDigit");

    // The check digit is whatever brings the weighted sum up to the next multiple of ten. For
    // "123", 3*7 + 2*3 + 1*1 = 28, so 2. For "55", 35 + 15 = 50, so 0.
    QTest::newRow("123") << QStringLiteral("123") << 2;
    QTest::newRow("1234561") << QStringLiteral("1234561") << 4;
    // Weights 7, 3, 1 from the right: 0*7 + 0*3 + 1*1 = 1, so 9.
    QTest::newRow("100") << QStringLiteral("100") << 9;
    QTest::newRow("sum divisible by ten") << QStringLiteral("55") << 0;
    // An empty base has a sum of zero, so its check digit is 0.
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("19 digits") << QStringLiteral("8685162596198971234") << 2;
}

void tst_ReferenceNumber::checkDigit()
{
    QFETCH(QString, base);
    QFETCH(int, checkDigit);
    QCOMPARE(Invoice::calculateReferenceNumberCheckDigit(base), checkDigit);
}

void tst_ReferenceNumber::machineFormFromTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("machineForm");

    // The expected forms show the steps. Non-digits are dropped, only the last 19 digits are kept,
    // and leading zeros are stripped. A base shorter than three digits is padded with trailing
    // zeros, and an empty result becomes 100, before the check digit is appended. So "5" becomes
    // 500 with sum 5, giving "5005". "12" becomes 120 with sum 0*7 + 2*3 + 1 = 7, giving "1203".
    QTest::newRow("digits") << QStringLiteral("1234561") << QStringLiteral("12345614");
    QTest::newRow("leading zeros") << QStringLiteral("00123") << QStringLiteral("1232");
    QTest::newRow("letters and separators") << QStringLiteral("abc 12-3") << QStringLiteral("1232");
    QTest::newRow("empty") << QString() << QStringLiteral("1009");
    QTest::newRow("only zeros") << QStringLiteral("000") << QStringLiteral("1009");
    QTest::newRow("only letters") << QStringLiteral("RF") << QStringLiteral("1009");
    QTest::newRow("one digit") << QStringLiteral("5") << QStringLiteral("5005");
    QTest::newRow("two digits") << QStringLiteral("12") << QStringLiteral("1203");
    QTest::newRow("23 digits keep the last 19")
        << QStringLiteral("12345678901234567890123") << QStringLiteral("56789012345678901232");
    // The last 19 digits of this 20-digit text start with a zero. That zero is stripped after the
    // cut, leaving 18 digits plus check digit 7.
    QTest::newRow("cut leaves a leading zero")
        << QStringLiteral("10123456789012345678") << QStringLiteral("1234567890123456787");
    QTest::newRow("cut leaves only zeros") << QStringLiteral("1") + QString(19, QLatin1Char('0'))
                                           << QStringLiteral("1009");
    // Text that already ends in a check digit is treated as a plain base and gets another one.
    QTest::newRow("already with check digit") << QStringLiteral("12345614")
                                              << QStringLiteral("123456146");
    // Other scripts' decimal digits are read by value: the machine form goes
    // to banks and barcodes and holds ASCII digits only.
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662\u0663") << QStringLiteral("1232");
}

void tst_ReferenceNumber::machineFormFromTypedText()
{
    QFETCH(QString, typed);
    QFETCH(QString, machineForm);
    QCOMPARE(Invoice::appendCheckDigitToReferenceNumber(typed), machineForm);
}

void tst_ReferenceNumber::validLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    // Valid lengths run from 3 to 19 characters inclusive, and an empty text is invalid.
    QTest::newRow("two") << QStringLiteral("12") << false;
    QTest::newRow("three") << QStringLiteral("123") << true;
    QTest::newRow("nineteen") << QString(19, QLatin1Char('1')) << true;
    QTest::newRow("twenty") << QString(20, QLatin1Char('1')) << false;
    QTest::newRow("empty") << QString() << false;
    // Only the length of a base part counts.
    QTest::newRow("letters") << QStringLiteral("abc") << true;
}

void tst_ReferenceNumber::validLength()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(Invoice::isValidReferenceNumber(text), valid);
}

void tst_ReferenceNumber::rfForm_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("rf");
    QTest::addColumn<QString>("rfDisplay");

    // The RF form puts "RF" and two check digits before the reference. Its display form splits the
    // whole text into groups of four from the left.
    QTest::newRow("12345614") << QStringLiteral("12345614") << QStringLiteral("RF0212345614")
                              << QStringLiteral("RF02 1234 5614");
    QTest::newRow("1232") << QStringLiteral("1232") << QStringLiteral("RF111232")
                          << QStringLiteral("RF11 1232");
    QTest::newRow("15 digits") << QStringLiteral("868516259619897")
                               << QStringLiteral("RF09868516259619897")
                               << QStringLiteral("RF09 8685 1625 9619 897");
    // Beyond the range of 64-bit integers: every digit counts.
    QTest::newRow("20 digits") << QStringLiteral("12345678901234567894")
                               << QStringLiteral("RF0912345678901234567894")
                               << QStringLiteral("RF09 1234 5678 9012 3456 7894");
}

void tst_ReferenceNumber::rfForm()
{
    QFETCH(QString, reference);
    QFETCH(QString, rf);
    QFETCH(QString, rfDisplay);

    QCOMPARE(Invoice::referenceNumberToRf(reference), rf);
    QCOMPARE(Invoice::formatRfReferenceNumber(rf), rfDisplay);
    // formatReferenceNumber recognises the RF prefix and gives the same display as
    // formatRfReferenceNumber.
    QCOMPARE(Invoice::formatReferenceNumber(rf), rfDisplay);
}

void tst_ReferenceNumber::displayForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");

    // Plain references are grouped in fives from the right, so eight digits give a group of three
    // and then a group of five. Five digits or fewer stay ungrouped, and an empty text stays
    // empty.
    QTest::newRow("eight digits") << QStringLiteral("12345614") << QStringLiteral("123 45614");
    QTest::newRow("five digits") << QStringLiteral("12345") << QStringLiteral("12345");
    QTest::newRow("four digits") << QStringLiteral("1232") << QStringLiteral("1232");
    QTest::newRow("twenty digits") << QStringLiteral("12345678901234567894")
                                   << QStringLiteral("12345 67890 12345 67894");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("RF form") << QStringLiteral("RF0212345614") << QStringLiteral("RF02 1234 5614");
    // Only an upper-case prefix marks the RF form.
    QTest::newRow("lower-case rf") << QStringLiteral("rf0212345614") << QStringLiteral("rf 02123 45614");
}

void tst_ReferenceNumber::displayForms()
{
    QFETCH(QString, text);
    QFETCH(QString, display);
    QCOMPARE(Invoice::formatReferenceNumber(text), display);
}

void tst_ReferenceNumber::spyForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spy");

    // The fixed-width form left-pads with zeros to 20 characters. A 20-digit reference is
    // unchanged, and an empty one becomes 20 zeros.
    QTest::newRow("eight digits") << QStringLiteral("12345614") << QStringLiteral("00000000000012345614");
    QTest::newRow("twenty digits") << QStringLiteral("12345678901234567894")
                                   << QStringLiteral("12345678901234567894");
    QTest::newRow("empty") << QString() << QString(20, QLatin1Char('0'));
}

void tst_ReferenceNumber::spyForm()
{
    QFETCH(QString, text);
    QFETCH(QString, spy);
    QCOMPARE(Invoice::formatSpyReferenceNumber(text), spy);
}

QTEST_GUILESS_MAIN(tst_ReferenceNumber)
#include "tst_referencenumber.moc"
