#include "masterdataformats.h"

#include "core/constants.h"

#include <QIODevice>

#include <climits>

namespace {

const int customerColumns = 17;
const char *const customerPropertyKeys[] = {"e1", "e2", "e3", "c1", "c2"};

QString delimiterOf(int csvFormat)
{
    return csvFormat == 1 ? QStringLiteral(";") : QStringLiteral(",");
}

bool nameIs(const QXmlStreamReader &xml, const char *name)
{
    return xml.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Moves to the start of the next record below the root, passing over every
// other element below it with its content. False at the root's end, at the
// end of the document or at an error.
bool nextRecord(QXmlStreamReader &xml, bool &rootRead, const char *name, const char *alias = nullptr)
{
    if (!rootRead) {
        if (!xml.readNextStartElement())
            return false;
        rootRead = true;
    }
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
    return text.isNull() ? QLatin1String("") : text;
}

// The text of a field element; an element inside it is an error.
QString fieldText(QXmlStreamReader &xml)
{
    return notNull(xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement));
}

// "FI" and the digits of a business ID written with its hyphen; a shorter
// text (an ID written without the hyphen) gives nothing.
QString vatNumberFromBusinessId(const QString &text)
{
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
    while (!finished && nextRecord(xml, rootRead, name, alias)) {
        const int result = readRecord();
        if (result > 0)
            return true;
        if (result < 0)
            finished = true;
    }
    if (!finished && xml.hasError())
        error = malformedMessage(xml);
    finished = true;
    return false;
}

QString valueMessage(const char *context, const char *text, qint64 line, const QString &value)
{
    return QCoreApplication::translate(context, text).arg(line).arg(value);
}

} // namespace

void ImportedCustomer::applyTo(Customer *target) const
{
    const int id = target->id;
    const bool deleted = target->deleted;
    if (replacesProperties) {
        customer.copy(target);
    } else {
        const QMap<QString, QVariant> properties = target->properties;
        customer.copy(target);
        target->properties = properties;
        for (const char *key : customerPropertyKeys) {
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
        target->amount = product.amount;
        target->vatExcluded = product.vatExcluded;
    }
    if (hasVatRate)
        target->vatRate = product.vatRate;
    if (hasCategory)
        target->category = product.category;
}

CSVImportLines::CSVImportLines(QIODevice *device, int csvFormat)
    : m_stream(device)
    , m_csv(&m_stream)
{
    m_csv.setDelimiters(delimiterOf(csvFormat));
}

QStringList CSVImportLines::next(int *line)
{
    if (!m_headerRead) {
        m_stream.readLine();
        m_headerRead = true;
    }
    QStringList fields = m_csv.readLine();
    // The header was the first line.
    *line = m_csv.lineNumber() + 1;
    for (QString &field : fields)
        field = notNull(field);
    return fields;
}

CustomerCSVFormat::CustomerCSVFormat(QIODevice *device, int csvFormat)
    : m_lines(device, csvFormat)
{
}

bool CustomerCSVFormat::read(ImportedCustomer *record)
{
    if (!m_error.isEmpty())
        return false;
    int line = 0;
    QStringList fields = m_lines.next(&line);
    if (fields.isEmpty())
        return false;
    for (QString &field : fields) {
        if (field == QLatin1String("."))
            field = QLatin1String("");
    }
    while (fields.size() < customerColumns)
        fields.append(QLatin1String(""));

    bool ok = false;
    const int number = fields.at(0).toInt(&ok);
    if (!ok) {
        m_error = valueMessage("CustomerCSVFormat", "Virheellinen asiakasnumero tiedoston rivillä %1: \"%2\".", line,
                               fields.at(0));
        return false;
    }
    if (fields.at(3).size() > 10) {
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
    int column = 12;
    for (const char *key : customerPropertyKeys)
        customer.setPropertyIfNotEmpty(QLatin1String(key), fields.at(column++));
    record->replacesProperties = false;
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
    if (fields.isEmpty())
        return false;
    const int count = fields.size();
    const auto column = [&fields, count](int index) { return index < count ? fields.at(index) : QString(); };

    Product &product = record->product;
    product.clear();
    product.number = fields.at(0);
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
    if (!readUntilRecord(m_xml, m_rootRead, m_finished, m_error, "customer", nullptr,
                         [this, record] { return readRecord(&record->customer); }))
        return false;
    record->replacesProperties = true;
    return true;
}

int CustomerXMLFormat::readRecord(Customer *customer)
{
    customer->clear();
    while (m_xml.readNextStartElement()) {
        if (nameIs(m_xml, "number") || nameIs(m_xml, "custNo")) {
            const QString text = fieldText(m_xml);
            if (m_xml.hasError())
                break;
            bool ok = false;
            customer->number = text.toInt(&ok);
            if (!ok) {
                m_error = valueMessage("CustomerXMLFormat", "Virheellinen asiakasnumero tiedoston rivillä %1: \"%2\".",
                                       m_xml.lineNumber(), text);
                return -1;
            }
            continue;
        }

        QString *field = nullptr;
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
            const QString vatNumber = vatNumberFromBusinessId(fieldText(m_xml));
            if (!vatNumber.isEmpty())
                customer->vatNumber = vatNumber;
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
            product->setAmountVatIncluded(amount);
        } else if (nameIs(m_xml, "vat") || nameIs(m_xml, "vatRate")) {
            const QString text = fieldText(m_xml);
            if (m_xml.hasError())
                break;
            bool ok = false;
            const long long rate = m_percentageFormat.parse(text, ok);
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
    return product->number.isEmpty() ? 0 : 1;
}
