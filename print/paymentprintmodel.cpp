/*
 * Builds the payment journal. run() queries the database with both criteria, keeps one
 * PaymentListItem per invoice and payment pair in m_items, adds up the invoice and payment totals
 * and rebuilds the criteria lines. sort() reorders m_items in place, using either a static
 * comparator or ListReport's regrouping, and run() applies the remembered column again to fresh
 * rows. value() reads the rows and totals by key path, descending through the payments, invoice,
 * customer and bank account levels, and exportToCSV() writes the same rows as CSV. Both read
 * whatever the last successful run() left, so they belong after it.
 */
#include "paymentprintmodel.h"

#include "criteriatext.h"
#include "listreport.h"
#include "paymentlistcolumn.h"
#include "paymentlistitem.h"
#include "printmodelkeypath.h"

#include "core/atomicfile.h"
#include "core/bankaccount.h"
#include "core/constants.h"
#include "core/csv.h"
#include "core/customer.h"
#include "core/decimal.h"
#include "core/decimalformat.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/payment.h"
#include "core/paymentcriteria.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"

#include <QFile>
#include <QLocale>
#include <QTextStream>

namespace {

using ListReport::totalValue;

// Ties of the invoice-number order go by payment date.
int compareNumberAndPaymentDate(const PaymentListItem *a, const PaymentListItem *b)
{
    if (a->invoice->number != b->invoice->number)
        return a->invoice->number < b->invoice->number ? -1 : 1;
    // Dates are compared as ListReport day numbers. For example, two payments of invoice 1001 on
    // days 5 and 9 give -1, and equal invoice numbers on equal days give 0, so a stable sort keeps
    // those rows in their current order.
    const long long dayA = ListReport::dayNumber(a->payment->date);
    const long long dayB = ListReport::dayNumber(b->payment->date);
    if (dayA != dayB)
        return dayA < dayB ? -1 : 1;
    return 0;
}

} // namespace

// Passing paymentListColumnFromKey is what lets the shared "columns" key resolve this report's
// column names. Both criteria start as fresh objects, which the caller fills through the accessors
// before run().
PaymentPrintModel::PaymentPrintModel(Registry *registry, QObject *parent)
    : ListReportPrintModel(registry, paymentListColumnFromKey, parent)
    , m_invoiceCriteria(new InvoiceCriteria)
    , m_paymentCriteria(new PaymentCriteria)
{
}

PaymentPrintModel::~PaymentPrintModel()
{
    // The rows own their invoices and payments through unique_ptr, so clearing the vector frees
    // them all.
    deleteItems();
}

InvoiceCriteria *PaymentPrintModel::invoiceCriteria() const
{
    // The model keeps ownership and never replaces the object, so the pointer stays valid for the
    // model's lifetime. Changes made through it take effect at the next run().
    return m_invoiceCriteria.get();
}

PaymentCriteria *PaymentPrintModel::paymentCriteria() const
{
    return m_paymentCriteria.get();
}

QString PaymentPrintModel::title() const
{
    return tr("Suorituspäiväkirja");
}

void PaymentPrintModel::deleteItems()
{
    m_items.clear();
}

bool PaymentPrintModel::run()
{
    Database *database = m_registry->database();
    // Without a database, the rows and totals of the previous run stay untouched. The criteria
    // lines are still rebuilt, so the report header matches the current criteria.
    if (!database) {
        m_lastError = tr("Tietokanta ei ole auki.");
        buildCriteriaStrings();
        return false;
    }
    std::unique_ptr<Query> query(database->query());

    // Both criteria go to one query. On failure its message becomes lastError() and, as without a
    // database, the previous rows and totals remain.
    const bool ok = query->fetchInvoicesAndPayments(m_invoiceCriteria.get(), m_paymentCriteria.get());
    if (!ok) {
        m_lastError = query->lastError();
    } else {
        // Rows and totals are reset only once the query has succeeded. Each row gets its own
        // Invoice and Payment objects filled by the query, and recordRead() lets a listener keep a
        // window responsive during a long read.
        deleteItems();
        m_totalAmount = 0;
        m_totalPaymentAmount = 0;
        while (query->nextInvoice()) {
            std::unique_ptr<PaymentListItem> item(new PaymentListItem);
            item->invoice.reset(new Invoice);
            item->payment.reset(new Payment);
            query->invoiceAndPayment(item->invoice.get(), item->payment.get());
            recordRead();
            // Totals are summed per row in 64 bits, so an invoice with two listed payments adds
            // its total twice, once for each row.
            m_totalAmount += item->invoice->totalAmount;
            m_totalPaymentAmount += item->payment->amount;
            m_items.push_back(std::move(item));
        }
        // The query gives the rows in payment date order.
        const int previousSortColumn = m_sortColumn;
        // Marking the fresh rows as already in payment date order lets sort() skip the work when
        // that was the chosen column, and otherwise sort again. For example, a previous column of
        // PaymentListColumnTotalAmount (6) re-sorts the rows with totalAmountLessThan.
        m_sortColumn = PaymentListColumnPaymentDate;
        sort(previousSortColumn);
    }

    query.reset();
    buildCriteriaStrings();
    return ok;
}

