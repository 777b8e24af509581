/*
 * Reads a bank's payment file of one of five kinds, recognised from its first bytes, and tells the
 * PaymentListener about each account and each payment as it comes. readFile resets all state and
 * hands the file to that kind's reader. Each reader fills the current-payment fields (amount in
 * cents, entry and payment date, reference, archive ID, account) and then calls announcePayment,
 * which adds them to a running content hash, derives a payment key and calls paymentRead. Faulty
 * records are counted and skipped, so the rest of the file is still read. finish turns the fault
 * count, a reader's own error and any file error into the result and m_lastError.
 */
#include "paymentfilereader.h"

#include "core/bankaccount.h"
#include "core/constants.h"
#include "core/csv.h"
#include "core/easreader.h"
#include "core/irpreader.h"
#include "core/loggingcategories.h"
#include "core/paymentlistener.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextStream>
#include <QVector>
#include <QXmlStreamReader>

#include <limits>

namespace {

// Only this many leading bytes decide the kind: an XML file whose first 200 bytes hold neither
// "xml" nor "Document" is Unknown.
const int recognitionLength = 200;

// Compares the local name only, ignoring case and any namespace prefix, so "Ntry" and "ntry" in
// any namespace both match.
bool isElement(const QXmlStreamReader &xml, const char *name)
{
    return xml.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Returns the element's own text and leaves the reader on its end element, so callers that count
// depth never count this element.
QString elementText(QXmlStreamReader &xml)
{
    return xml.readElementText(QXmlStreamReader::SkipChildElements);
}

// Only 0 to 9: QChar::isDigit would also pass digits of other scripts, which the amount and
// reference parsers must reject.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Names the faulty record by number; the CSV path passes its file line number here.
QString recordFault(int recordNumber, const QString &detail)
{
    return QStringLiteral("Tiedoston tietue %1 on virheellinen: %2").arg(recordNumber).arg(detail);
}

QString lineFault(qint64 lineNumber, const QString &detail)
{
    return QStringLiteral("Tiedoston rivillä %1 on virheellinen tapahtuma: %2")
            .arg(lineNumber)
            .arg(detail);
}

} // namespace

// One "Ntry" element or one "TxDtls" element inside it; a text that the
// element did not hold stays null.
struct PaymentFileReader::XmlEntry
{
    // Null when no "Amt" was read here. A transaction of a one-transaction entry then takes the
    // entry's amount, a batched transaction is a fault, and an amount that is still null announces
    // nothing.
    QString amountText;
    // Set only by a "CdtDbtInd" reading DBIT; a transaction without its own indicator stays false.
    bool debit = false;
    QDate bookingDate;
    QDate acceptanceDate;
    QString referenceNumber;
    QString archiveId;
    // The reader's line at the element's start, named in fault messages.
    qint64 lineNumber = 0;
};

// m_amountFormat is built once from the total-amount digit constants, and parseAmount uses it for
// every amount.
PaymentFileReader::PaymentFileReader(PaymentListener *listener, QObject *parent)
    : QObject(parent),
      m_listener(listener),
      m_amountFormat(Constants::totalAmountFractionDigits, Constants::totalAmountMinFractionDigits)
{
    Q_ASSERT(listener);
}

bool PaymentFileReader::readFile(QFile &file)
{
    // Every result of an earlier read is cleared, so one reader can read many files and nothing of
    // the last file (account, key counters, faults, hash) carries into this one.
    m_lastError.clear();
    m_timestamp.clear();
    m_iban.clear();
    m_bban.clear();
    m_referenceNumber.clear();
    m_archiveId.clear();
    m_paymentKey.clear();
    m_keysRead.clear();
    m_kind = FileKind::Unknown;
    m_amount = 0;
    m_entryDate = QDate();
    m_paymentDate = QDate();
    m_firstFault.clear();
    m_faults = 0;
    m_content.reset();
    m_contentKey.clear();

    // The caller opens the file; a file not open for reading fails before anything is read.
    if (!file.isReadable()) {
        m_lastError = QStringLiteral("Tiedosto ei ole avoinna luettavaksi");
        return false;
    }
    // The first bytes only tell the kind; each kind's reader starts over.
    QByteArray head = file.read(recognitionLength);
    // Both the read and the seek back to the start must succeed, because every kind's reader
    // starts at the first byte.
    if (file.error() != QFileDevice::NoError || !file.seek(0)) {
        m_lastError = QStringLiteral("Tiedoston lukeminen epäonnistui. %1").arg(file.errorString());
        return false;
    }
    // A UTF-8 byte order mark, or a quote around the first CSV field, would hide the prefixes that
    // recognise() looks for.
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    if (head.startsWith('"'))
        head.remove(0, 1);

    const FileKind kind = recognise(head);
    m_kind = kind;
    if (kind == FileKind::Unknown) {
        m_lastError = QStringLiteral("Tuntematon tiedostomuoto");
        return false;
    }
    // The kind opens the content hash, so the same bytes read as another kind would give another
    // content key.
    addContent({QString::number(int(kind))});
    bool read = false;
    switch (kind) {
    case FileKind::AccountStatement:
        read = readEASFile(file);
        break;
    case FileKind::OpExport:
        read = readCSVOpFile(file);
        break;
    case FileKind::NordeaExport:
        // A tab anywhere in the head means a tab-separated export, otherwise comma; the raw head
        // also decides the charset.
        read = readCSVNordeaFile(file, guessCharset(head),
                                 head.contains('\t') ? QStringLiteral("\t") : QStringLiteral(","));
        break;
    case FileKind::ReferencePayments:
        read = readIRPFile(file);
        break;
    case FileKind::Xml:
        read = readXMLFile(file);
        break;
    case FileKind::Unknown:
        break;
    }
    // Set even when the read failed: the hex text of the hash over every group that addContent
    // added, in order.
    m_contentKey = QString::fromLatin1(m_content.result().toHex());
    return read;
}

PaymentFileReader::FileKind PaymentFileReader::recognise(const QByteArray &head)
{
    // The prefix tests come before the XML test, so a CSV or fixed-width file that mentions "xml"
    // or "Document" later in its head keeps its own kind.
    if (head.startsWith("T00"))
        return FileKind::AccountStatement;
    if (head.startsWith("Kir"))
        return FileKind::OpExport;
    if (head.startsWith("Til") || head.startsWith("Siirron"))
        return FileKind::NordeaExport;
    if (head.startsWith('0'))
        return FileKind::ReferencePayments;
    if (head.contains("xml") || head.contains("Document"))
        return FileKind::Xml;
    return FileKind::Unknown;
}

bool PaymentFileReader::readEASFile(QFile &file)
{
    const QString noStatement = QStringLiteral("Tiedostossa ei ole tiliotteen perustietuetta (T00)");
    EASReader reader(&file);
    // The first record must be a faultless "T00", or no account is known and the file is given up,
    // with the reason in m_lastError or as a fault.
    if (!reader.readRecord()) {
        m_lastError = noStatement;
        return finish(file);
    }
    int recordNumber = 1;
    if (reader.hasError()) {
        addFault(recordFault(recordNumber, reader.errorString()), reader.errorString());
        return finish(file);
    }
    if (reader.recordCode() != QLatin1String("T00")) {
        m_lastError = noStatement;
        return finish(file);
    }
    m_bban = reader.accountNumber();
    // Only the first statement's creation time enters the timestamp; later "T00" records leave it
    // as it is.
    m_timestamp = QStringLiteral("%1:%2T%3")
                          .arg(file.fileName(),
                               reader.creationDate().toString(QStringLiteral("yyyy-MM-dd")),
                               reader.creationTime().toString(QStringLiteral("HH:mm")));
    addStatementContent(reader);
    // m_bban is set before accountRead, so the new account is in place when the listener runs.
    m_listener->accountRead();

    // A statement may hold several accounts, each "T00" followed by the
    // transactions of its own account. After a faulty "T00" the account of
    // the transactions that follow is unknown: they are not announced at all
    // rather than credited to the account before it.
    bool accountKnown = true;
    while (reader.readRecord()) {
        ++recordNumber;
        if (reader.hasError()) {
            addFault(recordFault(recordNumber, reader.errorString()), reader.errorString());
            if (reader.recordCode() == QLatin1String("T00"))
                accountKnown = false;
            continue;
        }
        if (reader.recordCode() == QLatin1String("T00")) {
            accountKnown = true;
            addStatementContent(reader);
            // A later statement of the same account announces no new account; a statement of
            // another account does.
            if (reader.accountNumber() != m_bban) {
                m_bban = reader.accountNumber();
                m_listener->accountRead();
            }
            continue;
        }
        // Only "T10" records are payments. Any other code, and every transaction after a faulty
        // "T00", is passed over without a fault.
        if (reader.recordCode() != QLatin1String("T10") || !accountKnown)
            continue;
        // A transaction that lacks either date is left out silently, not counted as a fault.
        if (!reader.entryDate().isValid() || !reader.paymentDate().isValid())
            continue;
        m_amount = reader.amount();
        m_entryDate = reader.entryDate();
        m_paymentDate = reader.paymentDate();
        m_referenceNumber = reader.referenceNumber();
        // The filing code, trimmed of its padding, is the archive ID that makePaymentKey prefers.
        m_archiveId = reader.filingCode().trimmed();
        announcePayment();
    }
    return finish(file);
}

bool PaymentFileReader::readIRPFile(QFile &file)
{
    IRPReader reader(&file);
    // Counts from one, the batch record included, for fault messages.
    int recordNumber = 0;
    while (reader.readRecord()) {
        ++recordNumber;
        if (reader.hasError()) {
            addFault(recordFault(recordNumber, reader.errorString()), reader.errorString());
            continue;
        }
        const QChar code = reader.recordCode();
        if (code == QLatin1Char('0')) {
            // Each batch record replaces the timestamp, so the last batch's date and time are the
            // ones kept.
            m_timestamp = QStringLiteral("%1:%2T%3")
                                  .arg(file.fileName(),
                                       reader.date().toString(QStringLiteral("yyyy-MM-dd")),
                                       reader.creationTime().toString(QStringLiteral("HH:mm")));
            addContent({QStringLiteral("batch"), dateText(reader.date()),
                        reader.creationTime().toString(QStringLiteral("HH:mm")), reader.bankGroupCode(),
                        reader.invoicerCode()});
            continue;
        }
        // "3" reference payments and "5" direct debits collected by the
        // invoicer; "7" shares their layout but is no payment.
        if (code != QLatin1Char('3') && code != QLatin1Char('5'))
            continue;
        // A correction record takes back a payment of an earlier file; its
        // amount is written without sign, so it must never count as money in.
        if (reader.correctionCode() == QLatin1Char('1')) {
            qCInfo(logUi) << "Viitemaksun oikaisu ohitettu:" << reader.referenceNumber()
                          << m_amountFormat.format(reader.amount());
            continue;
        }
        // A payment without a reference or without valid dates is left out without a fault.
        if (reader.referenceNumber().isEmpty() || !reader.date().isValid()
            || !reader.paymentDate().isValid())
            continue;
        // Every payment record names its account; the listener hears of an account only when it
        // differs from the previous record's.
        if (reader.accountNumber() != m_bban) {
            m_bban = reader.accountNumber();
            m_listener->accountRead();
        }
        m_entryDate = reader.date();
        m_paymentDate = reader.paymentDate();
        m_amount = reader.amount();
        m_referenceNumber = reader.referenceNumber();
        m_archiveId = reader.filingCode().trimmed();
        announcePayment();
    }
    return finish(file);
}

bool PaymentFileReader::readCSVLine(QTextStream &stream, const QString &separator, int &lineNumber,
                                    QStringList &fields)
{
    // Each event is one line. A field whose quote is never closed would
    // otherwise run on over every later line, and their payments with it:
    // such a line is a faulty record of its own, and reading goes on.
    for (;;) {
        // readLine gives a null string only at the end of the stream; an empty line is a non-null
        // empty string and goes through the checks below.
        const QString line = stream.readLine();
        if (line.isNull()) {
            // Cleared so a caller can tell from empty fields that the stream ended;
            // readCSVNordeaFile relies on this after its preamble loop.
            fields.clear();
            return false;
        }
        // Every physical line counts, faulty and empty ones too, so lineNumber is the line's place
        // in the file.
        ++lineNumber;
        // A doubled quote inside a quoted field adds two, so only an unclosed field makes the
        // count odd: "A ""B"" C";10 holds six quotes and passes, "A;10 holds one and is a fault.
        if (line.count(QLatin1Char('"')) % 2 != 0) {
            const QString detail = QStringLiteral("Unbalanced quote");
            addFault(lineFault(lineNumber, detail), detail);
            continue;
        }
        QString text = line;
        QTextStream lineStream(&text, QIODevice::ReadOnly);
        CSV csv(&lineStream);
        csv.setDelimiters(separator);
        // The line ends where the stream found it: a CR within it (say in
        // the payer's name) is text, and the columns after it stay in place.
        csv.setLoneCarriageReturnEndsLine(false);
        // The line is parsed on its own, so no field can reach into the next line.
        fields = csv.readLine();
        // An empty line holds no record.
        if (!fields.isEmpty())
            return true;
    }
}

bool PaymentFileReader::readCSVOpFile(QFile &file)
{
    QTextStream stream(&file);
    stream.setCodec("ISO-8859-1");
    const QString separator = QStringLiteral(";");
    int lineNumber = 0;
    QStringList fields;
    // Skips the header line. Its columns are fixed for this export: entry date 0, payment date 1,
    // amount 2, reference 7. The return value is ignored because an empty file simply ends the
    // loop below.
    readCSVLine(stream, separator, lineNumber, fields);
    // Column 9 is the archive ID ("Arkistointitunnus").
    while (readCSVLine(stream, separator, lineNumber, fields))
        announceCSVPayment(fields, 2, 7, 0, 1, 9, lineNumber);
    // The content gives no creation time, so the file's modification time is used.
    m_timestamp = csvTimestamp(file);
    return finish(file);
}

bool PaymentFileReader::readCSVNordeaFile(QFile &file, QTextCodec *codec,
                                          const QString &separator)
{
    QTextStream stream(&file);
    stream.setCodec(codec);
    int lineNumber = 0;
    QStringList fields;
    // Lines of at most two fields form the preamble; the first line with more is taken as the
    // header and ends this loop with its fields kept.
    while (readCSVLine(stream, separator, lineNumber, fields)) {
        if (fields.size() > 2)
            break;
        // fields is never empty here, so first() is safe; the account line's IBAN, written in
        // groups with blanks, becomes one unbroken string.
        if (fields.first() == QLatin1String("Tilinumero")) {
            m_iban.clear();
            for (const QChar c : fields.value(1)) {
                if (!c.isSpace())
                    m_iban.append(c);
            }
            addContent({QStringLiteral("account"), m_iban});
            m_listener->accountRead();
        }
    }
    // Empty only when readCSVLine reached the end, since the loop breaks with the header's fields
    // kept.
    if (fields.isEmpty()) {
        // Without the header no column is known; an export always has one,
        // even for a period without events.
        m_lastError = QStringLiteral("Tiedostosta puuttuu tilitapahtumien otsikkorivi");
        return finish(file);
    }

    int entryDateColumn = -1;
    int paymentDateColumn = -1;
    int amountColumn = -1;
    int referenceColumn = -1;
    int archiveIdColumn = -1;
    // Columns are found by header name. A column not found stays -1 and reads as a null text, so a
    // missing "Määrä" makes every line an amount fault. When both "Maksupäivä" and "Arvopäivä"
    // appear, the one further right is the payment date.
    for (int column = 0; column < fields.size(); ++column) {
        const QString &name = fields.at(column);
        if (name == QStringLiteral("Kirjauspäivä"))
            entryDateColumn = column;
        else if (name == QStringLiteral("Maksupäivä") || name == QStringLiteral("Arvopäivä"))
            paymentDateColumn = column;
        else if (name == QStringLiteral("Määrä"))
            amountColumn = column;
        else if (name == QStringLiteral("Viite"))
            referenceColumn = column;
        else if (name == QStringLiteral("Arkistointitunnus"))
            archiveIdColumn = column;
    }
    // Each line's file line number is passed as its record number for fault messages.
    while (readCSVLine(stream, separator, lineNumber, fields)) {
        announceCSVPayment(fields, amountColumn, referenceColumn, entryDateColumn,
                           paymentDateColumn, archiveIdColumn, lineNumber);
    }
    m_timestamp = csvTimestamp(file);
    return finish(file);
}

bool PaymentFileReader::announceCSVPayment(const QStringList &fields, int amountColumn,
                                           int referenceColumn, int entryDateColumn,
                                           int paymentDateColumn, int archiveIdColumn,
                                           int recordNumber)
{
    // A line of bare separators holds no event.
    bool blank = true;
    for (const QString &field : fields)
        blank = blank && field.trimmed().isEmpty();
    if (blank)
        return false;

    // A column of -1, or one beyond the line's end, gives a null text, which parses to no date and
    // no reference and fails as an amount.
    const auto field = [&fields](int column) {
        return column >= 0 ? fields.value(column) : QString();
    };
    const QString amountText = field(amountColumn);
    int cents = 0;
    // A bad amount makes the line a fault; the line's other columns are not checked.
    if (!parseAmount(amountText, &cents)) {
        const QString detail = QStringLiteral("Invalid amount: %1").arg(amountText);
        addFault(recordFault(recordNumber, detail), detail);
        return false;
    }
    m_amount = cents;
    // Unparsable dates become invalid dates and the payment is still announced; only the amount
    // can reject a CSV line.
    m_referenceNumber = parseCSVReferenceNumber(field(referenceColumn));
    m_entryDate = parseCSVDate(field(entryDateColumn));
    m_paymentDate = parseCSVDate(field(paymentDateColumn));
    m_archiveId = field(archiveIdColumn).trimmed();
    announcePayment();
    return true;
}

bool PaymentFileReader::readXMLFile(QFile &file)
{
    QXmlStreamReader xml(&file);
    // Only start elements matter at this level. readAcctElement and readNtryElement each read on
    // to their element's end, so an "Acct" or "CreDtTm" inside an entry never reaches this loop.
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Every "CreDtTm" outside an entry replaces the timestamp and adds to the content.
        if (isElement(xml, "CreDtTm")) {
            const QString created = elementText(xml);
            m_timestamp = QStringLiteral("%1:%2").arg(file.fileName(), created);
            addContent({QStringLiteral("created"), created});
        } else if (isElement(xml, "Acct")) {
            readAcctElement(xml);
        } else if (isElement(xml, "Ntry")) {
            readNtryElement(xml);
        }
    }
    // A parse error in the XML itself takes precedence over any record faults; a read error of the
    // file is left to finish().
    if (xml.hasError() && file.error() == QFileDevice::NoError) {
        m_lastError = QStringLiteral("Virhe XML-tiedoston rivillä %1: %2")
                              .arg(xml.lineNumber())
                              .arg(xml.errorString());
        return false;
    }
    return finish(file);
}

