/*
 * Presents the registry's customers as rows of number and name, asking the registry for the count
 * and for each customer on every call, so the model keeps no copy of its own; indexOfCustomer()
 * maps an id back to a row.
 */
#include "gui/widgets/customertablemodel.h"

#include "core/customer.h"
#include "db/registry.h"

CustomerTableModel::CustomerTableModel(Registry *registry, QObject *parent)
    : NumberNameTableModel(parent)
    , m_registry(registry)
{
}

// A table has no children, so any valid parent gives zero rows.
int CustomerTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_registry->customerCount();
}

QVariant CustomerTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_registry->customerCount())
        return QVariant();
    const Customer *customer = m_registry->customer(index.row());
    // The search text is given for both columns, so a filter works whichever column it is set to.
    if (role == SearchTextRole && (index.column() == 0 || index.column() == 1))
        return QString::number(customer->number) + customer->name;
    if (role != Qt::DisplayRole)
        return QVariant();
    if (index.column() == 0)
        return customer->number;
    if (index.column() == 1)
        return customer->name;
    return QVariant();
}

int CustomerTableModel::indexOfCustomer(int id) const
{
    // A negative id gives -1 without a scan; otherwise the scan is linear and the first row with
    // the id wins.
    if (id < 0)
        return -1;
    const int count = m_registry->customerCount();
    for (int row = 0; row < count; ++row) {
        if (m_registry->customer(row)->id == id)
            return row;
    }
    return -1;
}
