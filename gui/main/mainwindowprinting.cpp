// The main window's print and search commands: invoices, reminders and
// receipts through the invoice preview (or straight to the invoice printer),
// the invoice list and the payment journal previews, and the search dialog.

#include "mainwindow.h"

#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/settings.h"
#include "db/registry.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/ui_mainwindow.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/widgets/printercatalogue.h"
#include "gui/workflow/invoicelistprintpreviewdialog.h"
#include "gui/workflow/invoiceprintpreviewdialog.h"
#include "gui/workflow/paymentprintpreviewdialog.h"
#include "gui/workflow/searchdialog.h"
#include "print/invoicelistprintmodel.h"
#include "print/invoiceprintmodel.h"
#include "print/paymentprintmodel.h"
#include "print/printscriptengine.h"
#include "print/scripthelper.h"
#include "util/scriptloader.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPrinter>
#include <QSettings>
#include <QSortFilterProxyModel>

namespace {

// DocumentType of the print types the window passes.
const int paymentReminderType = 3;
// Prints invoices, payment reminders and receipts, the invoice list and the payment list, and runs
// the invoice search. printInvoices is the common path for the six invoice commands. It saves the
// edited invoice, selects either the current invoice by id or the last search's criteria, and
// shows InvoicePrintPreviewDialog; only a plain invoice with the printPreview setting off goes
// through printInvoiceWithoutPreview straight to the configured printers. Printer names come from
// the printers/ group of the application settings, and the copy count comes from
// invoiceForm/numberOfCopies. An accepted search dialog rewrites the main model's criteria and
// shows the results.
const int receiptType = 4;

// Reads the printer name stored under printers/<key>, for example printers/invoice; an unset key
// gives an empty string.
QString printerSetting(Registry *registry, const char *key)
{
    return registry->appSettings()->value(QStringLiteral("printers/") + QLatin1String(key)).toString();
}

// Gives 0 when the registry has no settings object; 0 means the copies printer is not used.
int numberOfCopies(Registry *registry)
{
    const Settings *settings = registry->settings();
    return settings ? settings->property(QStringLiteral("invoiceForm/numberOfCopies"), 0).toInt() : 0;
}

} // namespace

void MainWindow::connectPrintingCommands(QAction *hiddenPrintInvoice)
{
    Ui_MainWindow *ui = m_ui.get();
    // The menu, toolbar, invoice and hidden actions all print the current invoice in the same way.
    for (QAction *action : {ui->actionPrint, ui->actionPrintButton, ui->actionInvoice, hiddenPrintInvoice})
        connect(action, &QAction::triggered, this, &MainWindow::printInvoice);
    connect(ui->actionInvoiceM, &QAction::triggered, this, &MainWindow::printInvoiceM);
    connect(ui->actionReminder, &QAction::triggered, this, &MainWindow::printReminder);
    connect(ui->actionReminderM, &QAction::triggered, this, &MainWindow::printReminderM);
    connect(ui->actionReceipt, &QAction::triggered, this, &MainWindow::printReceipt);
    connect(ui->actionReceiptM, &QAction::triggered, this, &MainWindow::printReceiptM);
    connect(ui->actionInvoiceList, &QAction::triggered, this, &MainWindow::printInvoiceList);
    connect(ui->actionPayments, &QAction::triggered, this, &MainWindow::printPayments);
    for (QAction *action : {ui->actionSearch, ui->actionSearchButton})
        connect(action, &QAction::triggered, this, &MainWindow::showSearchDialog);
    connect(ui->actionSearchResults, &QAction::triggered, this, &MainWindow::showSearchResults);
    // Enabled by the first accepted search, for the rest of the run.
    ui->actionSearchResults->setEnabled(false);
}

void MainWindow::printInvoice()
{
    // -1 stands for a plain invoice, with no print type set on the model.
    printInvoices(false, -1);
}

void MainWindow::printInvoiceM()
{
    printInvoices(true, -1);
}

void MainWindow::printReminder()
{
    printInvoices(false, paymentReminderType);
}

void MainWindow::printReminderM()
{
    printInvoices(true, paymentReminderType);
}

void MainWindow::printReceipt()
{
    printInvoices(false, receiptType);
}

void MainWindow::printReceiptM()
{
    printInvoices(true, receiptType);
}

