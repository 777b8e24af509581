/*
 * Builds the product picker's widgets in code. The search row sits above a stacked widget with a
 * sortable table on page 0 and an animated sortable tree on page 1. Below it is the bottom row
 * with the edit button, the grouping check box and OK and Cancel. setupUi() fixes the tab order,
 * connects only Cancel, starts on the tree page and wires slots named after the object names.
 * retranslateUi() only sets the texts.
 */
#include "gui/widgets/ui_productdialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

void Ui_ProductDialog::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ProductDialog"));
    dialog->resize(549, 390);

    verticalLayout_3 = new QVBoxLayout(dialog);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    searchLabel = new QLabel(dialog);
    searchLabel->setObjectName(QStringLiteral("searchLabel"));
    horizontalLayout->addWidget(searchLabel);
    searchLineEdit = new QLineEdit(dialog);
    searchLineEdit->setObjectName(QStringLiteral("searchLineEdit"));
    horizontalLayout->addWidget(searchLineEdit);
    verticalLayout_3->addLayout(horizontalLayout);

    stackedWidget = new QStackedWidget(dialog);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    // The pages are created without a parent, and addWidget() on the stacked widget takes them
    // over.
    page = new QWidget();
    page->setObjectName(QStringLiteral("page"));
    verticalLayout = new QVBoxLayout(page);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Zero margins let each view fill its page, so both views line up with the search and bottom
    // rows.
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    tableView = new QTableView(page);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setShowGrid(false);
    tableView->setSortingEnabled(true);
    tableView->horizontalHeader()->setDefaultSectionSize(60);
    tableView->horizontalHeader()->setStretchLastSection(true);
    tableView->verticalHeader()->setVisible(false);
    verticalLayout->addWidget(tableView);
    stackedWidget->addWidget(page);

    page_2 = new QWidget();
    page_2->setObjectName(QStringLiteral("page_2"));
    verticalLayout_2 = new QVBoxLayout(page_2);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    treeView = new QTreeView(page_2);
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setSortingEnabled(true);
    treeView->setAnimated(true);
    // Tree columns start 80 pixels wide, where the table's start at 60.
    treeView->header()->setDefaultSectionSize(80);
    verticalLayout_2->addWidget(treeView);
    stackedWidget->addWidget(page_2);

    verticalLayout_3->addWidget(stackedWidget);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    editPushButton = new QPushButton(dialog);
    editPushButton->setObjectName(QStringLiteral("editPushButton"));
    horizontalLayout_2->addWidget(editPushButton);
    treeViewCheckBox = new QCheckBox(dialog);
    treeViewCheckBox->setObjectName(QStringLiteral("treeViewCheckBox"));
    horizontalLayout_2->addWidget(treeViewCheckBox);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    horizontalLayout_2->addWidget(buttonBox);
    verticalLayout_3->addLayout(horizontalLayout_2);

    searchLabel->setBuddy(searchLineEdit);
    // Tab moves from the table to the search field, and from there to OK.
    QWidget::setTabOrder(tableView, searchLineEdit);
    // Qt ignores a tab order step to a widget that takes no focus itself,
    // as the button box; the step goes to its first button.
    QWidget::setTabOrder(searchLineEdit, buttonBox->button(QDialogButtonBox::Ok));

    retranslateUi(dialog);

    // Only Cancel is connected here; OK's accepted signal reaches no slot in this code.
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Page 1, the tree, is shown until the dialog switches pages.
    stackedWidget->setCurrentIndex(1);
    // Connects any dialog slots named on_<objectName>_<signal>(). The object names set above are
    // therefore part of that wiring, and renaming a widget drops its connection silently.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_ProductDialog::retranslateUi(QDialog *dialog)
{
    // Each text is looked up in the "ProductDialog" translation context, and an ampersand marks
    // the mnemonic letter.
    dialog->setWindowTitle(QCoreApplication::translate("ProductDialog", "Tuotteen valinta"));
    searchLabel->setText(QCoreApplication::translate("ProductDialog", "&Haku:"));
    editPushButton->setText(QCoreApplication::translate("ProductDialog", "&Muokkaa"));
    treeViewCheckBox->setText(QCoreApplication::translate("ProductDialog", "Tuote&ryhmittäin"));
}
