// The main window's commands that replace the current invoice: a new one, a
// copy, removal, moving through the invoice list, reloading and the quick
// searches. Each stores the edited invoice first and gives up when that is
// refused.

#include "mainwindow.h"

#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "db/registry.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/invoicetablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/paymenttablemodel.h"
#include "gui/main/ui_mainwindow.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/widgets/dateedit.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>

#include <memory>
#include <vector>

// Previous and next each have two actions. Both activation and a single click on the invoice table
// lead to invoiceActivated.
void MainWindow::connectInvoiceCommands()
{
    Ui_MainWindow *ui = m_ui.get();
    connect(ui->actionRemove, &QAction::triggered, this, &MainWindow::removeInvoice);
    connect(ui->actionCopyInvoice, &QAction::triggered, this, &MainWindow::copyInvoice);
    for (QAction *action : {ui->actionPrevious, ui->actionPreviousButton})
        connect(action, &QAction::triggered, this, &MainWindow::goToPreviousInvoice);
    for (QAction *action : {ui->actionNext, ui->actionNextButton})
        connect(action, &QAction::triggered, this, &MainWindow::goToNextInvoice);
    connect(ui->actionFirst, &QAction::triggered, this, &MainWindow::goToFirstInvoice);
    connect(ui->actionLast, &QAction::triggered, this, &MainWindow::goToLastInvoice);
    connect(ui->actionRefresh, &QAction::triggered, this, &MainWindow::refreshData);
    connect(ui->invoiceTableView, &QAbstractItemView::activated, this, &MainWindow::invoiceActivated);
    connect(ui->invoiceTableView, &QAbstractItemView::clicked, this, &MainWindow::invoiceActivated);

    // A search's index is its position in this list, and quickSearch and MainModel::quickSearch
    // receive that index. For example, actionRecent is 0, which also scrolls the list to the
    // bottom. Reordering the list changes which search each action runs.
    const QList<QAction *> quickSearches{ui->actionRecent, ui->actionDue, ui->actionOpen, ui->actionCurrentDate,
                                         ui->actionSelectedCustomer};
    for (int i = 0; i < quickSearches.size(); ++i)
        connect(quickSearches.at(i), &QAction::triggered, this, [this, i] { quickSearch(i); });
}

// Takes the header fields, the rows and the buyer name from the current invoice before
// doCreateInvoice makes a new one current. It then fills only the chosen fields, so number, dates
// and customer come from the new invoice. The customer dialog opens last with the copied name.
void MainWindow::copyInvoice()
{
    if (!saveInvoice())
        return;
    Invoice copy;
    m_mainModel->invoice()->copy(&copy);
    const QString buyerName = m_ui->nameLineEdit->text();
    InvoiceItemTableModel *items = m_mainModel->invoiceItemTableModel();
    // The rows are read into owned InvoiceItem objects here, because after doCreateInvoice the
    // item model serves the new invoice.
    std::vector<std::unique_ptr<InvoiceItem>> rows;
    for (int row = 0; row < items->rowCount(); ++row) {
        rows.push_back(std::make_unique<InvoiceItem>());
        items->toInvoiceItem(row, rows.back().get());
    }
    if (!doCreateInvoice())
        return;

    Invoice *invoice = m_mainModel->invoice();
    invoice->type = copy.type;
    invoice->paymentTerms = copy.paymentTerms;
    // The due date is derived from the payment terms, so the terms must be assigned first.
    m_mainModel->calculateDueDate();
    invoice->delivery = copy.delivery;
    invoice->buyerRef = copy.buyerRef;
    invoice->sellerRef = copy.sellerRef;
    invoice->interestOnArrears = copy.interestOnArrears;
    invoice->setPropertyIfNotEmpty(QStringLiteral("v"), copy.property(QStringLiteral("v")).toString());
    invoice->setProperties(copy.propertiesWithPrefix(QStringLiteral("attributes/")));
    for (const auto &row : rows)
        items->fromInvoiceItem(row.get());
    // Totals and balance are recomputed after all rows are added and before loadInvoice shows them
    // in the form.
    m_mainModel->updateTotalAmount();
    m_mainModel->updateBalance();
    loadInvoice();
    openCustomerDialog(buyerName, true);
}

