#ifndef NORVELA_UI_ABOUTDIALOG_H
#define NORVELA_UI_ABOUTDIALOG_H

class QDialog;
class QDialogButtonBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;

// The about box's form: a white panel with the icon and the program's name
// over the rights notice, and a Close button.
class Ui_AboutDialog
{
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    QVBoxLayout *verticalLayout;
    QFrame *frame;
    QVBoxLayout *verticalLayout_2;
    QHBoxLayout *horizontalLayout;
    QSpacerItem *horizontalSpacer;
    QLabel *iconLabel;
    QLabel *titleLabel;
    QSpacerItem *horizontalSpacer_2;
    QLabel *copyrightLabel;
    QSpacerItem *verticalSpacer;
    QDialogButtonBox *buttonBox;
};

#endif
