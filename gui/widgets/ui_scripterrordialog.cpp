/*
 * Builds the script error dialog's form. setupUi names the dialog only if it has no name yet,
 * sizes it, and stacks a read-only text area above a button box that holds only Close. It then
 * calls retranslateUi, which sets the window title and the Close button's text.
 */
#include "ui_scripterrordialog.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QTextEdit>
#include <QVBoxLayout>

void Ui_ScriptErrorDialog::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ScriptErrorDialog"));
    dialog->resize(527, 347);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    textEdit = new QTextEdit(dialog);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->setReadOnly(true);
    verticalLayout->addWidget(textEdit);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Close);
    verticalLayout->addWidget(buttonBox);
    // This comes last because retranslateUi looks up the Close button that setStandardButtons has
    // just made.
    retranslateUi(dialog);
}

void Ui_ScriptErrorDialog::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("ScriptErrorDialog", "Komentojonon suoritus epäonnistui"));
    // In Finnish also where Qt's own translations are not installed.
    buttonBox->button(QDialogButtonBox::Close)->setText(QCoreApplication::translate("ScriptErrorDialog", "&Sulje"));
}