void PaymentFileReader::readAcctElement(QXmlStreamReader &xml)
{
    // Depth 1 stands for "Acct" itself. Each child raises it except "IBAN", whose end elementText
    // consumes, and the loop stops after Acct's own end element. Each IBAN found announces the
    // account.
    int depth = 1;
    while (depth > 0 && !xml.atEnd() && !xml.hasError()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            if (isElement(xml, "IBAN")) {
                m_iban = elementText(xml);
                addContent({QStringLiteral("account"), m_iban});
                m_listener->accountRead();
            } else {
                ++depth;
            }
        }
    }
}

void PaymentFileReader::readNtryElement(QXmlStreamReader &xml)
{
    // A batched entry books many payments as one sum; its "TxDtls" elements
    // are the payments, each with its own amount and reference.
    XmlEntry entry;
    // Values go into entry until a "TxDtls" starts; from then on, until its end, they go to that
    // transaction.
    entry.lineNumber = xml.lineNumber();
    QVector<XmlEntry> transactions;
    int depth = 1;
    // 0 outside a transaction, else the depth that the open "TxDtls" raised it to. Example: Ntry
    // is 1, NtryDtls 2, TxDtls 3; the end of a Refs at depth 4 only lowers depth, and the end of
    // TxDtls at depth 3 clears this to 0 and lowers depth to 2.
    int transactionDepth = 0;
    while (depth > 0 && !xml.atEnd() && !xml.hasError()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (depth == transactionDepth)
                transactionDepth = 0;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Each element matched below is read whole, so it never changes depth; every other start
        // element raises it.
        XmlEntry &values = transactionDepth > 0 ? transactions.last() : entry;
        if (isElement(xml, "Chrgs")) {
            // The bank's charges hold amounts of their own, never the payment's.
            xml.skipCurrentElement();
        } else if (isElement(xml, "Amt")) {
            // Names match exactly, so "AmtDtls" is a container that raises depth; an "Amt" within
            // it is still read here, and the last "Amt" seen wins.
            values.amountText = elementText(xml);
        } else if (isElement(xml, "CdtDbtInd")) {
            values.debit = elementText(xml).trimmed().compare(QLatin1String("DBIT"),
                                                              Qt::CaseInsensitive) == 0;
        } else if (isElement(xml, "BookgDt")) {
            // readDtElement reads BookgDt through its end; the date is invalid if BookgDt holds no
            // "Dt" child.
            values.bookingDate = readDtElement(xml);
        } else if (isElement(xml, "AccptncDtTm")) {
            // Only the first ten characters, the date part of a date-time, are parsed.
            values.acceptanceDate =
                    QDate::fromString(elementText(xml).left(10), QStringLiteral("yyyy-MM-dd"));
        } else if (isElement(xml, "Ref")) {
            values.referenceNumber = elementText(xml);
        } else if (isElement(xml, "AcctSvcrRef")) {
            values.archiveId = elementText(xml);
        } else {
            ++depth;
            if (transactionDepth == 0 && isElement(xml, "TxDtls")) {
                transactionDepth = depth;
                XmlEntry transaction;
                transaction.lineNumber = xml.lineNumber();
                transactions.append(transaction);
            }
        }
    }
    // An entry cut off by the end or a fault of the file may lack digits of
    // its amount or reference: it is no payment.
    if (depth > 0)
        return;
    // Money out (a debit entry) is no incoming payment.
    if (entry.debit)
        return;
    // An entry without details is one payment on its own.
    if (transactions.isEmpty()) {
        announceXmlPayment(entry.amountText, entry.bookingDate, entry.acceptanceDate,
                           entry.referenceNumber, entry.archiveId, entry.lineNumber);
        return;
    }
    // The details of a single transaction may leave out what the entry says;
    // those of a batch may not, the entry holding only the batch's total (and
    // the archive ID of the whole batch).
    const bool single = transactions.size() == 1;
    // A debit transaction is skipped, just as a debit entry is above.
    for (const XmlEntry &transaction : qAsConst(transactions)) {
        if (transaction.debit)
            continue;
        if (!single && transaction.amountText.isNull()) {
            const QString detail = QStringLiteral("Missing amount of a batched transaction");
            addFault(lineFault(transaction.lineNumber, detail), detail);
            continue;
        }
        // For a single transaction, a null value of its own falls back to the entry's. In a batch
        // its own value stands even when null, so a batched payment without "Ref" has no reference
        // and none of them takes the batch's archive ID. Dates fall back to the entry's in both
        // cases.
        const auto pick = [single](const QString &own, const QString &fromEntry) {
            return !own.isNull() || !single ? own : fromEntry;
        };
        announceXmlPayment(
                pick(transaction.amountText, entry.amountText),
                transaction.bookingDate.isValid() ? transaction.bookingDate : entry.bookingDate,
                transaction.acceptanceDate.isValid() ? transaction.acceptanceDate
                                                     : entry.acceptanceDate,
                pick(transaction.referenceNumber, entry.referenceNumber),
                pick(transaction.archiveId, entry.archiveId), transaction.lineNumber);
    }
}

