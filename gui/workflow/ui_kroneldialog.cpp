/*
 * Builds the Kronel import form. At the top are a folder field with its browse button and a
 * row-text field. Below them are a sortable table of entries with an action-based context menu, a
 * status line and OK/Cancel. setupUi also creates four check and uncheck actions owned by the
 * dialog. It calls retranslateUi last, which sets the texts of the widgets and actions alike. No
 * signal is connected in this form, neither from the button box nor from the actions.
 */
#include "ui_kroneldialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

void Ui_KronelDialog::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("KronelDialog"));
    dialog->resize(800, 450);
    // Keeps the existing window flags, adds maximize and close buttons to the title bar, and
    // removes the context-help button.
    dialog->setWindowFlags((dialog->windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
                           & ~Qt::WindowContextHelpButtonHint);

    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    directoryLabel = new QLabel(dialog);
    directoryLabel->setObjectName(QStringLiteral("directoryLabel"));
    directoryLayout = new QHBoxLayout;
    directoryLayout->setObjectName(QStringLiteral("directoryLayout"));
    directoryLineEdit = new QLineEdit(dialog);
    directoryLineEdit->setObjectName(QStringLiteral("directoryLineEdit"));
    directoryToolButton = new QToolButton(dialog);
    directoryToolButton->setObjectName(QStringLiteral("directoryToolButton"));
    directoryLayout->addWidget(directoryLineEdit);
    directoryLayout->addWidget(directoryToolButton);
    // Pressing the label's mnemonic moves focus to the folder field.
    directoryLabel->setBuddy(directoryLineEdit);
    formLayout->addRow(directoryLabel, directoryLayout);
    itemTextLabel = new QLabel(dialog);
    itemTextLabel->setObjectName(QStringLiteral("itemTextLabel"));
    itemTextLineEdit = new QLineEdit(dialog);
    itemTextLineEdit->setObjectName(QStringLiteral("itemTextLineEdit"));
    formLayout->addRow(itemTextLabel, itemTextLineEdit);
    verticalLayout->addLayout(formLayout);

    entryTableView = new QTableView(dialog);
    entryTableView->setObjectName(QStringLiteral("entryTableView"));
    // A right-click shows the actions added to the table with addAction. The four actions below
    // are created with the dialog as parent and are not added to the table here, so the menu lists
    // only what is added later.
    entryTableView->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Clicking a header asks the model to sort by that column; rows reorder only if the model
    // implements sort.
    entryTableView->setSortingEnabled(true);
    entryTableView->verticalHeader()->setVisible(false);
    verticalLayout->addWidget(entryTableView);

    statusLabel = new QLabel(dialog);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    verticalLayout->addWidget(statusLabel);

    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);

    // Creates a named action with the dialog as parent, so the action is freed together with the
    // dialog.
    auto createAction = [dialog](const char *name) {
        auto *action = new QAction(dialog);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    actionCheckEntries = createAction("actionCheckEntries");
    actionUncheckEntries = createAction("actionUncheckEntries");
    actionCheckAllEntries = createAction("actionCheckAllEntries");
    actionUncheckAllEntries = createAction("actionUncheckAllEntries");

    // This call comes after the actions exist because retranslateUi sets their texts.
    retranslateUi(dialog);
}

void Ui_KronelDialog::retranslateUi(QDialog *dialog)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("KronelDialog", text); };
    dialog->setWindowTitle(tr("Kronel-aineiston tuonti"));
    directoryLabel->setText(tr("&Hakemisto:"));
    // The "..." text bypasses translation.
    directoryToolButton->setText(QStringLiteral("..."));
    itemTextLabel->setText(tr("Selite:"));
    actionCheckEntries->setText(tr("Valitse"));
    actionUncheckEntries->setText(tr("Poista valinnat"));
    actionCheckAllEntries->setText(tr("Valitse kaikki"));
    actionUncheckAllEntries->setText(tr("Poista kaikki valinnat"));
}
