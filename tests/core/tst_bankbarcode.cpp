/*
 * Tests the bank barcode text that Invoice::barcode builds from a BankAccount and an invoice, and
 * the static BankAccount helpers for showing, shortening, cleaning and checking account numbers.
 * Each barcode row fixes an IBAN, total, balance, reference, due date and barcode version,
 * together with the expected 54-digit text, or an empty text wherever no barcode may be made. The
 * other tables each run through one helper: formatIban, ibanToBban with formatBban, cleanIban and
 * hasWrongIbanCheckDigits.
 */
#include "core/bankaccount.h"
#include "core/invoice.h"

#include <QtTest>

namespace {

const QString exampleIban = QStringLiteral("FI7944052020036082");
const QString exampleReference = QStringLiteral("868516259619897");
const QDate exampleDueDate(2010, 6, 12);

} // namespace

class tst_BankBarcode : public QObject
{
    Q_OBJECT
private slots:
    void barcode_data();
    void barcode();
    void defaultIsVersion4OfTotal();
    void ibanDisplayForm_data();
    void ibanDisplayForm();
    void nationalAccountNumber_data();
    void nationalAccountNumber();
    void ibanMachineForm_data();
    void ibanMachineForm();
    void ibanCheckDigits_data();
    void ibanCheckDigits();
};

void tst_BankBarcode::barcode_data()
{
    QTest::addColumn<QString>("iban");
    QTest::addColumn<int>("totalAmount");
    QTest::addColumn<int>("balance");
    QTest::addColumn<bool>("useBalance");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QDate>("dueDate");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("barcode");

    // Version 4 layout traced from this row: the digit 4, the 16 IBAN characters after FI
    // (7944052020036082), the amount in eight digits as euros and cents (00488315 for 4883,15),
    // three zeros, the reference right-aligned to 20 digits, and the due date as six digits.
    QTest::newRow("version 4")
        << exampleIban << 488315 << 0 << false << exampleReference << exampleDueDate << 4
        << QStringLiteral("479440520200360820048831500000000868516259619897100612");
    // Version 5 puts two digits (09 here) and the reference padded to 21 digits where version 4
    // has three zeros and 20 reference digits; the other fields stay the same.
    QTest::newRow("version 5")
        << exampleIban << 488315 << 0 << false << exampleReference << exampleDueDate << 5
        << QStringLiteral("579440520200360820048831509000000868516259619897100612");
    // With useBalance the amount field comes from the balance (100000 cents gives 00100000), not
    // from the total.
    QTest::newRow("balance")
        << exampleIban << 488315 << 100000 << true << exampleReference << exampleDueDate << 4
        << QStringLiteral("479440520200360820010000000000000868516259619897100612");
    // A negative amount is written as eight zeros rather than refused.
    QTest::newRow("credit note")
        << exampleIban << -488315 << -488315 << false << exampleReference << exampleDueDate << 5
        << QStringLiteral("579440520200360820000000009000000868516259619897100612");
    // 99999999 cents, 999 999,99, is the largest amount that fits eight digits; without a due date
    // the date field is six zeros.
    QTest::newRow("largest amount, no due date")
        << exampleIban << 99999999 << 0 << false << QStringLiteral("12345614") << QDate() << 4
        << QStringLiteral("479440520200360829999999900000000000000012345614000000");
    // One cent more no longer fits: the amount field is zeroed while the barcode is still made,
    // and the two digits after it change with the reference (02 here).
    QTest::newRow("amount too large")
        << exampleIban << 100000000 << 0 << false << QStringLiteral("12345614") << QDate() << 5
        << QStringLiteral("579440520200360820000000002000000000000012345614000000");
    // A 20-digit reference fills its field with no padding in version 4; in version 5 it takes one
    // leading zero to reach 21.
    QTest::newRow("longest reference, version 4")
        << QStringLiteral("FI2112345600000785") << 1250 << 0 << false
        << QStringLiteral("12345678901234567894") << QDate(2024, 12, 31) << 4
        << QStringLiteral("421123456000007850000125000012345678901234567894241231");
    QTest::newRow("longest reference, version 5")
        << QStringLiteral("FI2112345600000785") << 1250 << 0 << false
        << QStringLiteral("12345678901234567894") << QDate(2024, 12, 31) << 5
        << QStringLiteral("521123456000007850000125009012345678901234567894241231");

    // Versions on either side of 4 and 5 give no barcode.
    QTest::newRow("version 3") << exampleIban << 488315 << 0 << false << exampleReference
                               << exampleDueDate << 3 << QString();
    QTest::newRow("version 6") << exampleIban << 488315 << 0 << false << exampleReference
                               << exampleDueDate << 6 << QString();
    // An IBAN one character short or long, or written with spaces, gives no barcode.
    QTest::newRow("IBAN too short") << exampleIban.left(17) << 488315 << 0 << false
                                    << exampleReference << exampleDueDate << 4 << QString();
    QTest::newRow("IBAN too long") << exampleIban + QLatin1Char('1') << 488315 << 0 << false
                                   << exampleReference << exampleDueDate << 4 << QString();
    QTest::newRow("IBAN in display form") << QStringLiteral("FI79 4405 2020 0360 82") << 488315 << 0
                                          << false << exampleReference << exampleDueDate << 4
                                          << QString();
    QTest::newRow("no IBAN") << QString() << 488315 << 0 << false << exampleReference
                             << exampleDueDate << 5 << QString();

    // A bank barcode holds 54 digits or nothing: account or reference text
    // that would put anything else into it gives no barcode.
    QTest::newRow("IBAN with letters") << QStringLiteral("NL91ABNA0417164300") << 488315 << 0
                                       << false << exampleReference << exampleDueDate << 4
                                       << QString();
    // Letters in the IBAN or in the reference (an RF reference here), or a reference of 21 digits,
    // also give no barcode.
    QTest::newRow("reference with letters") << exampleIban << 488315 << 0 << false
                                            << QStringLiteral("RF0212345614") << exampleDueDate
                                            << 4 << QString();
    QTest::newRow("reference too long") << exampleIban << 488315 << 0 << false
                                        << QStringLiteral("123456789012345678901") << exampleDueDate
                                        << 4 << QString();
}

