/*
 * Fills text templates for invoices and customers. The substitute and placeholder methods hand
 * TemplateString a lookup made by lookupFor(), and that lookup resolves each variable name through
 * valueForVariable(). It resolves names against the given invoice and customer, the registry's
 * settings and bank accounts, and any extra variables set with appendVariable(). The extra
 * variables and the escape flag are state kept between calls, so a caller sets or clears them
 * before substituting. The file-name helpers pass straight through to FileNameTemplate.
 */
#include "templatestringhelper.h"

#include "core/bankaccount.h"
#include "core/constants.h"
#include "core/customer.h"
#include "core/filenametemplate.h"
#include "core/invoice.h"
#include "core/settings.h"
#include "core/templatestring.h"
#include "db/registry.h"

#include <QLocale>
#include <QUrl>

#include <optional>

namespace {

const QLatin1String customerPrefix("customer/");

// An invalid date, such as an unset one, gives an empty text; a valid date uses the default
// locale's short format.
QString formatDate(const QDate &date)
{
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}

// The number of the short variables "{I}" and "{C}"; none without the record.
template<typename Record>
std::optional<int> numberOf(const Record *record)
{
    return record ? std::optional<int>(record->number) : std::nullopt;
}

} // namespace

// Amounts and percentages use the fraction-digit limits from Constants, for totalAmount, balance
// and interestOnArrears.
TemplateStringHelper::TemplateStringHelper(Registry *registry)
    : m_registry(registry)
    , m_amountFormat(Constants::totalAmountFractionDigits, Constants::totalAmountMinFractionDigits)
    , m_percentageFormat(Constants::percentageFractionDigits, Constants::percentageMinFractionDigits)
{
}

bool TemplateStringHelper::escapeEnabled() const
{
    return m_escapeEnabled;
}

void TemplateStringHelper::setEscapeEnabled(bool enabled)
{
    m_escapeEnabled = enabled;
}

void TemplateStringHelper::appendVariable(const QString &name, const QString &value)
{
    m_variables.insert(name, value);
}

void TemplateStringHelper::clearVariables()
{
    m_variables.clear();
}

// Only this form passes the escape flag on; the Once and placeholder forms below are given no such
// flag.
QString TemplateStringHelper::substituteVariables(const QString &text, Invoice *invoice, Customer *customer) const
{
    return TemplateString::substitute(text, lookupFor(invoice, customer), numberOf(invoice), numberOf(customer),
                                      m_escapeEnabled);
}

QString TemplateStringHelper::substituteVariablesOnce(const QString &text, Invoice *invoice, Customer *customer) const
{
    return TemplateString::substituteOnce(text, lookupFor(invoice, customer), numberOf(invoice), numberOf(customer));
}

QString TemplateStringHelper::valueOfPlaceholder(const QString &placeholder, Invoice *invoice,
                                                 Customer *customer) const
{
    return TemplateString::valueOfPlaceholder(placeholder, lookupFor(invoice, customer), numberOf(invoice),
                                              numberOf(customer));
}

// The lambda holds this and the raw invoice and customer pointers, so it must not be used after
// any of them is gone.
TemplateString::VariableLookup TemplateStringHelper::lookupFor(Invoice *invoice, Customer *customer) const
{
    return [this, invoice, customer](const QString &name) { return valueForVariable(name, invoice, customer); };
}

// This goes straight to FileNameTemplate, so the extra variables and the escape flag play no part
// here.
QString TemplateStringHelper::substituteShortVariables(const QString &text, Invoice *invoice, Customer *customer,
                                                       int documentType) const
{
    return FileNameTemplate::substitute(text, invoice, customer, documentType);
}

QFileInfo TemplateStringHelper::addSuffixToFilename(const QFileInfo &file)
{
    return FileNameTemplate::addSuffixToFilename(file);
}

QString TemplateStringHelper::toAscii(const QString &text)
{
    return FileNameTemplate::toAscii(text);
}

QString TemplateStringHelper::removeInvalidCharacters(const QString &text)
{
    return FileNameTemplate::removeInvalidCharacters(text);
}

