/*
 * Tests PaymentFileReader, which takes an open file of bank payment data, works out its kind and
 * announces each account and payment to a PaymentListener. Each test writes bytes to a temporary
 * file through read(), lets the reader parse it, and compares the lines that Recorder built by
 * querying the reader inside each callback; lastError(), timestamp(), contentKey() and the
 * per-payment keys are checked as well. The files come from the record builders in
 * support/bankrecords.h and from local helpers that build ISO 20022 notifications,
 * semicolon-separated exports and separated exports that open with an account line. Every test
 * shares Recorder and the temporary directory. init() empties the recorder before each one, and
 * read() must point the recorder at the reader before readFile runs.
 */
#include "core/paymentfilereader.h"
#include "core/paymentlistener.h"
#include "support/bankrecords.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

using namespace BankRecords;

namespace {

// Writes down what the reader announces, reading the values at each call as
// the import dialog does.
class Recorder : public PaymentListener
{
public:
    // Called when the reader reaches an account. The line puts the IBAN before the bar and the
    // BBAN after it, so "account |12345600000785" means a BBAN with no IBAN.
    void accountRead() override
    {
        events.append(QStringLiteral("account %1|%2").arg(reader->iban(), reader->bban()));
    }
    // Formats one payment as entry date, payment date, amount and reference. amount() is an
    // integer in cents (12,50 in a file shows as 1250), and a null date prints as an empty field.
    // The two-argument arg fills %1 and %2, and each later single arg fills the lowest placeholder
    // left: first %3, then %4.
    void paymentRead() override
    {
        events.append(QStringLiteral("payment %1|%2|%3|%4")
                              .arg(reader->entryDate().toString(Qt::ISODate),
                                   reader->paymentDate().toString(Qt::ISODate))
                              .arg(reader->amount())
                              .arg(reader->referenceNumber()));
        // Kept apart from events so that expected lines need not carry archive IDs or keys. These
        // lists stay in step with the payment lines, one entry per announced payment.
        archiveIds.append(reader->archiveId());
        keys.append(reader->paymentKey());
    }

    // read() sets this before each readFile. The callbacks dereference it while the reader is
    // still working, so it must name the reader that is doing the reading.
    PaymentFileReader *reader = nullptr;
    QStringList events;
    // Of each payment announced.
    QStringList archiveIds;
    // paymentKeys compares these between two files by position.
    QStringList keys;
};

// ISO 20022 bank-to-customer debit/credit notification around the given
// notification content, after the published camt.054 message layout.
QByteArray camt(const QString &content)
{
    return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02\">\n"
                   "<BkToCstmrDbtCdtNtfctn>\n"
                   "<GrpHdr><MsgId>N1</MsgId><CreDtTm>2020-01-16T05:00:00</CreDtTm></GrpHdr>\n"
                   "<Ntfctn><Id>1</Id><CreDtTm>2020-01-16T05:30:00</CreDtTm>\n%1</Ntfctn>\n"
                   "</BkToCstmrDbtCdtNtfctn>\n</Document>\n")
            .arg(content)
            .toUtf8();
}

QString camtAccount(const QString &iban)
{
    // Only the IBAN and a currency. The tests expect the IBAN in the account line's first field
    // and no BBAN.
    return QStringLiteral("<Acct><Id><IBAN>%1</IBAN></Id><Ccy>EUR</Ccy></Acct>\n").arg(iban);
}

// One entry; an empty text leaves its element out.
QString camtEntry(const QString &amount, const QString &indicator, const QString &bookingDate,
                  const QString &acceptance, const QString &reference,
                  const QString &details = QString())
{
    // The status is always BOOK and the value date is always 2020-01-15. So a payment date of
    // 2020-01-15 in the expectations may come from either the booking date or the value date; in
    // these tests only an acceptance time gives a different one.
    QString entry = QStringLiteral("<Ntry>");
    if (!amount.isEmpty())
        entry += QStringLiteral("<Amt Ccy=\"EUR\">%1</Amt>").arg(amount);
    entry += QStringLiteral("<CdtDbtInd>%1</CdtDbtInd><Sts>BOOK</Sts>").arg(indicator);
    if (!bookingDate.isEmpty())
        entry += QStringLiteral("<BookgDt><Dt>%1</Dt></BookgDt>").arg(bookingDate);
    entry += QStringLiteral("<ValDt><Dt>2020-01-15</Dt></ValDt>");
    // Given details replace the generated transaction block whole; this is how batches and extra
    // elements are built. Acceptance and reference then go unused.
    if (!details.isEmpty()) {
        entry += QStringLiteral("<NtryDtls>%1</NtryDtls>").arg(details);
    } else if (!acceptance.isEmpty() || !reference.isEmpty()) {
        // This reference carries the SCOR type code, while camtTransaction's has none, so both
        // forms of creditor reference get exercised.
        entry += QStringLiteral("<NtryDtls>") + QStringLiteral("<TxDtls>");
        if (!reference.isEmpty())
            entry += QStringLiteral("<RmtInf><Strd><CdtrRefInf><Tp><CdOrPrtry><Cd>SCOR</Cd>"
                                    "</CdOrPrtry></Tp><Ref>%1</Ref></CdtrRefInf></Strd></RmtInf>")
                             .arg(reference);
        if (!acceptance.isEmpty())
            entry += QStringLiteral("<RltdDts><AccptncDtTm>%1</AccptncDtTm></RltdDts>")
                             .arg(acceptance);
        entry += QStringLiteral("</TxDtls></NtryDtls>");
    }
    return entry + QStringLiteral("</Ntry>\n");
}

QString camtTransaction(const QString &amount, const QString &indicator, const QString &reference,
                        const QString &acceptance)
{
    // One TxDtls block for the details of a batched entry. Leaving out the amount or the indicator
    // makes the transaction depend on its entry, which several rows test. The debtor name is
    // always written, so a block is never empty.
    QString transaction = QStringLiteral("<TxDtls>");
    if (!amount.isEmpty())
        transaction += QStringLiteral("<AmtDtls><TxAmt><Amt Ccy=\"EUR\">%1</Amt></TxAmt></AmtDtls>")
                               .arg(amount);
    if (!indicator.isEmpty())
        transaction += QStringLiteral("<CdtDbtInd>%1</CdtDbtInd>").arg(indicator);
    transaction += QStringLiteral("<RltdPties><Dbtr><Nm>Maksaja</Nm></Dbtr></RltdPties>");
    if (!reference.isEmpty())
        transaction += QStringLiteral("<RmtInf><Strd><CdtrRefInf><Ref>%1</Ref></CdtrRefInf>"
                                      "</Strd></RmtInf>")
                               .arg(reference);
    if (!acceptance.isEmpty())
        transaction += QStringLiteral("<RltdDts><AccptncDtTm>%1</AccptncDtTm></RltdDts>")
                               .arg(acceptance);
    return transaction + QStringLiteral("</TxDtls>");
}

// Header row of the semicolon export, as single-byte Latin-1 bytes. Its ten columns match the ten
// fields opLine writes. recognition passes it through fromLatin1 before encoding it again as
// UTF-8.
const char opHeader[] = "Kirjausp\xE4iv\xE4;Arvop\xE4iv\xE4;M\xE4\xE4r\xE4 EUROA;Laji;Selitys;"
                        "Saaja/Maksaja;Saajan tilinumero ja pankin BIC;Viite;Viesti;"
                        "Arkistointitunnus\r\n";

// One OP account event with the given texts in the columns read.
QByteArray opLine(const QByteArray &entryDate, const QByteArray &paymentDate,
                  const QByteArray &amount, const QByteArray &reference,
                  const QByteArray &archiveId = "20200115/5TOQ/123456",
                  const QByteArray &payer = "MEIK\xC4L\xC4INEN MATTI")
{
    // Fields in order: entry date, payment date, amount, two fixed type columns, payer,
    // counterparty account with BIC, reference, an empty message and the archive ID. An empty
    // archiveId keeps the column but leaves it blank, which the key tests use for payments without
    // one.
    return entryDate + ';' + paymentDate + ';' + amount + ";106;TILISIIRTO;" + payer + ';'
            + "FI12 3456 7890 1234 56 OKOYFIHH;" + reference + ";;" + archiveId + "\r\n";
}

QByteArray nordeaFile(const QByteArray &separator, const QStringList &header,
                      const QList<QStringList> &events, QTextCodec *codec)
{
    // Layout: an account number line, an empty line, the header, then one line per event. Fields
    // are joined with the separator and lines end in CR LF. The IBAN is written in groups of four,
    // and the reader announces it without blanks, as FI1234567890123456. The codec decides the
    // bytes, so the same rows can be written in Latin-1 or UTF-8.
    QStringList lines;
    lines << QStringLiteral("Tilinumero") + QString::fromLatin1(separator)
                    + QStringLiteral("FI12 3456 7890 1234 56")
          << QString() << header.join(QString::fromLatin1(separator));
    for (const QStringList &event : events)
        lines << event.join(QString::fromLatin1(separator));
    return codec->fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

} // namespace

