/*
 * Runs the product picker. A table model and a tree model over the same registry sit on two pages
 * of a stacked widget, and only the page shown counts for the search, the selection, the OK button
 * and the saved sort column. The constructor restores the page choice, the header layouts and the
 * sort column, turns on sorting in both views and fills both models; saveSettings writes them
 * back. Search text goes to the shown model's filter, whose best match becomes current and
 * selected, while Up and Down from the field are forwarded to the shown view.
 */
#include "gui/widgets/productdialog.h"

#include "core/product.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "gui/widgets/producttablemodel.h"
#include "gui/widgets/producttreeitemdelegate.h"
#include "gui/widgets/producttreemodel.h"
#include "gui/widgets/settingsdialoglauncher.h"
#include "gui/widgets/ui_productdialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

namespace {

// These must match the page order of the stacked widget in the form, because isTreeShown() reads
// the page index.
const int TablePage = 0;
const int TreePage = 1;

} // namespace

ProductDialog::ProductDialog(Registry *registry, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui_ProductDialog>())
    , m_registry(registry)
{
    // Both models are parented to the dialog, which deletes them.
    m_tableModel = new ProductTableModel(registry, this);
    m_treeModel = new ProductTreeModel(registry, this);
    m_ui->setupUi(this);

    QFont categoryFont = m_ui->treeView->font();
    categoryFont.setWeight(QFont::Bold);
    m_treeModel->setCategoryFont(categoryFont);
    // Row heights follow the tree's font: at a font height of 16 pixels, categories get 32 pixels
    // and products 24.
    const int fontHeight = QFontMetrics(m_ui->treeView->font()).height();
    m_treeModel->setCategoryRowHeight(int(fontHeight * 2.0));
    m_treeModel->setProductRowHeight(int(fontHeight * 1.5));

    bool grouped = false;
    int sortColumn = 0;
    // Without an app settings object the dialog opens as a flat table sorted by column 0, the
    // number.
    if (QSettings *settings = registry->appSettings()) {
        settings->beginGroup(QStringLiteral("productDialog"));
        grouped = settings->value(QStringLiteral("groupedByCategory"), false).toBool();
        m_ui->tableView->horizontalHeader()->restoreState(settings->value(QStringLiteral("tableViewState")).toByteArray());
        m_ui->treeView->header()->restoreState(settings->value(QStringLiteral("treeViewState")).toByteArray());
        // Only columns 0 and 1 are ever applied: a stored 5 becomes 1, while -2 or a missing value
        // becomes 0.
        sortColumn = settings->value(QStringLiteral("sort"), 0).toInt() >= 1 ? 1 : 0;
        settings->endGroup();
    }

    m_ui->treeViewCheckBox->setChecked(grouped);
    m_ui->stackedWidget->setCurrentIndex(grouped ? TreePage : TablePage);

    // With the indicator set first, enabling sorting asks the models for the
    // order they are to have, not for the header's default (descending).
    m_ui->tableView->setModel(m_tableModel);
    m_ui->tableView->horizontalHeader()->setSortIndicator(sortColumn, Qt::AscendingOrder);
    m_ui->tableView->setSortingEnabled(true);
    m_ui->tableView->sortByColumn(sortColumn, Qt::AscendingOrder);
    m_ui->treeView->setModel(m_treeModel);
    // The delegate is parented to the dialog, because a view does not take ownership of its
    // delegates.
    m_ui->treeView->setItemDelegateForColumn(0, new ProductTreeItemDelegate(this));
    m_ui->treeView->header()->setSortIndicator(sortColumn, Qt::AscendingOrder);
    m_ui->treeView->setSortingEnabled(true);
    m_ui->treeView->sortByColumn(sortColumn, Qt::AscendingOrder);

    // Lets eventFilter forward Up and Down from the search field.
    m_ui->searchLineEdit->installEventFilter(this);
    QPushButton *ok = m_ui->buttonBox->button(QDialogButtonBox::Ok);
    // OK stays disabled until the shown view has a selection; selectionChanged then enables it.
    ok->setEnabled(false);
    // Tab goes from the table to the search field and OK, then through the
    // tree, the edit button and the grouping box to Cancel. The box hands
    // its focus to OK, so it must come right before OK in the chain, never
    // between the grouping box and Cancel.
    QWidget::setTabOrder(ok, m_ui->treeView);
    QWidget::setTabOrder(m_ui->treeView, m_ui->editPushButton);
    QWidget::setTabOrder(m_ui->editPushButton, m_ui->treeViewCheckBox);
    // From the search field Tab goes to the button box, that is to its
    // first button: Qt takes no tab order step to the box itself.
    QWidget::setTabOrder(m_ui->searchLineEdit, ok);

    connect(m_ui->searchLineEdit, &QLineEdit::textEdited, this, &ProductDialog::searchPhraseEdited);
    // A double click accepts at once, with the clicked row as the selection.
    connect(m_ui->tableView, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    connect(m_ui->treeView, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    connect(m_ui->tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ProductDialog::selectionChanged);
    connect(m_ui->treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ProductDialog::selectionChanged);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->editPushButton, &QPushButton::clicked, this, &ProductDialog::editProducts);
    connect(m_ui->treeViewCheckBox, &QCheckBox::toggled, this, &ProductDialog::toggleTreeView);
    // A reset collapses a tree view, so the categories are expanded again after each reset of the
    // tree model.
    connect(m_treeModel, &QAbstractItemModel::modelReset, this, &ProductDialog::expandCategories);

    ok->setEnabled(false);
    // As the default button, OK takes Enter typed in the search field. Cancel loses auto-default
    // so that it never takes that role when it has the focus.
    ok->setDefault(true);
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    // The edit button works only through an installed launcher.
    m_ui->editPushButton->setEnabled(SettingsDialogLauncher::isInstalled());

    // Both models are filled now, so either page is ready when the check box is toggled.
    m_tableModel->update();
    m_treeModel->update();
}

ProductDialog::~ProductDialog() = default;

void ProductDialog::searchProduct(const QString &text)
{
    m_ui->searchLineEdit->setText(text);
    searchPhraseEdited(text);
}

int ProductDialog::selectedProductIndex() const
{
    // Only the first selected index is used; a row selection gives one index per column, all for
    // the same product.
    const QModelIndexList selected = visibleView()->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return -1;
    const Product *product = isTreeShown() ? m_treeModel->productAt(selected.first())
                                           : m_tableModel->productAt(selected.first());
    // The product's id is turned into its position in the registry's product list.
    return product ? m_registry->productIndexById(product->id) : -1;
}

void ProductDialog::saveSettings()
{
    QSettings *settings = m_registry->appSettings();
    if (!settings)
        return;
    SettingsFileWrite write(settings);
    write.beginGroup(QStringLiteral("productDialog"));
    write.setValue(QStringLiteral("groupedByCategory"), m_ui->treeViewCheckBox->isChecked());
    write.setValue(QStringLiteral("tableViewState"), m_ui->tableView->horizontalHeader()->saveState());
    write.setValue(QStringLiteral("treeViewState"), m_ui->treeView->header()->saveState());
    // Only the column of the shown model is kept. The order is not saved, and the constructor
    // always restores ascending order.
    write.setValue(QStringLiteral("sort"), isTreeShown() ? m_treeModel->sortColumn() : m_tableModel->sortColumn());
    write.endGroup();
    write.write();
}

bool ProductDialog::eventFilter(QObject *object, QEvent *event)
{
    if (object == m_ui->searchLineEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The key event itself is sent to the shown view, so the current row moves while the focus
        // stays in the field. All other keys reach the field.
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            QCoreApplication::sendEvent(visibleView(), event);
            return true;
        }
    }
    return QDialog::eventFilter(object, event);
}

