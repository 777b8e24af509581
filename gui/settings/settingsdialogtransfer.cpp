// Reading customers and products from files into the working copies and
// writing the lists, in the order the tables show them, into files.
#include "gui/settings/masterdatatransfer.h"
#include "gui/settings/settingsdialog.h"

#include "gui/widgets/naturalsortfilterproxymodel.h"

#include <QSortFilterProxyModel>

void SettingsDialog::importCustomers()
{
    MasterDataTransfer::importCustomers(this, m_registry, m_customerModel);
}

void SettingsDialog::importProducts()
{
    MasterDataTransfer::importProducts(this, m_registry, m_productModel);
}

void SettingsDialog::exportCustomers()
{
    MasterDataTransfer::exportCustomers(this, m_registry, m_customerModel, m_customerProxy);
}

void SettingsDialog::exportProducts()
{
    MasterDataTransfer::exportProducts(this, m_registry, m_productModel, m_productProxy);
}