void PaymentPrintModel::buildCriteriaStrings()
{
    // Lines come in a fixed order: payment date range, bank account, invoice conditions, customer.
    // Each is added only when its criterion is set and, for the account and the customer, found in
    // the registry.
    m_criteriaStrings.clear();

    // Either end alone is enough for the line; both ends are passed to CriteriaText::date whether
    // they are valid or not.
    if (m_paymentCriteria->dateFrom.isValid() || m_paymentCriteria->dateTo.isValid()) {
        m_criteriaStrings.append(tr("Maksusuoritukset ajalta %1 - %2")
                                     .arg(CriteriaText::date(m_paymentCriteria->dateFrom),
                                          CriteriaText::date(m_paymentCriteria->dateTo)));
    }

    // A negative id means no account was chosen, and an id the registry does not know adds no
    // line.
    if (m_paymentCriteria->bankAccountId >= 0) {
        bool found = false;
        const BankAccount *account = m_registry->bankAccountById(m_paymentCriteria->bankAccountId, found);
        if (found && account)
            m_criteriaStrings.append(account->name + QLatin1Char(' ') + BankAccount::formatIban(account->iban));
    }

    bool hasCondition = false;
    // CriteriaText reports through hasCondition whether any invoice condition was set, and the
    // line is dropped when none was.
    const QString invoiceLine = CriteriaText::invoiceLine(m_invoiceCriteria.get(), false, &hasCondition);
    if (hasCondition)
        m_criteriaStrings.append(invoiceLine);

    bool found = false;
    // The customer id is looked up whatever its value; only a customer the registry finds adds its
    // name.
    const Customer *customer = m_registry->customerById(m_invoiceCriteria->customerId, found);
    if (found && customer)
        m_criteriaStrings.append(customer->name);
}

void PaymentPrintModel::sort(int column)
{
    // Asking for the current column does nothing, which run() relies on after marking fresh rows
    // as ordered by payment date.
    if (column == m_sortColumn)
        return;
    m_sortColumn = column;

    bool (*lessThan)(const PaymentListItem *, const PaymentListItem *) = nullptr;
    switch (column) {
    case PaymentListColumnNumber:
        lessThan = numberLessThan;
        break;
    case PaymentListColumnDate:
        lessThan = dateLessThan;
        break;
    case PaymentListColumnDueDate:
        lessThan = dueDateLessThan;
        break;
    case PaymentListColumnDeliveryDate:
        lessThan = deliveryDateLessThan;
        break;
    // These columns sort by a value the rows do not hold, so sortByKey looks it up in the registry
    // instead of using a comparator.
    case PaymentListColumnCustomerNumber:
    case PaymentListColumnCustomerName:
    case PaymentListColumnBankAccount:
        sortByKey(column);
        return;
    case PaymentListColumnTotalAmount:
        lessThan = totalAmountLessThan;
        break;
    case PaymentListColumnPaymentAmount:
        lessThan = paymentAmountLessThan;
        break;
    case PaymentListColumnPaymentDate:
        lessThan = paymentDateLessThan;
        break;
    default:
        return;
    }
    ListReport::stableSort(m_items, lessThan);
}

void PaymentPrintModel::sortByKey(int column)
{
    // The rows are first put in descending invoice number and payment date order. ListReport then
    // regroups them by the key: the customer's name or number, or the bank account name.
    ListReport::stableSort(m_items, numberLessThanDesc);
    if (column == PaymentListColumnCustomerNumber || column == PaymentListColumnCustomerName) {
        ListReport::regroupByCustomer(m_items, m_registry, column == PaymentListColumnCustomerName);
    } else {
        Registry *registry = m_registry;
        // The lambda captures the registry pointer rather than this. It gives an empty name for an
        // account the registry does not find, so all such rows share one key.
        ListReport::regroup<QString>(m_items, [registry](const PaymentListItem *item) {
            bool found = false;
            const BankAccount *account = registry->bankAccountById(item->payment->bankAccountId, found);
            return found && account ? account->name : QString();
        });
    }
}

