/*
 * Edits the reference-number details of an invoice: which of three reference numbers applies, two
 * notice texts, a VAT-free flag and a table of extra invoice attributes. Each number is shown as a
 * body field plus a check-digit field, and the mode radio group picks which pair referenceNumber()
 * joins back together. Edits to the numbers, mode clicks and changes in the attribute model's
 * invalid items each set the OK button, so whichever of these ran last decides it. Attributes move
 * between the invoice and AttributeTableModel through attributesFromInvoice and
 * attributesToInvoice. Window geometry and the attribute table's two column widths are read from
 * the app settings in setupUi and written back in hideEvent under the same group names.
 */
#include "referencenumberdialog.h"

#include "core/invoice.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "gui/widgets/attributetablemodel.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/widgets/editablecomboboxdelegate.h"
#include "gui/workflow/ui_referencenumberdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QTableView>

#include <algorithm>

namespace {

const char reverseChargeText[] = "Ostaja verovelvollinen, AVL 8c §";
// Settings group read in setupUi and written in hideEvent; both must use the same name or stored
// geometry is never found again.
const char windowGroup[] = "detailsWindow";
// Serves both as the header's default section width and as the fallback when settings hold no
// stored width for a column.
const int defaultColumnWidth = 200;

} // namespace

ReferenceNumberDialog::ReferenceNumberDialog(Registry *registry, QWidget *parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::ReferenceNumberDialog>()),
      m_registry(registry),
      m_attributeModel(new AttributeTableModel(registry, this))
{
    m_ui->setupUi(this);
    setupUi();
}

ReferenceNumberDialog::~ReferenceNumberDialog() = default;

