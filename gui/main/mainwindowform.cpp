// The invoice form of the main window: filling it from the current invoice,
// following its fields' edits, and storing it (saveInvoice, the gate of every
// command that leaves the invoice).

#include "mainwindow.h"

#include "core/amountlimits.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/loggingcategories.h"
#include "core/settings.h"
#include "db/registry.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/invoicetablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/paymenttablemodel.h"
#include "gui/main/ui_mainwindow.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/widgets/dateedit.h"
#include "gui/widgets/openeditor.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>

namespace {

const int minimumInvoiceNumber = 1;
const int maximumInvoiceNumber = 999999999;

} // namespace

bool MainWindow::isInvoiceEmpty() const
{
    const Invoice *invoice = m_mainModel->invoice();
    if (invoice->id == MainModel::noInvoiceId)
        return true;
    if (invoice->id >= 0)
        return false;
    return invoice->customerId < 0 && !m_mainModel->invoiceItemTableModel()->isChanged()
           && !m_mainModel->paymentTableModel()->isChanged();
}

bool MainWindow::saveInvoice()
{
    // What is typed in a cell or a date field still being edited belongs to
    // this save. The invoice date goes first: it sets the due date anew.
    commitOpenEditor(m_ui->invoiceItemTableView);
    commitOpenEditor(m_ui->paymentTableView);
    m_ui->dateEdit->commitText();
    m_ui->dueDateEdit->commitText();
    if (isInvoiceEmpty() || !m_registry->isConnected())
        return true;
    Ui_MainWindow *ui = m_ui.get();
    Invoice *invoice = m_mainModel->invoice();
    InvoiceItemTableModel *items = m_mainModel->invoiceItemTableModel();
    PaymentTableModel *payments = m_mainModel->paymentTableModel();
    const int index = m_mainModel->invoiceIndex();
    const bool editable = m_mainModel->isEditable();

    if (editable) {
        const int number = ui->numberSpinBox->value();
        // The field shows any stored number as it is, but a number typed in,
        // or given to a new invoice, must lie in the invoice number range.
        if ((number != invoice->number || invoice->id < 0)
            && (number < minimumInvoiceNumber || number > maximumInvoiceNumber)) {
            showInformation(tr("Laskun numeron on oltava välillä 1–999 999 999."));
            return false;
        }
        if (number != invoice->number) {
            const int valid = m_mainModel->isValidNumber(number);
            if (valid < 0)
                return showErrorMessage(tr("Laskutustietojen hakeminen epäonnistui. %1"), m_mainModel->lastError());
            if (valid == 0) {
                showInformation(tr("Laskun numero %1 on jo käytössä.").arg(number));
                return false;
            }
            invoice->number = number;
            m_mainModel->updateReferenceNumber();
            m_mainModel->invoiceTableModel()->setNumber(index, number);
        }
    } else if (!payments->isChanged()) {
        return true;
    }

    if (invoice->customerId < 0) {
        showInformation(tr("Valitse laskun saaja ennen tallentamista."));
        return false;
    }
    // The total that the save will store, not the one last shown: a row
    // removed without a label update must not slip a sum past the limit.
    if (AmountLimits::isInvoiceTotalTooLarge(items->totalAmountVatIncluded())) {
        showInformation(tr("Laskun loppusumma ei saa ylittää 999 999,99."));
        return false;
    }
    // A date field keeps a typed text that is no date; its date is the one
    // before, which the user did not mean to store.
    if (editable) {
        for (DateEdit *field : {ui->dateEdit, ui->dueDateEdit}) {
            if (!field->hasAcceptableInput()) {
                showInformation(field == ui->dateEdit ? tr("Päivämäärä on virheellinen.")
                                                      : tr("Eräpäivä on virheellinen."));
                field->setFocus();
                return false;
            }
        }
    }
    const QString deliveryDateText = ui->deliveryDateLineEdit->text();
    const QDate deliveryDate = m_dateFormat.parse(deliveryDateText);
    if (!deliveryDateText.isEmpty() && !deliveryDate.isValid()) {
        showInformation(tr("Toimituspäivämäärä on virheellinen."));
        return false;
    }
    items->removeEmptyRows();
    const int emptyProduct = items->emptyProduct();
    if (emptyProduct >= 0) {
        showInformation(tr("Valitse tuote riville %1 ennen laskun tallentamista.").arg(emptyProduct + 1));
        ui->invoiceItemTableView->edit(items->index(emptyProduct, 0));
        return false;
    }
    const int emptyDate = payments->emptyDate();
    if (emptyDate >= 0) {
        showInformation(tr("Syötä maksusuorituksen päivämäärä ennen laskun tallentamista."));
        ui->paymentTableView->edit(payments->index(emptyDate, 0));
        return false;
    }

    qCDebug(logUi).noquote() << tr("Tallennetaan lasku id=%1").arg(invoice->id);
    if (editable) {
        // Only what the user changed: the stored value stays where the form
        // could not show it (see rememberForm).
        const FormValues &loaded = m_loadedForm;
        if (ui->dateEdit->date() != loaded.date)
            invoice->date = ui->dateEdit->date();
        if (ui->typeComboBox->currentIndex() != loaded.type)
            invoice->type = ui->typeComboBox->currentIndex();
        if (ui->paymentTermsLineEdit->text() != loaded.paymentTerms)
            invoice->paymentTerms = ui->paymentTermsLineEdit->text().trimmed();
        if (ui->deliveryLineEdit->text() != loaded.delivery)
            invoice->delivery = ui->deliveryLineEdit->text().trimmed();
        if (deliveryDateText != loaded.deliveryDate)
            invoice->deliveryDate = deliveryDate;
        if (ui->buyerRefLineEdit->text() != loaded.buyerRef)
            invoice->buyerRef = ui->buyerRefLineEdit->text().trimmed();
        if (ui->sellerRefLineEdit->text() != loaded.sellerRef)
            invoice->sellerRef = ui->sellerRefLineEdit->text().trimmed();
        if (ui->interestPercentSpinBox->value() != loaded.interestPercent)
            invoice->interestOnArrears = qRound(ui->interestPercentSpinBox->value() * 100.0);
        if (ui->dueDateEdit->date() != loaded.dueDate)
            invoice->dueDate = ui->dueDateEdit->date();
    }
    if (!m_mainModel->saveInvoice()) {
        if (!m_mainModel->isStoredInvoiceChanged())
            return showErrorMessage(tr("Laskun tallentaminen epäonnistui. %1"), m_mainModel->lastError());
        bool stored = false;
        const bool result = saveOverChangedInvoice(&stored);
        if (!stored)
            return result;
    }
    // Edits merged into another program's change leave fields, rows and
    // payments the form does not show yet.
    if (m_mainModel->isSavedOverStoredChange())
        loadInvoice();
    else
        rememberForm();
    m_mainModel->invoiceTableModel()->setInvoiceType(index, invoice->type);
    // A new invoice now has its place in the list; the figures are those stored.
    updateAmountLabels();
    updatePosition();
    return true;
}

