#ifndef NORVELA_UI_KRONELDIALOG_H
#define NORVELA_UI_KRONELDIALOG_H

class QAction;
class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class QVBoxLayout;

// The Kronel import dialog's form: the folder and the row text above the
// table of time entries, the status line and the buttons below it.
class Ui_KronelDialog
{
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    QVBoxLayout *verticalLayout;
    QFormLayout *formLayout;
    QLabel *directoryLabel;
    QHBoxLayout *directoryLayout;
    QLineEdit *directoryLineEdit;
    QToolButton *directoryToolButton;
    QLabel *itemTextLabel;
    QLineEdit *itemTextLineEdit;
    QTableView *entryTableView;
    QLabel *statusLabel;
    QDialogButtonBox *buttonBox;
    QAction *actionCheckEntries;
    QAction *actionUncheckEntries;
    QAction *actionCheckAllEntries;
    QAction *actionUncheckAllEntries;
};

#endif
