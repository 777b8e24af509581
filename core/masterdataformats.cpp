/*
 * Implements the customer and product import readers and the merge of a read record into a stored
 * one. The CSV readers pull records through CSVImportLines, which scans every byte once on first
 * use to choose UTF-8 or Windows-1252 and then reads the header line. The XML readers walk the
 * root's child elements with readUntilRecord() and nextRecord() and pass over records without a
 * usable key. Each read() checks one record, writes the first bad value and its file line into
 * m_error, and from then on returns false. applyTo() then copies a record into the target, which
 * keeps its id.
 */
#include "masterdataformats.h"

#include "core/constants.h"
#include "core/recordlimits.h"

#include <QBuffer>
#include <QIODevice>
#include <QTextCodec>

#include <climits>

namespace {

// Columns of the full customer layout: twelve fixed fields, then one per key of
// customerPropertyKeys from column 12 on.
const int customerColumns = 17;
// The order matters: read() takes these keys from consecutive columns starting at 12, and
// applyTo() merges them by the same keys.
const char *const customerPropertyKeys[] = {"e1", "e2", "e3", "c1", "c2"};
const char *const ediCodeKey = "e3";

QString delimiterOf(int csvFormat)
{
    return csvFormat == 1 ? QStringLiteral(";") : QStringLiteral(",");
}

bool nameIs(const QXmlStreamReader &xml, const char *name)
{
    // Element names match in any letter case, so "Customer" and "CUSTOMER" both count as a
    // customer record.
    return xml.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Moves to the start of the next record below the root, passing over every
// other element below it with its content. False at the root's end, at the
// end of the document or at an error.
bool nextRecord(QXmlStreamReader &xml, bool &rootRead, const char *name, const char *alias = nullptr)
{
    // The first call steps into the root element, whatever its name; later calls are already
    // inside it.
    if (!rootRead) {
        if (!xml.readNextStartElement())
            return false;
        rootRead = true;
    }
    // readNextStartElement() returns false at the root's end tag, so records are looked for only
    // among the root's direct children, and each other child goes whole with skipCurrentElement().
    while (xml.readNextStartElement()) {
        if (nameIs(xml, name) || (alias && nameIs(xml, alias)))
            return true;
        xml.skipCurrentElement();
    }
    return false;
}

// Empty, not null: a null text would be stored as SQL NULL.
QString notNull(const QString &text)
{
    // QLatin1String("") converts to an empty but non-null QString.
    return text.isNull() ? QLatin1String("") : text;
}

// The text of a field element; an element inside it is an error.
QString fieldText(QXmlStreamReader &xml)
{
    // ErrorOnUnexpectedElement turns a nested element into a reader error, which the callers see
    // through hasError() and report with malformedMessage().
    return notNull(xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement));
}

// "FI" and the digits of a business ID written with its hyphen; a shorter
// text (an ID written without the hyphen) gives nothing.
QString vatNumberFromBusinessId(const QString &text)
{
    // Example: "1234567-8" (9 characters) gives "FI12345678"; "12345678" (8) gives a null text,
    // which readRecord() ignores, so a vatNumber read earlier stays.
    if (text.size() <= 8)
        return QString();
    return QStringLiteral("FI") + QString(text).remove(QLatin1Char('-'));
}

QString malformedMessage(const QXmlStreamReader &xml)
{
    return QCoreApplication::translate("CustomerXMLFormat", "Virheellinen XML-tiedosto rivillä %1: %2.")
        .arg(xml.lineNumber())
        .arg(xml.errorString());
}

// Reads records below the root until one is taken: readRecord() gives 1
// for a record taken, 0 for one passed over, -1 for an error it has set.
// False at the end of the records or at an error, and from then on.
template<typename ReadRecord>
bool readUntilRecord(QXmlStreamReader &xml, bool &rootRead, bool &finished, QString &error, const char *name,
                     const char *alias, ReadRecord readRecord)
{
    // finished is sticky: after an end or an error every later call returns false at once without
    // touching the reader.
    while (!finished && nextRecord(xml, rootRead, name, alias)) {
        const int result = readRecord();
        if (result > 0)
            return true;
        // readRecord() has already written its own message; setting finished here skips the
        // malformedMessage() below, which keeps that message.
        if (result < 0)
            finished = true;
    }
    // Only a reader error that ended nextRecord() is reported; a plain end of the document leaves
    // error empty, which callers take as the real end.
    if (!finished && xml.hasError())
        error = malformedMessage(xml);
    finished = true;
    return false;
}

// How the bytes of an import file are to be read: codec null for the
// stream's own choice (a UTF-16 or UTF-32 byte order mark), badLine the
// line of the first byte that can be read as neither UTF-8 nor
// Windows-1252, 0 for none.
struct EncodingScan {
    QTextCodec *codec = nullptr;
    int badLine = 0;
};

bool undefinedInWindows1252(unsigned char byte)
{
    return byte == 0x81 || byte == 0x8d || byte == 0x8f || byte == 0x90 || byte == 0x9d;
}

// Reads the whole device once and goes back to where it was.
EncodingScan scanEncoding(QIODevice *device)
{
    EncodingScan result;
    // Saved so that the text stream later starts where the scan began, not at the end the scan
    // leaves.
    const qint64 start = device->pos();
    const QByteArray head = device->peek(4);
    // With a byte order mark the codec stays null and the stream chooses the encoding; peek() has
    // not moved the position.
    if (head.startsWith("\xff\xfe") || head.startsWith("\xfe\xff") || head.startsWith(QByteArray("\0\0\xfe\xff", 4)))
        return result;

    // Lines end as the CSV reader ends them: at LF, CR LF or a lone CR.
    int line = 1;
    bool afterCarriageReturn = false;
    int firstInvalidLine = 0;
    int firstUndefinedLine = 0;
    bool multiByte = false;
    // The continuation bytes still expected and the range the next one must
    // fall in (narrower after some lead bytes: no overlong forms, no
    // surrogates, nothing above U+10FFFF).
    int expected = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    char chunk[1 << 16];
    for (;;) {
        const qint64 count = device->read(chunk, sizeof chunk);
        if (count <= 0)
            break;
        for (qint64 i = 0; i < count; ++i) {
            const auto byte = static_cast<unsigned char>(chunk[i]);
            if (byte == '\r' || (byte == '\n' && !afterCarriageReturn))
                ++line;
            afterCarriageReturn = byte == '\r';
            // ASCII outside a sequence is valid in both encodings and never undefined in
            // Windows-1252.
            if (byte < 0x80 && expected == 0)
                continue;
            // Noted even for bytes that turn out to be valid UTF-8; the undefined line is used
            // only when the file is not valid UTF-8.
            if (undefinedInWindows1252(byte) && firstUndefinedLine == 0)
                firstUndefinedLine = line;
            // Example: 0xC3 sets expected to 1 with the range 0x80 to 0xBF; a following 0xA4
            // completes the sequence and sets multiByte, while a following 'a' marks the line
            // invalid and is then taken as plain ASCII.
            if (expected > 0) {
                if (byte >= low && byte <= high) {
                    low = 0x80;
                    high = 0xbf;
                    if (--expected == 0)
                        multiByte = true;
                    continue;
                }
                // A broken sequence: unless it is ASCII, the current byte is judged afresh below
                // as a possible lead byte.
                expected = 0;
                if (firstInvalidLine == 0)
                    firstInvalidLine = line;
                if (byte < 0x80)
                    continue;
            }
            // Reset before each lead byte so that a range narrowed by an earlier lead does not
            // carry over.
            low = 0x80;
            high = 0xbf;
            // Bytes that fit none of the lead ranges, stray continuation bytes among them, fall to
            // the last branch and mark the line invalid.
            if (byte >= 0xc2 && byte <= 0xdf) {
                expected = 1;
            } else if (byte >= 0xe0 && byte <= 0xef) {
                expected = 2;
                if (byte == 0xe0)
                    low = 0xa0;
                else if (byte == 0xed)
                    high = 0x9f;
            } else if (byte >= 0xf0 && byte <= 0xf4) {
                expected = 3;
                if (byte == 0xf0)
                    low = 0x90;
                else if (byte == 0xf4)
                    high = 0x8f;
            } else if (firstInvalidLine == 0) {
                firstInvalidLine = line;
            }
        }
    }
    // A file that ends inside a sequence is invalid on its last line.
    if (expected > 0 && firstInvalidLine == 0)
        firstInvalidLine = line;
    device->seek(start);

    // Plain ASCII also ends here and is read as UTF-8.
    if (firstInvalidLine == 0) {
        result.codec = QTextCodec::codecForName("UTF-8");
    } else if (multiByte) {
        // Valid UTF-8 beside bytes that are not: no one encoding reads
        // every line right.
        result.badLine = firstInvalidLine;
    } else if (firstUndefinedLine > 0) {
        // Reached only when no valid multi-byte sequence was seen, so the reported line is that of
        // the first undefined byte, not of the first invalid one.
        result.badLine = firstUndefinedLine;
    } else {
        result.codec = QTextCodec::codecForName("Windows-1252");
    }
    return result;
}

QString valueMessage(const char *context, const char *text, qint64 line, const QString &value)
{
    // The text is translated first and filled afterwards, so a translation keeps the %1 place for
    // the line and the %2 place for the value.
    return QCoreApplication::translate(context, text).arg(line).arg(value);
}

// The customer table's names of the columns of a customer file.
const char *const customerColumnLabels[customerColumns] = {
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Nro"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Nimi"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Lähiosoite"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Postinumero"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Postitoimipaikka"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Maa"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Yhteyshenkilö"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Sähköpostiosoite"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Puhelinnumero"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Y-tunnus / VAT"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Viitenumero"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Maksuehdot"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Verkkolaskuvälittäjä"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Verkkolaskuosoite"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "OVT-tunnus"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Oma 1"),
    QT_TRANSLATE_NOOP("CustomerCSVFormat", "Oma 2"),
};
const int ediCodeColumn = 14;

// The product table's names of the columns of a product file.
const int productColumns = 7;
const char *const productColumnLabels[productColumns] = {
    QT_TRANSLATE_NOOP("ProductCSVFormat", "Nro"),
    QT_TRANSLATE_NOOP("ProductCSVFormat", "Nimi"),
    QT_TRANSLATE_NOOP("ProductCSVFormat", "Yksikkö"),
    QT_TRANSLATE_NOOP("ProductCSVFormat", "Veroton"),
    QT_TRANSLATE_NOOP("ProductCSVFormat", "Verollinen"),
    QT_TRANSLATE_NOOP("ProductCSVFormat", "ALV-%"),
    QT_TRANSLATE_NOOP("ProductCSVFormat", "Tuoteryhmä"),
};

// Refuses a line with a NUL character in a column that is read, as the
// command line refuses such a value: the message names the line and the
// column by the label of its layout (labels[i] for column i). True when
// the line has none.
bool refuseNulCharacter(const QStringList &fields, const char *const *labels, int columns, bool withoutEdiCode,
                        const char *context, qint64 line, QString *error)
{
    // Only the layout's columns are checked, and only as far as the line has fields; extra columns
    // are never read.
    for (int column = 0; column < columns && column < fields.size(); ++column) {
        if (!RecordLimits::containsNulCharacter(fields.at(column)))
            continue;
        // Example: in the export layout column 14 holds "c1", so its label is taken from index 15,
        // "Oma 1".
        const int label = withoutEdiCode && column >= ediCodeColumn ? column + 1 : column;
        *error = QCoreApplication::translate("CSVImportLines", "Virheellinen arvo tiedoston rivillä %1: %2.")
                     .arg(line)
                     .arg(RecordLimits::nulCharacterError(QCoreApplication::translate(context, labels[label])));
        return false;
    }
    return true;
}

} // namespace

