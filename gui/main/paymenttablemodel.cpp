/*
 * Table model for an invoice's payments, with date, bank account and amount columns, holding
 * heap-allocated Payment objects that it deletes itself. Edits go through setData only while
 * m_editable is set, and they mark the model changed. loadPayments replaces the rows with a
 * query's results, and savePayments deletes removed ids and then saves every row. Rows inserted by
 * the last save stay in m_insertedSinceCommit, and count as unstored, until committed() clears the
 * tracking. Amounts are int values, formatted with grouping for display and without it for
 * editing.
 */
#include "paymenttablemodel.h"

#include "core/bankaccount.h"
#include "core/constants.h"
#include "core/payment.h"
#include "db/query.h"
#include "db/registry.h"

namespace {
constexpr int columnCountValue = 3;
} // namespace

PaymentTableModel::PaymentTableModel(Registry *registry, QObject *parent)
    : QAbstractTableModel(parent),
      m_registry(registry),
      m_payments(std::make_unique<QList<Payment *>>()),
      m_displayFormat(Constants::totalAmountFractionDigits, Constants::totalAmountMinFractionDigits),
      m_editFormat(Constants::totalAmountFractionDigits, Constants::totalAmountMinFractionDigits)
{
    // Both formats share the digit counts; only the display format groups digits, so edit text
    // parses back without separators.
    m_displayFormat.setGrouping(true);
    m_editFormat.setGrouping(false);
}

PaymentTableModel::~PaymentTableModel()
{
    // The model owns its Payment objects.
    qDeleteAll(*m_payments);
}

int PaymentTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_payments->size();
}

int PaymentTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCountValue;
}

QVariant PaymentTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_payments->size())
        return QVariant();
    const Payment *payment = m_payments->at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case 0:
            return m_dateFormat.format(payment->date);
        case 1:
            if (role == Qt::EditRole) {
                // The combo box lists an empty entry first; an account that
                // is no longer active has no entry and shows as the empty one.
                return m_registry->bankAccountIndexById(payment->bankAccountId) + 1;
            } else {
                bool found = false;
                const BankAccount *account = m_registry->bankAccountById(payment->bankAccountId, found);
                // The display role shows the account's short name, or an empty string when the id
                // is not found.
                return found && account ? account->shortName : QString();
            }
        case 2:
            // Edit text has no grouping so that setData can parse it back with m_editFormat.
            return role == Qt::EditRole ? m_editFormat.format(payment->amount)
                                        : m_displayFormat.format(payment->amount);
        default:
            return QVariant();
        }
    }
    if (role == Qt::TextAlignmentRole) {
        // Amounts align right, and the other columns align left.
        const Qt::Alignment horizontal = index.column() == 2 ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant(horizontal | Qt::AlignVCenter);
    }
    return QVariant();
}

bool PaymentTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Refused when the role is not EditRole, the model is not editable or the index is out of
    // range; nothing is marked changed.
    if (role != Qt::EditRole || !m_editable || !index.isValid() || index.row() >= m_payments->size())
        return false;
    Payment *payment = m_payments->at(index.row());
    switch (index.column()) {
    case 0: {
        const QString text = value.toString();
        // An empty text clears the date, while unparsable text is refused and the old date is
        // kept.
        if (text.isEmpty()) {
            payment->date = QDate();
        } else {
            const QDate date = m_dateFormat.parse(text);
            if (!date.isValid())
                return false;
            payment->date = date;
        }
        break;
    }
    case 1: {
        const int position = value.toInt();
        if (position > m_registry->bankAccountCount())
            return false;
        // Position 0 is the combo box's empty entry and stores -1; for example, position 2 stores
        // the id of bank account 1. A position above the count is refused.
        payment->bankAccountId = position > 0 ? m_registry->bankAccount(position - 1)->id : -1;
        emit dataChanged(index, index);
        break;
    }
    case 2: {
        bool ok = false;
        const long long amount = m_editFormat.parse(value.toString(), ok);
        // Payments are int cents; a value that does not fit is refused
        // rather than wrapped.
        if (!ok || amount > std::numeric_limits<int>::max() || amount < std::numeric_limits<int>::min())
            return false;
        payment->amount = int(amount);
        emit dataChanged(index, index);
        break;
    }
    default:
        return false;
    }
    // Every accepted edit marks the model changed, so savePayments writes it.
    m_changed = true;
    return true;
}

QVariant PaymentTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return tr("Päivämäärä");
    case 1:
        return tr("Pankkitili");
    case 2:
        return tr("Rahamäärä");
    default:
        return QVariant();
    }
}

