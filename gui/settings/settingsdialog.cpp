/*
 * Runs the settings dialog over working copies of the registry's customers, products and bank
 * accounts, and over widgets filled from the registry's settings and the settings file. The
 * constructor builds the models. setupUi then wires the widgets, copies the registry into the
 * models, restores the table layout, loads the settings, and finally takes what the widgets show
 * as the baseline that hasChanges compares against. OK runs saveChanges, which writes every
 * working copy, the general settings and any changed file choices in one transaction and tells
 * each model on failure. Only after a commit are the working copies copied back into the registry.
 */
#include "gui/settings/settingsdialog.h"

#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "db/settingssave.h"
#include "gui/settings/editablebankaccounttablemodel.h"
#include "gui/settings/editablecustomertablemodel.h"
#include "gui/settings/editableproducttablemodel.h"
#include "gui/settings/saveprogress.h"
#include "gui/settings/ui_settingsdialog.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/widgets/naturalsortfilterproxymodel.h"
#include "gui/widgets/referencenumberdelegate.h"
#include "gui/widgets/visibilityitemdelegate.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>


namespace {

// Key groups of the settings file. The two table groups sit inside settingsWindow, and each
// table's per-column values form an array named columns inside its own group.
const char settingsWindowGroup[] = "settingsWindow";
const char customerTableGroup[] = "customerTable";
const char productTableGroup[] = "productTable";
const char columnsArray[] = "columns";
// Shown in the attachment name field when the stored name is empty. Because the baseline is read
// back from the widgets, this default alone does not count as a change in hasChanges.
const char attachmentNameDefault[] = "$h-$i.pdf";

// Columns 0 to 4 of the customer table are always shown.
const int firstOptionalCustomerColumn = 5;
// Sort columns beyond these are not restored.
const int lastCustomerSortColumn = 13;
// restoreLayout clamps a stored product sort column into 0 to this value.
const int lastProductSortColumn = 4;
// Only the first five product columns have a width kept in the settings file.
const int storedProductColumns = 5;

// Columns 0 to 6 have their own default width; any later customer column gets 110, e.g. column 9
// gets 110.
int defaultCustomerColumnWidth(int column)
{
    static const int widths[] = {80, 180, 130, 130, 130, 110, 130};
    return column < 7 ? widths[column] : 110;
}

// Indexed directly, so it serves columns 0 to 4 only. restoreLayout calls it only for columns
// below storedProductColumns.
int defaultProductColumnWidth(int column)
{
    static const int widths[] = {80, 180, 100, 100, 100};
    return widths[column];
}

} // namespace

// The models are created before ui->setupUi and setupUi(), which read the customer model's column
// count and hand the models to the views. All five models and proxies are children of the dialog.
SettingsDialog::SettingsDialog(Registry *registry, QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui_SettingsDialog>()),
      m_registry(registry)
{
    m_productModel = new EditableProductTableModel(registry, this);
    m_productProxy = new NaturalSortFilterProxyModel(this);
    m_customerModel = new EditableCustomerTableModel(registry, this);
    m_customerProxy = new QSortFilterProxyModel(this);
    m_bankAccountModel = new EditableBankAccountTableModel(registry, this);
    ui->setupUi(this);
    setupUi();
}

SettingsDialog::~SettingsDialog() = default;