void ImportedCustomer::applyTo(Customer *target) const
{
    // copy() overwrites every field, so the target's id and deleted flag are saved first and put
    // back at the end.
    const int id = target->id;
    const bool deleted = target->deleted;
    if (replacesProperties) {
        customer.copy(target);
    } else {
        // The target's properties are saved so that copy() cannot drop the ones the file has no
        // column for; then only the keys of customerPropertyKeys are passed on, and "e3" not at
        // all when the file had no EDI column.
        const QMap<QString, QVariant> properties = target->properties;
        customer.copy(target);
        target->properties = properties;
        for (const char *key : customerPropertyKeys) {
            if (!hasEdiCode && qstrcmp(key, ediCodeKey) == 0)
                continue;
            const QString name = QLatin1String(key);
            target->setPropertyIfNotEmpty(name, customer.property(name).toString());
        }
    }
    target->id = id;
    target->deleted = deleted;
}

void ImportedProduct::applyTo(Product *target) const
{
    target->number = product.number;
    if (hasName)
        target->name = product.name;
    if (hasUnitCode)
        target->unitCode = product.unitCode;
    if (hasAmount) {
        // amount and vatExcluded are set together, because the flag tells whether the amount
        // includes VAT.
        target->amount = product.amount;
        target->vatExcluded = product.vatExcluded;
    }
    if (hasVatRate)
        target->vatRate = product.vatRate;
    if (hasCategory)
        target->category = product.category;
}