// Each private slot is a test function. Each slot ending in _data fills the table that the slot of
// the same name fetches its rows from.
class tst_PaymentFileReader : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before every test function, and before every row of a data-driven one.
    void init();
    void recognition_data();
    void recognition();
    void accountStatement();
    void accountStatementFirstRecord_data();
    void accountStatementFirstRecord();
    void accountStatementSeveralAccounts();
    void referencePayments();
    void truncatedFile_data();
    void truncatedFile();
    void opExport();
    void csvFields_data();
    void csvFields();
    void csvAmount_data();
    void csvAmount();
    void nordeaExport_data();
    void nordeaExport();
    void camtFile_data();
    void camtFile();
    void unreadableFile();
    void contentKey_data();
    void contentKey();
    void paymentKeys_data();
    void paymentKeys();
    void carriageReturnInLine_data();
    void carriageReturnInLine();
    void randomDamage_data();
    void randomDamage();

private:
    // Reads the bytes as a payment file; the events go to m_recorder.
    bool read(const QByteArray &data, PaymentFileReader *reader,
              const QString &name = QStringLiteral("maksut.dat"));
    // Expected timestamps are built from this path, so it must name the file read() wrote.
    QString filePath(const QString &name = QStringLiteral("maksut.dat")) const
    {
        return m_directory.filePath(name);
    }

    // In memory where the system offers it: the damage test writes the file
    // thousands of times, and a busy disk would make that take seconds.
    QTemporaryDir m_directory{QDir(QStringLiteral("/dev/shm")).exists()
                                      ? QStringLiteral("/dev/shm/tst_paymentfilereader-XXXXXX")
                                      : QDir::tempPath() + QStringLiteral("/tst_paymentfilereader-XXXXXX")};
    // Shared by all tests. Its reader pointer is only replaced by the next read().
    Recorder m_recorder;
};

void tst_PaymentFileReader::init()
{
    // Stops the test at once if the temporary directory could not be made, before read() could
    // reach qFatal.
    QVERIFY(m_directory.isValid());
    // Only the lists are reset. The reader pointer is left for read() to replace.
    m_recorder.events.clear();
    m_recorder.archiveIds.clear();
    m_recorder.keys.clear();
}

bool tst_PaymentFileReader::read(const QByteArray &data, PaymentFileReader *reader,
                                 const QString &name)
{
    // The file is written, closed and opened again read-only. readFile then gets a readable device
    // at the start that holds exactly the given bytes. A write or open failure ends the whole run
    // through qFatal, because no result would mean anything without the file.
    QFile file(filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    file.close();
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(file.fileName()));
    // Must come before readFile, because the callbacks query the reader while it is still reading.
    m_recorder.reader = reader;
    return reader->readFile(file);
}

void tst_PaymentFileReader::recognition_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("events");

    // The error expected when no kind is recognised. Empty input, a line of plain text and a lone
    // quote all end here without any event.
    const QString unknown = QStringLiteral("Tuntematon tiedostomuoto");
    QTest::newRow("empty") << QByteArray() << unknown << QStringList();
    QTest::newRow("other text") << QByteArray("Hello\n") << unknown << QStringList();
    QTest::newRow("quote alone") << QByteArray("\"") << unknown << QStringList();

    IrpTransaction payment;
    // A batch record and one payment with no closing record are still accepted, and the account
    // arrives as a BBAN.
    QTest::newRow("short reference payments file")
            << lines({IrpBatch().line(), payment.line()}) << QString()
            << QStringList{"account |47912300012345", "payment 2020-01-15|2020-01-14|12345|12345"};

    // The kind is decided before the markup is looked for.
    IrpBatch batch;
    // The 14 characters of markup replace characters 60 to 73, so the record keeps its length: 60
    // + 14 = 74, which is where mid resumes.
    const QString batchWithXml = batch.line().left(60) + QStringLiteral("<?xml Document") +
            batch.line().mid(74);
    QTest::newRow("reference payments holding xml")
            << lines({batchWithXml, payment.line()}) << QString()
            << QStringList{"account |47912300012345", "payment 2020-01-15|2020-01-14|12345|12345"};

    // A UTF-8 byte-order mark comes before UTF-8 text. The file has no account line, so only a
    // payment is announced, and 12,50 becomes 1250.
    QTest::newRow("OP export after byte-order mark")
            << QByteArray("\xEF\xBB\xBF") + QTextCodec::codecForName("UTF-8")->fromUnicode(
                       QString::fromLatin1(opHeader) +
                       QString::fromLatin1(opLine("15.01.2020", "14.01.2020", "12,50", "12345")))
            << QString() << QStringList{"payment 2020-01-15|2020-01-14|1250|12345"};

    // Comma-separated and fully quoted, so the file starts with a quote. With no payment date
    // column the payment date is empty. RF18 1234 5 loses its RF prefix, check digits and blanks
    // and becomes 12345.
    QTest::newRow("Nordea export after quote")
            << QByteArray("\"Tilinumero\",\"FI12 3456 7890 1234 56\"\r\n\r\n"
                          "\"Kirjausp\xC3\xA4iv\xC3\xA4\",\"M\xC3\xA4\xC3\xA4r\xC3\xA4\",\"Viite\"\r\n"
                          "\"15.01.2020\",\"12,50\",\"RF18 1234 5\"\r\n")
            << QString()
            << QStringList{"account FI1234567890123456|", "payment 2020-01-15||1250|12345"};

    // Tab-separated Latin-1 without an account line: other text comes first and the header second.
    // The empty reference stays empty, and -3,00 becomes -300.
    QTest::newRow("Nordea export, Siirron")
            << QByteArray("Siirron tiedot\r\nKirjausp\xE4iv\xE4\tM\xE4\xE4r\xE4\tViite\r\n"
                          "15.01.2020\t-3,00\t\r\n")
            << QString() << QStringList{"payment 2020-01-15||-300|"};

    // No declaration, namespace, group header or notification time, yet the entry is still read.
    // Without an acceptance time the payment date is 2020-01-15.
    QTest::newRow("markup without declaration")
            << QByteArray("<Document><Ntfctn>") + camtAccount(QStringLiteral("FI2112345600000785")).toUtf8()
                       + camtEntry(QStringLiteral("5.00"), QStringLiteral("CRDT"),
                                   QStringLiteral("2020-01-15"), QString(), QStringLiteral("13"))
                                 .toUtf8()
                       + "</Ntfctn></Document>"
            << QString()
            << QStringList{"account FI2112345600000785|", "payment 2020-01-15|2020-01-15|500|13"};
}

void tst_PaymentFileReader::recognition()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    QFETCH(QStringList, events);

    PaymentFileReader reader(&m_recorder);
    // read returns true exactly when no error text is left. Every row checks this together with
    // the text itself.
    QCOMPARE(read(data, &reader), error.isEmpty());
    QCOMPARE(reader.lastError(), error);
    QCOMPARE(m_recorder.events, events);
}

void tst_PaymentFileReader::accountStatement()
{
    // A statement with a credit, a record of another type, a debit and two transactions that each
    // lack one date, closed by another record type. Only the credit and the debit are announced.
    // Records of other types are passed over, and a transaction with a zero date is dropped
    // without an error.
    EasTransaction debit;
    debit.sign = QStringLiteral("-");
    // With the minus sign, 990 cents become -990, and the cleared reference gives an empty field.
    debit.amount = QStringLiteral("000000000000000990");
    debit.referenceNumber = QString();
    EasTransaction noEntryDate;
    noEntryDate.entryDate = QStringLiteral("000000");
    EasTransaction noPaymentDate;
    noPaymentDate.paymentDate = QStringLiteral("000000");
    const QByteArray data = lines({EasStatement().line(), EasTransaction().line(),
                                   easOtherRecord(QStringLiteral("T11"), 60), debit.line(),
                                   noEntryDate.line(), noPaymentDate.line(),
                                   easOtherRecord(QStringLiteral("T40"), 50)});

    PaymentFileReader reader(&m_recorder);
    QVERIFY2(read(data, &reader), qPrintable(reader.lastError()));
    QCOMPARE(reader.lastError(), QString());
    QCOMPARE(m_recorder.events,
             QStringList({"account |12345600000785",
                          "payment 2020-01-15|2020-01-14|12345|12345",
                          "payment 2020-01-15|2020-01-14|-990|"}));
    // The timestamp is the path, a colon and a time to the minute taken from the statement, not
    // from the file's modification time.
    QCOMPARE(reader.timestamp(), filePath() + QStringLiteral(":2020-02-01T06:15"));
    // The account is known only as a BBAN, and iban() stays empty after the read.
    QCOMPARE(reader.bban(), QStringLiteral("12345600000785"));
    QCOMPARE(reader.iban(), QString());
}

void tst_PaymentFileReader::accountStatementFirstRecord_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("warning");

    const QString noStatement = QStringLiteral("Tiedostossa ei ole tiliotteen perustietuetta (T00)");
    EasStatement wrongVersion;
    wrongVersion.version = QStringLiteral("101");
    // A bad first record fails the whole file. The error names record 1, and the reason also goes
    // out as a warning, which the row expects through ignoreMessage.
    QTest::newRow("version") << lines({wrongVersion.line(), EasTransaction().line()})
                             << "Tiedoston tietue 1 on virheellinen: Invalid version number: 101"
                             << "Virhe tiedostossa: \"Invalid version number: 101\"";
    // Nine bytes of a statement record; the error quotes the length that was actually read.
    QTest::newRow("cut") << QByteArray("T00322100") << "Tiedoston tietue 1 on virheellinen: "
                                                       "Invalid length of the record: 9"
                         << "Virhe tiedostossa: \"Invalid length of the record: 9\"";
    // Recognised from its first bytes once the quote is dropped, but the
    // reader sees the quote: a record of another kind comes first.
    QTest::newRow("no basic record") << QByteArray("\"T0006\r\n") << noStatement << QString();
}

