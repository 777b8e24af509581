#ifndef NORVELA_UI_COPYDIALOG_H
#define NORVELA_UI_COPYDIALOG_H

class QAction;
class QDialog;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QToolButton;

// The group-invoicing dialog's form: the group list with its buttons and
// context actions, the two customer tables with the move buttons between
// them, the undo button and OK/Cancel. Built in code; the dialog wires it up.
class Ui_CopyDialog
{
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    QLabel *groupsLabel;
    QListWidget *groupListWidget;
    QPushButton *newPushButton;
    QPushButton *replacePushButton;
    QPushButton *removePushButton;
    QAction *actionNewGroup;
    QAction *actionReplaceGroup;
    QAction *actionRenameGroup;
    QAction *actionRemoveGroup;
    QFrame *line;
    QLabel *availableLabel;
    QTableWidget *availableTableWidget;
    QToolButton *deselectToolButton;
    QToolButton *selectToolButton;
    QLabel *selectedLabel;
    QTableWidget *selectedTableWidget;
    QLabel *countLabel;
    QPushButton *undoPushButton;
    QDialogButtonBox *buttonBox;
};

#endif
