/*
 * Builds the Finvoice script editor's form: a row holding a checkable edit button and a restore
 * button, a read-only monospaced view of the script, and OK/Cancel. setupUi ends by calling
 * retranslateUi, which sets the window title and the button texts.
 */
#include "ui_finvoicedialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

void Ui_FinvoiceDialog::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("FinvoiceDialog"));
    dialog->resize(586, 423);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    buttonLayout = new QHBoxLayout;
    buttonLayout->setObjectName(QStringLiteral("buttonLayout"));
    editPushButton = new QPushButton(dialog);
    editPushButton->setObjectName(QStringLiteral("editPushButton"));
    // Checkable, so each click toggles a pressed state and emits toggled, unlike the restore
    // button.
    editPushButton->setCheckable(true);
    buttonLayout->addWidget(editPushButton);
    restorePushButton = new QPushButton(dialog);
    restorePushButton->setObjectName(QStringLiteral("restorePushButton"));
    buttonLayout->addWidget(restorePushButton);
    buttonLayout->addStretch();
    verticalLayout->addLayout(buttonLayout);

    sourceTextEdit = new QPlainTextEdit(dialog);
    sourceTextEdit->setObjectName(QStringLiteral("sourceTextEdit"));
    // The view starts read-only, and nothing in this form turns editing on.
    sourceTextEdit->setReadOnly(true);
    // Script lines as written, not wrapped.
    sourceTextEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The style hint makes font matching fall back to a fixed-pitch face when no family named
    // monospace exists, so the script's columns line up.
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    sourceTextEdit->setFont(font);
    verticalLayout->addWidget(sourceTextEdit);

    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);

    retranslateUi(dialog);
    // Only Cancel closes the dialog from here; accepted is left unconnected.
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void Ui_FinvoiceDialog::retranslateUi(QDialog *dialog)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("FinvoiceDialog", text); };
    dialog->setWindowTitle(tr("Muokkaa Finvoice-verkkolaskun sisältöä"));
    editPushButton->setText(tr("&Muokkaa"));
    restorePushButton->setText(tr("&Palauta"));
}
