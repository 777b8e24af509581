// The main window's command that turns Kronel time entries into invoices.

#include "mainwindow.h"

#include "db/registry.h"
#include "gui/workflow/kroneldialog.h"

void MainWindow::importFromKronel()
{
    if (!m_registry->isConnected())
        return;
    // The invoice being edited is not saved first: the import touches
    // only the invoices it makes.
    const QString before = storedInvoiceState();
    KronelDialog dialog(m_registry, this);
    const int result = dialog.exec();

    // The mappings live in the settings record, whatever closed the dialog.
    storeSettingsAfterDialog(result == QDialog::Accepted);
    if (result == QDialog::Accepted)
        followStoredInvoice(before);
}
