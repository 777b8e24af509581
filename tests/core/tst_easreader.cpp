/*
 * Tests EASReader, which reads fixed-width records line by line from a QIODevice. Lines are built
 * with the BankRecords helpers and joined by lines(): EasStatement makes T00 records,
 * EasTransaction makes T10 records and easOtherRecord makes other codes. Each readRecord call
 * returns whether a record was read and sets that record's fields along with hasError and
 * errorString. Fields a record does not reach keep their earlier values. The cases cover blank
 * input, valid records, bad fields that do or do not stop the reading, wrong lengths, overlong
 * lines and randomly damaged input.
 */
#include "core/easreader.h"
#include "support/bankrecords.h"

#include <QBuffer>
#include <QtTest>

using namespace BankRecords;

class tst_EASReader : public QObject
{
    Q_OBJECT
private slots:
    void emptyInput_data();
    void emptyInput();
    void accountStatementRecord();
    void accountStatementVersion();
    void transactionRecord_data();
    void transactionRecord();
    void brokenLines_data();
    void brokenLines();
    void fieldsKeepTheirValues();
    void overlongLine();
    void randomDamage();
};

void tst_EASReader::emptyInput_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("nothing") << QByteArray();
    // Blank lines, with LF or CRLF endings, yield no record and no error.
    QTest::newRow("empty lines") << QByteArray("\n\n\n");
    QTest::newRow("empty CRLF lines") << QByteArray("\r\n\r\n");
}

void tst_EASReader::emptyInput()
{
    QFETCH(QByteArray, data);
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    EASReader reader(&buffer);
    // device() returns the device that was passed to the constructor.
    QCOMPARE(reader.device(), &buffer);
    QVERIFY(!reader.readRecord());
    QVERIFY(!reader.hasError());
}

void tst_EASReader::accountStatementRecord()
{
    // A leading blank line is skipped before the first record.
    QByteArray data = "\r\n" + lines({EasStatement().line()});
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    EASReader reader;
    reader.setDevice(&buffer);
    QVERIFY(reader.readRecord());
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(reader.recordCode(), QStringLiteral("T00"));
    // A T00 line is 322 characters long.
    QCOMPARE(reader.recordLength(), 322);
    QCOMPARE(reader.accountNumber(), QStringLiteral("12345600000785"));
    QCOMPARE(reader.accountStatementNumber(), QStringLiteral("001"));
    QCOMPARE(reader.startingDate(), QDate(2020, 1, 1));
    QCOMPARE(reader.endingDate(), QDate(2020, 1, 31));
    QCOMPARE(reader.creationDate(), QDate(2020, 2, 1));
    QCOMPARE(reader.creationTime(), QTime(6, 15));
    // After the only record, readRecord returns false.
    QVERIFY(!reader.readRecord());
}

void tst_EASReader::accountStatementVersion()
{
    EasStatement statement;
    statement.version = QStringLiteral("101");
    // Both the version and the creation time are made invalid; 2460 is rejected as a creation
    // time.
    statement.creationTime = QStringLiteral("2460");
    QByteArray data = lines({statement.line()});
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    EASReader reader(&buffer);
    QVERIFY(reader.readRecord());
    QVERIFY(reader.hasError());
    // The last error of the record is the one reported; the version error
    // did not stop the reading of the other fields.
    QCOMPARE(reader.errorString(), QStringLiteral("Invalid creation time: 2460"));
    QCOMPARE(reader.accountNumber(), QStringLiteral("12345600000785"));
    QCOMPARE(reader.endingDate(), QDate(2020, 1, 31));
    QVERIFY(!reader.creationTime().isValid());

    statement.creationTime = QStringLiteral("0615");
    data = lines({statement.line()});
    // Reopening the buffer moves it back to the start of the replaced data, so the second reader
    // sees the new line from its beginning.
    buffer.close();
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    EASReader second(&buffer);
    QVERIFY(second.readRecord());
    // Once the time is valid, the version error is the one left reported, and the creation date is
    // still read.
    QCOMPARE(second.errorString(), QStringLiteral("Invalid version number: 101"));
    QCOMPARE(second.creationDate(), QDate(2020, 2, 1));
}

