/*
 * Shows InterestOnArrearsRow entries as a flat four-column table: invoice number, invoice date,
 * days and interest amount. addRow appends at the end inside begin/endInsertRows, so views grow by
 * one row, and removeRows drops a range clipped to the rows that exist. Display texts are built on
 * every data() call, from the date and amount formats fixed at construction. The customer id is
 * stored beside the rows and never checked against them.
 */
#include "interestonarrearstablemodel.h"

#include "core/constants.h"

#include <QLocale>

// The date format is read from the default locale once, here; a later locale change does not reach
// this table.
InterestOnArrearsTableModel::InterestOnArrearsTableModel(QObject *parent)
    : QAbstractTableModel(parent),
      m_dateFormat(QLocale().dateFormat(QLocale::ShortFormat)),
      m_amountFormat(Constants::totalAmountFractionDigits, Constants::totalAmountMinFractionDigits)
{
}

int InterestOnArrearsTableModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: only the invisible root has rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : m_rows.size();
}

int InterestOnArrearsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant InterestOnArrearsTableModel::data(const QModelIndex &index, int role) const
{
    // isValid() already rules out negative rows; the size check covers an index whose row is no
    // longer in the list.
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const InterestOnArrearsRow &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            return QString::number(row.invoiceNumber);
        case 1:
            return row.invoiceDate.toString(m_dateFormat);
        case 2:
            return QString::number(row.days);
        case 3:
            return m_amountFormat.format(row.amount);
        default:
            return QVariant();
        }
    }
    if (role == Qt::TextAlignmentRole) {
        // Only the amount column is right-aligned, so its figures line up.
        const Qt::Alignment horizontal = index.column() == 3 ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant(horizontal | Qt::AlignVCenter);
    }
    return QVariant();
}

QVariant InterestOnArrearsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return tr("Nro");
    case 1:
        return tr("Päivämäärä");
    case 2:
        return tr("Päiviä");
    case 3:
        return tr("Viivästyskorko");
    default:
        return QVariant();
    }
}

bool InterestOnArrearsTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0)
        return false;
    // Clips the range to existing rows. With 5 rows, row 3 and count 10 give last 4, so rows 3 and
    // 4 go. A row past the end, or a count of 0 or less, leaves last below row and nothing is
    // removed.
    const int last = qMin(row + count - 1, m_rows.size() - 1);
    if (last < row)
        return false;
    beginRemoveRows(QModelIndex(), row, last);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + last + 1);
    endRemoveRows();
    return true;
}

Qt::ItemFlags InterestOnArrearsTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void InterestOnArrearsTableModel::addRow(int invoiceNumber, const QDate &invoiceDate, int days, int amount)
{
    InterestOnArrearsRow row;
    row.invoiceNumber = invoiceNumber;
    row.invoiceDate = invoiceDate;
    row.days = days;
    row.amount = amount;
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows.append(row);
    endInsertRows();
}

int InterestOnArrearsTableModel::invoiceNumber(int row) const
{
    // No bounds check: row must be below rowCount().
    return m_rows.at(row).invoiceNumber;
}

int InterestOnArrearsTableModel::amount(int row) const
{
    return m_rows.at(row).amount;
}

int InterestOnArrearsTableModel::customerId() const
{
    return m_customerId;
}

void InterestOnArrearsTableModel::setCustomerId(int customerId)
{
    // Only stores the id; the rows already in the model are neither checked nor cleared.
    m_customerId = customerId;
}