// Connects buttons and actions, fills the models and views, restores the layout and loads the
// settings. The baseline is taken last, because it is read back from widgets that must already
// hold the loaded values.
void SettingsDialog::setupUi()
{
    Ui_SettingsDialog *form = ui.get();
    connect(form->addCustomerPushButton, &QPushButton::clicked, this, &SettingsDialog::addCustomer);
    connect(form->actionAddCustomer, &QAction::triggered, this, &SettingsDialog::addCustomer);
    connect(form->removeCustomerPushButton, &QPushButton::clicked, this, &SettingsDialog::removeCustomer);
    connect(form->actionRemoveCustomer, &QAction::triggered, this, &SettingsDialog::removeCustomer);
    connect(form->editCustomerPushButton, &QPushButton::clicked, this, &SettingsDialog::editCustomer);
    connect(form->actionEditCustomer, &QAction::triggered, this, &SettingsDialog::editCustomer);
    connect(form->actionCheckVatNumber, &QAction::triggered, this, &SettingsDialog::checkVatNumber);
    connect(form->printCustomerListPushButton, &QPushButton::clicked, this, &SettingsDialog::printCustomerList);
    connect(form->importCustomersPushButton, &QPushButton::clicked, this, &SettingsDialog::importCustomers);
    connect(form->exportCustomersPushButton, &QPushButton::clicked, this, &SettingsDialog::exportCustomers);
    connect(form->customerOptionsPushButton, &QPushButton::clicked, this, &SettingsDialog::showCustomerTableOptions);
    connect(form->customerSearchLineEdit, &QLineEdit::textEdited, this, &SettingsDialog::searchCustomers);
    connect(form->addProductPushButton, &QPushButton::clicked, this, &SettingsDialog::addProduct);
    connect(form->actionAddProduct, &QAction::triggered, this, &SettingsDialog::addProduct);
    connect(form->removeProductPushButton, &QPushButton::clicked, this, &SettingsDialog::removeProduct);
    connect(form->actionRemoveProduct, &QAction::triggered, this, &SettingsDialog::removeProduct);
    connect(form->printProductListPushButton, &QPushButton::clicked, this, &SettingsDialog::printProductList);
    connect(form->importProductsPushButton, &QPushButton::clicked, this, &SettingsDialog::importProducts);
    connect(form->exportProductsPushButton, &QPushButton::clicked, this, &SettingsDialog::exportProducts);
    connect(form->productSearchLineEdit, &QLineEdit::textEdited, this, &SettingsDialog::searchProducts);
    connect(form->productTableView, &QWidget::customContextMenuRequested, this,
            &SettingsDialog::productContextMenuRequested);
    connect(form->actionDefaultProduct, &QAction::triggered, this, &SettingsDialog::toggleDefaultProduct);
    connect(form->actionSelectAllProducts, &QAction::triggered, form->productTableView, &QTableView::selectAll);
    connect(form->addBankAccountPushButton, &QPushButton::clicked, this, &SettingsDialog::addBankAccount);
    connect(form->actionAddBankAccount, &QAction::triggered, this, &SettingsDialog::addBankAccount);
    connect(form->removeBankAccountPushButton, &QPushButton::clicked, this, &SettingsDialog::removeBankAccount);
    connect(form->actionRemoveBankAccount, &QAction::triggered, this, &SettingsDialog::removeBankAccount);
    connect(form->bankAccountTableView, &QWidget::customContextMenuRequested, this,
            &SettingsDialog::bankAccountContextMenuRequested);
    connect(form->actionDefaultBankAccount, &QAction::triggered, this, &SettingsDialog::toggleDefaultBankAccount);
    connect(form->loadLogoButton, &QToolButton::clicked, this, &SettingsDialog::loadLogo);
    connect(form->removeLogoButton, &QToolButton::clicked, this, &SettingsDialog::removeLogo);
    connect(form->templatesPushButton, &QPushButton::clicked, this, &SettingsDialog::editTemplates);
    connect(form->buttonBox, &QDialogButtonBox::accepted, this, &SettingsDialog::acceptChanges);
    connect(form->actionMoveBankAccountUp, &QAction::triggered, this, &SettingsDialog::moveBankAccountUp);
    connect(form->actionMoveBankAccountDown, &QAction::triggered, this, &SettingsDialog::moveBankAccountDown);
    connect(form->interestProductLineEdit, &QLineEdit::editingFinished, this,
            &SettingsDialog::updateProductForInterestOnArrears);
    connect(form->emailAppComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SettingsDialog::emailAppChanged);
    connect(form->emailPathToolButton, &QToolButton::clicked, this, &SettingsDialog::showEmailAppFileDialog);

    // With the filter, Up, Down and Enter in the search fields act on the tables; see eventFilter.
    form->customerSearchLineEdit->installEventFilter(this);
    form->productSearchLineEdit->installEventFilter(this);

    // Creates one checkable action per optional customer column, indexed from zero. For example,
    // column 7 gets action 2 and toggles index 2. restoreLayout checks each action to match the
    // hidden state it restores.
    for (int column = firstOptionalCustomerColumn; column < m_customerModel->columnCount(); ++column) {
        auto *action = new QAction(m_customerModel->headerData(column, Qt::Horizontal).toString(), this);
        action->setCheckable(true);
        const int index = column - firstOptionalCustomerColumn;
        connect(action, &QAction::triggered, this, [this, index]() { toggleColumn(index); });
        m_customerColumnActions.append(action);
    }

    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QLatin1String(settingsWindowGroup));
    // An empty or unreadable geometry value leaves the window at its designed size.
    restoreGeometry(settings->value(QStringLiteral("geometry")).toByteArray());
    settings->endGroup();

    m_productModel->copyFromRegistry();
    m_productProxy->setSourceModel(m_productModel);
    // The product proxy sorts by the model's Qt::UserRole data rather than by the displayed text.
    m_productProxy->setSortRole(Qt::UserRole);
    m_bankAccountModel->copyFromRegistry();
    m_customerModel->copyFromRegistry();

    // Queued: the message comes after the edit that caused it has ended.
    connect(m_customerModel, &EditableCustomerTableModel::invalidVatNumberEntered, this,
            &SettingsDialog::invalidVatNumberEntered, Qt::QueuedConnection);
    connect(m_customerModel, &EditableCustomerTableModel::customerAlreadyExists, this,
            &SettingsDialog::customerAlreadyExists, Qt::QueuedConnection);
    m_customerProxy->setSourceModel(m_customerModel);

    form->productTableView->setModel(m_productProxy);
    form->productTableView->installEventFilter(this);
    connect(form->productTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SettingsDialog::productSelectionChanged);

    form->bankAccountTableView->setModel(m_bankAccountModel);
    form->bankAccountTableView->installEventFilter(this);
    // Column 4 of the bank account table is drawn and edited by VisibilityItemDelegate, which is
    // owned by the dialog.
    form->bankAccountTableView->setItemDelegateForColumn(4, new VisibilityItemDelegate(this));
    form->bankAccountTableView->addActions({form->actionMoveBankAccountUp, form->actionMoveBankAccountDown});

    form->customerTableView->setModel(m_customerProxy);
    form->customerTableView->installEventFilter(this);
    // Column 10 of the customer table uses ReferenceNumberDelegate, which is also owned by the
    // dialog.
    form->customerTableView->setItemDelegateForColumn(10, new ReferenceNumberDelegate(this));
    form->customerTableView->addActions({form->actionEditCustomer, form->actionAddCustomer,
                                         form->actionRemoveCustomer, form->actionCheckVatNumber});
    connect(form->customerTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SettingsDialog::customerSelectionChanged);
    QHeaderView *header = form->customerTableView->horizontalHeader();
    // The header's right-click goes to customerContextMenuRequested instead of Qt's default
    // handling.
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &SettingsDialog::customerContextMenuRequested);
    connect(form->actionMoveCustomerColToLeft, &QAction::triggered, this, &SettingsDialog::moveCustomerColumnToLeft);
    connect(form->actionMoveCustomerColToRight, &QAction::triggered, this,
            &SettingsDialog::moveCustomerColumnToRight);

    // Runs after the views have their models, since the sort, widths, positions and hidden flags
    // all apply to the view over those models.
    restoreLayout();

    // Each group makes its radio buttons mutually exclusive; loadSettings then checks one button
    // per group.
    auto *itemOptions = new QButtonGroup(this);
    for (QRadioButton *button : {form->productRadioButton, form->textRadioButton, form->productAndTextRadioButton})
        itemOptions->addButton(button);
    auto *rounding = new QButtonGroup(this);
    rounding->addButton(form->roundingMode1RadioButton);
    rounding->addButton(form->roundingMode2RadioButton);

    // The script combos are filled before loadSettings, which selects the stored invoice script in
    // them.
    loadPrintScripts();
    loadSettings();
    // A copy of the settings as the registry holds them when the dialog opens.
    m_readSettings = std::make_unique<Settings>(*m_registry->settings());
    m_loadedSettings = std::make_unique<Settings>(*m_readSettings);
    m_loadedFileSettings = std::make_unique<FileSettings>();
    // m_loadedSettings and m_loadedFileSettings are overwritten with what the loaded widgets show.
    // A value that the widgets show differently from how it was stored is therefore not reported
    // as an edit by hasChanges.
    editedSettings(m_loadedSettings.get(), m_loadedFileSettings.get());
}

