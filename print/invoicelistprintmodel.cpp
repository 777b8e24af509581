/*
 * Builds the invoice list report from two queries. run() reads invoice summaries into m_invoices,
 * then walks the invoice rows to give each item its VAT and per-rate amounts and to add those
 * amounts to the report-wide m_vatSummary. Rows reach their item by invoice id through the read
 * position, and one invoice's VAT is closed when the row stream moves to another id. After run()
 * the items can be re-sorted by column, read by key path through value(), which hands unknown keys
 * to the shared list-report values, or written by exportToCSV(). The chosen sort column survives
 * run(), which applies it again to the new list.
 */
#include "invoicelistprintmodel.h"

#include "criteriatext.h"
#include "invoicelistcolumn.h"
#include "invoicelistitem.h"
#include "listreport.h"
#include "printmodelkeypath.h"

#include "core/atomicfile.h"
#include "core/constants.h"
#include "core/csv.h"
#include "core/customer.h"
#include "core/decimal.h"
#include "core/decimalformat.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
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

using ListReport::totalValue;

// Turns a percentage stored as a scaled integer into a decimal value with the program's percentage
// fraction digits.
QVariant percentageValue(long long percentage)
{
    return Decimal(percentage, Constants::percentageFractionDigits).toVariant();
}

// The item holds only the total with VAT and the VAT, so the amount without VAT is their
// difference: a total of 12400 cents with 2400 cents of VAT gives 10000.
long long totalAmountVatExcluded(const InvoiceListItem *item)
{
    return item->invoice->totalAmount - item->vat;
}

} // namespace

// Passes the base the lookup from key name to InvoiceListColumn. The summary keeps row rounding;
// run() adds one entry to it per invoice and VAT rate.
InvoiceListPrintModel::InvoiceListPrintModel(Registry *registry, QObject *parent)
    : ListReportPrintModel(registry, invoiceListColumnFromKey, parent)
    , m_criteria(new InvoiceCriteria)
{
    m_vatSummary.setRoundingMode(VatRoundingModeRow);
}

InvoiceListPrintModel::~InvoiceListPrintModel()
{
    deleteInvoices();
}

InvoiceCriteria *InvoiceListPrintModel::criteria() const
{
    return m_criteria.get();
}

QString InvoiceListPrintModel::title() const
{
    return tr("Laskuluettelo");
}

void InvoiceListPrintModel::deleteInvoices()
{
    m_invoices.clear();
}

