#ifndef NORVELA_UI_SCRIPTERRORDIALOG_H
#define NORVELA_UI_SCRIPTERRORDIALOG_H

class QDialog;
class QDialogButtonBox;
class QTextEdit;
class QVBoxLayout;

// The script error window's form: a read-only text area above a Close button.
class Ui_ScriptErrorDialog
{
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    QVBoxLayout *verticalLayout;
    QTextEdit *textEdit;
    QDialogButtonBox *buttonBox;
};

#endif