CSVImportLines::CSVImportLines(QIODevice *device, int csvFormat)
    : m_device(device)
    , m_csv(&m_stream)
{
    m_csv.setDelimiters(delimiterOf(csvFormat));
}

bool CSVImportLines::start()
{
    // Runs once; later calls only report whether the first one failed.
    if (m_started)
        return m_error.isEmpty();
    m_started = true;

    QIODevice *device = m_device;
    // A sequential device cannot seek back after the scan, so its bytes are read into m_bytes and
    // a QBuffer over them, owned by m_copy, is read from instead.
    if (device->isSequential()) {
        m_bytes = device->readAll();
        auto *buffer = new QBuffer(&m_bytes);
        buffer->open(QIODevice::ReadOnly);
        m_copy.reset(buffer);
        device = buffer;
    }
    // The error stays in m_error, so every later header() and next() call gives nothing.
    const EncodingScan scan = scanEncoding(device);
    if (scan.badLine > 0) {
        m_error = tr("Virheellinen merkki tiedoston rivillä %1: tiedosto ei ole UTF-8- eikä Windows-1252-merkistössä. "
                     "Tallenna se UTF-8-muodossa ja tuo uudelleen.")
                      .arg(scan.badLine);
        return false;
    }
    m_stream.setDevice(device);
    if (scan.codec)
        m_stream.setCodec(scan.codec);

    // The header is taken as one raw line and split by a separate CSV reader over that text alone,
    // so a quote in the header cannot run on into the records; m_csv goes on from the next line.
    QString headerText = m_csv.readRawLine();
    QTextStream headerStream(&headerText);
    CSV headerFields(&headerStream);
    headerFields.setDelimiters(m_csv.delimiters());
    for (const QString &field : headerFields.readLine())
        m_header.append(notNull(field));
    return true;
}

