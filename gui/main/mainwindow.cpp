/*
 * Runs the main window: it builds the form, wires its actions to slots and to the MainModel that
 * owns the open company database and the edited invoice, and shows the model's failures using
 * lastError(). Opening a company goes through openDatabase(), either by number or by an entry the
 * user chose. That finds the company's index in the application settings list and hands it to
 * openListEntry(), which opens the database, fetches the data, shows or creates an invoice and
 * records the company as the one opened last. Moving to another invoice or creating one saves the
 * edited invoice first, and stops if the save is refused. Which menus and actions are enabled
 * follows Registry::isConnected(), and is refreshed after every open attempt.
 */
#include "mainwindow.h"

#include "core/bankaccount.h"
#include "core/constants.h"
#include "core/payment.h"
#include "core/product.h"
#include "core/settings.h"
#include "db/companyentry.h"
#include "db/database.h"
#include "db/databaseerror.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "gui/main/interestonarrearstablemodel.h"
#include "gui/main/invoiceitemtablemodel.h"
#include "gui/main/invoicetablemodel.h"
#include "gui/main/mainmodel.h"
#include "gui/main/paymenttablemodel.h"
#include "gui/main/ui_mainwindow.h"
#include "gui/widgets/comboboxdelegate.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/widgets/dialogitemdelegate.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Settings group that holds the company list (array "settings") and the record of the company
// opened last.
const char databasesGroup[] = "databases";
// Opened by showHelp() with the version added as a query item, and shown as plain text when no
// browser opens it.
const char helpAddress[] = "https://www.norvela.fi/norvela/ohjeet/";

// The header's context menu then lists these actions, which show or hide its columns.
void addHeaderActions(QTableView *view, const QList<QAction *> &actions)
{
    view->horizontalHeader()->setContextMenuPolicy(Qt::ActionsContextMenu);
    view->horizontalHeader()->addActions(actions);
}

// Showing a column also sets it to the given width, whatever width it had before it was hidden.
void setColumnShown(QTableView *view, int column, bool shown, int width)
{
    view->setColumnHidden(column, !shown);
    if (shown)
        view->setColumnWidth(column, width);
}

} // namespace

// The model gets this window as its parent, so Qt deletes it with the window, while m_ui is owned
// through the unique_ptr.
MainWindow::MainWindow(Registry *registry, QWidget *parent)
    : QMainWindow(parent),
      m_ui(std::make_unique<Ui_MainWindow>()),
      m_registry(registry),
      m_mainModel(new MainModel(registry, this))
{
    // The icons live in a static library, which drops them unless something
    // refers to them.
    Q_INIT_RESOURCE(images);
    // The form's widgets exist only after this call, so setupUi() below must follow it.
    m_ui->setupUi(this);
    m_decimalFormat.setFractionDigits(Constants::totalAmountFractionDigits);
    m_decimalFormat.setMinFractionDigits(Constants::totalAmountMinFractionDigits);
    setupUi();
}

MainWindow::~MainWindow()
{
    // QWidget's destructor hides the docks after our members are gone; their
    // visibility signals must not reach slots that read the form.
    disconnect(m_ui->listDockWidget, nullptr, this, nullptr);
    disconnect(m_ui->paymentDockWidget, nullptr, this, nullptr);
}

MainModel *MainWindow::mainModel() const
{
    return m_mainModel;
}

