// The main window's e-mail and export commands: the current invoice to the
// user's mail program, and invoices to PDF and Finvoice files.

#include "mainwindow.h"

#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/workflow/emailhelper.h"
#include "gui/workflow/exportdialog.h"
#include "print/invoiceprintmodel.h"
#include "print/printscriptengine.h"
#include "print/scripthelper.h"
#include "util/scriptloader.h"

#include <QMessageBox>

// Builds a print model of the stored current invoice, draws it with the invoice script and hands
// the result to the user's mail program through EmailHelper.
void MainWindow::sendInvoice()
{
    // The save comes first so that the mail holds what the form shows; a refused or failed save
    // stops here, and saveInvoice has already told the user.
    if (!m_registry->isConnected() || !saveInvoice())
        return;
    const Invoice *current = m_mainModel->invoice();
    // An empty invoice passes saveInvoice without being stored, so its id stays negative or
    // noInvoiceId and there is nothing to print.
    if (!current || current->id < 0 || current->id == MainModel::noInvoiceId)
        return;

    InvoicePrintModel model(m_registry);
    // Limits the print model's query to this one invoice.
    model.criteria()->id = current->id;
    if (!model.run()) {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Tulosteen muodostaminen epäonnistui. %1"),
                                   model.lastError());
        return;
    }
    ScriptLoader loader(m_registry);
    PrintScriptEngine engine(this);
    engine.setScriptLoader(&loader);
    engine.setModel(&model);
    // A script that fails to load fails the drawing, which the helper reports.
    ScriptHelper(m_registry).loadInvoiceScript(&engine);
    EmailHelper helper(m_registry, &engine, this);
    helper.startApplication(&model);
    engine.setModel(nullptr);
    engine.setScriptLoader(nullptr);
}

void MainWindow::showExportDialog()
{
    // As with e-mail, the invoice is saved first, and a refused save ends the command.
    if (!m_registry->isConnected() || !saveInvoice())
        return;
    ExportDialog dialog(m_registry, this);
    m_mainModel->lastCriteria()->copy(dialog.criteria());
    dialog.setSampleInvoice(m_mainModel->invoice());
    // An accepted dialog may have changed the settings record, so it is stored; a failure is
    // reported only.
    if (dialog.exec() == QDialog::Accepted && !m_mainModel->saveSettings()) {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Asetusten tallentaminen epäonnistui. %1"),
                                   m_mainModel->lastError());
    }
}