QStringList CSVImportLines::header()
{
    // Starts the reading if needed; after a failed start the header is empty.
    start();
    return m_header;
}

QStringList CSVImportLines::next(int *line)
{
    if (!start())
        return QStringList();
    QStringList fields = m_csv.readLine();
    *line = m_csv.lineNumber();
    if (m_csv.unclosedQuote()) {
        // The rest of the file would end up in one field of this record.
        m_error = tr("Sulkematon lainausmerkki tiedoston rivillä %1: kenttä jatkuu tiedoston loppuun asti. "
                     "Tarkista rivin lainausmerkit.")
                      .arg(*line);
        return QStringList();
    }
    for (QString &field : fields)
        field = notNull(field);
    return fields;
}

CustomerCSVFormat::CustomerCSVFormat(QIODevice *device, int csvFormat)
    : m_lines(device, csvFormat)
{
}

QStringList CustomerCSVFormat::exportHeader()
{
    return {QStringLiteral("Nro"),
            QStringLiteral("Nimi"),
            QStringLiteral("Lähiosoite"),
            QStringLiteral("Postinumero"),
            QStringLiteral("Postitoimipaikka"),
            QStringLiteral("Maa"),
            QStringLiteral("Yhteyshenkilö"),
            QStringLiteral("Sähköpostiosoite"),
            QStringLiteral("Puhelinnumero"),
            QStringLiteral("VAT-numero"),
            QStringLiteral("Viitenumero"),
            QStringLiteral("Maksuehdot"),
            QStringLiteral("Verkkolaskuvälittäjän tunnus"),
            QStringLiteral("Verkkolaskuosoite"),
            QStringLiteral("Oma 1"),
            QStringLiteral("Oma 2")};
}

