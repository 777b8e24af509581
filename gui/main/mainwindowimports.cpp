#include "mainwindow.h"

#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/irpdialog.h"

#include <QMessageBox>

void MainWindow::importPayments()
{
    if (!m_registry->isConnected() || !saveInvoice())
        return;
    IRPDialog dialog(m_registry, this);
    dialog.exec();
    if (dialog.isAccepted() && !m_mainModel->refresh()) {
        QMessageBox::critical(this, windowTitle(),
                              tr("Laskutustietojen hakeminen epäonnistui. %1").arg(m_mainModel->lastError()));
    }
}