// The order matters: views get their models before restoreColumnLayout(), and the toggle actions
// are checked from the restored columns before their toggled signals are connected further down,
// so checking them runs no slot.
void MainWindow::setupUi()
{
    Ui_MainWindow *ui = m_ui.get();
    // The form (mainwindow.ui) gives the number field every int and the
    // interest field every int of hundredths of a percent, as the database
    // and norvela-cli take them: a stored invoice shows as it is stored
    // instead of clamping into a different number or rate.
    updateWindowTitle();

    // From here on, the check marks follow the docks through the visibilityChanged slots connected
    // below.
    ui->actionShowInvoices->setChecked(ui->listDockWidget->isVisible());
    ui->actionShowPayments->setChecked(ui->paymentDockWidget->isVisible());

    // The view shows the proxy's order, while the model keeps its own row order, which is why
    // updateInvoiceSelection() maps rows through mapFromSource().
    ui->invoiceTableView->setModel(m_mainModel->invoiceProxyModel());
    // The list reads in ascending number order; opening scrolls to its end.
    ui->invoiceTableView->sortByColumn(0, Qt::AscendingOrder);

    // Both dates are set before the dateChanged connections exist, so neither date slot runs for
    // these initial values.
    ui->dateEdit->setDate(QDate::currentDate());
    ui->dueDateEdit->setDate(ui->dateEdit->date());

    ui->invoiceTableView->setMinimumWidth(380);
    addHeaderActions(ui->invoiceTableView,
                     {ui->actionToggleInvoiceDateColumn, ui->actionToggleInvoiceDueDateColumn});

    connect(m_mainModel->paymentTableModel(), &QAbstractItemModel::dataChanged, this,
            &MainWindow::paymentDataChanged);
    ui->paymentTableView->setModel(m_mainModel->paymentTableModel());
    // Column 1 is the payment's bank account, whose choices are the list built by comboBoxItems().
    ui->paymentTableView->setItemDelegateForColumn(1, new ComboBoxDelegate(this, this));

    InvoiceItemTableModel *items = m_mainModel->invoiceItemTableModel();
    connect(items, &QAbstractItemModel::dataChanged, this, &MainWindow::invoiceItemDataChanged);
    // Queued: the message box must come after the refused edit has ended.
    connect(items, &InvoiceItemTableModel::tooLargeAmountEntered, this, &MainWindow::tooLargeAmountEntered,
            Qt::QueuedConnection);
    ui->invoiceItemTableView->setModel(items);
    // Only typing or the edit key starts editing a cell; a double click does not.
    ui->invoiceItemTableView->setEditTriggers(QAbstractItemView::AnyKeyPressed
                                              | QAbstractItemView::EditKeyPressed);
    ui->invoiceItemTableView->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui->invoiceItemTableView->addActions({ui->actionAddRow, ui->actionRemoveRow, ui->actionMoveRowUp,
                                          ui->actionMoveRowDown, ui->actionCopy, ui->actionPaste});
    addHeaderActions(ui->invoiceItemTableView,
                     {ui->actionToggleDiscountColumn, ui->actionToggleDiscountedAmountColumn,
                      ui->actionToggleVatRateColumn});
    ui->invoiceItemTableView->setItemDelegateForColumn(0, new DialogItemDelegate(this));
    // This window's eventFilter sees the item table's events, as it does for the interest table
    // and the name field below.
    ui->invoiceItemTableView->installEventFilter(this);

    createWindowActions();

    ui->interestTableView->setModel(m_mainModel->interestTableModel());
    ui->interestTableView->installEventFilter(this);
    restoreColumnLayout();
    // These column numbers must match the ones in the toggle slots further down.
    ui->actionToggleInvoiceDateColumn->setChecked(!ui->invoiceTableView->isColumnHidden(2));
    ui->actionToggleInvoiceDueDateColumn->setChecked(!ui->invoiceTableView->isColumnHidden(3));
    ui->actionToggleDiscountColumn->setChecked(!ui->invoiceItemTableView->isColumnHidden(5));
    ui->actionToggleDiscountedAmountColumn->setChecked(!ui->invoiceItemTableView->isColumnHidden(6));
    ui->actionToggleVatRateColumn->setChecked(!ui->invoiceItemTableView->isColumnHidden(7));

    ui->interestTableView->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui->interestTableView->addActions({ui->actionCalculateInterest, ui->actionRemoveInterestRow,
                                       ui->actionClearInterestRows, ui->actionCreateInterestInvoice,
                                       ui->actionAddInterestRows});

    // The item index is the InvoiceType.
    ui->typeComboBox->addItems({tr("Lasku"), tr("Korkolasku"), tr("Hyvityslasku"), tr("Lähete")});
    ui->nameLineEdit->installEventFilter(this);
    ui->dateEdit->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    ui->dueDateEdit->calendarWidget()->setFirstDayOfWeek(Qt::Monday);

    connect(ui->actionVatIncluded, &QAction::triggered, this, &MainWindow::setVatIncluded);
    connect(ui->actionVatExcluded, &QAction::triggered, this, &MainWindow::setVatExcluded);
    // The VAT mode stays included until openListEntry() applies the company's own setting.
    updateVatIncluded(true);
    // Hidden until showInterestInvoiceDockWidget() tabs it with the payment dock.
    ui->interestInvoiceDockWidget->hide();

    // The menu item and the toolbar button share one slot.
    for (QAction *action : {ui->actionNewInvoice, ui->actionNewInvoiceButton})
        connect(action, &QAction::triggered, this, &MainWindow::createInvoice);
    for (QAction *action : {ui->actionEdit, ui->actionEditButton})
        connect(action, &QAction::toggled, this, &MainWindow::editButtonToggled);
    connect(ui->actionAddRow, &QAction::triggered, this, &MainWindow::addInvoiceItem);
    connect(ui->addRowPushButton, &QPushButton::clicked, this, &MainWindow::addInvoiceItem);
    connect(ui->dateEdit, &QDateEdit::dateChanged, this, &MainWindow::invoiceDateChanged);
    connect(ui->dueDateEdit, &QDateEdit::dateChanged, this, &MainWindow::dueDateChanged);
    connect(ui->deliveryDateLineEdit, &QLineEdit::editingFinished, this, &MainWindow::deliveryDateChanged);
    connect(ui->actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(ui->actionImportPayments, &QAction::triggered, this, &MainWindow::importPayments);
    connect(ui->actionSend, &QAction::triggered, this, &MainWindow::sendInvoice);
    connect(ui->actionExport, &QAction::triggered, this, &MainWindow::showExportDialog);
    connect(ui->actionInterestInvoice, &QAction::triggered, this, &MainWindow::showInterestInvoiceDockWidget);
    connect(ui->actionShowInvoices, &QAction::triggered, this, &MainWindow::showInvoiceListDockWidget);
    connect(ui->actionShowPayments, &QAction::triggered, this, &MainWindow::showPaymentDockWidget);
    connect(ui->actionContents, &QAction::triggered, this, &MainWindow::showHelp);
    connect(ui->actionCopyInvoiceM, &QAction::triggered, this, &MainWindow::openCopyDialog);
    connect(ui->actionKronelImport, &QAction::triggered, this, &MainWindow::importFromKronel);
    for (QAction *action : {ui->actionReferenceNumber, ui->actionReferenceNumberButton})
        connect(action, &QAction::triggered, this, &MainWindow::showReferenceNumberDialog);
    connect(ui->actionToggleDiscountColumn, &QAction::toggled, this,
            &MainWindow::toggleDiscountColumnVisibility);
    connect(ui->actionToggleDiscountedAmountColumn, &QAction::toggled, this,
            &MainWindow::toggleDiscountedAmountColumnVisibility);
    connect(ui->actionToggleVatRateColumn, &QAction::toggled, this, &MainWindow::toggleVatRateColumnVisibility);
    connect(ui->actionToggleInvoiceDateColumn, &QAction::toggled, this,
            &MainWindow::toggleInvoiceDateColumnVisibility);
    connect(ui->actionToggleInvoiceDueDateColumn, &QAction::toggled, this,
            &MainWindow::toggleInvoiceDueDateColumnVisibility);
    connect(ui->listDockWidget, &QDockWidget::visibilityChanged, this,
            &MainWindow::invoiceListDockWidgetVisibilityChanged);
    connect(ui->paymentDockWidget, &QDockWidget::visibilityChanged, this,
            &MainWindow::paymentDockWidgetVisibilityChanged);

    // The remaining groups of connections are made by these helpers, after the form and models are
    // in place.
    connectInvoiceCommands();
    connectRowCommands();
    connectPaymentCommands();
    connectPickers();
    connectSettingsCommands();
    connectCompanyCommands();

    // Before any company is open this disables the database commands; it runs again after every
    // open attempt.
    updateWidgetsEnabled();
}

void MainWindow::createWindowActions()
{
    // Reachable by their shortcuts only.
    const auto add = [this](const QString &text, const QKeySequence &shortcut) {
        auto *action = new QAction(text, this);
        action->setShortcut(shortcut);
        addAction(action);
        return action;
    };
    // These actions are not in updateWidgetsEnabled()'s list, so createInvoice() checks the
    // connection itself.
    connect(add(tr("Uusi lasku"), QKeySequence(Qt::CTRL + Qt::Key_N)), &QAction::triggered, this,
            &MainWindow::createInvoice);
    // The print shortcut is passed on to get the same connections as the other print commands.
    QAction *printInvoice = add(tr("Tulosta lasku"), QKeySequence(Qt::CTRL + Qt::Key_P));
    connectPrintingCommands(printInvoice);
    // The Alt+arrow shortcuts move the focus between the invoice list, the item table, the
    // payments and the name field.
    connect(add(QString(), QKeySequence(Qt::ALT + Qt::Key_Left)), &QAction::triggered, this,
            &MainWindow::navigateLeft);
    connect(add(QString(), QKeySequence(Qt::ALT + Qt::Key_Right)), &QAction::triggered, this,
            &MainWindow::navigateRight);
    connect(add(QString(), QKeySequence(Qt::ALT + Qt::Key_Up)), &QAction::triggered, this,
            &MainWindow::navigateUp);
    connect(add(QString(), QKeySequence(Qt::ALT + Qt::Key_Down)), &QAction::triggered, this,
            &MainWindow::navigateDown);
}

// The title is "seller - application" only while a company is connected and its settings name a
// seller; otherwise it is the application name alone.
void MainWindow::updateWindowTitle()
{
    const QString applicationName = QStringLiteral(NORVELA_APPLICATION_NAME);
    const Settings *settings = m_registry->settings();
    if (m_registry->isConnected() && settings && !settings->sellerName.isEmpty())
        setWindowTitle(tr("%1 - ").arg(settings->sellerName) + applicationName);
    else
        setWindowTitle(applicationName);
}

void MainWindow::updateWidgetsEnabled()
{
    Ui_MainWindow *ui = m_ui.get();
    const bool connected = m_registry->isConnected();
    for (QMenu *menu : {ui->menuMove, ui->menuQuickSearch, ui->menuReports, ui->menuTools})
        menu->setEnabled(connected);
    for (QAction *action :
         {ui->actionPreviousButton, ui->actionPrevious, ui->actionNextButton, ui->actionNext,
          ui->actionNewInvoiceButton, ui->actionNewInvoice, ui->actionCopyInvoice, ui->actionRemove,
          ui->actionPrintButton, ui->actionPrint, ui->actionSend, ui->actionExport, ui->actionEditButton,
          ui->actionEdit, ui->actionSearchButton, ui->actionSearch, ui->actionGeneralSettings, ui->actionCustomers,
          ui->actionProducts, ui->actionBankAccounts, ui->actionPrintSettings, ui->actionEmailSettings})
        action->setEnabled(connected);
    ui->addPaymentPushButton->setEnabled(connected);
    ui->removePaymentPushButton->setEnabled(connected);

    QSettings *settings = m_registry->appSettings();
    // Send is shown only when an e-mail program is set in the application settings, and its
    // enabled state follows the connection, as set above.
    ui->actionSend->setVisible(!settings->value(QStringLiteral("email/app")).toString().isEmpty());

    // Losing the company also locks the fields, while a connected window keeps its editable state
    // as it was.
    if (!connected)
        setFieldsEditable(false);
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}

// The empty first entry shifts the list by one, so entry i+1 is bank account i; for example, two
// accounts give the empty entry followed by their two short names.
QStringList MainWindow::comboBoxItems(const ComboBoxDelegate *, const QModelIndex &) const
{
    // The payment table's bank account: an empty entry means none.
    QStringList items{QString()};
    for (int i = 0; i < m_registry->bankAccountCount(); ++i)
        items << m_registry->bankAccount(i)->shortName;
    return items;
}

// The number waits in m_databaseNumber until the event loop runs the slot, after the caller has
// returned.
void MainWindow::openDatabaseLater(int number)
{
    m_databaseNumber = number;
    QTimer::singleShot(0, this, &MainWindow::openDatabaseSlot);
}

void MainWindow::openDatabaseSlot()
{
    openDatabase(m_databaseNumber);
}

// A number below 1 means the company opened last. An empty list first gets the default company; an
// unmatched number falls back to the first entry.
bool MainWindow::openDatabase(int number)
{
    QSettings *settings = m_registry->appSettings();
    // Both the group and the array are ended again before openListEntry(), which writes to the
    // same settings.
    settings->beginGroup(QLatin1String(databasesGroup));
    // The company opened last: its number, and its database, which finds it
    // among the entries that share the number.
    QVariantMap lastDatabase;
    if (number < 1) {
        number = CompanyEntry::lastOpenedNumber(settings);
        lastDatabase = CompanyEntry::lastOpenedDatabase(settings);
    }

    int index = 0;
    QVariantMap entry;
    QVector<int> entries = SettingsFileWrite::listIndexes(settings, QStringLiteral("settings"));
    if (entries.isEmpty()) {
        // The default entry, unless another program wrote its list since
        // this one read the file: then the list is as that program left it,
        // and its entry is found below like any other, under its own number.
        addDefaultDatabase(settings);
        entries = SettingsFileWrite::listIndexes(settings, QStringLiteral("settings"));
    }
    settings->beginReadArray(QStringLiteral("settings"));
    // The company opened last among the entries of its number; when none
    // names its database (an older version wrote "lastUsed" alone), the
    // first entry of the number.
    bool matched = false;
    // For example, number 3 with a last database named picks the entry of number 3 that names that
    // database; if no entry has number 3, the code falls back to the first entry.
    if (number >= 1) {
        const int found = CompanyEntry::findToOpen(settings, entries, number, lastDatabase, &entry);
        matched = found >= 0;
        if (matched)
            index = found;
    }
    if (!matched && !entries.isEmpty()) {
        // Falling back to the first entry: record that entry's own number,
        // so that the saved search and "lastUsed" name a database that exists.
        index = entries.first();
        settings->setArrayIndex(index);
        // A first entry without a number of 1 or more leaves number as it was.
        const int firstNumber = settings->value(QStringLiteral("number"), -1).toInt();
        if (firstNumber >= 1)
            number = firstNumber;
        entry = CompanyEntry::read(settings);
    }
    settings->endArray();
    settings->endGroup();
    // If the list is still empty, index 0 and an empty entry are passed on.
    return openListEntry(index, number, entry);
}

// Takes a company the user chose, as read earlier from the file.
bool MainWindow::openDatabase(const QVariantMap &entry)
{
    const int number = entry.value(QStringLiteral("number")).toInt();
    // As the file holds it now: another program may have written since the
    // company was chosen.
    QVariantMap held;
    // Gives the index the company has in the file now, and in held its entry as written there.
    const int index = CompanyEntry::findInFile(m_registry->appSettings(), number, entry, &held);
    if (index < 0) {
        // Another program removed the company, or gave it another number or
        // database, since it was chosen: nothing is opened, least of all
        // another company of its number, and the open one stays open.
        QMessageBox::warning(this, windowTitle(),
                             tr("Yritystä \"%1\" ei avattu, koska toinen ohjelma on poistanut sen yritysluettelosta "
                                "tai muuttanut sen numeroa tai tietokantaa.")
                                 .arg(entry.value(QStringLiteral("name")).toString()));
        updateWindowTitle();
        updateWidgetsEnabled();
        return false;
    }
    // Opens with the held entry rather than the chosen one, so fields that another program changed
    // in the file are used.
    return openListEntry(index, number, held);
}

// Opens the list entry at index and returns whether a company with a loaded invoice ended up open;
// every failure shows its own box and closes the database again.
bool MainWindow::openListEntry(int index, int number, const QVariantMap &entry)
{
    const QString databaseName = entry.value(QStringLiteral("databaseName")).toString();
    // The registry keeps these even when opening fails.
    m_registry->setDatabaseNumber(number);
    m_registry->setDatabaseEntry(entry);

    bool ok = true;
    // The result codes are those of MainModel::openDatabase(): 0 opened, -1 failed, -2 no
    // database, -3 no driver.
    int result = m_mainModel->openDatabase(index, false);
    // Closing the previous company emptied the interest rows, which were
    // its own.
    if (m_mainModel->interestTableModel()->rowCount() == 0) {
        m_ui->createInterestInvoicePushButton->setEnabled(false);
        m_ui->addInterestRowsPushButton->setEnabled(false);
    }
    // Only a missing database asks; Yes retries with creation, and No is treated as a failure
    // (-1), which leads to the error box and closing below.
    if (result == -2) {
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, windowTitle(), tr("Tietokantaa \"%1\" ei löytynyt. Haluatko luoda tietokannan?").arg(databaseName),
            QMessageBox::Yes | QMessageBox::No);
        result = answer == QMessageBox::Yes ? m_mainModel->openDatabase(index, true) : -1;
    }
    // Any failure, including a missing driver, closes the backend that the model leaves set.
    if (result < 0) {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Tietokantayhteyden avaaminen epäonnistui. %1"),
                                   m_mainModel->lastError());
        m_mainModel->closeDatabase();
        ok = false;
    } else if (!m_mainModel->fetchData()) {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Laskutustietojen hakeminen epäonnistui. %1"),
                                   m_mainModel->lastError());
        m_mainModel->closeDatabase();
        ok = false;
    } else {
        // A company file the user cannot write opens for reading only.
        if (m_registry->database()->isReadOnly())
            QMessageBox::information(this, windowTitle(), m_registry->database()->notice());
        scrollInvoiceListToBottom();
        updateVatIncluded(
            m_registry->settings()->property(QStringLiteral("settings/vatIncluded"), true).toBool());
        updateQuickSearchMenuItems(m_mainModel->currentQuickSearch());
        // An empty company gets a new invoice; otherwise the last row of the model's unsorted list
        // is opened, through the same save-first path as navigation.
        if (m_mainModel->invoiceCount() == 0) {
            ok = doCreateInvoice();
            if (ok)
                loadInvoice();
        } else {
            ok = goToInvoice(m_mainModel->invoiceCount() - 1);
        }
        // Selects the edited invoice's row in the sorted view, or nothing when it is not in the
        // list.
        updateInvoiceSelection();
        // Only a complete open is recorded as the company opened last; a failure while showing the
        // invoice closes the database again.
        if (ok) {
            // With the fields of the entry that name its database, so that
            // the next start finds this company also among others of its
            // number.
            SettingsFileWrite write(m_registry->appSettings());
            write.beginGroup(QLatin1String(databasesGroup));
            CompanyEntry::writeLastOpened(&write, number, entry);
            write.endGroup();
            write.write();
        } else {
            m_mainModel->closeDatabase();
        }
    }
    // Runs after every attempt, so a failed open leaves the title and commands in their
    // disconnected state.
    updateWindowTitle();
    updateWidgetsEnabled();
    return ok;
}