// Reads the table layouts from the settingsWindow group. Every missing value falls back to a
// default, so a first start gets sort column 0, the default widths, the designed column order and
// the optional customer columns hidden.
void SettingsDialog::restoreLayout()
{
    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QLatin1String(settingsWindowGroup));

    QTableView *customers = ui->customerTableView;
    QHeaderView *header = customers->horizontalHeader();
    const int customerColumns = m_customerModel->columnCount();
    settings->beginGroup(QLatin1String(customerTableGroup));
    // A stored sort column outside 0 to 13 is clamped, e.g. 20 becomes 13 and -3 becomes 0. The
    // restored sort is ascending.
    const int customerSort = qBound(0, settings->value(QStringLiteral("sort"), 0).toInt(), lastCustomerSortColumn);
    customers->sortByColumn(customerSort, Qt::AscendingOrder);
    QList<int> destinations;
    settings->beginReadArray(QLatin1String(columnsArray));
    for (int column = 0; column < customerColumns; ++column) {
        settings->setArrayIndex(column);
        // A width of 0 or less, including a missing one, gives the column's default width.
        const int size = settings->value(QStringLiteral("size"), 0).toInt();
        customers->setColumnWidth(column, size > 0 ? size : defaultCustomerColumnWidth(column));
        // A position that is missing or outside 0 to columns-1 keeps the column in its own place,
        // because its destination becomes the column's own index.
        const int position = settings->value(QStringLiteral("position"), -1).toInt();
        destinations.append(position >= 0 && position < customerColumns ? position : column);
        if (column >= firstOptionalCustomerColumn) {
            // Optional columns stay hidden unless the file says otherwise, and their menu action
            // shows the same state.
            const bool hidden = settings->value(QStringLiteral("hidden"), true).toBool();
            customers->setColumnHidden(column, hidden);
            m_customerColumnActions.at(column - firstOptionalCustomerColumn)->setChecked(!hidden);
        }
    }
    settings->endArray();
    settings->endGroup();
    // A position that two columns claim (a hand-edited file) goes to the
    // first of them; the other keeps whatever place is left.
    for (int position = 0; position < customerColumns; ++position) {
        // Positions are filled from left to right, and the visual index is looked up anew each
        // time because every move shifts the sections after it. For example, with destinations {2,
        // 0, 1}, position 0 moves column 1 to the front, position 1 moves column 2 next to it, and
        // column 0 ends at position 2.
        const int column = destinations.indexOf(position);
        if (column >= 0)
            header->moveSection(header->visualIndex(column), position);
    }

    QTableView *products = ui->productTableView;
    settings->beginGroup(QLatin1String(productTableGroup));
    // The product sort column is clamped the same way, to 0 to 4.
    const int productSort = qBound(0, settings->value(QStringLiteral("sort"), 0).toInt(), lastProductSortColumn);
    products->sortByColumn(productSort, Qt::AscendingOrder);
    settings->beginReadArray(QLatin1String(columnsArray));
    for (int column = 0; column < storedProductColumns; ++column) {
        settings->setArrayIndex(column);
        // Product columns keep only a width, with no position or hidden flag; a missing size gives
        // that column's default width.
        products->setColumnWidth(column, settings->value(QStringLiteral("size"), defaultProductColumnWidth(column)).toInt());
    }
    settings->endArray();
    settings->endGroup();

    // The bank account table keeps no layout in the file, so its column 1 opens 180 wide every
    // time.
    ui->bankAccountTableView->setColumnWidth(1, 180);
    // Closes the settingsWindow group opened at the start; the groups close in the reverse order
    // of opening.
    settings->endGroup();
}