bool InvoiceListPrintModel::run()
{
    Database *database = m_registry->database();
    // Without an open database the earlier results stay in place and only the error text changes.
    if (!database) {
        m_lastError = tr("Tietokanta ei ole auki.");
        return false;
    }
    std::unique_ptr<Query> query(database->query());
    query->setInvoiceBalanceMode(1);

    // A failed summary fetch does not return at once: the list is still cleared and the criteria
    // lines rebuilt below, so the report ends empty but still described.
    bool ok = query->fetchInvoiceSummaries(m_criteria.get());
    if (!ok)
        m_lastError = query->lastError();

    // The old column is kept, and m_sortColumn is set to -1 so that sort() at the end does not
    // return early as a no-op and orders the new list by the same column.
    const int previousSortColumn = m_sortColumn;
    m_totalBalance = 0;
    m_sortColumn = -1;
    deleteInvoices();

    const bool descending = m_criteria->descending;
    // Invoice id to its position in read order, taken before any reversal; the row loop converts
    // it to the position in m_invoices.
    QHash<int, int> readOrder;
    if (ok) {
        std::vector<std::unique_ptr<InvoiceListItem>> items;
        while (query->nextInvoice()) {
            std::unique_ptr<InvoiceListItem> item(new InvoiceListItem);
            item->invoice.reset(new Invoice);
            query->invoiceSummary(item->invoice.get());
            recordRead();
            readOrder.insert(item->invoice->id, int(items.size()));
            // The grand balance sums every invoice read, held in 64 bits.
            m_totalBalance += item->invoice->balance;
            items.push_back(std::move(item));
        }
        // The query gives a descending search newest first; the report
        // lists ascending either way.
        if (descending)
            std::reverse(items.begin(), items.end());
        m_invoices = std::move(items);

        if (!query->fetchInvoiceItems(m_criteria.get())) {
            m_lastError = query->lastError();
            ok = false;
        } else {
            // Each invoice's VAT is rounded with the mode from the settings, with the default
            // passed here when the key is absent, and with rate rounding when there are no
            // settings at all.
            Vat invoiceVat;
            const Settings *settings = m_registry->settings();
            invoiceVat.setRoundingMode(
                settings ? settings->property(QStringLiteral("invoiceForm/roundingMode"), 1).toInt()
                         : int(VatRoundingModeRate));
            // addVat() only adds to the summary, so it must start empty on each run.
            m_vatSummary.clear();

            const int count = int(m_invoices.size());
            InvoiceListItem *previous = nullptr;
            int previousInvoiceId = -1;
            InvoiceItem invoiceItem;
            while (query->next()) {
                invoiceItem = InvoiceItem();
                query->invoiceItem(&invoiceItem);
                recordRead();
                const auto found = readOrder.constFind(invoiceItem.invoiceId);
                // A row whose invoice is not among the summaries is skipped without closing the
                // current invoice, so it does not split that invoice's VAT.
                if (found == readOrder.constEnd())
                    continue;
                // Example: three invoices read in descending order were reversed, so the one read
                // first (position 0) now sits at index 3 - 1 - 0 = 2.
                const int position = descending ? count - 1 - found.value() : found.value();
                InvoiceListItem *item = m_invoices[size_t(position)].get();

                // When the id changes, the VAT gathered so far belongs to the previous invoice: it
                // is stored, added to the summary and cleared before this row counts toward the
                // new invoice.
                if (previous && previousInvoiceId != invoiceItem.invoiceId) {
                    previous->vat = invoiceVat.totalVatAmount();
                    addVat(previous, &invoiceVat);
                    invoiceVat.clear();
                }
                invoiceVat.add(invoiceItem.totalAmountVatIncluded(), invoiceItem.vatRate);
                previous = item;
                previousInvoiceId = invoiceItem.invoiceId;
            }
            // The last invoice has no following row to close it, so it is closed here.
            if (previous) {
                previous->vat = invoiceVat.totalVatAmount();
                addVat(previous, &invoiceVat);
            }
            // A snapshot of the rates for vatValue(); an invoice without rows keeps vat 0 and adds
            // nothing to the summary.
            m_vatRates = m_vatSummary.vatRates();
        }
    }

    // Runs on failure too, so the heading lines always match the current criteria.
    buildCriteriaStrings();
    query.reset();
    sort(previousSortColumn);
    return ok;
}

void InvoiceListPrintModel::addVat(InvoiceListItem *item, Vat *vat)
{
    // Stores each rate's totals of one invoice in the item as (without VAT, with VAT) and adds the
    // amount with VAT to the summary as one entry per invoice and rate.
    const QList<int> rates = vat->vatRates();
    for (int rate : rates) {
        const long long amount = vat->totalAmount(rate);
        const long long amountVatExcluded = vat->totalAmountVatExcluded(rate);
        m_vatSummary.add(amount, rate);
        item->vatAmounts.insert(rate, qMakePair(amountVatExcluded, amount));
    }
}

void InvoiceListPrintModel::buildCriteriaStrings()
{
    m_criteriaStrings.clear();
    // The line for the invoice criteria always comes first; the search text and the customer name
    // follow only when present.
    m_criteriaStrings.append(CriteriaText::invoiceLine(m_criteria.get(), true, nullptr));

    if (!m_criteria->text.isEmpty())
        m_criteriaStrings.append(tr("Hakusanalla ") + CriteriaText::searchText(m_criteria->text));

    bool found = false;
    const Customer *customer = m_registry->customerById(m_criteria->customerId, found);
    // Only a customer the registry reports as found and non-null adds its name.
    if (found && customer)
        m_criteriaStrings.append(customer->name);
}

