#ifndef NORVELA_COPYDIALOG_H
#define NORVELA_COPYDIALOG_H

#include <QDialog>
#include <QList>
#include <QSet>

#include <memory>
#include <vector>

class Invoice;
class QKeyEvent;
class QListWidgetItem;
class QTableWidget;
class Registry;
struct CustomerGroup;
class Ui_CopyDialog;

// Group invoicing: copies the invoice being edited to every customer moved
// into the selected table, all copies in one transaction, each with its own
// number, reference number, payment terms, due date and notice texts. Keeps
// named customer groups and the last run (for its undo) in the settings
// record in memory; the caller stores the record after the dialog closed.
class CopyDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CopyDialog(Registry *registry, QWidget *parent = nullptr);
    ~CopyDialog() override;

    void setSourceInvoice(Invoice *invoice);
    Invoice *sourceInvoice() const;

    void loadGroups();
    void saveGroups();
    void populateLists();
    void populateLists(const QSet<int> &selectedCustomerIds);

signals:
    // After each copy stored by a run.
    void copyProgress(int copied, int total);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void selectCustomers();
    void deselectCustomers();
    void addGroup();
    void replaceGroup();
    void renameGroup();
    void removeGroup();
    void createInvoices();
    void groupItemActivated(QListWidgetItem *item);
    void groupItemChanged(QListWidgetItem *item);
    void undoCopy();

private:
    void updateCount();
    void selectionsToGroup(CustomerGroup *group);
    void moveTableItems(QTableWidget *source, QTableWidget *destination);
    QListWidgetItem *addGroupItem(const QString &name, int index);
    // The group of the first selected entry, nullptr when none is selected.
    QListWidgetItem *selectedGroupItem() const;
    CustomerGroup *groupOfItem(QListWidgetItem *item) const;
    // Makes the copies inside the open transaction; false with *error set.
    bool copyToSelectedCustomers(QList<int> *invoiceIds, QList<int> *invoiceNumbers, QString *error);
    // Removes the invoices with their rows and payments inside one
    // transaction; false with *error set (rolled back).
    bool removeInvoices(const QList<int> &invoiceIds, QString *error);
    // Counts the invoices that have payments; -1 on failure.
    int countInvoicesWithPayments(const QList<int> &invoiceIds, QString *error);

    std::unique_ptr<Ui_CopyDialog> m_ui;
    Registry *m_registry;
    std::vector<std::unique_ptr<CustomerGroup>> m_groups;
    Invoice *m_sourceInvoice = nullptr;
};

#endif
