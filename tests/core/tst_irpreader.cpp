/*
 * Tests IRPReader, which reads 90-character records one line at a time from a QIODevice and
 * exposes the fields of the last record read. Each test builds lines with the helpers from
 * support/bankrecords.h, wraps the bytes in a QBuffer and calls readRecord() until it returns
 * false. After each call it checks hasError(), errorString() and the field getters. The
 * data-driven rows pair a line with its expected error and field values, so they show which fields
 * are still filled when parsing stops partway. The last test feeds damaged files and checks only
 * rules that must hold for any input.
 */
#include "core/irpreader.h"
#include "support/bankrecords.h"

#include <QBuffer>
#include <QTextCodec>
#include <QtTest>

using namespace BankRecords;

// QtTest runs each private slot as its own test, and a slot ending in _data supplies the rows for
// the slot of the same name.
class tst_IRPReader : public QObject
{
    Q_OBJECT
private slots:
    void emptyInput();
    void batchRecord();
    void transactionRecord_data();
    void transactionRecord();
    void otherRecords_data();
    void otherRecords();
    void payerNameInLocaleEncoding();
    void randomDamage();
};

void tst_IRPReader::emptyInput()
{
    // The input holds only line ends, mixing LF and CR LF. Blank lines are skipped without being
    // reported as records or as errors.
    QByteArray data("\n\r\n\n");
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    IRPReader reader(&buffer);
    QVERIFY(!reader.readRecord());
    QVERIFY(!reader.hasError());

    // A reader with no device has nothing to read, so readRecord() returns false rather than
    // failing.
    IRPReader withoutDevice;
    QVERIFY(!withoutDevice.readRecord());
}

void tst_IRPReader::batchRecord()
{
    IrpBatch batch;
    // The trailing blank belongs to the fixed-width field and must come back unchanged from
    // bankGroupCode().
    batch.bankGroupCode = QStringLiteral("4 ");
    // This is a batch record followed by a sum-up with a count and total of zero. Only
    // bankGroupCode is set here, so the date, time, invoicer code and currency code checked below
    // come from IrpBatch's defaults.
    QByteArray data = lines({batch.line(), irpSumUp(0, 0)});
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    IRPReader reader(&buffer);
    QVERIFY(reader.readRecord());
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    // Record code '0' marks the batch record; the sum-up that follows reads as '9'.
    QCOMPARE(reader.recordCode(), QLatin1Char('0'));
    QCOMPARE(reader.date(), QDate(2020, 1, 16));
    QCOMPARE(reader.creationTime(), QTime(5, 30));
    QCOMPARE(reader.bankGroupCode(), QStringLiteral("4 "));
    QCOMPARE(reader.invoicerCode(), QStringLiteral("123456789"));
    QCOMPARE(reader.currencyCode(), QLatin1Char('1'));
    QVERIFY(reader.readRecord());
    QVERIFY(!reader.hasError());
    QCOMPARE(reader.recordCode(), QLatin1Char('9'));
    // date() serves every record type: the batch creation date above, the sum-up's date here, and
    // the entry date for transactions.
    QCOMPARE(reader.date(), QDate(2020, 1, 16));
    QVERIFY(!reader.readRecord());
}