Qt::ItemFlags PaymentTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (m_editable && index.column() < columnCountValue)
        result |= Qt::ItemIsEditable;
    return result;
}

bool PaymentTableModel::insertRow(int row, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || row > m_payments->size())
        return false;
    auto *payment = new Payment();
    // New rows start dated today, and savePayments treats a negative id as a row to insert.
    payment->date = QDate::currentDate();
    beginInsertRows(QModelIndex(), row, row);
    m_payments->insert(row, payment);
    endInsertRows();
    m_changed = true;
    return true;
}

bool PaymentTableModel::removeRow(int row, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || row >= m_payments->size())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    Payment *payment = m_payments->takeAt(row);
    endRemoveRows();
    // A payment whose insert was rolled back is not in the database.
    const bool stored = payment->id >= 0 && !m_insertedSinceCommit.removeAll(payment);
    // Only a stored row queues its id for deletion and marks the model changed; removing a row
    // that was never stored leaves m_changed as it was.
    if (stored) {
        m_removedIds.append(payment->id);
        m_changed = true;
    }
    delete payment;
    return true;
}

void PaymentTableModel::setPayment(int row, const QDate &date, int bankAccountId, int amount)
{
    Payment *payment = m_payments->at(row);
    payment->date = date;
    payment->bankAccountId = bankAccountId;
    payment->amount = amount;
    emit dataChanged(index(row, 2), index(row, 2));
}

Payment *PaymentTableModel::payment(int row) const
{
    return m_payments->at(row);
}

int PaymentTableModel::totalAmount() const
{
    int total = 0;
    for (const Payment *payment : qAsConst(*m_payments))
        total += payment->amount;
    return total;
}

int PaymentTableModel::emptyDate() const
{
    // The first row without a valid date, or -1 when every row has one.
    for (int row = 0; row < m_payments->size(); ++row) {
        if (!m_payments->at(row)->date.isValid())
            return row;
    }
    return -1;
}

bool PaymentTableModel::isEditable() const
{
    return m_editable;
}

void PaymentTableModel::setEditable(bool editable)
{
    m_editable = editable;
}

bool PaymentTableModel::isChanged() const
{
    return m_changed;
}

bool PaymentTableModel::loadPayments(Query *query, int invoiceId)
{
    // A failed fetch returns false and leaves the current rows untouched.
    if (!query->fetchPayments(invoiceId))
        return false;
    auto payments = std::make_unique<QList<Payment *>>();
    while (query->next()) {
        auto *payment = new Payment();
        query->payment(payment);
        payments->append(payment);
    }
    // The old rows are cleared only after the new ones have been read, and clearPayments also
    // resets the changed flag.
    clearPayments();
    if (payments->isEmpty()) {
        m_payments = std::move(payments);
        return true;
    }
    // The views must hear of the rows before they can ask for them.
    beginInsertRows(QModelIndex(), 0, payments->size() - 1);
    m_payments = std::move(payments);
    endInsertRows();
    return true;
}

bool PaymentTableModel::savePayments(Query *query, int invoiceId)
{
    // An unchanged model writes nothing and reports success.
    if (!m_changed)
        return true;
    // No commit since the last save: its inserts were rolled back.
    for (Payment *payment : qAsConst(m_insertedSinceCommit))
        payment->id = -1;
    m_insertedSinceCommit.clear();

    // Deletes run first, and any failure returns false at once; m_removedIds and m_changed stay
    // set, so a later save tries again.
    for (int id : qAsConst(m_removedIds)) {
        if (!query->deletePayment(id))
            return false;
    }
    for (Payment *payment : qAsConst(*m_payments)) {
        payment->invoiceId = invoiceId;
        // A negative id means the save inserts the row. Such rows are remembered until
        // committed(), in case the transaction is rolled back.
        const bool isNew = payment->id < 0;
        if (!query->savePayment(payment))
            return false;
        if (isNew)
            m_insertedSinceCommit.append(payment);
    }
    return true;
}

void PaymentTableModel::committed()
{
    // After a commit, no deletes, inserts or edits are pending.
    m_removedIds.clear();
    m_insertedSinceCommit.clear();
    m_changed = false;
}

void PaymentTableModel::clearPayments()
{
    // Unlike removeAllRows, this also drops the record of unsaved edits.
    removeAllRows();
    m_changed = false;
}

void PaymentTableModel::removeAllRows()
{
    // The rows being dropped take their insert tracking with them.
    m_insertedSinceCommit.clear();
    if (m_payments->isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_payments->size() - 1);
    qDeleteAll(*m_payments);
    m_payments->clear();
    endRemoveRows();
}
