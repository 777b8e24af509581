/*
 * Declares the main window's form as a plain class of widget pointers, with only forward
 * declarations of the Qt classes, so that including it pulls in no Qt headers. setupUi() is called
 * on the window before any member is read, and retranslateUi() resets the texts later. The members
 * fall into four groups: actions, the central form's labels and editors, the menu bar with its
 * menus and the toolbar, and three docks that each hold a table view and push buttons. Everything
 * is public, so the owning window reaches each widget directly by its member name.
 */
#ifndef NORVELA_UI_MAINWINDOW_H
#define NORVELA_UI_MAINWINDOW_H

// Forward declarations are enough because the class stores only pointers; a file that dereferences
// a member must include the widget's own header.
class QAction;
class QComboBox;
class QDateEdit;
class QDockWidget;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QToolBar;
class QWidget;

// The main window's form: widgets, layouts, menus, toolbar and docks with
// their object names and Finnish texts. Built in code; the window keeps it
// private and wires it up itself.
class Ui_MainWindow
{
public:
    // Must run before any member below is used: none of the pointers has an initialiser, so
    // reading one earlier gives an indeterminate value.
    void setupUi(QMainWindow *mainWindow);
    // Sets every translated text again (also the window title "Norvela").
    void retranslateUi(QMainWindow *mainWindow);

    // Several actions have a twin with the suffix Button or M, such as actionPrevious and
    // actionPreviousButton or actionInvoice and actionInvoiceM; each twin is a member of its own,
    // and nothing in this declaration ties it to its partner.
    QAction *actionNewInvoice;
    QAction *actionRemove;
    QAction *actionPrint;
    QAction *actionSend;
    QAction *actionExport;
    QAction *actionEdit;
    QAction *actionAddRow;
    QAction *actionRemoveRow;
    QAction *actionReferenceNumber;
    QAction *actionDatabase;
    QAction *actionQuit;
    QAction *actionCopyInvoice;
    QAction *actionGeneralSettings;
    QAction *actionCustomers;
    QAction *actionProducts;
    QAction *actionBankAccounts;
    QAction *actionPrintSettings;
    QAction *actionEmailSettings;
    QAction *actionPrevious;
    QAction *actionNext;
    QAction *actionFirst;
    QAction *actionLast;
    QAction *actionSearch;
    QAction *actionSearchResults;
    QAction *actionRecent;
    QAction *actionDue;
    QAction *actionOpen;
    QAction *actionCurrentDate;
    QAction *actionSelectedCustomer;
    QAction *actionInvoice;
    QAction *actionReminder;
    QAction *actionReceipt;
    QAction *actionInvoiceM;
    QAction *actionReminderM;
    QAction *actionReceiptM;
    QAction *actionInvoiceList;
    QAction *actionPayments;
    QAction *actionImportPayments;
    QAction *actionInterestInvoice;
    QAction *actionCopyInvoiceM;
    QAction *actionKronelImport;
    QAction *actionRefresh;
    QAction *actionShowInvoices;
    QAction *actionShowPayments;
    QAction *actionVatIncluded;
    QAction *actionVatExcluded;
    QAction *actionContents;
    QAction *actionAbout;
    QAction *actionPreviousButton;
    QAction *actionNextButton;
    QAction *actionNewInvoiceButton;
    QAction *actionPrintButton;
    QAction *actionEditButton;
    QAction *actionReferenceNumberButton;
    QAction *actionSearchButton;
    QAction *actionMoveRowUp;
    QAction *actionMoveRowDown;
    QAction *actionCopy;
    QAction *actionPaste;
    QAction *actionToggleDiscountColumn;
    QAction *actionToggleDiscountedAmountColumn;
    QAction *actionToggleVatRateColumn;
    QAction *actionToggleInvoiceDateColumn;
    QAction *actionToggleInvoiceDueDateColumn;
    QAction *actionCalculateInterest;
    QAction *actionRemoveInterestRow;
    QAction *actionClearInterestRows;
    QAction *actionCreateInterestInvoice;
    QAction *actionAddInterestRows;

    // The central form declares each label before the editor it names, for example numberLabel
    // then numberSpinBox. The three totals come as pairs, such as totalAmountLabel2 with
    // totalAmountLabel.
    QWidget *centralWidget;
    QLabel *numberLabel;
    QSpinBox *numberSpinBox;
    QLabel *dateLabel;
    QDateEdit *dateEdit;
    QLabel *nameLabel;
    QLineEdit *nameLineEdit;
    QLabel *addressLabel;
    QPlainTextEdit *addressTextEdit;
    QPushButton *customerPushButton;
    QPushButton *addRowPushButton;
    QPushButton *removeRowPushButton;
    QFrame *line;
    QLabel *typeLabel;
    QComboBox *typeComboBox;
    QLabel *paymentTermsLabel;
    QLineEdit *paymentTermsLineEdit;
    QLabel *deliveryLabel;
    QLineEdit *deliveryLineEdit;
    QLabel *deliveryDateLabel;
    QLineEdit *deliveryDateLineEdit;
    QLabel *buyerRefLabel;
    QLineEdit *buyerRefLineEdit;
    QLabel *sellerRefLabel;
    QLineEdit *sellerRefLineEdit;
    QLabel *interestPercentLabel;
    QDoubleSpinBox *interestPercentSpinBox;
    QLabel *dueDateLabel;
    QDateEdit *dueDateEdit;
    QTableView *invoiceItemTableView;
    QLabel *positionLabel;
    QFrame *line_4;
    QLabel *totalAmountLabel2;
    QLabel *totalAmountLabel;
    QFrame *line_2;
    QLabel *vatTotalLabel2;
    QLabel *vatTotalLabel;
    QFrame *line_3;
    QLabel *balanceLabel2;
    QLabel *balanceLabel;

    // Menus and the single toolbar; the actions above are the items placed in them.
    QMenuBar *menuBar;
    QMenu *menuInvoice;
    QMenu *menuEdit;
    QMenu *menuMove;
    QMenu *menuQuickSearch;
    QMenu *menuReports;
    QMenu *menuTools;
    QMenu *menuWindow;
    QMenu *menuAmountVat;
    QMenu *menuHelp;
    QToolBar *toolBar;

    // Three docks follow the same pattern: a dock, its contents widget, a table view and its push
    // buttons.
    QDockWidget *listDockWidget;
    QWidget *listDockWidgetContents;
    QTableView *invoiceTableView;
    QDockWidget *paymentDockWidget;
    QWidget *paymentDockWidgetContents;
    QTableView *paymentTableView;
    QPushButton *addPaymentPushButton;
    QPushButton *removePaymentPushButton;
    QDockWidget *interestInvoiceDockWidget;
    QWidget *interestInvoiceDockWidgetContents;
    QTableView *interestTableView;
    QPushButton *calculatePushButton;
    QPushButton *createInterestInvoicePushButton;
    QPushButton *addInterestRowsPushButton;
};

#endif