void tst_PaymentFileReader::accountStatementFirstRecord()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    QFETCH(QString, warning);

    // ignoreMessage is set only when a warning is due, because QtTest fails when an expected
    // message never comes.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    PaymentFileReader reader(&m_recorder);
    // A file whose first record is unusable must announce nothing.
    QVERIFY(!read(data, &reader));
    QCOMPARE(reader.lastError(), error);
    QCOMPARE(m_recorder.events, QStringList());
}

void tst_PaymentFileReader::accountStatementSeveralAccounts()
{
    // Records in order: statement 1, payment 2, the second account's statement 3, payment 4, the
    // same statement again 5, payment 6, the faulty statement 7, payment 8, the first account's
    // statement 9, payment 10.
    EasStatement second;
    second.accountNumber = QStringLiteral("80001500012345");
    EasStatement faulty;
    faulty.accountNumber = QStringLiteral("33333300033333");
    faulty.endingDate = QStringLiteral("20013X");
    EasTransaction other;
    other.amount = QStringLiteral("000000000000000700");
    other.referenceNumber = QStringLiteral("00000000000000001232");
    const QByteArray data = lines({EasStatement().line(), EasTransaction().line(), second.line(),
                                   other.line(), second.line(), other.line(), faulty.line(),
                                   EasTransaction().line(), EasStatement().line(),
                                   EasTransaction().line()});

    // Reading goes past the faulty record, yet read still fails because of it.
    QTest::ignoreMessage(QtWarningMsg, "Virhe tiedostossa: \"Invalid ending date: 20013X\"");
    PaymentFileReader reader(&m_recorder);
    QVERIFY(!read(data, &reader));
    // Records are counted from 1 over the whole file, so the faulty statement is number 7. The
    // repeated second statement brings no second account line. The first account is announced
    // again when its statement follows the faulty one.
    QCOMPARE(reader.lastError(),
             QStringLiteral("Tiedoston tietue 7 on virheellinen: Invalid ending date: 20013X"));
    // The payment after the faulty statement record belongs to an account
    // that could not be read: it is credited to none.
    QCOMPARE(m_recorder.events,
             QStringList({"account |12345600000785",
                          "payment 2020-01-15|2020-01-14|12345|12345",
                          "account |80001500012345", "payment 2020-01-15|2020-01-14|700|1232",
                          "payment 2020-01-15|2020-01-14|700|1232",
                          "account |12345600000785",
                          "payment 2020-01-15|2020-01-14|12345|12345"}));
}

void tst_PaymentFileReader::referencePayments()
{
    // Seven payments in one batch, four of them announced. No event comes from the zero reference,
    // the reversal with correction code 1 (logged at info level), the code 7 transaction or the
    // one with a zero payment date. The code 5 transaction is read with its own payment date,
    // 2020-01-13.
    IrpTransaction second;
    second.referenceNumber = QStringLiteral("00000000000000001232");
    second.amount = QStringLiteral("0000000700");
    IrpTransaction otherAccount;
    otherAccount.accountNumber = QStringLiteral("80001500012345");
    // Padded with blanks to fill its field. In this format the reference keeps its RF prefix and
    // its blanks.
    otherAccount.referenceNumber = QStringLiteral("RF18539007547034    ");
    IrpTransaction zeroReference;
    zeroReference.referenceNumber = QStringLiteral("00000000000000000000");
    IrpTransaction reversal;
    reversal.referenceNumber = QStringLiteral("00000000000000001232");
    reversal.correctionCode = QStringLiteral("1");
    IrpTransaction directDebit;
    directDebit.code = QStringLiteral("5");
    directDebit.paymentDate = QStringLiteral("200113");
    IrpTransaction seven;
    seven.code = QStringLiteral("7");
    IrpTransaction noPaymentDate;
    noPaymentDate.paymentDate = QStringLiteral("000000");
    // timestamp() reports the 06:00 of this second batch.
    IrpBatch laterBatch;
    laterBatch.creationTime = QStringLiteral("0600");
    const QByteArray data = lines({IrpBatch().line(), IrpTransaction().line(), second.line(),
                                   otherAccount.line(), zeroReference.line(), reversal.line(),
                                   directDebit.line(), seven.line(), noPaymentDate.line(),
                                   irpSumUp(6, 50000), laterBatch.line(), irpSumUp(0, 0)});

    // Matched by a regular expression because the message goes on after the reference.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Viitemaksun oikaisu ohitettu: \"1232\"")));
    PaymentFileReader reader(&m_recorder);
    QVERIFY2(read(data, &reader), qPrintable(reader.lastError()));
    // The account line appears again whenever a payment's account differs from the one before it,
    // as with the code 5 payment after the other account.
    QCOMPARE(m_recorder.events,
             QStringList({"account |47912300012345",
                          "payment 2020-01-15|2020-01-14|12345|12345",
                          "payment 2020-01-15|2020-01-14|700|1232",
                          "account |80001500012345",
                          "payment 2020-01-15|2020-01-14|12345|RF18539007547034    ",
                          "account |47912300012345",
                          "payment 2020-01-15|2020-01-13|12345|12345"}));
    QCOMPARE(reader.timestamp(), filePath() + QStringLiteral(":2020-01-16T06:00"));
}

void tst_PaymentFileReader::truncatedFile_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("events");

    EasTransaction second;
    second.referenceNumber = QStringLiteral("00000000000000001232");
    // Cutting 60 bytes off the end leaves the third record short. The two records before it are
    // still announced, and the error quotes the length left.
    QByteArray statement = lines({EasStatement().line(), EasTransaction().line(), second.line()});
    statement.chop(60);
    QTest::newRow("account statement")
            << statement << "Tiedoston tietue 3 on virheellinen: Invalid length of the record: 130"
            << QStringList{"account |12345600000785", "payment 2020-01-15|2020-01-14|12345|12345"};

    IrpTransaction payment;
    QByteArray payments = lines({IrpBatch().line(), payment.line(), payment.line()});
    // Five bytes come off the last payment record, and its remaining length appears in the error.
    payments.chop(5);
    QTest::newRow("reference payments")
            << payments << "Tiedoston tietue 3 on virheellinen: Invalid length of the record: 87"
            << QStringList{"account |47912300012345", "payment 2020-01-15|2020-01-14|12345|12345"};

    QByteArray notification =
            camt(camtAccount(QStringLiteral("FI2112345600000785"))
                 + camtEntry(QStringLiteral("10.00"), QStringLiteral("CRDT"),
                             QStringLiteral("2020-01-15"), QString(), QStringLiteral("12345"))
                 + camtEntry(QStringLiteral("20.00"), QStringLiteral("CRDT"),
                             QStringLiteral("2020-01-15"), QString(), QStringLiteral("1232")));
    // Cut inside the reference of the second entry.
    notification.truncate(notification.indexOf("1232") + 2);
    QTest::newRow("ISO 20022")
            << notification << "Virhe XML-tiedoston rivillä 8: Premature end of document."
            << QStringList{"account FI2112345600000785|",
                           "payment 2020-01-15|2020-01-15|1000|12345"};

    // A quote left open in one field is damage to its line only: the
    // payments after it are still read.
    QTest::newRow("OP export, quote left open")
            << opHeader + opLine("15.01.2020", "14.01.2020", "1,00", "12345")
                       + opLine("16.01.2020", "15.01.2020", "2,00", "\"1232")
                       + opLine("17.01.2020", "16.01.2020", "3,00", "\"12345\"")
            << "Tiedoston rivillä 3 on virheellinen tapahtuma: Unbalanced quote"
            << QStringList{"payment 2020-01-15|2020-01-14|100|12345",
                           "payment 2020-01-17|2020-01-16|300|12345"};
    const QStringList header{"Kirjauspäivä", "Maksupäivä", "Määrä", "Saaja/Maksaja", "Viite"};
    QTest::newRow("Nordea export, quote left open")
            << nordeaFile(",", header,
                          {{"15.01.2020", "14.01.2020", "\"1,00\"", "\"Meikäläinen", "12345"},
                           {"16.01.2020", "15.01.2020", "\"2,00\"", "\"Kauppa, Oy\"", "1232"},
                           {"17.01.2020", "16.01.2020", "\"3,00\"", "\"Kauppa \"\"A\"\"\"", "12345"}},
                          QTextCodec::codecForName("UTF-8"))
            << "Tiedoston rivillä 4 on virheellinen tapahtuma: Unbalanced quote"
            << QStringList{"account FI1234567890123456|", "payment 2020-01-16|2020-01-15|200|1232",
                           "payment 2020-01-17|2020-01-16|300|12345"};
}