bool MainWindow::saveOverChangedInvoice(bool *stored)
{
    // Another program stored the invoice since it was read here; writing the
    // whole record now would undo that without a word.
    *stored = false;
    while (m_mainModel->isStoredInvoiceChanged()) {
        if (!hasUnsavedEdits(m_mainModel->loadedInvoiceState()) || askToLoadStoredInvoice()) {
            // The form shows what is stored, which leaves nothing to store.
            if (!m_mainModel->reloadInvoice())
                return showErrorMessage(tr("Laskutustietojen hakeminen epäonnistui. %1"), m_mainModel->lastError());
            loadInvoice();
            updateInvoiceSelection();
            return true;
        }
        m_mainModel->keepEditedInvoice(m_mainModel->changedInvoiceState());
        if (m_mainModel->saveInvoice()) {
            *stored = true;
            return true;
        }
    }
    return showErrorMessage(tr("Laskun tallentaminen epäonnistui. %1"), m_mainModel->lastError());
}

bool MainWindow::toggleEditMode(bool on)
{
    if (on == m_mainModel->isEditable())
        return true;
    const int id = m_mainModel->invoice()->id;
    if (on) {
        if (id >= 0 && id != MainModel::noInvoiceId)
            m_mainModel->setLastInvoiceId(id);
    } else {
        if (!saveInvoice()) {
            // Re-enters editButtonToggled, which returns at once: the state
            // already matches.
            m_ui->actionEdit->setChecked(true);
            m_ui->actionEditButton->setChecked(true);
            return false;
        }
        m_mainModel->setLastInvoiceId(-1);
    }
    m_mainModel->setEditable(on);
    setFieldsEditable(on);
    return true;
}

void MainWindow::editButtonToggled(bool checked)
{
    toggleEditMode(checked);
}

