#ifndef NORVELA_UI_SCRIPTEDITORDIALOG_H
#define NORVELA_UI_SCRIPTEDITORDIALOG_H

class QComboBox;
class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The print script editor's form: the script chooser with its four
// commands, the source editor, and Save and Cancel.
class Ui_ScriptEditorDialog
{
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    QVBoxLayout *verticalLayout;
    QHBoxLayout *horizontalLayout;
    QComboBox *scriptComboBox;
    QPushButton *addPushButton;
    QPushButton *removePushButton;
    QPushButton *renamePushButton;
    QPushButton *previewPushButton;
    QPlainTextEdit *sourceTextEdit;
    QDialogButtonBox *buttonBox;
};

#endif
