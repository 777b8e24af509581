/*
 * Lets the user pick a customer from a table of CustomerTableModel rows seen through a
 * case-insensitive filter proxy. Typing in the search field filters the table, and Up and Down in
 * that field move the table's selection. OK is enabled only while a row is selected. The edit
 * button opens the settings dialog through SettingsDialogLauncher, then refreshes the table and
 * reselects the customer it returns. selectedCustomerId reads the registry by source row, so the
 * model's rows must stand in the registry's order.
 */
#include "gui/widgets/customerdialog.h"

#include "core/customer.h"
#include "db/registry.h"
#include "gui/widgets/customertablemodel.h"
#include "gui/widgets/settingsdialoglauncher.h"
#include "gui/widgets/ui_customerdialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>

CustomerDialog::CustomerDialog(Registry *registry, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui_CustomerDialog>())
    , m_registry(registry)
{
    // The icons live in a static library: its resources are registered on
    // first use, not at start-up.
    Q_INIT_RESOURCE(images);
    m_ui->setupUi(this);
    m_model = new CustomerTableModel(registry, this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The filter matches column 1 by its SearchTextRole text, not by what the cell displays.
    m_proxy->setFilterKeyColumn(1);
    m_proxy->setFilterRole(CustomerTableModel::SearchTextRole);
    m_ui->tableView->setModel(m_proxy);
    // Enabling sorting in the form happened without a model; the list starts
    // in number order.
    m_ui->tableView->sortByColumn(0, Qt::AscendingOrder);

    QPushButton *ok = m_ui->buttonBox->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    // Enter accepts the selected row. Cancel never takes the default, even when it has focus.
    ok->setDefault(true);
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    // Editing customers needs an installed launcher. Without one, the button stays disabled.
    m_ui->editPushButton->setEnabled(SettingsDialogLauncher::isInstalled());

    connect(m_ui->searchLineEdit, &QLineEdit::textEdited, this, &CustomerDialog::searchPhraseEdited);
    connect(m_ui->tableView, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    connect(m_ui->tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CustomerDialog::selectionChanged);
    connect(m_ui->editPushButton, &QPushButton::clicked, this, &CustomerDialog::editCustomers);
    // Up and Down typed in the search field are forwarded to the table by eventFilter.
    m_ui->searchLineEdit->installEventFilter(this);
}

CustomerDialog::~CustomerDialog() = default;

void CustomerDialog::searchCustomer(const QString &text)
{
    m_ui->searchLineEdit->setText(text);
    // setText does not emit textEdited, so the filter is applied by a direct call.
    searchPhraseEdited(text);
}

void CustomerDialog::selectSearchPhrase()
{
    // The flag only takes effect when setLineEditFocus runs after the dialog is shown.
    m_selectSearchPhrase = true;
}

int CustomerDialog::selectedCustomerId() const
{
    const QModelIndexList selected = m_ui->tableView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return -1;
    const QModelIndex source = m_proxy->mapToSource(selected.first());
    // The source row indexes the registry. It gives -1 when nothing is selected or when the row
    // lies beyond the registry's customer count.
    if (!source.isValid() || source.row() >= m_registry->customerCount())
        return -1;
    return m_registry->customer(source.row())->id;
}

void CustomerDialog::refreshModel()
{
    // Detaching and reattaching the model makes the proxy rebuild its rows from a model that
    // changed behind it.
    m_proxy->setSourceModel(nullptr);
    m_proxy->setSourceModel(m_model);
}

bool CustomerDialog::eventFilter(QObject *object, QEvent *event)
{
    if (object == m_ui->searchLineEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The table moves its current row while keyboard focus stays in the search field.
            // Returning true keeps the key from the line edit.
            QCoreApplication::sendEvent(m_ui->tableView, event);
            return true;
        }
    }
    return QDialog::eventFilter(object, event);
}

void CustomerDialog::searchPhraseEdited(const QString &phrase)
{
    m_proxy->setFilterFixedString(phrase);
    QItemSelectionModel *selection = m_ui->tableView->selectionModel();
    // When the filter leaves rows but none is selected, the first row is selected, so Enter
    // accepts it directly.
    if (!selection->hasSelection() && m_proxy->rowCount() > 0) {
        const QModelIndex first = m_proxy->index(0, 0);
        selection->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // A row that the filter dropped leaves the selection without a signal of
    // its own in every case; OK follows what is selected now.
    updateOkButton();
}

void CustomerDialog::setLineEditFocus()
{
    raise();
    activateWindow();
    m_ui->searchLineEdit->setFocus();
    // The cursor goes to the end with nothing selected, and then the whole phrase is selected only
    // if selectSearchPhrase was called.
    m_ui->searchLineEdit->end(false);
    if (m_selectSearchPhrase)
        m_ui->searchLineEdit->selectAll();
}

void CustomerDialog::selectionChanged(const QItemSelection &selected)
{
    // selected holds only newly selected items. A change that only clears the selection leaves it
    // empty and disables OK.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!selected.isEmpty());
}

void CustomerDialog::editCustomers()
{
    SettingsDialogLauncher::Request request;
    request.registry = m_registry;
    request.parent = this;
    request.tab = SettingsDialogLauncher::CustomersTab;
    const QModelIndexList rows = m_ui->tableView->selectionModel()->selectedRows();
    if (rows.size() == 1)
        request.selectedCustomerRow = m_proxy->mapToSource(rows.first()).row();
    const SettingsDialogLauncher::Result result = SettingsDialogLauncher::run(request);
    if (!result.accepted)
        return;

    // The data may have changed, so the proxy is rebuilt and the search is cleared to show every
    // row before the returned customer is looked up.
    refreshModel();
    m_ui->searchLineEdit->clear();
    searchPhraseEdited(QString());
    const int row = m_model->indexOfCustomer(result.selectedId);
    // A returned id that is not in the model leaves the table with no selection.
    if (row < 0)
        return;
    // Column 1's source index is mapped through the proxy to find the row's position in the sorted
    // view.
    const QModelIndex index = m_proxy->mapFromSource(m_model->index(row, 1));
    m_ui->tableView->selectRow(index.row());
    m_ui->tableView->scrollTo(index, QAbstractItemView::EnsureVisible);
    m_ui->tableView->setFocus();
}

void CustomerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A long-lived picker learns of a launcher installed after it was made.
    m_ui->editPushButton->setEnabled(SettingsDialogLauncher::isInstalled());
    // The zero-delay timer sets focus only after the show has finished, so raising and activating
    // the window takes effect.
    QTimer::singleShot(0, this, &CustomerDialog::setLineEditFocus);
}

void CustomerDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}

void CustomerDialog::updateOkButton()
{
    // Unlike selectionChanged, this reads the whole selection state, so it stays right after
    // filtering.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(m_ui->tableView->selectionModel()->hasSelection());
}