void tst_IRPReader::transactionRecord_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QDate>("entryDate");
    QTest::addColumn<QDate>("paymentDate");
    QTest::addColumn<QString>("filingCode");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("payerName");
    QTest::addColumn<int>("amount");
    // This column joins the currency code, source of name, correction code, method of transfer and
    // feedback code. Codes that were never read are dropped, so a shorter string shows where
    // parsing stopped.
    QTest::addColumn<QString>("codes");

    const QDate entry(2020, 1, 15);
    const QDate payment(2020, 1, 14);
    IrpTransaction t;
    // The default transaction reads back with its reference stripped of leading zeros to "12345",
    // an amount of 12345 and the codes "1A0A0".
    QTest::newRow("payment") << t.line() << QString() << "47912300012345" << entry << payment
                             << "2001155LAKU00012" << "12345" << "MEIKALAINEN" << 12345
                             << "1A0A0";
    // Short values leave blanks in their fields. The reader keeps trailing blanks in the account,
    // filing code and reference, but trims the payer name. The reference also loses its leading
    // zeros, giving "12345    ".
    t.accountNumber = QStringLiteral("4791230001234");
    t.filingCode = QStringLiteral("2001155LAKU0001");
    t.referenceNumber = QStringLiteral("0000000000012345   ");
    t.payerName = QStringLiteral(" MEIKALAINEN");
    // The correction code is the third character of the codes column, so "1A1A0" here.
    t.correctionCode = QStringLiteral("1");
    QTest::newRow("blanks kept but in the name") << t.line() << QString() << "4791230001234 "
                                                 << entry << payment << "2001155LAKU0001 "
                                                 << "12345    " << "MEIKALAINEN" << 12345
                                                 << "1A1A0";
    t = IrpTransaction();
    // An all-zero reference reads as an empty string, not "0". A null payer name reads as empty.
    t.referenceNumber = QStringLiteral("00000000000000000000");
    t.payerName = QString();
    QTest::newRow("zero reference, no name") << t.line() << QString() << "47912300012345" << entry
                                             << payment << "2001155LAKU00012" << "" << ""
                                             << 12345 << "1A0A0";
    t = IrpTransaction();
    // 2147483647 is the largest int and is still accepted.
    t.amount = QStringLiteral("2147483647");
    QTest::newRow("largest amount") << t.line() << QString() << "47912300012345" << entry
                                    << payment << "2001155LAKU00012" << "12345" << "MEIKALAINEN"
                                    << 2147483647 << "1A0A0";
    // One past the largest int fails with the field text in the message, and amount() stays 0. The
    // codes stop at "1A", so nothing after the amount is read, while the filing code, reference
    // and name are already filled.
    t.amount = QStringLiteral("2147483648");
    QTest::newRow("amount past 32 bits") << t.line() << "Invalid amount: 2147483648"
                                         << "47912300012345" << entry << payment
                                         << "2001155LAKU00012" << "12345" << "MEIKALAINEN" << 0
                                         << "1A";
    // A sign inside the field is rejected in the same way as an overflow; it is not read as a
    // negative amount.
    t.amount = QStringLiteral("-000012345");
    QTest::newRow("sign inside the amount") << t.line() << "Invalid amount: -000012345"
                                            << "47912300012345" << entry << payment
                                            << "2001155LAKU00012" << "12345" << "MEIKALAINEN" << 0
                                            << "1A";
    t = IrpTransaction();
    // A signed payment date stops parsing earlier. The account and entry date are filled, but the
    // filing code, reference, name, amount and every code stay empty.
    t.paymentDate = QStringLiteral("-10101");
    QTest::newRow("payment date with a sign")
            << t.line() << "Invalid payment date: -10101" << "47912300012345" << entry << QDate()
            << "" << "" << "" << 0 << "";
    t = IrpTransaction();
    // Digits that form no calendar day give the same kind of error. Unlike the signed date, every
    // later field is still read.
    t.paymentDate = QStringLiteral("200231");
    QTest::newRow("payment date no calendar day")
            << t.line() << "Invalid payment date: 200231" << "47912300012345" << entry << QDate()
            << "2001155LAKU00012" << "12345" << "MEIKALAINEN" << 12345 << "1A0A0";
    t = IrpTransaction();
    // A letter in the entry date stops parsing right after the account, so even the payment date
    // stays null.
    t.entryDate = QStringLiteral("20O115");
    QTest::newRow("entry date no digits") << t.line() << "Invalid entry date: 20O115"
                                          << "47912300012345" << QDate() << QDate() << ""
                                          << "" << "" << 0 << "";
    t = IrpTransaction();
    // An all-zero entry date is not an error. date() returns a null QDate and the rest of the
    // record reads normally.
    t.entryDate = QStringLiteral("000000");
    QTest::newRow("no entry date") << t.line() << QString() << "47912300012345" << QDate()
                                   << payment << "2001155LAKU00012" << "12345" << "MEIKALAINEN"
                                   << 12345 << "1A0A0";
}

void tst_IRPReader::transactionRecord()
{
    QFETCH(QString, line);
    QFETCH(QString, error);
    QFETCH(QString, account);
    QFETCH(QDate, entryDate);
    QFETCH(QDate, paymentDate);
    QFETCH(QString, filingCode);
    QFETCH(QString, reference);
    QFETCH(QString, payerName);
    QFETCH(int, amount);
    QFETCH(QString, codes);

    // This guards the test data: a row whose helper output is not exactly 90 characters fails
    // here, before the reader is blamed.
    QCOMPARE(line.size(), 90);
    // The single line is ended with "\n" explicitly.
    QByteArray data = lines({line}, "\n");
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    IRPReader reader(&buffer);
    QVERIFY(reader.readRecord());
    // hasError() must match whether an error text is expected, and errorString() must be empty
    // when none is.
    QCOMPARE(reader.hasError(), !error.isEmpty());
    QCOMPARE(reader.errorString(), error);
    QCOMPARE(reader.recordCode(), QLatin1Char('3'));
    QCOMPARE(reader.accountNumber(), account);
    QCOMPARE(reader.date(), entryDate);
    QCOMPARE(reader.paymentDate(), paymentDate);
    QCOMPARE(reader.filingCode(), filingCode);
    QCOMPARE(reader.referenceNumber(), reference);
    QCOMPARE(reader.payerName(), payerName);
    QCOMPARE(reader.amount(), amount);
    QString readCodes = QString(reader.currencyCode()) + reader.sourceOfName()
            + reader.correctionCode() + reader.methodOfTransfer() + reader.feedbackCode();
    // Codes that were never read are null QChars, and removing them leaves only the codes that
    // were read, e.g. "1A" after a bad amount.
    QCOMPARE(readCodes.remove(QChar()), codes);
    // Each row is one line, so the next call must report the end.
    QVERIFY(!reader.readRecord());
}