void ReferenceNumberDialog::setupUi()
{
    Ui::ReferenceNumberDialog *ui = m_ui.get();
    // The mode buttons' ids are the reference-number modes they choose.
    ui->modeButtonGroup->setId(ui->mode0RadioButton, 0);
    ui->modeButtonGroup->setId(ui->mode1RadioButton, 1);
    ui->modeButtonGroup->setId(ui->mode2RadioButton, 2);
    // One validator, parented to the dialog, is shared by both editable number fields and accepts
    // from one to nineteen digits only.
    auto *validator =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{1,19}")), this);
    ui->number1LineEdit->setValidator(validator);
    ui->number2LineEdit->setValidator(validator);

    // Keys and descriptions are parallel lists: the description at index i belongs to the key at
    // index i, and comboBoxItems relies on this, so a new key needs its description at the same
    // position.
    m_attributeKeys = QStringList{
        QStringLiteral("DeliveryPartyIdentifier"),   QStringLiteral("DeliveryOrganisationName"),
        QStringLiteral("DeliveryStreetName"),        QStringLiteral("DeliveryTownName"),
        QStringLiteral("DeliveryPostCodeIdentifier"), QStringLiteral("DeliveryCountryCode"),
        QStringLiteral("DeliveryCountryName"),       QStringLiteral("DeliveryPostofficeBoxIdentifier"),
        QStringLiteral("DeliveryTermsText"),         QStringLiteral("DeliveryTermsCode"),
        QStringLiteral("OriginalInvoiceNumber"),     QStringLiteral("OrderIdentifier"),
        QStringLiteral("OrderDate"),                 QStringLiteral("OrdererName"),
        QStringLiteral("SalesPersonName"),           QStringLiteral("AgreementIdentifier"),
        QStringLiteral("InvoiceFreeText")};
    m_attributeDescriptions = QStringList{tr("vastaanottajan Y-tunnus"),
                                          tr("vastaanottajan nimi"),
                                          tr("vastaanottajan katuosoite"),
                                          tr("vastaanottajan postitoimipaikka"),
                                          tr("vastaanottajan postinumero"),
                                          tr("vastaanottajan maakoodi"),
                                          tr("vastaanottajan maa"),
                                          tr("vastaanottajan postilokero"),
                                          tr("toimitusehtolause"),
                                          tr("toimitusehtokoodi"),
                                          tr("alkuperäisen laskun numero"),
                                          tr("tilausnumero"),
                                          tr("tilauspäivä (vvvvkkpp)"),
                                          tr("tilaajan nimi"),
                                          tr("myyjän nimi"),
                                          tr("työnumero"),
                                          tr("lisämerkintä / viesti")};
    // The key order is set before the sticky attributes are loaded.
    m_attributeModel->setKeyOrder(m_attributeKeys);
    m_attributeModel->loadStickyAttributes();

    QTableView *table = ui->attributesTableView;
    table->horizontalHeader()->setDefaultSectionSize(defaultColumnWidth);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Column 0 edits the attribute key with a combo box; the dialog itself is handed in, matching
    // the delegate-and-index signature of comboBoxItems below.
    table->setItemDelegateForColumn(0, new EditableComboBoxDelegate(this, this));
    table->setModel(m_attributeModel);
    // Custom policy makes the view emit customContextMenuRequested, which
    // attributeContextMenuRequested turns into its own menu.
    table->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(ui->reverseChargePushButton, &QPushButton::clicked, this,
            &ReferenceNumberDialog::appendReverseChargeText);
    connect(ui->mode0RadioButton, &QRadioButton::clicked, this, &ReferenceNumberDialog::mode0Clicked);
    connect(ui->mode1RadioButton, &QRadioButton::clicked, this, &ReferenceNumberDialog::mode1Clicked);
    connect(ui->mode2RadioButton, &QRadioButton::clicked, this, &ReferenceNumberDialog::mode2Clicked);
    connect(ui->number1LineEdit, &QLineEdit::textEdited, this, &ReferenceNumberDialog::referenceNumber1Edited);
    connect(ui->number2LineEdit, &QLineEdit::textEdited, this, &ReferenceNumberDialog::referenceNumber2Edited);
    connect(table, &QTableView::customContextMenuRequested, this,
            &ReferenceNumberDialog::attributeContextMenuRequested);
    connect(m_attributeModel, &AttributeTableModel::invalidItemsChanged, this,
            &ReferenceNumberDialog::invalidAttributeItemsChanged);

    // Values sit at detailsWindow/geometry and detailsWindow/attributeTable/columns/<i>/size; the
    // two endGroup calls restore the settings object's group for later readers.
    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QLatin1String(windowGroup));
    restoreGeometry(settings->value(QStringLiteral("geometry")).toByteArray());
    settings->beginGroup(QStringLiteral("attributeTable"));
    settings->beginReadArray(QStringLiteral("columns"));
    // Only two column widths are stored; a missing entry yields defaultColumnWidth.
    for (int column = 0; column < 2; ++column) {
        settings->setArrayIndex(column);
        table->setColumnWidth(column, settings->value(QStringLiteral("size"), defaultColumnWidth).toInt());
    }
    settings->endArray();
    settings->endGroup();
    settings->endGroup();

    ui->noticeText1TextEdit->setFocus();
}

void ReferenceNumberDialog::setReferenceNumberMode(int mode)
{
    // A mode without a button, such as -1 or 3, falls back to mode 0.
    QAbstractButton *button = m_ui->modeButtonGroup->button(mode);
    (button ? button : m_ui->mode0RadioButton)->setChecked(true);
}

int ReferenceNumberDialog::referenceNumberMode() const
{
    // checkedId is -1 when no button is checked, so the result is clamped to mode 0.
    return std::max(0, m_ui->modeButtonGroup->checkedId());
}

void ReferenceNumberDialog::setReferenceNumbers(const QString &defaultNumber, const QString &customerNumber,
                                                const QString &otherNumber)
{
    const Ui::ReferenceNumberDialog *ui = m_ui.get();
    // The three numbers are matched by index with their body and check-digit fields.
    const QString *numbers[] = {&defaultNumber, &customerNumber, &otherNumber};
    QLineEdit *bodies[] = {ui->number0LineEdit, ui->number1LineEdit, ui->number2LineEdit};
    QLineEdit *checkDigits[] = {ui->checkDigit0LineEdit, ui->checkDigit1LineEdit, ui->checkDigit2LineEdit};
    for (int i = 0; i < 3; ++i) {
        const QString &number = *numbers[i];
        // The last character is the check digit: "12345" shows body "1234" and check digit "5",
        // "7" shows an empty body and "7", and an empty number leaves both fields empty.
        bodies[i]->setText(number.left(number.size() - 1));
        checkDigits[i]->setText(number.right(1));
    }
}