QDate PaymentFileReader::readDtElement(QXmlStreamReader &xml)
{
    // Only an element named exactly "Dt" counts; a "DtTm" child raises depth and is passed over,
    // leaving the date invalid. The loop consumes BookgDt through its end element.
    QDate date;
    int depth = 1;
    while (depth > 0 && !xml.atEnd() && !xml.hasError()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            if (isElement(xml, "Dt"))
                date = QDate::fromString(elementText(xml), QStringLiteral("yyyy-MM-dd"));
            else
                ++depth;
        }
    }
    return date;
}

void PaymentFileReader::announceXmlPayment(const QString &amountText, const QDate &entryDate,
                                           const QDate &paymentDate,
                                           const QString &referenceNumber,
                                           const QString &archiveId, qint64 lineNumber)
{
    int cents = 0;
    // A null amount stays 0 cents and is dropped below without a fault; only an amount text that
    // fails to parse counts as a fault.
    if (!amountText.isNull() && !parseAmount(amountText, &cents)) {
        const QString detail = QStringLiteral("Invalid amount: %1").arg(amountText);
        addFault(lineFault(lineNumber, detail), detail);
        return;
    }
    // The acceptance time gives the payment date when valid, else the booking date does; the entry
    // date is always the booking date, valid or not.
    const QDate date = paymentDate.isValid() ? paymentDate : entryDate;
    // Zero amounts and payments with no valid date at all are not announced.
    if (cents == 0 || !date.isValid())
        return;
    m_amount = cents;
    m_entryDate = entryDate;
    m_paymentDate = date;
    m_referenceNumber = referenceNumber;
    m_archiveId = archiveId.trimmed();
    announcePayment();
}

