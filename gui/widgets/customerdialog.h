#ifndef NORVELA_CUSTOMERDIALOG_H
#define NORVELA_CUSTOMERDIALOG_H

#include <QDialog>
#include <QItemSelection>

#include <memory>

class CustomerTableModel;
class QSortFilterProxyModel;
class Registry;
class Ui_CustomerDialog;

// The modal picker of one customer for an invoice, a search or a time entry.
// The list narrows while the user types the number or the name into the
// search field; Up and Down move through the list while the field keeps the
// focus. The caller reads selectedCustomerId() after exec() returned
// Accepted.
class CustomerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CustomerDialog(Registry *registry, QWidget *parent = nullptr);
    ~CustomerDialog() override;

    // Puts the text into the search field and applies it as if typed.
    void searchCustomer(const QString &text);
    // The search field's whole text is selected when the dialog is shown,
    // so that typing replaces it.
    void selectSearchPhrase();
    // The id of the customer of the selected row; -1 when none is selected.
    int selectedCustomerId() const;
    // Rebuilds the list from the registry's current customers.
    void refreshModel();

    bool eventFilter(QObject *object, QEvent *event) override;

public slots:
    void searchPhraseEdited(const QString &phrase);
    void setLineEditFocus();
    void selectionChanged(const QItemSelection &selected);
    // Opens the settings dialog on its customers tab (through the installed
    // SettingsDialogLauncher) and selects the customer edited there.
    void editCustomers();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateOkButton();

    std::unique_ptr<Ui_CustomerDialog> m_ui;
    Registry *m_registry;
    CustomerTableModel *m_model;
    QSortFilterProxyModel *m_proxy;
    bool m_selectSearchPhrase = false;
};

#endif
