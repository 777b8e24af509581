/*
 * Serves the data of printed invoices to scripts by key path. run() adds the invoices matching the
 * criteria and their rows to what is held, and copyInvoice() copies one invoice with its rows from
 * another model. Rows live in one flat list tied to invoices by invoice id; rowRange() indexes it
 * once into per-invoice runs, and cacheInvoice() keeps the row range and VAT totals of the last
 * invoice asked for. Each change to the lists goes through dropCache(), which resets that index
 * and cache. The logo and bank account copies are taken once in the constructor, while seller and
 * form settings are read on each request, and exportToCSV() writes invoices and rows as two
 * tables.
 */
#include "invoiceprintmodel.h"

#include "printmodelkeypath.h"

#include "core/atomicfile.h"
#include "core/bankaccount.h"
#include "core/constants.h"
#include "core/csv.h"
#include "core/customer.h"
#include "core/decimal.h"
#include "core/decimalformat.h"
#include "core/documenttype.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "core/invoicetype.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QTextStream>

#include <algorithm>

namespace {

// Each helper below scales a stored integer by the fraction digits of its kind: totals in cents,
// unit prices, quantities and percentages each have their own count.
QVariant totalValue(long long cents)
{
    return Decimal(cents, Constants::totalAmountFractionDigits).toVariant();
}

QVariant unitPriceValue(long long amount)
{
    return Decimal(amount, Constants::amountFractionDigits).toVariant();
}

QVariant quantityValue(long long quantity)
{
    return Decimal(quantity, Constants::quantityFractionDigits).toVariant();
}

QVariant percentageValue(long long percentage)
{
    return Decimal(percentage, Constants::percentageFractionDigits).toVariant();
}

// A property that scripts must see as an empty string rather than as
// undefined when it is absent.
QVariant textProperty(const QVariant &value)
{
    return value.isValid() ? QVariant(value.toString()) : QVariant(QStringLiteral(""));
}

// Compares against a Latin-1 literal without building a QString for the key.
bool isKey(const QString &element, const char *key)
{
    return element == QLatin1String(key);
}

} // namespace

InvoicePrintModel::InvoicePrintModel(Registry *registry, QObject *parent)
    : PrintModel(parent)
    , m_registry(registry)
    , m_criteria(new InvoiceCriteria)
    , m_title(tr("Lasku"))
{
    // Rate rounding holds only until run() or copyInvoice() reads the mode from the settings.
    m_vat.setRoundingMode(VatRoundingModeRate);

    const Settings *settings = m_registry->settings();
    if (settings && !settings->sellerLogo.isEmpty()) {
        // fromData() detects the format from the bytes; bytes it cannot
        // decode leave the logo null, which prints as no logo at all.
        m_logo = QImage::fromData(settings->sellerLogo);
    }

    // The model keeps its own copies of the bank accounts, owned by m_bankAccountCopies;
    // m_bankAccounts and m_visibleBankAccounts hold plain pointers to them, which stay valid as
    // each unique_ptr moves into the vector.
    for (int i = 0; i < m_registry->bankAccountCount(); ++i) {
        std::unique_ptr<BankAccount> copy(new BankAccount);
        m_registry->bankAccount(i)->copy(copy.get());
        m_bankAccounts.append(copy.get());
        if (copy->visible)
            m_visibleBankAccounts.append(copy.get());
        m_bankAccountCopies.push_back(std::move(copy));
    }
}

InvoicePrintModel::~InvoicePrintModel() = default;

InvoiceCriteria *InvoicePrintModel::criteria() const
{
    return m_criteria.get();
}

int InvoicePrintModel::printType() const
{
    return m_printType;
}

void InvoicePrintModel::setPrintType(int printType)
{
    m_printType = printType;
}

QString InvoicePrintModel::title() const
{
    return m_title;
}

void InvoicePrintModel::setTitle(const QString &title)
{
    m_title = title;
}

QString InvoicePrintModel::lastError() const
{
    return m_lastError;
}

int InvoicePrintModel::invoiceCount() const
{
    return int(m_invoices.size());
}

Invoice *InvoicePrintModel::invoice(int index) const
{
    // The index must lie in 0..invoiceCount()-1; it is not checked here.
    return m_invoices[size_t(index)].get();
}

Registry *InvoicePrintModel::registry() const
{
    return m_registry;
}