void tst_BankBarcode::barcode()
{
    QFETCH(QString, iban);
    QFETCH(int, totalAmount);
    QFETCH(int, balance);
    QFETCH(bool, useBalance);
    QFETCH(QString, reference);
    QFETCH(QDate, dueDate);
    QFETCH(int, version);
    QFETCH(QString, barcode);

    BankAccount account;
    account.iban = iban;
    Invoice invoice;
    invoice.totalAmount = totalAmount;
    invoice.balance = balance;
    invoice.referenceNumber = reference;
    invoice.dueDate = dueDate;
    // QCOMPARE treats a null and an empty QString as equal, so the next check adds that a refused
    // barcode comes back as an empty but non-null text.
    const QString result = invoice.barcode(&account, version, useBalance);
    QCOMPARE(result, barcode);
    QVERIFY(!result.isNull());
}

void tst_BankBarcode::defaultIsVersion4OfTotal()
{
    BankAccount account;
    account.iban = exampleIban;
    Invoice invoice;
    invoice.totalAmount = 488315;
    // A balance of 1, unlike the total, shows that the defaults take the total and version 4.
    invoice.balance = 1;
    invoice.referenceNumber = exampleReference;
    invoice.dueDate = exampleDueDate;
    QCOMPARE(invoice.barcode(&account),
             QStringLiteral("479440520200360820048831500000000868516259619897100612"));
    // Without an account no barcode is made and an empty text comes back.
    QCOMPARE(invoice.barcode(nullptr), QString());
}

void tst_BankBarcode::ibanDisplayForm_data()
{
    QTest::addColumn<QString>("iban");
    QTest::addColumn<QString>("display");

    QTest::newRow("Finnish") << QStringLiteral("FI2112345600000785") << QStringLiteral("FI21 1234 5600 0007 85");
    // Spaces go only between groups of four, so a text ending on a group boundary gets no trailing
    // space, and the last group may be shorter (the German 00).
    QTest::newRow("groups end the text") << QStringLiteral("FI211234") << QStringLiteral("FI21 1234");
    QTest::newRow("German") << QStringLiteral("DE89370400440532013000")
                            << QStringLiteral("DE89 3704 0044 0532 0130 00");
    QTest::newRow("empty") << QString() << QString();
}

void tst_BankBarcode::ibanDisplayForm()
{
    QFETCH(QString, iban);
    QFETCH(QString, display);
    QCOMPARE(BankAccount::formatIban(iban), display);
}

