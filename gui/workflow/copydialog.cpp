/*
 * Copies one source invoice to many chosen customers, keeps named customer groups for that choice,
 * and can undo the last copy run. Customers sit in an available and a selected table; the source
 * invoice's customer is put in the selected table, locked, so a run needs two selected rows.
 * Groups live in m_groups and in settings under groups/<index>/, and each list entry keeps its
 * group's index in UserRole. createInvoices copies in one transaction and records the new ids for
 * undoCopy, which deletes exactly those invoices. setSourceInvoice must come before populateLists
 * and createInvoices, which both read it.
 */
#include "copydialog.h"

#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/loggingcategories.h"
#include "core/settings.h"
#include "db/customerdefaults.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/templatestringhelper.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/widgets/workprogress.h"
#include "gui/workflow/customergroup.h"
#include "gui/workflow/ui_copydialog.h"

#include <QAction>
#include <QDate>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

namespace {

// Every group key lies under this prefix, so saveGroups can wipe all stored groups with one call
// before writing the current ones.
const char groupPrefix[] = "groups/";
// These keys record the last copy run: the first and last ids gate the undo button and appear in
// the log, the numbers appear in undoCopy's question.
const char firstIdKey[] = "copy/firstId";
const char lastIdKey[] = "copy/lastId";
const char firstNumberKey[] = "copy/firstNumber";
const char lastNumberKey[] = "copy/lastNumber";
const char dateKey[] = "copy/date";
// The ids of exactly the invoices the last run made, joined by ",": the undo
// removes these and nothing else, whatever ids others got meanwhile.
const char invoiceIdsKey[] = "copy/invoiceIds";

// For index 3 and field "name" this gives groups/3/name; the index is the group's position in
// m_groups when saved.
QString groupKey(int index, const char *field)
{
    return QStringLiteral("groups/%1/").arg(index) + QLatin1String(field);
}

// Parses "1,2,3"; false for an empty list or any part that is no id.
bool parseIds(const QString &text, QList<int> *ids)
{
    ids->clear();
    // SkipEmptyParts lets "1,,2" or a trailing comma pass as 1 and 2, and trimming allows spaces
    // around each id.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        // One bad part fails the whole list, so "4,-1" gives false even though 4 was already read.
        if (!ok || id < 0)
            return false;
        ids->append(id);
    }
    // An empty or all-comma text yields no ids and so false, which keeps undo off.
    return !ids->isEmpty();
}

} // namespace

CopyDialog::CopyDialog(Registry *registry, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui_CopyDialog>()), m_registry(registry)
{
    // The form's icons live in the shared views' library, which drops them
    // unless something refers to them.
    Q_INIT_RESOURCE(images);
    Ui_CopyDialog *ui = m_ui.get();
    ui->setupUi(this);
    for (QTableWidget *table : {ui->availableTableWidget, ui->selectedTableWidget}) {
        // Sorted only when the user clicks a header: rows that arrive are
        // appended, so the table shows them in the order they will be copied.
        QHeaderView *header = table->horizontalHeader();
        header->setSectionsClickable(true);
        // Clicking the column that is already sorted ascending flips it to descending; a first
        // click or any other column sorts ascending.
        connect(header, &QHeaderView::sectionClicked, table, [table, header](int section) {
            const Qt::SortOrder order = header->isSortIndicatorShown() && header->sortIndicatorSection() == section
                                                && header->sortIndicatorOrder() == Qt::AscendingOrder
                                            ? Qt::DescendingOrder
                                            : Qt::AscendingOrder;
            header->setSortIndicatorShown(true);
            header->setSortIndicator(section, order);
            table->sortItems(section, order);
        });
        // Column 0 holds the customer number, sized to its contents; the name column keeps
        // whatever mode the form set.
        header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    }
    ui->groupListWidget->addActions(
        {ui->actionNewGroup, ui->actionReplaceGroup, ui->actionRenameGroup, ui->actionRemoveGroup});

    // Each button and its action reach the same slot, so a group operation behaves alike from
    // either.
    connect(ui->newPushButton, &QPushButton::clicked, this, &CopyDialog::addGroup);
    connect(ui->actionNewGroup, &QAction::triggered, this, &CopyDialog::addGroup);
    connect(ui->replacePushButton, &QPushButton::clicked, this, &CopyDialog::replaceGroup);
    connect(ui->actionReplaceGroup, &QAction::triggered, this, &CopyDialog::replaceGroup);
    connect(ui->removePushButton, &QPushButton::clicked, this, &CopyDialog::removeGroup);
    connect(ui->actionRemoveGroup, &QAction::triggered, this, &CopyDialog::removeGroup);
    connect(ui->actionRenameGroup, &QAction::triggered, this, &CopyDialog::renameGroup);
    // Activating a group refills both tables from its ids, while editing an entry's text renames
    // the group.
    connect(ui->groupListWidget, &QListWidget::itemActivated, this, &CopyDialog::groupItemActivated);
    connect(ui->groupListWidget, &QListWidget::itemChanged, this, &CopyDialog::groupItemChanged);
    // Activating one row moves every selected row, not just the activated one.
    connect(ui->availableTableWidget, &QTableWidget::itemActivated, this, &CopyDialog::selectCustomers);
    connect(ui->selectToolButton, &QToolButton::clicked, this, &CopyDialog::selectCustomers);
    connect(ui->selectedTableWidget, &QTableWidget::itemActivated, this, &CopyDialog::deselectCustomers);
    connect(ui->deselectToolButton, &QToolButton::clicked, this, &CopyDialog::deselectCustomers);
    // OK runs createInvoices, which ends in accept() whether the run worked or not.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &CopyDialog::createInvoices);
    connect(ui->undoPushButton, &QPushButton::clicked, this, &CopyDialog::undoCopy);
}