void MainWindow::printInvoices(bool multiple, int printType)
{
    // Every print first stores the edited invoice; a refused or failed save cancels the print.
    if (!m_registry->isConnected() || !saveInvoice())
        return;
    const Invoice *current = m_mainModel->invoice();
    if (!multiple) {
        // A single print needs a stored invoice: with no invoice, or one with a negative id, there
        // is nothing to print.
        if (!current || current->id < 0)
            return;
        const bool preview =
            m_registry->settings()->property(QStringLiteral("invoiceForm/printPreview"), true).toBool();
        // Only a plain invoice may skip the preview; reminders, receipts and multiple prints
        // always open it.
        if (printType == -1 && !preview) {
            printInvoiceWithoutPreview();
            return;
        }
    }

    InvoicePrintPreviewDialog dialog(m_registry, this);
    dialog.setPrinterName(printerSetting(m_registry, "invoice"));
    dialog.setNumberOfCopies(numberOfCopies(m_registry));
    dialog.setCopiesPrinterName(printerSetting(m_registry, "copies"));
    dialog.addSendMailButton();

    // Parented to the dialog, so it is deleted along with the dialog on this stack frame.
    auto *model = new InvoicePrintModel(m_registry, &dialog);
    // A multiple print takes the last search's criteria, while a single print narrows the criteria
    // to the current invoice's id.
    if (multiple)
        m_mainModel->lastCriteria()->copy(model->criteria());
    else
        model->criteria()->id = current->id;
    // Plain invoices keep the model's default print type and title.
    if (printType >= 0) {
        model->setPrintType(printType);
        if (printType == paymentReminderType)
            model->setTitle(tr("Maksumuistutus"));
        else if (printType == receiptType)
            model->setTitle(tr("Kuitti"));
    }
    // The script goes into the dialog's engine before the model is handed over and the preview is
    // built.
    ScriptHelper(m_registry).loadInvoiceScript(dialog.scriptEngine());
    dialog.setInvoicePrintModel(model);
    // If the preview cannot be built, the command ends without opening the dialog.
    if (!dialog.updatePrintPreview(model))
        return;

    // For reminders, one notice appears when any printed invoice is not yet due. For example, run
    // today with one due date of tomorrow, the box is shown once and the loop stops. Invoices with
    // no due date never trigger it.
    if (printType == paymentReminderType) {
        const QDate today = QDate::currentDate();
        for (int i = 0; i < model->invoiceCount(); ++i) {
            const QDate dueDate = model->invoice(i)->dueDate;
            if (dueDate.isValid() && dueDate > today) {
                const QString text = multiple ? tr("Huomaathan, että yksi tai usempi laskuista ei ole vielä erääntynyt.")
                                              : tr("Huomaathan, että lasku ei ole vielä erääntynyt.");
                QMessageBox box(QMessageBox::Information, model->title(), text, QMessageBox::Ok, this);
                box.exec();
                break;
            }
        }
    }
    dialog.exec();
}