// Writes the keys that restoreLayout reads through SettingsFileWrite, whose write() at the end
// stores them. acceptChanges calls this whether or not the save succeeded.
void SettingsDialog::saveLayout()
{
    SettingsFileWrite write(m_registry->appSettings());
    write.beginGroup(QLatin1String(settingsWindowGroup));
    write.setValue(QStringLiteral("geometry"), saveGeometry());

    const QTableView *customers = ui->customerTableView;
    const QHeaderView *header = customers->horizontalHeader();
    write.beginGroup(QLatin1String(customerTableGroup));
    // The proxies' current sort columns are stored; restoreLayout later clamps them to the range
    // it restores.
    write.setValue(QStringLiteral("sort"), m_customerProxy->sortColumn());
    write.beginWriteArray(QLatin1String(columnsArray), m_customerModel->columnCount());
    for (int column = 0; column < m_customerModel->columnCount(); ++column) {
        write.setArrayIndex(column);
        write.setValue(QStringLiteral("size"), header->sectionSize(column));
        // position is the column's visual index, the place that restoreLayout moves the column
        // back to.
        write.setValue(QStringLiteral("position"), header->visualIndex(column));
        if (column >= firstOptionalCustomerColumn)
            write.setValue(QStringLiteral("hidden"), customers->isColumnHidden(column));
    }
    write.endArray();
    write.endGroup();

    write.beginGroup(QLatin1String(productTableGroup));
    write.setValue(QStringLiteral("sort"), m_productProxy->sortColumn());
    write.beginWriteArray(QLatin1String(columnsArray), storedProductColumns);
    for (int column = 0; column < storedProductColumns; ++column) {
        write.setArrayIndex(column);
        write.setValue(QStringLiteral("size"), ui->productTableView->horizontalHeader()->sectionSize(column));
    }
    write.endArray();
    write.endGroup();
    write.endGroup();
    write.write();
}

