// The main window's commands that open group invoicing and the reference
// number and additional information dialog.

#include "mainwindow.h"

#include "core/invoice.h"
#include "db/registry.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/ui_mainwindow.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/workflow/copydialog.h"
#include "gui/workflow/referencenumberdialog.h"

#include <QLineEdit>
#include <QMessageBox>

// Stores the form first and gives up unless the form shows an invoice that is in the database. It
// snapshots the stored invoice before the dialog and compares again only after an accepted run.
// Group edits and settings are stored however the dialog closed.
void MainWindow::openCopyDialog()
{
    // A refused save leaves unsaved edits in the form, so the dialog does not open over them.
    if (!m_registry->isConnected() || !saveInvoice())
        return;
    Invoice *invoice = m_mainModel->invoice();
    // Only a stored invoice has rows to copy and texts the database takes.
    if (m_mainModel->invoiceCount() == 0 || invoice->id < 0 || invoice->id == MainModel::noInvoiceId) {
        QMessageBox::information(this, windowTitle(), tr("Valitse kopioitava lasku."));
        return;
    }

    // The snapshot must come before exec(), because followStoredInvoice compares the record as it
    // is after the dialog against this text.
    const QString before = storedInvoiceState();
    CopyDialog dialog(m_registry, this);
    dialog.setSourceInvoice(invoice);
    dialog.loadGroups();
    dialog.populateLists();
    const int result = dialog.exec();

    // Group edits are kept whatever closed the dialog.
    dialog.saveGroups();
    // Settings are stored on every close, but the invoice list is fetched again only when the
    // dialog was accepted.
    storeSettingsAfterDialog(result == QDialog::Accepted);
    // Undoing the last run removes its invoices, maybe the one in the form.
    if (result == QDialog::Accepted)
        followStoredInvoice(before);
}

// Each failure is reported on its own and does not stop the next step. A failed settings save
// still lets the list reload, and updatePosition runs even when refresh() fails.
void MainWindow::storeSettingsAfterDialog(bool reloadList)
{
    if (!m_mainModel->saveSettings())
        DatabaseErrorBox::critical(this, windowTitle(), tr("Asetusten tallentaminen epäonnistui. %1"),
                                   m_mainModel->lastError());
    if (reloadList) {
        if (!m_mainModel->refresh())
            DatabaseErrorBox::critical(this, windowTitle(), tr("Laskutustietojen hakeminen epäonnistui. %1"),
                                       m_mainModel->lastError());
        // This runs after the reload so that the position shown matches the list the model holds
        // now.
        updatePosition();
    }
}

// Needs a buyer name in the form. Cancelling still re-reads the stored invoice, because the dialog
// may have written to the database.
void MainWindow::showReferenceNumberDialog()
{
    if (m_ui->nameLineEdit->text().isEmpty()) {
        showInformation(tr("Valitse ensin laskun saaja."));
        return;
    }
    Invoice *invoice = m_mainModel->invoice();
    ReferenceNumberDialog dialog(m_registry, this);
    const QString defaultNumber = m_mainModel->buildReferenceNumber0();
    const QString customerNumber = m_mainModel->buildReferenceNumber1();
    // The mode is chosen by comparing the stored number with both generated numbers. If the stored
    // number equals buildReferenceNumber1()'s result, the mode is 1. If it matches neither, the
    // mode stays 2 and the stored text is offered as the other number.
    int mode = 2;
    QString otherNumber = invoice->referenceNumber;
    if (invoice->referenceNumber == defaultNumber)
        mode = 0;
    else if (invoice->referenceNumber == customerNumber)
        mode = 1;
    // With mode 0 or 1, the free field starts empty, so the generated number is not shown twice.
    if (mode != 2)
        otherNumber.clear();
    dialog.setReferenceNumberMode(mode);
    dialog.setReferenceNumbers(defaultNumber, customerNumber, otherNumber);
    dialog.setNoticeText1(invoice->property(QStringLiteral("t1"), QString()).toString());
    dialog.setNoticeText2(invoice->property(QStringLiteral("t2"), QString()).toString());
    dialog.setVatFree(invoice->property(QStringLiteral("v"), 0).toInt() == 1);
    dialog.attributesFromInvoice(invoice);
    // Read before exec() so that the VAT state can be compared with the dialog's answer
    // afterwards.
    const bool wasVatFree = dialog.vatFree();
    const QString before = storedInvoiceState();
    const int result = dialog.exec();
    // What the dialog stores is the customer's, but nothing stored of the
    // invoice may be shown from before it opened.
    followStoredInvoice(before);
    // On cancel, none of the dialog's values reach the invoice or its rows.
    if (result != QDialog::Accepted)
        return;

    const int newMode = dialog.referenceNumberMode();
    const bool vatFree = dialog.vatFree();
    invoice->referenceNumber = dialog.referenceNumber();
    invoice->setPropertyIfNotEmpty(QStringLiteral("t1"), dialog.noticeText1());
    invoice->setPropertyIfNotEmpty(QStringLiteral("t2"), dialog.noticeText2());
    invoice->setPropertyIfNotEmpty(QStringLiteral("v"), vatFree ? QStringLiteral("1") : QString());
    dialog.attributesToInvoice(invoice);
    // Only mode 1 stores the reference number through the model. The other modes keep it in the
    // invoice until it is saved.
    if (newMode == 1 && !m_mainModel->saveReferenceNumber())
        DatabaseErrorBox::critical(this, windowTitle(), tr("Viitenumeron tallentaminen epäonnistui. %1"),
                                   m_mainModel->lastError());

    InvoiceItemTableModel *items = m_mainModel->invoiceItemTableModel();
    items->setVatFree(vatFree);
    // Turning VAT-free on strips VAT from the rows, and leaving it on changes nothing. Whenever
    // the result is not VAT-free, addVatToInvoiceItems runs, even if the invoice was not VAT-free
    // before.
    if (!wasVatFree && vatFree)
        items->removeVatFromInvoiceItems();
    else if (!vatFree)
        items->addVatToInvoiceItems();
}