QString ReferenceNumberDialog::referenceNumber() const
{
    const Ui::ReferenceNumberDialog *ui = m_ui.get();
    switch (referenceNumberMode()) {
    case 1:
        return ui->number1LineEdit->text() + ui->checkDigit1LineEdit->text();
    case 2:
        return ui->number2LineEdit->text() + ui->checkDigit2LineEdit->text();
    default:
        return ui->number0LineEdit->text() + ui->checkDigit0LineEdit->text();
    }
}

void ReferenceNumberDialog::setNoticeText1(const QString &text)
{
    m_ui->noticeText1TextEdit->setPlainText(text);
}

QString ReferenceNumberDialog::noticeText1() const
{
    return m_ui->noticeText1TextEdit->toPlainText();
}

void ReferenceNumberDialog::setNoticeText2(const QString &text)
{
    m_ui->noticeText2TextEdit->setPlainText(text);
}

QString ReferenceNumberDialog::noticeText2() const
{
    return m_ui->noticeText2TextEdit->toPlainText();
}

void ReferenceNumberDialog::setVatFree(bool vatFree)
{
    m_ui->vatFreeCheckBox->setChecked(vatFree);
}

bool ReferenceNumberDialog::vatFree() const
{
    return m_ui->vatFreeCheckBox->isChecked();
}

void ReferenceNumberDialog::attributesFromInvoice(Invoice *invoice)
{
    m_attributeModel->fromInvoice(invoice);
}

void ReferenceNumberDialog::attributesToInvoice(Invoice *invoice)
{
    m_attributeModel->toInvoice(invoice);
}

// Sticky keys come first, shown as "key - description" when known and as the bare key otherwise,
// then every known key not yet listed. With sticky keys OrderDate and an unknown one, the list
// starts with the OrderDate entry and the bare unknown key, followed by the other 16 known keys.
// Both parameters are unused.
QStringList ReferenceNumberDialog::comboBoxItems(const ComboBoxDelegate *, const QModelIndex &) const
{
    QStringList items;
    QStringList listed;
    const auto describe = [this](int index) {
        return QStringLiteral("%1 - %2").arg(m_attributeKeys.at(index), m_attributeDescriptions.at(index));
    };
    for (const QString &key : m_attributeModel->stickyAttributes()) {
        const int index = m_attributeKeys.indexOf(key);
        items << (index >= 0 ? describe(index) : key);
        listed << key;
    }
    for (int index = 0; index < m_attributeKeys.size(); ++index) {
        if (!listed.contains(m_attributeKeys.at(index)))
            items << describe(index);
    }
    return items;
}

void ReferenceNumberDialog::setOkEnabled(bool enabled)
{
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(enabled);
}

// Typing in a number selects its mode and recomputes the check digit from the body; an empty body
// clears the check digit. OK is enabled only when Invoice::isValidReferenceNumber accepts the body
// text.
void ReferenceNumberDialog::referenceNumberEdited(QRadioButton *mode, QLineEdit *checkDigit, const QString &text)
{
    mode->setChecked(true);
    checkDigit->setText(text.isEmpty() ? QString()
                                       : QString::number(Invoice::calculateReferenceNumberCheckDigit(text)));
    setOkEnabled(Invoice::isValidReferenceNumber(text));
}

void ReferenceNumberDialog::referenceNumber1Edited(const QString &text)
{
    referenceNumberEdited(m_ui->mode1RadioButton, m_ui->checkDigit1LineEdit, text);
}

void ReferenceNumberDialog::referenceNumber2Edited(const QString &text)
{
    referenceNumberEdited(m_ui->mode2RadioButton, m_ui->checkDigit2LineEdit, text);
}

// Mode 0 runs no check, so selecting it always enables OK.
void ReferenceNumberDialog::mode0Clicked()
{
    setOkEnabled(true);
}

