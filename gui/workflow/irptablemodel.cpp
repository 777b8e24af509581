/*
 * Keeps the payment rows in m_rows and every row's candidate invoices in one flat list,
 * m_invoices, of (row, invoice) pairs. A row's candidates are read as the run that starts at its
 * first pair (invoiceOffset, runLength). The row's invoiceIndex is an absolute position in that
 * list, while the combo box delegate sees positions counted from the start of the run. Callers add
 * rows with addPayment and fill candidates from addInvoice; the model owns those invoices and
 * deletes them in clear() and the destructor. savePayments turns checked rows into payments
 * through the caller's Query and records their ids and keys.
 */
#include "irptablemodel.h"

#include "core/constants.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/payment.h"
#include "db/query.h"
#include "db/registry.h"

#include <QLocale>

namespace {

// DateColumn also carries the row's check box and InvoiceColumn is the only editable one;
// ColumnCount is the number of columns.
enum Column { DateColumn, AmountColumn, InvoiceColumn, CustomerColumn, TextColumn, ColumnCount };

} // namespace

// The date format is taken from the current locale once, here, and used for every date shown.
IRPTableModel::IRPTableModel(Registry *registry, QObject *parent)
    : QAbstractTableModel(parent)
    , m_registry(registry)
    , m_dateFormat(QLocale().dateFormat(QLocale::ShortFormat))
    , m_amountFormat(Constants::totalAmountFractionDigits, Constants::totalAmountMinFractionDigits)
{
}

IRPTableModel::~IRPTableModel()
{
    // Rows hold only indices; the Invoice objects from addInvoice belong to the model.
    deleteInvoices();
}

int IRPTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int IRPTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant IRPTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return QVariant();
    const PaymentTransaction &row = m_rows.at(index.row());
    const Invoice *invoice = chosenInvoice(index.row());
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment horizontal = index.column() == AmountColumn ? Qt::AlignRight : Qt::AlignLeft;
        return int(horizontal | Qt::AlignVCenter);
    }
    if (role == Qt::CheckStateRole && index.column() == DateColumn)
        return row.checked ? Qt::Checked : Qt::Unchecked;
    // Converts to a position within the row's run for the delegate: with offset 3 and invoiceIndex
    // 5 it returns 2. Returns -1 when no invoice is chosen.
    if (role == Qt::EditRole && index.column() == InvoiceColumn)
        return row.invoiceIndex < 0 ? -1 : row.invoiceIndex - invoiceOffset(index.row());
    if (role != Qt::DisplayRole)
        return QVariant();

    switch (index.column()) {
    case DateColumn:
        // Shows the same date that savePayments writes, chosen by m_saveEntryDate.
        return (m_saveEntryDate ? row.entryDate : row.paymentDate).toString(m_dateFormat);
    case AmountColumn:
        return m_amountFormat.format(row.amount);
    case InvoiceColumn:
        return invoice ? QStringLiteral("%1 / %2").arg(invoice->number).arg(invoice->date.toString(m_dateFormat))
                       : QString();
    case CustomerColumn: {
        if (!invoice)
            return QString();
        bool found = false;
        // The name is shown only when the lookup reports found and the pointer is non-null.
        const Customer *customer = m_registry->customerById(invoice->customerId, found);
        return found && customer ? customer->name : QString();
    }
    default:
        return row.text;
    }
}

QVariant IRPTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case DateColumn:
        // setSaveEntryDate emits no signal, so this header and the dates change only when a view
        // next asks.
        return m_saveEntryDate ? tr("Kirjauspäivä") : tr("Maksupäivä");
    case AmountColumn:
        return tr("Rahamäärä");
    case InvoiceColumn:
        return tr("Lasku");
    case CustomerColumn:
        return tr("Asiakas");
    case TextColumn:
        return tr("Lisätiedot");
    default:
        return QVariant();
    }
}

Qt::ItemFlags IRPTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Checking is possible only on the date column and editing only on the invoice column.
    if (index.column() == DateColumn)
        flags |= Qt::ItemIsUserCheckable;
    else if (index.column() == InvoiceColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool IRPTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return false;
    PaymentTransaction &row = m_rows[index.row()];
    if (role == Qt::EditRole && index.column() == InvoiceColumn) {
        bool ok = false;
        const int position = value.toInt(&ok);
        // The delegate only offers the row's own candidates; nothing may
        // point outside them.
        if (!ok || position < 0 || position >= runLength(index.row()))
            return false;
        // A row left without an invoice (a payment saved before) is booked
        // once the user chooses one for it.
        const bool check = row.invoiceIndex < 0 && !row.checked;
        // Converts back to an absolute index: offset 3 plus position 2 gives 5.
        row.invoiceIndex = invoiceOffset(index.row()) + position;
        if (check) {
            row.checked = true;
            // The check state is signalled on its own because the date column lies outside the
            // range emitted below.
            emit dataChanged(this->index(index.row(), DateColumn), this->index(index.row(), DateColumn),
                             {Qt::CheckStateRole});
        }
        // Both the invoice and the customer column depend on the chosen invoice.
        emit dataChanged(this->index(index.row(), InvoiceColumn), this->index(index.row(), CustomerColumn));
        return true;
    }
    if (role == Qt::CheckStateRole && index.column() == DateColumn) {
        // Any value other than Qt::Checked unchecks the row.
        row.checked = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    return false;
}

bool IRPTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row >= m_rows.size())
        return false;
    // The range is clamped to the rows that exist: with 10 rows, row 8 and count 5, last is 9 and
    // two rows go.
    const int last = qMin(row + count, m_rows.size()) - 1;
    beginRemoveRows(QModelIndex(), row, last);
    // m_invoices is left as it is; clear() deletes it right after removing the rows.
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + last + 1);
    endRemoveRows();
    return true;
}

