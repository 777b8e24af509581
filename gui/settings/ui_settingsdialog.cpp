/*
 * Builds the settings dialog onto a caller's QDialog: a grid with a tab widget above an OK/Cancel
 * button box, and six tabs for general company data, customers, products, bank accounts, print
 * settings and email. setupUi creates the context-menu actions first, then the grid, tab widget
 * and button box, then calls each tab method in turn; each one parents its page to tabWidget and
 * appends it with addTab, so the call order fixes the tab order. Small helpers create widgets
 * carrying the same object name as the member that stores them. retranslateUi runs last and sets
 * every visible text, which is why tabs are added with empty titles.
 */
#include "gui/settings/ui_settingsdialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Creates a widget of the given type with a parent and an object name; the parent takes ownership
// under Qt's object tree, so callers never delete the result.
template <typename Widget>
Widget *make(QWidget *parent, const char *name)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Actions are parented to the dialog, so they live as long as it does; an icon is set only when a
// path is passed, and the others stay iconless.
QAction *makeAction(QDialog *dialog, const char *name, const char *icon = nullptr)
{
    auto *action = new QAction(dialog);
    action->setObjectName(QLatin1String(name));
    if (icon)
        action->setIcon(QIcon(QLatin1String(icon)));
    return action;
}

// autoDefault is turned off so none of these buttons becomes the dialog's default when it takes
// focus, and Enter keeps going to the button box.
QPushButton *makeButton(QWidget *parent, const char *name, const char *icon = nullptr)
{
    auto *button = make<QPushButton>(parent, name);
    if (icon)
        button->setIcon(QIcon(QLatin1String(icon)));
    button->setAutoDefault(false);
    return button;
}

// Every table built here hides its vertical header, so no row numbers column is shown.
QTableView *makeTable(QWidget *parent, const char *name)
{
    auto *view = make<QTableView>(parent, name);
    view->verticalHeader()->setVisible(false);
    return view;
}