void InvoiceListPrintModel::sort(int column)
{
    // Asking for the current column does nothing; run() sets m_sortColumn to -1 to get past this
    // check.
    if (column == m_sortColumn)
        return;
    // The column is stored even when the switch leaves the order unchanged, as for the reference
    // number column or -1.
    m_sortColumn = column;

    bool (*lessThan)(const InvoiceListItem *, const InvoiceListItem *) = nullptr;
    switch (column) {
    case InvoiceListColumnNumber:
        lessThan = numberLessThan;
        break;
    case InvoiceListColumnDate:
        lessThan = dateLessThan;
        break;
    case InvoiceListColumnDueDate:
        lessThan = dueDateLessThan;
        break;
    case InvoiceListColumnDeliveryDate:
        lessThan = deliveryDateLessThan;
        break;
    case InvoiceListColumnCustomerNumber:
    case InvoiceListColumnCustomerName:
        // Customer columns use no comparator; sortByCustomer() reorders in two steps.
        sortByCustomer(column == InvoiceListColumnCustomerName);
        return;
    case InvoiceListColumnTotalAmountVatExcluded:
        lessThan = totalAmountVatExcludedLessThan;
        break;
    case InvoiceListColumnTotalVatAmount:
        lessThan = totalVatAmountLessThan;
        break;
    case InvoiceListColumnTotalAmountVatIncluded:
        lessThan = totalAmountVatIncludedLessThan;
        break;
    case InvoiceListColumnBalance:
        lessThan = balanceLessThan;
        break;
    default:
        return;
    }
    // The sort is stable, and every comparator breaks ties by invoice number, so equal values come
    // out in number order.
    ListReport::stableSort(m_invoices, lessThan);
}

void InvoiceListPrintModel::sortByCustomer(bool byName)
{
    // The rows enter the regrouping sorted by descending invoice number.
    ListReport::stableSort(m_invoices, numberLessThanDesc);
    ListReport::regroupByCustomer(m_invoices, m_registry, byName);
}

bool InvoiceListPrintModel::numberLessThan(const InvoiceListItem *a, const InvoiceListItem *b)
{
    return a->invoice->number < b->invoice->number;
}

bool InvoiceListPrintModel::numberLessThanDesc(const InvoiceListItem *a, const InvoiceListItem *b)
{
    return a->invoice->number > b->invoice->number;
}

bool InvoiceListPrintModel::dateLessThan(const InvoiceListItem *a, const InvoiceListItem *b)
{
    // Dates compare first and ties go to numberLessThan; the shared helper is told which date
    // member to read.
    return ListReport::invoiceDateLessThan(a, b, &Invoice::date, numberLessThan);
}

bool InvoiceListPrintModel::dueDateLessThan(const InvoiceListItem *a, const InvoiceListItem *b)
{
    return ListReport::invoiceDateLessThan(a, b, &Invoice::dueDate, numberLessThan);
}

bool InvoiceListPrintModel::deliveryDateLessThan(const InvoiceListItem *a, const InvoiceListItem *b)
{
    return ListReport::invoiceDateLessThan(a, b, &Invoice::deliveryDate, numberLessThan);
}

// Compares the derived amount without VAT: 10000 sorts before 10500 whatever their VAT, and equal
// amounts fall back to invoice number.
bool InvoiceListPrintModel::totalAmountVatExcludedLessThan(const InvoiceListItem *a, const InvoiceListItem *b)
{
    const long long amountA = totalAmountVatExcluded(a);
    const long long amountB = totalAmountVatExcluded(b);
    if (amountA != amountB)
        return amountA < amountB;
    return numberLessThan(a, b);
}

bool InvoiceListPrintModel::totalVatAmountLessThan(const InvoiceListItem *a, const InvoiceListItem *b)
{
    if (a->vat != b->vat)
        return a->vat < b->vat;
    return numberLessThan(a, b);
}

bool InvoiceListPrintModel::totalAmountVatIncludedLessThan(const InvoiceListItem *a, const InvoiceListItem *b)
{
    if (a->invoice->totalAmount != b->invoice->totalAmount)
        return a->invoice->totalAmount < b->invoice->totalAmount;
    return numberLessThan(a, b);
}