void tst_BankBarcode::nationalAccountNumber_data()
{
    QTest::addColumn<QString>("iban");
    QTest::addColumn<QString>("bban");
    QTest::addColumn<QString>("display");

    // An 18-character IBAN loses its first four characters; the display form is the first six
    // digits, a hyphen, and the rest with leading zeros dropped, so 12345600000785 gives
    // 123456-785.
    QTest::newRow("zeros after sixth digit") << QStringLiteral("FI2112345600000785")
                                             << QStringLiteral("12345600000785")
                                             << QStringLiteral("123456-785");
    // Savings banks and OP (4, 5) keep the seventh digit before the zeros.
    QTest::newRow("bank group 4") << QStringLiteral("FI0042345670000081") << QStringLiteral("42345670000081")
                                  << QStringLiteral("423456-781");
    QTest::newRow("bank group 5") << QStringLiteral("FI0052345670000081") << QStringLiteral("52345670000081")
                                  << QStringLiteral("523456-781");
    // In groups 4 and 5 the seventh digit stays and the zeros after it are dropped: 44052020036082
    // gives 440520-2 followed by 36082.
    QTest::newRow("bank group 4, shorter") << exampleIban << QStringLiteral("44052020036082")
                                           << QStringLiteral("440520-236082");
    // Any length other than 18 passes through both helpers unchanged, IBAN prefix included.
    QTest::newRow("IBAN one short") << QStringLiteral("FI211234560000078") << QStringLiteral("FI211234560000078")
                                    << QStringLiteral("FI211234560000078");
    QTest::newRow("13 characters") << QStringLiteral("1234560000078") << QStringLiteral("1234560000078")
                                   << QStringLiteral("1234560000078");
    QTest::newRow("empty") << QString() << QString() << QString();
}

void tst_BankBarcode::nationalAccountNumber()
{
    QFETCH(QString, iban);
    QFETCH(QString, bban);
    QFETCH(QString, display);

    QCOMPARE(BankAccount::ibanToBban(iban), bban);
    QCOMPARE(BankAccount::formatBban(bban), display);
}

void tst_BankBarcode::ibanMachineForm_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("machineForm");

    QTest::newRow("groups") << QStringLiteral("FI49 5000 9420 0287 30") << QStringLiteral("FI4950009420028730");
    QTest::newRow("lower case") << QStringLiteral("fi49 5000 9420 0287 30") << QStringLiteral("FI4950009420028730");
    // Tabs, no-break spaces and spaces, at the ends or inside, are all removed, and letters are
    // upper-cased.
    QTest::newRow("tab and no-break space") << QStringLiteral("\tFI49\u00a05000 9420 0287 30 ")
                                            << QStringLiteral("FI4950009420028730");
    // Only whitespace is removed, so a national number keeps its hyphen.
    QTest::newRow("hyphens stay") << QStringLiteral("123456-785") << QStringLiteral("123456-785");
    QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("");
}

void tst_BankBarcode::ibanMachineForm()
{
    QFETCH(QString, typed);
    QFETCH(QString, machineForm);
    QCOMPARE(BankAccount::cleanIban(typed), machineForm);
}

void tst_BankBarcode::ibanCheckDigits_data()
{
    QTest::addColumn<QString>("iban");
    QTest::addColumn<bool>("wrong");

    QTest::newRow("Finnish") << QStringLiteral("FI4950009420028730") << false;
    QTest::newRow("Finnish, bank 1") << QStringLiteral("FI2112345600000785") << false;
    QTest::newRow("German") << QStringLiteral("DE89370400440532013000") << false;
    QTest::newRow("British, letters inside") << QStringLiteral("GB82WEST12345698765432") << false;
    QTest::newRow("check digits one off") << QStringLiteral("FI4850009420028730") << true;
    QTest::newRow("digits swapped") << QStringLiteral("FI4950009420028370") << true;
    QTest::newRow("letters inside wrong") << QStringLiteral("GB82WEST12345698765433") << true;
    // Hyphens or lower-case letters inside a text that starts like an IBAN count as wrong check
    // digits; they are not cleaned away first.
    QTest::newRow("hyphens") << QStringLiteral("FI49-5000-9420-0287-30") << true;
    QTest::newRow("lower-case letter inside") << QStringLiteral("GB82west12345698765432") << true;
    // Two letters and two digits alone are still judged, and reported wrong.
    QTest::newRow("only the prefix") << QStringLiteral("FI49") << true;
    // Not shaped as an IBAN: not judged.
    QTest::newRow("national form") << QStringLiteral("123456-785") << false;
    QTest::newRow("no check digits") << QStringLiteral("FIXX50009420028730") << false;
    QTest::newRow("one letter") << QStringLiteral("F4950009420028730") << false;
    QTest::newRow("empty") << QStringLiteral("") << false;
}

void tst_BankBarcode::ibanCheckDigits()
{
    QFETCH(QString, iban);
    QFETCH(bool, wrong);
    QCOMPARE(BankAccount::hasWrongIbanCheckDigits(iban), wrong);
}

QTEST_GUILESS_MAIN(tst_BankBarcode)
#include "tst_bankbarcode.moc"