bool CustomerCSVFormat::read(ImportedCustomer *record)
{
    if (!m_error.isEmpty())
        return false;
    // Decided on the first read only: the header must have exactly the export's 16 names, compared
    // trimmed and in any letter case; otherwise the 17-column layout applies.
    if (!m_layoutKnown) {
        const QStringList header = m_lines.header();
        const QStringList exported = exportHeader();
        m_exportLayout = header.size() == exported.size();
        for (int i = 0; m_exportLayout && i < header.size(); ++i)
            m_exportLayout = header.at(i).trimmed().compare(exported.at(i), Qt::CaseInsensitive) == 0;
        m_layoutKnown = true;
    }
    int line = 0;
    QStringList fields = m_lines.next(&line);
    // An empty list means both the end and an error; errorString() is empty only at the real end.
    if (fields.isEmpty()) {
        m_error = m_lines.errorString();
        return false;
    }
    for (QString &field : fields) {
        if (field == QLatin1String("."))
            field = QLatin1String("");
    }
    // Padding lets the code below index every column without range checks; a short line reads as
    // empty trailing fields.
    while (fields.size() < customerColumns)
        fields.append(QLatin1String(""));
    // The export's layout has one column fewer: no EDI code.
    if (!refuseNulCharacter(fields, customerColumnLabels, m_exportLayout ? customerColumns - 1 : customerColumns,
                            m_exportLayout, "CustomerCSVFormat", line, &m_error))
        return false;

    // The number and the post code are checked before customer.clear(), so a refused line leaves
    // the caller's record as it was.
    bool ok = false;
    // toInt() fails on an empty field, so a line without a number stops the import rather than
    // being passed over.
    const int number = fields.at(0).toInt(&ok);
    if (!ok) {
        m_error = valueMessage("CustomerCSVFormat", "Virheellinen asiakasnumero tiedoston rivillä %1: \"%2\".", line,
                               fields.at(0));
        return false;
    }
    if (RecordLimits::length(fields.at(3)) > RecordLimits::customerPostCode) {
        m_error = valueMessage("CustomerCSVFormat", "Virheellinen postinumero tiedoston rivillä %1: \"%2\".", line,
                               fields.at(3));
        return false;
    }

    Customer &customer = record->customer;
    customer.clear();
    customer.number = number;
    customer.name = fields.at(1);
    customer.streetName = fields.at(2);
    customer.postCode = fields.at(3);
    customer.townName = fields.at(4);
    customer.country = fields.at(5);
    customer.contact = fields.at(6);
    customer.emailAddress = fields.at(7);
    customer.phoneNumber = fields.at(8);
    customer.vatNumber = fields.at(9);
    customer.referenceNumber = fields.at(10);
    customer.paymentTerms = fields.at(11);
    // Example: in the full layout e1, e2, e3, c1 and c2 come from columns 12 to 16; in the export
    // layout e3 is skipped and c1 and c2 come from columns 14 and 15.
    int column = 12;
    for (const char *key : customerPropertyKeys) {
        if (m_exportLayout && qstrcmp(key, ediCodeKey) == 0)
            continue;
        customer.setPropertyIfNotEmpty(QLatin1String(key), fields.at(column++));
    }
    record->replacesProperties = false;
    // Without an EDI column applyTo() leaves the target's "e3" untouched.
    record->hasEdiCode = !m_exportLayout;
    return true;
}

ProductCSVFormat::ProductCSVFormat(QIODevice *device, int csvFormat)
    : m_lines(device, csvFormat)
    , m_priceFormat(Constants::amountFractionDigits, Constants::amountMinFractionDigits)
    , m_percentageFormat(Constants::percentageFractionDigits, Constants::percentageMinFractionDigits)
{
}