// The default company is number 1 with an empty name and a database file placed next to the
// settings file.
void MainWindow::addDefaultDatabase(QSettings *settings)
{
    const QString fileName = tr("laskutus") + QStringLiteral(".sqlite");
    const QString path = QFileInfo(settings->fileName()).absoluteDir().absoluteFilePath(fileName);
    // Written where the settings object stands: in the group of the
    // company list. A list that another program began meanwhile is left as
    // it is: the entry never lands over one of its companies.
    SettingsFileWrite write(settings);
    // editList passes the list as the file holds it now; returning it unchanged leaves another
    // program's list as it was.
    write.editList(QStringLiteral("settings"), [&path](const SettingsFileWrite::Entries &held) {
        if (!held.isEmpty())
            return held;
        SettingsFileWrite::Entry entry;
        entry.insert(QStringLiteral("number"), 1);
        entry.insert(QStringLiteral("name"), QString());
        entry.insert(QStringLiteral("filename"), path);
        return SettingsFileWrite::Entries{entry};
    });
    // A file that cannot be written keeps no entry for the next start, but
    // this run still opens the company.
    if (!write.write()) {
        settings->beginWriteArray(QStringLiteral("settings"), 1);
        settings->setArrayIndex(0);
        settings->setValue(QStringLiteral("number"), 1);
        settings->setValue(QStringLiteral("name"), QString());
        settings->setValue(QStringLiteral("filename"), path);
        settings->endArray();
    }
}

