/*
 * Gives number-and-name lists their shared two columns, their captions and read-only item flags.
 * headerData forwards to the static header, so a tree model with the same two columns can show the
 * same captions.
 */
#include "gui/widgets/numbernametablemodel.h"

int NumberNameTableModel::columnCount(const QModelIndex &parent) const
{
    // Only the root has columns; a valid parent gets none, which keeps the list flat.
    return parent.isValid() ? 0 : 2;
}

QVariant NumberNameTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return header(section, orientation, role);
}

Qt::ItemFlags NumberNameTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant NumberNameTableModel::header(int section, Qt::Orientation orientation, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("Nro");
    if (section == 1)
        return tr("Nimi");
    return QVariant();
}