void tst_EASReader::transactionRecord_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("amount");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QDate>("entryDate");
    QTest::addColumn<QDate>("valueDate");
    QTest::addColumn<QDate>("paymentDate");

    const QDate entry(2020, 1, 15);
    const QDate payment(2020, 1, 14);
    EasTransaction t;
    // The default EasTransaction is a credit of 12345 with reference 12345, entry and value dates
    // of 15 January 2020 and a payment date of 14 January 2020.
    QTest::newRow("credit") << t.line() << QString() << 12345 << "12345" << entry << entry
                            << payment;
    t.sign = QStringLiteral("-");
    QTest::newRow("debit") << t.line() << QString() << -12345 << "12345" << entry << entry
                           << payment;
    // A blank sign counts as positive.
    t.sign = QStringLiteral(" ");
    QTest::newRow("blank sign") << t.line() << QString() << 12345 << "12345" << entry << entry
                                << payment;
    t = EasTransaction();
    t.referenceNumber = QStringLiteral("00000000000000000000");
    QTest::newRow("zero reference") << t.line() << QString() << 12345 << "" << entry << entry
                                    << payment;
    t = EasTransaction();
    // A payment date of zeros reads as no date and is not an error.
    t.paymentDate = QStringLiteral("000000");
    QTest::newRow("no payment date") << t.line() << QString() << 12345 << "12345" << entry
                                     << entry << QDate();
    t = EasTransaction();
    t.entryDate = QStringLiteral("201399");
    // A date made of digits that is not a calendar day is reported, but reading goes on, so the
    // amount and the later dates are still set. Non-digits in the entry date stop the record
    // there, leaving the amount, the reference and the other dates unset.
    QTest::newRow("entry date no calendar day, record still read")
            << t.line() << "Invalid entry date: 201399" << 12345 << "12345" << QDate() << entry
            << payment;
    t = EasTransaction();
    t.entryDate = QStringLiteral("2013AB");
    QTest::newRow("entry date no digits, reading stops")
            << t.line() << "Invalid entry date: 2013AB" << 0 << "" << QDate() << QDate()
            << QDate();
    t = EasTransaction();
    t.paymentDate = QStringLiteral("20AB14");
    // Non-digits in the payment date are reported but do not stop the rest of the record.
    QTest::newRow("payment date no digits, reading goes on")
            << t.line() << "Invalid payment date: 20AB14" << 12345 << "12345" << entry << entry
            << QDate();
    t = EasTransaction();
    t.amount = QStringLiteral("00000000000001234X");
    // A bad amount leaves the amount at 0 and the reference empty, while all three dates are still
    // set.
    QTest::newRow("amount no number") << t.line()
                                      << "Invalid amount of transaction: 00000000000001234X"
                                      << 0 << "" << entry << entry << payment;
    // The amount must fit a 32-bit int, and 2147483648 is one past its maximum.
    t.amount = QStringLiteral("000000002147483648");
    QTest::newRow("amount past 32 bits")
            << t.line() << "Invalid amount of transaction: 000000002147483648" << 0 << ""
            << entry << entry << payment;
    // A hyphenated minimum value with a minus sign field is rejected as well.
    t.amount = QStringLiteral("-2147483648");
    t.sign = QStringLiteral("-");
    QTest::newRow("negated minimum") << t.line() << "Invalid amount of transaction: -2147483648"
                                     << 0 << "" << entry << entry << payment;
    // The amount is unsigned; its sign has a field of its own. A sign inside
    // the number must not turn a debit into a credit or a credit negative.
    t = EasTransaction();
    t.amount = QStringLiteral("-00000000000012345");
    t.sign = QStringLiteral("-");
    QTest::newRow("minus inside a debit's amount")
            << t.line() << "Invalid amount of transaction: -00000000000012345" << 0 << "" << entry
            << entry << payment;
    t.sign = QStringLiteral("+");
    QTest::newRow("minus inside a credit's amount")
            << t.line() << "Invalid amount of transaction: -00000000000012345" << 0 << "" << entry
            << entry << payment;
    t.amount = QStringLiteral("+00000000000012345");
    QTest::newRow("plus inside the amount")
            << t.line() << "Invalid amount of transaction: +00000000000012345" << 0 << "" << entry
            << entry << payment;
    t = EasTransaction();
    t.entryDate = QStringLiteral("-10101");
    QTest::newRow("entry date with a sign")
            << t.line() << "Invalid entry date: -10101" << 0 << "" << QDate() << QDate() << QDate();
    t = EasTransaction();
    t.number = QStringLiteral("00000A");
    // A bad transaction number stops the record before any date or the amount is read.
    QTest::newRow("transaction number") << t.line() << "Invalid transaction number: 00000A" << 0
                                        << "" << QDate() << QDate() << QDate();
}