void tst_PaymentFileReader::truncatedFile()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    QFETCH(QStringList, events);

    // Silences the reader's warning category for the damaged files. The empty rule set afterwards
    // drops the rule again, so later ignoreMessage expectations still see warnings.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.ui.warning=false"));
    PaymentFileReader reader(&m_recorder);
    const bool ok = read(data, &reader);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(!ok);
    QCOMPARE(reader.lastError(), error);
    QCOMPARE(m_recorder.events, events);
}

void tst_PaymentFileReader::opExport()
{
    // Lines after the header: a valid payment, a grouped amount that is rejected, an empty line, a
    // debit without a reference, five cents with a zero-padded grouped reference, and a line of
    // bare separators. Neither the empty line nor the separator line gives an event. The error
    // names the rejected line as record 3, with the header counted as 1.
    const QByteArray data = opHeader + opLine("15.01.2020", "14.01.2020", "12,50", "RF18 1234 5")
            + opLine("16.01.2020", "15.01.2020", "1 250,00", "12345") + "\r\n"
            + opLine("16.01.2020", "15.01.2020", "-4,00", "")
            + opLine("17.01.2020", "16.01.2020", "0,05", "0001234 5") + ";;;;\r\n";

    QTest::ignoreMessage(QtWarningMsg, "Virhe tiedostossa: \"Invalid amount: 1 250,00\"");
    PaymentFileReader reader(&m_recorder);
    QVERIFY(!read(data, &reader));
    QCOMPARE(reader.lastError(),
             QStringLiteral("Tiedoston tietue 3 on virheellinen: Invalid amount: 1 250,00"));
    QCOMPARE(m_recorder.events,
             QStringList({"payment 2020-01-15|2020-01-14|1250|12345",
                          "payment 2020-01-16|2020-01-15|-400|",
                          "payment 2020-01-17|2020-01-16|5|12345"}));
    QCOMPARE(reader.iban(), QString());
    QCOMPARE(reader.bban(), QString());
    // With no time in the file, the timestamp takes the file's modification time, to the minute.
    const QDateTime modified = QFileInfo(filePath()).lastModified();
    QCOMPARE(reader.timestamp(),
             filePath() + QLatin1Char(':') + modified.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm")));
}

void tst_PaymentFileReader::csvFields_data()
{
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("reference");
    QTest::addColumn<QDate>("expectedDate");
    QTest::addColumn<QString>("expectedReference");

    // Both date columns get the same text. Accepted dates are day.month.year or year.month.day
    // with dots, possibly followed by a time. An ISO date, an impossible day or a leading blank
    // gives a null date, but the payment is still announced.
    const QDate date(2020, 1, 15);
    QTest::newRow("d.M.yyyy") << QByteArray("15.1.2020") << QByteArray("12345") << date << "12345";
    QTest::newRow("yyyy.MM.dd") << QByteArray("2020.01.15") << QByteArray("") << date << "";
    QTest::newRow("time after date") << QByteArray("15.01.2020 10:00") << QByteArray("00012345")
                                     << date << "12345";
    QTest::newRow("ISO date") << QByteArray("2020-01-15") << QByteArray("1232") << QDate() << "1232";
    QTest::newRow("no calendar day") << QByteArray("31.02.2020") << QByteArray("1232") << QDate()
                                     << "1232";
    QTest::newRow("blank before date") << QByteArray(" 15.1.2020") << QByteArray("1232") << QDate()
                                       << "1232";
    // References lose blanks and leading zeros, and RF forms also lose the prefix and two check
    // digits: RF18 1234 5 gives 12345 and RF021234561 gives 1234561. RF12 has nothing after its
    // check digits, so only the prefix goes. A reference of zeros becomes empty.
    QTest::newRow("RF grouped") << QByteArray("15.1.2020") << QByteArray("RF18 1234 5") << date
                                << "12345";
    QTest::newRow("RF machine form") << QByteArray("15.1.2020") << QByteArray("RF021234561")
                                     << date << "1234561";
    QTest::newRow("RF too short to skip") << QByteArray("15.1.2020") << QByteArray("RF12")
                                          << date << "12";
    QTest::newRow("national grouped") << QByteArray("15.1.2020") << QByteArray("0001234 5") << date
                                      << "12345";
    QTest::newRow("only zeros") << QByteArray("15.1.2020") << QByteArray("0000") << date << "";
}

void tst_PaymentFileReader::csvFields()
{
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, reference);
    QFETCH(QDate, expectedDate);
    QFETCH(QString, expectedReference);

    // The values are read after readFile returns, so the reader must still hold the last payment's
    // fields then.
    PaymentFileReader reader(&m_recorder);
    QVERIFY2(read(opHeader + opLine(date, date, "1,00", reference), &reader),
             qPrintable(reader.lastError()));
    QCOMPARE(m_recorder.events.size(), 1);
    QCOMPARE(reader.entryDate(), expectedDate);
    QCOMPARE(reader.paymentDate(), expectedDate);
    QCOMPARE(reader.referenceNumber(), expectedReference);
}

void tst_PaymentFileReader::csvAmount_data()
{
    QTest::addColumn<QByteArray>("amount");
    QTest::addColumn<int>("cents");
    QTest::addColumn<bool>("valid");

    // Amounts become integer cents. A comma or point separator, a leading sign, blanks around the
    // number and zeros past the cents are accepted. 21474836,47 is 2147483647 cents, the largest
    // 32-bit int, and one cent more is rejected. Grouping, digits past the cents, two separators,
    // letters and an empty field are rejected too.
    QTest::newRow("comma") << QByteArray("12,50") << 1250 << true;
    QTest::newRow("point") << QByteArray("12.5") << 1250 << true;
    QTest::newRow("negative") << QByteArray("-12,50") << -1250 << true;
    QTest::newRow("plus") << QByteArray("+150,00") << 15000 << true;
    QTest::newRow("whole") << QByteArray("7") << 700 << true;
    QTest::newRow("blanks around") << QByteArray(" 7,10 ") << 710 << true;
    QTest::newRow("zeros past cents") << QByteArray("12,500") << 1250 << true;
    QTest::newRow("largest") << QByteArray("21474836,47") << 2147483647 << true;
    QTest::newRow("digits past cents") << QByteArray("12,345") << 0 << false;
    QTest::newRow("grouped") << QByteArray("1 000,00") << 0 << false;
    QTest::newRow("sign after separator") << QByteArray("12,-5") << 0 << false;
    QTest::newRow("two separators") << QByteArray("1.000,00") << 0 << false;
    QTest::newRow("empty") << QByteArray("") << 0 << false;
    QTest::newRow("letters") << QByteArray("12,5O") << 0 << false;
    QTest::newRow("past 32 bits") << QByteArray("21474836,48") << 0 << false;
    QTest::newRow("far past 32 bits") << QByteArray("99999999999,00") << 0 << false;
}

void tst_PaymentFileReader::csvAmount()
{
    QFETCH(QByteArray, amount);
    QFETCH(int, cents);
    QFETCH(bool, valid);

    // A second line follows, so each row also checks that a rejected line does not stop the
    // reading.
    const QByteArray data = opHeader + opLine("15.01.2020", "15.01.2020", amount, "1232")
            + opLine("16.01.2020", "16.01.2020", "1,00", "12345");
    if (!valid) {
        // The amounts are ASCII, so decoding them as Latin-1 gives the same text the warning
        // quotes.
        const QString text = QTextCodec::codecForName("ISO-8859-1")->toUnicode(amount);
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Virhe tiedostossa: \"Invalid amount: %1\"")
                                                .arg(text)));
    }
    PaymentFileReader reader(&m_recorder);
    QCOMPARE(read(data, &reader), valid);
    QStringList expected;
    if (valid)
        expected << QStringLiteral("payment 2020-01-15|2020-01-15|%1|1232").arg(cents);
    else
        QVERIFY(reader.lastError().startsWith(QLatin1String("Tiedoston tietue 2 on virheellinen")));
    // The record after a rejected one is still read.
    expected << QStringLiteral("payment 2020-01-16|2020-01-16|100|12345");
    QCOMPARE(m_recorder.events, expected);
}

