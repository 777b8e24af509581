// The main window's commands into the settings dialog.
#include "mainwindow.h"

#include "core/customer.h"
#include "core/invoice.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/main/ui_mainwindow.h"
#include "gui/settings/settingsdialog.h"
#include "gui/widgets/settingsdialoglauncher.h"

#include <QAction>
#include <QTableView>

// Opens the settings dialog on one of its tabs from the menu actions, and refreshes the window
// after an accepted dialog. connectSettingsCommands also installs SettingsDialog::runFromPicker
// with the launcher, so pickers can open the same dialog. openSettingsDialog stores the edited
// invoice first and records the stored invoice's state. After acceptance it updates the title, the
// enabled widgets, the followed invoice and the buyer fields.
void MainWindow::connectSettingsCommands()
{
    Ui_MainWindow *ui = m_ui.get();
    connect(ui->actionGeneralSettings, &QAction::triggered, this, &MainWindow::showGeneralSettings);
    connect(ui->actionCustomers, &QAction::triggered, this, &MainWindow::showCustomers);
    connect(ui->actionProducts, &QAction::triggered, this, &MainWindow::showProducts);
    connect(ui->actionBankAccounts, &QAction::triggered, this, &MainWindow::showBankAccounts);
    connect(ui->actionPrintSettings, &QAction::triggered, this, &MainWindow::showPrintSettings);
    connect(ui->actionEmailSettings, &QAction::triggered, this, &MainWindow::showEmailSettings);
    // The pickers' "Muokkaa" buttons open the same dialog on their own tab.
    SettingsDialogLauncher::install(&SettingsDialog::runFromPicker);
}

void MainWindow::openSettingsDialog(int tab)
{
    // Nothing opens unless the edited invoice is stored first.
    if (!saveInvoice())
        return;
    // This state is passed to followStoredInvoice once the dialog has been accepted.
    const QString before = storedInvoiceState();
    SettingsDialog dialog(m_registry, this);
    dialog.setCurrentTab(tab);
    // A cancelled dialog leaves the window as it was.
    if (dialog.exec() != QDialog::Accepted)
        return;
    updateWindowTitle();
    updateWidgetsEnabled();
    followStoredInvoice(before);
    // The buyer's name and address as the dialog left them.
    bool found = false;
    const Customer *customer = m_registry->customerById(m_mainModel->invoice()->customerId, found);
    // A buyer that is no longer found loads as nullptr.
    loadCustomer(found ? customer : nullptr);
    // The invoice list is repainted after the settings change.
    m_ui->invoiceTableView->viewport()->update();
}

void MainWindow::showGeneralSettings()
{
    openSettingsDialog(SettingsDialog::GeneralTab);
}

void MainWindow::showCustomers()
{
    openSettingsDialog(SettingsDialog::CustomersTab);
}

void MainWindow::showProducts()
{
    openSettingsDialog(SettingsDialog::ProductsTab);
}

void MainWindow::showBankAccounts()
{
    openSettingsDialog(SettingsDialog::BankAccountsTab);
}

void MainWindow::showPrintSettings()
{
    openSettingsDialog(SettingsDialog::PrintSettingsTab);
}

void MainWindow::showEmailSettings()
{
    openSettingsDialog(SettingsDialog::EmailTab);
}
