// Payments of the current invoice and interest on arrears in the main
// window's docks.

#include "mainwindow.h"

#include "core/bankaccount.h"
#include "core/constants.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/product.h"
#include "core/settings.h"
#include "db/registry.h"
#include "gui/main/interestonarrearstablemodel.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/paymenttablemodel.h"
#include "gui/main/ui_mainwindow.h"

#include <QAction>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

// Interest calculation, interest invoice creation and adding interest rows can each be reached
// from a button and from an action.
void MainWindow::connectPaymentCommands()
{
    Ui_MainWindow *ui = m_ui.get();
    connect(ui->addPaymentPushButton, &QPushButton::clicked, this, &MainWindow::addPayment);
    connect(ui->removePaymentPushButton, &QPushButton::clicked, this, &MainWindow::removePayment);
    connect(ui->calculatePushButton, &QPushButton::clicked, this, &MainWindow::calculateInterestOnArrears);
    connect(ui->actionCalculateInterest, &QAction::triggered, this, &MainWindow::calculateInterestOnArrears);
    connect(ui->actionRemoveInterestRow, &QAction::triggered, this, &MainWindow::removeInterestRow);
    connect(ui->actionClearInterestRows, &QAction::triggered, this, &MainWindow::clearInterestRows);
    connect(ui->createInterestInvoicePushButton, &QPushButton::clicked, this, &MainWindow::createInterestInvoice);
    connect(ui->actionCreateInterestInvoice, &QAction::triggered, this, &MainWindow::createInterestInvoice);
    connect(ui->addInterestRowsPushButton, &QPushButton::clicked, this, &MainWindow::addInterestRows);
    connect(ui->actionAddInterestRows, &QAction::triggered, this, &MainWindow::addInterestRows);
}

// Needs edit mode. Appends a row dated at the form's due date, or today if that date is invalid,
// and uses the default bank account from the settings, or -1 when that account is not found.
void MainWindow::addPayment()
{
    if (!toggleEditMode(true))
        return;
    PaymentTableModel *payments = m_mainModel->paymentTableModel();
    const int row = payments->rowCount();
    payments->insertRow(row);
    QDate date = m_ui->dueDateEdit->date();
    if (!date.isValid())
        date = QDate::currentDate();
    bool found = false;
    const int accountId =
        m_registry->settings()->property(QStringLiteral("settings/defaultBankAccount"), -1).toInt();
    const BankAccount *account = m_registry->bankAccountById(accountId, found);
    // What is still open, so that the new payment settles the invoice.
    payments->setPayment(row, date, found && account ? account->id : -1, m_mainModel->invoice()->balance);

    QTableView *view = m_ui->paymentTableView;
    view->setFocus(Qt::OtherFocusReason);
    view->scrollToBottom();
    // Focus, scrolling and the current cell move to the new row so that editing can begin there.
    view->selectionModel()->setCurrentIndex(payments->index(row, 2), QItemSelectionModel::ClearAndSelect);
}

// Removes only the row of the first selected cell. The row is read before toggleEditMode, and the
// balance and labels are recomputed afterwards.
void MainWindow::removePayment()
{
    const QModelIndexList cells = m_ui->paymentTableView->selectionModel()->selectedIndexes();
    if (cells.isEmpty())
        return;
    const int row = cells.first().row();
    if (!toggleEditMode(true))
        return;
    m_mainModel->paymentTableModel()->removeRow(row);
    m_mainModel->updateBalance();
    updateAmountLabels();
}

// The interest table may already hold another customer's rows. The question is asked only when
// both customers are found; if either is missing, it calculates without asking.
void MainWindow::calculateInterestOnArrears()
{
    InterestOnArrearsTableModel *interest = m_mainModel->interestTableModel();
    const int tableCustomerId = interest->customerId();
    const int customerId = m_mainModel->invoice()->customerId;
    if (interest->rowCount() > 0 && tableCustomerId != customerId) {
        bool tableFound = false;
        bool found = false;
        const Customer *tableCustomer = m_registry->customerById(tableCustomerId, tableFound);
        const Customer *customer = m_registry->customerById(customerId, found);
        if (tableFound && found && tableCustomer && customer) {
            const QMessageBox::StandardButton answer = QMessageBox::question(
                this, windowTitle(),
                tr("Viivästyskoron laskennassa on jo asiakkaan %1 korko. Haluatko lisätä asiakkaan %2 koron?")
                    .arg(tableCustomer->name, customer->name),
                QMessageBox::Yes | QMessageBox::No);
            if (answer != QMessageBox::Yes)
                return;
        }
    }
    m_mainModel->calculateInterestOnArrears();
    m_ui->createInterestInvoicePushButton->setEnabled(true);
    m_ui->addInterestRowsPushButton->setEnabled(true);
}

