/*
 * Imports payments through IRPDialog after storing the edited invoice, then reloads the invoice
 * list and follows any change the import made to the invoice in the form.
 */
#include "mainwindow.h"

#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/workflow/irpdialog.h"

#include <QMessageBox>

void MainWindow::importPayments()
{
    if (!m_registry->isConnected() || !saveInvoice())
        return;
    const QString before = storedInvoiceState();
    IRPDialog dialog(m_registry, this);
    dialog.exec();
    // The dialog's own isAccepted() decides here, not the exec() result.
    if (!dialog.isAccepted())
        return;
    if (!m_mainModel->refresh()) {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Laskutustietojen hakeminen epäonnistui. %1"),
                                   m_mainModel->lastError());
        return;
    }
    // The import may have paid the invoice in the form.
    followStoredInvoice(before);
}