// Fills the general, invoice form and e-mail widgets from the registry's settings. Missing
// properties fall back to the defaults given here, e.g. an empty text, the barcode shown, or a
// logo height of 17.
void SettingsDialog::loadSettings()
{
    Ui_SettingsDialog *form = ui.get();
    const Settings *settings = m_registry->settings();
    const auto text = [settings](const char *key) {
        return settings->property(QLatin1String(key), QString()).toString();
    };

    form->nameLineEdit->setText(settings->sellerName);
    form->streetNameLineEdit->setText(settings->sellerStreetName);
    form->postCodeLineEdit->setText(settings->sellerPostCode);
    form->townNameLineEdit->setText(settings->sellerTownName);
    form->countryLineEdit->setText(settings->sellerCountry);
    form->businessIdLineEdit->setText(settings->sellerBusinessId);
    form->vatNumberLineEdit->setText(text("seller/vatNumber"));
    form->phoneNumberLineEdit->setText(text("seller/phoneNumber"));
    form->emailAddressLineEdit->setText(text("seller/emailAddress"));
    form->webAddressLineEdit->setText(text("seller/webAddress"));
    form->paymentTermsLineEdit->setText(text("settings/paymentTerms"));
    form->complaintsLineEdit->setText(text("settings/periodForComplaints"));
    // The interest is stored as an integer in hundredths, e.g. 750 shows as 7.50.
    form->interestPercentSpinBox->setValue(
        settings->property(QStringLiteral("settings/interestOnArrears"), 0).toInt() / 100.0);
    form->interestProductLineEdit->setText(text("settings/productForInterestOnArrears"));
    form->refNumberTemplateLineEdit->setText(settings->referenceNumberTemplate());
    // Ids of the stored default product and default bank account, -1 when none is stored.
    m_defaultProductId = settings->property(QStringLiteral("settings/defaultProduct"), -1).toInt();
    m_defaultBankAccountId = settings->property(QStringLiteral("settings/defaultBankAccount"), -1).toInt();
    form->barcodeCheckBox->setChecked(settings->property(QStringLiteral("invoiceForm/barcodeVisible"), true).toBool());
    form->reminderTextEdit->setPlainText(text("invoiceForm/reminderText"));
    form->noticeText1TextEdit->setPlainText(text("invoiceForm/noticeText1"));
    form->noticeText2TextEdit->setPlainText(text("invoiceForm/noticeText2"));
    form->copiesSpinBox->setValue(settings->property(QStringLiteral("invoiceForm/numberOfCopies"), 0).toInt());
    form->printPreviewCheckBox->setChecked(settings->property(QStringLiteral("invoiceForm/printPreview"), true).toBool());
    form->logoHeightSpinBox->setValue(settings->property(QStringLiteral("invoiceForm/logoHeight"), 17.0).toDouble());
    form->footerText1LineEdit->setText(text("invoiceForm/footer/text1"));
    form->footerText2LineEdit->setText(text("invoiceForm/footer/text2"));
    form->footerText3LineEdit->setText(text("invoiceForm/footer/text3"));

    // setText does not emit editingFinished, so the interest product is looked up here once.
    updateProductForInterestOnArrears();

    // A value of 1 checks productRadioButton, 2 checks textRadioButton, and any other value checks
    // productAndTextRadioButton. A missing value counts as 1.
    const int itemOptions = settings->property(QStringLiteral("invoiceForm/invoiceItemOptions"), 1).toInt();
    if (itemOptions == 1)
        form->productRadioButton->setChecked(true);
    else if (itemOptions == 2)
        form->textRadioButton->setChecked(true);
    else
        form->productAndTextRadioButton->setChecked(true);
    // Rounding mode 2 checks the second button; every other value, including a missing one, checks
    // the first.
    if (settings->property(QStringLiteral("invoiceForm/roundingMode"), 0).toInt() == 2)
        form->roundingMode2RadioButton->setChecked(true);
    else
        form->roundingMode1RadioButton->setChecked(true);
    loadScriptSelection(QStringLiteral("printScripts/invoice"), form->templateInvoiceComboBox);

    // The logo is kept as raw bytes, and the label shows only a scaled copy of it.
    m_logo = settings->sellerLogo;
    loadLogoPixmap();
    loadPrinters();
    loadLanguage();
    loadEmailSettings();

    form->emailSubjectLineEdit->setText(text("email/subject"));
    form->emailBodyTextEdit->setPlainText(text("email/body"));
    const QString attachmentName = text("email/attachmentName");
    form->emailAttachmentLineEdit->setText(attachmentName.isEmpty() ? QLatin1String(attachmentNameDefault)
                                                                     : attachmentName);
}