void MainWindow::printInvoiceWithoutPreview()
{
    // An invoice with no rows is printed only when the user answers Yes.
    if (m_mainModel->invoiceItemTableModel()->rowCount() == 0) {
        QMessageBox box(QMessageBox::Question, windowTitle(),
                        tr("Laskussa ei ole yhtään laskuriviä. Tulostetaanko lasku kuitenkin?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        if (box.exec() != QMessageBox::Yes)
            return;
    }
    // The loader, engine and model live on this stack frame for one run, and the engine is given
    // pointers to the loader and the model.
    ScriptLoader loader(m_registry);
    PrintScriptEngine engine;
    engine.setScriptLoader(&loader);
    // A script that fails to load fails the print run below, which says why.
    ScriptHelper(m_registry).loadInvoiceScript(&engine);
    InvoicePrintModel model(m_registry);
    engine.setModel(&model);
    model.criteria()->id = m_mainModel->invoice()->id;
    // run fills the model for the invoice id; on failure its error text goes into the message.
    if (!model.run()) {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Tulosteen muodostaminen epäonnistui. %1"),
                                   model.lastError());
        return;
    }

    // Printing needs at least one installed printer.
    PrinterCatalogue *catalogue = PrinterCatalogue::instance();
    if (catalogue->isEmpty()) {
        QMessageBox::information(this, windowTitle(), tr("Yhtään tulostinta ei ole asennettu."));
        return;
    }
    const int copies = numberOfCopies(m_registry);
    const QString invoicePrinter = catalogue->resolve(printerSetting(m_registry, "invoice"));
    // The copies printer is resolved only when copies are wanted. An empty invoice printer, or an
    // empty copies printer when copies > 0, stops the print before any job starts.
    const QString copiesPrinter = copies > 0 ? catalogue->resolve(printerSetting(m_registry, "copies")) : QString();
    if (invoicePrinter.isEmpty() || (copies > 0 && copiesPrinter.isEmpty())) {
        QMessageBox::information(this, windowTitle(), PrinterCatalogue::noDefaultPrinterText());
        return;
    }
    // One printer per job: a job that fails to open leaves Qt's printer
    // active for good, and the copies would lose their count and name.
    const auto printJob = [&](const QString &printerName, int copyCount) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(model.title());
        printer.setCopyCount(copyCount);
        catalogue->selectPrinter(&printer, printerName);
        return engine.print(&printer);
    };
    QString error;
    // For example, with 2 copies set, the invoice prints once on the invoice printer, then one job
    // with a copy count of 2 goes to the copies printer. The copies job runs even if the first job
    // failed, and only the first error is kept.
    if (!printJob(invoicePrinter, 1))
        error = engine.lastError();
    if (copies > 0 && !printJob(copiesPrinter, copies) && error.isEmpty())
        error = engine.lastError();
    // Detached before the scope ends, because the model is destroyed before the engine.
    engine.setModel(nullptr);
    engine.setScriptLoader(nullptr);
    // A script that fails while printing is reported, never passed over.
    if (!error.isEmpty())
        QMessageBox::critical(this, windowTitle(), tr("Tulosteen muodostaminen epäonnistui. %1").arg(error));
}

void MainWindow::printInvoiceList()
{
    if (!m_registry->isConnected() || !saveInvoice())
        return;
    // Reports go to the reports printer. The list starts from the last search's criteria, and
    // findInvoices runs only after the script is loaded.
    InvoiceListPrintPreviewDialog dialog(m_registry, this);
    dialog.setPrinterName(printerSetting(m_registry, "reports"));
    m_mainModel->lastCriteria()->copy(dialog.invoiceListPrintModel()->criteria());
    ScriptHelper(m_registry).loadInvoiceListScript(dialog.scriptEngine());
    dialog.findInvoices();
    dialog.exec();
}

void MainWindow::printPayments()
{
    if (!m_registry->isConnected() || !saveInvoice())
        return;
    // Same order as the invoice list: criteria first, then the script, then the payment search.
    PaymentPrintPreviewDialog dialog(m_registry, this);
    dialog.setPrinterName(printerSetting(m_registry, "reports"));
    m_mainModel->lastCriteria()->copy(dialog.paymentPrintModel()->invoiceCriteria());
    ScriptHelper(m_registry).loadPaymentListScript(dialog.scriptEngine());
    dialog.findPayments();
    dialog.exec();
}

void MainWindow::showSearchDialog()
{
    if (!m_registry->isConnected() || !saveInvoice())
        return;
    SearchDialog dialog(m_registry, this);
    // The dialog starts from the current criteria and writes them back only on Accept.
    dialog.fromCriteria(m_mainModel->criteria());
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.toCriteria(m_mainModel->criteria());
    // From here on, the results command can rerun the stored criteria without the dialog.
    m_ui->actionSearchResults->setEnabled(true);
    showSearchResults();
}

void MainWindow::showSearchResults()
{
    // A failed search leaves the form and the selection as they were and shows the error.
    if (!m_mainModel->search()) {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Laskutustietojen hakeminen epäonnistui. %1"),
                                   m_mainModel->lastError());
        return;
    }
    // The proxy is invalidated so the new results are filtered and sorted again. After that, an
    // invoice in edit keeps its place through updatePosition, while a read-only form moves to the
    // last invoice found, for example index 4 of 5.
    m_mainModel->invoiceProxyModel()->invalidate();
    updateQuickSearchMenuItems(-1);
    // With no invoice found the form keeps the current one, as it is.
    if (m_mainModel->isEditable() || m_mainModel->invoiceCount() == 0)
        updatePosition();
    else
        showInvoice(m_mainModel->invoiceCount() - 1);
    updateInvoiceSelection();
}