QStringList IRPTableModel::comboBoxItems(const ComboBoxDelegate *, const QModelIndex &index) const
{
    QStringList items;
    const int offset = invoiceOffset(index.row());
    if (offset < 0)
        return items;
    // Stops where the row number changes, so item i is position i, which setData accepts.
    for (int i = offset; i < m_invoices.size() && m_invoices.at(i).first == index.row(); ++i) {
        const Invoice *invoice = m_invoices.at(i).second;
        items << QStringLiteral("%1 / %2").arg(invoice->number).arg(invoice->date.toString(m_dateFormat));
    }
    return items;
}

void IRPTableModel::addPayment(const QDate &entryDate, const QDate &paymentDate, int amount, int bankAccountId,
                               int invoiceIndex, const QString &text, const QString &key)
{
    PaymentTransaction row;
    // A row starts checked only when it comes with a chosen invoice.
    row.checked = invoiceIndex >= 0;
    row.entryDate = entryDate;
    row.paymentDate = paymentDate;
    row.amount = amount;
    row.bankAccountId = bankAccountId;
    row.invoiceIndex = invoiceIndex;
    row.text = text;
    row.key = key;
    // Rows are only appended, so the row numbers stored in m_invoices keep pointing at the same
    // rows.
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows.append(row);
    endInsertRows();
}

void IRPTableModel::markSavedBefore(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    PaymentTransaction &transaction = m_rows[row];
    transaction.savedBefore = true;
    transaction.checked = false;
    // With no invoice and unchecked, the row is booked once setData gets a chosen invoice for it.
    transaction.invoiceIndex = -1;
    transaction.text = tr("Maksu on jo tallennettu aiemmin");
    emit dataChanged(index(row, DateColumn), index(row, TextColumn));
}

Invoice *IRPTableModel::addInvoice(int row)
{
    auto *invoice = new Invoice;
    // A row's candidates must be added one after another, since lookups take the run that starts
    // at the row's first pair.
    m_invoices.append(qMakePair(row, invoice));
    return invoice;
}

int IRPTableModel::lastInvoiceIndex() const
{
    // The absolute index of the latest candidate, -1 when there are none. It suits addPayment's
    // invoiceIndex.
    return m_invoices.size() - 1;
}

int IRPTableModel::invoiceOffset(int row) const
{
    // A linear scan that returns the first pair of the row.
    for (int i = 0; i < m_invoices.size(); ++i) {
        if (m_invoices.at(i).first == row)
            return i;
    }
    return -1;
}

int IRPTableModel::runLength(int row) const
{
    const int offset = invoiceOffset(row);
    if (offset < 0)
        return 0;
    int end = offset;
    while (end < m_invoices.size() && m_invoices.at(end).first == row)
        ++end;
    return end - offset;
}

void IRPTableModel::clear()
{
    // Rows go first, with their removal signals, and the candidates are deleted after.
    if (!m_rows.isEmpty())
        removeRows(0, m_rows.size());
    deleteInvoices();
}

void IRPTableModel::deleteInvoices()
{
    for (const auto &candidate : qAsConst(m_invoices))
        delete candidate.second;
    m_invoices.clear();
}

void IRPTableModel::setSaveEntryDate(bool saveEntryDate)
{
    m_saveEntryDate = saveEntryDate;
}

bool IRPTableModel::saveEntryDate() const
{
    return m_saveEntryDate;
}

int IRPTableModel::savePayments(Query *query, int bankAccountId)
{
    // Reset so that the ids and keys describe only this call. On failure they keep what was
    // written before it.
    m_firstPaymentId = -1;
    m_lastPaymentId = -1;
    m_savedKeys.clear();
    int written = 0;
    for (const PaymentTransaction &row : qAsConst(m_rows)) {
        // Skips unchecked rows, rows without an invoice and indices past the candidate list.
        if (!row.checked || row.invoiceIndex < 0 || row.invoiceIndex >= m_invoices.size())
            continue;
        const Invoice *invoice = m_invoices.at(row.invoiceIndex).second;
        Payment payment;
        payment.invoiceId = invoice->id;
        payment.date = m_saveEntryDate ? row.entryDate : row.paymentDate;
        // Uses the row's own company account when it has one, and the caller's account otherwise.
        payment.bankAccountId = row.bankAccountId >= 0 ? row.bankAccountId : bankAccountId;
        payment.amount = row.amount;
        // The balance is lowered where it is kept, so that neither an edit
        // made since the file was read nor an earlier failed attempt counts
        // twice or is overwritten.
        if (!query->savePayment(&payment) || !query->reduceInvoiceBalance(invoice->id, row.amount))
            return -1;
        // The first and last ids follow the row order of the payments written.
        if (m_firstPaymentId < 0)
            m_firstPaymentId = payment.id;
        m_lastPaymentId = payment.id;
        if (!row.key.isEmpty())
            m_savedKeys << row.key;
        ++written;
    }
    return written;
}

int IRPTableModel::firstPaymentId() const
{
    return m_firstPaymentId;
}

int IRPTableModel::lastPaymentId() const
{
    return m_lastPaymentId;
}

QStringList IRPTableModel::savedKeys() const
{
    return m_savedKeys;
}

const PaymentTransaction &IRPTableModel::transaction(int row) const
{
    // row must be a valid row number; there is no range check here.
    return m_rows.at(row);
}

const Invoice *IRPTableModel::chosenInvoice(int row) const
{
    const int index = m_rows.at(row).invoiceIndex;
    // Returns nullptr for -1 and for an index past the list, as after deleteInvoices().
    return index >= 0 && index < m_invoices.size() ? m_invoices.at(index).second : nullptr;
}
