/*
 * Builds in code the widgets of a dialog. The dialog has a sorted list of customer groups with
 * new, replace and remove buttons; two customer tables with move buttons between them and a count
 * label; and an undo button beside OK and Cancel. setupUi creates each widget, stores it in a
 * member and lays it out, then calls retranslateUi to set the texts. retranslateUi writes through
 * those members, so it can run again only after setupUi. Of the buttons, only Cancel is wired
 * here.
 */
#include "ui_copydialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Outside any namespace, as the macro wants: the icons live in the main
// window's library, which drops them unless something refers to them.
static void initImageResources()
{
    // Runs first in setupUi, so the resource files exist before any icon() call.
    Q_INIT_RESOURCE(images);
}

namespace {

// Each widget gets an object name, so it can be found by name.
template<typename T>
T *createWidget(QWidget *parent, const char *name)
{
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QIcon icon(const char *file)
{
    // Paths point into the images resource prefix; a file that is not there gives a null icon.
    return QIcon(QStringLiteral(":/images/") + QLatin1String(file));
}

QTableWidget *createCustomerTable(QWidget *parent, const char *name)
{
    auto *table = createWidget<QTableWidget>(parent, name);
    // Header items are created here because retranslateUi writes their texts through
    // horizontalHeaderItem, which would otherwise have no item to return.
    table->setColumnCount(2);
    table->setHorizontalHeaderItem(0, new QTableWidgetItem);
    table->setHorizontalHeaderItem(1, new QTableWidgetItem);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(false);
    // Sorted only when the user clicks a header: rows that arrive are
    // appended, so the table shows them in the order they will be copied.
    QHeaderView *header = table->horizontalHeader();
    header->setSectionsClickable(true);
    // Clicking the column already sorted ascending sorts it descending; any other click sorts
    // ascending. The first click on a column sorts up, the second down.
    QObject::connect(header, &QHeaderView::sectionClicked, table, [table, header](int section) {
        const Qt::SortOrder order = header->isSortIndicatorShown() && header->sortIndicatorSection() == section
                                            && header->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        header->setSortIndicatorShown(true);
        header->setSortIndicator(section, order);
        table->sortItems(section, order);
    });
    // The last column takes whatever width remains.
    header->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    return table;
}

QToolButton *createMoveButton(QWidget *parent, const char *name, const char *iconFile)
{
    auto *button = createWidget<QToolButton>(parent, name);
    button->setIcon(icon(iconFile));
    button->setIconSize(QSize(22, 22));
    return button;
}

} // namespace

void Ui_CopyDialog::setupUi(QDialog *dialog)
{
    initImageResources();
    // A name the caller already set is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("CopyDialog"));
    dialog->resize(678, 500);
    auto *layout = new QVBoxLayout(dialog);

    groupsLabel = createWidget<QLabel>(dialog, "groupsLabel");
    layout->addWidget(groupsLabel);
    auto *groupRow = new QHBoxLayout;
    groupListWidget = createWidget<QListWidget>(dialog, "groupListWidget");
    // Icon mode with top-to-bottom flow and wrapping fills 200x30 cells downward, then starts the
    // next column. Adjust redoes the layout on resize.
    groupListWidget->setViewMode(QListView::IconMode);
    groupListWidget->setFlow(QListView::TopToBottom);
    groupListWidget->setWrapping(true);
    groupListWidget->setGridSize(QSize(200, 30));
    groupListWidget->setMovement(QListView::Static);
    groupListWidget->setResizeMode(QListView::Adjust);
    groupListWidget->setSortingEnabled(true);
    // Renaming starts only from the edit key, not from clicks. The list's own actions form its
    // right-click menu.
    groupListWidget->setEditTriggers(QAbstractItemView::EditKeyPressed);
    groupListWidget->setContextMenuPolicy(Qt::ActionsContextMenu);
    groupsLabel->setBuddy(groupListWidget);
    groupRow->addWidget(groupListWidget);
    auto *groupButtons = new QVBoxLayout;
    newPushButton = createWidget<QPushButton>(dialog, "newPushButton");
    newPushButton->setIcon(icon("document-new.svg"));
    replacePushButton = createWidget<QPushButton>(dialog, "replacePushButton");
    replacePushButton->setIcon(icon("document-edit.svg"));
    removePushButton = createWidget<QPushButton>(dialog, "removePushButton");
    removePushButton->setIcon(icon("edit-delete.svg"));
    for (QPushButton *button : {newPushButton, replacePushButton, removePushButton}) {
        // With autoDefault off, a focused button does not become the default, so Enter does not
        // trigger it.
        button->setAutoDefault(false);
        groupButtons->addWidget(button);
    }
    groupButtons->addStretch();
    groupRow->addLayout(groupButtons);
    layout->addLayout(groupRow);

    // The actions are created without being added to any widget here.
    actionNewGroup = new QAction(dialog);
    actionNewGroup->setObjectName(QStringLiteral("actionNewGroup"));
    actionReplaceGroup = new QAction(dialog);
    actionReplaceGroup->setObjectName(QStringLiteral("actionReplaceGroup"));
    actionRenameGroup = new QAction(dialog);
    actionRenameGroup->setObjectName(QStringLiteral("actionRenameGroup"));
    actionRemoveGroup = new QAction(dialog);
    actionRemoveGroup->setObjectName(QStringLiteral("actionRemoveGroup"));

    line = createWidget<QFrame>(dialog, "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto *customerRow = new QHBoxLayout;
    auto *availableColumn = new QVBoxLayout;
    availableLabel = createWidget<QLabel>(dialog, "availableLabel");
    availableTableWidget = createCustomerTable(dialog, "availableTableWidget");
    availableLabel->setBuddy(availableTableWidget);
    availableColumn->addWidget(availableLabel);
    availableColumn->addWidget(availableTableWidget);
    // Both customer columns have stretch 1, so they share the width equally. The row itself has
    // stretch 1 and takes the extra height.
    customerRow->addLayout(availableColumn, 1);

    auto *moveColumn = new QVBoxLayout;
    deselectToolButton = createMoveButton(dialog, "deselectToolButton", "go-previous.svg");
    selectToolButton = createMoveButton(dialog, "selectToolButton", "go-next.svg");
    moveColumn->addStretch();
    moveColumn->addWidget(deselectToolButton);
    moveColumn->addWidget(selectToolButton);
    moveColumn->addStretch();
    customerRow->addLayout(moveColumn);

    auto *selectedColumn = new QVBoxLayout;
    selectedLabel = createWidget<QLabel>(dialog, "selectedLabel");
    selectedTableWidget = createCustomerTable(dialog, "selectedTableWidget");
    selectedLabel->setBuddy(selectedTableWidget);
    countLabel = createWidget<QLabel>(dialog, "countLabel");
    selectedColumn->addWidget(selectedLabel);
    selectedColumn->addWidget(selectedTableWidget);
    selectedColumn->addWidget(countLabel);
    customerRow->addLayout(selectedColumn, 1);
    layout->addLayout(customerRow, 1);

    auto *buttonRow = new QHBoxLayout;
    undoPushButton = createWidget<QPushButton>(dialog, "undoPushButton");
    undoPushButton->setAutoDefault(false);
    buttonBox = createWidget<QDialogButtonBox>(dialog, "buttonBox");
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonRow->addWidget(undoPushButton);
    buttonRow->addWidget(buttonBox, 1);
    layout->addLayout(buttonRow);

    // Only Cancel is connected, to reject.
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    retranslateUi(dialog);
}

void Ui_CopyDialog::retranslateUi(QDialog *dialog)
{
    // Translates under the "CopyDialog" context.
    const auto tr = [](const char *text) { return QCoreApplication::translate("CopyDialog", text); };
    dialog->setWindowTitle(tr("Ryhmälaskutus"));
    groupsLabel->setText(tr("Asiakasr&yhmät"));
    newPushButton->setText(tr("&Uusi"));
    replacePushButton->setText(tr("Ko&rvaa"));
    removePushButton->setText(tr("&Poista"));
    actionNewGroup->setText(tr("Uusi"));
    actionReplaceGroup->setText(tr("Korvaa"));
    actionRenameGroup->setText(tr("Nimeä uudelleen"));
    actionRemoveGroup->setText(tr("Poista"));
    availableLabel->setText(tr("&Valittavissa olevat asiakkaat"));
    selectedLabel->setText(tr("Valitut asia&kkaat"));
    // Both tables get the same two header texts.
    for (QTableWidget *table : {availableTableWidget, selectedTableWidget}) {
        table->horizontalHeaderItem(0)->setText(tr("Nro"));
        table->horizontalHeaderItem(1)->setText(tr("Nimi"));
    }
    deselectToolButton->setText(tr("..."));
    selectToolButton->setText(tr("..."));
    undoPushButton->setText(tr("&Kumoa"));
}
