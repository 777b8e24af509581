// Reading customers and products from files into the working copies and
// writing the lists, in the order the tables show them, into files.
#include "gui/settings/settingsdialog.h"

void SettingsDialog::importCustomers()
{
    // Reads a customer file into m_customerModel (merged by customer number).
}

void SettingsDialog::importProducts()
{
    // Reads a product file into m_productModel (merged by product number).
}

void SettingsDialog::exportCustomers()
{
    // Writes m_customerModel's rows in m_customerProxy's order to a file.
}

void SettingsDialog::exportProducts()
{
    // Writes m_productModel's rows in m_productProxy's order to a file.
}