// An empty invoice is left without asking or deleting. In every case, the window then moves to a
// neighbouring invoice or to a fresh one.
void MainWindow::removeInvoice()
{
    if (!isInvoiceEmpty()) {
        const QMessageBox::StandardButton answer =
            QMessageBox::question(this, windowTitle(),
                                  tr("Haluatko varmasti poistaa laskun %1?").arg(m_mainModel->invoice()->number),
                                  QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        if (!m_mainModel->removeInvoice()) {
            DatabaseErrorBox::critical(this, windowTitle(), tr("Laskun poistaminen epäonnistui. %1"),
                                       m_mainModel->lastError());
            return;
        }
    }

    // Position after removal: with count 5 and index 3, it goes to 2, and index 0 stays at 0. An
    // index below 0 or at least count goes to the last invoice, 4.
    const int index = m_mainModel->invoiceIndex();
    const int count = m_mainModel->invoiceCount();
    if (count == 0) {
        if (doCreateInvoice())
            loadInvoice();
    } else if (index >= 0 && index < count) {
        goToInvoice(index > 0 ? index - 1 : 0);
    } else {
        goToInvoice(count - 1);
    }
    updateInvoiceSelection();
}

// The view shows the proxy model, so its index must be mapped to a source row before goToInvoice
// uses it.
void MainWindow::invoiceActivated(const QModelIndex &index)
{
    const QModelIndex source = m_mainModel->invoiceProxyModel()->mapToSource(index);
    if (source.isValid())
        goToInvoice(source.row());
}

// With no current invoice (index below 0), it goes to the last one. At index 0 it stays put, but
// the selection is still updated.
void MainWindow::goToPreviousInvoice()
{
    const int count = m_mainModel->invoiceCount();
    if (count == 0)
        return;
    const int index = m_mainModel->invoiceIndex();
    if (index < 0)
        goToInvoice(count - 1);
    else if (index > 0)
        goToInvoice(index - 1);
    updateInvoiceSelection();
}

// With no current invoice, it goes to the first one. At the last index it stays put.
void MainWindow::goToNextInvoice()
{
    const int count = m_mainModel->invoiceCount();
    if (count == 0)
        return;
    const int index = m_mainModel->invoiceIndex();
    if (index < 0)
        goToInvoice(0);
    else if (index < count - 1)
        goToInvoice(index + 1);
    updateInvoiceSelection();
}

void MainWindow::goToFirstInvoice()
{
    if (m_mainModel->invoiceCount() == 0)
        return;
    goToInvoice(0);
    updateInvoiceSelection();
}

void MainWindow::goToLastInvoice()
{
    const int count = m_mainModel->invoiceCount();
    if (count == 0)
        return;
    goToInvoice(count - 1);
    updateInvoiceSelection();
}

// Reloads through fetchData after a successful save. A failure is reported and the form is left as
// it is.
void MainWindow::refreshData()
{
    if (!saveInvoice())
        return;
    if (!m_mainModel->fetchData()) {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Laskutustietojen hakeminen epäonnistui. %1"),
                                   m_mainModel->lastError());
    }
}

void MainWindow::quickSearch(int index)
{
    // A refused save keeps the old search, so the check marks are set back to the model's current
    // search.
    if (!saveInvoice()) {
        // The action has toggled its own check mark already.
        updateQuickSearchMenuItems(m_mainModel->currentQuickSearch());
        return;
    }
    updateQuickSearchMenuItems(index);
    if (!m_mainModel->quickSearch(index)) {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Laskutustietojen hakeminen epäonnistui. %1"),
                                   m_mainModel->lastError());
        return;
    }
    // Invalidating the QSortFilterProxyModel makes it filter and sort the new rows again before
    // the position is read.
    m_mainModel->invoiceProxyModel()->invalidate();
    if (index == 0)
        scrollInvoiceListToBottom();
    // The current invoice may have left the list, or its place changed.
    updatePosition();
    // When the form is not editable, the window moves to the last invoice of the new list.
    if (!m_mainModel->isEditable())
        goToLastInvoice();
}

