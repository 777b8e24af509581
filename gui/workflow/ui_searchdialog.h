/*
 * Declares the form class for the search dialog. It holds a pointer to each layout and widget,
 * created and parented to the dialog by setupUi. retranslateUi fills in the texts and needs those
 * pointers set first.
 */
#ifndef NORVELA_UI_SEARCHDIALOG_H
#define NORVELA_UI_SEARCHDIALOG_H

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QFormLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

// The search dialog's form: the ranges, customer, text, types, payment
// status and (for the payment journal) payment date and bank account rows,
// above the reset, close and search buttons.
class Ui_SearchDialog
{
public:
    // Must run once before any member is read, since it is what assigns them.
    void setupUi(QDialog *dialog);
    // Only sets texts, so it can be called again to replace them.
    void retranslateUi(QDialog *dialog);

    // The dialog's top layout: the form, the dividing line and the button row, top to bottom.
    QVBoxLayout *verticalLayout;
    QFormLayout *formLayout;
    QLabel *dateRangeLabel;
    QLineEdit *startDateLineEdit;
    QLabel *sepLabel1;
    QLineEdit *endDateLineEdit;
    QLabel *dueDateRangeLabel;
    QLineEdit *startDueDateLineEdit;
    QLabel *sepLabel2;
    QLineEdit *endDueDateLineEdit;
    QLabel *deliveryDateRangeLabel;
    QLineEdit *startDeliveryDateLineEdit;
    QLabel *sepLabel3;
    QLineEdit *endDeliveryDateLineEdit;
    QLabel *numberRangeLabel;
    QLineEdit *startNumberLineEdit;
    QLabel *sepLabel4;
    QLineEdit *endNumberLineEdit;
    QLabel *customerLabel;
    QLineEdit *customerLineEdit;
    QToolButton *customerToolButton;
    QLabel *textLabel;
    QLineEdit *textLineEdit;
    QLabel *typeLabel;
    QCheckBox *typeInvoiceCheckBox;
    QCheckBox *typeIntInvoiceCheckBox;
    QCheckBox *typeCreditNoteCheckBox;
    QCheckBox *typeDeliveryNoteCheckBox;
    QLabel *paymentStatusLabel;
    QRadioButton *bothRadioButton;
    QRadioButton *openRadioButton;
    QLineEdit *balanceDateLineEdit1;
    QRadioButton *paidRadioButton;
    QLineEdit *balanceDateLineEdit2;
    // Puts the three payment status buttons into one exclusive group.
    QButtonGroup *paymentStatusButtonGroup;
    QLabel *paymentDateLabel;
    QLineEdit *startPaymentDateLineEdit;
    QLabel *paymentDateSepLabel;
    QLineEdit *endPaymentDateLineEdit;
    QLabel *bankAccountLabel;
    QComboBox *bankAccountComboBox;
    QFrame *line;
    QHBoxLayout *buttonLayout;
    QPushButton *resetPushButton;
    QPushButton *closePushButton;
    QPushButton *searchPushButton;
};

#endif
