#include "invoicetablemodel.h"

#include "core/constants.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoicetype.h"
#include "db/query.h"
#include "db/registry.h"

#include <memory>
#include <vector>

namespace {
constexpr int columnCountValue = 5;
} // namespace

InvoiceTableModel::InvoiceTableModel(Registry *registry, QObject *parent)
    : QAbstractTableModel(parent),
      m_registry(registry),
      m_dateFormat(tr("dd.MM.yyyy")),
      m_totalFormat(Constants::totalAmountFractionDigits, Constants::totalAmountMinFractionDigits),
      m_openBrush(Qt::darkGreen),
      m_overdueBrush(Qt::red),
      m_deliveryNoteBrush(Qt::darkMagenta)
{
    m_totalFormat.setGrouping(true);
}

InvoiceTableModel::~InvoiceTableModel()
{
    qDeleteAll(m_invoices);
}

int InvoiceTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_invoices.size();
}

int InvoiceTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCountValue;
}

QVariant InvoiceTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_invoices.size())
        return QVariant();
    const Invoice *invoice = m_invoices.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return QString::number(invoice->number);
        case 1:
            return customerText(invoice->customerId);
        case 2:
            return invoice->date.toString(m_dateFormat);
        case 3:
            return invoice->dueDate.toString(m_dateFormat);
        case 4:
            return m_totalFormat.format(invoice->totalAmount);
        default:
            return QVariant();
        }
    case Qt::UserRole:
        switch (index.column()) {
        case 0:
            return invoice->number;
        case 1:
            return customerText(invoice->customerId);
        case 2:
            return invoice->date;
        case 3:
            return invoice->dueDate;
        case 4:
            return invoice->totalAmount;
        default:
            return QVariant();
        }
    case Qt::ForegroundRole:
        return foreground(invoice);
    case Qt::TextAlignmentRole: {
        const Qt::Alignment horizontal = index.column() == 4 ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant(horizontal | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

QVariant InvoiceTableModel::foreground(const Invoice *invoice) const
{
    if (invoice->type == InvoiceTypeDeliveryNote)
        return m_deliveryNoteBrush;
    if (invoice->balance < 1)
        return QVariant();
    // A missing due date counts as passed: such an invoice needs a look.
    if (!invoice->dueDate.isValid() || invoice->dueDate < m_referenceDate)
        return m_overdueBrush;
    return m_openBrush;
}

QVariant InvoiceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return tr("Nro");
    case 1:
        return tr("Asiakas");
    case 2:
        return tr("Päivämäärä");
    case 3:
        return tr("Eräpäivä");
    case 4:
        return tr("Yhteensä");
    default:
        return QVariant();
    }
}

bool InvoiceTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0)
        return false;
    const int last = qMin(row + count - 1, m_invoices.size() - 1);
    if (last < row)
        return false;
    beginRemoveRows(QModelIndex(), row, last);
    for (int i = row; i <= last; ++i)
        delete m_invoices.at(i);
    m_invoices.erase(m_invoices.begin() + row, m_invoices.begin() + last + 1);
    endRemoveRows();
    return true;
}