bool PaymentPrintModel::numberLessThan(const PaymentListItem *a, const PaymentListItem *b)
{
    // A strict less-than built from the three-way compare. numberLessThanDesc tests > 0 instead,
    // so equal rows are less in neither direction.
    return compareNumberAndPaymentDate(a, b) < 0;
}

bool PaymentPrintModel::numberLessThanDesc(const PaymentListItem *a, const PaymentListItem *b)
{
    return compareNumberAndPaymentDate(a, b) > 0;
}

bool PaymentPrintModel::dateLessThan(const PaymentListItem *a, const PaymentListItem *b)
{
    // The invoice's date field is passed as a member pointer, with numberLessThan handed over as
    // the tie-breaker; the next two comparators work the same way.
    return ListReport::invoiceDateLessThan(a, b, &Invoice::date, numberLessThan);
}

bool PaymentPrintModel::dueDateLessThan(const PaymentListItem *a, const PaymentListItem *b)
{
    return ListReport::invoiceDateLessThan(a, b, &Invoice::dueDate, numberLessThan);
}

bool PaymentPrintModel::deliveryDateLessThan(const PaymentListItem *a, const PaymentListItem *b)
{
    return ListReport::invoiceDateLessThan(a, b, &Invoice::deliveryDate, numberLessThan);
}

bool PaymentPrintModel::totalAmountLessThan(const PaymentListItem *a, const PaymentListItem *b)
{
    // Ties on the invoice total go to invoice number and then payment date.
    if (a->invoice->totalAmount != b->invoice->totalAmount)
        return a->invoice->totalAmount < b->invoice->totalAmount;
    return numberLessThan(a, b);
}

bool PaymentPrintModel::paymentAmountLessThan(const PaymentListItem *a, const PaymentListItem *b)
{
    // Ties on the payment amount go to payment date and then invoice number.
    if (a->payment->amount != b->payment->amount)
        return a->payment->amount < b->payment->amount;
    return paymentDateLessThan(a, b);
}

bool PaymentPrintModel::paymentDateLessThan(const PaymentListItem *a, const PaymentListItem *b)
{
    // For example, two payments on the same day for invoices 1002 and 1001 put 1001 first. Rows
    // equal on both are less in neither order, which leaves their order to the stable sort.
    const long long dayA = ListReport::dayNumber(a->payment->date);
    const long long dayB = ListReport::dayNumber(b->payment->date);
    if (dayA != dayB)
        return dayA < dayB;
    return a->invoice->number < b->invoice->number;
}

QVariant PaymentPrintModel::value(QStringList &path)
{
    // The first element is consumed here and the rest passed down. "totalAmount" gives the invoice
    // total and "payments/length" the row count; an empty path or an unknown key gives an invalid
    // value.
    if (path.isEmpty())
        return QVariant();
    const QString key = path.takeFirst();

    if (key == QLatin1String("totalAmount"))
        return totalValue(m_totalAmount);
    if (key == QLatin1String("totalPaymentAmount"))
        return totalValue(m_totalPaymentAmount);
    if (key == QLatin1String("payments"))
        return paymentValue(path);
    return sharedValue(key, path);
}

QVariant PaymentPrintModel::paymentValue(QStringList &path) const
{
    if (path.isEmpty())
        return QVariant();
    int index = -1;
    // For payments/2/amount, takeListElement takes "2", checks it against the row count and
    // requires elements to remain. The takeFirst below therefore always has one to take; "length"
    // returns the row count and anything else is invalid.
    const auto element = PrintModelKeyPath::takeListElement(path, int(m_items.size()), &index);
    if (element == PrintModelKeyPath::ListElementLength)
        return int(m_items.size());
    if (element != PrintModelKeyPath::ListElementEntry)
        return QVariant();
    const PaymentListItem *item = m_items[size_t(index)].get();

    const QString key = path.takeFirst();
    if (key == QLatin1String("date"))
        return item->payment->date;
    if (key == QLatin1String("amount"))
        return totalValue(item->payment->amount);
    // The invoice and bank account keys read on with the remaining path, while the customer is
    // found by the invoice's customer id.
    if (key == QLatin1String("invoice"))
        return invoiceValue(path, index);
    if (key == QLatin1String("customer"))
        return ListReport::customerValue(path, m_registry, item->invoice->customerId);
    if (key == QLatin1String("bankAccount"))
        return bankAccountValue(path, item->payment->bankAccountId);
    return QVariant();
}

QVariant PaymentPrintModel::invoiceValue(QStringList &path, int index) const
{
    if (path.isEmpty())
        return QVariant();
    // paymentValue has already checked the index. Only the next element is passed on, so an
    // invoice path is one level deep.
    const Invoice *invoice = m_items[size_t(index)]->invoice.get();

    return ListReport::invoiceValue(path.takeFirst(), invoice);
}