void tst_PaymentFileReader::nordeaExport_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("events");

    // The same header and two events, written in several forms. The second event has no payment
    // date and no reference, so its payment date prints empty.
    QTextCodec *latin1 = QTextCodec::codecForName("ISO-8859-1");
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    const QStringList header{"Kirjauspäivä", "Arvopäivä", "Maksupäivä", "Määrä", "Saaja/Maksaja",
                             "Viite", "Viesti"};
    const QList<QStringList> events{
            {"15.01.2020", "15.01.2020", "14.01.2020", "12,50", "Meikäläinen", "RF18 1234 5", "x"},
            {"16.01.2020", "16.01.2020", "", "-3,00", "Kauppa", "", ""}};
    const QStringList expected{"account FI1234567890123456|",
                               "payment 2020-01-15|2020-01-14|1250|12345",
                               "payment 2020-01-16||-300|"};
    // Latin-1 and UTF-8 bytes of the same rows give the same events, so the reader works out the
    // encoding itself.
    QTest::newRow("tabs, ISO-8859-1") << nordeaFile("\t", header, events, latin1) << true
                                      << expected;
    QTest::newRow("tabs, UTF-8") << nordeaFile("\t", header, events, utf8) << true << expected;

    QList<QStringList> quoted;
    for (const QStringList &event : events) {
        QStringList fields;
        for (const QString &field : event)
            fields << QLatin1Char('"') + field + QLatin1Char('"');
        quoted << fields;
    }
    // Every field is quoted, and commas separate them.
    QTest::newRow("commas, quoted") << nordeaFile(",", header, quoted, utf8) << true << expected;

    // Dropping the third column leaves one date column after the entry date, and that column gives
    // the payment date: 15.01 and 16.01, where the other rows show 14.01 and an empty date.
    QStringList valueDateOnly = header;
    valueDateOnly.removeAt(2);
    QList<QStringList> valueDateEvents = events;
    valueDateEvents[0].removeAt(2);
    valueDateEvents[1].removeAt(2);
    QTest::newRow("value date only")
            << nordeaFile("\t", valueDateOnly, valueDateEvents, latin1) << true
            << QStringList{"account FI1234567890123456|", "payment 2020-01-15|2020-01-15|1250|12345",
                           "payment 2020-01-16|2020-01-16|-300|"};

    // In both column orders the date column further right gives the payment date. An empty value
    // there leaves the date empty, as the unswapped second event shows.
    QStringList paymentDateLeft = header;
    paymentDateLeft.swapItemsAt(1, 2);
    QList<QStringList> paymentDateLeftEvents = events;
    paymentDateLeftEvents[0].swapItemsAt(1, 2);
    paymentDateLeftEvents[1].swapItemsAt(1, 2);
    QTest::newRow("date further right wins")
            << nordeaFile("\t", paymentDateLeft, paymentDateLeftEvents, latin1) << true
            << QStringList{"account FI1234567890123456|", "payment 2020-01-15|2020-01-15|1250|12345",
                           "payment 2020-01-16|2020-01-16|-300|"};

    // A column under another header name is not taken as the reference, so both references come
    // out empty.
    QStringList noReference = header;
    noReference[5] = QStringLiteral("Viitenumero");
    QTest::newRow("no reference column")
            << nordeaFile("\t", noReference, events, latin1) << true
            << QStringList{"account FI1234567890123456|", "payment 2020-01-15|2020-01-14|1250|",
                           "payment 2020-01-16||-300|"};

    // Without a header row the read fails, but the account line before it has already been
    // announced.
    QTest::newRow("no header") << QByteArray("Tilinumero\tFI12 3456 7890 1234 56\r\n\r\n") << false
                               << QStringList{"account FI1234567890123456|"};
}

void tst_PaymentFileReader::nordeaExport()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(QStringList, events);

    PaymentFileReader reader(&m_recorder);
    QCOMPARE(read(data, &reader), ok);
    // An error text is present exactly when read fails.
    QCOMPARE(reader.lastError().isEmpty(), ok);
    if (!ok)
        QCOMPARE(reader.lastError(),
                 QStringLiteral("Tiedostosta puuttuu tilitapahtumien otsikkorivi"));
    QCOMPARE(m_recorder.events, events);
    if (ok)
        QVERIFY(reader.timestamp().startsWith(filePath() + QLatin1Char(':')));
}

void tst_PaymentFileReader::camtFile_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("events");

    const QString account = camtAccount(QStringLiteral("FI2112345600000785"));
    const QString accountEvent = QStringLiteral("account FI2112345600000785|");
    const QString crdt = QStringLiteral("CRDT");
    const QString booked = QStringLiteral("2020-01-15");

    // The acceptance time gives the first payment date, 2020-01-14; the second entry has none and
    // gets 2020-01-15. 150.00 and 7.5 become 15000 and 750 cents, and the RF reference is kept
    // whole.
    QTest::newRow("account and two entries")
            << camt(account
                    + camtEntry(QStringLiteral("150.00"), crdt, booked,
                                QStringLiteral("2020-01-14T10:11:12"), QStringLiteral("12345"))
                    + camtEntry(QStringLiteral("7.5"), crdt, booked, QString(),
                                QStringLiteral("RF18539007547034")))
            << QString()
            << QStringList{accountEvent, "payment 2020-01-15|2020-01-14|15000|12345",
                           "payment 2020-01-15|2020-01-15|750|RF18539007547034"};

    // Only the last entry is announced. Entries with a zero amount, with no amount, or with
    // neither a booking date nor an acceptance time are passed over without an error. The last one
    // has no booking date, so its entry date prints empty, while its acceptance time gives the
    // payment date.
    QTest::newRow("zero amount, no dates, no amount")
            << camt(account
                    + camtEntry(QStringLiteral("0.00"), crdt, booked, QString(),
                                QStringLiteral("12345"))
                    + camtEntry(QStringLiteral("1.00"), crdt, QString(), QString(),
                                QStringLiteral("12345"))
                    + camtEntry(QString(), crdt, booked, QString(), QStringLiteral("12345"))
                    + camtEntry(QStringLiteral("2.00"), crdt, QString(),
                                QStringLiteral("2020-01-14T00:00:00"), QString()))
            << QString()
            << QStringList{accountEvent, "payment |2020-01-14|200|"};

    // A debit entry is skipped, not reported as an error.
    QTest::newRow("debit entry")
            << camt(account
                    + camtEntry(QStringLiteral("40.00"), QStringLiteral("DBIT"), booked,
                                QString(), QStringLiteral("12345"))
                    + camtEntry(QStringLiteral("50.00"), crdt, booked, QString(),
                                QStringLiteral("1232")))
            << QString() << QStringList{accountEvent, "payment 2020-01-15|2020-01-15|5000|1232"};

    // Four transactions of a 55.00 credit entry, which net to it as 10 + 20 - 5 + 30. A
    // transaction without its own indicator counts as a credit, and the DBIT one is skipped. Each
    // transaction, not the entry, is announced, with its own amount, reference and acceptance
    // time.
    const QString batch = QStringLiteral("<Btch><NbOfTxs>4</NbOfTxs></Btch>")
            + camtTransaction(QStringLiteral("10.00"), QString(), QStringLiteral("12345"),
                              QStringLiteral("2020-01-13T08:00:00"))
            + camtTransaction(QStringLiteral("20.00"), crdt, QStringLiteral("1232"), QString())
            + camtTransaction(QStringLiteral("5.00"), QStringLiteral("DBIT"),
                              QStringLiteral("1245"), QString())
            + camtTransaction(QStringLiteral("30.00"), QString(), QString(), QString());
    QTest::newRow("batched entry")
            << camt(account
                    + camtEntry(QStringLiteral("55.00"), crdt, booked, QString(), QString(), batch))
            << QString()
            << QStringList{accountEvent, "payment 2020-01-15|2020-01-13|1000|12345",
                           "payment 2020-01-15|2020-01-15|2000|1232",
                           "payment 2020-01-15|2020-01-15|3000|"};

    // With a single transaction and no transaction amount, the entry's 15.00 is used.
    const QString single = camtTransaction(QString(), QString(), QStringLiteral("12345"), QString());
    QTest::newRow("single transaction takes the entry's amount")
            << camt(account + camtEntry(QStringLiteral("15.00"), crdt, booked, QString(),
                                        QString(), single))
            << QString() << QStringList{accountEvent, "payment 2020-01-15|2020-01-15|1500|12345"};

    const QString unpriced = camtTransaction(QStringLiteral("10.00"), QString(),
                                             QStringLiteral("12345"), QString())
            + camtTransaction(QString(), QString(), QStringLiteral("1232"), QString());
    QTest::newRow("batched transaction without amount")
            << camt(account + camtEntry(QStringLiteral("25.00"), crdt, booked, QString(),
                                        QString(), unpriced))
            << "Tiedoston rivillä 7 on virheellinen tapahtuma: "
               "Missing amount of a batched transaction"
            << QStringList{accountEvent, "payment 2020-01-15|2020-01-15|1000|12345"};

    // Charges carry an Amt element of their own. The expected 1500 shows that only the entry's own
    // amount is read.
    QString charged = camtEntry(QStringLiteral("15.00"), crdt, booked, QString(),
                                QStringLiteral("12345"));
    charged.replace(QStringLiteral("<NtryDtls>"),
                    QStringLiteral("<Chrgs><Amt Ccy=\"EUR\">0.35</Amt></Chrgs><NtryDtls>"));
    QTest::newRow("charges are no amount")
            << camt(account + charged) << QString()
            << QStringList{accountEvent, "payment 2020-01-15|2020-01-15|1500|12345"};

    QTest::newRow("malformed amount")
            << camt(account
                    + camtEntry(QStringLiteral("1,500.00"), crdt, booked, QString(),
                                QStringLiteral("12345"))
                    + camtEntry(QStringLiteral("3.00"), crdt, booked, QString(),
                                QStringLiteral("1232")))
            << "Tiedoston rivillä 7 on virheellinen tapahtuma: Invalid amount: 1,500.00"
            << QStringList{accountEvent, "payment 2020-01-15|2020-01-15|300|1232"};

    // An entry nested inside the account element is not read as an entry.
    QTest::newRow("entry inside account is not read")
            << camt(QStringLiteral("<Acct><Id><IBAN>FI2112345600000785</IBAN></Id>")
                    + camtEntry(QStringLiteral("1.00"), crdt, booked, QString(),
                                QStringLiteral("1232"))
                    + QStringLiteral("</Acct>"))
            << QString() << QStringList{accountEvent};

    // Lower-case element names inside the wrapper are still recognised, even without currency
    // attributes.
    QTest::newRow("names in other case")
            << camt(QStringLiteral("<acct><id><iban>FI2112345600000785</iban></id></acct>"
                                   "<ntry><amt>2.00</amt><cdtdbtind>CRDT</cdtdbtind>"
                                   "<bookgdt><dt>2020-01-15</dt></bookgdt>"
                                   "<ntrydtls><txdtls><rmtinf><strd><cdtrrefinf><ref>1232</ref>"
                                   "</cdtrrefinf></strd></rmtinf></txdtls></ntrydtls></ntry>"))
            << QString() << QStringList{accountEvent, "payment 2020-01-15|2020-01-15|200|1232"};

    // The second account line comes between the two payments, so each payment follows its own
    // account.
    QTest::newRow("two accounts")
            << camt(account
                    + camtEntry(QStringLiteral("1.00"), crdt, booked, QString(),
                                QStringLiteral("1232"))
                    + camtAccount(QStringLiteral("FI5780001500012345"))
                    + camtEntry(QStringLiteral("2.00"), crdt, booked, QString(),
                                QStringLiteral("12345")))
            << QString()
            << QStringList{accountEvent, "payment 2020-01-15|2020-01-15|100|1232",
                           "account FI5780001500012345|", "payment 2020-01-15|2020-01-15|200|12345"};
}

