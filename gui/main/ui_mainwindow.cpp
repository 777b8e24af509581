/*
 * Builds the main invoice window in code. setupUi creates every action, then the central form
 * (header fields, the invoice-row table and the totals row), the menu bar, the toolbar and three
 * docks on the right. It then sets label buddies, the tab order and what each menu and the toolbar
 * hold, and ends by calling retranslateUi, which only sets texts, shortcuts and tooltips on
 * objects that already exist. The helpers give each object its object name and a parent (the
 * window, the central widget, a dock or its contents), and Qt deletes it with that parent.
 */
#include "ui_mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <limits>

// Outside any namespace, as the macro wants; the static library drops the
// icons unless something refers to them.
static void initImageResources()
{
    // Registers the resource collection named images, which makes the :/images/ paths used for
    // every icon below resolvable.
    Q_INIT_RESOURCE(images);
}

namespace {

// Makes an action owned by the window but not yet shown anywhere; it appears only where setupUi
// later adds it to a menu or the toolbar. A null iconFile leaves it without an icon; otherwise the
// file is taken from the resource folder, so document-new.svg becomes :/images/document-new.svg.
QAction *createAction(QMainWindow *window, const char *name, const char *iconFile = nullptr,
                      bool checkable = false)
{
    auto *action = new QAction(window);
    action->setObjectName(QLatin1String(name));
    if (iconFile)
        action->setIcon(QIcon(QStringLiteral(":/images/") + QLatin1String(iconFile)));
    action->setCheckable(checkable);
    return action;
}

// A sunken vertical rule; setupUi places these between the two header columns and between the
// groups of the totals row.
QFrame *createLine(QWidget *parent, const char *name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Label for one total: bold, at least 80 pixels wide and aligned right, so a figure keeps its
// right edge as its number of digits changes.
QLabel *createFigureLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    // 75 is QFont::Bold on Qt 5's weight scale; only the weight changes, so the family and size
    // stay those of the label's own font.
    font.setWeight(75);
    label->setFont(font);
    label->setMinimumWidth(80);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Works for any widget type whose constructor takes a QWidget parent; setupUi uses it for labels,
// editors, buttons, menus, the menu bar, the toolbar and the docks alike.
template<typename T>
T *createWidget(QWidget *parent, const char *name)
{
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QTableView *createTable(QWidget *parent, const char *name)
{
    auto *table = createWidget<QTableView>(parent, name);
    // Every table setupUi makes goes through here, so none of the four shows a row-number column.
    table->verticalHeader()->setVisible(false);
    return table;
}

QDateEdit *createDateEdit(QWidget *parent, const char *name)
{
    auto *dateEdit = createWidget<QDateEdit>(parent, name);
    // Both date editors, the invoice date and the due date, open a calendar from their arrow.
    dateEdit->setCalendarPopup(true);
    return dateEdit;
}

} // namespace

void Ui_MainWindow::setupUi(QMainWindow *mainWindow)
{
    // Must come before the first QIcon below; an icon built from a :/images/ path before
    // registration finds no file.
    initImageResources();
    // A name the caller already gave the window is kept; only an unnamed window becomes
    // MainWindow.
    if (mainWindow->objectName().isEmpty())
        mainWindow->setObjectName(QStringLiteral("MainWindow"));
    // Starting size 1024 by 633 pixels, shared between the central area and the docks added on the
    // right later.
    mainWindow->resize(1024, 633);
    mainWindow->setWindowIcon(QIcon(QStringLiteral(":/images/icon-16x16.png")));

    // Each action gets its member's name as object name. Those passed true as the last argument
    // are checkable and hold an on/off state: actionEdit, actionEditButton, the five quick-search
    // actions, the four Window-menu choices and the five column toggles.
    actionNewInvoice = createAction(mainWindow, "actionNewInvoice", "document-new.svg");
    actionRemove = createAction(mainWindow, "actionRemove", "edit-delete.svg");
    actionPrint = createAction(mainWindow, "actionPrint", "document-print.svg");
    actionSend = createAction(mainWindow, "actionSend", "mail-message-new.svg");
    actionExport = createAction(mainWindow, "actionExport", "document-export.svg");
    actionEdit = createAction(mainWindow, "actionEdit", "document-edit.svg", true);
    actionAddRow = createAction(mainWindow, "actionAddRow", "list-add.svg");
    actionRemoveRow = createAction(mainWindow, "actionRemoveRow", "list-remove.svg");
    actionReferenceNumber = createAction(mainWindow, "actionReferenceNumber");
    actionDatabase = createAction(mainWindow, "actionDatabase");
    actionQuit = createAction(mainWindow, "actionQuit", "application-exit.svg");
    actionCopyInvoice = createAction(mainWindow, "actionCopyInvoice");
    actionGeneralSettings = createAction(mainWindow, "actionGeneralSettings");
    actionCustomers = createAction(mainWindow, "actionCustomers");
    actionProducts = createAction(mainWindow, "actionProducts");
    actionBankAccounts = createAction(mainWindow, "actionBankAccounts");
    actionPrintSettings = createAction(mainWindow, "actionPrintSettings");
    actionEmailSettings = createAction(mainWindow, "actionEmailSettings");
    actionPrevious = createAction(mainWindow, "actionPrevious", "go-previous.svg");
    actionNext = createAction(mainWindow, "actionNext", "go-next.svg");
    actionFirst = createAction(mainWindow, "actionFirst", "go-first.svg");
    actionLast = createAction(mainWindow, "actionLast", "go-last.svg");
    actionSearch = createAction(mainWindow, "actionSearch", "edit-find.svg");
    actionSearchResults = createAction(mainWindow, "actionSearchResults");
    // Starts disabled; neither setupUi nor retranslateUi enables it.
    actionSearchResults->setEnabled(false);
    // Recent starts checked and the other four quick-search actions unchecked. No QActionGroup
    // joins them here, so checking one does not by itself uncheck the others.
    actionRecent = createAction(mainWindow, "actionRecent", nullptr, true);
    actionRecent->setChecked(true);
    actionDue = createAction(mainWindow, "actionDue", nullptr, true);
    actionOpen = createAction(mainWindow, "actionOpen", nullptr, true);
    actionCurrentDate = createAction(mainWindow, "actionCurrentDate", nullptr, true);
    actionSelectedCustomer = createAction(mainWindow, "actionSelectedCustomer", nullptr, true);
    actionInvoice = createAction(mainWindow, "actionInvoice");
    actionReminder = createAction(mainWindow, "actionReminder");
    actionReceipt = createAction(mainWindow, "actionReceipt");
    actionInvoiceM = createAction(mainWindow, "actionInvoiceM");
    actionReminderM = createAction(mainWindow, "actionReminderM");
    actionReceiptM = createAction(mainWindow, "actionReceiptM");
    actionInvoiceList = createAction(mainWindow, "actionInvoiceList");
    actionPayments = createAction(mainWindow, "actionPayments");
    actionImportPayments = createAction(mainWindow, "actionImportPayments");
    actionInterestInvoice = createAction(mainWindow, "actionInterestInvoice");
    actionCopyInvoiceM = createAction(mainWindow, "actionCopyInvoiceM");
    actionKronelImport = createAction(mainWindow, "actionKronelImport");
    actionRefresh = createAction(mainWindow, "actionRefresh");
    actionShowInvoices = createAction(mainWindow, "actionShowInvoices", nullptr, true);
    actionShowPayments = createAction(mainWindow, "actionShowPayments", nullptr, true);
    actionVatIncluded = createAction(mainWindow, "actionVatIncluded", nullptr, true);
    actionVatExcluded = createAction(mainWindow, "actionVatExcluded", nullptr, true);
    actionContents = createAction(mainWindow, "actionContents");
    actionAbout = createAction(mainWindow, "actionAbout");
    // The ...Button actions are separate QAction objects for the toolbar: retranslateUi gives them
    // their own short texts and tooltips but no shortcuts, so each key sequence stays on its
    // single menu action.
    actionPreviousButton = createAction(mainWindow, "actionPreviousButton", "go-previous.svg");
    actionNextButton = createAction(mainWindow, "actionNextButton", "go-next.svg");
    actionNewInvoiceButton = createAction(mainWindow, "actionNewInvoiceButton", "document-new.svg");
    actionPrintButton = createAction(mainWindow, "actionPrintButton", "document-print.svg");
    actionEditButton = createAction(mainWindow, "actionEditButton", "document-edit.svg", true);
    actionReferenceNumberButton = createAction(mainWindow, "actionReferenceNumberButton", "refnumber.svg");
    actionSearchButton = createAction(mainWindow, "actionSearchButton", "edit-find.svg");
    // The actions from here to the end of the list are not added to the menu bar or the toolbar in
    // setupUi; retranslateUi still gives some of them shortcuts, such as Ctrl+Up, Ctrl+Down and
    // Ctrl+V.
    actionMoveRowUp = createAction(mainWindow, "actionMoveRowUp", "go-up.svg");
    actionMoveRowDown = createAction(mainWindow, "actionMoveRowDown", "go-down.svg");
    actionCopy = createAction(mainWindow, "actionCopy");
    actionPaste = createAction(mainWindow, "actionPaste");
    actionToggleDiscountColumn = createAction(mainWindow, "actionToggleDiscountColumn", nullptr, true);
    actionToggleDiscountedAmountColumn =
        createAction(mainWindow, "actionToggleDiscountedAmountColumn", nullptr, true);
    actionToggleVatRateColumn = createAction(mainWindow, "actionToggleVatRateColumn", nullptr, true);
    actionToggleInvoiceDateColumn = createAction(mainWindow, "actionToggleInvoiceDateColumn", nullptr, true);
    actionToggleInvoiceDueDateColumn =
        createAction(mainWindow, "actionToggleInvoiceDueDateColumn", nullptr, true);
    actionCalculateInterest = createAction(mainWindow, "actionCalculateInterest");
    actionRemoveInterestRow = createAction(mainWindow, "actionRemoveInterestRow");
    actionClearInterestRows = createAction(mainWindow, "actionClearInterestRows");
    actionCreateInterestInvoice = createAction(mainWindow, "actionCreateInterestInvoice");
    actionAddInterestRows = createAction(mainWindow, "actionAddInterestRows");

    // Central area: header fields, the rows, the figures.
    centralWidget = createWidget<QWidget>(mainWindow, "centralWidget");
    // The central column stacks header, rows table and totals with stretch 1, 3 and 0: of 400
    // spare pixels of height the header gets 100 and the table 300, while the totals row keeps its
    // natural height.
    auto *centralLayout = new QVBoxLayout(centralWidget);
    centralLayout->setContentsMargins(11, 11, 11, 11);

    // Left column, vertical rule and right grid sit side by side with stretch 1, 0 and 1, so extra
    // width is split evenly between the two field columns and the rule stays thin.
    auto *headerLayout = new QHBoxLayout();
    auto *leftLayout = new QVBoxLayout();
    auto *leftGrid = new QGridLayout();
    // Each row of the left grid holds a label in column 0 and its editor in column 1: number,
    // date, buyer name and address.
    numberLabel = createWidget<QLabel>(centralWidget, "numberLabel");
    numberSpinBox = createWidget<QSpinBox>(centralWidget, "numberSpinBox");
    // Every number the database and norvela-cli take, so that showing a
    // stored invoice never clamps its number into a different one.
    numberSpinBox->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    dateLabel = createWidget<QLabel>(centralWidget, "dateLabel");
    dateEdit = createDateEdit(centralWidget, "dateEdit");
    nameLabel = createWidget<QLabel>(centralWidget, "nameLabel");
    nameLineEdit = createWidget<QLineEdit>(centralWidget, "nameLineEdit");
    addressLabel = createWidget<QLabel>(centralWidget, "addressLabel");
    addressTextEdit = createWidget<QPlainTextEdit>(centralWidget, "addressTextEdit");
    // The user cannot type into the address, but it can still take focus and stays in the tab
    // order set below.
    addressTextEdit->setReadOnly(true);
    leftGrid->addWidget(numberLabel, 0, 0);
    leftGrid->addWidget(numberSpinBox, 0, 1);
    leftGrid->addWidget(dateLabel, 1, 0);
    leftGrid->addWidget(dateEdit, 1, 1);
    leftGrid->addWidget(nameLabel, 2, 0);
    leftGrid->addWidget(nameLineEdit, 2, 1);
    // Top alignment keeps the address label level with the first line of the taller multi-line
    // editor beside it.
    leftGrid->addWidget(addressLabel, 3, 0, Qt::AlignTop);
    leftGrid->addWidget(addressTextEdit, 3, 1);
    leftLayout->addLayout(leftGrid);

    auto *buttonLayout = new QHBoxLayout();
    customerPushButton = createWidget<QPushButton>(centralWidget, "customerPushButton");
    customerPushButton->setIcon(QIcon(QStringLiteral(":/images/customers.svg")));
    addRowPushButton = createWidget<QPushButton>(centralWidget, "addRowPushButton");
    addRowPushButton->setIcon(QIcon(QStringLiteral(":/images/list-add.svg")));
    removeRowPushButton = createWidget<QPushButton>(centralWidget, "removeRowPushButton");
    removeRowPushButton->setIcon(QIcon(QStringLiteral(":/images/list-remove.svg")));
    buttonLayout->addWidget(customerPushButton);
    buttonLayout->addWidget(addRowPushButton);
    buttonLayout->addWidget(removeRowPushButton);
    // The expanding spacer takes the remaining width, so the three buttons stay packed at the
    // left.
    buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    leftLayout->addLayout(buttonLayout);
    headerLayout->addLayout(leftLayout, 1);

    line = createLine(centralWidget, "line");
    headerLayout->addWidget(line, 0);

    auto *rightGrid = new QGridLayout();
    typeLabel = createWidget<QLabel>(centralWidget, "typeLabel");
    typeComboBox = createWidget<QComboBox>(centralWidget, "typeComboBox");
    paymentTermsLabel = createWidget<QLabel>(centralWidget, "paymentTermsLabel");
    paymentTermsLineEdit = createWidget<QLineEdit>(centralWidget, "paymentTermsLineEdit");
    deliveryLabel = createWidget<QLabel>(centralWidget, "deliveryLabel");
    auto *deliveryLayout = new QHBoxLayout();
    deliveryLineEdit = createWidget<QLineEdit>(centralWidget, "deliveryLineEdit");
    deliveryDateLabel = createWidget<QLabel>(centralWidget, "deliveryDateLabel");
    deliveryDateLineEdit = createWidget<QLineEdit>(centralWidget, "deliveryDateLineEdit");
    // Capped at 120 pixels, so the delivery text field to its left gets the rest of the row.
    deliveryDateLineEdit->setMaximumWidth(120);
    deliveryLayout->addWidget(deliveryLineEdit);
    deliveryLayout->addWidget(deliveryDateLabel);
    deliveryLayout->addWidget(deliveryDateLineEdit);
    buyerRefLabel = createWidget<QLabel>(centralWidget, "buyerRefLabel");
    buyerRefLineEdit = createWidget<QLineEdit>(centralWidget, "buyerRefLineEdit");
    sellerRefLabel = createWidget<QLabel>(centralWidget, "sellerRefLabel");
    sellerRefLineEdit = createWidget<QLineEdit>(centralWidget, "sellerRefLineEdit");
    interestPercentLabel = createWidget<QLabel>(centralWidget, "interestPercentLabel");
    // QDoubleSpinBox shows two decimals by default, exactly the stored hundredths; with the range
    // set below, the top is 2147483647 / 100 = 21474836.47 and the bottom -21474836.48.
    interestPercentSpinBox = createWidget<QDoubleSpinBox>(centralWidget, "interestPercentSpinBox");
    // Hundredths of a percent in an int, as stored: every stored rate shows
    // as it is instead of clamping to the default 99,99.
    interestPercentSpinBox->setRange(std::numeric_limits<int>::min() / 100.0,
                                     std::numeric_limits<int>::max() / 100.0);
    dueDateLabel = createWidget<QLabel>(centralWidget, "dueDateLabel");
    dueDateEdit = createDateEdit(centralWidget, "dueDateEdit");
    rightGrid->addWidget(typeLabel, 0, 0);
    rightGrid->addWidget(typeComboBox, 0, 1);
    rightGrid->addWidget(paymentTermsLabel, 1, 0);
    rightGrid->addWidget(paymentTermsLineEdit, 1, 1);
    rightGrid->addWidget(deliveryLabel, 2, 0);
    // Row 2 holds a nested layout, so the delivery text, its date label and the date field share
    // the editor column.
    rightGrid->addLayout(deliveryLayout, 2, 1);
    rightGrid->addWidget(buyerRefLabel, 3, 0);
    rightGrid->addWidget(buyerRefLineEdit, 3, 1);
    rightGrid->addWidget(sellerRefLabel, 4, 0);
    rightGrid->addWidget(sellerRefLineEdit, 4, 1);
    rightGrid->addWidget(interestPercentLabel, 5, 0);
    rightGrid->addWidget(interestPercentSpinBox, 5, 1);
    rightGrid->addWidget(dueDateLabel, 6, 0);
    rightGrid->addWidget(dueDateEdit, 6, 1);
    headerLayout->addLayout(rightGrid, 1);
    centralLayout->addLayout(headerLayout, 1);

    invoiceItemTableView = createTable(centralWidget, "invoiceItemTableView");
    // The rows table selects single cells, and ExtendedSelection lets Shift and Ctrl add more, so
    // a selection can span several rows and columns.
    invoiceItemTableView->setSelectionBehavior(QAbstractItemView::SelectItems);
    invoiceItemTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    centralLayout->addWidget(invoiceItemTableView, 3);

    auto *figuresLayout = new QHBoxLayout();
    // Totals row, left to right: the position text, then total, VAT and open balance, each a
    // caption label followed by a bold figure label and split off by rules; the trailing spacer
    // keeps the group at the left.
    positionLabel = createWidget<QLabel>(centralWidget, "positionLabel");
    // At least 140 pixels wide, so a position text shorter than that does not shift the figures to
    // its right.
    positionLabel->setMinimumWidth(140);
    line_4 = createLine(centralWidget, "line_4");
    totalAmountLabel2 = createWidget<QLabel>(centralWidget, "totalAmountLabel2");
    totalAmountLabel = createFigureLabel(centralWidget, "totalAmountLabel");
    line_2 = createLine(centralWidget, "line_2");
    vatTotalLabel2 = createWidget<QLabel>(centralWidget, "vatTotalLabel2");
    vatTotalLabel = createFigureLabel(centralWidget, "vatTotalLabel");
    line_3 = createLine(centralWidget, "line_3");
    balanceLabel2 = createWidget<QLabel>(centralWidget, "balanceLabel2");
    balanceLabel = createFigureLabel(centralWidget, "balanceLabel");
    figuresLayout->addWidget(positionLabel);
    figuresLayout->addWidget(line_4);
    figuresLayout->addWidget(totalAmountLabel2);
    figuresLayout->addWidget(totalAmountLabel);
    figuresLayout->addWidget(line_2);
    figuresLayout->addWidget(vatTotalLabel2);
    figuresLayout->addWidget(vatTotalLabel);
    figuresLayout->addWidget(line_3);
    figuresLayout->addWidget(balanceLabel2);
    figuresLayout->addWidget(balanceLabel);
    figuresLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    centralLayout->addLayout(figuresLayout, 0);
    // The window takes ownership of centralWidget, which already owns every widget created on it
    // above.
    mainWindow->setCentralWidget(centralWidget);

    // Menus are parented to the menu bar, and the VAT-input menu to the Window menu, for ownership
    // only; each appears once its menuAction() is added below.
    menuBar = createWidget<QMenuBar>(mainWindow, "menuBar");
    menuInvoice = createWidget<QMenu>(menuBar, "menuInvoice");
    menuEdit = createWidget<QMenu>(menuBar, "menuEdit");
    menuMove = createWidget<QMenu>(menuBar, "menuMove");
    menuQuickSearch = createWidget<QMenu>(menuBar, "menuQuickSearch");
    menuReports = createWidget<QMenu>(menuBar, "menuReports");
    menuTools = createWidget<QMenu>(menuBar, "menuTools");
    menuWindow = createWidget<QMenu>(menuBar, "menuWindow");
    menuAmountVat = createWidget<QMenu>(menuWindow, "menuAmountVat");
    menuHelp = createWidget<QMenu>(menuBar, "menuHelp");
    mainWindow->setMenuBar(menuBar);

    // 22-pixel icons with the action text under each; the toolbar is docked at the top.
    toolBar = createWidget<QToolBar>(mainWindow, "toolBar");
    toolBar->setIconSize(QSize(22, 22));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mainWindow->addToolBar(Qt::TopToolBarArea, toolBar);

    listDockWidget = createWidget<QDockWidget>(mainWindow, "listDockWidget");
    // Each dock gets a plain contents widget with an 11-pixel-margin layout, handed over by
    // setWidget; the payment and interest docks below repeat the pattern.
    listDockWidgetContents = createWidget<QWidget>(listDockWidget, "listDockWidgetContents");
    auto *listLayout = new QVBoxLayout(listDockWidgetContents);
    listLayout->setContentsMargins(11, 11, 11, 11);
    invoiceTableView = createTable(listDockWidgetContents, "invoiceTableView");
    // The invoice list selects one whole row at a time and sorts when a header is clicked;
    // QTableView then calls the model's sort(), so only a model that implements it reorders.
    invoiceTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    invoiceTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    invoiceTableView->setShowGrid(false);
    invoiceTableView->setSortingEnabled(true);
    invoiceTableView->setMinimumWidth(380);
    listLayout->addWidget(invoiceTableView);
    listDockWidget->setWidget(listDockWidgetContents);
    // All three docks go to the right dock area, added in the order invoices, payments, interest.
    mainWindow->addDockWidget(Qt::RightDockWidgetArea, listDockWidget);

    paymentDockWidget = createWidget<QDockWidget>(mainWindow, "paymentDockWidget");
    // The payment dock can be closed, moved and floated; only this dock has its features set
    // explicitly, the other two keep Qt's defaults.
    paymentDockWidget->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                                   | QDockWidget::DockWidgetFloatable);
    paymentDockWidgetContents = createWidget<QWidget>(paymentDockWidget, "paymentDockWidgetContents");
    auto *paymentLayout = new QVBoxLayout(paymentDockWidgetContents);
    paymentLayout->setContentsMargins(11, 11, 11, 11);
    paymentTableView = createTable(paymentDockWidgetContents, "paymentTableView");
    // One cell at a time in the payments table.
    paymentTableView->setSelectionBehavior(QAbstractItemView::SelectItems);
    paymentTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    paymentLayout->addWidget(paymentTableView);
    auto *paymentButtons = new QHBoxLayout();
    paymentButtons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    addPaymentPushButton = createWidget<QPushButton>(paymentDockWidgetContents, "addPaymentPushButton");
    addPaymentPushButton->setIcon(QIcon(QStringLiteral(":/images/list-add.svg")));
    removePaymentPushButton = createWidget<QPushButton>(paymentDockWidgetContents, "removePaymentPushButton");
    removePaymentPushButton->setIcon(QIcon(QStringLiteral(":/images/list-remove.svg")));
    paymentButtons->addWidget(addPaymentPushButton);
    paymentButtons->addWidget(removePaymentPushButton);
    paymentLayout->addLayout(paymentButtons);
    paymentDockWidget->setWidget(paymentDockWidgetContents);
    mainWindow->addDockWidget(Qt::RightDockWidgetArea, paymentDockWidget);

    interestInvoiceDockWidget = createWidget<QDockWidget>(mainWindow, "interestInvoiceDockWidget");
    interestInvoiceDockWidgetContents =
        createWidget<QWidget>(interestInvoiceDockWidget, "interestInvoiceDockWidgetContents");
    auto *interestLayout = new QVBoxLayout(interestInvoiceDockWidgetContents);
    interestLayout->setContentsMargins(11, 11, 11, 11);
    interestTableView = createTable(interestInvoiceDockWidgetContents, "interestTableView");
    // Interest rows are selected as whole rows, several at once.
    interestTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    interestTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    interestLayout->addWidget(interestTableView);
    auto *interestButtons = new QHBoxLayout();
    interestButtons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    calculatePushButton = createWidget<QPushButton>(interestInvoiceDockWidgetContents, "calculatePushButton");
    createInterestInvoicePushButton =
        createWidget<QPushButton>(interestInvoiceDockWidgetContents, "createInterestInvoicePushButton");
    // Only the calculate button starts enabled; the other two interest buttons start disabled and
    // nothing in this file enables them.
    createInterestInvoicePushButton->setEnabled(false);
    addInterestRowsPushButton =
        createWidget<QPushButton>(interestInvoiceDockWidgetContents, "addInterestRowsPushButton");
    addInterestRowsPushButton->setEnabled(false);
    interestButtons->addWidget(calculatePushButton);
    interestButtons->addWidget(createInterestInvoicePushButton);
    interestButtons->addWidget(addInterestRowsPushButton);
    interestLayout->addLayout(interestButtons);
    interestInvoiceDockWidget->setWidget(interestInvoiceDockWidgetContents);
    mainWindow->addDockWidget(Qt::RightDockWidgetArea, interestInvoiceDockWidget);

    // A buddy takes the focus when its label's mnemonic is pressed: retranslateUi's text Laskun
    // &numero: makes Alt+N jump to numberSpinBox. Labels whose text has no &, such as Ostajan
    // nimi:, give their buddy no key.
    numberLabel->setBuddy(numberSpinBox);
    dateLabel->setBuddy(dateEdit);
    nameLabel->setBuddy(nameLineEdit);
    addressLabel->setBuddy(addressTextEdit);
    typeLabel->setBuddy(typeComboBox);
    paymentTermsLabel->setBuddy(paymentTermsLineEdit);
    deliveryLabel->setBuddy(deliveryLineEdit);
    deliveryDateLabel->setBuddy(deliveryDateLineEdit);
    buyerRefLabel->setBuddy(buyerRefLineEdit);
    sellerRefLabel->setBuddy(sellerRefLineEdit);
    interestPercentLabel->setBuddy(interestPercentSpinBox);
    dueDateLabel->setBuddy(dueDateEdit);

    // Tab follows this list, not the grid layout: from the customer button through date, name and
    // address to the invoice number, then the right column, the row buttons and the tables, ending
    // with the interest dock's buttons. Widgets that cannot take focus, such as a disabled button,
    // are passed over.
    const QList<QWidget *> tabOrder{
        customerPushButton, dateEdit, nameLineEdit, addressTextEdit, numberSpinBox, typeComboBox,
        paymentTermsLineEdit, deliveryLineEdit, deliveryDateLineEdit, buyerRefLineEdit, sellerRefLineEdit,
        interestPercentSpinBox, dueDateEdit, addRowPushButton, removeRowPushButton, invoiceItemTableView,
        invoiceTableView, paymentTableView, addPaymentPushButton, removePaymentPushButton, interestTableView,
        calculatePushButton, createInterestInvoicePushButton, addInterestRowsPushButton};
    // Each pass links a widget to the one before it: 24 widgets give 23 calls, from
    // (customerPushButton, dateEdit) to (createInterestInvoicePushButton,
    // addInterestRowsPushButton).
    for (int i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    // The order of these calls is the order of the menus on screen.
    menuBar->addAction(menuInvoice->menuAction());
    menuBar->addAction(menuEdit->menuAction());
    menuBar->addAction(menuMove->menuAction());
    menuBar->addAction(menuQuickSearch->menuAction());
    menuBar->addAction(menuReports->menuAction());
    menuBar->addAction(menuTools->menuAction());
    menuBar->addAction(menuWindow->menuAction());
    menuBar->addAction(menuHelp->menuAction());
    // Separators split the Invoice menu into three groups; the Move and Reports menus are grouped
    // the same way below.
    menuInvoice->addActions({actionNewInvoice, actionRemove, actionPrint, actionSend, actionExport});
    menuInvoice->addSeparator();
    menuInvoice->addActions({actionEdit, actionAddRow, actionRemoveRow, actionReferenceNumber});
    menuInvoice->addSeparator();
    menuInvoice->addActions({actionDatabase, actionQuit});
    menuEdit->addAction(actionCopyInvoice);
    menuEdit->addSeparator();
    menuEdit->addActions({actionGeneralSettings, actionCustomers, actionProducts, actionBankAccounts,
                          actionPrintSettings, actionEmailSettings});
    menuMove->addActions({actionPrevious, actionNext, actionFirst, actionLast});
    menuMove->addSeparator();
    menuMove->addActions({actionSearch, actionSearchResults});
    menuQuickSearch->addActions({actionRecent, actionDue, actionOpen, actionCurrentDate, actionSelectedCustomer});
    menuReports->addActions({actionInvoice, actionReminder, actionReceipt});
    menuReports->addSeparator();
    menuReports->addActions({actionInvoiceM, actionReminderM, actionReceiptM});
    menuReports->addSeparator();
    menuReports->addActions({actionInvoiceList, actionPayments});
    menuTools->addActions(
        {actionImportPayments, actionInterestInvoice, actionCopyInvoiceM, actionKronelImport, actionRefresh});
    // The VAT-input submenu comes first in the Window menu, above the show-invoices and
    // show-payments actions.
    menuWindow->addAction(menuAmountVat->menuAction());
    menuAmountVat->addActions({actionVatIncluded, actionVatExcluded});
    menuWindow->addActions({actionShowInvoices, actionShowPayments});
    menuHelp->addActions({actionContents, actionAbout});

    // The toolbar mostly uses the separate ...Button actions, but actionSend is the very object in
    // the Invoice menu, so its toolbar button shows the menu text and answers Ctrl+M.
    toolBar->addActions({actionPreviousButton, actionNextButton});
    toolBar->addSeparator();
    toolBar->addActions({actionNewInvoiceButton, actionPrintButton, actionSend, actionEditButton,
                         actionReferenceNumberButton});
    toolBar->addSeparator();
    toolBar->addAction(actionSearchButton);

    // Runs last, because it sets texts on members created above, which must already exist.
    retranslateUi(mainWindow);
}

void Ui_MainWindow::retranslateUi(QMainWindow *mainWindow)
{
    // Every string is looked up in the MainWindow context of the loaded translations; the source
    // texts are Finnish, so without a matching translation the Finnish text shows.
    const auto tr = [](const char *text) { return QCoreApplication::translate("MainWindow", text); };
    // shortcut and toolTip are optional: a null leaves that property as it was, so a repeated call
    // clears neither. Without an explicit tooltip, QAction shows its text as the tooltip.
    const auto set = [&tr](QAction *action, const char *text, const char *shortcut = nullptr,
                           const char *toolTip = nullptr) {
        action->setText(tr(text));
        if (shortcut)
            action->setShortcut(QKeySequence(QLatin1String(shortcut)));
        if (toolTip)
            action->setToolTip(tr(toolTip));
    };

    mainWindow->setWindowTitle(tr("Norvela"));

    set(actionNewInvoice, "&Uusi", "F7");
    set(actionRemove, "&Poista", "Ctrl+Del", "Poista lasku");
    set(actionPrint, "&Tulosta", "F9");
    set(actionSend, "L&ähetä", "Ctrl+M", "Lähetä sähköpostitse");
    set(actionExport, "V&ie", "Ctrl+E");
    set(actionEdit, "&Muokkaa", "F6");
    set(actionAddRow, "Lisää &rivi", "F8");
    set(actionRemoveRow, "P&oista rivi");
    set(actionReferenceNumber, "&Viitenumero ja lisätiedot", "Ctrl+L");
    set(actionDatabase, "Valitse &yritys", "F10");
    set(actionQuit, "&Lopeta", "Ctrl+Q");
    set(actionCopyInvoice, "Tee &laskusta kopio", "Ctrl+Shift+C");
    set(actionGeneralSettings, "P&erustiedot");
    set(actionCustomers, "&Asiakkaat");
    set(actionProducts, "&Tuotteet");
    set(actionBankAccounts, "&Pankkitilit");
    set(actionPrintSettings, "T&ulostusasetukset", nullptr, "Tulostusasetukset");
    set(actionEmailSettings, "&Sähköpostiasetukset");
    set(actionPrevious, "&Edellinen", "PgUp");
    set(actionNext, "&Seuraava", "PgDown");
    set(actionFirst, "E&nsimmäinen", "Ctrl+PgUp");
    set(actionLast, "&Viimeinen", "Ctrl+PgDown");
    set(actionSearch, "&Haku", "Ctrl+F");
    set(actionSearchResults, "Haku&tulokset");
    set(actionRecent, "&Viimeisimmät", "Ctrl+1");
    set(actionDue, "&Erääntyvät", "Ctrl+2");
    set(actionOpen, "&Avoimet", "Ctrl+3");
    set(actionCurrentDate, "&Tämänpäiväiset", "Ctrl+4");
    set(actionSelectedCustomer, "Va&littu asiakas", "Ctrl+5");
    set(actionInvoice, "&Valittu lasku", "Alt+1");
    set(actionReminder, "&Maksumuistutus", "Alt+3");
    set(actionReceipt, "&Kuitti", "Alt+4");
    set(actionInvoiceM, "&Useita laskuja", "Alt+2");
    set(actionReminderM, "Useita m&aksumuistutuksia");
    set(actionReceiptM, "Useita ku&itteja");
    set(actionInvoiceList, "Lasku&luettelo", "Alt+6");
    set(actionPayments, "&Suorituspäiväkirja", "Alt+7");
    set(actionImportPayments, "&Maksusuoritusten tuonti", "Ctrl+I");
    set(actionInterestInvoice, "&Viivästyskoron laskenta", "Ctrl+K");
    set(actionCopyInvoiceM, "&Ryhmälaskutus", "Ctrl+R");
    set(actionKronelImport, "&Kronel-aineiston tuonti");
    set(actionRefresh, "&Päivitä tiedot");
    set(actionShowInvoices, "&Laskut");
    set(actionShowPayments, "&Maksusuoritukset");
    set(actionVatIncluded, "Ve&rollinen");
    set(actionVatExcluded, "Vero&ton");
    set(actionContents, "&Sisältö", "F1");
    set(actionAbout, "&Tietoja ohjelmasta");
    set(actionPreviousButton, "Edellinen", nullptr, "Edellinen lasku");
    set(actionNextButton, "Seuraava", nullptr, "Seuraava lasku");
    set(actionNewInvoiceButton, "Uusi", nullptr, "Uusi lasku");
    set(actionPrintButton, "Tulosta", nullptr, "Tulosta lasku");
    set(actionEditButton, "Muokkaa laskua", nullptr, "Muokkaa laskua");
    set(actionReferenceNumberButton, "Viitenro ja lisätiedot", nullptr,
        "Muokkaa laskun viitenumeroa ja lisätietoja");
    set(actionSearchButton, "&Haku", nullptr, "Haku");
    set(actionMoveRowUp, "Siirrä ylös", "Ctrl+Up", "Siirrä ylös");
    set(actionMoveRowDown, "Siirrä alas", "Ctrl+Down");
    set(actionCopy, "&Kopioi laskurivit");
    set(actionPaste, "&Liitä laskurivit", "Ctrl+V");
    set(actionToggleDiscountColumn, "Näytä &alennus-%");
    set(actionToggleDiscountedAmountColumn, "Näytä a&lennettu à-hinta");
    set(actionToggleVatRateColumn, "Näytä ALV-%");
    set(actionToggleInvoiceDateColumn, "Päivämäärä");
    set(actionToggleInvoiceDueDateColumn, "Eräpäivä");
    set(actionCalculateInterest, "Laske");
    set(actionRemoveInterestRow, "Poista");
    set(actionClearInterestRows, "Tyhjennä");
    set(actionCreateInterestInvoice, "Luo korkolasku");
    set(actionAddInterestRows, "Lisää laskurivit");

    // Labels and buttons get only their texts here; a letter after & becomes an Alt key, acting
    // directly on a button such as Hae &asiakas and through the buddy for a label.
    numberLabel->setText(tr("Laskun &numero:"));
    dateLabel->setText(tr("P&äivämäärä:"));
    nameLabel->setText(tr("Ostajan nimi:"));
    addressLabel->setText(tr("Ostajan osoite:"));
    customerPushButton->setText(tr("Hae &asiakas"));
    addRowPushButton->setText(tr("&Lisää rivi"));
    removeRowPushButton->setText(tr("Poista rivi"));
    typeLabel->setText(tr("Tyyppi:"));
    paymentTermsLabel->setText(tr("Maksueh&dot:"));
    deliveryLabel->setText(tr("T&oimitus:"));
    deliveryDateLabel->setText(tr("Pvm"));
    // The short Pvm label is paired with a tooltip on the date field itself.
    deliveryDateLineEdit->setToolTip(tr("Toimituspäivä"));
    buyerRefLabel->setText(tr("Viittee&nne:"));
    sellerRefLabel->setText(tr("Viittee&mme:"));
    interestPercentLabel->setText(tr("&Viivästyskorko:"));
    // The suffix is part of the spin box text and is translated too; the leading space separates
    // it from the number, and the spin box drops the suffix when reading typed input.
    interestPercentSpinBox->setSuffix(tr(" %"));
    dueDateLabel->setText(tr("&Eräpäivä:"));
    totalAmountLabel2->setText(tr("Yhteensä:"));
    // The three figure labels start at 0,00, written with a decimal comma like the other source
    // texts.
    totalAmountLabel->setText(tr("0,00"));
    vatTotalLabel2->setText(tr("ALV:"));
    vatTotalLabel->setText(tr("0,00"));
    balanceLabel2->setText(tr("Avoin saldo:"));
    balanceLabel->setText(tr("0,00"));

    // Menu titles carry mnemonics too: L&asku opens the first menu with Alt+A.
    menuInvoice->setTitle(tr("L&asku"));
    menuEdit->setTitle(tr("M&uokkaa"));
    menuMove->setTitle(tr("&Siirry"));
    menuQuickSearch->setTitle(tr("Pi&kahaku"));
    menuReports->setTitle(tr("&Tulosteet"));
    menuTools->setTitle(tr("T&yökalut"));
    menuWindow->setTitle(tr("&Ikkuna"));
    menuAmountVat->setTitle(tr("à-&hinnan syöttö"));
    menuHelp->setTitle(tr("&Ohje"));
    // These titles also name the toolbar and the docks in the context menu QMainWindow offers for
    // showing and hiding them.
    toolBar->setWindowTitle(tr("Työkalurivi"));

    listDockWidget->setWindowTitle(tr("Laskut"));
    paymentDockWidget->setWindowTitle(tr("Maksusuoritukset"));
    addPaymentPushButton->setText(tr("Lisää"));
    removePaymentPushButton->setText(tr("Poista"));
    interestInvoiceDockWidget->setWindowTitle(tr("Viivästyskoron laskenta"));
    calculatePushButton->setText(tr("L&aske"));
    createInterestInvoicePushButton->setText(tr("Luo lasku"));
    addInterestRowsPushButton->setText(tr("Lisää rivit"));
}