bool InvoicePrintModel::run()
{
    // The row list is about to change, so the row index and VAT cache are dropped first.
    dropCache();
    if (!m_registry->database()) {
        m_lastError = tr("Tietokantaa ei ole avattu");
        // The rounding mode is refreshed from the settings even when nothing can be read.
        setRoundingModeFromSettings();
        return false;
    }
    bool ok = false;
    Query *query = m_registry->database()->query();
    // Invoices already held are kept and the results are added to them; clear() is what empties
    // the model.
    if (!query->fetchInvoiceDetails(m_criteria.get())) {
        m_lastError = query->lastError();
    } else {
        // The query gives the last invoices first when descending (so that a
        // limit picks the newest); prepending keeps the held list ascending.
        std::vector<std::unique_ptr<Invoice>> fetched;
        while (query->nextInvoice()) {
            std::unique_ptr<Invoice> invoice(new Invoice);
            query->invoiceDetails(invoice.get());
            recordRead();
            fetched.push_back(std::move(invoice));
        }
        if (m_criteria->descending)
            std::reverse(fetched.begin(), fetched.end());
        // When descending, the reversed batch goes before any invoices already held; otherwise it
        // goes after them.
        m_invoices.insert(m_criteria->descending ? m_invoices.begin() : m_invoices.end(),
                          std::make_move_iterator(fetched.begin()), std::make_move_iterator(fetched.end()));

        // A failed row fetch keeps the invoices just added and returns false.
        if (!query->fetchInvoiceItems(m_criteria.get())) {
            m_lastError = query->lastError();
        } else {
            while (query->next()) {
                std::unique_ptr<InvoiceItem> item(new InvoiceItem);
                query->invoiceItem(item.get());
                recordRead();
                m_invoiceItems.push_back(std::move(item));
            }
            ok = true;
        }
    }
    // The query is deleted on every path once obtained.
    delete query;
    setRoundingModeFromSettings();
    return ok;
}

void InvoicePrintModel::copyInvoice(InvoicePrintModel *source, int index)
{
    dropCache();
    const Invoice *sourceInvoice = source->invoice(index);
    std::unique_ptr<Invoice> invoice(new Invoice);
    sourceInvoice->copy(invoice.get());
    m_invoices.push_back(std::move(invoice));
    const auto copyItem = [this](const InvoiceItem *sourceItem) {
        std::unique_ptr<InvoiceItem> item(new InvoiceItem);
        sourceItem->copy(item.get());
        m_invoiceItems.push_back(std::move(item));
    };
    // rowRange() must run before m_rowsTogether is read, because it builds the source's index and
    // sets that flag on first use.
    const RowRange range = source->rowRange(sourceInvoice->id);
    if (source->m_rowsTogether) {
        // The usual case: one run, found without walking the source's rows.
        for (int i = range.offset; i < range.offset + range.count; ++i)
            copyItem(source->m_invoiceItems[size_t(i)].get());
    } else {
        // When some invoice's rows lie in several runs, the range covers only its first run, so
        // every source row is checked by id.
        for (const auto &sourceItem : source->m_invoiceItems) {
            if (sourceItem->invoiceId == sourceInvoice->id)
                copyItem(sourceItem.get());
        }
    }
    setRoundingModeFromSettings();
}

void InvoicePrintModel::clear()
{
    dropCache();
    m_invoices.clear();
    m_invoiceItems.clear();
}

void InvoicePrintModel::setRoundingModeFromSettings()
{
    // An absent setting, or no settings at all, gives rate rounding.
    const QVariant mode = settingsProperty(QStringLiteral("invoiceForm/roundingMode"));
    m_vat.setRoundingMode(mode.isValid() ? mode.toInt() : int(VatRoundingModeRate));
}

void InvoicePrintModel::dropCache()
{
    // Resetting the built flag, m_rowsTogether and the cached id to -1 makes the next rowRange()
    // and cacheInvoice() rebuild from the current lists.
    m_rowRanges.clear();
    m_rowRangesBuilt = false;
    m_rowsTogether = true;
    m_cachedInvoiceId = -1;
    m_rowOffset = -1;
    m_rowCount = 0;
    m_vat.clear();
    m_vatRates.clear();
}

