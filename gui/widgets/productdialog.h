#ifndef NORVELA_PRODUCTDIALOG_H
#define NORVELA_PRODUCTDIALOG_H

#include <QDialog>
#include <QItemSelection>

#include <memory>

class ProductTableModel;
class ProductTreeModel;
class QAbstractItemView;
class Registry;
class Ui_ProductDialog;

// The modal picker of one product for an invoice row or a time entry, as a
// flat table or as a tree grouped by category. Typing into the search field
// narrows the list and selects the best match at once; Up and Down move
// through the list while the field keeps the focus. The view, the column
// layouts and the sort column live in the settings group "productDialog"
// (written by saveSettings()). The caller reads selectedProductIndex() after
// exec() returned Accepted; one instance may serve many uses.
class ProductDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProductDialog(Registry *registry, QWidget *parent = nullptr);
    ~ProductDialog() override;

    // Puts the text into the search field and applies it as if typed.
    void searchProduct(const QString &text);
    // The position in the registry's product list of the product selected
    // in the visible view; -1 when none or a category row is selected.
    int selectedProductIndex() const;
    void saveSettings();

    bool eventFilter(QObject *object, QEvent *event) override;

public slots:
    void searchPhraseEdited(const QString &phrase);
    void setLineEditFocus();
    void selectionChanged(const QItemSelection &selected);
    // Opens the settings dialog on its products tab (through the installed
    // SettingsDialogLauncher) and selects the product edited there.
    void editProducts();
    void toggleTreeView(bool grouped);
    void expandCategories();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool isTreeShown() const;
    QAbstractItemView *visibleView() const;

    std::unique_ptr<Ui_ProductDialog> m_ui;
    Registry *m_registry;
    ProductTableModel *m_tableModel;
    ProductTreeModel *m_treeModel;
};

#endif
