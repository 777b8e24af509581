/*
 * Declares the form class for the company list dialog as forward declarations plus one public
 * pointer per layout, widget and spacer, with setupUi and retranslateUi both taking the dialog to
 * work on. The class has no constructor, so every pointer member is indeterminate until it is
 * assigned, and nothing may read one before then.
 */
#ifndef NORVELA_UI_DATABASEDIALOG_H
#define NORVELA_UI_DATABASEDIALOG_H

// Forward declarations are enough because the class only stores pointers; any file that
// dereferences a member, IconDndFrame included, must include that class's own header.
class IconDndFrame;
class QComboBox;
class QDialog;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpacerItem;
class QSpinBox;
class QStackedWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The company list's form: the list above the editors of one company (an
// SQLite page and a PostgreSQL page) with the launcher frame, and the
// command buttons on the right.
class Ui_DatabaseDialog
{
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    // Raw pointers with no destructor in the class, so a Ui_DatabaseDialog owns nothing by itself;
    // whatever the members point to must be kept alive and freed elsewhere, such as through Qt
    // parent ownership.
    QHBoxLayout *horizontalLayout_6;
    QVBoxLayout *verticalLayout_5;
    QTableView *tableView;
    QGroupBox *settingsGroupBox;
    QHBoxLayout *horizontalLayout_3;
    QVBoxLayout *verticalLayout_3;
    QFormLayout *formLayout;
    QLabel *numberLabel;
    QSpinBox *numberSpinBox;
    QLabel *nameLabel;
    QLineEdit *nameLineEdit;
    QLabel *dbTypeLabel;
    QComboBox *dbTypeComboBox;
    QStackedWidget *stackedWidget;
    QWidget *sqlitePage;
    QFormLayout *formLayout_2;
    QLabel *filenameLabel;
    QHBoxLayout *horizontalLayout;
    QLineEdit *filenameLineEdit;
    QToolButton *fileToolButton;
    QHBoxLayout *horizontalLayout_2;
    QPushButton *directoryPushButton;
    QSpacerItem *horizontalSpacer;
    QWidget *postgresqlPage;
    QFormLayout *formLayout_3;
    QLabel *dbNameLabel;
    QLineEdit *dbNameLineEdit;
    QLabel *hostLabel;
    QHBoxLayout *horizontalLayout_4;
    QLineEdit *hostLineEdit;
    QLabel *portLabel;
    QSpinBox *portSpinBox;
    QLabel *usernameLabel;
    QHBoxLayout *horizontalLayout_5;
    QLineEdit *usernameLineEdit;
    QLabel *passwordLabel;
    QLineEdit *passwordLineEdit;
    QVBoxLayout *verticalLayout_4;
    IconDndFrame *dndFrame;
    QVBoxLayout *verticalLayout_2;
    QLabel *iconLabel;
    QLabel *iconTextLabel;
    QSpacerItem *verticalSpacer_2;
    QVBoxLayout *verticalLayout;
    QPushButton *openPushButton;
    QPushButton *closePushButton;
    QSpacerItem *verticalSpacer_3;
    QPushButton *addPushButton;
    QPushButton *removePushButton;
    QPushButton *editPushButton;
    QSpacerItem *verticalSpacer;
};

#endif
