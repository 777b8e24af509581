/*
 * Writes each command's answer to a text stream as one JSON object. startResponse opens it with
 * the status, the first startRecord opens a "records" array and later ones are preceded by commas,
 * and endResponse closes the array only if a record was written, then adds a blank line and
 * flushes. The comma state lives in m_noRecordsYet and m_firstProperty between calls, so the call
 * order startResponse, records or one count or message, endResponse must be kept. The print
 * methods for each record kind map its fields to named properties, with decimals written through
 * four locale-independent DecimalFormats.
 */
#include "commandresponse.h"

#include "core/bankaccount.h"
#include "core/constants.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/payment.h"
#include "core/product.h"

#include <QDate>
#include <QTextStream>

namespace {

// Readers parse the numbers, so they are written the same way whatever the
// locale: "." as decimal point and no grouping.
DecimalFormat machineFormat(int fractionDigits, int minFractionDigits)
{
    // The digit counts pass through to DecimalFormat unchanged; only the decimal point and
    // grouping are overridden here.
    DecimalFormat format(fractionDigits, minFractionDigits);
    format.setDecimalPoint(QStringLiteral("."));
    format.setGrouping(false);
    return format;
}

} // namespace

// Only the pointer to the stream is kept; the stream has to stay valid for as long as this object
// writes responses.
CommandResponse::CommandResponse(QTextStream *stream)
    : m_stream(stream),
      m_quantityFormat(machineFormat(Constants::quantityFractionDigits,
                                     Constants::quantityMinFractionDigits)),
      m_amountFormat(machineFormat(Constants::amountFractionDigits,
                                   Constants::amountMinFractionDigits)),
      m_totalAmountFormat(machineFormat(Constants::totalAmountFractionDigits,
                                        Constants::totalAmountMinFractionDigits)),
      m_percentageFormat(machineFormat(Constants::percentageFractionDigits,
                                       Constants::percentageMinFractionDigits))
{
}

void CommandResponse::writeLineEnd()
{
    *m_stream << '\n';
}

void CommandResponse::startResponse(const QString &status)
{
    *m_stream << "{ \"status\": " << formatJsonString(status);
    // Reset per response, so the first startRecord of this response opens the array; a response
    // without records gets no "records" key at all.
    m_noRecordsYet = true;
}

void CommandResponse::startRecord(const QString &recordType)
{
    // For example, the first record writes `, "records": [`, a line end and "  {"; the second
    // writes only "," before its line end, so no trailing comma is ever left in the array.
    if (m_noRecordsYet) {
        *m_stream << ", \"records\": [";
        m_noRecordsYet = false;
    } else {
        *m_stream << ',';
    }
    writeLineEnd();
    *m_stream << "  {";
    m_firstProperty = true;
    // The record type is always the first property of a record, so this call clears
    // m_firstProperty and every later property gets its leading comma.
    printProperty(QStringLiteral("recordType"), recordType);
}

// The value is written as given, so it must already be valid JSON text: a number, true or false,
// or a string quoted by formatJsonString. The formatted decimals are passed here to stay unquoted
// numbers.
void CommandResponse::printRawProperty(const QString &name, const QString &value)
{
    if (m_firstProperty)
        m_firstProperty = false;
    else
        *m_stream << ',';
    writeLineEnd();
    *m_stream << "    " << formatJsonString(name) << ": " << value;
}

void CommandResponse::printProperty(const QString &name, const QString &value)
{
    printRawProperty(name, formatJsonString(value));
}

void CommandResponse::printProperty(const QString &name, int value)
{
    printRawProperty(name, QString::number(value));
}

