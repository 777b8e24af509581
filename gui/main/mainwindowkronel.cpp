// The main window's command that turns Kronel time entries into invoices.

#include "mainwindow.h"

#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/workflow/kroneldialog.h"

#include <QMessageBox>

void MainWindow::importFromKronel()
{
    if (!m_registry->isConnected())
        return;
    // The invoice being edited is not saved first: the import touches
    // only the invoices it makes.
    KronelDialog dialog(m_registry, this);
    const int result = dialog.exec();

    // The mappings live in the settings record, whatever closed the dialog.
    if (!m_mainModel->saveSettings())
        QMessageBox::critical(this, windowTitle(),
                              tr("Asetusten tallentaminen epäonnistui. %1").arg(m_mainModel->lastError()));
    if (result == QDialog::Accepted) {
        if (!m_mainModel->refresh())
            QMessageBox::critical(this, windowTitle(),
                                  tr("Laskutustietojen hakeminen epäonnistui. %1").arg(m_mainModel->lastError()));
        updatePosition();
    }
}
