/*
 * Declares the settings dialog's form as a plain class of public widget and action pointers, so
 * the dialog can reach each control by name. Forward declarations are enough here because every
 * member is a pointer, but any file that calls methods on a member has to include that widget's
 * own header. The pointers have no initializers, so setupUi has to run before any of them is read.
 * retranslateUi comes after setupUi, because it writes texts into the widgets the pointers name.
 * The six private setup methods, one named for each tab, take the same dialog as setupUi.
 */
#ifndef NORVELA_UI_SETTINGSDIALOG_H
#define NORVELA_UI_SETTINGSDIALOG_H

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;

// The settings dialog's form: six tabs (company data, customers, products,
// bank accounts, printing, e-mail) above OK and Cancel, and the actions of
// the tables' menus. Built in code; the form wires only Cancel, the dialog
// everything else.
class Ui_SettingsDialog
{
public:
    // Call this once for each form object, before any member below is used or connected, because
    // the pointers hold no defined value until then.
    void setupUi(QDialog *dialog);
    // Every visible text of the form and its actions.
    void retranslateUi(QDialog *dialog);

    // The actions for the tables' menus belong to no tab's block of members, and their names show
    // which table each one serves.
    QAction *actionMoveBankAccountUp;
    QAction *actionMoveBankAccountDown;
    QAction *actionAddCustomer;
    QAction *actionRemoveCustomer;
    QAction *actionCheckVatNumber;
    QAction *actionMoveCustomerColToLeft;
    QAction *actionMoveCustomerColToRight;
    QAction *actionAddProduct;
    QAction *actionRemoveProduct;
    QAction *actionDefaultProduct;
    QAction *actionSelectAllProducts;
    QAction *actionDefaultBankAccount;
    QAction *actionAddBankAccount;
    QAction *actionRemoveBankAccount;
    QAction *actionEditCustomer;

    // This is the dialog's top-level trio. After it, each tab's widgets follow, grouped under the
    // tab index that the comments give.
    QGridLayout *gridLayout;
    QTabWidget *tabWidget;
    QDialogButtonBox *buttonBox;

    // Tab 0.
    QWidget *generalTab;
    // The general tab's fields get their own scroll area, so they stay reachable even when the
    // dialog is smaller than the form.
    QScrollArea *scrollArea;
    QLabel *nameLabel;
    QLineEdit *nameLineEdit;
    QLabel *businessIdLabel;
    QLineEdit *businessIdLineEdit;
    QLabel *vatNumberLabel;
    QLineEdit *vatNumberLineEdit;
    QLabel *streetNameLabel;
    QLineEdit *streetNameLineEdit;
    QLabel *postCodeLabel;
    QLineEdit *postCodeLineEdit;
    // Unlike its neighbours, the town field has no label member of its own.
    QLineEdit *townNameLineEdit;
    QLabel *countryLabel;
    QLineEdit *countryLineEdit;
    QLabel *phoneNumberLabel;
    QLineEdit *phoneNumberLineEdit;
    QLabel *emailAddressLabel;
    QLineEdit *emailAddressLineEdit;
    QLabel *webAddressLabel;
    QLineEdit *webAddressLineEdit;
    QLabel *paymentTermsLabel;
    QLineEdit *paymentTermsLineEdit;
    QLabel *interestPercentLabel;
    QDoubleSpinBox *interestPercentSpinBox;
    QLabel *complaintsLabel;
    QLineEdit *complaintsLineEdit;
    QLabel *interestProductLabel;
    QLineEdit *interestProductLineEdit;
    // This label has no edit paired with it, unlike most labels in this block.
    QLabel *interestProductNameLabel;
    QLabel *refNumberTemplateLabel;
    QLineEdit *refNumberTemplateLineEdit;
    // This is another label without an edit; it closes the block after the reference-number
    // template.
    QLabel *refNumberLegendLabel;

    // Tab 1.
    QWidget *customersTab;
    QLabel *customerSearchLabel;
    QLineEdit *customerSearchLineEdit;
    QFrame *line;
    QPushButton *editCustomerPushButton;
    QPushButton *addCustomerPushButton;
    QPushButton *removeCustomerPushButton;
    QPushButton *customerOptionsPushButton;
    QPushButton *printCustomerListPushButton;
    QPushButton *importCustomersPushButton;
    QPushButton *exportCustomersPushButton;
    QTableView *customerTableView;