void MainWindow::setCustomer(int customerId)
{
    Invoice *invoice = m_mainModel->invoice();
    invoice->customerId = customerId;
    bool found = false;
    const Customer *customer = m_registry->customerById(customerId, found);
    if (found && customer) {
        loadCustomer(customer);
        if (!customer->paymentTerms.isEmpty()) {
            invoice->paymentTerms = customer->paymentTerms;
            m_mainModel->calculateDueDate();
            m_ui->paymentTermsLineEdit->setText(invoice->paymentTerms);
            m_ui->dueDateEdit->setDate(invoice->dueDate);
        }
        if (m_mainModel->invoiceItemTableModel()->rowCount() == 0)
            addInvoiceItem();
    } else {
        loadCustomer(nullptr);
    }
    m_mainModel->updateReferenceNumber();
    const int index = m_mainModel->invoiceIndex();
    if (index >= 0)
        m_mainModel->invoiceTableModel()->setCustomerId(index, customerId);
}

void MainWindow::updateInvoiceDate()
{
    const int index = m_mainModel->invoiceIndex();
    if (!m_mainModel->isEditable() || index < 0)
        return;
    m_mainModel->invoiceTableModel()->setInvoiceDate(index, m_ui->dateEdit->date(), m_ui->dueDateEdit->date());
}

void MainWindow::invoiceDateChanged()
{
    if (!m_mainModel->isEditable())
        return;
    Invoice *invoice = m_mainModel->invoice();
    invoice->date = m_ui->dateEdit->date();
    m_mainModel->calculateDueDate();
    m_ui->dueDateEdit->setDate(invoice->dueDate);
    updateInvoiceDate();
}

void MainWindow::dueDateChanged()
{
    if (!m_mainModel->isEditable())
        return;
    updateInvoiceDate();
}

void MainWindow::deliveryDateChanged()
{
    if (!m_mainModel->isEditable())
        return;
    // A date that does not read stays as typed: saving reports it.
    const QDate date = m_dateFormat.parse(m_ui->deliveryDateLineEdit->text());
    if (date.isValid())
        m_ui->deliveryDateLineEdit->setText(m_dateFormat.format(date));
}

void MainWindow::invoiceItemDataChanged()
{
    if (!m_mainModel->isEditable())
        return;
    m_mainModel->updateTotalAmount();
    m_mainModel->updateBalance();
    updateAmountLabels();
}

void MainWindow::paymentDataChanged()
{
    if (!m_mainModel->isEditable())
        return;
    m_mainModel->updateBalance();
    updateAmountLabels();
}

void MainWindow::loadInvoice()
{
    Ui_MainWindow *ui = m_ui.get();
    const Invoice *invoice = m_mainModel->invoice();
    setFieldsEditable(m_mainModel->isEditable());
    {
        // Filling the form is no edit: a due date that differs from what the
        // payment terms give must not be recomputed on the way in.
        const QSignalBlocker dateBlocker(ui->dateEdit);
        const QSignalBlocker dueDateBlocker(ui->dueDateEdit);
        ui->numberSpinBox->setValue(invoice->number);
        ui->dateEdit->setDate(invoice->date);
        bool found = false;
        const Customer *customer = m_registry->customerById(invoice->customerId, found);
        loadCustomer(found ? customer : nullptr);
        const int type = invoice->type >= 0 && invoice->type < ui->typeComboBox->count() ? invoice->type : 0;
        ui->typeComboBox->setCurrentIndex(type);
        ui->paymentTermsLineEdit->setText(invoice->paymentTerms);
        ui->deliveryLineEdit->setText(invoice->delivery);
        ui->deliveryDateLineEdit->setText(m_dateFormat.format(invoice->deliveryDate));
        ui->buyerRefLineEdit->setText(invoice->buyerRef);
        ui->sellerRefLineEdit->setText(invoice->sellerRef);
        ui->interestPercentSpinBox->setValue(invoice->interestOnArrears / 100.0);
        ui->dueDateEdit->setDate(invoice->dueDate);
    }
    m_mainModel->invoiceItemTableModel()->setVatFree(invoice->property(QStringLiteral("v"), 0).toInt() == 1);
    // Set by the invoice as loaded: a buyer chosen later leaves the button
    // as it is, while the table's context menu always offers the calculation.
    ui->calculatePushButton->setEnabled(invoice->customerId >= 0);
    updateAmountLabels();
    updatePosition();
    rememberForm();
}

