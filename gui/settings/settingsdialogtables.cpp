// The settings dialog's customer, product and bank account tables: adding,
// removing, moving, searching, defaults, the customer form, the VAT number
// check, the optional customer columns, the tables' menus and list printing.
#include "gui/settings/settingsdialog.h"

#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/product.h"
#include "core/recordlimits.h"
#include "db/registry.h"
#include "gui/settings/customereditdialog.h"
#include "gui/settings/editablebankaccounttablemodel.h"
#include "gui/settings/editablecustomertablemodel.h"
#include "gui/settings/editableproducttablemodel.h"
#include "gui/settings/ui_settingsdialog.h"
#include "gui/widgets/naturalsortfilterproxymodel.h"
#include "gui/widgets/openeditor.h"
#include "gui/workflow/printpreviewdialog.h"
#include "print/customerlistprintmodel.h"
#include "print/printscriptengine.h"
#include "print/productlistprintmodel.h"
#include "print/scripthelper.h"

#include <QAction>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QUrl>

#include <algorithm>

namespace {

// toggleColumn maps each column action to a column from here on: action 0 shows or hides column 5
// and action 2 column 7, so columns 0 to 4 are never hidden by these actions.
const int firstOptionalCustomerColumn = 5;
// A new customer's editing starts in this column, and a name match in searchCustomers lands on it.
const int customerNameColumn = 1;
// A contact match lands here, or on the name column when the user has hidden this one.
const int customerContactColumn = 6;

} // namespace

// Making the cell current before opening its editor keeps the selection and the editor on the same
// cell. The index must belong to the view's own model, which is the proxy for customers and
// products.
void SettingsDialog::editCell(QTableView *view, const QModelIndex &index)
{
    view->setCurrentIndex(index);
    view->edit(index);
}

// The new row goes at the end of the source model, and the proxy may show it elsewhere.
void SettingsDialog::addCustomer()
{
    const int row = m_customerModel->rowCount();
    // The insert fails when no customer number is left; the user is told and no editor opens.
    if (!m_customerModel->insertRow(row)) {
        QMessageBox::information(this, windowTitle(), RecordLimits::noCustomerNumberLeft());
        return;
    }
    // The source index is mapped through the proxy, because the view only takes indexes of the
    // model it shows.
    editCell(ui->customerTableView,
             m_customerProxy->mapFromSource(m_customerModel->index(row, customerNameColumn)));
}

// This is the source row of the first selected index, or -1 when nothing is selected. With several
// rows selected, the callers act on that one row only.
int SettingsDialog::firstSelectedCustomerRow() const
{
    const QModelIndexList selected = ui->customerTableView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return -1;
    return m_customerProxy->mapToSource(selected.first()).row();
}

void SettingsDialog::removeCustomer()
{
    const int row = firstSelectedCustomerRow();
    if (row < 0)
        return;
    // Cleared before the row goes, so selectedCustomer() no longer reads the removed customer.
    m_lastSelectedCustomer = nullptr;
    m_customerModel->removeRow(row);
}

void SettingsDialog::editCustomer()
{
    const int row = firstSelectedCustomerRow();
    if (row < 0)
        return;
    // The dialog edits a copy, and the row is replaced only on Accepted, so Cancel leaves the
    // table untouched.
    Customer customer(*m_customerModel->customer(row));
    CustomerEditDialog dialog(m_registry, this);
    dialog.edit(&customer);
    if (dialog.exec() == QDialog::Accepted) {
        m_customerModel->setCustomer(row, customer);
        ui->customerTableView->setFocus(Qt::OtherFocusReason);
    }
}