void CommandResponse::printProperty(const QString &name, bool value)
{
    printRawProperty(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void CommandResponse::printProperty(const QString &name, const QDate &value)
{
    // An invalid or null date is written as the empty string "" rather than as null.
    printProperty(name, value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd")) : QString());
}

void CommandResponse::endRecord()
{
    // The record is closed without a comma; the next startRecord adds it if another record
    // follows.
    writeLineEnd();
    *m_stream << "  }";
}

// Must come before any startRecord: once a record is written the "records" array is still open and
// this key would land inside it.
void CommandResponse::printNumRemoved(int count)
{
    *m_stream << ", \"removed\": " << QString::number(count);
}

// The same rule as for the removed count: it belongs to the object itself, so it has to come
// before any record.
void CommandResponse::printMessage(const QString &message)
{
    *m_stream << ", \"message\": " << formatJsonString(message);
}

void CommandResponse::endResponse()
{
    // Traced: after records the output ends with a line end, "]}", a line end and an empty line;
    // without records it ends with a line end, "}" and the same two line ends. That empty line is
    // what readers split responses on.
    writeLineEnd();
    if (!m_noRecordsYet)
        *m_stream << ']';
    *m_stream << '}';
    writeLineEnd();
    writeLineEnd();
    // The whole response at once: a reader waiting on a pipe gets it
    // complete, and a stream of commands costs one write per response, not
    // one per line.
    m_stream->flush();
}

// Escapes only the backslash, the double quote, LF and CR; every other character, non-ASCII ones
// included, is copied as it is. Example: a"b\c becomes "a\"b\\c".
QString CommandResponse::formatJsonString(const QString &text)
{
    QString result;
    // Room for the text and its two quotes; the string grows past this only when escapes are
    // added.
    result.reserve(text.size() + 2);
    result.append(QLatin1Char('"'));
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\n':
            result.append(QLatin1String("\\n"));
            break;
        case '\r':
            result.append(QLatin1String("\\r"));
            break;
        case '"':
            result.append(QLatin1String("\\\""));
            break;
        case '\\':
            result.append(QLatin1String("\\\\"));
            break;
        default:
            result.append(c);
            break;
        }
    }
    result.append(QLatin1Char('"'));
    return result;
}

void CommandResponse::printPayment(const Payment *payment)
{
    startRecord(QStringLiteral("payment"));
    printProperty(QStringLiteral("id"), payment->id);
    printProperty(QStringLiteral("invoiceId"), payment->invoiceId);
    printProperty(QStringLiteral("date"), payment->date);
    printProperty(QStringLiteral("bankAccountId"), payment->bankAccountId);
    // Payment amounts use the total-amount format, as invoice totals do, not the one for item and
    // product amounts.
    printRawProperty(QStringLiteral("amount"), m_totalAmountFormat.format(payment->amount));
    endRecord();
}

void CommandResponse::printBankAccount(const BankAccount *bankAccount)
{
    startRecord(QStringLiteral("bankAccount"));
    printProperty(QStringLiteral("id"), bankAccount->id);
    printProperty(QStringLiteral("name"), bankAccount->name);
    printProperty(QStringLiteral("shortName"), bankAccount->shortName);
    printProperty(QStringLiteral("iban"), bankAccount->iban);
    printProperty(QStringLiteral("bic"), bankAccount->bic);
    printProperty(QStringLiteral("rowNumber"), bankAccount->rowNumber);
    endRecord();
}

void CommandResponse::printCustomer(const Customer *customer)
{
    startRecord(QStringLiteral("customer"));
    printProperty(QStringLiteral("id"), customer->id);
    printProperty(QStringLiteral("number"), customer->number);
    printProperty(QStringLiteral("name"), customer->name);
    printProperty(QStringLiteral("streetName"), customer->streetName);
    printProperty(QStringLiteral("postCode"), customer->postCode);
    printProperty(QStringLiteral("townName"), customer->townName);
    printProperty(QStringLiteral("country"), customer->country);
    printProperty(QStringLiteral("contact"), customer->contact);
    printProperty(QStringLiteral("vatNumber"), customer->vatNumber);
    printProperty(QStringLiteral("referenceNumber"), customer->referenceNumber);
    printProperty(QStringLiteral("emailAddress"), customer->emailAddress);
    printProperty(QStringLiteral("phoneNumber"), customer->phoneNumber);
    printProperty(QStringLiteral("paymentTerms"), customer->paymentTerms);
    // The two custom fields come from the customer's properties "c1" and "c2" and are printed only
    // when not empty, so readers must treat custom1 and custom2 as optional while every other key
    // is always present.
    const QString custom1 = customer->property(QStringLiteral("c1"), QString()).toString();
    if (!custom1.isEmpty())
        printProperty(QStringLiteral("custom1"), custom1);
    const QString custom2 = customer->property(QStringLiteral("c2"), QString()).toString();
    if (!custom2.isEmpty())
        printProperty(QStringLiteral("custom2"), custom2);
    endRecord();
}

void CommandResponse::printInvoice(const Invoice *invoice)
{
    startRecord(QStringLiteral("invoice"));
    printProperty(QStringLiteral("id"), invoice->id);
    printProperty(QStringLiteral("customerId"), invoice->customerId);
    printProperty(QStringLiteral("type"), invoice->type);
    printProperty(QStringLiteral("number"), invoice->number);
    printProperty(QStringLiteral("date"), invoice->date);
    printProperty(QStringLiteral("paymentTerms"), invoice->paymentTerms);
    printProperty(QStringLiteral("delivery"), invoice->delivery);
    printProperty(QStringLiteral("deliveryDate"), invoice->deliveryDate);
    printProperty(QStringLiteral("buyerRef"), invoice->buyerRef);
    printProperty(QStringLiteral("sellerRef"), invoice->sellerRef);
    // Raw, so that the percentage stays an unquoted JSON number.
    printRawProperty(QStringLiteral("interestOnArrears"),
                     m_percentageFormat.format(invoice->interestOnArrears));
    printProperty(QStringLiteral("dueDate"), invoice->dueDate);
    printProperty(QStringLiteral("referenceNumber"), invoice->referenceNumber);
    printRawProperty(QStringLiteral("amount"), m_totalAmountFormat.format(invoice->totalAmount));
    printRawProperty(QStringLiteral("balance"), m_totalAmountFormat.format(invoice->balance));
    endRecord();
}

void CommandResponse::printInvoiceItem(const InvoiceItem *item)
{
    startRecord(QStringLiteral("invoiceItem"));
    printProperty(QStringLiteral("id"), item->id);
    printProperty(QStringLiteral("invoiceId"), item->invoiceId);
    printProperty(QStringLiteral("productNumber"), item->productNumber);
    printProperty(QStringLiteral("productName"), item->productName);
    printRawProperty(QStringLiteral("quantity"), m_quantityFormat.format(item->quantity));
    printProperty(QStringLiteral("unitCode"), item->unitCode);
    // Both amounts are printed whatever vatExcluded says, each computed by the item's own method.
    printRawProperty(QStringLiteral("amountVatIncluded"),
                     m_amountFormat.format(item->amountVatIncluded()));
    printRawProperty(QStringLiteral("amountVatExcluded"),
                     m_amountFormat.format(item->amountVatExcluded()));
    printRawProperty(QStringLiteral("vatRate"), m_percentageFormat.format(item->vatRate));
    printProperty(QStringLiteral("vatExcluded"), item->vatExcluded);
    printRawProperty(QStringLiteral("discount"), m_percentageFormat.format(item->discount));
    printProperty(QStringLiteral("text"), item->text);
    endRecord();
}

void CommandResponse::printProduct(const Product *product)
{
    startRecord(QStringLiteral("product"));
    printProperty(QStringLiteral("id"), product->id);
    printProperty(QStringLiteral("number"), product->number);
    printProperty(QStringLiteral("name"), product->name);
    printProperty(QStringLiteral("unitCode"), product->unitCode);
    printRawProperty(QStringLiteral("amountVatIncluded"),
                     m_amountFormat.format(product->amountVatIncluded()));
    printRawProperty(QStringLiteral("amountVatExcluded"),
                     m_amountFormat.format(product->amountVatExcluded()));
    printRawProperty(QStringLiteral("vatRate"), m_percentageFormat.format(product->vatRate));
    printProperty(QStringLiteral("vatExcluded"), product->vatExcluded);
    printProperty(QStringLiteral("category"), product->category);
    endRecord();
}