void MainWindow::rememberForm()
{
    Ui_MainWindow *ui = m_ui.get();
    m_loadedForm.date = ui->dateEdit->date();
    m_loadedForm.type = ui->typeComboBox->currentIndex();
    m_loadedForm.paymentTerms = ui->paymentTermsLineEdit->text();
    m_loadedForm.delivery = ui->deliveryLineEdit->text();
    m_loadedForm.deliveryDate = ui->deliveryDateLineEdit->text();
    m_loadedForm.buyerRef = ui->buyerRefLineEdit->text();
    m_loadedForm.sellerRef = ui->sellerRefLineEdit->text();
    m_loadedForm.interestPercent = ui->interestPercentSpinBox->value();
    m_loadedForm.dueDate = ui->dueDateEdit->date();
}

void MainWindow::loadCustomer(const Customer *customer)
{
    Ui_MainWindow *ui = m_ui.get();
    if (customer) {
        ui->nameLineEdit->setText(customer->name);
        ui->addressTextEdit->setPlainText(QStringLiteral("%1\n%2 %3\n%4")
                                              .arg(customer->streetName, customer->postCode,
                                                   customer->townName, customer->country));
    } else {
        ui->nameLineEdit->clear();
        ui->addressTextEdit->clear();
    }
    ui->actionSelectedCustomer->setEnabled(customer != nullptr);
}

void MainWindow::setFieldsEditable(bool editable)
{
    Ui_MainWindow *ui = m_ui.get();
    const bool readOnly = !editable;
    ui->numberSpinBox->setReadOnly(readOnly);
    ui->dateEdit->setReadOnly(readOnly);
    ui->paymentTermsLineEdit->setReadOnly(readOnly);
    ui->deliveryLineEdit->setReadOnly(readOnly);
    ui->deliveryDateLineEdit->setReadOnly(readOnly);
    ui->buyerRefLineEdit->setReadOnly(readOnly);
    ui->sellerRefLineEdit->setReadOnly(readOnly);
    ui->interestPercentSpinBox->setReadOnly(readOnly);
    ui->dueDateEdit->setReadOnly(readOnly);
    ui->typeComboBox->setEnabled(editable);
    ui->customerPushButton->setEnabled(editable);
    ui->addRowPushButton->setEnabled(editable);
    ui->removeRowPushButton->setEnabled(editable);
    for (QAction *action : {ui->actionAddRow, ui->actionRemoveRow, ui->actionPaste, ui->actionReferenceNumber,
                            ui->actionReferenceNumberButton, ui->actionMoveRowUp, ui->actionMoveRowDown})
        action->setEnabled(editable);
    ui->actionEdit->setChecked(editable);
    ui->actionEditButton->setChecked(editable);
    // A row editor left open would take keys that change nothing.
    if (!editable)
        closeOpenEditor(ui->invoiceItemTableView);
}

void MainWindow::updateAmountLabels()
{
    const Invoice *invoice = m_mainModel->invoice();
    m_ui->totalAmountLabel->setText(m_decimalFormat.format(invoice->totalAmount));
    m_ui->balanceLabel->setText(m_decimalFormat.format(invoice->balance));
    m_ui->vatTotalLabel->setText(m_decimalFormat.format(m_mainModel->invoiceItemTableModel()->totalVatAmount()));
}

void MainWindow::updatePosition()
{
    const int index = m_mainModel->invoiceIndex();
    if (index >= 0)
        m_ui->positionLabel->setText(tr("Lasku %1 / %2").arg(index + 1).arg(m_mainModel->invoiceCount()));
    else
        m_ui->positionLabel->clear();
}

void MainWindow::updateVatIncluded(bool included)
{
    m_ui->actionVatIncluded->setChecked(included);
    m_ui->actionVatExcluded->setChecked(!included);
    InvoiceItemTableModel *items = m_mainModel->invoiceItemTableModel();
    if (included == items->isVatIncluded())
        return;
    items->setVatIncluded(included);
    if (!m_registry->isConnected())
        return;
    m_registry->settings()->setProperty(QStringLiteral("settings/vatIncluded"), included);
    if (!m_mainModel->saveSettings()) {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Asetusten tallentaminen epäonnistui. %1"),
                                   m_mainModel->lastError());
    }
}

void MainWindow::setVatIncluded()
{
    updateVatIncluded(true);
}

void MainWindow::setVatExcluded()
{
    updateVatIncluded(false);
}
