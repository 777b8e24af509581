/*
 * Declares the customer form's widgets and layouts as public pointers, which point to no widget
 * until setupUi builds and stores them.
 */
#ifndef NORVELA_UI_CUSTOMEREDITDIALOG_H
#define NORVELA_UI_CUSTOMEREDITDIALOG_H

class QComboBox;
class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpacerItem;
class QSpinBox;
class QVBoxLayout;

// The customer form: one labelled field per customer field, OK and Cancel.
// Built in code; the form wires only Cancel, the dialog everything else.
class Ui_CustomerEditDialog
{
public:
    // Must run before retranslateUi and before any field is used, since both rely on the pointers
    // it stores.
    void setupUi(QDialog *dialog);
    // The window title and the label texts.
    void retranslateUi(QDialog *dialog);

    QVBoxLayout *verticalLayout;
    QFormLayout *formLayout;
    QLabel *numberLabel;
    // setupUi limits its range to 0 through 9999999.
    QSpinBox *numberSpinBox;
    QLabel *nameLabel;
    QLineEdit *nameLineEdit;
    QLabel *streetNameLabel;
    QLineEdit *streetNameLineEdit;
    QLabel *postCodeLabel;
    // Holds postCodeLineEdit and townNameLineEdit side by side in row 3.
    QHBoxLayout *horizontalLayout;
    QLineEdit *postCodeLineEdit;
    QLineEdit *townNameLineEdit;
    QLabel *contactLabel;
    QLineEdit *contactLineEdit;
    QLabel *countryLabel;
    QLineEdit *countryLineEdit;
    QLabel *emailAddressLabel;
    QLineEdit *emailAddressLineEdit;
    QLabel *phoneNumberLabel;
    QLineEdit *phoneNumberLineEdit;
    QLabel *vatNumberLabel;
    QLineEdit *vatNumberLineEdit;
    QLabel *refNumberLabel;
    // Holds refNumberLineEdit, the read-only checkDigitLineEdit and horizontalSpacer in row 9.
    QHBoxLayout *horizontalLayout_2;
    QLineEdit *refNumberLineEdit;
    QLineEdit *checkDigitLineEdit;
    QSpacerItem *horizontalSpacer;
    QLabel *paymentTermsLabel;
    QLineEdit *paymentTermsLineEdit;
    QLabel *intermediatorLabel;
    QLineEdit *intermediatorLineEdit;
    QLabel *receiverIdLabel;
    QLineEdit *receiverIdLineEdit;
    QLabel *ediLabel;
    QLineEdit *ediLineEdit;
    QLabel *custom1Label;
    QLineEdit *custom1LineEdit;
    QLabel *custom2Label;
    QLineEdit *custom2LineEdit;
    // Sits in row 11 of the form, though it is declared and built last.
    QLabel *languageLabel;
    QComboBox *languageComboBox;
    QSpacerItem *verticalSpacer;
    QDialogButtonBox *buttonBox;
};

#endif