// A sunken vertical line placed between a search field and its row of buttons.
QFrame *makeSeparator(QWidget *parent, const char *name)
{
    auto *frame = make<QFrame>(parent, name);
    frame->setFrameShape(QFrame::VLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

// A scroll area filling a tab, whose page grows with the window and never
// scrolls sideways.
QWidget *makeScrollPage(QWidget *tab, QScrollArea **area, const char *name)
{
    // The tab gets a layout with 3-pixel margins holding only the scroll area; the area is also
    // written through the out parameter so the caller's member is set, while the return value is
    // the inner page the caller fills.
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(3, 3, 3, 3);
    *area = make<QScrollArea>(tab, name);
    (*area)->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    (*area)->setWidgetResizable(true);
    (*area)->setFrameShape(QFrame::NoFrame);
    // Created without a parent, but setWidget hands it to the scroll area, which then owns it.
    auto *page = new QWidget();
    // The page name is the area name plus WidgetContents, for example scrollArea gives
    // scrollAreaWidgetContents.
    page->setObjectName(QLatin1String(name) + QLatin1String("WidgetContents"));
    (*area)->setWidget(page);
    layout->addWidget(*area);
    return page;
}

// Resource paths shared by the tabs, so add, remove, edit, print, import and export buttons and
// actions show the same icons everywhere.
const char addIcon[] = ":/images/list-add.svg";
const char removeIcon[] = ":/images/list-remove.svg";
const char editIcon[] = ":/images/document-edit.svg";
const char printIcon[] = ":/images/document-print.svg";
const char importIcon[] = ":/images/document-import.svg";
const char exportIcon[] = ":/images/document-export.svg";

} // namespace

void Ui_SettingsDialog::setupUi(QDialog *dialog)
{
    // A name set by the caller is kept; only an unnamed dialog gets SettingsDialog.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("SettingsDialog"));
    // Starting size only; the grid layout can still resize the dialog.
    dialog->resize(900, 650);

    // Actions are created before any tab and before retranslateUi, which sets their texts; none of
    // them is added to a widget in this file.
    actionMoveBankAccountUp = makeAction(dialog, "actionMoveBankAccountUp", ":/images/go-up.svg");
    actionMoveBankAccountDown = makeAction(dialog, "actionMoveBankAccountDown", ":/images/go-down.svg");
    actionAddCustomer = makeAction(dialog, "actionAddCustomer", addIcon);
    actionRemoveCustomer = makeAction(dialog, "actionRemoveCustomer", removeIcon);
    actionCheckVatNumber = makeAction(dialog, "actionCheckVatNumber");
    actionMoveCustomerColToLeft = makeAction(dialog, "actionMoveCustomerColToLeft");
    actionMoveCustomerColToRight = makeAction(dialog, "actionMoveCustomerColToRight");
    actionAddProduct = makeAction(dialog, "actionAddProduct", addIcon);
    // Forces the icon to show in menus even on platforms that hide menu icons by default.
    actionAddProduct->setIconVisibleInMenu(true);
    actionRemoveProduct = makeAction(dialog, "actionRemoveProduct", removeIcon);
    actionRemoveProduct->setIconVisibleInMenu(true);
    actionDefaultProduct = makeAction(dialog, "actionDefaultProduct");
    // Checkable, so the action carries an on/off state rather than firing once.
    actionDefaultProduct->setCheckable(true);
    actionSelectAllProducts = makeAction(dialog, "actionSelectAllProducts");
    actionDefaultBankAccount = makeAction(dialog, "actionDefaultBankAccount");
    actionDefaultBankAccount->setCheckable(true);
    actionAddBankAccount = makeAction(dialog, "actionAddBankAccount", addIcon);
    actionRemoveBankAccount = makeAction(dialog, "actionRemoveBankAccount", removeIcon);
    actionEditCustomer = makeAction(dialog, "actionEditCustomer", editIcon);

    // Row 0 holds the tab widget and row 1 the button box, one column wide.
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    tabWidget = make<QTabWidget>(dialog, "tabWidget");
    gridLayout->addWidget(tabWidget, 0, 0);
    buttonBox = make<QDialogButtonBox>(dialog, "buttonBox");
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    gridLayout->addWidget(buttonBox, 1, 0);

    // Order matters: each call appends one tab, so reordering these calls reorders the tabs; all
    // of them need tabWidget to exist already.
    setupGeneralTab(dialog);
    setupCustomersTab(dialog);
    setupProductsTab(dialog);
    setupBankAccountsTab(dialog);
    setupPrintSettingsTab(dialog);
    setupEmailTab(dialog);
    // Makes the general tab the one shown when the dialog opens.
    tabWidget->setCurrentIndex(0);

    // Must follow every tab setup call, since it dereferences members created in all six tabs.
    retranslateUi(dialog);
    // Only rejected is connected here, so Cancel closes the dialog; this method connects nothing
    // to OK's accepted signal.
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

// The dialog parameter is unused; every widget is parented to the scrolled page or to the tab
// instead.
void Ui_SettingsDialog::setupGeneralTab(QDialog *)
{
    generalTab = make<QWidget>(tabWidget, "generalTab");
    // The general tab scrolls vertically, and its scroll area is stored in the scrollArea member.
    QWidget *page = makeScrollPage(generalTab, &scrollArea, "scrollArea");
    auto *pageLayout = new QVBoxLayout(page);
    auto *form = new QFormLayout();
    // Every field that is not fixed-size widens with the form, so line edits fill the width of the
    // page.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    pageLayout->addLayout(form);
    // The stretch under the form keeps the rows packed at the top when the page is taller than the
    // form.
    pageLayout->addStretch();

    // Makes a label and a line edit on the page, stores both through the out pointers, makes the
    // label the edit's buddy so the label's & shortcut focuses the edit, and appends them as one
    // form row.
    const auto lineRow = [page, form](QLabel **label, const char *labelName, QLineEdit **edit, const char *editName) {
        *label = make<QLabel>(page, labelName);
        *edit = make<QLineEdit>(page, editName);
        (*label)->setBuddy(*edit);
        form->addRow(*label, *edit);
    };

    lineRow(&nameLabel, "nameLabel", &nameLineEdit, "nameLineEdit");

    // Business ID and VAT number share one row: the VAT label sits inside the field layout, so it
    // has no label column of its own and needs its own buddy.
    businessIdLabel = make<QLabel>(page, "businessIdLabel");
    businessIdLineEdit = make<QLineEdit>(page, "businessIdLineEdit");
    businessIdLabel->setBuddy(businessIdLineEdit);
    vatNumberLabel = make<QLabel>(page, "vatNumberLabel");
    vatNumberLineEdit = make<QLineEdit>(page, "vatNumberLineEdit");
    vatNumberLabel->setBuddy(vatNumberLineEdit);
    auto *businessIdRow = new QHBoxLayout();
    businessIdRow->addWidget(businessIdLineEdit);
    businessIdRow->addWidget(vatNumberLabel);
    businessIdRow->addWidget(vatNumberLineEdit);
    form->addRow(businessIdLabel, businessIdRow);

    lineRow(&streetNameLabel, "streetNameLabel", &streetNameLineEdit, "streetNameLineEdit");

    postCodeLabel = make<QLabel>(page, "postCodeLabel");
    postCodeLineEdit = make<QLineEdit>(page, "postCodeLineEdit");
    // The post code is held between 60 and 100 pixels wide, leaving the rest of the row to the
    // town name.
    postCodeLineEdit->setMinimumWidth(60);
    postCodeLineEdit->setMaximumWidth(100);
    postCodeLabel->setBuddy(postCodeLineEdit);
    // The town name has no label or buddy of its own; the post code label is the only label on
    // this row.
    townNameLineEdit = make<QLineEdit>(page, "townNameLineEdit");
    auto *postRow = new QHBoxLayout();
    postRow->addWidget(postCodeLineEdit);
    postRow->addWidget(townNameLineEdit);
    form->addRow(postCodeLabel, postRow);

    lineRow(&countryLabel, "countryLabel", &countryLineEdit, "countryLineEdit");
    lineRow(&phoneNumberLabel, "phoneNumberLabel", &phoneNumberLineEdit, "phoneNumberLineEdit");
    lineRow(&emailAddressLabel, "emailAddressLabel", &emailAddressLineEdit, "emailAddressLineEdit");
    lineRow(&webAddressLabel, "webAddressLabel", &webAddressLineEdit, "webAddressLineEdit");
    lineRow(&paymentTermsLabel, "paymentTermsLabel", &paymentTermsLineEdit, "paymentTermsLineEdit");

    interestPercentLabel = make<QLabel>(page, "interestPercentLabel");
    interestPercentSpinBox = make<QDoubleSpinBox>(page, "interestPercentSpinBox");
    // Two decimals between 0 and 100; the percent suffix is added later by retranslateUi.
    interestPercentSpinBox->setDecimals(2);
    interestPercentSpinBox->setRange(0.0, 100.0);
    interestPercentLabel->setBuddy(interestPercentSpinBox);
    auto *interestRow = new QHBoxLayout();
    interestRow->addWidget(interestPercentSpinBox);
    // The stretch keeps the spin box at its natural width instead of filling the row.
    interestRow->addStretch();
    form->addRow(interestPercentLabel, interestRow);

    lineRow(&complaintsLabel, "complaintsLabel", &complaintsLineEdit, "complaintsLineEdit");

    interestProductLabel = make<QLabel>(page, "interestProductLabel");
    interestProductLineEdit = make<QLineEdit>(page, "interestProductLineEdit");
    // The product code field is capped at 150 pixels, and the name label beside it gets stretch 1
    // to fill the rest; this file never sets that label's text.
    interestProductLineEdit->setMaximumWidth(150);
    interestProductLabel->setBuddy(interestProductLineEdit);
    interestProductNameLabel = make<QLabel>(page, "interestProductNameLabel");
    auto *productRow = new QHBoxLayout();
    productRow->addWidget(interestProductLineEdit);
    productRow->addWidget(interestProductNameLabel, 1);
    form->addRow(interestProductLabel, productRow);

    refNumberTemplateLabel = make<QLabel>(page, "refNumberTemplateLabel");
    refNumberTemplateLineEdit = make<QLineEdit>(page, "refNumberTemplateLineEdit");
    // Same shape as the product row: a field capped at 150 pixels and a stretching label beside
    // it, which here shows the placeholder legend.
    refNumberTemplateLineEdit->setMaximumWidth(150);
    refNumberTemplateLabel->setBuddy(refNumberTemplateLineEdit);
    refNumberLegendLabel = make<QLabel>(page, "refNumberLegendLabel");
    auto *templateRow = new QHBoxLayout();
    templateRow->addWidget(refNumberTemplateLineEdit);
    templateRow->addWidget(refNumberLegendLabel, 1);
    form->addRow(refNumberTemplateLabel, templateRow);

    // Added with an empty title; retranslateUi finds the tab with indexOf and sets its text.
    tabWidget->addTab(generalTab, QString());
}

void Ui_SettingsDialog::setupCustomersTab(QDialog *)
{
    // This tab has no scroll area: the table view scrolls by itself.
    customersTab = make<QWidget>(tabWidget, "customersTab");
    auto *layout = new QVBoxLayout(customersTab);
    auto *row = new QHBoxLayout();
    customerSearchLabel = make<QLabel>(customersTab, "customerSearchLabel");
    customerSearchLineEdit = make<QLineEdit>(customersTab, "customerSearchLineEdit");
    customerSearchLabel->setBuddy(customerSearchLineEdit);
    // Separates the search field from the command buttons.
    line = makeSeparator(customersTab, "line");
    editCustomerPushButton = makeButton(customersTab, "editCustomerPushButton", editIcon);
    addCustomerPushButton = makeButton(customersTab, "addCustomerPushButton", addIcon);
    removeCustomerPushButton = makeButton(customersTab, "removeCustomerPushButton", removeIcon);
    customerOptionsPushButton = makeButton(customersTab, "customerOptionsPushButton");
    printCustomerListPushButton = makeButton(customersTab, "printCustomerListPushButton", printIcon);
    importCustomersPushButton = makeButton(customersTab, "importCustomersPushButton", importIcon);
    exportCustomersPushButton = makeButton(customersTab, "exportCustomersPushButton", exportIcon);
    row->addWidget(customerSearchLabel);
    row->addWidget(customerSearchLineEdit);
    row->addWidget(line);
    // The buttons are added left to right in this list's order, after the search field and the
    // separator.
    for (QPushButton *button : {editCustomerPushButton, addCustomerPushButton, removeCustomerPushButton,
                                customerOptionsPushButton, printCustomerListPushButton, importCustomersPushButton,
                                exportCustomersPushButton})
        row->addWidget(button);
    layout->addLayout(row);

    customerTableView = makeTable(customersTab, "customerTableView");
    // ActionsContextMenu makes right-click show the view's own action list; the actions created in
    // setupUi appear only once some code adds them to this view.
    customerTableView->setContextMenuPolicy(Qt::ActionsContextMenu);
    // One customer at a time can be selected.
    customerTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting by header click is on, so the view's row order can differ from the model's.
    customerTableView->setSortingEnabled(true);
    layout->addWidget(customerTableView);
    tabWidget->addTab(customersTab, QString());
}

void Ui_SettingsDialog::setupProductsTab(QDialog *)
{
    productsTab = make<QWidget>(tabWidget, "productsTab");
    auto *layout = new QVBoxLayout(productsTab);
    auto *row = new QHBoxLayout();
    productSearchLabel = make<QLabel>(productsTab, "productSearchLabel");
    productSearchLineEdit = make<QLineEdit>(productsTab, "productSearchLineEdit");
    productSearchLabel->setBuddy(productSearchLineEdit);
    // Same search field, separator and button row as the customers tab, with five buttons instead
    // of seven.
    line_2 = makeSeparator(productsTab, "line_2");
    addProductPushButton = makeButton(productsTab, "addProductPushButton", addIcon);
    removeProductPushButton = makeButton(productsTab, "removeProductPushButton", removeIcon);
    printProductListPushButton = makeButton(productsTab, "printProductListPushButton", printIcon);
    importProductsPushButton = makeButton(productsTab, "importProductsPushButton", importIcon);
    exportProductsPushButton = makeButton(productsTab, "exportProductsPushButton", exportIcon);
    row->addWidget(productSearchLabel);
    row->addWidget(productSearchLineEdit);
    row->addWidget(line_2);
    for (QPushButton *button : {addProductPushButton, removeProductPushButton, printProductListPushButton,
                                importProductsPushButton, exportProductsPushButton})
        row->addWidget(button);
    layout->addLayout(row);

    productTableView = makeTable(productsTab, "productTableView");
    // CustomContextMenu shows nothing by itself: right-click only emits
    // customContextMenuRequested, unlike the customer table.
    productTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The selection mode is left at the view's default, unlike the single-selection customer and
    // bank account tables.
    productTableView->setSortingEnabled(true);
    layout->addWidget(productTableView);
    tabWidget->addTab(productsTab, QString());
}

void Ui_SettingsDialog::setupBankAccountsTab(QDialog *)
{
    bankAccountsTab = make<QWidget>(tabWidget, "bankAccountsTab");
    auto *layout = new QVBoxLayout(bankAccountsTab);
    auto *row = new QHBoxLayout();
    addBankAccountPushButton = makeButton(bankAccountsTab, "addBankAccountPushButton", addIcon);
    removeBankAccountPushButton = makeButton(bankAccountsTab, "removeBankAccountPushButton", removeIcon);
    row->addWidget(addBankAccountPushButton);
    row->addWidget(removeBankAccountPushButton);
    // The stretch keeps the two buttons at the left edge.
    row->addStretch();
    layout->addLayout(row);

    bankAccountTableView = makeTable(bankAccountsTab, "bankAccountTableView");
    bankAccountTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    bankAccountTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting by header click is off, so the view keeps the model's row order.
    bankAccountTableView->setSortingEnabled(false);
    layout->addWidget(bankAccountTableView);
    tabWidget->addTab(bankAccountsTab, QString());
}

void Ui_SettingsDialog::setupPrintSettingsTab(QDialog *)
{
    printSettingsTab = make<QWidget>(tabWidget, "printSettingsTab");
    // The print settings tab scrolls like the general tab, with its area stored in scrollArea_2.
    QWidget *page = makeScrollPage(printSettingsTab, &scrollArea_2, "scrollArea_2");
    auto *pageLayout = new QVBoxLayout(page);
    auto *form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    pageLayout->addLayout(form);
    pageLayout->addStretch();

    // Row 0: the printers.
    printerLabel = make<QLabel>(page, "printerLabel");
    // A four-column grid: labels in column 0, combo boxes spanning columns 1 to 3, and the copies
    // row split into a spin box, a unit label and its own printer combo.
    auto *printers = new QGridLayout();
    invoicePrinterLabel = make<QLabel>(page, "invoicePrinterLabel");
    invoicePrinterComboBox = make<QComboBox>(page, "invoicePrinterComboBox");
    printers->addWidget(invoicePrinterLabel, 0, 0);
    printers->addWidget(invoicePrinterComboBox, 0, 1, 1, 3);
    copiesPrinterLabel = make<QLabel>(page, "copiesPrinterLabel");
    copiesSpinBox = make<QSpinBox>(page, "copiesSpinBox");
    // Copies run from 0 to 99.
    copiesSpinBox->setRange(0, 99);
    copiesLabel2 = make<QLabel>(page, "copiesLabel2");
    copiesPrinterComboBox = make<QComboBox>(page, "copiesPrinterComboBox");
    printers->addWidget(copiesPrinterLabel, 1, 0);
    printers->addWidget(copiesSpinBox, 1, 1);
    printers->addWidget(copiesLabel2, 1, 2);
    printers->addWidget(copiesPrinterComboBox, 1, 3);
    printPreviewCheckBox = make<QCheckBox>(page, "printPreviewCheckBox");
    // The check box starts in column 1, so it lines up under the fields rather than the labels.
    printers->addWidget(printPreviewCheckBox, 2, 1, 1, 3);
    reportsPrinterLabel = make<QLabel>(page, "reportsPrinterLabel");
    reportsPrinterComboBox = make<QComboBox>(page, "reportsPrinterComboBox");
    printers->addWidget(reportsPrinterLabel, 3, 0);
    printers->addWidget(reportsPrinterComboBox, 3, 1, 1, 3);
    // Only column 3 stretches, so the spanning combos and the copies printer combo widen while the
    // spin box and unit label keep their size.
    printers->setColumnStretch(3, 1);
    // The row's label has the invoice printer combo as buddy, so its shortcut jumps to that combo.
    printerLabel->setBuddy(invoicePrinterComboBox);
    form->addRow(printerLabel, printers);

    // Row 1: what an invoice row shows.
    invoiceFormLabel = make<QLabel>(page, "invoiceFormLabel");
    auto *itemOptions = new QHBoxLayout();
    itemOptionsLabel = make<QLabel>(page, "itemOptionsLabel");
    productRadioButton = make<QRadioButton>(page, "productRadioButton");
    textRadioButton = make<QRadioButton>(page, "textRadioButton");
    productAndTextRadioButton = make<QRadioButton>(page, "productAndTextRadioButton");
    itemOptions->addWidget(itemOptionsLabel);
    itemOptions->addWidget(productRadioButton);
    itemOptions->addWidget(textRadioButton);
    itemOptions->addWidget(productAndTextRadioButton);
    // The stretch keeps the label and three radio buttons at the left.
    itemOptions->addStretch();
    form->addRow(invoiceFormLabel, itemOptions);

    // Row 2: logo, texts and VAT rounding.
    auto *invoiceForm = new QFormLayout();
    invoiceForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    logoLabel2 = make<QLabel>(page, "logoLabel2");
    auto *logoRow = new QHBoxLayout();
    // A sunken box around the logo preview label.
    frame = make<QFrame>(page, "frame");
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    auto *frameLayout = new QVBoxLayout(frame);
    logoLabel = make<QLabel>(frame, "logoLabel");
    // The preview is at least 100 by 100 pixels and at most 200 pixels tall, with the image
    // centred.
    logoLabel->setMinimumSize(100, 100);
    logoLabel->setMaximumHeight(200);
    logoLabel->setAlignment(Qt::AlignCenter);
    frameLayout->addWidget(logoLabel);
    // The frame gets stretch 1 and takes the row's width; the two tool buttons sit stacked at its
    // right, pushed to the top by a stretch.
    logoRow->addWidget(frame, 1);
    auto *logoButtons = new QVBoxLayout();
    loadLogoButton = make<QToolButton>(page, "loadLogoButton");
    loadLogoButton->setIcon(QIcon(QStringLiteral(":/images/insert-image.svg")));
    removeLogoButton = make<QToolButton>(page, "removeLogoButton");
    removeLogoButton->setIcon(QIcon(QStringLiteral(":/images/edit-delete.svg")));
    logoButtons->addWidget(loadLogoButton);
    logoButtons->addWidget(removeLogoButton);
    logoButtons->addStretch();
    logoRow->addLayout(logoButtons);
    // The logo label's buddy is the load button, so its shortcut focuses that button.
    logoLabel2->setBuddy(loadLogoButton);
    invoiceForm->addRow(logoLabel2, logoRow);

    auto *logoHeightRow = new QHBoxLayout();
    logoHeightLabel = make<QLabel>(page, "logoHeightLabel");
    logoHeightSpinBox = make<QDoubleSpinBox>(page, "logoHeightSpinBox");
    logoHeightSpinBox->setDecimals(1);
    // One decimal from 0.1 to 100, so the height can never be zero; the unit label text comes from
    // retranslateUi.
    logoHeightSpinBox->setRange(0.1, 100.0);
    logoHeightUnitLabel = make<QLabel>(page, "logoHeightUnitLabel");
    logoHeightRow->addWidget(logoHeightLabel);
    logoHeightRow->addWidget(logoHeightSpinBox);
    logoHeightRow->addWidget(logoHeightUnitLabel);
    logoHeightRow->addStretch();
    // An empty label string leaves the label column blank for this row.
    invoiceForm->addRow(QString(), logoHeightRow);

    // Takes the target form as a parameter so it serves both the invoice and payment slip forms;
    // each text edit is capped at 80 pixels tall and Tab moves focus on instead of typing a tab
    // character.
    const auto textRow = [page](QFormLayout *layout, QLabel **label, const char *labelName, QPlainTextEdit **edit,
                                const char *editName) {
        *label = make<QLabel>(page, labelName);
        *edit = make<QPlainTextEdit>(page, editName);
        (*edit)->setMaximumHeight(80);
        (*edit)->setTabChangesFocus(true);
        (*label)->setBuddy(*edit);
        layout->addRow(*label, *edit);
    };
    textRow(invoiceForm, &reminderTextLabel, "reminderTextLabel", &reminderTextEdit, "reminderTextEdit");
    textRow(invoiceForm, &noticeText1Label, "noticeText1Label", &noticeText1TextEdit, "noticeText1TextEdit");

    footerTextsLabel = make<QLabel>(page, "footerTextsLabel");
    auto *footers = new QVBoxLayout();
    // Three footer line edits stacked with 2-pixel spacing; the row's label has the first as
    // buddy.
    footers->setSpacing(2);
    footerText1LineEdit = make<QLineEdit>(page, "footerText1LineEdit");
    footerText2LineEdit = make<QLineEdit>(page, "footerText2LineEdit");
    footerText3LineEdit = make<QLineEdit>(page, "footerText3LineEdit");
    footers->addWidget(footerText1LineEdit);
    footers->addWidget(footerText2LineEdit);
    footers->addWidget(footerText3LineEdit);
    footerTextsLabel->setBuddy(footerText1LineEdit);
    invoiceForm->addRow(footerTextsLabel, footers);

    roundingModeLabel = make<QLabel>(page, "roundingModeLabel");
    auto *rounding = new QHBoxLayout();
    roundingMode1RadioButton = make<QRadioButton>(page, "roundingMode1RadioButton");
    roundingMode2RadioButton = make<QRadioButton>(page, "roundingMode2RadioButton");
    rounding->addWidget(roundingMode1RadioButton);
    rounding->addWidget(roundingMode2RadioButton);
    rounding->addStretch();
    invoiceForm->addRow(roundingModeLabel, rounding);
    // The whole nested invoice form becomes one row of the outer form.
    form->addRow(QString(), invoiceForm);

    // Rows 3 and 4: the payment slip.
    formLabel = make<QLabel>(page, "formLabel");
    // The check box stands in the field column of its own row, next to the slip label.
    barcodeCheckBox = make<QCheckBox>(page, "barcodeCheckBox");
    form->addRow(formLabel, barcodeCheckBox);
    // Another nested form, so the slip's notice text is indented under the outer field column like
    // the invoice texts.
    auto *slipForm = new QFormLayout();
    slipForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    textRow(slipForm, &noticeText2Label, "noticeText2Label", &noticeText2TextEdit, "noticeText2TextEdit");
    form->addRow(QString(), slipForm);

    // Rows 5 and 6: template and language.
    templatesLabel = make<QLabel>(page, "templatesLabel");
    auto *templates = new QHBoxLayout();
    templateInvoiceComboBox = make<QComboBox>(page, "templateInvoiceComboBox");
    // The template combo resizes to fit its longest entry rather than filling the row.
    templateInvoiceComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    templatesPushButton = makeButton(page, "templatesPushButton");
    templates->addWidget(templateInvoiceComboBox);
    templates->addWidget(templatesPushButton);
    templates->addStretch();
    form->addRow(templatesLabel, templates);

    languageLabel = make<QLabel>(page, "languageLabel");
    languageComboBox = make<QComboBox>(page, "languageComboBox");
    // Editable, so the user can type a language that is not in the list; the minimum width is 160
    // pixels.
    languageComboBox->setEditable(true);
    languageComboBox->setMinimumWidth(160);
    auto *language = new QHBoxLayout();
    language->addWidget(languageComboBox);
    language->addStretch();
    form->addRow(languageLabel, language);

    tabWidget->addTab(printSettingsTab, QString());
}

void Ui_SettingsDialog::setupEmailTab(QDialog *)
{
    // Unlike the general and print tabs, the email tab has no scroll area, and the stretch keeps
    // the form at the top.
    emailTab = make<QWidget>(tabWidget, "emailTab");
    auto *layout = new QVBoxLayout(emailTab);
    auto *form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->addLayout(form);
    layout->addStretch();

    emailAppLabel = make<QLabel>(emailTab, "emailAppLabel");
    emailAppComboBox = make<QComboBox>(emailTab, "emailAppComboBox");
    // At least 220 pixels wide, with a stretch after it so it never fills the row.
    emailAppComboBox->setMinimumWidth(220);
    emailAppLabel->setBuddy(emailAppComboBox);
    auto *appRow = new QHBoxLayout();
    appRow->addWidget(emailAppComboBox);
    appRow->addStretch();
    form->addRow(emailAppLabel, appRow);

    emailPathLabel = make<QLabel>(emailTab, "emailPathLabel");
    emailPathLineEdit = make<QLineEdit>(emailTab, "emailPathLineEdit");
    emailPathToolButton = make<QToolButton>(emailTab, "emailPathToolButton");
    emailPathLabel->setBuddy(emailPathLineEdit);
    auto *pathRow = new QHBoxLayout();
    pathRow->addWidget(emailPathLineEdit);
    // The tool button sits to the right of the path field on the same row.
    pathRow->addWidget(emailPathToolButton);
    form->addRow(emailPathLabel, pathRow);

    emailArgumentsLabel = make<QLabel>(emailTab, "emailArgumentsLabel");
    emailArgumentsLineEdit = make<QLineEdit>(emailTab, "emailArgumentsLineEdit");
    form->addRow(emailArgumentsLabel, emailArgumentsLineEdit);

    emailSubjectLabel = make<QLabel>(emailTab, "emailSubjectLabel");
    emailSubjectLineEdit = make<QLineEdit>(emailTab, "emailSubjectLineEdit");
    emailSubjectLabel->setBuddy(emailSubjectLineEdit);
    form->addRow(emailSubjectLabel, emailSubjectLineEdit);

    emailBodyLabel = make<QLabel>(emailTab, "emailBodyLabel");
    emailBodyTextEdit = make<QPlainTextEdit>(emailTab, "emailBodyTextEdit");
    // Tab moves focus to the next field instead of being typed into the body.
    emailBodyTextEdit->setTabChangesFocus(true);
    emailBodyLabel->setBuddy(emailBodyTextEdit);
    form->addRow(emailBodyLabel, emailBodyTextEdit);

    emailAttachmentLabel = make<QLabel>(emailTab, "emailAttachmentLabel");
    emailAttachmentLineEdit = make<QLineEdit>(emailTab, "emailAttachmentLineEdit");
    emailAttachmentLabel->setBuddy(emailAttachmentLineEdit);
    form->addRow(emailAttachmentLabel, emailAttachmentLineEdit);

    tabWidget->addTab(emailTab, QString());
}

void Ui_SettingsDialog::retranslateUi(QDialog *dialog)
{
    // Every string is looked up in the SettingsDialog context, so translation files must list
    // these texts under that context.
    const auto tr = [](const char *text) { return QCoreApplication::translate("SettingsDialog", text); };
    dialog->setWindowTitle(tr("Ohjaustiedot"));

    // Action texts are set here, not in makeAction, so they change with the language like the
    // rest.
    actionMoveBankAccountUp->setText(tr("Siirrä ylös"));
    actionMoveBankAccountDown->setText(tr("Siirrä alas"));
    actionAddCustomer->setText(tr("Lisää"));
    actionRemoveCustomer->setText(tr("Poista"));
    actionCheckVatNumber->setText(tr("Tarkista VAT-numeron voimassaolo"));
    actionMoveCustomerColToLeft->setText(tr("Siirrä vasemmalle"));
    actionMoveCustomerColToRight->setText(tr("Siirrä oikealle"));
    actionAddProduct->setText(tr("Lisää"));
    actionRemoveProduct->setText(tr("Poista"));
    actionDefaultProduct->setText(tr("Oletustuote"));
    actionSelectAllProducts->setText(tr("Valitse &kaikki"));
    actionDefaultBankAccount->setText(tr("Oletuspankkitili"));
    actionAddBankAccount->setText(tr("Lisää"));
    actionRemoveBankAccount->setText(tr("Poista"));
    actionEditCustomer->setText(tr("Muokkaa"));

    // Each tab title is set through indexOf on its page, so titles stay with the right tab
    // whatever order the tabs were added in; & marks the shortcut letter.
    tabWidget->setTabText(tabWidget->indexOf(generalTab), tr("&Perustiedot"));
    nameLabel->setText(tr("&Nimi:"));
    businessIdLabel->setText(tr("&Y-tunnus:"));
    vatNumberLabel->setText(tr("VAT-numero:"));
    streetNameLabel->setText(tr("&Lähiosoite:"));
    postCodeLabel->setText(tr("&Postinumero ja -toimipaikka:"));
    countryLabel->setText(tr("&Maa:"));
    phoneNumberLabel->setText(tr("&Puhelinnumero:"));
    emailAddressLabel->setText(tr("Sähk&öpostiosoite:"));
    webAddressLabel->setText(tr("&Web-osoite:"));
    paymentTermsLabel->setText(tr("Oletusmaksu&ehdot:"));
    interestPercentLabel->setText(tr("Oletusviivästys&korko:"));
    // The suffix starts with a space so it stands apart from the number in the spin box.
    interestPercentSpinBox->setSuffix(tr(" %"));
    complaintsLabel->setText(tr("&Huomautusaika:"));
    interestProductLabel->setText(tr("T&uote viivästyskorkoriville:"));
    refNumberTemplateLabel->setText(tr("&Viitenumeron muoto:"));
    // Shown beside the template field so the user sees what {I} and {C} stand for; this file only
    // displays the text.
    refNumberLegendLabel->setText(tr("{I} = laskun nro, {C} = asiakasnro"));

    tabWidget->setTabText(tabWidget->indexOf(customersTab), tr("&Asiakkaat"));
    customerSearchLabel->setText(tr("Ha&ku:"));
    editCustomerPushButton->setText(tr("Muokkaa"));
    addCustomerPushButton->setText(tr("&Lisää"));
    addCustomerPushButton->setToolTip(tr("Lisää uusi asiakas"));
    removeCustomerPushButton->setText(tr("&Poista"));
    removeCustomerPushButton->setToolTip(tr("Poista valittu asiakas"));
    customerOptionsPushButton->setText(tr("&Näytä"));
    printCustomerListPushButton->setText(tr("Tulosta"));
    printCustomerListPushButton->setToolTip(tr("Tulosta asiaskasluettelo"));
    importCustomersPushButton->setText(tr("Tuo"));
    importCustomersPushButton->setToolTip(tr("Tuo asiakastiedot tiedostosta"));
    exportCustomersPushButton->setText(tr("Vie"));
    exportCustomersPushButton->setToolTip(tr("Vie asiakastiedot tiedostoon"));

    tabWidget->setTabText(tabWidget->indexOf(productsTab), tr("&Tuotteet"));
    productSearchLabel->setText(tr("Ha&ku:"));
    addProductPushButton->setText(tr("&Lisää"));
    addProductPushButton->setToolTip(tr("Lisää uusi tuote"));
    removeProductPushButton->setText(tr("&Poista"));
    removeProductPushButton->setToolTip(tr("Poista valittu tuote"));
    printProductListPushButton->setText(tr("Tulosta"));
    printProductListPushButton->setToolTip(tr("Tulosta tuoteluettelo"));
    importProductsPushButton->setText(tr("Tuo"));
    importProductsPushButton->setToolTip(tr("Tuo tuotetiedot tiedostosta"));
    exportProductsPushButton->setText(tr("Vie"));
    exportProductsPushButton->setToolTip(tr("Vie tuotetiedot tiedostoon"));

    tabWidget->setTabText(tabWidget->indexOf(bankAccountsTab), tr("Pankkit&ilit"));
    addBankAccountPushButton->setText(tr("&Lisää"));
    removeBankAccountPushButton->setText(tr("&Poista"));

    tabWidget->setTabText(tabWidget->indexOf(printSettingsTab), tr("T&ulostusasetukset"));
    printerLabel->setText(tr("Tulo&stimet"));
    invoicePrinterLabel->setText(tr("Lasku:"));
    copiesPrinterLabel->setText(tr("Laskun kopio:"));
    // Unit text shown between the copies spin box and the copies printer combo.
    copiesLabel2->setText(tr("kpl"));
    printPreviewCheckBox->setText(tr("Laskun esikatselu käytössä"));
    reportsPrinterLabel->setText(tr("Muut tulosteet:"));
    invoiceFormLabel->setText(tr("Laskulomake"));
    itemOptionsLabel->setText(tr("Tulostetaan"));
    productRadioButton->setText(tr("Tuote"));
    textRadioButton->setText(tr("Selite"));
    productAndTextRadioButton->setText(tr("&Molemmat"));
    logoLabel2->setText(tr("&Logo:"));
    loadLogoButton->setToolTip(tr("Lataa logo"));
    removeLogoButton->setToolTip(tr("Poista logo"));
    logoHeightLabel->setText(tr("Korkeus"));
    logoHeightUnitLabel->setText(tr("mm"));
    reminderTextLabel->setText(tr("Ma&ksumuistutuksen teksti:"));
    noticeText1Label->setText(tr("Oletuslisätiedot:"));
    footerTextsLabel->setText(tr("Alatunnisteen tekstit:"));
    roundingModeLabel->setText(tr("ALV-laskenta:"));
    roundingMode1RadioButton->setText(tr("Pyöristys &verokannoittain"));
    roundingMode2RadioButton->setText(tr("Py&öristys laskuriveittäin"));
    formLabel->setText(tr("Tilisiirto"));
    barcodeCheckBox->setText(tr("&Viivakoodi"));
    noticeText2Label->setText(tr("Tiedonanto-osan oletusteksti:"));
    templatesLabel->setText(tr("Laskupohja"));
    templatesPushButton->setText(tr("&Muokkaa laskupohjia"));
    languageLabel->setText(tr("Laskun kieli"));

    tabWidget->setTabText(tabWidget->indexOf(emailTab), tr("&Sähköpostiasetukset"));
    emailAppLabel->setText(tr("&Ohjelma:"));
    emailPathLabel->setText(tr("Ohjel&matiedoston polku:"));
    // The tool button beside the path field gets a text label instead of an icon.
    emailPathToolButton->setText(tr("..."));
    emailArgumentsLabel->setText(tr("Ohjelman parametrit:"));
    emailSubjectLabel->setText(tr("V&iestin aihe:"));
    emailBodyLabel->setText(tr("&Viestin sisältö:"));
    emailAttachmentLabel->setText(tr("&Liitetiedoston nimi:"));
}