void tst_PaymentFileReader::camtFile()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    QFETCH(QStringList, events);

    // The warning category is silenced here as in truncatedFile.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.ui.warning=false"));
    PaymentFileReader reader(&m_recorder);
    const bool ok = read(data, &reader);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(reader.lastError(), error);
    QCOMPARE(ok, error.isEmpty());
    QCOMPARE(m_recorder.events, events);
    // The creation time of the notification replaces that of the message.
    QCOMPARE(reader.timestamp(), filePath() + QStringLiteral(":2020-01-16T05:30:00"));
}

void tst_PaymentFileReader::unreadableFile()
{
    // A QFile that was never opened fails at once with an error text.
    PaymentFileReader reader(&m_recorder);
    QFile closed(filePath());
    QVERIFY(!reader.readFile(closed));
    QCOMPARE(reader.lastError(), QStringLiteral("Tiedosto ei ole avoinna luettavaksi"));

    // Reading a process's own memory from offset 0 fails with an I/O error
    // on Linux: a failure of the device, not the end of the file.
    QFile memory(QStringLiteral("/proc/self/mem"));
    // Opening succeeds; only reading from it fails.
    QVERIFY2(memory.open(QIODevice::ReadOnly), qPrintable(memory.errorString()));
    QVERIFY(!reader.readFile(memory));
    // The prefix is 33 characters long, so the size check below asks for at least two characters
    // of further text after it.
    QVERIFY2(reader.lastError().startsWith(QStringLiteral("Tiedoston lukeminen epäonnistui. ")),
             qPrintable(reader.lastError()));
    QVERIFY(reader.lastError().size() > 34);
    // Neither failure may announce anything.
    QCOMPARE(m_recorder.events, QStringList());
}

namespace {

// The file as another system or an editor passes it on: line feeds alone.
QByteArray lineFeeds(QByteArray data)
{
    // Every CR LF pair becomes LF; a CR or LF standing alone is left as it is.
    return data.replace("\r\n", "\n");
}

QByteArray withoutLastLineEnd(QByteArray data)
{
    // Strips every trailing CR and LF, however many there are, so blank lines at the end go as
    // well.
    while (data.endsWith('\n') || data.endsWith('\r'))
        data.chop(1);
    return data;
}

} // namespace

void tst_PaymentFileReader::contentKey_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("same");

    // Pairs of files, with whether their keys should match. Copies that differ only in line ends,
    // in the last line end or in a blank line at the end keep the key. A different creation time,
    // amount or account, or an extra payment, changes it.
    IrpTransaction otherAmount;
    otherAmount.amount = QStringLiteral("0000012346");
    IrpTransaction otherAccount;
    otherAccount.accountNumber = QStringLiteral("80001500012345");
    IrpBatch laterBatch;
    laterBatch.creationTime = QStringLiteral("0531");
    const QStringList irpRecords{IrpBatch().line(), IrpTransaction().line(), irpSumUp(1, 12345)};
    const QByteArray irp = lines(irpRecords);
    QTest::newRow("reference payments, line feeds") << irp << lineFeeds(irp) << true;
    QTest::newRow("reference payments, no last line end") << irp << withoutLastLineEnd(irp) << true;
    QTest::newRow("reference payments, line feeds, no last line end")
            << irp << withoutLastLineEnd(lineFeeds(irp)) << true;
    QTest::newRow("reference payments, blank line at the end") << irp << irp + "\r\n" << true;
    QTest::newRow("reference payments, other creation time")
            << irp << lines({laterBatch.line(), IrpTransaction().line(), irpSumUp(1, 12345)}) << false;
    // The closing record is adjusted along with the payment.
    QTest::newRow("reference payments, other amount")
            << irp << lines({IrpBatch().line(), otherAmount.line(), irpSumUp(1, 12346)}) << false;
    QTest::newRow("reference payments, other account")
            << irp << lines({IrpBatch().line(), otherAccount.line(), irpSumUp(1, 12345)}) << false;
    QTest::newRow("reference payments, a payment more")
            << irp
            << lines({IrpBatch().line(), IrpTransaction().line(), IrpTransaction().line(),
                      irpSumUp(2, 24690)})
            << false;

    EasStatement laterStatement;
    laterStatement.creationTime = QStringLiteral("0616");
    const QByteArray eas = lines({EasStatement().line(), EasTransaction().line()});
    QTest::newRow("account statement, line feeds") << eas << lineFeeds(eas) << true;
    QTest::newRow("account statement, other creation time")
            << eas << lines({laterStatement.line(), EasTransaction().line()}) << false;

    const QByteArray op = QByteArray(opHeader) + opLine("15.01.2020", "15.01.2020", "30,00", "12345");
    // Line ends become LF and the final one is dropped, yet the key stays the same.
    QTest::newRow("OP export, line feeds") << op << withoutLastLineEnd(lineFeeds(op)) << true;
    QTest::newRow("OP export, other amount")
            << op << QByteArray(opHeader) + opLine("15.01.2020", "15.01.2020", "30,01", "12345")
            << false;

    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    const QStringList header{"Kirjauspäivä", "Arvopäivä", "Maksupäivä", "Määrä", "Saaja/Maksaja",
                             "Viite", "Viesti"};
    const QList<QStringList> events{
            {"15.01.2020", "15.01.2020", "14.01.2020", "12,50", "Meikäläinen", "RF18 1234 5", "x"}};
    // The separator literal holds a tab character.
    const QByteArray nordea = nordeaFile("	", header, events, utf8);
    QTest::newRow("Nordea export, line feeds") << nordea << lineFeeds(nordea) << true;
    QByteArray otherIban = nordea;
    // One digit of the account number changes, which must change the key.
    otherIban.replace("FI12 3456 7890 1234 56", "FI12 3456 7890 1234 57");
    QTest::newRow("Nordea export, other account") << nordea << otherIban << false;

    const QByteArray xml = camt(camtAccount(QStringLiteral("FI2112345600000785"))
                                + camtEntry(QStringLiteral("30.00"), QStringLiteral("CRDT"),
                                            QStringLiteral("2020-01-15"), QString(),
                                            QStringLiteral("12345")));
    QByteArray crlf = xml;
    // Here carriage returns are added rather than removed: LF becomes CR LF.
    crlf.replace("\n", "\r\n");
    QTest::newRow("ISO 20022, carriage returns") << xml << crlf << true;
    QByteArray laterXml = xml;
    // Only the notification's creation time moves, by a minute, and the key changes with it.
    laterXml.replace("2020-01-16T05:30:00", "2020-01-16T05:31:00");
    QTest::newRow("ISO 20022, other creation time") << xml << laterXml << false;
}

// A file is told by what it says, whatever its name, its line ends or a
// line end after its last record: a copy made through another system or an
// editor gives the key of the original, a file that says anything else
// another key.
void tst_PaymentFileReader::contentKey()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, same);

    // One reader reads both files, so contentKey() reflects the most recent read.
    PaymentFileReader reader(&m_recorder);
    QVERIFY2(read(first, &reader), qPrintable(reader.lastError()));
    const QString firstKey = reader.contentKey();
    // The key is 64 characters long for every kind of file.
    QCOMPARE(firstKey.size(), 64);
    const QStringList firstEvents = m_recorder.events;
    m_recorder.events.clear();
    // The copy gets another file name and extension; the name must enter neither the key nor the
    // events.
    QVERIFY2(read(second, &reader, QStringLiteral("maksut(1).txt")), qPrintable(reader.lastError()));
    QCOMPARE(reader.contentKey() == firstKey, same);
    if (same)
        QCOMPARE(m_recorder.events, firstEvents);

    // A file of no known kind has no key.
    QVERIFY(!read("Hei maailma\n", &reader));
    // A read that recognises no kind clears the previous read's key instead of keeping it.
    QCOMPARE(reader.contentKey(), QString());
}