bool ProductCSVFormat::read(ImportedProduct *record)
{
    if (!m_error.isEmpty())
        return false;
    int line = 0;
    const QStringList fields = m_lines.next(&line);
    if (fields.isEmpty()) {
        m_error = m_lines.errorString();
        return false;
    }
    if (!refuseNulCharacter(fields, productColumnLabels, productColumns, false, "ProductCSVFormat", line, &m_error))
        return false;
    const int count = fields.size();
    // A column past the end gives a null text, which isEmpty() treats like an empty field, so a
    // missing price or VAT column leaves its flag false.
    const auto column = [&fields, count](int index) { return index < count ? fields.at(index) : QString(); };

    Product &product = record->product;
    product.clear();
    // fields is not empty here, so column 0 always exists.
    product.number = fields.at(0);
    // The name, unit and category flags depend only on whether the column exists: a column that
    // exists but is empty sets its field to empty text in applyTo().
    record->hasName = count >= 2;
    if (record->hasName)
        product.name = fields.at(1);
    record->hasUnitCode = count >= 3;
    if (record->hasUnitCode)
        product.unitCode = fields.at(2);

    // Both prices parsed before either is taken, so that a bad line changes
    // nothing; the price with VAT wins when both are given.
    record->hasAmount = false;
    const QString vatExcluded = column(3);
    if (!vatExcluded.isEmpty()) {
        bool ok = false;
        product.amount = m_priceFormat.parse(vatExcluded, ok);
        if (!ok) {
            m_error = valueMessage("ProductCSVFormat", "Virheellinen veroton hinta tiedoston rivillä %1: \"%2\".", line,
                                   vatExcluded);
            return false;
        }
        product.vatExcluded = true;
        record->hasAmount = true;
    }
    const QString vatIncluded = column(4);
    if (!vatIncluded.isEmpty()) {
        bool ok = false;
        product.amount = m_priceFormat.parse(vatIncluded, ok);
        if (!ok) {
            m_error = valueMessage("ProductCSVFormat", "Virheellinen verollinen hinta tiedoston rivillä %1: \"%2\".",
                                   line, vatIncluded);
            return false;
        }
        product.vatExcluded = false;
        record->hasAmount = true;
    }
    const QString vatRate = column(5);
    record->hasVatRate = !vatRate.isEmpty();
    if (record->hasVatRate) {
        bool ok = false;
        const long long rate = m_percentageFormat.parse(vatRate, ok);
        // The parsed value is kept only if it fits int, the type it is stored through; a larger
        // one stops the import instead of wrapping.
        if (!ok || rate < INT_MIN || rate > INT_MAX) {
            m_error = valueMessage("ProductCSVFormat", "Virheellinen ALV-kanta tiedoston rivillä %1: \"%2\".", line,
                                   vatRate);
            return false;
        }
        product.vatRate = int(rate);
    }
    record->hasCategory = count >= 7;
    if (record->hasCategory)
        product.category = fields.at(6);
    return true;
}

CustomerXMLFormat::CustomerXMLFormat(QIODevice *device)
    : m_xml(device)
{
}

bool CustomerXMLFormat::read(ImportedCustomer *record)
{
    // readUntilRecord() calls readRecord() through the lambda until one record has a usable
    // number; passed-over records never reach the caller.
    if (!readUntilRecord(m_xml, m_rootRead, m_finished, m_error, "customer", nullptr,
                         [this, record] { return readRecord(&record->customer); }))
        return false;
    record->replacesProperties = true;
    return true;
}

int CustomerXMLFormat::readRecord(Customer *customer)
{
    // Fields without an element keep the values clear() gives them.
    customer->clear();
    while (m_xml.readNextStartElement()) {
        // Both "number" and "custNo" give the customer number; a later one in the same record
        // overrides an earlier one.
        if (nameIs(m_xml, "number") || nameIs(m_xml, "custNo")) {
            const QString text = fieldText(m_xml);
            // A nested element inside the number is a reader error and is reported below as
            // malformed XML, not as a bad number.
            if (m_xml.hasError())
                break;
            bool ok = false;
            customer->number = text.toInt(&ok);
            // A number that is no integer stops the whole import, while a negative number only
            // passes the record over.
            if (!ok) {
                m_error = valueMessage("CustomerXMLFormat", "Virheellinen asiakasnumero tiedoston rivillä %1: \"%2\".",
                                       m_xml.lineNumber(), text);
                return -1;
            }
            continue;
        }

        QString *field = nullptr;
        // Several element names map to one field; the last such element in a record wins.
        if (nameIs(m_xml, "name") || nameIs(m_xml, "company") || nameIs(m_xml, "person"))
            field = &customer->name;
        else if (nameIs(m_xml, "contactPerson"))
            field = &customer->contact;
        else if (nameIs(m_xml, "address") || nameIs(m_xml, "streetName"))
            field = &customer->streetName;
        else if (nameIs(m_xml, "postCode"))
            field = &customer->postCode;
        else if (nameIs(m_xml, "city") || nameIs(m_xml, "townName"))
            field = &customer->townName;
        else if (nameIs(m_xml, "phone") || nameIs(m_xml, "phoneNumber"))
            field = &customer->phoneNumber;
        else if (nameIs(m_xml, "email") || nameIs(m_xml, "emailAddress"))
            field = &customer->emailAddress;
        else if (nameIs(m_xml, "termOfPayment") || nameIs(m_xml, "termsOfPayment") || nameIs(m_xml, "paymentTerms"))
            field = &customer->paymentTerms;
        else if (nameIs(m_xml, "vatNumber"))
            field = &customer->vatNumber;

        if (field) {
            *field = fieldText(m_xml);
        } else if (nameIs(m_xml, "businessID")) {
            // A businessID overrides a vatNumber read before it, and a later vatNumber overrides
            // it in turn; an ID without its hyphen changes nothing.
            const QString vatNumber = vatNumberFromBusinessId(fieldText(m_xml));
            if (!vatNumber.isEmpty())
                customer->vatNumber = vatNumber;
        } else {
            // Unknown elements are skipped with all their content.
            m_xml.skipCurrentElement();
        }
        if (m_xml.hasError())
            break;
    }
    if (m_xml.hasError()) {
        m_error = malformedMessage(m_xml);
        return -1;
    }
    // 1 takes the record; 0 lets readUntilRecord() move on to the next one.
    return customer->number >= 0 ? 1 : 0;
}

