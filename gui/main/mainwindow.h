#ifndef NORVELA_MAINWINDOW_H
#define NORVELA_MAINWINDOW_H

#include "core/dateformat.h"
#include "core/decimalformat.h"
#include "gui/widgets/comboboxdelegatemodel.h"

#include <QDate>
#include <QMainWindow>
#include <QVariantMap>

#include <memory>

class Customer;
class MainModel;
class Product;
class ProductDialog;
class QKeyEvent;
class QModelIndex;
class QSettings;
class Registry;
class SettingsFileWrite;
class Ui_MainWindow;

// The one top-level window of norvela: the invoice form in the middle, the
// invoice list, payments and interest calculation in docks, and every
// command in menus, the toolbar and hidden shortcuts. Owns the MainModel.
// Its code lives by job in mainwindow*.cpp; the invoice form's filling,
// edits and storing (saveInvoice, loadInvoice...) in mainwindowform.cpp.
class MainWindow : public QMainWindow, public ComboBoxDelegateModel
{
    Q_OBJECT

public:
    MainWindow(Registry *registry, QWidget *parent = nullptr);
    ~MainWindow() override;

    MainModel *mainModel() const;

    void updateWindowTitle();
    void updateWidgetsEnabled();

    // Queues opening company database number (-1: the one used last) for
    // when the event loop runs and the window can parent its messages.
    void openDatabaseLater(int number);
    // True when a database is open and an invoice is in the form. The
    // first entry of the number is opened; without a number, the company
    // opened last.
    bool openDatabase(int number);
    // Opens the company of an entry of the company list (keys relative to
    // the entry): the entry of its number that names its database, whatever
    // other entry shares the number. False, after telling the user, when the
    // list holds no such entry any more: the company open before stays open.
    bool openDatabase(const QVariantMap &entry);
    // Writes the default SQLite entry into the settings file at once; the
    // group "databases" is open.
    void addDefaultDatabase(QSettings *settings);

    QStringList comboBoxItems(const ComboBoxDelegate *delegate, const QModelIndex &index) const override;

    // The gate of every command that leaves, stores, prints or hands on the
    // current invoice: checks the form and stores the invoice. True when it
    // was stored or there was nothing to store; false when a check refused
    // it or the database failed (the user has been told).
    bool saveInvoice();
    // A failed database operation: false, unless the window is closing and
    // the user chose to close without saving. message has %1 for the
    // Finnish reason of the error text (DatabaseError).
    bool showErrorMessage(const QString &message, const QString &databaseErrorText);
    // No invoice, or a new one that nobody has touched.
    bool isInvoiceEmpty() const;
    // Switching edit mode off saves first; false when that was refused.
    bool toggleEditMode(bool on);
    // Fills the whole form from the current invoice.
    void loadInvoice();
    // Loads the invoice of a row of the (unsorted) invoice list, after
    // storing the current one.
    bool goToInvoice(int index);

    // The distinct rows of the selected cells of the rows table, ascending.
    QList<int> selectedInvoiceItems() const;
    // The customer picker searching text; accepting it sets the buyer.
    void openCustomerDialog(const QString &text, bool selectPhrase);
    // The product of the settings' interest row; found tells whether it is.
    const Product *findProductForInterestOnArrears(bool &found);
    // One invoice row per interest row, billed with product.
    void doAddInterestRows(const Product *product);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void openDatabaseSlot();
    void createInvoice();
    void editButtonToggled(bool checked);
    // The buyer chosen in the customer picker; -1 clears it.
    void setCustomer(int customerId);
    void addInvoiceItem();
    void invoiceDateChanged();
    void dueDateChanged();
    void deliveryDateChanged();
    void tooLargeAmountEntered(int row);
    void invoiceItemDataChanged();
    void paymentDataChanged();
    void setVatIncluded();
    void setVatExcluded();
    void showInvoiceListDockWidget();
    void showPaymentDockWidget();
    void showInterestInvoiceDockWidget();
    void invoiceListDockWidgetVisibilityChanged(bool visible);
    void paymentDockWidgetVisibilityChanged(bool visible);
    void toggleDiscountColumnVisibility(bool checked);
    void toggleDiscountedAmountColumnVisibility(bool checked);
    void toggleVatRateColumnVisibility(bool checked);
    void toggleInvoiceDateColumnVisibility(bool checked);
    void toggleInvoiceDueDateColumnVisibility(bool checked);
    void scrollInvoiceListToBottom();
    void navigateLeft();
    void navigateRight();
    void navigateUp();
    void navigateDown();
    void showHelp();
    // The company list and the about box (mainwindowcompanies.cpp).
    void showDatabaseDialog();
    void showAboutDialog();
    // Group invoicing and the reference number dialog
    // (mainwindowgroupinvoicing.cpp).
    void openCopyDialog();
    void showReferenceNumberDialog();
    // Reference payments of a bank file into the database.
    void importPayments();
    // E-mailing the invoice and exporting invoices to files
    // (mainwindowexport.cpp).
    void sendInvoice();
    void showExportDialog();
    // The settings dialog on one of its tabs (mainwindowsettings.cpp).
    void openSettingsDialog(int tab);
    void showGeneralSettings();
    void showCustomers();
    void showProducts();
    void showBankAccounts();
    void showPrintSettings();
    void showEmailSettings();
    // Kronel time entries into invoices (mainwindowkronel.cpp).
    void importFromKronel();

