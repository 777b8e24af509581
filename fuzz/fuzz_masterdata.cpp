// The customer and product import readers on any bytes: the first byte
// chooses the reader (customer or product, CSV with "," or ";", or XML),
// the rest is the file. Besides crashes, leaks and undefined behaviour:
// every record handed out is one the import may merge (and the database
// may store: no NUL character in a text), a reader that
// stops early says why, and it stops for good: no record comes after the
// first error, however often it is asked.
#include "core/masterdataformats.h"
#include "core/recordlimits.h"
#include "fuzzsupport.h"

#include <QBuffer>

#include <memory>

namespace {

// The texts of a record, run together.
QString fieldsOf(const Customer &customer)
{
    QString text = customer.name + customer.streetName + customer.postCode + customer.townName + customer.country
        + customer.contact + customer.emailAddress + customer.phoneNumber + customer.vatNumber
        + customer.referenceNumber + customer.paymentTerms;
    for (const QVariant &value : customer.properties)
        text += value.toString();
    return text;
}

QString fieldsOf(const Product &product)
{
    return product.number + product.name + product.unitCode + product.category;
}

// A CSV file is read as UTF-8 or as Windows-1252, or refused: a U+FFFD in
// a record must come from the file itself.
template <typename Record>
bool replacementExplained(const Record &record, bool xml, const QByteArray &input)
{
    return xml || input.contains("\xef\xbf\xbd") || !fieldsOf(record).contains(QChar(QChar::ReplacementCharacter));
}

void readCustomers(CustomerImportReader &reader, bool xml, const QByteArray &input)
{
    ImportedCustomer record;
    Customer target;
    target.clear();
    target.id = 1;
    QString firstError;
    while (reader.read(&record)) {
        Fuzz::check(firstError.isEmpty(), "customer record after an error", firstError);
        firstError = reader.errorString();
        const Customer &customer = record.customer;
        Fuzz::check(customer.id == -1, "customer record with an id", QString::number(customer.id));
        Fuzz::check(!xml || customer.number >= 0, "negative customer number merged", QString::number(customer.number));
        Fuzz::check(xml || RecordLimits::length(customer.postCode) <= RecordLimits::customerPostCode,
                    "post code over 10 characters", customer.postCode);
        Fuzz::check(!customer.name.isNull() && !customer.vatNumber.isNull() && !customer.postCode.isNull(),
                    "null text in a customer", customer.name);
        Fuzz::check(replacementExplained(customer, xml, input), "U+FFFD in a customer", customer.name);
        Fuzz::check(!RecordLimits::containsNulCharacter(fieldsOf(customer)), "NUL in a customer", customer.name);
        record.applyTo(&target);
        Fuzz::check(target.id == 1 && target.number == customer.number, "customer merged wrongly",
                    QString::number(target.number));
    }
    Fuzz::check(!reader.read(&record), "customer reader went on after stopping", reader.errorString());
    Fuzz::check(!reader.read(&record), "customer reader went on after stopping twice", reader.errorString());
    const QString error = reader.errorString();
    Fuzz::check(error.isEmpty() || error.contains(QStringLiteral("rivillä")), "message without a line", error);
}

void readProducts(ProductImportReader &reader, bool xml, const QByteArray &input)
{
    ImportedProduct record;
    Product target;
    target.clear();
    target.id = 2;
    QString firstError;
    while (reader.read(&record)) {
        Fuzz::check(firstError.isEmpty(), "product record after an error", firstError);
        firstError = reader.errorString();
        const Product &product = record.product;
        Fuzz::check(product.id == -1, "product record with an id", QString::number(product.id));
        Fuzz::check(!xml || !product.number.isEmpty(), "product without a number merged", product.name);
        Fuzz::check(!product.number.isNull() && !product.name.isNull() && !product.unitCode.isNull()
                        && !product.category.isNull(),
                    "null text in a product", product.number);
        Fuzz::check(replacementExplained(product, xml, input), "U+FFFD in a product", product.name);
        Fuzz::check(!RecordLimits::containsNulCharacter(fieldsOf(product)), "NUL in a product", product.number);
        record.applyTo(&target);
        Fuzz::check(target.id == 2 && target.number == product.number, "product merged wrongly", target.number);
    }
    Fuzz::check(!reader.read(&record), "product reader went on after stopping", reader.errorString());
    Fuzz::check(!reader.read(&record), "product reader went on after stopping twice", reader.errorString());
    const QString error = reader.errorString();
    Fuzz::check(error.isEmpty() || error.contains(QStringLiteral("rivillä")), "message without a line", error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int choice = data[0] % 6;
    QByteArray input = Fuzz::bytes(data + 1, size - 1);
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    switch (choice) {
    case 0:
    case 1: {
        CustomerCSVFormat reader(&buffer, choice);
        readCustomers(reader, false, input);
        break;
    }
    case 2:
    case 3: {
        ProductCSVFormat reader(&buffer, choice - 2);
        readProducts(reader, false, input);
        break;
    }
    case 4: {
        CustomerXMLFormat reader(&buffer);
        readCustomers(reader, true, input);
        break;
    }
    default: {
        ProductXMLFormat reader(&buffer);
        readProducts(reader, true, input);
        break;
    }
    }
    return 0;
}