QString TemplateStringHelper::valueForVariable(const QString &name, Invoice *invoice, Customer *customer) const
{
    // Extra variables are looked up first, so one named like a built-in, such as "number",
    // overrides it for every invoice and customer.
    const auto extra = m_variables.constFind(name);
    if (extra != m_variables.constEnd())
        return extra.value();

    // Invoice variables resolve only with an invoice; without one, even a name like "number" falls
    // through to the customer check and ends as an empty text.
    if (invoice) {
        if (name == QLatin1String("number"))
            return QString::number(invoice->number);
        if (name == QLatin1String("date"))
            return formatDate(invoice->date);
        if (name == QLatin1String("paymentTerms"))
            return invoice->paymentTerms;
        if (name == QLatin1String("delivery"))
            return invoice->delivery;
        if (name == QLatin1String("buyerRef"))
            return invoice->buyerRef;
        if (name == QLatin1String("sellerRef"))
            return invoice->sellerRef;
        if (name == QLatin1String("interestOnArrears"))
            return m_percentageFormat.format(invoice->interestOnArrears);
        if (name == QLatin1String("dueDate"))
            return formatDate(invoice->dueDate);
        if (name == QLatin1String("totalAmount"))
            return m_amountFormat.format(invoice->totalAmount);
        if (name == QLatin1String("balance"))
            return m_amountFormat.format(invoice->balance);
        // This value comes from the registry's settings, not the invoice, yet it is still offered
        // only when an invoice is given.
        if (name == QLatin1String("periodForComplaints"))
            return m_registry->settings()->property(QStringLiteral("settings/periodForComplaints"), QVariant())
                .toString();
        if (name == QLatin1String("referenceNumber"))
            return Invoice::formatReferenceNumber(invoice->referenceNumber);
        if (name == QLatin1String("referenceNumberRaw"))
            return invoice->referenceNumber;
        if (name == QLatin1String("referenceNumberSpy"))
            return Invoice::formatSpyReferenceNumber(invoice->referenceNumber);
        // The raw reference number is converted to its RF form first and then formatted for
        // display; referenceNumberRfRaw gives the unformatted RF form.
        if (name == QLatin1String("referenceNumberRf"))
            return Invoice::formatRfReferenceNumber(Invoice::referenceNumberToRf(invoice->referenceNumber));
        if (name == QLatin1String("referenceNumberRfRaw"))
            return Invoice::referenceNumberToRf(invoice->referenceNumber);
        // The names without a digit are the same as version 4; the balance names pass true for
        // useBalance to the invoice's barcode.
        if (name == QLatin1String("barcode") || name == QLatin1String("barcode4"))
            return createBarcode(invoice, 4, false);
        if (name == QLatin1String("barcode5"))
            return createBarcode(invoice, 5, false);
        if (name == QLatin1String("balanceBarcode") || name == QLatin1String("balanceBarcode4"))
            return createBarcode(invoice, 4, true);
        if (name == QLatin1String("balanceBarcode5"))
            return createBarcode(invoice, 5, true);
        // Notice texts are kept as the invoice properties "t1" and "t2"; a missing one converts to
        // an empty text.
        if (name == QLatin1String("noticeText1"))
            return invoice->property(QStringLiteral("t1"), QVariant()).toString();
        if (name == QLatin1String("noticeText2"))
            return invoice->property(QStringLiteral("t2"), QVariant()).toString();
    }

    // Customer fields are named with the prefix, so "customer/name" is looked up as the field
    // "name"; without a customer, a prefixed name gives nothing.
    if (customer && name.startsWith(customerPrefix)) {
        const QStringRef field = name.midRef(customerPrefix.size());
        if (field == QLatin1String("number"))
            return QString::number(customer->number);
        if (field == QLatin1String("name"))
            return customer->name;
        if (field == QLatin1String("streetName"))
            return customer->streetName;
        if (field == QLatin1String("postCode"))
            return customer->postCode;
        if (field == QLatin1String("townName"))
            return customer->townName;
        if (field == QLatin1String("country"))
            return customer->country;
        if (field == QLatin1String("contact"))
            return customer->contact;
        if (field == QLatin1String("vatNumber"))
            return customer->vatNumber;
        if (field == QLatin1String("emailAddress"))
            return customer->emailAddress;
        if (field == QLatin1String("phoneNumber"))
            return customer->phoneNumber;
        if (field == QLatin1String("emailAddressEncoded"))
            return QString::fromLatin1(customer->emailAddress.toUtf8().toPercentEncoding("@"));
        // Custom fields live in the customer properties "c1" and "c2".
        if (field == QLatin1String("custom1"))
            return customer->property(QStringLiteral("c1"), QVariant()).toString();
        if (field == QLatin1String("custom2"))
            return customer->property(QStringLiteral("c2"), QVariant()).toString();
    }
    return QString();
}

// The barcode uses the first visible bank account in the registry's order; with none visible, or
// no accounts at all, the text is empty.
QString TemplateStringHelper::createBarcode(Invoice *invoice, int version, bool useBalance) const
{
    for (int i = 0; i < m_registry->bankAccountCount(); ++i) {
        BankAccount *account = m_registry->bankAccount(i);
        if (account->visible)
            return invoice->barcode(account, version, useBalance);
    }
    return QString();
}
