/*
 * Builds the payment import form. A form layout at the top holds a file field with its browse
 * button and a bank-account choice. Below it come a table of payments, a status line, and a print
 * button beside Save and Close. Only the title, the labels and the print button's text go through
 * translation; the button box uses Qt's standard texts. No signal of the button box is connected
 * in this form.
 */
#include "ui_irpdialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

void Ui_IRPDialog::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("IRPDialog"));
    dialog->resize(850, 485);
    // The outer layout is not stored in a member; the dialog owns it once it is installed.
    auto *layout = new QVBoxLayout(dialog);

    formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    fileLabel = new QLabel(dialog);
    fileLabel->setObjectName(QStringLiteral("fileLabel"));
    auto *fileLayout = new QHBoxLayout;
    fileLineEdit = new QLineEdit(dialog);
    fileLineEdit->setObjectName(QStringLiteral("fileLineEdit"));
    fileToolButton = new QToolButton(dialog);
    fileToolButton->setObjectName(QStringLiteral("fileToolButton"));
    fileLayout->addWidget(fileLineEdit);
    fileLayout->addWidget(fileToolButton);
    formLayout->addRow(fileLabel, fileLayout);
    bankAccountLabel = new QLabel(dialog);
    bankAccountLabel->setObjectName(QStringLiteral("bankAccountLabel"));
    bankAccountComboBox = new QComboBox(dialog);
    bankAccountComboBox->setObjectName(QStringLiteral("bankAccountComboBox"));
    formLayout->addRow(bankAccountLabel, bankAccountComboBox);
    fileLabel->setBuddy(fileLineEdit);
    bankAccountLabel->setBuddy(bankAccountComboBox);
    layout->addLayout(formLayout);

    tableView = new QTableView(dialog);
    tableView->setObjectName(QStringLiteral("tableView"));
    // The last column takes any leftover width, so the table fills the dialog's width.
    tableView->horizontalHeader()->setStretchLastSection(true);
    // Row numbers are hidden.
    tableView->verticalHeader()->setVisible(false);
    layout->addWidget(tableView);

    statusLabel = new QLabel(dialog);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    layout->addWidget(statusLabel);

    auto *buttonLayout = new QHBoxLayout;
    printPushButton = new QPushButton(dialog);
    printPushButton->setObjectName(QStringLiteral("printPushButton"));
    printPushButton->setIcon(QIcon(QStringLiteral(":/images/document-print.svg")));
    // The print button starts disabled, and nothing in this form enables it.
    printPushButton->setEnabled(false);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setStandardButtons(QDialogButtonBox::Save | QDialogButtonBox::Close);
    buttonLayout->addWidget(printPushButton);
    buttonLayout->addWidget(buttonBox);
    layout->addLayout(buttonLayout);

    retranslateUi(dialog);
}

void Ui_IRPDialog::retranslateUi(QDialog *dialog)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("IRPDialog", text); };
    dialog->setWindowTitle(tr("Maksusuoritusten tuonti"));
    fileLabel->setText(tr("&Tiedosto:"));
    // The browse button's "..." bypasses translation.
    fileToolButton->setText(QStringLiteral("..."));
    bankAccountLabel->setText(tr("Pan&kkitili:"));
    printPushButton->setText(tr("&Tulosta"));
}
