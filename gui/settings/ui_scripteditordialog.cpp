/*
 * Lays out the print script editor onto a caller's dialog in one vertical layout: the chooser row
 * on top, a plain-text source editor in the middle and a Save/Cancel button box at the bottom.
 * setupUi creates every widget first, then calls retranslateUi, then wires Cancel and the
 * name-based slots, so retranslateUi may only run once setupUi has assigned the buttons it sets
 * text on.
 */
#include "ui_scripteditordialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a push button owned by the dialog, named so connectSlotsByName can match it, with one icon
// loaded from the resource path; its text is set later by retranslateUi.
QPushButton *iconButton(QDialog *dialog, const char *name, const char *icon)
{
    auto *button = new QPushButton(dialog);
    button->setObjectName(QLatin1String(name));
    QIcon buttonIcon;
    // An empty QSize registers the file for any requested size, in the normal, unchecked state.
    buttonIcon.addFile(QLatin1String(icon), QSize(), QIcon::Normal, QIcon::Off);
    button->setIcon(buttonIcon);
    return button;
}

} // namespace

void Ui_ScriptEditorDialog::setupUi(QDialog *dialog)
{
    // A name already given by the caller is kept; only an unnamed dialog gets ScriptEditorDialog.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ScriptEditorDialog"));
    // Starting size only; the layouts can still resize the dialog.
    dialog->resize(718, 459);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    scriptComboBox = new QComboBox(dialog);
    scriptComboBox->setObjectName(QStringLiteral("scriptComboBox"));
    // Fixed height, and a horizontal stretch of 2 so the combo box takes the row's spare width
    // rather than the four buttons beside it.
    QSizePolicy comboPolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    comboPolicy.setHorizontalStretch(2);
    scriptComboBox->setSizePolicy(comboPolicy);
    horizontalLayout->addWidget(scriptComboBox);
    addPushButton = iconButton(dialog, "addPushButton", ":/images/list-add.svg");
    horizontalLayout->addWidget(addPushButton);
    removePushButton = iconButton(dialog, "removePushButton", ":/images/list-remove.svg");
    horizontalLayout->addWidget(removePushButton);
    renamePushButton = iconButton(dialog, "renamePushButton", ":/images/document-edit.svg");
    horizontalLayout->addWidget(renamePushButton);
    previewPushButton = iconButton(dialog, "previewPushButton", ":/images/document-preview.svg");
    horizontalLayout->addWidget(previewPushButton);
    verticalLayout->addLayout(horizontalLayout);

    sourceTextEdit = new QPlainTextEdit(dialog);
    sourceTextEdit->setObjectName(QStringLiteral("sourceTextEdit"));
    verticalLayout->addWidget(sourceTextEdit);

    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);

    retranslateUi(dialog);
    // Only rejected is connected here, so Cancel closes the dialog; this method connects nothing
    // to accepted or Save.
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Connects dialog slots named on_<objectName>_<signal>, which is why every widget above is
    // given an object name.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_ScriptEditorDialog::retranslateUi(QDialog *dialog)
{
    // Every string is looked up in the ScriptEditorDialog context, so translation files must list
    // these texts under that context.
    const auto tr = [](const char *text) { return QCoreApplication::translate("ScriptEditorDialog", text); };
    dialog->setWindowTitle(tr("Muokkaa laskupohjia"));
    addPushButton->setText(tr("Lisää"));
    removePushButton->setText(tr("Poista"));
    renamePushButton->setText(tr("Nimeä uudelleen"));
    previewPushButton->setText(tr("Esikatsele"));
}