bool MainWindow::doCreateInvoice()
{
    // MainModel::createInvoice() returns a negative value on failure and the highest stored number
    // otherwise.
    if (m_mainModel->createInvoice() >= 0)
        return true;
    DatabaseErrorBox::critical(this, windowTitle(), tr("Uuden laskun luominen epäonnistui. %1"),
                               m_mainModel->lastError());
    return false;
}

// The index is a row of the model's unsorted list; on a load failure the form is left as it was
// and an error box shows.
bool MainWindow::showInvoice(int index)
{
    if (!m_mainModel->goToInvoice(index)) {
        DatabaseErrorBox::critical(this, windowTitle(), tr("Laskutustietojen hakeminen epäonnistui. %1"),
                                   m_mainModel->lastError());
        return false;
    }
    loadInvoice();
    return true;
}

// The save comes first, and if it is refused or fails, the edited invoice stays in the form.
bool MainWindow::goToInvoice(int index)
{
    if (!saveInvoice())
        return false;
    return showInvoice(index);
}

void MainWindow::createInvoice()
{
    // Also reached by its hidden shortcut, which no connection state
    // disables.
    if (!m_registry->isConnected())
        return;
    // The new invoice comes only after the old one is stored; a refused save keeps the old invoice
    // on screen.
    if (!saveInvoice() || !doCreateInvoice())
        return;
    loadInvoice();
    m_ui->nameLineEdit->setFocus(Qt::OtherFocusReason);
}

