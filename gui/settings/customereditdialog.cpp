/*
 * Edits one Customer record through a form. edit() remembers the record and copies its fields and
 * stored properties into the widgets. Pressing OK runs acceptChanges(), which writes every widget
 * back into that same record and accepts the dialog. Before OK nothing is written to the record,
 * and a dialog accepted before edit() writes nothing at all. The reference number is split into a
 * base and its last character, and each user edit of the base recomputes the check digit through
 * Invoice.
 */
#include "gui/settings/customereditdialog.h"

#include "core/customer.h"
#include "core/invoice.h"
#include "db/registry.h"
#include "gui/settings/inputcleaning.h"
#include "gui/settings/ui_customereditdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace {

// Property keys of the e-invoice and free fields.
const char *const intermediatorKey = "e1";
// Each key is passed through QLatin1String to the record's property calls, so the same short key
// reads and writes one property.
const char *const receiverIdKey = "e2";
const char *const ediKey = "e3";
const char *const custom1Key = "c1";
const char *const custom2Key = "c2";
const char *const languageKey = "l";

// Passes a null QString as the fallback value and converts the result to text.
QString propertyText(const Customer *customer, const char *key)
{
    return customer->property(QLatin1String(key), QString()).toString();
}

} // namespace

CustomerEditDialog::CustomerEditDialog(Registry *registry, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui_CustomerEditDialog>()), m_registry(registry)
{
    ui->setupUi(this);
    // The designed limits are saved before edit() widens the spin box, so each later edit() starts
    // from them rather than from a range an earlier customer widened.
    m_numberMinimum = ui->numberSpinBox->minimum();
    m_numberMaximum = ui->numberSpinBox->maximum();
    // The base part of a reference: the check digit is added beside it.
    ui->refNumberLineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{1,19}")), this));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &CustomerEditDialog::acceptChanges);
    connect(ui->refNumberLineEdit, &QLineEdit::textEdited, this, &CustomerEditDialog::referenceNumberEdited);
    adjustSize();
}

CustomerEditDialog::~CustomerEditDialog() = default;

void CustomerEditDialog::edit(Customer *customer)
{
    m_customer = customer;
    // A stored number outside the form's range (from an import or an older
    // program) is shown as it is, so that OK without a change keeps it
    // rather than clamping it to the range.
    QSpinBox *number = ui->numberSpinBox;
    // Example: with a form range of 1 to 9999 and a stored number of 12000, the range becomes 1 to
    // 12000 and 12000 is shown unclamped.
    number->setRange(qMin(m_numberMinimum, customer->number), qMax(m_numberMaximum, customer->number));
    number->setValue(customer->number);
    ui->nameLineEdit->setText(customer->name);
    ui->streetNameLineEdit->setText(customer->streetName);
    ui->postCodeLineEdit->setText(customer->postCode);
    ui->townNameLineEdit->setText(customer->townName);
    ui->countryLineEdit->setText(customer->country);
    ui->contactLineEdit->setText(customer->contact);
    ui->emailAddressLineEdit->setText(customer->emailAddress);
    ui->phoneNumberLineEdit->setText(customer->phoneNumber);
    ui->vatNumberLineEdit->setText(customer->vatNumber);
    ui->paymentTermsLineEdit->setText(customer->paymentTerms);

    // As stored: a wrong check digit stays until the base is edited.
    const QString &reference = customer->referenceNumber;
    // For "12345" the base is "1234" and the digit is "5". For an empty reference, left(-1)
    // returns the whole empty string, so both fields stay empty.
    ui->refNumberLineEdit->setText(reference.left(reference.size() - 1));
    ui->checkDigitLineEdit->setText(reference.right(1));

    const QString language = propertyText(customer, languageKey);
    // Rebuilt at each edit() so the list follows the registry; the empty first item stands for no
    // language.
    ui->languageComboBox->clear();
    ui->languageComboBox->addItem(QString());
    ui->languageComboBox->addItems(m_registry->availableLanguages());
    ui->languageComboBox->setEditText(language);
    // The stored code is matched by prefix: the first listed item that starts with it becomes
    // current. With no match, the current item stays as it was after the box was refilled.
    if (!language.isEmpty()) {
        for (int i = 0; i < ui->languageComboBox->count(); ++i) {
            if (ui->languageComboBox->itemText(i).startsWith(language)) {
                ui->languageComboBox->setCurrentIndex(i);
                break;
            }
        }
    }

    ui->intermediatorLineEdit->setText(propertyText(customer, intermediatorKey));
    ui->receiverIdLineEdit->setText(propertyText(customer, receiverIdKey));
    ui->ediLineEdit->setText(propertyText(customer, ediKey));
    ui->custom1LineEdit->setText(propertyText(customer, custom1Key));
    ui->custom2LineEdit->setText(propertyText(customer, custom2Key));
}

void CustomerEditDialog::acceptChanges()
{
    // Without a record, nothing is written and accept() is not called.
    if (!m_customer)
        return;
    // The record's texts must not become null: the database refuses NULL.
    const auto text = [](const QLineEdit *lineEdit) { return InputCleaning::emptyIfNull(lineEdit->text()); };
    m_customer->number = ui->numberSpinBox->value();
    m_customer->name = text(ui->nameLineEdit);
    m_customer->streetName = text(ui->streetNameLineEdit);
    m_customer->postCode = text(ui->postCodeLineEdit);
    m_customer->townName = text(ui->townNameLineEdit);
    m_customer->country = text(ui->countryLineEdit);
    m_customer->contact = text(ui->contactLineEdit);
    m_customer->emailAddress = text(ui->emailAddressLineEdit);
    m_customer->phoneNumber = text(ui->phoneNumberLineEdit);
    m_customer->vatNumber = text(ui->vatNumberLineEdit);
    m_customer->paymentTerms = text(ui->paymentTermsLineEdit);
    // Base and digit are joined exactly as shown, so a stored digit is written back unchanged
    // unless the base was edited.
    m_customer->referenceNumber =
        InputCleaning::emptyIfNull(ui->refNumberLineEdit->text() + ui->checkDigitLineEdit->text());

    // The language is stored as the code the registry parses from the shown text, not as the text
    // itself.
    m_customer->setPropertyIfNotEmpty(QLatin1String(languageKey),
                                      m_registry->parseLanguageCode(ui->languageComboBox->currentText()));
    m_customer->setPropertyIfNotEmpty(QLatin1String(intermediatorKey), ui->intermediatorLineEdit->text());
    m_customer->setPropertyIfNotEmpty(QLatin1String(receiverIdKey), ui->receiverIdLineEdit->text());
    m_customer->setPropertyIfNotEmpty(QLatin1String(ediKey), ui->ediLineEdit->text());
    m_customer->setPropertyIfNotEmpty(QLatin1String(custom1Key), ui->custom1LineEdit->text());
    m_customer->setPropertyIfNotEmpty(QLatin1String(custom2Key), ui->custom2LineEdit->text());
    accept();
}

void CustomerEditDialog::referenceNumberEdited()
{
    const QString base = ui->refNumberLineEdit->text();
    // Connected to textEdited, which setText() in edit() does not emit, so only the user's typing
    // recomputes the digit. An emptied base clears the digit instead of computing one for an empty
    // string.
    ui->checkDigitLineEdit->setText(
        base.isEmpty() ? QString() : QString::number(Invoice::calculateReferenceNumberCheckDigit(base)));
}