// Removes the row of the first selected cell. When the table empties, the two interest buttons are
// disabled.
void MainWindow::removeInterestRow()
{
    const QModelIndexList cells = m_ui->interestTableView->selectionModel()->selectedIndexes();
    if (cells.isEmpty())
        return;
    InterestOnArrearsTableModel *interest = m_mainModel->interestTableModel();
    interest->removeRows(cells.first().row(), 1);
    const bool rowsLeft = interest->rowCount() > 0;
    m_ui->createInterestInvoicePushButton->setEnabled(rowsLeft);
    m_ui->addInterestRowsPushButton->setEnabled(rowsLeft);
}

// Clears the rows but leaves the interest buttons as they are.
void MainWindow::clearInterestRows()
{
    InterestOnArrearsTableModel *interest = m_mainModel->interestTableModel();
    if (interest->rowCount() > 0)
        interest->removeRows(0, interest->rowCount());
}

// Sets found to false when the lookup fails or returns null. It then tells the user and opens the
// settings dialog at page 0. Callers must check found before using the result.
const Product *MainWindow::findProductForInterestOnArrears(bool &found)
{
    const QString number =
        m_registry->settings()->property(QStringLiteral("settings/productForInterestOnArrears")).toString();
    const Product *product = m_registry->productByNumber(number, found);
    if (!found || !product) {
        found = false;
        QMessageBox::information(this, windowTitle(), tr("Viivästyskorkorivin tuotetta ei ole määritelty."));
        openSettingsDialog(0);
        return nullptr;
    }
    return product;
}

// Appends one item row per interest row after the existing rows. The quantity is
// Constants::quantityScale, and each amount is rescaled by amountScale divided by
// totalAmountScale. With current invoice 120, a row for invoice 120 gets the short text, and a row
// for invoice 115 gets the text naming 115.
void MainWindow::doAddInterestRows(const Product *product)
{
    InvoiceItemTableModel *items = m_mainModel->invoiceItemTableModel();
    const InterestOnArrearsTableModel *interest = m_mainModel->interestTableModel();
    const int first = items->rowCount();
    const int invoiceNumber = m_mainModel->invoice()->number;
    for (int i = 0; i < interest->rowCount(); ++i) {
        const int row = first + i;
        items->insertRow(row);
        items->setProduct(row, product);
        items->setQuantityAndAmountAndVat0(
            row, Constants::quantityScale,
            interest->amount(i) * (Constants::amountScale / Constants::totalAmountScale));
        const int number = interest->invoiceNumber(i);
        items->setText(row, number == invoiceNumber ? tr("Viivästyskorko")
                                                     : tr("Laskun %1 viivästyskorko").arg(number));
    }
}

// Edit mode is checked first, then the interest product. Only the amount labels are refreshed
// afterwards.
void MainWindow::addInterestRows()
{
    if (!toggleEditMode(true))
        return;
    bool found = false;
    const Product *product = findProductForInterestOnArrears(found);
    if (!found)
        return;
    doAddInterestRows(product);
    updateAmountLabels();
}

// The product is looked up before doCreateInvoice, so a missing product leaves no new invoice
// behind.
void MainWindow::createInterestInvoice()
{
    if (!saveInvoice())
        return;
    bool found = false;
    const Product *product = findProductForInterestOnArrears(found);
    if (!found)
        return;
    if (!doCreateInvoice())
        return;
    Invoice *invoice = m_mainModel->invoice();
    invoice->type = 1;
    // The customer comes from the interest table, not from the invoice that was open before.
    invoice->customerId = m_mainModel->interestTableModel()->customerId();
    bool customerFound = false;
    const Customer *customer = m_registry->customerById(invoice->customerId, customerFound);
    // Payment terms and due date change only when the customer is found and has terms. Otherwise
    // the new invoice keeps what doCreateInvoice gave it.
    if (customerFound && customer && !customer->paymentTerms.isEmpty()) {
        invoice->paymentTerms = customer->paymentTerms;
        m_mainModel->calculateDueDate();
    }
    doAddInterestRows(product);
    loadInvoice();
}