// Offers the registry's languages and selects the stored code. It remembers both the stored code
// and the text that ends up shown in the combo.
void SettingsDialog::loadLanguage()
{
    QComboBox *combo = ui->languageComboBox;
    combo->clear();
    const QStringList languages = m_registry->availableLanguages();
    combo->addItems(languages);
    const QString code =
        m_registry->settings()->property(QStringLiteral("invoiceForm/language"), QString()).toString();
    m_loadedLanguageCode = code;
    if (code.isEmpty()) {
        // Invoices without a language print in Finnish; say so rather than
        // offer the first entry, which OK would then store.
        int finnish = -1;
        for (int i = 0; i < languages.size() && finnish < 0; ++i) {
            // parseLanguageCode gives an entry's code, which is trimmed so that surrounding spaces
            // do not stop the match. If no entry matches, the first entry is selected.
            if (m_registry->parseLanguageCode(languages.at(i)).trimmed() == QLatin1String("fi"))
                finnish = i;
        }
        combo->setCurrentIndex(finnish >= 0 ? finnish : 0);
    } else {
        int match = -1;
        for (int i = 0; i < languages.size() && match < 0; ++i) {
            // The first entry that starts with the stored code wins, so the order of
            // availableLanguages decides between entries that share a prefix.
            if (languages.at(i).startsWith(code))
                match = i;
        }
        if (match >= 0)
            combo->setCurrentIndex(match);
        else {
            // An unlisted code is kept as the combo's edit text with no entry selected, so it is
            // shown rather than replaced by the first language.
            combo->setCurrentIndex(-1);
            combo->setEditText(code);
        }
    }
    m_loadedLanguageText = combo->currentText();
}

void SettingsDialog::loadEmailSettings()
{
    // The e-mail program choice is read from the settings file for this database number, not from
    // the database's settings.
    const EmailSettingsItem item = readEmailSettings(m_registry->appSettings(), m_registry->databaseNumber());

    QComboBox *combo = ui->emailAppComboBox;
    combo->clear();
    combo->addItems(MailPrograms::names());
    // fromName maps the stored program name to a combo index. The path is shown with the
    // platform's separators.
    combo->setCurrentIndex(MailPrograms::fromName(item.app));
    ui->emailPathLineEdit->setText(QDir::toNativeSeparators(item.appPath));
    ui->emailArgumentsLineEdit->setText(item.appArgs);
}

// An empty logo and bytes that QImage cannot decode both clear the label. Otherwise the image is
// scaled to the label's current height, keeping its aspect ratio.
void SettingsDialog::loadLogoPixmap()
{
    QLabel *label = ui->logoLabel;
    if (m_logo.isEmpty()) {
        label->setPixmap(QPixmap());
        return;
    }
    const QImage image = QImage::fromData(m_logo);
    if (image.isNull()) {
        label->setPixmap(QPixmap());
        return;
    }
    label->setPixmap(QPixmap::fromImage(image.scaledToHeight(label->height(), Qt::FastTransformation)));
}

// The whole file becomes the new logo without a check that it decodes. A file that does not decode
// shows as no picture but stays in m_logo.
void SettingsDialog::loadLogo()
{
    const QString fileName = QFileDialog::getOpenFileName(this, tr("Avaa kuva"), QStringLiteral("."),
                                                          tr("Kuvat (*.png *.jpg *.gif)"));
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(this, windowTitle(), tr("Kuvatiedoston lukeminen epäonnistui."));
        return;
    }
    m_logo = file.readAll();
    loadLogoPixmap();
}

void SettingsDialog::removeLogo()
{
    m_logo = QByteArray("");
    loadLogoPixmap();
}