void SettingsDialog::checkVatNumber()
{
    const int row = firstSelectedCustomerRow();
    if (row < 0)
        return;
    // This is a copy, since a business ID is rewritten below before the address is built.
    QString vatNumber = m_customerModel->customer(row)->vatNumber;
    if (vatNumber.isEmpty()) {
        QMessageBox::information(this, windowTitle(), tr("Syötä ensin tarkistettava VAT-numero."));
        return;
    }
    // Text that is neither a valid VAT number nor a valid business ID stops here, before any
    // conversion.
    if (!Customer::isValidVatNumberOrBusinessId(vatNumber)) {
        QMessageBox::information(this, windowTitle(), tr("VAT-numero on virheellinen."));
        return;
    }
    // A Finnish business ID is checked as the VAT number it stands for; its
    // first two digits are no country code.
    if (Customer::isValidBusinessId(vatNumber))
        vatNumber = Customer::convertBusinessIdToVatNumber(vatNumber);
    // The parts are the user's text: encoded, they cannot add parameters to
    // the address or end it early.
    const QString iso = QString::fromLatin1(QUrl::toPercentEncoding(vatNumber.left(2)));
    // The first two characters are taken as the country code and the rest as the number, so
    // "SE123" gives iso "SE" and vat "123".
    const QString vat = QString::fromLatin1(QUrl::toPercentEncoding(vatNumber.mid(2)));
    const QString address =
        tr("https://ec.europa.eu/taxation_customs/vies/viesquer.do?ms=FI&iso=%1&vat=%2").arg(iso, vat);
    // StrictMode makes a malformed address fail to parse; openUrl then returns false and the user
    // gets the message.
    if (!QDesktopServices::openUrl(QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode)))
        QMessageBox::information(this, windowTitle(), tr("Web-sivun avaaminen epäonnistui."));
}

// The first row in display order that matches is selected, and the search stops there. The number
// is compared exactly on column 0, while name and contact are case-insensitive substring matches.
// For example, "12" selects customer number 12 if one exists earlier in the order, and otherwise a
// name containing "12".
void SettingsDialog::searchCustomers(const QString &phrase)
{
    if (phrase.isEmpty())
        return;
    const QString lower = phrase.toLower();
    bool isNumber = false;
    // "012" parses as 12. Text with letters fails to parse, so only name and contact are searched.
    const int number = phrase.toInt(&isNumber, 10);
    QTableView *view = ui->customerTableView;
    for (int row = 0; row < m_customerProxy->rowCount(); ++row) {
        const Customer *customer =
            m_customerModel->customer(m_customerProxy->mapToSource(m_customerProxy->index(row, 0)).row());
        int column = -1;
        if (isNumber && customer->number == number)
            column = 0;
        else if (customer->name.contains(lower, Qt::CaseInsensitive))
            column = customerNameColumn;
        else if (customer->contact.contains(lower, Qt::CaseInsensitive))
            column = view->isColumnHidden(customerContactColumn) ? customerNameColumn : customerContactColumn;
        if (column < 0)
            continue;
        const QModelIndex target = m_customerProxy->index(row, column);
        // The match becomes current as well as selected, so keyboard moves continue from it.
        view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        view->scrollTo(target, QAbstractItemView::EnsureVisible);
        return;
    }
}

// The index is the action's place in m_customerColumnActions, and an out-of-range index is
// ignored. A checked action shows its column.
void SettingsDialog::toggleColumn(int index)
{
    if (index < 0 || index >= m_customerColumnActions.size())
        return;
    ui->customerTableView->setColumnHidden(firstOptionalCustomerColumn + index,
                                           !m_customerColumnActions.at(index)->isChecked());
}

// m_headerMenuColumn is the visual index where the header menu was opened, and moveSection takes
// visual indexes. A move past either edge is ignored; for example, offset -1 from visual 0 does
// nothing.
void SettingsDialog::moveCustomerColumn(int offset)
{
    QHeaderView *header = ui->customerTableView->horizontalHeader();
    const int to = m_headerMenuColumn + offset;
    if (m_headerMenuColumn < 0 || m_headerMenuColumn >= header->count() || to < 0 || to >= header->count())
        return;
    header->moveSection(m_headerMenuColumn, to);
}

void SettingsDialog::moveCustomerColumnToLeft()
{
    moveCustomerColumn(-1);
}

void SettingsDialog::moveCustomerColumnToRight()
{
    moveCustomerColumn(1);
}

// An empty selection keeps the earlier customer, so selectedCustomer() still reports the last one
// the user picked.
void SettingsDialog::customerSelectionChanged(const QItemSelection &selected)
{
    if (selected.indexes().isEmpty())
        return;
    const int row = m_customerProxy->mapToSource(selected.indexes().first()).row();
    if (row >= 0 && row < m_customerModel->rowCount())
        m_lastSelectedCustomer = m_customerModel->customer(row);
}