QVariant PaymentPrintModel::bankAccountValue(QStringList &path, int bankAccountId) const
{
    if (path.isEmpty())
        return QVariant();
    // The account is looked up before the key is taken, so an unknown account gives an invalid
    // value for every key. The BBAN is derived from the stored IBAN.
    bool found = false;
    const BankAccount *account = m_registry->bankAccountById(bankAccountId, found);
    if (!found || !account)
        return QVariant();

    const QString key = path.takeFirst();
    if (key == QLatin1String("name"))
        return account->name;
    if (key == QLatin1String("shortName"))
        return account->shortName;
    if (key == QLatin1String("bic"))
        return account->bic;
    if (key == QLatin1String("iban"))
        return BankAccount::formatIban(account->iban);
    if (key == QLatin1String("bban"))
        return BankAccount::formatBban(BankAccount::ibanToBban(account->iban));
    return QVariant();
}

bool PaymentPrintModel::exportToCSV(const QString &fileName, const QString &delimiter)
{
    // The file appears only when whole: a full disk or a failed write
    // leaves neither a cut file nor a damaged old one.
    AtomicFile file(fileName);
    if (!file.open()) {
        m_lastError = file.errorString();
        return false;
    }

    // Dates and amounts follow the system locale: its short date format, and a number format with
    // the total amount's fraction digits.
    const QLocale locale = QLocale::system();
    const DecimalFormat amountFormat = ListReport::csvNumberFormat(
        Constants::totalAmountFractionDigits, Constants::totalAmountMinFractionDigits, locale);
    // The extra columns named for this report follow the fixed ones, both in the header and in
    // every row.
    const QStringList extraFields = ListReport::csvExtraFields(m_registry, QStringLiteral("paymentPrint"));
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);

    QTextStream stream(file.device());
    CSV csv(&stream);
    csv.setDelimiters(delimiter);

    // Nine fixed header fields, matching the nine fields written for each row below and in the
    // same order.
    csv.writeField(tr("Numero"));
    csv.writeField(tr("Päivämäärä"));
    csv.writeField(tr("Eräpäivä"));
    csv.writeField(tr("Asiakasnumero"));
    csv.writeField(tr("Nimi"));
    csv.writeField(tr("Yhteensä"));
    csv.writeField(tr("Suoritus"));
    csv.writeField(tr("Maksupäivä"));
    csv.writeField(tr("Pankkitili"));
    for (const QString &field : extraFields)
        csv.writeField(field);
    csv.writeLine();

    for (const auto &entry : m_items) {
        const Invoice *invoice = entry->invoice.get();
        const Payment *payment = entry->payment.get();
        // A customer or account the registry does not know leaves its fields empty; the row is
        // still written.
        const Customer *customer = ListReport::customer(m_registry, invoice->customerId);
        bool found = false;
        const BankAccount *account = m_registry->bankAccountById(payment->bankAccountId, found);
        if (!found)
            account = nullptr;

        csv.writeField(QString::number(invoice->number));
        csv.writeField(invoice->date.toString(dateFormat));
        csv.writeField(invoice->dueDate.toString(dateFormat));
        csv.writeField(customer ? QString::number(customer->number) : QString());
        csv.writeField(customer ? customer->name : QString());
        csv.writeField(amountFormat.format(invoice->totalAmount));
        csv.writeField(amountFormat.format(payment->amount));
        csv.writeField(payment->date.toString(dateFormat));
        csv.writeField(account ? account->shortName : QString());

        for (const QString &field : extraFields) {
            // Extra fields match case-insensitively: customer fields first, through
            // ListReport::writeCustomerField, then the account's name, BIC or formatted IBAN. Any
            // other name, or any account field of a row without an account, writes an empty field
            // so the columns stay aligned.
            const QString word = field.toLower();
            if (ListReport::writeCustomerField(csv, word, customer))
                continue;
            if (account && word == QLatin1String("pankki"))
                csv.writeField(account->name);
            else if (account && word == QLatin1String("bic"))
                csv.writeField(account->bic);
            else if (account && (word == QLatin1String("tilinumero") || word == QLatin1String("iban")))
                csv.writeField(BankAccount::formatIban(account->iban));
            else
                csv.writeField(QString());
        }
        csv.writeLine();
    }

    // The stream buffers text, so it is flushed before commit() makes the file appear.
    stream.flush();
    if (!file.commit()) {
        m_lastError = file.errorString();
        return false;
    }
    return true;
}