void tst_PaymentFileReader::paymentKeys_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QStringList>("archiveIds"); // of the payments of the first file
    // For each payment of the second file, the position of the payment of
    // the first file that has its key; -1 for none.
    QTest::addColumn<QList<int>>("sameAs");

    // The archive ID that the default transaction record carries, as the recorded list shows.
    const QString irpArchiveId = QStringLiteral("2001155LAKU00012");
    // Two batches a minute apart, standing for one file downloaded twice.
    IrpBatch noon;
    noon.creationTime = QStringLiteral("1200");
    IrpBatch minuteLater;
    minuteLater.creationTime = QStringLiteral("1201");
    IrpTransaction payment;
    payment.accountNumber = QStringLiteral("12345600000785");
    IrpTransaction otherArchiveId = payment;
    otherArchiveId.filingCode = QStringLiteral("2001155LAKU00099");
    IrpTransaction otherAccount = payment;
    otherAccount.accountNumber = QStringLiteral("80001500012345");
    IrpTransaction noArchiveId = payment;
    noArchiveId.filingCode = QString();
    IrpTransaction noArchiveIdOtherAmount = noArchiveId;
    noArchiveIdOtherAmount.amount = QStringLiteral("0000012346");
    // Builds a batch record, its payments and a closing record given the payment count and 0.
    const auto irp = [](const IrpBatch &batch, const QList<IrpTransaction> &payments) {
        QStringList records{batch.line()};
        for (const IrpTransaction &t : payments)
            records << t.line();
        return lines(records + QStringList{irpSumUp(payments.size(), 0)});
    };
    // The same archive ID and account in a file created a minute later give the same key.
    QTest::newRow("reference payments, downloaded again a minute later")
            << irp(noon, {payment}) << irp(minuteLater, {payment}) << QStringList{irpArchiveId}
            << QList<int>{0};
    // Only the archive ID differs, and the key differs with it, so the key follows the archive ID
    // rather than the amount, dates or reference.
    QTest::newRow("reference payments, another archive ID of the same values")
            << irp(noon, {payment}) << irp(noon, {otherArchiveId}) << QStringList{irpArchiveId}
            << QList<int>{-1};
    // The same archive ID on another account gives another key.
    QTest::newRow("reference payments, the archive ID on another account")
            << irp(noon, {payment}) << irp(noon, {otherAccount}) << QStringList{irpArchiveId}
            << QList<int>{-1};
    // Without archive IDs, the second file's first payment differs only by a cent and matches
    // nothing. The unchanged payment matches the first file's.
    QTest::newRow("reference payments without archive ID")
            << irp(noon, {noArchiveId}) << irp(minuteLater, {noArchiveIdOtherAmount, noArchiveId})
            << QStringList{QString()} << QList<int>{-1, 0};
    // Without an archive ID every value of the payment tells it: another
    // customer paying the same sum on the same day has another reference.
    IrpTransaction noArchiveIdOtherReference = noArchiveId;
    noArchiveIdOtherReference.referenceNumber = QStringLiteral("00000000000000001232");
    IrpTransaction noArchiveIdOtherPaymentDate = noArchiveId;
    noArchiveIdOtherPaymentDate.paymentDate = QStringLiteral("200113");
    IrpTransaction noArchiveIdOtherEntryDate = noArchiveId;
    noArchiveIdOtherEntryDate.entryDate = QStringLiteral("200116");
    IrpTransaction noArchiveIdOtherAccount = noArchiveId;
    noArchiveIdOtherAccount.accountNumber = QStringLiteral("80001500012345");
    QTest::newRow("reference payments without archive ID, another reference")
            << irp(noon, {noArchiveId}) << irp(minuteLater, {noArchiveIdOtherReference, noArchiveId})
            << QStringList{QString()} << QList<int>{-1, 0};
    QTest::newRow("reference payments without archive ID, another payment date")
            << irp(noon, {noArchiveId}) << irp(minuteLater, {noArchiveIdOtherPaymentDate, noArchiveId})
            << QStringList{QString()} << QList<int>{-1, 0};
    QTest::newRow("reference payments without archive ID, another entry date")
            << irp(noon, {noArchiveId}) << irp(minuteLater, {noArchiveIdOtherEntryDate, noArchiveId})
            << QStringList{QString()} << QList<int>{-1, 0};
    QTest::newRow("reference payments without archive ID, another account")
            << irp(noon, {noArchiveId}) << irp(minuteLater, {noArchiveIdOtherAccount, noArchiveId})
            << QStringList{QString()} << QList<int>{-1, 0};

    // The next statement repeats the transaction after a new one. The repeat matches by its
    // archive ID although the statement number and creation time differ.
    EasStatement laterStatement;
    laterStatement.creationTime = QStringLiteral("0616");
    laterStatement.statementNumber = QStringLiteral("002");
    EasTransaction otherFilingCode;
    otherFilingCode.filingCode = QStringLiteral("2001155LAKU000999");
    QTest::newRow("account statement, the transaction on the next statement")
            << lines({EasStatement().line(), EasTransaction().line()})
            << lines({laterStatement.line(), otherFilingCode.line(), EasTransaction().line()})
            << QStringList{"2001155LAKU000123"} << QList<int>{-1, 0};

    // A later export holds the same transfer after an unrelated debit.
    const QByteArray op = QByteArray(opHeader) + opLine("15.01.2020", "15.01.2020", "12,40", "1009");
    const QByteArray unrelated = opLine("16.01.2020", "16.01.2020", "-5,00", "", "20200116/5TOQ/000777");
    QTest::newRow("OP export of an overlapping period")
            << op << QByteArray(opHeader) + unrelated + opLine("15.01.2020", "15.01.2020", "12,40", "1009")
            << QStringList{"20200115/5TOQ/123456"} << QList<int>{-1, 0};
    // Same dates, amount and reference, but another payer and archive ID, so another key.
    QTest::newRow("OP export, another payer's transfer of the same values")
            << op
            << QByteArray(opHeader)
                    + opLine("15.01.2020", "15.01.2020", "12,40", "1009", "20200115/5TOQ/654321",
                             "VIRTANEN LIISA")
            << QStringList{"20200115/5TOQ/123456"} << QList<int>{-1};
    // Without archive IDs two events of the same values in one file are two
    // payments; a later file with one of them has the first.
    const QByteArray same = opLine("15.01.2020", "15.01.2020", "12,40", "1009", "");
    QTest::newRow("OP export without archive IDs")
            << QByteArray(opHeader) + same + same << QByteArray(opHeader) + unrelated + same
            << QStringList{QString(), QString()} << QList<int>{-1, 0};
    // Another reference gives another key, and the repeat of the first file's line matches.
    QTest::newRow("OP export without archive IDs, another payer's reference")
            << QByteArray(opHeader) + same
            << QByteArray(opHeader) + opLine("15.01.2020", "15.01.2020", "12,40", "1012", "", "VIRTANEN LIISA")
                    + same
            << QStringList{QString()} << QList<int>{-1, 0};

    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    // The first event's archive ID ends in a blank, and the recorded ID has it trimmed.
    const QStringList header{"Kirjauspäivä", "Arvopäivä", "Maksupäivä", "Määrä", "Saaja/Maksaja",
                             "Viite", "Viesti", "Arkistointitunnus"};
    const QStringList event{"15.01.2020", "15.01.2020", "14.01.2020", "12,40", "Meikäläinen",
                            "1009", "", "200115593497O10020 "};
    QStringList otherEvent = event;
    otherEvent[4] = QStringLiteral("Virtanen");
    otherEvent[7] = QStringLiteral("200115593497O10021");
    const QStringList debit{"16.01.2020", "16.01.2020", "", "-3,00", "Kauppa", "", "", "200116593497O10001"};
    // The second file adds a debit before the same event and another payer's payment after it.
    // Only the same event matches.
    QTest::newRow("Nordea export of an overlapping period")
            << nordeaFile("\t", header, {event}, utf8) << nordeaFile("\t", header, {debit, event, otherEvent}, utf8)
            << QStringList{"200115593497O10020"} << QList<int>{-1, 0, -1};
    // Without the archive column, the payment is matched by its values.
    QStringList noArchiveHeader = header;
    noArchiveHeader.removeLast();
    QStringList noArchiveEvent = event;
    noArchiveEvent.removeLast();
    QStringList noArchiveDebit = debit;
    noArchiveDebit.removeLast();
    QTest::newRow("Nordea export without archive IDs")
            << nordeaFile("\t", noArchiveHeader, {noArchiveEvent}, utf8)
            << nordeaFile("\t", noArchiveHeader, {noArchiveDebit, noArchiveEvent}, utf8)
            << QStringList{QString()} << QList<int>{-1, 0};

    const QString account = camtAccount(QStringLiteral("FI2112345600000785"));
    const QString crdt = QStringLiteral("CRDT");
    const QString booked = QStringLiteral("2020-01-15");
    // The reference sits at entry level.
    QString entryRef = camtEntry(QStringLiteral("12.40"), crdt, booked, QString(), QStringLiteral("1009"));
    entryRef.replace(QStringLiteral("<NtryDtls>"),
                     QStringLiteral("<AcctSvcrRef>200115A1</AcctSvcrRef><NtryDtls>"));
    // The reference sits at transaction level, padded with blanks; it is recorded without them.
    QString transactionRef = camtEntry(QStringLiteral("12.40"), crdt, booked, QString(), QStringLiteral("1009"));
    transactionRef.replace(QStringLiteral("<TxDtls>"),
                           QStringLiteral("<TxDtls><Refs><AcctSvcrRef> 200115A2 </AcctSvcrRef></Refs>"));
    const QByteArray xml = camt(account + entryRef + transactionRef);
    QByteArray laterXml = xml;
    laterXml.replace("2020-01-16T05:30:00", "2020-01-16T05:31:00");
    // Created again a minute later, both payments keep their keys. One takes its ID from the entry
    // and the other from its transaction.
    QTest::newRow("ISO 20022, created again")
            << xml << laterXml << QStringList{"200115A1", "200115A2"} << QList<int>{0, 1};
    // A batch's own archive ID is no payment's: each transaction has its own
    // or none.
    const QString batch = camtTransaction(QStringLiteral("10.00"), QString(), QStringLiteral("12345"), QString())
                                  .replace(QStringLiteral("<TxDtls>"),
                                           QStringLiteral("<TxDtls><Refs><AcctSvcrRef>T1</AcctSvcrRef></Refs>"))
            + camtTransaction(QStringLiteral("20.00"), QString(), QStringLiteral("1232"), QString());
    QString batched = camtEntry(QStringLiteral("30.00"), crdt, booked, QString(), QString(), batch);
    batched.replace(QStringLiteral("<NtryDtls>"), QStringLiteral("<AcctSvcrRef>B1</AcctSvcrRef><NtryDtls>"));
    // The same file read twice gives the same keys in the same positions, both for the transaction
    // with its own ID and for the one without.
    QTest::newRow("ISO 20022, batched entry")
            << camt(account + batched) << camt(account + batched) << QStringList{"T1", ""}
            << QList<int>{0, 1};

    // The same payment in two kinds of file of one account.
    IrpTransaction samePayment = payment;
    // The IBAN FI2112345600000785 ends in the BBAN 12345600000785 that this payment carries, and
    // the archive ID matches the first entry's. The key is therefore the same across formats even
    // though the amounts, 1240 and 12345 cents, differ.
    samePayment.filingCode = QStringLiteral("200115A1");
    QTest::newRow("ISO 20022 and reference payments")
            << xml << irp(noon, {samePayment}) << QStringList{"200115A1", "200115A2"} << QList<int>{0};
}