// The row is a source row, mapped to the proxy before being selected and centred in the view.
void SettingsDialog::setSelectedCustomer(int row)
{
    if (row < 0 || row >= m_customerModel->rowCount())
        return;
    const QModelIndex index = m_customerProxy->mapFromSource(m_customerModel->index(row, 0));
    ui->customerTableView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    ui->customerTableView->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

int SettingsDialog::selectedCustomer() const
{
    return m_lastSelectedCustomer ? m_lastSelectedCustomer->id : -1;
}

// A product's editing starts in column 0, mapped through the proxy like a customer's.
void SettingsDialog::addProduct()
{
    const int row = m_productModel->rowCount();
    m_productModel->insertRow(row);
    editCell(ui->productTableView, m_productProxy->mapFromSource(m_productModel->index(row, 0)));
}

// selectedIndexes() holds one index per cell, so the set reduces them to rows. For example, two
// rows of three columns give six indexes but only two rows.
void SettingsDialog::removeProduct()
{
    const QModelIndexList selected = ui->productTableView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // Cleared before removal, for the same reason as removeCustomer.
    m_lastSelectedProduct = nullptr;
    QSet<int> rows;
    for (const QModelIndex &index : selected)
        rows.insert(m_productProxy->mapToSource(index).row());
    QList<int> ordered = rows.values();
    std::sort(ordered.begin(), ordered.end());
    // From the highest row down, so that the rows still to go keep their
    // numbers.
    for (int i = ordered.size() - 1; i >= 0; --i)
        m_productModel->removeRow(ordered.at(i));
}

// Both forms of the default are cleared first, so at most one product is default. Toggling the
// current default leaves no default at all.
void SettingsDialog::toggleDefaultProduct()
{
    const QModelIndex current = ui->productTableView->currentIndex();
    if (!current.isValid())
        return;
    const int row = m_productProxy->mapToSource(current).row();
    const bool wasDefault = isDefaultProductRow(row);
    const int id = m_productModel->product(row)->id;
    m_newDefaultProduct = QPersistentModelIndex();
    m_defaultProductId = -1;
    if (wasDefault)
        return;
    // A new row has no id before OK stores it; it becomes the default then.
    if (id < 0)
        m_newDefaultProduct = m_productModel->index(row, 0);
    else
        m_defaultProductId = id;
}

// A pending default on an unsaved row is checked before any stored id.
bool SettingsDialog::isDefaultProductRow(int row) const
{
    if (m_newDefaultProduct.isValid())
        return m_newDefaultProduct.row() == row;
    const int id = m_productModel->product(row)->id;
    return id >= 0 && id == m_defaultProductId;
}

// A pending row's id is read at the time of the call. The persistent index keeps following that
// row when rows above it are inserted or removed.
int SettingsDialog::defaultProductId() const
{
    if (m_newDefaultProduct.isValid())
        return m_productModel->product(m_newDefaultProduct.row())->id;
    return m_defaultProductId;
}

// The number is checked before the name. Both are case-insensitive substring matches, and the
// first row in display order wins.
void SettingsDialog::searchProducts(const QString &phrase)
{
    if (phrase.isEmpty())
        return;
    QTableView *view = ui->productTableView;
    for (int row = 0; row < m_productProxy->rowCount(); ++row) {
        const Product *product =
            m_productModel->product(m_productProxy->mapToSource(m_productProxy->index(row, 0)).row());
        int column = -1;
        if (product->number.contains(phrase, Qt::CaseInsensitive))
            column = 0;
        else if (product->name.contains(phrase, Qt::CaseInsensitive))
            column = 1;
        if (column < 0)
            continue;
        const QModelIndex target = m_productProxy->index(row, column);
        view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        view->scrollTo(target, QAbstractItemView::EnsureVisible);
        return;
    }
}

// As for customers, an empty selection keeps the earlier product.
void SettingsDialog::productSelectionChanged(const QItemSelection &selected)
{
    if (selected.indexes().isEmpty())
        return;
    const int row = m_productProxy->mapToSource(selected.indexes().first()).row();
    if (row >= 0 && row < m_productModel->rowCount())
        m_lastSelectedProduct = m_productModel->product(row);
}

int SettingsDialog::selectedProduct() const
{
    return m_lastSelectedProduct ? m_lastSelectedProduct->id : -1;
}

// The bank account view uses its model directly, so view rows are model rows and no mapping is
// needed.
void SettingsDialog::addBankAccount()
{
    const int row = m_bankAccountModel->rowCount();
    m_bankAccountModel->insertRow(row);
    editCell(ui->bankAccountTableView, m_bankAccountModel->index(row, 0));
}

void SettingsDialog::removeBankAccount()
{
    const QModelIndexList selected = ui->bankAccountTableView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // Only the first selected index's row is removed.
    m_bankAccountModel->removeRow(selected.first().row());
}

void SettingsDialog::moveBankAccount(int offset)
{
    const QModelIndexList selected = ui->bankAccountTableView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    const int column = selected.first().column();
    // moveRow returns false past either end, and the current cell then stays. Otherwise it follows
    // the moved row in the same column, so row 2 moved up becomes current at row 1.
    if (m_bankAccountModel->moveRow(row, row + offset))
        ui->bankAccountTableView->setCurrentIndex(m_bankAccountModel->index(row + offset, column));
}

void SettingsDialog::moveBankAccountUp()
{
    moveBankAccount(-1);
}

void SettingsDialog::moveBankAccountDown()
{
    moveBankAccount(1);
}

// This keeps the same one-default rule as toggleDefaultProduct, with view rows used directly as
// model rows.
void SettingsDialog::toggleDefaultBankAccount()
{
    const QModelIndex current = ui->bankAccountTableView->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    const bool wasDefault = isDefaultBankAccountRow(row);
    const int id = m_bankAccountModel->bankAccount(row)->id;
    m_newDefaultBankAccount = QPersistentModelIndex();
    m_defaultBankAccountId = -1;
    if (wasDefault)
        return;
    if (id < 0)
        m_newDefaultBankAccount = m_bankAccountModel->index(row, 0);
    else
        m_defaultBankAccountId = id;
}

bool SettingsDialog::isDefaultBankAccountRow(int row) const
{
    if (m_newDefaultBankAccount.isValid())
        return m_newDefaultBankAccount.row() == row;
    const int id = m_bankAccountModel->bankAccount(row)->id;
    return id >= 0 && id == m_defaultBankAccountId;
}

int SettingsDialog::defaultBankAccountId() const
{
    if (m_newDefaultBankAccount.isValid())
        return m_bankAccountModel->bankAccount(m_newDefaultBankAccount.row())->id;
    return m_defaultBankAccountId;
}

void SettingsDialog::updateProductForInterestOnArrears()
{
    bool found = false;
    const Product *product = m_registry->productByNumber(ui->interestProductLineEdit->text(), found);
    // The name shows only for a number the lookup found; an empty or unknown number clears the
    // label.
    ui->interestProductNameLabel->setText(found && product ? product->name : QString());
}

// With nothing selected, the target is row 0, column 0, whatever the direction. The method returns
// false when the target falls outside the table; for example, moving up from row 0 gives -1.
bool SettingsDialog::moveToNextRow(QTableView *view, bool up)
{
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    int row = 0;
    int column = 0;
    if (!selected.isEmpty()) {
        row = selected.first().row() + (up ? -1 : 1);
        column = selected.first().column();
    }
    if (row < 0 || row >= view->model()->rowCount())
        return false;
    const QModelIndex target = view->model()->index(row, column);
    view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    // The view scrolls to column 0 of the row, so the row's start comes into sight.
    view->scrollTo(view->model()->index(row, 0), QAbstractItemView::EnsureVisible);
    return true;
}

bool SettingsDialog::moveToNextCell(QTableView *view, QAbstractItemModel *model)
{
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return false;
    const QPersistentModelIndex cell = selected.first();
    // What is being typed is stored first. In a sorted table that may move
    // the row; the persistent cell follows it, so the next cell is the same
    // record's and not whichever record has taken the row's old place.
    commitOpenEditor(view);
    // The edited record is gone from the view, so the key stops without opening another editor.
    if (!cell.isValid())
        return true;
    // The next column the user sees: what is typed must never go into a
    // hidden one.
    QHeaderView *header = view->horizontalHeader();
    // This counts in visual order. For example, when the cell sits at visual 3 and visual 4 is
    // hidden, the next cell is at visual 5.
    int next = header->visualIndex(cell.column()) + 1;
    while (next < header->count() && header->isSectionHidden(header->logicalIndex(next)))
        ++next;
    // In the last column the key stops here: it must not reach the
    // dialog's default button.
    if (next >= header->count())
        return true;
    // The key then goes on to the view, which is editing and keeps it.
    editCell(view, model->index(cell.row(), header->logicalIndex(next)));
    // The editor is open on the next cell, and false lets the key go on to the view.
    return false;
}

// exec() blocks until the menu closes, and the menu is then deleted so that menus do not pile up
// as the dialog's children. The shared actions survive, because adding an action does not give the
// menu ownership of it.
void SettingsDialog::execMenu(QMenu *menu, const QPoint &globalPosition)
{
    menu->exec(globalPosition);
    delete menu;
}

void SettingsDialog::showCustomerTableOptions()
{
    auto *menu = new QMenu(this);
    menu->addActions(m_customerColumnActions);
    QPushButton *button = ui->customerOptionsPushButton;
    // The menu drops down from the button's bottom-left corner.
    execMenu(menu, button->mapToGlobal(QPoint(0, button->height())));
}

void SettingsDialog::customerContextMenuRequested(const QPoint &position)
{
    QHeaderView *header = ui->customerTableView->horizontalHeader();
    const int logical = header->logicalIndexAt(position.x());
    // This is -1 when the click falls past the last section, and moveCustomerColumn then ignores
    // the move.
    m_headerMenuColumn = logical >= 0 ? header->visualIndex(logical) : -1;
    // Moving left is offered only from visual index 1 onward.
    ui->actionMoveCustomerColToLeft->setEnabled(m_headerMenuColumn >= 1);
    ui->actionMoveCustomerColToRight->setEnabled(m_headerMenuColumn < header->count() - 1);

    auto *menu = new QMenu(this);
    menu->addAction(ui->actionMoveCustomerColToLeft);
    menu->addAction(ui->actionMoveCustomerColToRight);
    menu->addSeparator();
    menu->addActions(m_customerColumnActions);
    execMenu(menu, header->mapToGlobal(position));
}

void SettingsDialog::productContextMenuRequested(const QPoint &position)
{
    QTableView *view = ui->productTableView;
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    QAction *defaultProduct = ui->actionDefaultProduct;
    // Selected indexes are cells, so the default action is offered only when exactly one cell is
    // selected.
    if (selected.size() == 1) {
        defaultProduct->setChecked(isDefaultProductRow(m_productProxy->mapToSource(selected.first()).row()));
        defaultProduct->setEnabled(true);
    } else {
        defaultProduct->setChecked(false);
        defaultProduct->setEnabled(false);
    }
    auto *menu = new QMenu(this);
    menu->addActions({ui->actionAddProduct, ui->actionRemoveProduct, defaultProduct, ui->actionSelectAllProducts});
    execMenu(menu, view->viewport()->mapToGlobal(position));
}

void SettingsDialog::bankAccountContextMenuRequested(const QPoint &position)
{
    QTableView *view = ui->bankAccountTableView;
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    QAction *defaultAccount = ui->actionDefaultBankAccount;
    if (selected.size() == 1) {
        defaultAccount->setChecked(isDefaultBankAccountRow(selected.first().row()));
        defaultAccount->setEnabled(true);
    } else {
        defaultAccount->setChecked(false);
        defaultAccount->setEnabled(false);
    }
    auto *menu = new QMenu(this);
    menu->addActions({ui->actionAddBankAccount, ui->actionRemoveBankAccount, defaultAccount,
                      ui->actionMoveBankAccountUp, ui->actionMoveBankAccountDown});
    execMenu(menu, view->viewport()->mapToGlobal(position));
}

void SettingsDialog::printList(const std::function<PrintModel *(PrintPreviewDialog *preview)> &makeModel)
{
    PrintPreviewDialog preview(m_registry, this);
    // The preview starts on the reports printer that the settings file holds under
    // "printers/reports".
    preview.setPrinterName(m_registry->appSettings()->value(QStringLiteral("printers/reports")).toString());
    PrintModel *model = makeModel(&preview);
    // The preview opens only when it could be built.
    if (preview.updatePrintPreview(model))
        preview.exec();
}

void SettingsDialog::printCustomerList()
{
    printList([this](PrintPreviewDialog *preview) {
        auto *model = new CustomerListPrintModel(m_registry, preview);
        // The list script is loaded into the preview's engine before any rows are added.
        ScriptHelper(m_registry).loadCustomerListScript(preview->scriptEngine());
        // The working copy as the table shows it: unsaved rows included, in
        // the table's order.
        for (int row = 0; row < m_customerProxy->rowCount(); ++row)
            model->addCustomer(
                m_customerModel->customer(m_customerProxy->mapToSource(m_customerProxy->index(row, 0)).row()));
        return model;
    });
}

void SettingsDialog::printProductList()
{
    printList([this](PrintPreviewDialog *preview) {
        auto *model = new ProductListPrintModel(m_registry, preview);
        ScriptHelper(m_registry).loadProductListScript(preview->scriptEngine());
        // The rows follow the table's display order, and unsaved rows are included.
        for (int row = 0; row < m_productProxy->rowCount(); ++row)
            model->addProduct(
                m_productModel->product(m_productProxy->mapToSource(m_productProxy->index(row, 0)).row()));
        return model;
    });
}
