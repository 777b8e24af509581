/*
 * Builds the customer picker's widgets in code, stacked top to bottom: a search row, a sortable
 * table that selects single rows, and a bottom row with the edit button and the OK and Cancel box.
 * setupUi() must run before retranslateUi(), because retranslateUi() only sets the texts of
 * widgets setupUi() created.
 */
#include "gui/widgets/ui_customerdialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

void Ui_CustomerDialog::setupUi(QDialog *dialog)
{
    // The icons live in a static library: its resources are registered on
    // first use, not at start-up.
    Q_INIT_RESOURCE(images);
    // A name already given to the dialog is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("CustomerDialog"));
    dialog->resize(484, 347);

    // Every widget is given the dialog as parent, so the dialog deletes them; the raw pointers
    // kept here are not owners.
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    searchLabel = new QLabel(dialog);
    searchLabel->setObjectName(QStringLiteral("searchLabel"));
    horizontalLayout->addWidget(searchLabel);
    searchLineEdit = new QLineEdit(dialog);
    searchLineEdit->setObjectName(QStringLiteral("searchLineEdit"));
    horizontalLayout->addWidget(searchLineEdit);
    verticalLayout->addLayout(horizontalLayout);

    tableView = new QTableView(dialog);
    tableView->setObjectName(QStringLiteral("tableView"));
    // Whole rows are selected, one at a time, and clicking a header sorts through the model's
    // sort().
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setShowGrid(false);
    tableView->setSortingEnabled(true);
    // Columns start 60 pixels wide, and the last one takes the remaining width.
    tableView->horizontalHeader()->setDefaultSectionSize(60);
    tableView->horizontalHeader()->setStretchLastSection(true);
    tableView->verticalHeader()->setVisible(false);
    verticalLayout->addWidget(tableView);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    editPushButton = new QPushButton(dialog);
    editPushButton->setObjectName(QStringLiteral("editPushButton"));
    // The icon path resolves only because the resources were registered above.
    editPushButton->setIcon(QIcon(QStringLiteral(":/images/document-edit.svg")));
    horizontalLayout_2->addWidget(editPushButton);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    horizontalLayout_2->addWidget(buttonBox);
    verticalLayout->addLayout(horizontalLayout_2);

    // The search label's mnemonic moves focus to the search field.
    searchLabel->setBuddy(searchLineEdit);

    // Texts are set last, after every widget they name exists.
    retranslateUi(dialog);

    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void Ui_CustomerDialog::retranslateUi(QDialog *dialog)
{
    // Each text is looked up in the "CustomerDialog" translation context, and an ampersand marks
    // the mnemonic letter.
    dialog->setWindowTitle(QCoreApplication::translate("CustomerDialog", "Asiakkaan valinta"));
    searchLabel->setText(QCoreApplication::translate("CustomerDialog", "Ha&ku:"));
    editPushButton->setText(QCoreApplication::translate("CustomerDialog", "&Muokkaa"));
}
