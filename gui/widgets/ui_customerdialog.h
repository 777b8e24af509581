#ifndef NORVELA_UI_CUSTOMERDIALOG_H
#define NORVELA_UI_CUSTOMERDIALOG_H

class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

// The customer picker's form: the search row, the list and the bottom row
// with the edit button and OK and Cancel. Built in code; CustomerDialog
// keeps it private and makes every connection beyond OK and Cancel.
class Ui_CustomerDialog
{
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    QVBoxLayout *verticalLayout;
    QHBoxLayout *horizontalLayout;
    QLabel *searchLabel;
    QLineEdit *searchLineEdit;
    QTableView *tableView;
    QHBoxLayout *horizontalLayout_2;
    QPushButton *editPushButton;
    QDialogButtonBox *buttonBox;
};

#endif