bool PaymentFileReader::parseAmount(const QString &text, int *cents) const
{
    // DecimalFormat cuts extra fraction digits and lets a sign or blanks
    // through after the separator; an amount of money must be plain digits
    // with at most the cents after the separator (further zeros do no harm).
    const QString trimmed = text.trimmed();
    // Accepted: an optional sign, digits, then optionally a comma or point followed by digits.
    // With totalAmountFractionDigits of 2, "+12,50" and "12,500" pass, while "12,505", "1 000,00",
    // "12,-" and "," fail.
    int i = 0;
    if (i < trimmed.size() && (trimmed.at(i) == QLatin1Char('-') || trimmed.at(i) == QLatin1Char('+')))
        ++i;
    int digits = 0;
    while (i < trimmed.size() && isAsciiDigit(trimmed.at(i))) {
        ++i;
        ++digits;
    }
    if (i < trimmed.size() && (trimmed.at(i) == QLatin1Char(',') || trimmed.at(i) == QLatin1Char('.'))) {
        ++i;
        for (int fractionDigits = 0; i < trimmed.size() && isAsciiDigit(trimmed.at(i));
             ++fractionDigits, ++i) {
            if (fractionDigits >= Constants::totalAmountFractionDigits
                && trimmed.at(i) != QLatin1Char('0'))
                return false;
            ++digits;
        }
    }
    if (i != trimmed.size() || digits == 0)
        return false;

    bool ok = false;
    const long long value = m_amountFormat.parse(trimmed, ok);
    // The accepted range is symmetric, from -INT_MAX to INT_MAX, so INT_MIN is rejected.
    if (!ok || value > std::numeric_limits<int>::max() || value < -std::numeric_limits<int>::max())
        return false;
    *cents = int(value);
    return true;
}

