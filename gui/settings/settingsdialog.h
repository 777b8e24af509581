#ifndef NORVELA_SETTINGSDIALOG_H
#define NORVELA_SETTINGSDIALOG_H

#include "gui/widgets/mailprograms.h"
#include "gui/widgets/settingsdialoglauncher.h"

#include <QByteArray>
#include <QDialog>
#include <QItemSelection>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class BankAccount;
class Customer;
class EditableBankAccountTableModel;
class EditableCustomerTableModel;
class EditableProductTableModel;
class NaturalSortFilterProxyModel;
class PrintModel;
class PrintPreviewDialog;
class Product;
class QAbstractItemModel;
class QAction;
class QComboBox;
class QMenu;
class QSortFilterProxyModel;
class QTableView;
class Query;
class Registry;
class Settings;
class SettingsFileWrite;
class SettingsSave;
class Ui_SettingsDialog;

// Everything of a company that is not an invoice, in one modal dialog: the
// seller's data and document defaults (the database's settings record),
// the customers, products and bank accounts (working copies, saved together
// on OK in one transaction), the printers, print form and invoice template,
// and the e-mail program with its texts.
//
// OK stores everything or nothing: when any part of the save fails, the
// transaction is rolled back, the working copies return to what they were
// before, and neither the settings record in memory nor the printer and
// e-mail choices of the settings file change; the dialog stays open with
// the user's edits. An e-mail choice of a company that is no longer in the
// company list is not stored; the rest is, and the user is told. The
// pickers open the dialog with only their tab enabled; OK then saves the
// master data alone.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // SettingsDialogTab.
    enum Tab { GeneralTab = 0, CustomersTab, ProductsTab, BankAccountsTab, PrintSettingsTab, EmailTab };

    explicit SettingsDialog(Registry *registry, QWidget *parent = nullptr);
    ~SettingsDialog() override;

    // Makes the tab current; every tab stays enabled.
    void setCurrentTab(int tab);
    // Enables that tab alone and makes it current; the customers and
    // products tabs give their add button the focus.
    void setEnabledTab(int tab);
    // Selects and centres a row of the customer working copy (the same as
    // the position in the registry's customer list).
    void setSelectedCustomer(int row);
    // The id of the customer or product row selected last; -1 when none.
    int selectedCustomer() const;
    int selectedProduct() const;

    // The pickers' way into this dialog (SettingsDialogLauncher).
    static SettingsDialogLauncher::Result runFromPicker(const SettingsDialogLauncher::Request &request);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    // With anything changed, asks first whether to discard it.
    void reject() override;
    void acceptChanges();
    void editTemplates();
    void loadLogo();
    void removeLogo();
    void invalidVatNumberEntered(const QString &text);
    void customerAlreadyExists(const QString &name);

    void addCustomer();
    void removeCustomer();
    void editCustomer();
    void checkVatNumber();
    void searchCustomers(const QString &phrase);
    void toggleColumn(int index);
    void moveCustomerColumnToLeft();
    void moveCustomerColumnToRight();
    void customerSelectionChanged(const QItemSelection &selected);
    void addProduct();
    void removeProduct();
    void toggleDefaultProduct();
    void searchProducts(const QString &phrase);
    void productSelectionChanged(const QItemSelection &selected);
    void addBankAccount();
    void removeBankAccount();
    void moveBankAccountUp();
    void moveBankAccountDown();
    void toggleDefaultBankAccount();
    void updateProductForInterestOnArrears();

    void showCustomerTableOptions();
    void customerContextMenuRequested(const QPoint &position);
    void productContextMenuRequested(const QPoint &position);
    void bankAccountContextMenuRequested(const QPoint &position);
    void printCustomerList();
    void printProductList();

    void emailAppChanged(int index);
    void showEmailAppFileDialog();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    // Reading and writing customer and product files
    // (settingsdialogtransfer.cpp).
    void importCustomers();
    void importProducts();
    void exportCustomers();
    void exportProducts();