void tst_IRPReader::otherRecords_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("amount");

    IrpTransaction t;
    // The length is checked first, and the message carries the actual count: 89 here, 91 in the
    // next row.
    QTest::newRow("89 characters") << t.line().left(89) << "Invalid length of the record: 89"
                                   << 0;
    QTest::newRow("91 characters") << t.line() + QLatin1Char(' ')
                                   << "Invalid length of the record: 91" << 0;
    // A sum-up with a count of 1 and a total of 12345 reads without error, but amount() still
    // returns 0 for it.
    QTest::newRow("sum-up") << irpSumUp(1, 12345) << QString() << 0;
    t.code = QStringLiteral("4");
    // Record code 4 is rejected, while codes 5 and 7 below read as transactions that carry the
    // amount.
    QTest::newRow("code 4") << t.line() << "Invalid record code: 4" << 0;
    t.code = QStringLiteral("5");
    QTest::newRow("code 5, direct debit") << t.line() << QString() << 12345;
    t.code = QStringLiteral("7");
    QTest::newRow("code 7") << t.line() << QString() << 12345;
    IrpBatch batch;
    // A creation time that QTime cannot hold is reported together with its text.
    batch.creationTime = QStringLiteral("0560");
    QTest::newRow("batch time") << batch.line() << "Invalid time of the file creation: 0560" << 0;
    // The time is still broken here, yet the date error is the one reported, so the creation date
    // is checked before the time.
    batch.creationDate = QStringLiteral("2O0116");
    QTest::newRow("batch date") << batch.line() << "Invalid date of the file creation: 2O0116"
                                << 0;
}

void tst_IRPReader::otherRecords()
{
    QFETCH(QString, line);
    QFETCH(QString, error);
    QFETCH(int, amount);
    QByteArray data = lines({line});
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    IRPReader reader(&buffer);
    QVERIFY(reader.readRecord());
    QCOMPARE(reader.hasError(), !error.isEmpty());
    QCOMPARE(reader.errorString(), error);
    // amount() is 0 for every row except transactions with codes 5 and 7.
    QCOMPARE(reader.amount(), amount);
    QVERIFY(!reader.readRecord());
}

void tst_IRPReader::payerNameInLocaleEncoding()
{
    // Without a byte-order mark the file is read in the system's encoding;
    // the field widths count characters, not bytes.
    IrpTransaction t;
    // The trailing blank checks that the name is trimmed also after non-ASCII characters.
    t.payerName = QStringLiteral("MEIKÄLÄINEN ");
    // Ä may take more than one byte in the locale's encoding. Because field widths count
    // characters, the amount after the name must still line up as 12345.
    QByteArray data = QTextCodec::codecForLocale()->fromUnicode(t.line() + QLatin1Char('\n'));
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    IRPReader reader(&buffer);
    QVERIFY(reader.readRecord());
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(reader.payerName(), QStringLiteral("MEIKÄLÄINEN"));
    QCOMPARE(reader.amount(), 12345);

    // A byte-order mark selects its own encoding.
    data = QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(t.line().utf16()),
                                               t.line().size() * 2);
    // QBuffer refers to data, so closing and reopening it makes the new bytes readable from the
    // start.
    buffer.close();
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // A new reader is needed because the first one has already reached the end of its input.
    IRPReader utf16(&buffer);
    QVERIFY(utf16.readRecord());
    QVERIFY2(!utf16.hasError(), qPrintable(utf16.errorString()));
    QCOMPARE(utf16.payerName(), QStringLiteral("MEIKÄLÄINEN"));
}

void tst_IRPReader::randomDamage()
{
    // The second transaction gets its own account and reference so the file holds two different
    // transactions. The sum-up total 24690 is 2 × 12345.
    IrpTransaction second;
    second.accountNumber = QStringLiteral("80001500012345");
    second.referenceNumber = QStringLiteral("00000000000000001232");
    const QByteArray valid = lines({IrpBatch().line(), IrpTransaction().line(), second.line(),
                                    irpSumUp(2, 24690)});
    // The fixed seed gives every run the same damaged inputs, so a failure can be reproduced.
    QRandomGenerator random(20200116);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        QByteArray data = mutated(valid, random);
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        IRPReader reader(&buffer);
        int records = 0;
        while (reader.readRecord()) {
            // A reader can return no more records than the data has bytes, so this bound stops a
            // loop that never ends.
            QVERIFY(++records <= data.size());
            if (reader.hasError())
                QVERIFY(reader.errorString().startsWith(QLatin1String("Invalid ")));
            // payerName() stays trimmed on every record, including records that report an error.
            QVERIFY(reader.payerName() == reader.payerName().trimmed());
        }
    }
}

QTEST_GUILESS_MAIN(tst_IRPReader)
#include "tst_irpreader.moc"