QDate PaymentFileReader::parseCSVDate(const QString &text)
{
    // Both patterns are anchored only at the start, so text after the date, such as a time, is
    // allowed. Day-first takes a one- or two-digit day and month, year-first exactly two. Numbers
    // that form no real day give an invalid QDate, and any other form, ISO dashes included, is
    // invalid.
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})"));
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})\\.(\\d{2})\\.(\\d{2})"));
    QRegularExpressionMatch match = dayFirst.match(text);
    if (match.hasMatch())
        return QDate(match.capturedRef(3).toInt(), match.capturedRef(2).toInt(),
                     match.capturedRef(1).toInt());
    match = yearFirst.match(text);
    if (match.hasMatch())
        return QDate(match.capturedRef(1).toInt(), match.capturedRef(2).toInt(),
                     match.capturedRef(3).toInt());
    return QDate();
}

QString PaymentFileReader::parseCSVReferenceNumber(const QString &text)
{
    // An RF reference carries the national reference after "RF" and its two
    // check digits; the invoices are found by the national one.
    const int start = text.size() >= 5 && text.startsWith(QLatin1String("RF")) ? 4 : 0;
    QString digits;
    digits.reserve(text.size() - start);
    for (int i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isAsciiDigit(c) && !(digits.isEmpty() && c == QLatin1Char('0')))
            digits.append(c);
    }
    return digits;
}

