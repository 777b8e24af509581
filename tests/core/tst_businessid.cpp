/*
 * Table-driven tests of Customer's static checks for business IDs and VAT numbers and of its
 * conversions between the two. Each test fetches a text and the expected result from its _data
 * rows and compares one call. The rows fix the rules: seven digits or an older six, a hyphen and a
 * check digit, with remainder 1 giving no valid ID; a VAT number is two letters and at least two
 * more characters, and only the combined check examines a Finnish number's digits. Conversions
 * return empty, non-null text for input they cannot use.
 */
#include "core/customer.h"

#include <QtTest>

class tst_BusinessId : public QObject
{
    Q_OBJECT
private slots:
    void businessId_data();
    void businessId();
    void vatNumber_data();
    void vatNumber();
    void vatNumberOrBusinessId_data();
    void vatNumberOrBusinessId();
    void businessIdToVatNumber_data();
    void businessIdToVatNumber();
    void vatNumberToBusinessId_data();
    void vatNumberToBusinessId();
};

void tst_BusinessId::businessId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("seven digits") << QStringLiteral("1234567-1") << true;
    // The six-digit form is the same ID with a leading zero, as the FI01234562 rows below show.
    QTest::newRow("old six digits") << QStringLiteral("123456-2") << true;
    QTest::newRow("remainder 0 gives check digit 0") << QStringLiteral("1000002-0") << true;
    QTest::newRow("wrong check digit") << QStringLiteral("1234567-2") << false;
    QTest::newRow("no hyphen") << QStringLiteral("12345671") << false;
    QTest::newRow("blank for hyphen") << QStringLiteral("1234567 1") << false;
    // Remainder 1 leaves no possible check digit.
    QTest::newRow("remainder 1, check 0") << QStringLiteral("1000008-0") << false;
    QTest::newRow("remainder 1, check 1") << QStringLiteral("1000008-1") << false;
    QTest::newRow("letter among digits") << QStringLiteral("12a4567-1") << false;
    QTest::newRow("letter as check digit") << QStringLiteral("1234567-x") << false;
    // Eight digits are refused even when the first is a zero.
    QTest::newRow("too long") << QStringLiteral("01234567-1") << false;
    QTest::newRow("leading blank") << QStringLiteral(" 123456-2") << false;
    // Only ASCII digits count, not other Unicode digits.
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662\u0663\u0664\u0665\u0666\u0667-1") << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_BusinessId::businessId()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(Customer::isValidBusinessId(text), valid);
}

void tst_BusinessId::vatNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("Swedish") << QStringLiteral("SE556677889901") << true;
    // Two letters and two more characters are the fewest accepted; DE1 has one too few.
    QTest::newRow("shortest") << QStringLiteral("DE12") << true;
    QTest::newRow("one letter") << QStringLiteral("D1234") << false;
    QTest::newRow("three characters") << QStringLiteral("DE1") << false;
    // Non-ASCII letters pass as the country part.
    QTest::newRow("non-ASCII letters") << QStringLiteral("\u00c5\u00c412") << true;
    // Past the two letters nothing is examined.
    QTest::newRow("Finnish with wrong check digit") << QStringLiteral("FI12345672") << true;
    QTest::newRow("business ID") << QStringLiteral("1234567-1") << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_BusinessId::vatNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(Customer::isValidVatNumber(text), valid);
}

void tst_BusinessId::vatNumberOrBusinessId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("business ID") << QStringLiteral("1234567-1") << true;
    QTest::newRow("old business ID") << QStringLiteral("123456-2") << true;
    QTest::newRow("wrong business ID") << QStringLiteral("1234567-2") << false;
    QTest::newRow("Finnish VAT number") << QStringLiteral("FI12345671") << true;
    // The old ID 123456-2 padded with a zero.
    QTest::newRow("Finnish VAT number of old ID") << QStringLiteral("FI01234562") << true;
    // Unlike isValidVatNumber, the combined check tests an FI number's digits as a business ID, so
    // a wrong check digit now fails.
    QTest::newRow("Finnish VAT number, wrong check digit") << QStringLiteral("FI12345672") << false;
    QTest::newRow("Finnish VAT number with letters") << QStringLiteral("FI1234A671") << false;
    QTest::newRow("Swedish") << QStringLiteral("SE556677889901") << true;
    QTest::newRow("shortest") << QStringLiteral("DE12") << true;
    QTest::newRow("one letter") << QStringLiteral("D1234") << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_BusinessId::vatNumberOrBusinessId()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(Customer::isValidVatNumberOrBusinessId(text), valid);
}

void tst_BusinessId::businessIdToVatNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("converted");

    // The hyphen is dropped, FI put in front and a six-digit ID padded to seven: 123456-2 becomes
    // FI01234562.
    QTest::newRow("business ID") << QStringLiteral("1234567-1") << QStringLiteral("FI12345671");
    QTest::newRow("old business ID") << QStringLiteral("123456-2") << QStringLiteral("FI01234562");
    // Text already valid as a VAT number passes through unchanged.
    QTest::newRow("VAT number unchanged") << QStringLiteral("SE556677889901") << QStringLiteral("SE556677889901");
    // Text valid as neither gives an empty result.
    QTest::newRow("wrong business ID") << QStringLiteral("1234567-2") << QString();
    QTest::newRow("one letter") << QStringLiteral("D1234") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void tst_BusinessId::businessIdToVatNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, converted);
    const QString result = Customer::convertBusinessIdToVatNumber(text);
    QCOMPARE(result, converted);
    // The result goes into a text column, where a null text would be NULL.
    QVERIFY(!result.isNull());
}

void tst_BusinessId::vatNumberToBusinessId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("converted");

    QTest::newRow("Finnish VAT number") << QStringLiteral("FI12345671") << QStringLiteral("1234567-1");
    // FI is removed and a hyphen put before the last digit; the zero of an old ID stays, giving
    // 0123456-2 rather than 123456-2.
    QTest::newRow("of an old ID") << QStringLiteral("FI01234562") << QStringLiteral("0123456-2");
    // The digits are not examined.
    QTest::newRow("wrong check digit") << QStringLiteral("FI12345672") << QStringLiteral("1234567-2");
    QTest::newRow("business ID unchanged") << QStringLiteral("1234567-1") << QStringLiteral("1234567-1");
    QTest::newRow("old business ID unchanged") << QStringLiteral("123456-2") << QStringLiteral("123456-2");
    // Only FI numbers convert; other VAT numbers and invalid business IDs give empty text.
    QTest::newRow("Swedish") << QStringLiteral("SE556677889901") << QString();
    QTest::newRow("wrong business ID") << QStringLiteral("1234567-2") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void tst_BusinessId::vatNumberToBusinessId()
{
    QFETCH(QString, text);
    QFETCH(QString, converted);
    const QString result = Customer::convertVatNumberToBusinessId(text);
    QCOMPARE(result, converted);
    QVERIFY(!result.isNull());
}

QTEST_GUILESS_MAIN(tst_BusinessId)
#include "tst_businessid.moc"