void tst_EASReader::transactionRecord()
{
    QFETCH(QString, line);
    QFETCH(QString, error);
    QFETCH(int, amount);
    QFETCH(QString, reference);
    QFETCH(QDate, entryDate);
    QFETCH(QDate, valueDate);
    QFETCH(QDate, paymentDate);

    // Every row must be a complete 188-character T10 line.
    QCOMPARE(line.size(), 188);
    // Joined with LF line endings only.
    QByteArray data = lines({line}, "\n");
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    EASReader reader(&buffer);
    QVERIFY(reader.readRecord());
    QCOMPARE(reader.hasError(), !error.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(reader.errorString(), error);
    QCOMPARE(reader.recordCode(), QStringLiteral("T10"));
    QCOMPARE(reader.amount(), amount);
    QCOMPARE(reader.referenceNumber(), reference);
    QCOMPARE(reader.entryDate(), entryDate);
    QCOMPARE(reader.valueDate(), valueDate);
    QCOMPARE(reader.paymentDate(), paymentDate);
    QVERIFY(!reader.readRecord());
}

void tst_EASReader::brokenLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");

    EasTransaction t;
    t.length = QStringLiteral("187");
    // The error always names the actual line length. A 187-character T10 fails even when its
    // length field agrees, a 322-character T00 fails when its field says 323, and other codes pass
    // when the line matches their field.
    QTest::newRow("T10 of 187, length field agrees") << t.line().left(187)
                                                     << "Invalid length of the record: 187";
    t.length = QStringLiteral("188");
    QTest::newRow("T10 of 187, length field 188") << t.line().left(187)
                                                  << "Invalid length of the record: 187";
    EasStatement s;
    s.length = QStringLiteral("323");
    QTest::newRow("T00 of 322, length field 323") << s.line() << "Invalid length of the record: 322";
    QTest::newRow("short line") << QStringLiteral("T00") << "Invalid length of the record: 3";
    QTest::newRow("six characters") << QStringLiteral("T10188") << "Invalid length of the record: 6";
    t.length = QStringLiteral("3X2");
    // A length field with non-digits gets its own message quoting the field.
    QTest::newRow("length no number") << t.line() << "Invalid record length: 3X2";
    QTest::newRow("other record, length agrees") << easOtherRecord(QStringLiteral("T40"), 50)
                                                 << QString();
    QTest::newRow("other record, length differs")
            << easOtherRecord(QStringLiteral("T40"), 50).left(49) << "Invalid length of the record: 49";
}

void tst_EASReader::brokenLines()
{
    QFETCH(QString, line);
    QFETCH(QString, error);
    QByteArray data = lines({line});
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    EASReader reader(&buffer);
    QVERIFY(reader.readRecord());
    QCOMPARE(reader.hasError(), !error.isEmpty());
    QCOMPARE(reader.errorString(), error);
    QCOMPARE(reader.recordCode(), line.left(3));
    // Each row uses a fresh reader, so the amount stays 0.
    QCOMPARE(reader.amount(), 0);
    QVERIFY(!reader.readRecord());
}

