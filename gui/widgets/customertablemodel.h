#ifndef NORVELA_CUSTOMERTABLEMODEL_H
#define NORVELA_CUSTOMERTABLEMODEL_H

#include <QAbstractTableModel>

class Registry;

// The registry's active customers as a read-only list of number and name,
// read live from the registry on every call. The role SearchTextRole gives
// the number run together with the name ("12Acme Oy"), which the customer
// picker filters on.
class CustomerTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role { SearchTextRole = Qt::UserRole };

    explicit CustomerTableModel(Registry *registry, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row of the first active customer with that id; -1 when none.
    int indexOfCustomer(int id) const;

private:
    Registry *m_registry;
};

#endif