bool InvoiceListPrintModel::balanceLessThan(const InvoiceListItem *a, const InvoiceListItem *b)
{
    if (a->invoice->balance != b->invoice->balance)
        return a->invoice->balance < b->invoice->balance;
    return numberLessThan(a, b);
}

// Consumes the first path element. Grand totals come from the VAT summary and the summed balances,
// invoices/... and vat/... go to their list handlers, and any other key goes to the shared
// list-report values with the rest of the path.
QVariant InvoiceListPrintModel::value(QStringList &path)
{
    if (path.isEmpty())
        return QVariant();
    const QString key = path.takeFirst();

    if (key == QLatin1String("totalAmount"))
        return totalValue(m_vatSummary.totalAmount());
    if (key == QLatin1String("totalAmountVatExcluded"))
        return totalValue(m_vatSummary.totalAmountVatExcluded());
    if (key == QLatin1String("totalVatAmount"))
        return totalValue(m_vatSummary.totalVatAmount());
    if (key == QLatin1String("totalBalance"))
        return totalValue(m_totalBalance);
    if (key == QLatin1String("invoices"))
        return invoiceValue(path);
    if (key == QLatin1String("vat"))
        return vatValue(path);
    return sharedValue(key, path);
}

QVariant InvoiceListPrintModel::invoiceValue(QStringList &path) const
{
    if (path.isEmpty())
        return QVariant();
    int index = -1;
    // A Length request returns the item count; only an Entry result gives an index to read, and
    // anything else gives an invalid value.
    const auto element = PrintModelKeyPath::takeListElement(path, int(m_invoices.size()), &index);
    if (element == PrintModelKeyPath::ListElementLength)
        return int(m_invoices.size());
    if (element != PrintModelKeyPath::ListElementEntry)
        return QVariant();
    const InvoiceListItem *item = m_invoices[size_t(index)].get();
    const Invoice *invoice = item->invoice.get();

    const QString key = path.takeFirst();
    // Amounts this report derives are answered here; the remaining invoice fields go to the shared
    // ListReport::invoiceValue().
    if (key == QLatin1String("totalAmountVatExcluded"))
        return totalValue(totalAmountVatExcluded(item));
    if (key == QLatin1String("totalVatAmount"))
        return totalValue(item->vat);
    // The reference number comes formatted, raw, or in the form formatSpyReferenceNumber() gives.
    if (key == QLatin1String("referenceNumber"))
        return Invoice::formatReferenceNumber(invoice->referenceNumber);
    if (key == QLatin1String("referenceNumberRaw"))
        return invoice->referenceNumber;
    if (key == QLatin1String("referenceNumberSpy"))
        return Invoice::formatSpyReferenceNumber(invoice->referenceNumber);
    // The remaining path goes to the shared customer lookup by the invoice's customer id.
    if (key == QLatin1String("customer"))
        return ListReport::customerValue(path, m_registry, invoice->customerId);
    return ListReport::invoiceValue(key, invoice);
}

QVariant InvoiceListPrintModel::vatValue(QStringList &path) const
{
    if (path.isEmpty())
        return QVariant();
    int index = -1;
    // Rates come from the snapshot made at the end of run(), and each rate's amounts from the
    // summary across all invoices.
    const auto element = PrintModelKeyPath::takeListElement(path, m_vatRates.size(), &index);
    if (element == PrintModelKeyPath::ListElementLength)
        return m_vatRates.size();
    if (element != PrintModelKeyPath::ListElementEntry)
        return QVariant();
    const int rate = m_vatRates.at(index);

    const QString key = path.takeFirst();
    if (key == QLatin1String("percent"))
        return percentageValue(rate);
    if (key == QLatin1String("amountVatExcluded"))
        return totalValue(m_vatSummary.totalAmountVatExcluded(rate));
    if (key == QLatin1String("vatAmount"))
        return totalValue(m_vatSummary.totalVatAmount(rate));
    if (key == QLatin1String("amount"))
        return totalValue(m_vatSummary.totalAmount(rate));
    return QVariant();
}