    // Tab 2.
    QWidget *productsTab;
    QLabel *productSearchLabel;
    QLineEdit *productSearchLineEdit;
    QFrame *line_2;
    QPushButton *addProductPushButton;
    QPushButton *removeProductPushButton;
    QPushButton *printProductListPushButton;
    QPushButton *importProductsPushButton;
    QPushButton *exportProductsPushButton;
    QTableView *productTableView;

    // Tab 3.
    QWidget *bankAccountsTab;
    QPushButton *addBankAccountPushButton;
    QPushButton *removeBankAccountPushButton;
    QTableView *bankAccountTableView;

    // Tab 4.
    QWidget *printSettingsTab;
    // This is the print tab's own scroll area, separate from the one on tab 0.
    QScrollArea *scrollArea_2;
    QLabel *printerLabel;
    QLabel *invoicePrinterLabel;
    QComboBox *invoicePrinterComboBox;
    QLabel *copiesPrinterLabel;
    QSpinBox *copiesSpinBox;
    QLabel *copiesLabel2;
    QComboBox *copiesPrinterComboBox;
    QCheckBox *printPreviewCheckBox;
    QLabel *reportsPrinterLabel;
    QComboBox *reportsPrinterComboBox;
    QLabel *invoiceFormLabel;
    QLabel *itemOptionsLabel;
    // The item options are three radio buttons, and no QButtonGroup member is declared for them.
    // To read the choice, ask each button whether it is checked.
    QRadioButton *productRadioButton;
    QRadioButton *textRadioButton;
    QRadioButton *productAndTextRadioButton;
    QLabel *logoLabel2;
    QFrame *frame;
    QLabel *logoLabel;
    QToolButton *loadLogoButton;
    QToolButton *removeLogoButton;
    QLabel *logoHeightLabel;
    QDoubleSpinBox *logoHeightSpinBox;
    QLabel *logoHeightUnitLabel;
    QLabel *reminderTextLabel;
    QPlainTextEdit *reminderTextEdit;
    QLabel *noticeText1Label;
    QPlainTextEdit *noticeText1TextEdit;
    QLabel *footerTextsLabel;
    // The three footer lines are separate single-line members, not one multi-line edit.
    QLineEdit *footerText1LineEdit;
    QLineEdit *footerText2LineEdit;
    QLineEdit *footerText3LineEdit;
    QLabel *roundingModeLabel;
    // The rounding mode works the same way as the item options: two buttons and no group member.
    QRadioButton *roundingMode1RadioButton;
    QRadioButton *roundingMode2RadioButton;
    QLabel *formLabel;
    QCheckBox *barcodeCheckBox;
    QLabel *noticeText2Label;
    QPlainTextEdit *noticeText2TextEdit;
    QLabel *templatesLabel;
    QComboBox *templateInvoiceComboBox;
    QPushButton *templatesPushButton;
    QLabel *languageLabel;
    QComboBox *languageComboBox;

    // Tab 5.
    QWidget *emailTab;
    QLabel *emailAppLabel;
    QComboBox *emailAppComboBox;
    QLabel *emailPathLabel;
    QLineEdit *emailPathLineEdit;
    // This is the only tool button outside tab 4. It sits next to the path edit it belongs to.
    QToolButton *emailPathToolButton;
    QLabel *emailArgumentsLabel;
    QLineEdit *emailArgumentsLineEdit;
    QLabel *emailSubjectLabel;
    QLineEdit *emailSubjectLineEdit;
    QLabel *emailBodyLabel;
    QPlainTextEdit *emailBodyTextEdit;
    QLabel *emailAttachmentLabel;
    QLineEdit *emailAttachmentLineEdit;

private:
    // There is one method per tab, and each takes the dialog that setupUi receives.
    void setupGeneralTab(QDialog *dialog);
    void setupCustomersTab(QDialog *dialog);
    void setupProductsTab(QDialog *dialog);
    void setupBankAccountsTab(QDialog *dialog);
    void setupPrintSettingsTab(QDialog *dialog);
    void setupEmailTab(QDialog *dialog);
};

#endif
