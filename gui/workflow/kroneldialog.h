#ifndef NORVELA_KRONELDIALOG_H
#define NORVELA_KRONELDIALOG_H

#include "gui/widgets/comboboxdelegatemodel.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

class CustomerDialog;
class KronelTableModel;
class ProductDialog;
class QSortFilterProxyModel;
class Registry;

namespace Ui {
class KronelDialog;
}

// Turns the time entries of a folder of Kronel export files into invoices:
// the user checks the entries to invoice, maps Kronel customers and work
// types to customers and products (with the pickers, or by number in the
// cells), chooses a detail mode per Kronel customer, and OK creates one
// invoice per Kronel customer in one transaction. The window, the table
// header, the row text and the folder are kept in the settings group
// "kronelDialog"; the mappings go into the settings record in memory,
// which the caller stores after the dialog has closed.
class KronelDialog : public QDialog, public ComboBoxDelegateModel
{
    Q_OBJECT

public:
    KronelDialog(Registry *registry, QWidget *parent = nullptr);
    ~KronelDialog() override;

    QStringList comboBoxItems(const ComboBoxDelegate *delegate, const QModelIndex &index) const override;
    void saveSettings();
    KronelTableModel *model() const;

    bool eventFilter(QObject *object, QEvent *event) override;

public slots:
    // Cancel, Escape and the window's close button all keep the settings
    // and the mappings.
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void openDirectoryDialog();
    void readFiles();
    void checkEntries();
    void uncheckEntries();
    void checkAllEntries();
    void uncheckAllEntries();
    void createInvoices();
    void saveSettingsAndClose();
    void updateStatus();
    void customerDialogRequested(const QString &phrase);
    void productDialogRequested(const QString &phrase);

private:
    // The model rows of the selected cells, each once.
    QList<int> selectedRows() const;
    void checkSelectedEntries(bool checked);
    // The model row of the table's current cell; -1 when there is none.
    int currentRow() const;

    std::unique_ptr<Ui::KronelDialog> m_ui;
    Registry *m_registry;
    KronelTableModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QPointer<CustomerDialog> m_customerDialog;
    QPointer<ProductDialog> m_productDialog;
    QString m_lastDirectory;
    // The column widths come from the stored header or the first entries.
    bool m_columnsSized = false;
};

#endif