// Selecting mode 1 or 2 rechecks the body already typed there; an invalid body disables OK and
// moves focus to that field for correction.
void ReferenceNumberDialog::modeClicked(QLineEdit *number)
{
    const bool valid = Invoice::isValidReferenceNumber(number->text());
    setOkEnabled(valid);
    if (!valid)
        number->setFocus();
}

void ReferenceNumberDialog::mode1Clicked()
{
    modeClicked(m_ui->number1LineEdit);
}

void ReferenceNumberDialog::mode2Clicked()
{
    modeClicked(m_ui->number2LineEdit);
}

// OK follows the attribute model's invalid-item state whenever that state changes.
void ReferenceNumberDialog::invalidAttributeItemsChanged()
{
    setOkEnabled(!m_attributeModel->hasInvalidItems());
}

// The VAT-free box is checked even when the phrase is already present; the phrase itself is
// appended only once.
void ReferenceNumberDialog::appendReverseChargeText()
{
    m_ui->vatFreeCheckBox->setChecked(true);
    const QString phrase = QString::fromUtf8(reverseChargeText);
    QString text = m_ui->noticeText1TextEdit->toPlainText();
    if (text.contains(phrase))
        return;
    // Trailing whitespace is dropped before a blank line separates the phrase, so "Kiitos \n"
    // becomes "Kiitos", a blank line, then the phrase.
    text = text.trimmed();
    if (!text.isEmpty())
        text += QStringLiteral("\n\n");
    m_ui->noticeText1TextEdit->setPlainText(text + phrase);
}

void ReferenceNumberDialog::attributeContextMenuRequested(const QPoint &position)
{
    QTableView *table = m_ui->attributesTableView;
    const QModelIndex index = table->indexAt(position);
    if (!index.isValid())
        return;
    // The menu's actions take no arguments, so they read the row stored here.
    m_contextMenuRow = index.row();
    const QString key = m_attributeModel->attributeKey(m_contextMenuRow);

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("attributeMenu"));
    QAction *sticky = menu.addAction(tr("Näytä aina"), this, &ReferenceNumberDialog::toggleStickyAttribute);
    sticky->setCheckable(true);
    sticky->setChecked(m_attributeModel->isAttributeSticky(key));
    // A row with an empty key cannot be made sticky.
    sticky->setEnabled(!key.isEmpty());
    menu.addAction(tr("Poista"), this, &ReferenceNumberDialog::removeAttribute);
    // The menu opens at the cursor rather than at the mapped position, and lives only for the exec
    // call.
    menu.exec(QCursor::pos());
}

void ReferenceNumberDialog::removeAttribute()
{
    m_attributeModel->removeRow(m_contextMenuRow);
}

void ReferenceNumberDialog::toggleStickyAttribute()
{
    const QString key = m_attributeModel->attributeKey(m_contextMenuRow);
    if (m_attributeModel->isAttributeSticky(key))
        m_attributeModel->removeStickyAttribute(key);
    else
        m_attributeModel->addStickyAttribute(key);
    // The toggle is applied to the model before storing; if storeSettings fails, the error box
    // reports it but the change stays in the model.
    m_attributeModel->saveStickyAttributes();

    QString error;
    if (!m_registry->storeSettings(&error))
        DatabaseErrorBox::critical(this, windowTitle(), tr("Tietojen tallentaminen epäonnistui. %1"), error);
}

// Writes back the same layout setupUi read, so the two must keep the same keys and nesting;
// nothing is saved until the final write() call.
void ReferenceNumberDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    SettingsFileWrite write(m_registry->appSettings());
    write.beginGroup(QLatin1String(windowGroup));
    write.setValue(QStringLiteral("geometry"), saveGeometry());
    write.beginGroup(QStringLiteral("attributeTable"));
    // The array size of 2 matches the two columns setupUi reads back.
    write.beginWriteArray(QStringLiteral("columns"), 2);
    for (int column = 0; column < 2; ++column) {
        write.setArrayIndex(column);
        write.setValue(QStringLiteral("size"), m_ui->attributesTableView->columnWidth(column));
    }
    write.endArray();
    write.endGroup();
    write.endGroup();
    write.write();
}

void ReferenceNumberDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Retranslation redoes the texts set up by the generated form code.
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}