// UTF-8 writes "ä" as the two bytes C3 A4, never a lone E4, so the byte E4 points to Latin-1.
QTextCodec *PaymentFileReader::guessCharset(const QByteArray &head)
{
    // "ä" (E4) is the one letter that the header of every export holds.
    return QTextCodec::codecForName(head.contains('\xE4') ? "ISO-8859-1" : "UTF-8");
}

// m_content gathers the groups in call order over the whole read; readFile turns it into
// m_contentKey at the end.
void PaymentFileReader::addContent(std::initializer_list<QString> values)
{
    // Each value ends in a unit separator and each group in a record
    // separator, so that no two different groups give the same bytes.
    for (const QString &value : values) {
        m_content.addData(value.toUtf8());
        m_content.addData("\x1f", 1);
    }
    m_content.addData("\x1e", 1);
}

// Each statement header adds its account, number, period and creation time, so two statements with
// the same transactions still differ in content.
void PaymentFileReader::addStatementContent(const EASReader &reader)
{
    addContent({QStringLiteral("statement"), reader.accountNumber(), reader.accountStatementNumber(),
                dateText(reader.startingDate()), dateText(reader.endingDate()), dateText(reader.creationDate()),
                reader.creationTime().toString(QStringLiteral("HH:mm"))});
}