ProductXMLFormat::ProductXMLFormat(QIODevice *device)
    : m_xml(device)
    , m_priceFormat(Constants::amountFractionDigits, Constants::amountMinFractionDigits)
    , m_percentageFormat(Constants::percentageFractionDigits, Constants::percentageMinFractionDigits)
{
}

bool ProductXMLFormat::read(ImportedProduct *record)
{
    // "product" and "item" elements are read the same way by readRecord().
    if (!readUntilRecord(m_xml, m_rootRead, m_finished, m_error, "product", "item",
                         [this, record] { return readRecord(&record->product); }))
        return false;
    // Every field: what the file lacks becomes empty.
    *record = ImportedProduct{record->product};
    return true;
}

int ProductXMLFormat::readRecord(Product *product)
{
    product->clear();
    while (m_xml.readNextStartElement()) {
        // Both "code" and "number" give the product number; the last one read wins.
        if (nameIs(m_xml, "code") || nameIs(m_xml, "number")) {
            product->number = fieldText(m_xml);
        } else if (nameIs(m_xml, "name")) {
            product->name = fieldText(m_xml);
        } else if (nameIs(m_xml, "unit") || nameIs(m_xml, "unitCode")) {
            product->unitCode = fieldText(m_xml);
        } else if (nameIs(m_xml, "price") || nameIs(m_xml, "amount")) {
            const QString text = fieldText(m_xml);
            if (m_xml.hasError())
                break;
            bool ok = false;
            const long long amount = m_priceFormat.parse(text, ok);
            if (!ok) {
                m_error = valueMessage("ProductXMLFormat", "Virheellinen à-hinta tiedoston rivillä %1: \"%2\".",
                                       m_xml.lineNumber(), text);
                return -1;
            }
            // An XML price is always taken as a price with VAT.
            product->setAmountVatIncluded(amount);
        } else if (nameIs(m_xml, "vat") || nameIs(m_xml, "vatRate")) {
            const QString text = fieldText(m_xml);
            if (m_xml.hasError())
                break;
            bool ok = false;
            const long long rate = m_percentageFormat.parse(text, ok);
            // As in the CSV reader, the rate must fit int.
            if (!ok || rate < INT_MIN || rate > INT_MAX) {
                m_error = valueMessage("ProductXMLFormat", "Virheellinen ALV-kanta tiedoston rivillä %1: \"%2\".",
                                       m_xml.lineNumber(), text);
                return -1;
            }
            product->vatRate = int(rate);
        } else {
            m_xml.skipCurrentElement();
        }
        if (m_xml.hasError())
            break;
    }
    if (m_xml.hasError()) {
        m_error = malformedMessage(m_xml);
        return -1;
    }
    // An empty number, as in a record with no number element at all, passes the record over.
    return product->number.isEmpty() ? 0 : 1;
}
