#ifndef NORVELA_UI_REFERENCENUMBERDIALOG_H
#define NORVELA_UI_REFERENCENUMBERDIALOG_H

class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;

// The reference number and additional information dialog's form: the three
// reference-number modes with their check digits, the attribute table, the
// VAT-free box with the reverse-charge button and the two notice texts.
class Ui_ReferenceNumberDialog
{
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    QGroupBox *groupBox1;
    QRadioButton *mode0RadioButton;
    QLineEdit *number0LineEdit;
    QLineEdit *checkDigit0LineEdit;
    QRadioButton *mode1RadioButton;
    QLineEdit *number1LineEdit;
    QLineEdit *checkDigit1LineEdit;
    QRadioButton *mode2RadioButton;
    QLineEdit *number2LineEdit;
    QLineEdit *checkDigit2LineEdit;
    QGroupBox *attributesGroupBox;
    QTableView *attributesTableView;
    QGroupBox *groupBox2;
    QCheckBox *vatFreeCheckBox;
    QPushButton *reverseChargePushButton;
    QLabel *noticeText1Label;
    QPlainTextEdit *noticeText1TextEdit;
    QLabel *noticeText2Label;
    QPlainTextEdit *noticeText2TextEdit;
    QFrame *line;
    QDialogButtonBox *buttonBox;
};

#endif
