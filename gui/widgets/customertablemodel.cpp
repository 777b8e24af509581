#include "gui/widgets/customertablemodel.h"

#include "core/customer.h"
#include "db/registry.h"

CustomerTableModel::CustomerTableModel(Registry *registry, QObject *parent)
    : QAbstractTableModel(parent)
    , m_registry(registry)
{
}

int CustomerTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_registry->customerCount();
}

int CustomerTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CustomerTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_registry->customerCount())
        return QVariant();
    const Customer *customer = m_registry->customer(index.row());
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

QVariant CustomerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("Nro");
    if (section == 1)
        return tr("Nimi");
    return QVariant();
}

Qt::ItemFlags CustomerTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

int CustomerTableModel::indexOfCustomer(int id) const
{
    if (id < 0)
        return -1;
    const int count = m_registry->customerCount();
    for (int row = 0; row < count; ++row) {
        if (m_registry->customer(row)->id == id)
            return row;
    }
    return -1;
}
