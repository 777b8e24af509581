#ifndef NORVELA_UI_PRODUCTDIALOG_H
#define NORVELA_UI_PRODUCTDIALOG_H

class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTreeView;
class QVBoxLayout;
class QWidget;

// The product picker's form: the search row, the table (page 0) and the
// category tree (page 1) on a stacked widget, and the bottom row with the
// edit button, the grouping check box and OK and Cancel. Built in code;
// ProductDialog keeps it private and makes every connection beyond Cancel.
class Ui_ProductDialog
{
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    QVBoxLayout *verticalLayout_3;
    QHBoxLayout *horizontalLayout;
    QLabel *searchLabel;
    QLineEdit *searchLineEdit;
    QStackedWidget *stackedWidget;
    QWidget *page;
    QVBoxLayout *verticalLayout;
    QTableView *tableView;
    QWidget *page_2;
    QVBoxLayout *verticalLayout_2;
    QTreeView *treeView;
    QHBoxLayout *horizontalLayout_2;
    QPushButton *editPushButton;
    QCheckBox *treeViewCheckBox;
    QDialogButtonBox *buttonBox;
};

#endif