CopyDialog::~CopyDialog() = default;

void CopyDialog::keyPressEvent(QKeyEvent *event)
{
    // A table or the group list activates its rows on Return and then lets
    // the key go on, up to here: it must not press OK as well and make the
    // invoices before the user has finished choosing.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget *focus = focusWidget();
    // From any other widget the key reaches QDialog::keyPressEvent, which presses the default
    // button.
    if (enter && (focus == m_ui->availableTableWidget || focus == m_ui->selectedTableWidget
            || focus == m_ui->groupListWidget)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CopyDialog::setSourceInvoice(Invoice *invoice)
{
    // Stored as given; populateLists and createInvoices read it later.
    m_sourceInvoice = invoice;
}

Invoice *CopyDialog::sourceInvoice() const
{
    return m_sourceInvoice;
}

void CopyDialog::loadGroups()
{
    const Settings *settings = m_registry->settings();
    // Groups are numbered from 0 with no gaps, and the first index without a name ends the list.
    for (int i = 0;; ++i) {
        const QString name = settings->property(groupKey(i, "name")).toString();
        if (name.isEmpty())
            break;
        auto group = std::make_unique<CustomerGroup>();
        group->name = name;
        const QStringList parts = settings->property(groupKey(i, "customers")).toString().split(QLatin1Char(','));
        // An empty text splits into one empty part, which reads as 0 like
        // any other part that is no number.
        for (const QString &part : parts)
            group->customerIds.append(part.toInt());
        m_groups.push_back(std::move(group));
        // The entry's UserRole gets i, which is the group's index in m_groups after the push
        // above.
        addGroupItem(name, i);
    }
    QList<int> ids;
    // Undo is offered only when the last run's first and last ids are set and its id list parses;
    // a successful undo clears the first two and removes the list.
    m_ui->undoPushButton->setEnabled(!settings->property(QLatin1String(firstIdKey)).toString().isEmpty()
                                     && !settings->property(QLatin1String(lastIdKey)).toString().isEmpty()
                                     && parseIds(settings->property(QLatin1String(invoiceIdsKey)).toString(), &ids));
}

void CopyDialog::saveGroups()
{
    Settings *settings = m_registry->settings();
    // Removing everything first keeps groups deleted in the dialog from lingering under higher
    // indexes.
    settings->removeProperties(QLatin1String(groupPrefix));
    // Groups are saved under their current positions: after removing group 1 of 3, the former
    // group 2 is saved as index 1.
    for (int i = 0; i < int(m_groups.size()); ++i) {
        const CustomerGroup *group = m_groups[i].get();
        QStringList ids;
        for (int id : group->customerIds)
            ids << QString::number(id);
        settings->setProperty(groupKey(i, "name"), group->name);
        settings->setProperty(groupKey(i, "customers"), ids.join(QLatin1Char(',')));
    }
}

void CopyDialog::populateLists()
{
    populateLists(QSet<int>());
}

void CopyDialog::populateLists(const QSet<int> &selectedCustomerIds)
{
    Ui_CopyDialog *ui = m_ui.get();
    // With no source invoice, -1 is the id that would be locked.
    const int sourceCustomerId = m_sourceInvoice ? m_sourceInvoice->customerId : -1;
    for (QTableWidget *table : {ui->availableTableWidget, ui->selectedTableWidget}) {
        // clearContents drops the items and setRowCount(0) the rows, so both tables start empty.
        table->clearContents();
        table->setRowCount(0);
    }
    for (int i = 0; i < m_registry->customerCount(); ++i) {
        const Customer *customer = m_registry->customer(i);
        // The source customer gets no item flags, so it cannot be selected or moved out; it still
        // counts as a row, which is why createInvoices needs two.
        const bool locked = customer->id == sourceCustomerId;
        QTableWidget *table = locked || selectedCustomerIds.contains(customer->id) ? ui->selectedTableWidget
                                                                                   : ui->availableTableWidget;
        const int row = table->rowCount();
        table->insertRow(row);
        // A number, so that a header click sorts 9 before 10.
        auto *numberItem = new QTableWidgetItem;
        numberItem->setData(Qt::DisplayRole, customer->number);
        // UserRole carries the customer id, which moving, groups and the copy run read back from
        // column 0.
        numberItem->setData(Qt::UserRole, customer->id);
        auto *nameItem = new QTableWidgetItem(customer->name);
        const Qt::ItemFlags flags = locked ? Qt::NoItemFlags : Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        numberItem->setFlags(flags);
        nameItem->setFlags(flags);
        table->setItem(row, 0, numberItem);
        table->setItem(row, 1, nameItem);
    }
    updateCount();
}

void CopyDialog::updateCount()
{
    const int count = m_ui->selectedTableWidget->rowCount();
    m_ui->countLabel->setText(count == 1 ? tr("1 asiakas valittu") : tr("%1 asiakasta valittu").arg(count));
}

void CopyDialog::selectCustomers()
{
    moveTableItems(m_ui->availableTableWidget, m_ui->selectedTableWidget);
}

void CopyDialog::deselectCustomers()
{
    moveTableItems(m_ui->selectedTableWidget, m_ui->availableTableWidget);
}

void CopyDialog::moveTableItems(QTableWidget *source, QTableWidget *destination)
{
    QList<int> rows;
    for (const QModelIndex &index : source->selectionModel()->selectedRows())
        rows << index.row();
    // Sorted ascending so that, as rows are removed, each later row has shifted up by exactly the
    // number removed before it.
    std::sort(rows.begin(), rows.end());
    destination->clearSelection();

    int lastRow = -1;
    for (int i = 0; i < rows.size(); ++i) {
        // Selected rows 2, 5 and 7 are taken from rows 2, 4 and 5, since 0, 1 and 2 earlier rows
        // are gone by then.
        const int sourceRow = rows.at(i) - i;
        lastRow = destination->rowCount();
        destination->insertRow(lastRow);
        for (int column = 0; column < source->columnCount(); ++column)
            destination->setItem(lastRow, column, source->takeItem(sourceRow, column));
        source->removeRow(sourceRow);
    }
    for (int i = 0; i < rows.size(); ++i) {
        // The moved rows are the destination's last rows: 3 rows moved into a table now 10 rows
        // long selects rows 7 to 9.
        const int row = destination->rowCount() - rows.size() + i;
        destination->selectionModel()->select(destination->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // lastRow stays -1 when nothing was selected, and then there is nothing to scroll to.
    if (lastRow >= 0)
        destination->scrollToItem(destination->item(lastRow, 0));
    updateCount();
}

QListWidgetItem *CopyDialog::addGroupItem(const QString &name, int index)
{
    // The list sorts itself when an entry arrives: the data goes in first.
    auto *item = new QListWidgetItem(name);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    // UserRole holds the group's index in m_groups, not the entry's row, since the list reorders
    // entries by name.
    item->setData(Qt::UserRole, index);
    m_ui->groupListWidget->addItem(item);
    return item;
}

QListWidgetItem *CopyDialog::selectedGroupItem() const
{
    const QList<QListWidgetItem *> items = m_ui->groupListWidget->selectedItems();
    // With several entries selected the first one returned is used; with none, null.
    return items.isEmpty() ? nullptr : items.first();
}

CustomerGroup *CopyDialog::groupOfItem(QListWidgetItem *item) const
{
    if (!item)
        return nullptr;
    bool ok = false;
    const int index = item->data(Qt::UserRole).toInt(&ok);
    // An entry whose stored index is missing or outside m_groups gives null rather than a group.
    if (!ok || index < 0 || index >= int(m_groups.size()))
        return nullptr;
    return m_groups[index].get();
}

void CopyDialog::selectionsToGroup(CustomerGroup *group)
{
    // The group takes the selected rows in their current order, the source customer's row
    // included.
    group->customerIds.clear();
    QTableWidget *table = m_ui->selectedTableWidget;
    for (int row = 0; row < table->rowCount(); ++row)
        group->customerIds << table->item(row, 0)->data(Qt::UserRole).toInt();
}

void CopyDialog::addGroup()
{
    auto group = std::make_unique<CustomerGroup>();
    group->name = tr("Uusi asiakasryhmä");
    CustomerGroup *added = group.get();
    m_groups.push_back(std::move(group));
    // The new group's index is the last one, size minus one after the push.
    QListWidgetItem *item = addGroupItem(added->name, int(m_groups.size()) - 1);
    m_ui->groupListWidget->setCurrentItem(item);
    // The new entry opens for editing at once, so the user can replace the default name.
    m_ui->groupListWidget->editItem(item);
    selectionsToGroup(added);
}

void CopyDialog::replaceGroup()
{
    if (CustomerGroup *group = groupOfItem(selectedGroupItem()))
        selectionsToGroup(group);
}

void CopyDialog::renameGroup()
{
    if (QListWidgetItem *item = selectedGroupItem())
        m_ui->groupListWidget->editItem(item);
}

void CopyDialog::groupItemChanged(QListWidgetItem *item)
{
    CustomerGroup *group = groupOfItem(item);
    if (!group)
        return;
    // Clearing the text puts the old name back, so a named group never becomes nameless; setText
    // fires itemChanged again, which then just keeps the same name.
    if (item->text().isEmpty() && !group->name.isEmpty())
        item->setText(group->name);
    else
        group->name = item->text();
}

void CopyDialog::groupItemActivated(QListWidgetItem *item)
{
    // Both tables are rebuilt: the group's ids plus the locked source customer go to the selected
    // table, and ids the registry no longer lists match no row.
    if (const CustomerGroup *group = groupOfItem(item))
        populateLists(QSet<int>(group->customerIds.begin(), group->customerIds.end()));
}

void CopyDialog::removeGroup()
{
    QListWidgetItem *item = selectedGroupItem();
    if (!item)
        return;
    bool ok = false;
    const int removed = item->data(Qt::UserRole).toInt(&ok);
    // The entry is deleted before its index is checked, so an entry with a bad index still leaves
    // the list.
    delete item;
    if (!ok || removed < 0 || removed >= int(m_groups.size()))
        return;
    m_groups.erase(m_groups.begin() + removed);
    // The entries are sorted by name, so their rows say nothing of their
    // groups: every entry past the removed group points one lower now.
    QListWidget *list = m_ui->groupListWidget;
    // setData on an entry would emit itemChanged; blocking keeps groupItemChanged out of the
    // renumbering.
    const QSignalBlocker blocker(list);
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *entry = list->item(row);
        const int index = entry->data(Qt::UserRole).toInt();
        // Removing index 1 of 0, 1, 2, 3 turns entries 2 and 3 into 1 and 2, matching m_groups
        // after the erase.
        if (index > removed)
            entry->setData(Qt::UserRole, index - 1);
    }
}

void CopyDialog::createInvoices()
{
    const int rowCount = m_ui->selectedTableWidget->rowCount();
    // Two rows is the minimum, since one is the source customer, who gets no copy.
    if (rowCount < 2) {
        QMessageBox::information(this, windowTitle(), tr("Valitse asiakkaat."));
        return;
    }
    // A single copy needs no confirmation; four rows, for example, ask about three copies.
    if (rowCount > 2
        && QMessageBox::question(this, windowTitle(),
                                 tr("Laskusta %1 luodaan %2 kopiota. Jatketaanko?")
                                     .arg(m_sourceInvoice->number)
                                     .arg(rowCount - 1),
                                 QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return;

    Database *database = m_registry->database();
    QList<int> invoiceIds;
    QList<int> invoiceNumbers;
    QString error;
    // The whole run shares one transaction, and any failure below ends in rollback, so a failed
    // run leaves none of its copies.
    bool ok = database->transaction();
    if (!ok)
        error = database->lastError();
    else
        ok = copyToSelectedCustomers(&invoiceIds, &invoiceNumbers, &error);
    if (ok && !database->commit()) {
        error = database->lastError();
        ok = false;
    }

    // A run that succeeded but made nothing, because every row was skipped, keeps the previous
    // run's record.
    if (ok && !invoiceIds.isEmpty()) {
        Settings *settings = m_registry->settings();
        QStringList ids;
        for (int id : invoiceIds)
            ids << QString::number(id);
        settings->setProperty(QLatin1String(firstIdKey), invoiceIds.first());
        settings->setProperty(QLatin1String(lastIdKey), invoiceIds.last());
        settings->setProperty(QLatin1String(firstNumberKey), invoiceNumbers.first());
        settings->setProperty(QLatin1String(lastNumberKey), invoiceNumbers.last());
        settings->setProperty(QLatin1String(invoiceIdsKey), ids.join(QLatin1Char(',')));
        // The date goes with the record; only undoCopy reads the other keys back.
        settings->setProperty(QLatin1String(dateKey), QDate::currentDate());
    } else if (!ok) {
        database->rollback();
        DatabaseErrorBox::critical(this, windowTitle(), tr("Laskujen luonti epäonnistui. %1"), error);
    }
    // Reached on success and failure alike, closing the dialog after any message.
    accept();
}

bool CopyDialog::copyToSelectedCustomers(QList<int> *invoiceIds, QList<int> *invoiceNumbers, QString *error)
{
    // One query for each statement of the loop, so that every statement is
    // prepared once for the whole run.
    Database *database = m_registry->database();
    const std::unique_ptr<Query> numberQuery(database->query());
    const std::unique_ptr<Query> invoiceQuery(database->query());
    const std::unique_ptr<Query> itemQuery(database->query());
    std::vector<std::unique_ptr<InvoiceItem>> items;
    // The source's items are read once into memory and saved again for every copy.
    if (!itemQuery->fetchInvoiceItems(m_sourceInvoice->id)) {
        *error = itemQuery->lastError();
        return false;
    }
    while (itemQuery->next()) {
        items.push_back(std::make_unique<InvoiceItem>());
        itemQuery->invoiceItem(items.back().get());
    }

    Invoice invoice;
    m_sourceInvoice->copy(&invoice);
    // A copy starts without payments, so nothing of it is paid yet.
    invoice.balance = invoice.totalAmount;
    const TemplateStringHelper helper(m_registry);
    const Settings *settings = m_registry->settings();
    const QString sourcePaymentTerms = m_sourceInvoice->paymentTerms;
    const QDate sourceDueDate = m_sourceInvoice->dueDate;

    QTableWidget *table = m_ui->selectedTableWidget;
    // Copies expected: every selected row except the source customer's.
    const int total = table->rowCount() - 1;
    // Gone when this returns, before the caller's message about the run.
    WorkProgress progress(this, tr("Luodaan laskuja..."), total);

    for (int row = 0; row < table->rowCount(); ++row) {
        const int customerId = table->item(row, 0)->data(Qt::UserRole).toInt();
        bool found = false;
        // The source customer's row is skipped by leaving customer null, and so is a customer the
        // registry no longer finds.
        Customer *customer = customerId == m_sourceInvoice->customerId
                                 ? nullptr
                                 : m_registry->customerById(customerId, found);
        if (!found || !customer)
            continue;

        // Reset before each save; the id read after saveInvoice is taken as the new invoice's id
        // for its items and for the undo record.
        invoice.id = -1;
        invoice.customerId = customerId;
        // Each copy starts from the source's terms, whatever the customer
        // before it had.
        invoice.paymentTerms = sourcePaymentTerms;
        invoice.dueDate = sourceDueDate;
        // Customer defaults, the number included, go through numberQuery, so its error is the one
        // reported.
        if (!applyCustomerDefaults(&invoice, customer, settings, helper, numberQuery.get())) {
            *error = numberQuery->lastError();
            return false;
        }
        if (!invoiceQuery->saveInvoice(&invoice)) {
            *error = invoiceQuery->lastError();
            return false;
        }
        invoiceIds->append(invoice.id);
        invoiceNumbers->append(invoice.number);

        for (const auto &item : items) {
            // The same item objects serve every copy, reset to id -1 and pointed at the new
            // invoice each time.
            item->id = -1;
            item->invoiceId = invoice.id;
            if (!itemQuery->saveInvoiceItem(item.get())) {
                *error = itemQuery->lastError();
                return false;
            }
        }
        // The bar counts copies made, so it reaches total after the last one; serve() may run the
        // event loop with user input dropped.
        progress.setValue(invoiceIds->size());
        progress.serve();
        emit copyProgress(invoiceIds->size(), total);
    }
    return true;
}

void CopyDialog::undoCopy()
{
    const Settings *settings = m_registry->settings();
    const QString firstNumber = settings->property(QLatin1String(firstNumberKey)).toString();
    const QString lastNumber = settings->property(QLatin1String(lastNumberKey)).toString();
    // The number range is only shown to the user; the removal itself goes by the stored id list.
    if (QMessageBox::question(this, windowTitle(),
                              tr("Laskut poistetaan väliltä %1-%2. Jatketaanko?").arg(firstNumber, lastNumber),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;

    QList<int> invoiceIds;
    QString error;
    // A missing or malformed list fails without touching the database and ends in the error box.
    bool ok = parseIds(settings->property(QLatin1String(invoiceIdsKey)).toString(), &invoiceIds);
    if (ok) {
        const int paid = countInvoicesWithPayments(invoiceIds, &error);
        // A count of -1 means a payment query failed; declining either question returns without
        // accept(), so the dialog stays open and nothing changes.
        ok = paid >= 0;
        // Removing a copy removes its payments too: never without a word.
        if (paid > 0
            && QMessageBox::question(this, windowTitle(),
                                     tr("Poistettavista laskuista %1 on maksusuorituksia. Poistetaanko ne "
                                        "maksusuorituksineen?")
                                         .arg(paid),
                                     QMessageBox::Yes | QMessageBox::No)
                   != QMessageBox::Yes)
            return;
    }
    if (ok) {
        qCDebug(logUi).noquote() << tr("Poistetaan laskut väliltä id=%1...id=%2")
                                        .arg(settings->property(QLatin1String(firstIdKey)).toString(),
                                             settings->property(QLatin1String(lastIdKey)).toString());
        // The log shows the recorded first and last ids, but the deletion uses the full list.
        ok = removeInvoices(invoiceIds, &error);
    }
    if (ok) {
        Settings *record = m_registry->settings();
        // Emptying the first and last ids disables undo at the next loadGroups, so one run cannot
        // be undone twice.
        record->setProperty(QLatin1String(firstIdKey), QString());
        record->setProperty(QLatin1String(lastIdKey), QString());
        record->removeProperty(QLatin1String(invoiceIdsKey));
    } else {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Laskujen poistaminen epäonnistui. %1"), error);
    }
    // Closes the dialog after success or after the error box.
    accept();
}

int CopyDialog::countInvoicesWithPayments(const QList<int> &invoiceIds, QString *error)
{
    // One query serves every id; an invoice counts once however many payments it has, since only
    // the first row is checked.
    const std::unique_ptr<Query> query(m_registry->database()->query());
    int count = 0;
    for (int id : invoiceIds) {
        if (!query->fetchPayments(id)) {
            *error = query->lastError();
            return -1;
        }
        if (query->next())
            ++count;
    }
    return count;
}

bool CopyDialog::removeInvoices(const QList<int> &invoiceIds, QString *error)
{
    Database *database = m_registry->database();
    const std::unique_ptr<Query> query(database->query());
    // A transaction of its own, so a failure at any id rolls back every deletion made before it.
    if (!database->transaction()) {
        *error = database->lastError();
        return false;
    }
    for (int id : invoiceIds) {
        // For each id, items and payments go before the invoice, and the first failing step stops
        // the whole run.
        if (!query->deleteInvoiceItems(id) || !query->deletePayments(id) || !query->deleteInvoice(id)) {
            *error = query->lastError();
            database->rollback();
            return false;
        }
    }
    if (!database->commit()) {
        *error = database->lastError();
        database->rollback();
        return false;
    }
    return true;
}
