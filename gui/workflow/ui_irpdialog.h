#ifndef NORVELA_UI_IRPDIALOG_H
#define NORVELA_UI_IRPDIALOG_H

class QComboBox;
class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

// The payment import dialog's form: the file and the bank account above the
// table of payments, the status line and the buttons below it.
class Ui_IRPDialog
{
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    QFormLayout *formLayout;
    QLabel *fileLabel;
    QLineEdit *fileLineEdit;
    QToolButton *fileToolButton;
    QLabel *bankAccountLabel;
    QComboBox *bankAccountComboBox;
    QTableView *tableView;
    QLabel *statusLabel;
    QPushButton *printPushButton;
    QDialogButtonBox *buttonBox;
};

#endif