QString PaymentFileReader::dateText(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

// The group is added and the key made before paymentRead, so both already cover this payment when
// the listener runs.
void PaymentFileReader::announcePayment()
{
    addContent({QStringLiteral("payment"), m_iban, m_bban, dateText(m_entryDate), dateText(m_paymentDate),
                QString::number(m_amount), m_referenceNumber});
    makePaymentKey();
    m_listener->paymentRead();
}

void PaymentFileReader::makePaymentKey()
{
    // One form of the account for every kind: the domestic number, which
    // the statement and reference payment files write and a Finnish IBAN
    // carries after its country code and check digits.
    QString account = m_bban;
    // The statement and reference payment readers set m_bban, the Nordea and XML readers m_iban;
    // an IBAN of another country is used as it stands.
    if (account.isEmpty()) {
        account = m_iban;
        if (account.startsWith(QLatin1String("FI")))
            account = BankAccount::ibanToBban(account);
    }
    QStringList values;
    // With an archive ID, the key leaves out the kind, dates, amount and reference, so the same
    // event read from two kinds of file gets the same key when both give the same account and
    // archive ID. Without one, the file kind and all of the payment's content make the key.
    if (!m_archiveId.isEmpty())
        values << QStringLiteral("archive") << account << m_archiveId;
    else
        values << QStringLiteral("content") << QString::number(int(m_kind)) << account << dateText(m_entryDate)
               << dateText(m_paymentDate) << QString::number(m_amount) << m_referenceNumber;
    // Each value is followed by a unit separator before hashing; 16 bytes of SHA-256 in unpadded
    // base64url make a 22-character key.
    QByteArray text;
    for (const QString &value : qAsConst(values))
        text += value.toUtf8() + '\x1f';
    // A key text seen before in this read gets its occurrence count appended: of three identical
    // payments the first keeps the plain text, the second adds "2", the third "3". The counters
    // restart with each readFile, so reading a file again gives the same keys in the same order.
    const int earlier = m_keysRead.value(text);
    m_keysRead.insert(text, earlier + 1);
    if (earlier > 0)
        text += QByteArray::number(earlier + 1);
    // 128 bits tell apart far more payments than any company keeps.
    m_paymentKey = QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256)
                                               .left(16)
                                               .toBase64(QByteArray::Base64UrlEncoding
                                                         | QByteArray::OmitTrailingEquals));
}