void ProductDialog::searchPhraseEdited(const QString &phrase)
{
    QModelIndex best;
    // Only the shown model is filtered; the other keeps its old phrase until toggleTreeView
    // applies the field's text to it.
    if (isTreeShown()) {
        m_treeModel->setFilter(phrase);
        best = m_treeModel->bestMatch();
    } else {
        m_tableModel->setFilter(phrase);
        best = m_tableModel->bestMatch();
    }
    // With no best match, the selection is left as it is. In the table, an empty phrase makes the
    // first row the best match.
    if (!best.isValid())
        return;
    QAbstractItemView *view = visibleView();
    view->setCurrentIndex(best);
    // Rows selects every column of the best match, as a click on a row would.
    view->selectionModel()->select(best, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->scrollTo(best, QAbstractItemView::EnsureVisible);
}

void ProductDialog::setLineEditFocus()
{
    m_ui->searchLineEdit->setFocus();
    // end(false) puts the cursor after the text without selecting it. raise and activateWindow
    // bring the dialog to the front so that keys land in the field.
    m_ui->searchLineEdit->end(false);
    raise();
    activateWindow();
}

void ProductDialog::selectionChanged(const QItemSelection &selected)
{
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!selected.isEmpty());
}

void ProductDialog::editProducts()
{
    SettingsDialogLauncher::Request request;
    request.registry = m_registry;
    request.parent = this;
    request.tab = SettingsDialogLauncher::ProductsTab;
    const SettingsDialogLauncher::Result result = SettingsDialogLauncher::run(request);
    if (!result.accepted)
        return;

    // The search is cleared so that the edited product, which may be new, is in the unfiltered
    // list. If it still cannot be found, the selection is left alone.
    m_ui->searchLineEdit->clear();
    searchPhraseEdited(QString());
    if (isTreeShown()) {
        const QModelIndex index = m_treeModel->indexOfProduct(result.selectedId);
        if (!index.isValid())
            return;
        // The tree gets ClearAndSelect so that only the edited product's row stays selected. The
        // focus goes to the view.
        m_ui->treeView->selectionModel()->clearSelection();
        m_ui->treeView->setCurrentIndex(index);
        m_ui->treeView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect
                                                            | QItemSelectionModel::Rows);
        m_ui->treeView->setFocus();
    } else {
        const QModelIndex index = m_tableModel->indexOfProduct(result.selectedId);
        if (!index.isValid())
            return;
        m_ui->tableView->selectRow(index.row());
        m_ui->tableView->setFocus();
    }
}

void ProductDialog::toggleTreeView(bool grouped)
{
    m_ui->stackedWidget->setCurrentIndex(grouped ? TreePage : TablePage);
    // Applies the phrase to the newly shown model, since only the model shown earlier had received
    // it.
    searchPhraseEdited(m_ui->searchLineEdit->text());
}

void ProductDialog::expandCategories()
{
    // Only top-level rows, the categories, are expanded.
    const int count = m_treeModel->rowCount();
    for (int row = 0; row < count; ++row)
        m_ui->treeView->expand(m_treeModel->index(row, 0));
}

void ProductDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A long-lived picker learns of a launcher installed after it was made.
    m_ui->editPushButton->setEnabled(SettingsDialogLauncher::isInstalled());
    // A zero timer lets the show finish before the field takes the focus and the window is raised.
    QTimer::singleShot(0, this, &ProductDialog::setLineEditFocus);
}

void ProductDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Rebuilds the form's texts in the new language.
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}

bool ProductDialog::isTreeShown() const
{
    return m_ui->stackedWidget->currentIndex() == TreePage;
}

QAbstractItemView *ProductDialog::visibleView() const
{
    if (isTreeShown())
        return m_ui->treeView;
    return m_ui->tableView;
}