void MainWindow::showInformation(const QString &message)
{
    QMessageBox::information(this, windowTitle(), message);
}

// Returns whether the caller may go on closing. When the window is not closing, the plain error
// box shows and the result is false. While closing, the user answers Yes or No; for example, a
// message ending "failed." loses its full stop before the question is appended.
bool MainWindow::showErrorMessage(const QString &message, const QString &databaseErrorText)
{
    if (!m_closing) {
        DatabaseErrorBox::critical(this, windowTitle(), message, databaseErrorText);
        return false;
    }
    const DatabaseError error(databaseErrorText);
    QString text = message.arg(error.reason());
    // The question adds its own full stop.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    const QMessageBox::StandardButton answer =
        DatabaseErrorBox::show(this, QMessageBox::Critical, windowTitle(),
                               tr("%1. Haluatko sulkea ohjelman kuitenkin?").arg(text), error,
                               QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes;
}

// Appends an empty row and, if the settings name a default product (the key is -1 when unset) that
// the registry finds, fills the row from it.
void MainWindow::addInvoiceItem()
{
    InvoiceItemTableModel *items = m_mainModel->invoiceItemTableModel();
    const int row = items->rowCount();
    items->insertRow(row);
    bool found = false;
    const int productId = m_registry->settings()->property(QStringLiteral("settings/defaultProduct"), -1).toInt();
    const Product *product = m_registry->productById(productId, found);
    if (found && product)
        items->setProduct(row, product);

    QTableView *view = m_ui->invoiceItemTableView;
    view->scrollToBottom();
    // The current cell becomes column 0 of the new row, so typing starts editing it at once.
    view->selectionModel()->setCurrentIndex(items->index(row, 0), QItemSelectionModel::ClearAndSelect);
    view->setFocus(Qt::OtherFocusReason);
}

void MainWindow::tooLargeAmountEntered(int)
{
    showInformation(tr("Laskurivin määrä, à-hinta tai summa ei saa ylittää 999 999,99."));
}

// Does nothing when the edited invoice is not in the list (-1), and changes no selection when the
// proxy has no row for it.
void MainWindow::updateInvoiceSelection()
{
    const int index = m_mainModel->invoiceIndex();
    if (index < 0)
        return;
    QSortFilterProxyModel *proxy = m_mainModel->invoiceProxyModel();
    const QModelIndex proxyIndex = proxy->mapFromSource(m_mainModel->invoiceTableModel()->index(index, 0));
    if (proxyIndex.isValid())
        m_ui->invoiceTableView->selectRow(proxyIndex.row());
}

// The actions are in the order of the quick search types, so -1 unchecks them all.
void MainWindow::updateQuickSearchMenuItems(int index)
{
    Ui_MainWindow *ui = m_ui.get();
    const QList<QAction *> actions{ui->actionRecent, ui->actionDue, ui->actionOpen, ui->actionCurrentDate,
                                   ui->actionSelectedCustomer};
    for (int i = 0; i < actions.size(); ++i)
        actions.at(i)->setChecked(i == index);
}

// The dock's visibilityChanged signal then updates the action's check mark.
void MainWindow::showInvoiceListDockWidget()
{
    m_ui->listDockWidget->setVisible(!m_ui->listDockWidget->isVisible());
}

void MainWindow::showPaymentDockWidget()
{
    m_ui->paymentDockWidget->setVisible(!m_ui->paymentDockWidget->isVisible());
}

// Tabbed together with the payment dock, then raised so its tab is the one shown.
void MainWindow::showInterestInvoiceDockWidget()
{
    tabifyDockWidget(m_ui->paymentDockWidget, m_ui->interestInvoiceDockWidget);
    m_ui->interestInvoiceDockWidget->show();
    m_ui->interestInvoiceDockWidget->raise();
}

void MainWindow::invoiceListDockWidgetVisibilityChanged(bool visible)
{
    m_ui->actionShowInvoices->setChecked(visible);
}

void MainWindow::paymentDockWidgetVisibilityChanged(bool visible)
{
    m_ui->actionShowPayments->setChecked(visible);
}

// Columns 5, 6 and 7 of the item table and columns 2 and 3 of the invoice list are the same
// columns that setupUi() reads for the check marks.
void MainWindow::toggleDiscountColumnVisibility(bool checked)
{
    setColumnShown(m_ui->invoiceItemTableView, 5, checked, 100);
}

void MainWindow::toggleDiscountedAmountColumnVisibility(bool checked)
{
    setColumnShown(m_ui->invoiceItemTableView, 6, checked, 140);
}

void MainWindow::toggleVatRateColumnVisibility(bool checked)
{
    setColumnShown(m_ui->invoiceItemTableView, 7, checked, 100);
}

void MainWindow::toggleInvoiceDateColumnVisibility(bool checked)
{
    setColumnShown(m_ui->invoiceTableView, 2, checked, 100);
}

void MainWindow::toggleInvoiceDueDateColumnVisibility(bool checked)
{
    setColumnShown(m_ui->invoiceTableView, 3, checked, 100);
}

void MainWindow::scrollInvoiceListToBottom()
{
    m_ui->invoiceTableView->scrollToBottom();
}

// Alt+Left moves to the item table only from the invoice list or the payments; Alt+Right always
// goes to the invoice list.
void MainWindow::navigateLeft()
{
    if (m_ui->invoiceTableView->hasFocus() || m_ui->paymentTableView->hasFocus())
        m_ui->invoiceItemTableView->setFocus(Qt::OtherFocusReason);
}

void MainWindow::navigateRight()
{
    m_ui->invoiceTableView->setFocus(Qt::OtherFocusReason);
}

// Alt+Up goes from the payments to the invoice list and from anywhere else to the name field;
// Alt+Down goes from the list to the payments and from anywhere else to the item table.
void MainWindow::navigateUp()
{
    if (m_ui->paymentTableView->hasFocus())
        m_ui->invoiceTableView->setFocus(Qt::OtherFocusReason);
    else
        m_ui->nameLineEdit->setFocus(Qt::OtherFocusReason);
}

void MainWindow::navigateDown()
{
    if (m_ui->invoiceTableView->hasFocus())
        m_ui->paymentTableView->setFocus(Qt::OtherFocusReason);
    else
        m_ui->invoiceItemTableView->setFocus(Qt::OtherFocusReason);
}

// Adds the program version as the query item "v"; if no browser opens the page, the address is
// shown as text instead.
void MainWindow::showHelp()
{
    QUrl url{QString::fromLatin1(helpAddress)};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), QStringLiteral(NORVELA_VERSION));
    url.setQuery(query);
    if (!QDesktopServices::openUrl(url)) {
        QMessageBox::information(this, windowTitle(),
                                 tr("Web-sivun avaaminen epäonnistui. Katso ohjeet osoitteesta") + QLatin1Char(' ')
                                     + QLatin1String(helpAddress));
    }
}