void PaymentFileReader::addFault(const QString &message, const QString &detail)
{
    qCWarning(logUi) << "Virhe tiedostossa:" << detail;
    // Every fault counts, only the first one's message is kept for m_lastError, and each detail is
    // logged.
    if (m_faults++ == 0)
        m_firstFault = message;
}

bool PaymentFileReader::finish(QFile &file)
{
    // A read error of the file takes precedence over every other outcome.
    if (file.error() != QFileDevice::NoError) {
        m_lastError = QStringLiteral("Tiedoston lukeminen epäonnistui. %1").arg(file.errorString());
        return false;
    }
    // A reader that gave up with an error text of its own has failed too.
    if (m_faults == 0)
        return m_lastError.isEmpty();
    // Example: three faults give the first fault's message followed by the total 3 in parentheses.
    m_lastError = m_faults == 1 ? m_firstFault
                                : QStringLiteral("%1 (virheellisiä tietueita yhteensä %2)")
                                          .arg(m_firstFault)
                                          .arg(m_faults);
    return false;
}

QString PaymentFileReader::csvTimestamp(QFile &file) const
{
    // The CSV readers take no creation time from the content, so the file name and its
    // modification time to the minute make the timestamp.
    return QStringLiteral("%1:%2").arg(
            file.fileName(),
            file.fileTime(QFileDevice::FileModificationTime)
                    .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm")));
}