bool InvoiceListPrintModel::exportToCSV(const QString &fileName, const QString &delimiter)
{
    // The file appears only when whole: a full disk or a failed write
    // leaves neither a cut file nor a damaged old one.
    AtomicFile file(fileName);
    if (!file.open()) {
        m_lastError = file.errorString();
        return false;
    }

    // Numbers and dates in the file follow the system locale.
    const QLocale locale = QLocale::system();
    const DecimalFormat amountFormat = ListReport::csvNumberFormat(
        Constants::totalAmountFractionDigits, Constants::totalAmountMinFractionDigits, locale);
    const DecimalFormat percentageFormat = ListReport::csvNumberFormat(
        Constants::percentageFractionDigits, Constants::percentageMinFractionDigits, locale);
    // The breakdown columns use the rates of the whole report, so every row has the same columns,
    // three per rate.
    const QList<int> vatRates = m_vatSummary.vatRates();

    // Extra columns named in the settings for this report; the breakdown name in any case expands
    // into three columns per rate, and any other name is written as its own heading.
    const QStringList extraFields = ListReport::csvExtraFields(m_registry, QStringLiteral("invoiceListPrint"));
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    const QString vatBreakdown = QStringLiteral("alv-erittely");

    QTextStream stream(file.device());
    CSV csv(&stream);
    csv.setDelimiters(delimiter);

    csv.writeField(tr("Numero"));
    csv.writeField(tr("Päivämäärä"));
    csv.writeField(tr("Eräpäivä"));
    csv.writeField(tr("Toimituspäivä"));
    csv.writeField(tr("Asiakasnumero"));
    csv.writeField(tr("Nimi"));
    csv.writeField(tr("Veroton"));
    csv.writeField(tr("ALV"));
    csv.writeField(tr("Verollinen"));
    csv.writeField(tr("Avoin saldo"));
    csv.writeField(tr("Viitenumero"));
    for (const QString &field : extraFields) {
        if (field.toLower() == vatBreakdown) {
            for (int rate : vatRates) {
                const QString percent = percentageFormat.format(rate);
                csv.writeField(tr("Veroton (%1 %)").arg(percent));
                csv.writeField(tr("ALV (%1 %)").arg(percent));
                csv.writeField(tr("Verollinen (%1 %)").arg(percent));
            }
        } else {
            csv.writeField(field);
        }
    }
    csv.writeLine();

    for (const auto &entry : m_invoices) {
        const InvoiceListItem *item = entry.get();
        const Invoice *invoice = item->invoice.get();
        // The customer may be absent; its number and name cells are then empty.
        const Customer *customer = ListReport::customer(m_registry, invoice->customerId);

        csv.writeField(QString::number(invoice->number));
        csv.writeField(invoice->date.toString(dateFormat));
        csv.writeField(invoice->dueDate.toString(dateFormat));
        csv.writeField(invoice->deliveryDate.toString(dateFormat));
        csv.writeField(customer ? QString::number(customer->number) : QString());
        csv.writeField(customer ? customer->name : QString());
        csv.writeField(amountFormat.format(totalAmountVatExcluded(item)));
        csv.writeField(amountFormat.format(item->vat));
        csv.writeField(amountFormat.format(invoice->totalAmount));
        csv.writeField(amountFormat.format(invoice->balance));
        csv.writeField(invoice->referenceNumber);

        for (const QString &field : extraFields) {
            const QString word = field.toLower();
            if (word == vatBreakdown) {
                for (int rate : vatRates) {
                    const auto amounts = item->vatAmounts.constFind(rate);
                    // A rate the invoice lacks, or whose amount without VAT is zero, leaves three
                    // empty cells so the row stays aligned with the heading.
                    if (amounts == item->vatAmounts.constEnd() || amounts->first == 0) {
                        csv.writeField(QString());
                        csv.writeField(QString());
                        csv.writeField(QString());
                        continue;
                    }
                    // The pair is (without VAT, with VAT) and the VAT is their difference: (10000,
                    // 12400) writes 10000, 2400 and 12400.
                    csv.writeField(amountFormat.format(amounts->first));
                    csv.writeField(amountFormat.format(amounts->second - amounts->first));
                    csv.writeField(amountFormat.format(amounts->second));
                }
            } else if (!ListReport::writeCustomerField(csv, word, customer)) {
                csv.writeField(QString());
            }
        }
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