    // Printing and searching (mainwindowprinting.cpp).
    void printInvoice();
    void printInvoiceM();
    void printReminder();
    void printReminderM();
    void printReceipt();
    void printReceiptM();
    void printInvoiceList();
    void printPayments();
    void showSearchDialog();
    void showSearchResults();

    void copyInvoice();
    void removeInvoice();
    void invoiceActivated(const QModelIndex &index);
    void goToPreviousInvoice();
    void goToNextInvoice();
    void goToFirstInvoice();
    void goToLastInvoice();
    void refreshData();
    void quickSearch(int index);

    void removeInvoiceItems();
    void moveRowUp();
    void moveRowDown();
    void copyInvoiceItems();
    void pasteInvoiceItems();
    // The product picker for the selected row, searching phrase.
    void dialogRequested(const QString &phrase = QString());
    void invoiceItemDoubleClicked(const QModelIndex &index);
    void showCustomerDialog();

    void addPayment();
    void removePayment();
    void calculateInterestOnArrears();
    void removeInterestRow();
    void clearInterestRows();
    void createInterestInvoice();
    void addInterestRows();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();
    void createWindowActions();
    // Opens the entry of the company list at the array index as company
    // number; entry holds its fields. The rest of openDatabase(): the
    // registry's number, the opening, its messages and "lastUsed".
    bool openListEntry(int index, int number, const QVariantMap &entry);

    bool doCreateInvoice();
    // goToInvoice without storing the current invoice first.
    bool showInvoice(int index);
    void loadCustomer(const Customer *customer);
    void setFieldsEditable(bool editable);
    void updateAmountLabels();
    void updatePosition();
    void updateInvoiceDate();
    void updateInvoiceSelection();
    void updateVatIncluded(bool included);
    void showInformation(const QString &message);
    void updateQuickSearchMenuItems(int index);
    void connectPrintingCommands(QAction *hiddenPrintInvoice);
    // Prints the current invoice, or those of the list's search, as their
    // own type (-1), as payment reminders (3) or as receipts (4).
    void printInvoices(bool multiple, int printType);
    void printInvoiceWithoutPreview();
    // After a dialog that keeps its settings in the settings record:
    // stores the record and, when the dialog made invoices, reloads the list.
    void storeSettingsAfterDialog(bool reloadList);

    // Connections of the commands that replace the current invoice, of the
    // rows, the payments and the interest rows, and of the two pickers.
    void connectInvoiceCommands();
    void connectRowCommands();
    void connectPaymentCommands();
    void connectPickers();
    void connectSettingsCommands();
    void connectCompanyCommands();
    void moveRow(int offset);
    // The rows table's Return, Delete and product keys; true when consumed.
    bool invoiceItemKeyPressed(QKeyEvent *event);
    // Column widths and hidden columns of the four tables, group "mainWindow";
    // saving adds them to a write of the settings file made at its top level.
    void restoreColumnLayout();
    void saveColumnLayout(SettingsFileWrite *write);
    void saveProductDialogSettings();
    // Another window of this program may store into the invoice in the
    // form (payments, an undone group invoicing...). The first gives what
    // is stored of it before that window opens (empty for an invoice that
    // is not stored); the second brings the form in step with what is
    // stored afterwards, asking before it drops an edit not yet saved.
    QString storedInvoiceState();
    void followStoredInvoice(const QString &before);
    // Whether the form holds anything the last save did not store.
    bool hasUnsavedEdits(const QString &storedState) const;
    // The stored invoice changed under an edit not yet saved: true when the
    // user chose to load the stored one.
    bool askToLoadStoredInvoice();
    // A save refused because another program changed the stored invoice:
    // the form follows what is stored, or, when the user keeps the edits,
    // they are stored over it (*stored). The result is saveInvoice's.
    bool saveOverChangedInvoice(bool *stored);
    // What the form showed after the last load or save, so that a save
    // writes back only the fields the user changed: a field that cannot
    // show the stored value (a date that is not valid, a type out of
    // range) must not overwrite it unasked.
    void rememberForm();

    std::unique_ptr<Ui_MainWindow> m_ui;
    Registry *m_registry;
    MainModel *m_mainModel;
    // Totals: two decimals, always shown.
    DecimalFormat m_decimalFormat;
    DateFormat m_dateFormat;
    // The number handed to openDatabaseLater until the queued opening runs.
    int m_databaseNumber = 0;
    // Set while the window saves the invoice before it closes.
    bool m_closing = false;
    // Made on first use and kept, so that its search and view carry over.
    ProductDialog *m_productDialog = nullptr;
    struct FormValues
    {
        QDate date;
        int type = 0;
        QString paymentTerms;
        QString delivery;
        QString deliveryDate;
        QString buyerRef;
        QString sellerRef;
        double interestPercent = 0.0;
        QDate dueDate;
    };
    FormValues m_loadedForm;
};

#endif
