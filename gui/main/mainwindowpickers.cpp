// The customer and product pickers as the main window uses them: the buyer
// of the invoice and the product of a row.

#include "mainwindow.h"

#include "db/registry.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/ui_mainwindow.h"
#include "gui/widgets/customerdialog.h"
#include "gui/widgets/dialogitemdelegate.h"
#include "gui/widgets/productdialog.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

// Opens the product picker for a row of the invoice's rows table and the customer picker for the
// invoice's buyer, then puts the choice into the main model. connectPickers wires the buyer
// button, double-clicks in the rows table and the product column's delegate to these handlers. One
// ProductDialog is created on first use and reused after that, while every customer pick builds
// and deletes its own CustomerDialog. Neither picker does anything unless the main model is
// editable.
void MainWindow::connectPickers()
{
    Ui_MainWindow *ui = m_ui.get();
    connect(ui->customerPushButton, &QPushButton::clicked, this, &MainWindow::showCustomerDialog);
    connect(ui->invoiceItemTableView, &QAbstractItemView::doubleClicked, this,
            &MainWindow::invoiceItemDoubleClicked);
    // Connected only when column 0's delegate is a DialogItemDelegate; with any other delegate
    // nothing is connected here.
    if (auto *delegate = qobject_cast<DialogItemDelegate *>(ui->invoiceItemTableView->itemDelegateForColumn(0)))
        connect(delegate, &DialogItemDelegate::dialogRequested, this, &MainWindow::dialogRequested);
}

void MainWindow::dialogRequested(const QString &phrase)
{
    QTableView *view = m_ui->invoiceItemTableView;
    const QModelIndexList cells = view->selectionModel()->selectedIndexes();
    // Needs an editable invoice and a selected cell; the product goes into the row of the first
    // selected index.
    if (!m_mainModel->isEditable() || cells.isEmpty())
        return;
    const int row = cells.first().row();
    // Closes a cell editor that is still open.
    view->setEnabled(false);
    view->setEnabled(true);

    // Created once with the window as parent and kept in m_productDialog, so later calls reuse it
    // and saveProductDialogSettings can reach it.
    if (!m_productDialog)
        m_productDialog = new ProductDialog(m_registry, this);
    m_productDialog->searchProduct(phrase);
    const int result = m_productDialog->exec();
    // Focus returns to the table whether the dialog was accepted or not.
    view->setFocus(Qt::OtherFocusReason);
    if (result != QDialog::Accepted)
        return;
    const int index = m_productDialog->selectedProductIndex();
    InvoiceItemTableModel *items = m_mainModel->invoiceItemTableModel();
    // The row is checked against the current row count before it is written, and a negative
    // product index sets no product (nullptr) on the row.
    if (row < items->rowCount())
        items->setProduct(row, index >= 0 ? m_registry->product(index) : nullptr);
}

void MainWindow::invoiceItemDoubleClicked(const QModelIndex &index)
{
    // Column 0 is the product column, so a double-click there opens the picker with no search
    // phrase instead of an editor.
    if (index.column() == 0)
        dialogRequested();
    else
        m_ui->invoiceItemTableView->edit(index);
}

void MainWindow::openCustomerDialog(const QString &text, bool selectPhrase)
{
    if (!m_mainModel->isEditable())
        return;
    // Each call makes a new dialog; the QPointer turns null if the dialog is destroyed while exec
    // runs, and the check below catches that.
    QPointer<CustomerDialog> dialog = new CustomerDialog(m_registry, this);
    dialog->searchCustomer(text.trimmed());
    if (selectPhrase)
        dialog->selectSearchPhrase();
    const int result = dialog->exec();
    if (!dialog)
        return;
    // The id is read before the dialog is deleted, and only an accepted dialog changes the buyer.
    const int customerId = dialog->selectedCustomerId();
    delete dialog;
    if (result == QDialog::Accepted)
        setCustomer(customerId);
}

void MainWindow::showCustomerDialog()
{
    openCustomerDialog(QString(), false);
}

void MainWindow::saveProductDialogSettings()
{
    // There is nothing to save when the product picker was never opened in this run.
    if (m_productDialog)
        m_productDialog->saveSettings();
}