void tst_EASReader::fieldsKeepTheirValues()
{
    EasTransaction second;
    second.amount = QStringLiteral("000000000000000500");
    second.entryDate = QStringLiteral("2001XX");
    QByteArray data = lines({EasStatement().line(), EasTransaction().line(),
                             easOtherRecord(QStringLiteral("T11"), 40), second.line()});
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    EASReader reader(&buffer);
    // The statement and then the transaction are read, and the fields of both stay available.
    QVERIFY(reader.readRecord());
    QVERIFY(reader.readRecord());
    QVERIFY(!reader.hasError());
    QCOMPARE(reader.accountNumber(), QStringLiteral("12345600000785"));
    QCOMPARE(reader.amount(), 12345);

    QVERIFY(reader.readRecord());
    QVERIFY(!reader.hasError());
    QCOMPARE(reader.recordCode(), QStringLiteral("T11"));
    QCOMPARE(reader.recordLength(), 40);
    // The T11 record sets no amount or dates here, so the values from the earlier records remain.
    QCOMPARE(reader.amount(), 12345);
    QCOMPARE(reader.creationDate(), QDate(2020, 2, 1));

    // A record whose reading stopped early leaves the later fields as they were.
    QVERIFY(reader.readRecord());
    QVERIFY(reader.hasError());
    // The second transaction fails at its entry date, so its amount of 500 is never read and 12345
    // remains.
    QCOMPARE(reader.amount(), 12345);
    QCOMPARE(reader.referenceNumber(), QStringLiteral("12345"));
    QVERIFY(!reader.readRecord());
    // At the end of the input, readRecord returns false and no error is reported.
    QVERIFY(!reader.hasError());
}

void tst_EASReader::overlongLine()
{
    // A 600-character line (6 + 594) starting like a T10, then a valid T10. The reader reports a
    // 500-character record and then a 100-character one, so the overlong input is split at 500
    // characters before the valid line reads normally.
    QByteArray data = "T10188" + QByteArray(594, '1') + "\r\n" + lines({EasTransaction().line()});
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    EASReader reader(&buffer);
    QVERIFY(reader.readRecord());
    QCOMPARE(reader.errorString(), QStringLiteral("Invalid length of the record: 500"));
    QVERIFY(reader.readRecord());
    QVERIFY(reader.hasError());
    QCOMPARE(reader.errorString(), QStringLiteral("Invalid length of the record: 100"));
    QVERIFY(reader.readRecord());
    QVERIFY(!reader.hasError());
    QCOMPARE(reader.amount(), 12345);
    QVERIFY(!reader.readRecord());
}

void tst_EASReader::randomDamage()
{
    EasTransaction debit;
    debit.sign = QStringLiteral("-");
    debit.referenceNumber = QString();
    const QByteArray valid = lines({EasStatement().line(), EasTransaction().line(), debit.line(),
                                    easOtherRecord(QStringLiteral("T40"), 50)});
    // A fixed seed makes the damage the same on every run.
    QRandomGenerator random(20200115);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        // Each iteration damages a fresh copy of the valid input.
        QByteArray data = mutated(valid, random);
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        EASReader reader(&buffer);
        int records = 0;
        // Whatever the damage, reading must end, every error message must start with "Invalid ",
        // and a T10 read without error must be 188 characters long.
        while (reader.readRecord()) {
            // Every record takes at least one byte of the input.
            QVERIFY(++records <= data.size());
            if (reader.hasError())
                QVERIFY(reader.errorString().startsWith(QLatin1String("Invalid ")));
            else if (reader.recordCode() == QLatin1String("T10"))
                QCOMPARE(reader.recordLength(), 188);
        }
    }
}

QTEST_GUILESS_MAIN(tst_EASReader)
#include "tst_easreader.moc"