// Returns an empty string when there is no connection or the read fails. followStoredInvoice
// treats an empty "before" as nothing to follow.
QString MainWindow::storedInvoiceState()
{
    QString state;
    if (m_registry->isConnected() && !m_mainModel->storedInvoiceState(&state))
        state.clear();
    return state;
}

// Changes in the item or payment table always count, even when the form is not editable. The
// header fields are compared with m_loadedForm, the values taken when the invoice was loaded,
// except the number, which is compared with the invoice itself.
bool MainWindow::hasUnsavedEdits(const QString &storedState) const
{
    const Invoice *invoice = m_mainModel->invoice();
    if (m_mainModel->invoiceItemTableModel()->isChanged() || m_mainModel->paymentTableModel()->isChanged())
        return true;
    if (!m_mainModel->isEditable())
        return false;
    const Ui_MainWindow *ui = m_ui.get();
    const FormValues &loaded = m_loadedForm;
    // A date field's text that is no date is an edit too (see saveInvoice).
    const bool formChanged = ui->numberSpinBox->value() != invoice->number || ui->dateEdit->date() != loaded.date
                             || !ui->dateEdit->hasAcceptableInput() || !ui->dueDateEdit->hasAcceptableInput()
                             || ui->typeComboBox->currentIndex() != loaded.type
                             || ui->paymentTermsLineEdit->text() != loaded.paymentTerms
                             || ui->deliveryLineEdit->text() != loaded.delivery
                             || ui->deliveryDateLineEdit->text() != loaded.deliveryDate
                             || ui->buyerRefLineEdit->text() != loaded.buyerRef
                             || ui->sellerRefLineEdit->text() != loaded.sellerRef
                             || ui->interestPercentSpinBox->value() != loaded.interestPercent
                             || ui->dueDateEdit->date() != loaded.dueDate;
    // The buyer, reference number and notice texts live in the record only.
    return formChanged || m_mainModel->isRecordChangedFrom(storedState);
}

// Compares the stored record with the snapshot taken before a dialog or import. If the record is
// unchanged, it does nothing. If the record was removed, the window moves on. Otherwise it reloads
// the invoice, but asks first when the form holds edits.
void MainWindow::followStoredInvoice(const QString &before)
{
    if (before.isEmpty() || !m_registry->isConnected())
        return;
    QString after;
    if (!m_mainModel->storedInvoiceState(&after)) {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Laskutustietojen hakeminen epäonnistui. %1"),
                                   m_mainModel->lastError());
        return;
    }
    // If nothing stored changed, the form and its edits stay as they are.
    if (after == before)
        return;
    Invoice *invoice = m_mainModel->invoice();
    if (after.isEmpty()) {
        // Removed: there is nothing left to store, so the window moves on
        // as after removing an invoice, without saving.
        invoice->id = MainModel::noInvoiceId;
        m_mainModel->setEditable(false);
        const int count = m_mainModel->invoiceCount();
        if (count == 0) {
            if (doCreateInvoice())
                loadInvoice();
        } else {
            showInvoice(count - 1);
        }
        updateInvoiceSelection();
        return;
    }
    // Without unsaved edits, the stored invoice is reloaded without a question.
    if (hasUnsavedEdits(before) && !askToLoadStoredInvoice()) {
        // The answer holds for what is stored now: the next save stores the
        // edits over it without asking again.
        m_mainModel->keepEditedInvoice(after);
        return;
    }
    // reloadInvoice replaces the model's invoice, and loadInvoice then fills the form from it, so
    // the order matters.
    if (!m_mainModel->reloadInvoice()) {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Laskutustietojen hakeminen epäonnistui. %1"),
                                   m_mainModel->lastError());
        return;
    }
    loadInvoice();
    updateInvoiceSelection();
}

// Only a Yes answer returns true. Any other answer keeps the edits in the form.
bool MainWindow::askToLoadStoredInvoice()
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, windowTitle(),
        tr("Lasku %1 on muuttunut tietokannassa. Haluatko ladata tallennetun laskun? "
           "Tekemäsi tallentamattomat muutokset menetetään.")
            .arg(m_mainModel->invoice()->number),
        QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes;
}
