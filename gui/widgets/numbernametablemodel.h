#ifndef NORVELA_NUMBERNAMETABLEMODEL_H
#define NORVELA_NUMBERNAMETABLEMODEL_H

#include <QAbstractTableModel>

// A read-only list in two columns, "Nro" and "Nimi": the customers and
// products of the pickers and the company databases of the company dialog.
// A subclass gives the rows and their data.
class NumberNameTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The same header for a tree of those two columns.
    static QVariant header(int section, Qt::Orientation orientation, int role);
};

#endif