QVariant InvoicePrintModel::settingsProperty(const QString &key) const
{
    const Settings *settings = m_registry->settings();
    return settings ? settings->property(key) : QVariant();
}

int InvoicePrintModel::mapInvoiceType(const Invoice *invoice) const
{
    // A positive print type overrides every invoice's own type; otherwise a delivery note maps to
    // its document type, and any other invoice type is used as the document type number unchanged.
    if (m_printType > 0)
        return m_printType;
    if (invoice->type == InvoiceTypeDeliveryNote)
        return DocumentTypeDeliveryNote;
    return invoice->type;
}

QString InvoicePrintModel::removeProtocol(const QString &webAddress)
{
    QString address = webAddress;
    if (address.startsWith(QLatin1String("http://")))
        address.remove(0, 7);
    else if (address.startsWith(QLatin1String("https://")))
        address.remove(0, 8);
    if (address.count(QLatin1Char('/')) == 1 && address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

QString InvoicePrintModel::customerVatNumber(Customer *customer) const
{
    return customer->vatNumber;
}

QString InvoicePrintModel::customerBusinessId(Customer *customer) const
{
    return customer->vatNumber;
}

bool InvoicePrintModel::customerHasVatNumber(Customer *customer) const
{
    return Customer::isValidVatNumber(customer->vatNumber);
}

void InvoicePrintModel::cacheInvoice(int invoiceId)
{
    // Repeated reads of one invoice reuse its range and VAT; dropCache() sets the cached id to -1
    // so the next call recomputes.
    if (invoiceId == m_cachedInvoiceId)
        return;
    const RowRange range = rowRange(invoiceId);
    m_cachedInvoiceId = invoiceId;
    m_rowOffset = range.offset;
    m_rowCount = range.count;
    m_vat.clear();
    // The VAT totals come from the invoice's own rows, not from its stored total amount.
    for (int index = range.offset; index < range.offset + range.count; ++index) {
        const InvoiceItem *item = m_invoiceItems[size_t(index)].get();
        m_vat.add(item->totalAmountVatIncluded(), item->vatRate);
    }
    m_vatRates = m_vat.vatRates();
}

// Built on first use: each invoice id maps to the offset and length of the run where its rows
// first appear. A row continuing that run grows it; a row of an id first seen in an earlier run
// clears m_rowsTogether and is not counted. Example: ids 5, 5, 7, 5 give 5 → {0, 2}, 7 → {2, 1}
// and m_rowsTogether false.
InvoicePrintModel::RowRange InvoicePrintModel::rowRange(int invoiceId)
{
    if (!m_rowRangesBuilt) {
        m_rowRanges.clear();
        m_rowRanges.reserve(int(m_invoices.size()));
        m_rowsTogether = true;
        int runStart = 0;
        for (int index = 0; index < int(m_invoiceItems.size()); ++index) {
            const int id = m_invoiceItems[size_t(index)]->invoiceId;
            if (index > 0 && id != m_invoiceItems[size_t(index) - 1]->invoiceId)
                runStart = index;
            const auto found = m_rowRanges.find(id);
            if (found == m_rowRanges.end())
                m_rowRanges.insert(id, RowRange{index, 1});
            else if (found->offset == runStart)
                ++found->count;
            else
                m_rowsTogether = false;
        }
        m_rowRangesBuilt = true;
    }
    // An invoice without rows gets offset -1 and count 0, which leaves the loops over its rows
    // empty.
    return m_rowRanges.value(invoiceId, RowRange{-1, 0});
}

QString InvoicePrintModel::createBarcode(const Invoice *invoice, int version, bool useBalance) const
{
    // Barcodes use the first visible bank account; with none, the key reads as an empty string.
    if (m_visibleBankAccounts.isEmpty())
        return QString();
    return invoice->barcode(m_visibleBankAccounts.first(), version, useBalance);
}

QVariant InvoicePrintModel::value(QStringList &path)
{
    if (path.isEmpty())
        return QVariant();
    // Consumes the first element and hands the rest of the path to the handler of that branch.
    const QString element = path.takeFirst();
    if (isKey(element, "invoices"))
        return invoiceListValue(path);
    if (isKey(element, "seller"))
        return sellerValue(path);
    if (isKey(element, "settings"))
        return settingsValue(path);
    return QVariant();
}

QImage InvoicePrintModel::image(QStringList &path)
{
    // Only seller/logo is an image; it consumes both elements, and a logo that could not be
    // decoded comes back null.
    if (path.size() < 2 || path.at(0) != QLatin1String("seller") || path.at(1) != QLatin1String("logo"))
        return QImage();
    path.removeFirst();
    path.removeFirst();
    return m_logo;
}

QVariant InvoicePrintModel::invoiceListValue(QStringList &path)
{
    int index = 0;
    // A Length request gives the invoice count and an Entry gives the index of the invoice to
    // describe.
    switch (PrintModelKeyPath::takeListElement(path, invoiceCount(), &index)) {
    case PrintModelKeyPath::ListElementLength:
        return invoiceCount();
    case PrintModelKeyPath::ListElementEntry:
        return invoiceValue(path, invoice(index));
    case PrintModelKeyPath::ListElementInvalid:
        break;
    }
    return QVariant();
}

QVariant InvoicePrintModel::invoiceValue(QStringList &path, Invoice *invoice)
{
    if (path.isEmpty())
        return QVariant();
    const QString key = path.takeFirst();

    if (isKey(key, "items"))
        return invoiceItemValue(path, invoice->id);
    if (isKey(key, "vat"))
        return vatValue(path, invoice->id);
    if (isKey(key, "customer"))
        return customerValue(path, invoice->customerId);
    if (isKey(key, "type"))
        return mapInvoiceType(invoice);
    if (isKey(key, "number"))
        return invoice->number;
    if (isKey(key, "date"))
        return invoice->date;
    if (isKey(key, "paymentTerms"))
        return invoice->paymentTerms;
    if (isKey(key, "delivery"))
        return invoice->delivery;
    if (isKey(key, "deliveryDate"))
        return invoice->deliveryDate;
    if (isKey(key, "hasDeliveryDate"))
        return invoice->deliveryDate.isValid();
    if (isKey(key, "buyerRef"))
        return invoice->buyerRef;
    if (isKey(key, "sellerRef"))
        return invoice->sellerRef;
    if (isKey(key, "interestOnArrears"))
        return percentageValue(invoice->interestOnArrears);
    if (isKey(key, "dueDate"))
        return invoice->dueDate;
    // The totals without VAT and the VAT come from the rows through cacheInvoice(), while
    // totalAmount and balance come from the invoice itself.
    if (isKey(key, "totalAmountVatExcluded")) {
        cacheInvoice(invoice->id);
        return totalValue(m_vat.totalAmountVatExcluded());
    }
    if (isKey(key, "totalVatAmount")) {
        cacheInvoice(invoice->id);
        return totalValue(m_vat.totalVatAmount());
    }
    if (isKey(key, "totalAmount"))
        return totalValue(invoice->totalAmount);
    if (isKey(key, "balance"))
        return totalValue(invoice->balance);
    // The complaint period is one settings value, the same for every invoice.
    if (isKey(key, "periodForComplaints"))
        return settingsProperty(QStringLiteral("settings/periodForComplaints"));
    if (isKey(key, "referenceNumber"))
        return Invoice::formatReferenceNumber(invoice->referenceNumber);
    if (isKey(key, "referenceNumberRaw"))
        return invoice->referenceNumber;
    if (isKey(key, "referenceNumberSpy"))
        return Invoice::formatSpyReferenceNumber(invoice->referenceNumber);
    // referenceNumberToRf() converts the stored reference first; this key formats the result and
    // the Raw key returns it unformatted.
    if (isKey(key, "referenceNumberRf"))
        return Invoice::formatRfReferenceNumber(Invoice::referenceNumberToRf(invoice->referenceNumber));
    if (isKey(key, "referenceNumberRfRaw"))
        return Invoice::referenceNumberToRf(invoice->referenceNumber);
    // barcode and barcode4 give the same text; the balance variants pass useBalance true to the
    // same builder.
    if (isKey(key, "barcode") || isKey(key, "barcode4"))
        return createBarcode(invoice, 4, false);
    if (isKey(key, "barcode5"))
        return createBarcode(invoice, 5, false);
    if (isKey(key, "balanceBarcode") || isKey(key, "balanceBarcode4"))
        return createBarcode(invoice, 4, true);
    if (isKey(key, "balanceBarcode5"))
        return createBarcode(invoice, 5, true);
    // Notice texts are invoice properties, read through textProperty() so an absent one is an
    // empty string.
    if (isKey(key, "noticeText1"))
        return textProperty(invoice->property(QStringLiteral("t1")));
    if (isKey(key, "noticeText2"))
        return textProperty(invoice->property(QStringLiteral("t2")));
    // attributes consume one more path element as the property name.
    if (isKey(key, "attributes")) {
        if (path.isEmpty())
            return QVariant();
        return textProperty(invoice->property(QStringLiteral("attributes/") + path.takeFirst()));
    }
    return QVariant();
}

QVariant InvoicePrintModel::invoiceItemValue(QStringList &path, int invoiceId)
{
    // The index is relative to the cached invoice's m_rowOffset, so cacheInvoice() must run before
    // it is used.
    cacheInvoice(invoiceId);
    int index = 0;
    switch (PrintModelKeyPath::takeListElement(path, m_rowCount, &index)) {
    case PrintModelKeyPath::ListElementLength:
        return m_rowCount;
    case PrintModelKeyPath::ListElementEntry:
        break;
    case PrintModelKeyPath::ListElementInvalid:
        return QVariant();
    }

    const InvoiceItem *item = m_invoiceItems[size_t(m_rowOffset + index)].get();
    const QString key = path.takeFirst();
    if (isKey(key, "productNumber"))
        return item->productNumber;
    if (isKey(key, "productName"))
        return item->productName;
    if (isKey(key, "text"))
        return item->text;
    if (isKey(key, "amount"))
        return unitPriceValue(item->amountVatIncluded());
    if (isKey(key, "amountVatExcluded"))
        return unitPriceValue(item->amountVatExcluded());
    if (isKey(key, "quantity"))
        return quantityValue(item->quantity);
    if (isKey(key, "unitCode"))
        return item->unitCode;
    if (isKey(key, "vatRate"))
        return percentageValue(item->vatRate);
    // Per-unit and total VAT are both the amount with VAT minus the amount without VAT, scaled as
    // a unit price or as a total.
    if (isKey(key, "vatAmount"))
        return unitPriceValue(item->amountVatIncluded() - item->amountVatExcluded());
    if (isKey(key, "totalAmount"))
        return totalValue(item->totalAmountVatIncluded());
    if (isKey(key, "totalAmountVatExcluded"))
        return totalValue(item->totalAmountVatExcluded());
    if (isKey(key, "totalVatAmount"))
        return totalValue(item->totalAmountVatIncluded() - item->totalAmountVatExcluded());
    if (isKey(key, "discountPercent"))
        return percentageValue(item->discount);
    if (isKey(key, "discountAmount"))
        return totalValue(item->discountAmount());
    return QVariant();
}

QVariant InvoicePrintModel::vatValue(QStringList &path, int invoiceId)
{
    // The rates and their amounts belong to the invoice cached here, not to the whole model.
    cacheInvoice(invoiceId);
    int index = 0;
    switch (PrintModelKeyPath::takeListElement(path, m_vatRates.size(), &index)) {
    case PrintModelKeyPath::ListElementLength:
        return m_vatRates.size();
    case PrintModelKeyPath::ListElementEntry:
        break;
    case PrintModelKeyPath::ListElementInvalid:
        return QVariant();
    }

    const int rate = m_vatRates.at(index);
    const QString key = path.takeFirst();
    if (isKey(key, "percent"))
        return percentageValue(rate);
    if (isKey(key, "amountVatExcluded"))
        return totalValue(m_vat.totalAmountVatExcluded(rate));
    if (isKey(key, "vatAmount"))
        return totalValue(m_vat.totalVatAmount(rate));
    if (isKey(key, "amount"))
        return totalValue(m_vat.totalAmount(rate));
    return QVariant();
}

QVariant InvoicePrintModel::customerValue(QStringList &path, int customerId)
{
    if (path.isEmpty())
        return QVariant();
    bool found = false;
    Customer *customer = m_registry->customerById(customerId, found);
    // An unknown customer gives an invalid value for every key.
    if (!found || !customer)
        return QVariant();

    const QString key = path.takeFirst();
    if (isKey(key, "number"))
        return customer->number;
    if (isKey(key, "name"))
        return customer->name;
    if (isKey(key, "streetName"))
        return customer->streetName;
    if (isKey(key, "postCode"))
        return customer->postCode;
    if (isKey(key, "townName"))
        return customer->townName;
    if (isKey(key, "country"))
        return customer->country;
    if (isKey(key, "contact"))
        return customer->contact;
    if (isKey(key, "vatNumber"))
        return customerVatNumber(customer);
    if (isKey(key, "businessId"))
        return customerBusinessId(customer);
    if (isKey(key, "hasBusinessId"))
        return Customer::isValidBusinessId(customer->vatNumber);
    if (isKey(key, "hasVatNumber"))
        return customerHasVatNumber(customer);
    if (isKey(key, "emailAddress"))
        return customer->emailAddress;
    if (isKey(key, "phoneNumber"))
        return customer->phoneNumber;
    // Extra customer fields are properties, read as empty strings when absent.
    if (isKey(key, "language"))
        return textProperty(customer->property(QStringLiteral("l")));
    if (isKey(key, "custom1"))
        return textProperty(customer->property(QStringLiteral("c1")));
    if (isKey(key, "custom2"))
        return textProperty(customer->property(QStringLiteral("c2")));
    if (isKey(key, "intermediatorId"))
        return textProperty(customer->property(QStringLiteral("e1")));
    if (isKey(key, "receiverId"))
        return textProperty(customer->property(QStringLiteral("e2")));
    if (isKey(key, "edi"))
        return textProperty(customer->property(QStringLiteral("e3")));
    return QVariant();
}

QVariant InvoicePrintModel::sellerValue(QStringList &path)
{
    const Settings *settings = m_registry->settings();
    // Without settings every seller key gives an invalid value.
    if (path.isEmpty() || !settings)
        return QVariant();

    const QString key = path.takeFirst();
    if (isKey(key, "name"))
        return settings->sellerName;
    if (isKey(key, "streetName"))
        return settings->sellerStreetName;
    if (isKey(key, "postCode"))
        return settings->sellerPostCode;
    if (isKey(key, "townName"))
        return settings->sellerTownName;
    if (isKey(key, "country"))
        return settings->sellerCountry;
    if (isKey(key, "businessId"))
        return settings->sellerBusinessId;
    // Only the phone number is forced to a string; the other property reads come as stored and may
    // be invalid when unset.
    if (isKey(key, "phoneNumber"))
        return textProperty(settings->property(QStringLiteral("seller/phoneNumber")));
    if (isKey(key, "emailAddress"))
        return settings->property(QStringLiteral("seller/emailAddress"));
    if (isKey(key, "webAddress"))
        return settings->property(QStringLiteral("seller/webAddress"));
    if (isKey(key, "webAddressShort"))
        return removeProtocol(settings->property(QStringLiteral("seller/webAddress")).toString());
    if (isKey(key, "vatNumber"))
        return settings->property(QStringLiteral("seller/vatNumber"));
    if (isKey(key, "edi"))
        return settings->property(QStringLiteral("finvoice/edi"));
    // bankAccounts lists only the copies marked visible, bankAccountsAll every copy.
    if (isKey(key, "bankAccounts"))
        return bankAccountValue(path, m_visibleBankAccounts);
    if (isKey(key, "bankAccountsAll"))
        return bankAccountValue(path, m_bankAccounts);
    if (isKey(key, "hasLogo"))
        return !m_logo.isNull();
    return QVariant();
}

QVariant InvoicePrintModel::bankAccountValue(QStringList &path, const QList<BankAccount *> &bankAccounts)
{
    int index = 0;
    // Length gives the account count; an Entry index picks the account from the list passed in.
    switch (PrintModelKeyPath::takeListElement(path, bankAccounts.size(), &index)) {
    case PrintModelKeyPath::ListElementLength:
        return bankAccounts.size();
    case PrintModelKeyPath::ListElementEntry:
        break;
    case PrintModelKeyPath::ListElementInvalid:
        return QVariant();
    }

    const BankAccount *account = bankAccounts.at(index);
    const QString key = path.takeFirst();
    if (isKey(key, "name"))
        return account->name;
    if (isKey(key, "iban"))
        return BankAccount::formatIban(account->iban);
    if (isKey(key, "ibanRaw"))
        return account->iban;
    // The BBAN is derived from the stored IBAN, formatted or raw.
    if (isKey(key, "bban"))
        return BankAccount::formatBban(BankAccount::ibanToBban(account->iban));
    if (isKey(key, "bbanRaw"))
        return BankAccount::ibanToBban(account->iban);
    if (isKey(key, "bic"))
        return account->bic;
    if (isKey(key, "visible"))
        return account->visible;
    return QVariant();
}

QVariant InvoicePrintModel::settingsValue(QStringList &path)
{
    if (path.isEmpty())
        return QVariant();
    const QString key = path.takeFirst();

    // An absent setting shows the barcode and a boolean is used as it is; a text hides it only
    // when it is "false" in any case, "0" or empty, so "yes" shows it.
    if (isKey(key, "barcodeVisible")) {
        const QVariant visible = settingsProperty(QStringLiteral("invoiceForm/barcodeVisible"));
        if (!visible.isValid())
            return true;
        if (visible.type() == QVariant::Bool)
            return visible.toBool();
        const QString text = visible.toString();
        return !(text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0")
                 || text.isEmpty());
    }
    // An absent height gives 17.0, and a value that does not convert to a number gives 0.0.
    if (isKey(key, "logoHeight")) {
        const QVariant height = settingsProperty(QStringLiteral("invoiceForm/logoHeight"));
        if (!height.isValid())
            return 17.0;
        bool ok = false;
        const double millimeters = height.toDouble(&ok);
        return ok ? millimeters : 0.0;
    }
    if (isKey(key, "reminderText"))
        return settingsProperty(QStringLiteral("invoiceForm/reminderText"));
    // toInt() turns an absent option into 0.
    if (isKey(key, "invoiceItemOptions"))
        return settingsProperty(QStringLiteral("invoiceForm/invoiceItemOptions")).toInt();
    if (isKey(key, "language"))
        return settingsProperty(QStringLiteral("invoiceForm/language"));
    if (isKey(key, "roundingMode"))
        return settingsProperty(QStringLiteral("invoiceForm/roundingMode")).toInt();
    if (isKey(key, "epiPaymentInstructionId"))
        return settingsProperty(QStringLiteral("finvoice/epiInstructionId"));
    if (isKey(key, "senderId"))
        return settingsProperty(QStringLiteral("finvoice/senderId"));
    if (isKey(key, "defaultReceiverId"))
        return settingsProperty(QStringLiteral("finvoice/defaultReceiverId"));
    if (isKey(key, "intermediatorId"))
        return settingsProperty(QStringLiteral("finvoice/intermediatorId"));
    // The rest of the key after its ten characters picks the settings key: footerText2 reads
    // invoiceForm/footer/text2.
    if (key.startsWith(QLatin1String("footerText")))
        return settingsProperty(QStringLiteral("invoiceForm/footer/text") + key.mid(10));
    return QVariant();
}

bool InvoicePrintModel::exportToCSV(const QString &fileName, const QString &delimiter)
{
    // The file appears only when whole: a full disk or a failed write
    // leaves neither a cut file nor a damaged old one.
    AtomicFile file(fileName);
    if (!file.open()) {
        m_lastError = file.errorString();
        return false;
    }

    // Grouping is off on all four formats so no separator appears inside a number.
    DecimalFormat totalFormat(Constants::totalAmountFractionDigits, Constants::totalAmountMinFractionDigits);
    DecimalFormat unitPriceFormat(Constants::amountFractionDigits, Constants::amountMinFractionDigits);
    DecimalFormat percentageFormat(Constants::percentageFractionDigits, Constants::percentageMinFractionDigits);
    DecimalFormat quantityFormat(Constants::quantityFractionDigits, Constants::quantityMinFractionDigits);
    totalFormat.setGrouping(false);
    unitPriceFormat.setGrouping(false);
    percentageFormat.setGrouping(false);
    quantityFormat.setGrouping(false);
    const QString dateFormat = QLocale().dateFormat(QLocale::ShortFormat);
    const auto formatDate = [&dateFormat](const QDate &date) {
        return date.isValid() ? date.toString(dateFormat) : QString();
    };

    // Indexed by the mapped document type; a type outside this list writes an empty cell.
    const QStringList documentWords = {tr("lasku"), tr("korkolasku"), tr("hyvityslasku"),
                                       tr("maksumuistutus"), tr("kuitti"), tr("lähete")};

    QTextStream stream(file.device());
    CSV csv(&stream);
    csv.setDelimiters(delimiter);

    const QStringList invoiceHeadings = {
        tr("Numero"), tr("Asiakasnumero"), tr("Nimi"), tr("Lähiosoite"), tr("Postinumero"),
        tr("Postitoimipaikka"), tr("Tyyppi"), tr("Päivämäärä"), tr("Eräpäivä"), tr("Maksuehdot"),
        tr("Toimitus"), tr("Viitteenne"), tr("Viitteemme"), tr("Viivästyskorko"), tr("Viitenumero"),
        tr("Veroton"), tr("ALV"), tr("Verollinen"), tr("Avoin saldo")};
    for (const QString &heading : invoiceHeadings)
        csv.writeField(heading);
    csv.writeLine();

    // Invoice id to number, filled while writing the invoices, lets the row table name each row's
    // invoice and skip rows of invoices not held.
    QHash<int, int> numbersById;
    for (const auto &invoice : m_invoices) {
        bool found = false;
        const Customer *customer = m_registry->customerById(invoice->customerId, found);
        // A not-found result counts as no customer even if a pointer came back, leaving the
        // customer cells empty.
        if (!found)
            customer = nullptr;
        numbersById.insert(invoice->id, invoice->number);
        // Loads this invoice's VAT totals from its rows for the three amount columns.
        cacheInvoice(invoice->id);

        const int type = mapInvoiceType(invoice.get());
        csv.writeField(QString::number(invoice->number));
        csv.writeField(customer ? QString::number(customer->number) : QString());
        csv.writeField(customer ? customer->name : QString());
        csv.writeField(customer ? customer->streetName : QString());
        csv.writeField(customer ? customer->postCode : QString());
        csv.writeField(customer ? customer->townName : QString());
        csv.writeField(type >= 0 && type < documentWords.size() ? documentWords.at(type) : QString());
        csv.writeField(formatDate(invoice->date));
        csv.writeField(formatDate(invoice->dueDate));
        csv.writeField(invoice->paymentTerms);
        csv.writeField(invoice->delivery);
        csv.writeField(invoice->buyerRef);
        csv.writeField(invoice->sellerRef);
        csv.writeField(percentageFormat.format(invoice->interestOnArrears));
        csv.writeField(invoice->referenceNumber);
        csv.writeField(totalFormat.format(m_vat.totalAmountVatExcluded()));
        csv.writeField(totalFormat.format(m_vat.totalVatAmount()));
        csv.writeField(totalFormat.format(m_vat.totalAmount()));
        csv.writeField(totalFormat.format(invoice->balance));
        csv.writeLine();
    }

    // An empty line separates the invoice table from the row table.
    csv.writeLine();
    const QStringList itemHeadings = {tr("Numero"), tr("Tuotenumero"), tr("Nimi"), tr("Selite"),
                                      tr("Määrä"), tr("Yksikkö"), tr("à-hinta"), tr("Veroton"),
                                      tr("ALV-%"), tr("ALV"), tr("Verollinen")};
    for (const QString &heading : itemHeadings)
        csv.writeField(heading);
    csv.writeLine();

    for (const auto &item : m_invoiceItems) {
        const int number = numbersById.value(item->invoiceId, -1);
        if (number < 0)
            continue;
        const int totalVatIncluded = item->totalAmountVatIncluded();
        const int totalVatExcluded = item->totalAmountVatExcluded();
        csv.writeField(QString::number(number));
        csv.writeField(item->productNumber);
        csv.writeField(item->productName);
        csv.writeField(item->text);
        csv.writeField(quantityFormat.format(item->quantity));
        csv.writeField(item->unitCode);
        csv.writeField(unitPriceFormat.format(item->amountVatExcluded()));
        csv.writeField(totalFormat.format(totalVatExcluded));
        csv.writeField(percentageFormat.format(item->vatRate));
        csv.writeField(totalFormat.format(totalVatIncluded - totalVatExcluded));
        csv.writeField(totalFormat.format(totalVatIncluded));
        csv.writeLine();
    }

    // The stream buffers text, so it must be flushed before commit() makes the file visible.
    stream.flush();
    if (!file.commit()) {
        m_lastError = file.errorString();
        return false;
    }
    return true;
}