// A payment is told by its account and archive ID wherever the file carries
// one, else by what it says; never by the file around it.
void tst_PaymentFileReader::paymentKeys()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QStringList, archiveIds);
    QFETCH(QList<int>, sameAs);

    // Every key is 22 characters long, and no two payments of the first file share one, not even
    // two lines of equal values without archive IDs.
    PaymentFileReader reader(&m_recorder);
    QVERIFY2(read(first, &reader), qPrintable(reader.lastError()));
    QCOMPARE(m_recorder.archiveIds, archiveIds);
    const QStringList firstKeys = m_recorder.keys;
    for (const QString &key : firstKeys) {
        QCOMPARE(key.size(), 22);
        QCOMPARE(firstKeys.count(key), 1);
    }
    m_recorder.keys.clear();
    QVERIFY2(read(second, &reader, QStringLiteral("maksut(1).txt")), qPrintable(reader.lastError()));
    // indexOf gives -1 for a key the first file lacks, which is how sameAs marks no match.
    QList<int> found;
    for (const QString &key : qAsConst(m_recorder.keys))
        found << firstKeys.indexOf(key);
    QCOMPARE(found, sameAs);
}

void tst_PaymentFileReader::carriageReturnInLine_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("archiveIds");

    // A bare CR in an unquoted name, then a CR inside a quoted name. Each line keeps its archive
    // ID in the right column.
    QTest::newRow("OP export, in the payer's name")
            << QByteArray(opHeader)
                    + opLine("15.01.2020", "15.01.2020", "12,40", "1009", "20200115/5TOQ/123456",
                             "MEIK\rL\xC4INEN MATTI")
                    + opLine("16.01.2020", "16.01.2020", "5,00", "1232", "20200116/5TOQ/1", "\"A\rB\"")
            << QStringList{"payment 2020-01-15|2020-01-15|1240|1009", "payment 2020-01-16|2020-01-16|500|1232"}
            << QStringList{"20200115/5TOQ/123456", "20200116/5TOQ/1"};
    const QStringList header{"Kirjauspäivä", "Maksupäivä", "Määrä", "Saaja/Maksaja", "Viite",
                             "Arkistointitunnus"};
    // A CR in a tab-separated name; the archive column after it still reads A1.
    QTest::newRow("Nordea export, in the payer's name")
            << nordeaFile("\t", header, {{"15.01.2020", "14.01.2020", "12,40", "Meik\räläinen", "1009", "A1"}},
                          QTextCodec::codecForName("UTF-8"))
            << QStringList{"account FI1234567890123456|", "payment 2020-01-15|2020-01-14|1240|1009"}
            << QStringList{"A1"};
}

// The lines of a bank's export end at LF or CR LF: a CR within a line is
// text of its field, and the columns after it keep their places.
void tst_PaymentFileReader::carriageReturnInLine()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, events);
    QFETCH(QStringList, archiveIds);

    PaymentFileReader reader(&m_recorder);
    QVERIFY2(read(data, &reader), qPrintable(reader.lastError()));
    QCOMPARE(m_recorder.events, events);
    QCOMPARE(m_recorder.archiveIds, archiveIds);
}

void tst_PaymentFileReader::randomDamage_data()
{
    // One valid file of each kind, each mixing records the reader treats differently, as starting
    // points for the damage.
    QTest::addColumn<QByteArray>("valid");

    EasTransaction debit;
    debit.sign = QStringLiteral("-");
    EasStatement second;
    second.accountNumber = QStringLiteral("80001500012345");
    QTest::newRow("account statement")
            << lines({EasStatement().line(), EasTransaction().line(), debit.line(), second.line(),
                      EasTransaction().line(), easOtherRecord(QStringLiteral("T40"), 50)});
    IrpTransaction other;
    other.accountNumber = QStringLiteral("80001500012345");
    other.correctionCode = QStringLiteral("1");
    QTest::newRow("reference payments")
            << lines({IrpBatch().line(), IrpTransaction().line(), other.line(),
                      irpSumUp(2, 24690)});
    QTest::newRow("OP") << opHeader + opLine("15.01.2020", "14.01.2020", "12,50", "RF18 1234 5")
                                  + opLine("2020.01.16", "15.1.2020", "-4,00", "00012345");
    QTest::newRow("Nordea")
            << nordeaFile("\t", {"Kirjauspäivä", "Maksupäivä", "Määrä", "Viite"},
                          {{"15.01.2020", "14.01.2020", "12,50", "RF18 1234 5"},
                           {"16.01.2020", "", "-3,00", ""}},
                          QTextCodec::codecForName("ISO-8859-1"));
    QTest::newRow("ISO 20022")
            << camt(camtAccount(QStringLiteral("FI2112345600000785"))
                    + camtEntry(QStringLiteral("150.00"), QStringLiteral("CRDT"),
                                QStringLiteral("2020-01-15"), QStringLiteral("2020-01-14T10:00:00"),
                                QStringLiteral("12345"))
                    + camtEntry(QStringLiteral("55.00"), QStringLiteral("CRDT"),
                                QStringLiteral("2020-01-15"), QString(), QString(),
                                camtTransaction(QStringLiteral("25.00"), QString(),
                                                QStringLiteral("1232"), QString())
                                        + camtTransaction(QStringLiteral("30.00"),
                                                          QStringLiteral("DBIT"), QString(),
                                                          QString())));
}

void tst_PaymentFileReader::randomDamage()
{
    QFETCH(QByteArray, valid);

    // Damaged files log a warning for every faulty record.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.ui.warning=false\n"
                                                    "norvela.ui.info=false"));
    PaymentFileReader reader(&m_recorder);
    QVERIFY2(read(valid, &reader), qPrintable(reader.lastError()));
    // The undamaged file must read cleanly and announce something, so the damage starts from a
    // known-good file.
    QVERIFY(!m_recorder.events.isEmpty());

    // Seeded from the row's tag, so every run damages each row's file the same way and a failure
    // can be repeated.
    QRandomGenerator random(quint32(qHash(QByteArray(QTest::currentDataTag()))));
    for (int iteration = 0; iteration < 800; ++iteration) {
        // The same reader object is reused for all 800 reads.
        const QByteArray data = mutated(valid, random);
        m_recorder.events.clear();
        const bool ok = read(data, &reader);
        // Success and an error text never go together, nor failure without one.
        QCOMPARE(reader.lastError().isEmpty(), ok);
        // A coarse bound: no read may announce more events than the file has bytes.
        QVERIFY(m_recorder.events.size() <= data.size());
    }
    // Drops the rules so that later tests see warnings and info messages again.
    QLoggingCategory::setFilterRules(QString());
}

// Runs the tests with a core application and no GUI. The moc include is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_PaymentFileReader)
#include "tst_paymentfilereader.moc"
