#ifndef NORVELA_UI_FINVOICEDIALOG_H
#define NORVELA_UI_FINVOICEDIALOG_H

class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The Finvoice script editor's form: the edit and restore buttons above the
// script text, OK and Cancel below it.
class Ui_FinvoiceDialog
{
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    QVBoxLayout *verticalLayout;
    QHBoxLayout *buttonLayout;
    QPushButton *editPushButton;
    QPushButton *restorePushButton;
    QPlainTextEdit *sourceTextEdit;
    QDialogButtonBox *buttonBox;
};

#endif