// The invoice template combo is reloaded only when the editor saved. The previous choice is found
// again by its exact name; after a rename or removal it is not found, and the combo keeps what
// loadPrintScripts selected.
void SettingsDialog::editTemplates()
{
    QComboBox *combo = ui->templateInvoiceComboBox;
    const QString chosen = combo->currentText();
    if (!runScriptEditor())
        return;
    loadPrintScripts();
    const int index = combo->findText(chosen, Qt::MatchExactly);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// Writes all working copies and settings in one transaction and returns whether it committed. On
// any failure the database is rolled back, each model is told, the error is shown and false is
// returned, so the dialog stays open with the user's edits.
bool SettingsDialog::saveChanges()
{
    Database *database = m_registry->database();
    std::unique_ptr<Query> query(database->query());
    // A wait for another program's lock shows in the program's own wait
    // window (installed with the database).
    if (!database->transaction()) {
        showSaveError(tr("Tietojen tallentaminen epäonnistui. %1"), database->lastError());
        return false;
    }

    // An import can leave hundreds of thousands of records to write.
    SaveProgress progress(this, tr("Tallennetaan asiakas- ja tuotetietoja…"),
                          m_customerModel->pendingSaveCount() + m_productModel->pendingSaveCount());
    // Every failure goes through this path. The progress window is closed before the error box,
    // and m_savedFileSettings is dropped so that a later attempt does not reuse this attempt's
    // file choices.
    const auto fail = [this, database, &progress](const QString &message, const QString &error) {
        progress.finish();
        database->rollback();
        // Every working copy returns to what it was before this attempt, so
        // that the next OK writes the same rows again.
        m_customerModel->rolledBack();
        m_productModel->rolledBack();
        m_bankAccountModel->rolledBack();
        m_savedFileSettings.reset();
        showSaveError(message, error);
        return false;
    };

    // Customers, products and bank accounts are written in this order, and the first write that
    // fails stops the save with its query's error. Only customers and products step the progress,
    // which matches the total counted above.
    if (!m_customerModel->saveCustomers(query.get(), &progress))
        return fail(tr("Asiakastietojen tallentaminen epäonnistui. %1"), query->lastError());
    if (!m_productModel->saveProducts(query.get(), &progress))
        return fail(tr("Tuotetietojen tallentaminen epäonnistui. %1"), query->lastError());
    if (!m_bankAccountModel->saveBankAccounts(query.get()))
        return fail(tr("Pankkitilien tallentaminen epäonnistui. %1"), query->lastError());
    // Opened from a picker: the master data alone.
    SettingsSave settingsSave(m_registry);
    // settingsSave is created even when the general tab is disabled, because its commit below ends
    // the transaction.
    if (ui->tabWidget->isTabEnabled(GeneralTab) && !saveSettings(query.get(), &settingsSave))
        return fail(tr("Perustietojen tallentaminen epäonnistui. %1"), query->lastError());
    // The settings file is written before the commit: a file that cannot be
    // written stops the save while the database can still be rolled back,
    // instead of losing the choices silently at the next start. It is
    // written only when the user changed a choice kept there, and then only
    // the choices changed, so a save that changes nothing of it never fails
    // for the file, and what another program chose meanwhile stays. Opened
    // from a picker, the dialog leaves the file alone. A commit that fails
    // takes back what was written.
    FileWrite fileWritten;
    bool fileChanged = false;
    // m_loadedFileSettings is the baseline from setupUi. fileWritten records what
    // writeFileSettings stored, so that restoreFileSettings can put the file back.
    if (m_savedFileSettings && !m_savedFileSettings->sameChoices(*m_loadedFileSettings)) {
        SettingsFileWrite fileWrite(m_registry->appSettings());
        writeFileSettings(&fileWrite, &fileWritten);
        if (!fileWrite.write())
            return fail(tr("Asetusten tallentaminen epäonnistui. %1"), fileWriteError(fileWrite));
        fileChanged = true;
    }
    // On a failed commit, the file choices written above are put back before the shared rollback
    // path runs.
    if (!settingsSave.commit(database)) {
        if (fileChanged)
            restoreFileSettings(fileWritten);
        return fail(tr("Tietojen tallentaminen epäonnistui. %1"), database->lastError());
    }

    // Reached only after a successful commit; every failure path calls rolledBack instead.
    m_customerModel->committed();
    m_productModel->committed();
    m_bankAccountModel->committed();
    m_savedFileSettings.reset();
    // Everything else is saved: only the e-mail choice of a company that
    // another program removed from the company list was left out.
    if (fileChanged && fileWritten.emailUnlisted) {
        progress.finish();
        QMessageBox::warning(this, windowTitle(),
                             tr("Sähköpostiohjelman valintaa ei tallennettu, koska yritys ei ole enää "
                                "yritysluettelossa."));
    }
    return true;
}

void SettingsDialog::showSaveError(const QString &message, const QString &error)
{
    DatabaseErrorBox::critical(this, windowTitle(), message, error);
}

// Checks the cheap model and default flags first. It then rebuilds the settings from the current
// widgets onto a copy of the registry's settings and compares them with the baseline, so editing
// the seller name and then retyping the old one returns false.
bool SettingsDialog::hasChanges() const
{
    if (m_customerModel->isModified() || m_productModel->isModified() || m_bankAccountModel->isModified()
        || m_newDefaultProduct.isValid() || m_newDefaultBankAccount.isValid())
        return true;
    Settings edited(*m_registry->settings());
    FileSettings file;
    editedSettings(&edited, &file);
    const Settings &loaded = *m_loadedSettings;
    const FileSettings &loadedFile = *m_loadedFileSettings;
    return edited.sellerName != loaded.sellerName || edited.sellerStreetName != loaded.sellerStreetName
           || edited.sellerPostCode != loaded.sellerPostCode || edited.sellerTownName != loaded.sellerTownName
           || edited.sellerCountry != loaded.sellerCountry || edited.sellerBusinessId != loaded.sellerBusinessId
           || edited.sellerLogo != loaded.sellerLogo || edited.properties != loaded.properties
           || !file.sameChoices(loadedFile);
}

// Compares only the three printers and the e-mail program, path and arguments, the choices kept in
// the settings file.
bool SettingsDialog::FileSettings::sameChoices(const FileSettings &other) const
{
    return invoicePrinter == other.invoicePrinter && copiesPrinter == other.copiesPrinter
           && reportsPrinter == other.reportsPrinter && email.app == other.email.app
           && email.appPath == other.email.appPath && email.appArgs == other.email.appArgs;
}

// Escape and closing the window also come here, since QDialog routes them to reject. When there
// are changes the user is asked, with No as the default, and No keeps the dialog open.
void SettingsDialog::reject()
{
    if (hasChanges()
        && QMessageBox::question(this, windowTitle(), tr("Hylätäänkö tehdyt muutokset?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return;
    QDialog::reject();
}

// The registry takes the working copies only after a committed save. The layout is saved on both
// paths, so it is kept even when the save failed and the dialog stays open.
void SettingsDialog::acceptChanges()
{
    if (saveChanges()) {
        m_customerModel->copyToRegistry();
        m_productModel->copyToRegistry();
        m_bankAccountModel->copyToRegistry();
        accept();
    }
    saveLayout();
}

void SettingsDialog::invalidVatNumberEntered(const QString &)
{
    // The number that was entered is not included in the message.
    QMessageBox::information(this, windowTitle(), tr("Syöttämäsi VAT-numero on virheellinen."));
}

void SettingsDialog::customerAlreadyExists(const QString &name)
{
    QMessageBox::information(this, windowTitle(), tr("Tietokantaan on jo aiemmin lisätty asiakas nimellä %1.").arg(name));
}

void SettingsDialog::setCurrentTab(int tab)
{
    ui->tabWidget->setCurrentIndex(tab);
}

// Enables only the given tab, so the other tabs stay out of this visit, and saveChanges skips the
// general settings unless the given tab is GeneralTab. The add button of the customers or products
// tab gets the focus.
void SettingsDialog::setEnabledTab(int tab)
{
    QTabWidget *tabs = ui->tabWidget;
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabEnabled(i, i == tab);
    tabs->setCurrentIndex(tab);
    if (tab == CustomersTab)
        ui->addCustomerPushButton->setFocus(Qt::OtherFocusReason);
    else if (tab == ProductsTab)
        ui->addProductPushButton->setFocus(Qt::OtherFocusReason);
}

// Runs the dialog modally for a picker. The selected id is read after exec whether or not the
// dialog was accepted, and any tab other than CustomersTab reports the product selection.
SettingsDialogLauncher::Result SettingsDialog::runFromPicker(const SettingsDialogLauncher::Request &request)
{
    SettingsDialog dialog(request.registry, request.parent);
    dialog.setEnabledTab(request.tab);
    if (request.tab == SettingsDialogLauncher::CustomersTab && request.selectedCustomerRow >= 0)
        dialog.setSelectedCustomer(request.selectedCustomerRow);
    SettingsDialogLauncher::Result result;
    result.accepted = dialog.exec() == QDialog::Accepted;
    result.selectedId = request.tab == SettingsDialogLauncher::CustomersTab ? dialog.selectedCustomer()
                                                                             : dialog.selectedProduct();
    return result;
}

// Handles key presses only. In the search fields, Up and Down move the table's current row and
// Enter moves the focus to the table. In the three tables, Enter moves to the next cell, and
// Ctrl+Enter in the customer table opens the customer editor.
bool SettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int key = keyEvent->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;

    const auto searchField = [&](QTableView *view) {
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Returning true swallows the key, so the line edit does not also act on Up or Down.
            moveToNextRow(view, key == Qt::Key_Up);
            return true;
        }
        if (enter) {
            view->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    };

    if (watched == ui->customerSearchLineEdit)
        return searchField(ui->customerTableView);
    if (watched == ui->productSearchLineEdit)
        return searchField(ui->productTableView);
    if (!enter)
        return QDialog::eventFilter(watched, event);
    if (watched == ui->customerTableView) {
        if (keyEvent->modifiers() & Qt::ControlModifier) {
            editCustomer();
            return true;
        }
        // Each table is given the model its view shows: the proxy for customers and products, and
        // the model itself for bank accounts. The key is swallowed only when moveToNextCell
        // returns true.
        return moveToNextCell(ui->customerTableView, m_customerProxy);
    }
    if (watched == ui->productTableView)
        return moveToNextCell(ui->productTableView, m_productProxy);
    if (watched == ui->bankAccountTableView)
        return moveToNextCell(ui->bankAccountTableView, m_bankAccountModel);
    return QDialog::eventFilter(watched, event);
}

void SettingsDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // On a language change, the form's texts are set again from the current translations.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
