// The parsers of typed values: amounts, dates, business IDs and VAT numbers,
// reference numbers, IBANs and the property text of records. Each value that
// parses is written and read back unchanged; generated references are valid.
#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/dateformat.h"
#include "core/decimalformat.h"
#include "core/entityutil.h"
#include "core/invoice.h"
#include "fuzzsupport.h"

#include <QLocale>
#include <QMap>
#include <QVariant>

namespace {

// The parse runs with digit counts and grouping taken from the input, and a second format with the
// same fraction digits and a zero second argument reads the output back, so only the value has to
// survive, not the spelling.
void decimals(Fuzz::Reader &input)
{
    // Modulo 10 gives 0 to 9 digits, and the next byte is reduced modulo fractionDigits + 1: with
    // 3 digits it is 0 to 3, and with 0 digits the modulus is still 1, never zero.
    const int fractionDigits = input.byte() % 10;
    DecimalFormat format(fractionDigits, input.byte() % (fractionDigits + 1));
    format.setGrouping(input.byte() % 2);
    const QString text = input.piece();
    bool ok = false;
    const long long value = format.parse(text, ok);
    if (!ok)
        return;
    // Written in this locale and read back: the same value (grouping and the
    // U+2212 minus included).
    const QString written = format.format(value);
    bool again = false;
    DecimalFormat reader(fractionDigits, 0);
    const long long read = reader.parse(QString(written).remove(QChar(0x00A0)).remove(QLatin1Char(' '))
                                            .replace(QChar(0x2212), QLatin1Char('-')),
                                        again);
    Fuzz::check(again && read == value, "decimal round trip", text + QStringLiteral(" -> ") + written);
}

void dates(Fuzz::Reader &input)
{
    // Static, so it is built once for the whole run; only its const parse and format are called.
    static const DateFormat format;
    const QString text = input.piece();
    const QDate date = format.parse(text);
    // An invalid date means the text did not parse, so only real days are written back.
    if (!date.isValid())
        return;
    const QString written = format.format(date);
    Fuzz::check(format.parse(written) == date, "date round trip", text + QStringLiteral(" -> ") + written);
}

// One piece feeds business ID, VAT, reference and IBAN helpers; beyond the checked round trips,
// the other calls only have to return without crashing.
void identifiers(Fuzz::Reader &input)
{
    const QString text = input.piece();
    if (Customer::isValidBusinessId(text)) {
        const QString vat = Customer::convertBusinessIdToVatNumber(text);
        Fuzz::check(Customer::isValidVatNumber(vat), "VAT number of a business ID", text + QStringLiteral(" -> ") + vat);
        // A short form ("124567-5") comes back in full ("0124567-5"), which
        // gives the same VAT number again.
        const QString again = Customer::convertVatNumberToBusinessId(vat);
        Fuzz::check(Customer::isValidBusinessId(again) && Customer::convertBusinessIdToVatNumber(again) == vat,
                    "business ID round trip", text + QStringLiteral(" -> ") + vat + QStringLiteral(" -> ") + again);
    }
    // Results unused: these run only for crashes and sanitizer findings on arbitrary text.
    Customer::isValidVatNumberOrBusinessId(text);
    Customer::convertVatNumberToBusinessId(text);

    // A generated reference: 3 to 19 digits without a leading zero, then the
    // check digit of those, whatever was typed.
    const QString reference = Invoice::appendCheckDigitToReferenceNumber(text);
    // The reference without its last character, e.g. 12345672 splits into base 1234567 and digit
    // 2, which the check below compares with the digit computed from the base.
    const QString base = reference.left(reference.size() - 1);
    Fuzz::check(base.size() >= 3 && base.size() <= 19 && !base.startsWith(QLatin1Char('0')), "reference base",
                text + QStringLiteral(" -> ") + reference);
    for (const QChar c : reference)
        Fuzz::check(c >= QLatin1Char('0') && c <= QLatin1Char('9'), "reference digits", reference);
    Fuzz::check(reference.right(1).toInt() == Invoice::calculateReferenceNumberCheckDigit(base), "check digit",
                reference);
    // Outputs are discarded: the formatters first get a reference already checked as digits, then
    // the raw text.
    Invoice::formatReferenceNumber(reference);
    Invoice::formatRfReferenceNumber(Invoice::referenceNumberToRf(reference));
    Invoice::formatSpyReferenceNumber(reference);
    Invoice::formatReferenceNumber(text);
    Invoice::referenceNumberToRf(text);

    // Whatever ibanToBban returns for text that is no IBAN goes straight to formatBban.
    BankAccount::formatBban(BankAccount::ibanToBban(text));
    BankAccount::formatIban(text);
}

void properties(Fuzz::Reader &input)
{
    const QString text = input.piece();
    QMap<QString, QVariant> first;
    EntityUtil::propertiesFromString(text, first);
    QMap<QString, QVariant> second;
    // The text rebuilt from the first map need not equal the input, but reading it back must give
    // the same map.
    EntityUtil::propertiesFromString(EntityUtil::propertiesToString(first), second);
    Fuzz::check(first == second, "property text round trip", text.left(80));

    Fuzz::check(EntityUtil::unescapeString(EntityUtil::escapeString(text)) == text, "escape round trip",
                text.left(80));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The Finnish default locale is set once, on the first input, before any format of the run is
    // made.
    static const bool localeSet = [] {
        QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
        return true;
    }();
    Q_UNUSED(localeSet);
    // Each round reads a selector byte, then a case that takes its own bytes, until the input runs
    // out, so one input can run the cases many times in any order.
    Fuzz::Reader input(data, size);
    while (!input.atEnd()) {
        switch (input.byte() % 4) {
        case 0:
            decimals(input);
            break;
        case 1:
            dates(input);
            break;
        case 2:
            identifiers(input);
            break;
        default:
            properties(input);
            break;
        }
    }
    return 0;
}