private:
    // The dialog's choices kept in the settings file: as shown, and as OK
    // stores them.
    struct FileSettings
    {
        QString invoicePrinter;
        QString copiesPrinter;
        QString reportsPrinter;
        EmailSettingsItem email;

        // Whether the user's choices are the same (the company number aside).
        bool sameChoices(const FileSettings &other) const;
    };
    // A value a save wrote into the settings file, and what it replaced.
    struct FileWriteValue
    {
        QString key;
        QVariant written;
        // Invalid when the file held no such key.
        QVariant before;
    };
    // What a save wrote into the settings file and what that replaced, so
    // that a save whose commit fails takes back exactly that.
    struct FileWrite
    {
        // Keyed relative to the group or the list entry.
        QVector<FileWriteValue> printers;
        // The plain e-mail keys, written together: one company's choice.
        QVector<FileWriteValue> email;
        // Fields of this company's entry of "email/databases", as the last
        // edit of the list decided; made when the file had no entry for the
        // company.
        QVector<FileWriteValue> entry;
        bool entryMade = false;
        // The company's whole entry as that edit decided it.
        QVariantMap ownEntry;
        // No entry of the company list holds the company's number: the
        // e-mail choice was not stored, neither its entry nor the plain
        // keys.
        bool emailUnlisted = false;
    };

    void setupUi();
    void restoreLayout();
    void saveLayout();
    void loadSettings();
    void loadLanguage();
    void loadEmailSettings();
    void loadLogoPixmap();
    bool saveChanges();
    // What the user changed on the general, print and e-mail tabs into the
    // database through save; the result of the database write.
    bool saveSettings(Query *query, SettingsSave *save);
    // The printer and e-mail choices that the user changed in the dialog,
    // into the settings file; what the write does is recorded in written
    // (which must outlive the write).
    void writeFileSettings(SettingsFileWrite *write, FileWrite *written) const;
    void writeEmailSettings(SettingsFileWrite *write, FileWrite *written) const;
    // Why the settings file could not be written.
    QString fileWriteError(const SettingsFileWrite &write) const;
    // Takes back what a save wrote into the settings file, where the file
    // still holds it.
    void restoreFileSettings(const FileWrite &written);
    void showSaveError(const QString &message, const QString &error);
    // Runs the print script editor on the current template; true when it
    // stored its scripts (settingsdialogtemplates.cpp).
    bool runScriptEditor();

    void loadPrinters();
    QString printerSelection(const QComboBox *combo) const;
    void loadPrintScripts();
    void loadScriptSelection(const QString &key, QComboBox *combo);
    void saveScriptSelection(Settings *settings, const QString &key, const QComboBox *combo) const;
    // The general, print and e-mail tabs as OK would store them.
    void editedSettings(Settings *edited, FileSettings *file) const;

    bool moveToNextCell(QTableView *view, QAbstractItemModel *model);
    bool moveToNextRow(QTableView *view, bool up);
    void moveBankAccount(int offset);
    void moveCustomerColumn(int offset);
    // Stores the text of the view's open editor, if any, in the model.
    // Where a table command edits a new row.
    void editCell(QTableView *view, const QModelIndex &index);
    // The source row of the first selected cell of a view; -1 when none.
    int firstSelectedCustomerRow() const;
    void execMenu(QMenu *menu, const QPoint &globalPosition);
    // A list report of a working copy in a preview on the reports printer;
    // the model is made as a child of the preview.
    void printList(const std::function<PrintModel *(PrintPreviewDialog *preview)> &makeModel);

    // The default ids to store: a new row chosen as the default gives its
    // id once the save has stored it, -1 before.
    int defaultProductId() const;
    int defaultBankAccountId() const;
    bool isDefaultProductRow(int row) const;
    bool isDefaultBankAccountRow(int row) const;
    // Whether anything would be stored by OK.
    bool hasChanges() const;

    std::unique_ptr<Ui_SettingsDialog> ui;
    Registry *m_registry;
    EditableProductTableModel *m_productModel;
    NaturalSortFilterProxyModel *m_productProxy;
    EditableCustomerTableModel *m_customerModel;
    QSortFilterProxyModel *m_customerProxy;
    EditableBankAccountTableModel *m_bankAccountModel;
    QList<QAction *> m_customerColumnActions;
    QByteArray m_logo;
    QList<int> m_printScriptIds;
    Customer *m_lastSelectedCustomer = nullptr;
    Product *m_lastSelectedProduct = nullptr;
    int m_defaultProductId = -1;
    int m_defaultBankAccountId = -1;
    // A row added in this dialog and chosen as the default (column 0 of the
    // working copy); invalid when none, and once the row is removed.
    QPersistentModelIndex m_newDefaultProduct;
    QPersistentModelIndex m_newDefaultBankAccount;
    int m_headerMenuColumn = -1;

    // The language as loaded: saved back unchanged unless the user picks
    // another one.
    QString m_loadedLanguageText;
    QString m_loadedLanguageCode;
    // The file's part of a save, between saveSettings() and the commit.
    std::unique_ptr<FileSettings> m_savedFileSettings;
    // The registry's record that the form shows.
    std::unique_ptr<Settings> m_readSettings;
    // The general, print and e-mail tabs as loaded, for hasChanges() and
    // for telling what the user changed.
    std::unique_ptr<Settings> m_loadedSettings;
    std::unique_ptr<FileSettings> m_loadedFileSettings;
};

#endif
