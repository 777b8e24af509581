#ifndef NORVELA_CUSTOMERTABLEMODEL_H
#define NORVELA_CUSTOMERTABLEMODEL_H

#include "gui/widgets/numbernametablemodel.h"

class Registry;

// The registry's active customers as a read-only list of number and name,
// read live from the registry on every call. The role SearchTextRole gives
// the number run together with the name ("12Acme Oy"), which the customer
// picker filters on.
class CustomerTableModel : public NumberNameTableModel
{
    Q_OBJECT

public:
    enum Role { SearchTextRole = Qt::UserRole };

    explicit CustomerTableModel(Registry *registry, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The row of the first active customer with that id; -1 when none.
    int indexOfCustomer(int id) const;

private:
    Registry *m_registry;
};

#endif