Qt::ItemFlags InvoiceTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void InvoiceTableModel::loadInvoices(Query *query, bool descending)
{
    // Rows that stay are refilled in place and announced with one
    // dataChanged; new rows arrive in one insertion at the edge. A signal per
    // row would make a sorted proxy re-map its whole list for every row, which
    // turns a list of 100 000 invoices into minutes of work.
    const int oldCount = m_invoices.size();
    std::vector<std::unique_ptr<Invoice>> added;
    std::vector<std::unique_ptr<Invoice>> refilled;
    int read = 0;
    while (query->nextInvoice()) {
        // Ascending results fill rows 0, 1, 2...; descending ones fill the
        // rows from the bottom up and then grow the list upwards.
        const int row = descending ? oldCount - 1 - read : read;
        auto invoice = std::make_unique<Invoice>();
        query->invoiceSummary(invoice.get());
        if (row >= 0 && row < oldCount)
            refilled.push_back(std::move(invoice));
        else
            added.push_back(std::move(invoice));
        ++read;
    }
    m_referenceDate = QDate::currentDate();

    const int kept = int(refilled.size());
    const int first = descending ? oldCount - kept : 0;
    // A sorted proxy takes a refill of every row, or a few rows more or
    // fewer, in one pass. When many rows come or go beside many that stay,
    // the rows that stay land among the surplus ones in the proxy's order,
    // and it then moves its whole mapping once for every run of them: a
    // quick search from 200 000 invoices to 133 000 took minutes of such
    // moves where loading the same list into the empty list takes a second.
    // Such a reload is a new list rather than an update of the old one, and
    // is announced as one.
    constexpr int inPlaceLimit = 100;
    const bool reset = kept > inPlaceLimit && qAbs(read - oldCount) > inPlaceLimit;
    if (reset)
        beginResetModel();
    for (int i = 0; i < kept; ++i)
        refilled[size_t(i)]->copy(m_invoices.at(first + (descending ? kept - 1 - i : i)));
    if (kept > 0 && !reset)
        emit dataChanged(index(first, 0), index(first + kept - 1, columnCountValue - 1));
    if (!added.empty()) {
        const int count = int(added.size());
        if (!reset) {
            if (descending)
                beginInsertRows(QModelIndex(), 0, count - 1);
            else
                beginInsertRows(QModelIndex(), oldCount, oldCount + count - 1);
        }
        QList<Invoice *> rows;
        rows.reserve(count + m_invoices.size());
        if (descending) {
            // The last one read has the lowest number and goes to the top.
            for (auto it = added.rbegin(); it != added.rend(); ++it)
                rows.append(it->release());
            rows.append(m_invoices);
        } else {
            rows = m_invoices;
            for (auto &invoice : added)
                rows.append(invoice.release());
        }
        m_invoices.swap(rows);
        if (!reset)
            endInsertRows();
    } else if (read < oldCount) {
        const int row = descending ? 0 : read;
        if (reset) {
            qDeleteAll(m_invoices.begin() + row, m_invoices.begin() + row + oldCount - read);
            m_invoices.erase(m_invoices.begin() + row, m_invoices.begin() + row + oldCount - read);
        } else {
            removeRows(row, oldCount - read);
        }
    }
    if (reset)
        endResetModel();
}

void InvoiceTableModel::clear()
{
    if (!m_invoices.isEmpty())
        removeRows(0, m_invoices.size());
}

int InvoiceTableModel::invoiceId(int row) const
{
    return m_invoices.at(row)->id;
}

int InvoiceTableModel::indexByInvoiceId(int id) const
{
    for (int row = 0; row < m_invoices.size(); ++row) {
        if (m_invoices.at(row)->id == id)
            return row;
    }
    return -1;
}

void InvoiceTableModel::removeByInvoiceId(int id)
{
    int row = 0;
    while (row < m_invoices.size()) {
        if (m_invoices.at(row)->id == id)
            removeRows(row, 1);
        else
            ++row;
    }
}

QString InvoiceTableModel::customerText(int customerId) const
{
    bool found = false;
    const Customer *customer = m_registry->customerById(customerId, found);
    return found && customer ? customer->name : QString();
}

void InvoiceTableModel::setNumber(int row, int number)
{
    if (row < 0 || row >= m_invoices.size() || m_invoices.at(row)->number == number)
        return;
    m_invoices.at(row)->number = number;
    emit dataChanged(index(row, 0), index(row, 0));
}

void InvoiceTableModel::setCustomerId(int row, int customerId)
{
    if (row < 0 || row >= m_invoices.size() || m_invoices.at(row)->customerId == customerId)
        return;
    m_invoices.at(row)->customerId = customerId;
    emit dataChanged(index(row, 1), index(row, 1));
}

void InvoiceTableModel::setInvoiceDate(int row, const QDate &date, const QDate &dueDate)
{
    if (row < 0 || row >= m_invoices.size())
        return;
    Invoice *invoice = m_invoices.at(row);
    if (invoice->date == date && invoice->dueDate == dueDate)
        return;
    invoice->date = date;
    invoice->dueDate = dueDate;
    emitRowChanged(row);
}

void InvoiceTableModel::setInvoiceType(int row, int type)
{
    if (row < 0 || row >= m_invoices.size() || m_invoices.at(row)->type == type)
        return;
    m_invoices.at(row)->type = type;
    emitRowChanged(row);
}

void InvoiceTableModel::setInvoiceTotalAmount(int row, int totalAmount)
{
    if (row < 0 || row >= m_invoices.size() || m_invoices.at(row)->totalAmount == totalAmount)
        return;
    m_invoices.at(row)->totalAmount = totalAmount;
    emit dataChanged(index(row, 4), index(row, 4));
}

void InvoiceTableModel::setInvoiceBalance(int row, int balance)
{
    if (row < 0 || row >= m_invoices.size() || m_invoices.at(row)->balance == balance)
        return;
    m_invoices.at(row)->balance = balance;
    emitRowChanged(row);
}

void InvoiceTableModel::emitRowChanged(int row)
{
    // The colour of every cell follows the type, the balance and the dates.
    emit dataChanged(index(row, 0), index(row, columnCountValue - 1));
}
