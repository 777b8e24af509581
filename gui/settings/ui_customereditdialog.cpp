/*
 * Builds the customer edit form in code: a form layout of labelled fields for the customer's
 * number, address, contact and invoicing details, then an expanding gap and OK and Cancel buttons.
 * The lambda addLineEditRow builds the common row of a label and a line edit. The rows for the
 * number, the post code and town, the reference number with its check digit, and the language are
 * built by hand. After placing the widgets, setupUi sets the label buddies and the tab order, and
 * last calls retranslateUi, which needs the labels to exist.
 */
#include "gui/settings/ui_customereditdialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Each widget gets an objectName because connectSlotsByName, at the end of setupUi, matches dialog
// slots by these names.
QLabel *makeLabel(QDialog *dialog, const char *name)
{
    auto *label = new QLabel(dialog);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLineEdit *makeLineEdit(QDialog *dialog, const char *name)
{
    auto *lineEdit = new QLineEdit(dialog);
    lineEdit->setObjectName(QLatin1String(name));
    return lineEdit;
}

} // namespace

void Ui_CustomerEditDialog::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("CustomerEditDialog"));
    dialog->resize(597, 556);

    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    formLayout = new QFormLayout();
    formLayout->setObjectName(QStringLiteral("formLayout"));
    // Stores the new widgets through the QLabel** and QLineEdit** arguments, so the form's own
    // fields are filled, and puts the label and the edit in the two cells of one row; for example
    // row 1 gets nameLabel on the left and nameLineEdit on the right.
    const auto addLineEditRow = [this, dialog](int row, QLabel **label, const char *labelName, QLineEdit **lineEdit,
                                               const char *lineEditName) {
        *label = makeLabel(dialog, labelName);
        formLayout->setWidget(row, QFormLayout::LabelRole, *label);
        *lineEdit = makeLineEdit(dialog, lineEditName);
        formLayout->setWidget(row, QFormLayout::FieldRole, *lineEdit);
    };

    numberLabel = makeLabel(dialog, "numberLabel");
    formLayout->setWidget(0, QFormLayout::LabelRole, numberLabel);
    numberSpinBox = new QSpinBox(dialog);
    numberSpinBox->setObjectName(QStringLiteral("numberSpinBox"));
    numberSpinBox->setMaximumWidth(100);
    // The number runs from 0 to 9999999; the 100-pixel cap keeps the box narrow.
    numberSpinBox->setRange(0, 9999999);
    formLayout->setWidget(0, QFormLayout::FieldRole, numberSpinBox);

    addLineEditRow(1, &nameLabel, "nameLabel", &nameLineEdit, "nameLineEdit");

    addLineEditRow(2, &streetNameLabel, "streetNameLabel", &streetNameLineEdit, "streetNameLineEdit");

    postCodeLabel = makeLabel(dialog, "postCodeLabel");
    formLayout->setWidget(3, QFormLayout::LabelRole, postCodeLabel);
    // Post code and town share the field cell of row 3 through this layout; the post code edit has
    // a fixed size of at most 100 pixels, so the town takes the remaining width.
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    postCodeLineEdit = makeLineEdit(dialog, "postCodeLineEdit");
    postCodeLineEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    postCodeLineEdit->setMaximumWidth(100);
    horizontalLayout->addWidget(postCodeLineEdit);
    townNameLineEdit = makeLineEdit(dialog, "townNameLineEdit");
    horizontalLayout->addWidget(townNameLineEdit);
    formLayout->setLayout(3, QFormLayout::FieldRole, horizontalLayout);

    addLineEditRow(4, &contactLabel, "contactLabel", &contactLineEdit, "contactLineEdit");

    addLineEditRow(5, &countryLabel, "countryLabel", &countryLineEdit, "countryLineEdit");

    addLineEditRow(6, &emailAddressLabel, "emailAddressLabel", &emailAddressLineEdit, "emailAddressLineEdit");

    addLineEditRow(7, &phoneNumberLabel, "phoneNumberLabel", &phoneNumberLineEdit, "phoneNumberLineEdit");

    addLineEditRow(8, &vatNumberLabel, "vatNumberLabel", &vatNumberLineEdit, "vatNumberLineEdit");

    refNumberLabel = makeLabel(dialog, "refNumberLabel");
    formLayout->setWidget(9, QFormLayout::LabelRole, refNumberLabel);
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    // The reference number is right-aligned and at most 250 pixels wide. The read-only check digit
    // edit beside it cannot be typed into, and the spacer pushes both edits to the left.
    refNumberLineEdit = makeLineEdit(dialog, "refNumberLineEdit");
    refNumberLineEdit->setMaximumWidth(250);
    refNumberLineEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalLayout_2->addWidget(refNumberLineEdit);
    checkDigitLineEdit = makeLineEdit(dialog, "checkDigitLineEdit");
    checkDigitLineEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    checkDigitLineEdit->setMaximumWidth(45);
    checkDigitLineEdit->setReadOnly(true);
    horizontalLayout_2->addWidget(checkDigitLineEdit);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer);
    formLayout->setLayout(9, QFormLayout::FieldRole, horizontalLayout_2);

    addLineEditRow(10, &paymentTermsLabel, "paymentTermsLabel", &paymentTermsLineEdit, "paymentTermsLineEdit");

    // Row 11 is the language, made last (below).
    addLineEditRow(12, &intermediatorLabel, "intermediatorLabel", &intermediatorLineEdit, "intermediatorLineEdit");

    addLineEditRow(13, &receiverIdLabel, "receiverIdLabel", &receiverIdLineEdit, "receiverIdLineEdit");

    addLineEditRow(14, &ediLabel, "ediLabel", &ediLineEdit, "ediLineEdit");

    addLineEditRow(15, &custom1Label, "custom1Label", &custom1LineEdit, "custom1LineEdit");

    addLineEditRow(16, &custom2Label, "custom2Label", &custom2LineEdit, "custom2LineEdit");

    // Rows are placed by their number, so the language row sits between payment terms and row 12
    // even though it is created after row 16.
    languageLabel = makeLabel(dialog, "languageLabel");
    formLayout->setWidget(11, QFormLayout::LabelRole, languageLabel);
    languageComboBox = new QComboBox(dialog);
    languageComboBox->setObjectName(QStringLiteral("languageComboBox"));
    // The combo box is editable, so a language that is not in the list can also be typed.
    languageComboBox->setEditable(true);
    formLayout->setWidget(11, QFormLayout::FieldRole, languageComboBox);

    verticalLayout->addLayout(formLayout);
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addItem(verticalSpacer);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    verticalLayout->addWidget(buttonBox);

    // A buddy takes the focus when its label's mnemonic is pressed; with "Nu&mero:" from
    // retranslateUi, Alt+M moves to numberSpinBox.
    numberLabel->setBuddy(numberSpinBox);
    nameLabel->setBuddy(nameLineEdit);
    streetNameLabel->setBuddy(streetNameLineEdit);
    postCodeLabel->setBuddy(postCodeLineEdit);
    contactLabel->setBuddy(contactLineEdit);
    countryLabel->setBuddy(countryLineEdit);
    emailAddressLabel->setBuddy(emailAddressLineEdit);
    phoneNumberLabel->setBuddy(phoneNumberLineEdit);
    vatNumberLabel->setBuddy(vatNumberLineEdit);
    refNumberLabel->setBuddy(refNumberLineEdit);
    paymentTermsLabel->setBuddy(paymentTermsLineEdit);
    intermediatorLabel->setBuddy(intermediatorLineEdit);
    receiverIdLabel->setBuddy(receiverIdLineEdit);
    ediLabel->setBuddy(ediLineEdit);
    custom1Label->setBuddy(custom1LineEdit);
    custom2Label->setBuddy(custom2LineEdit);

    QWidget *const tabOrder[] = {numberSpinBox,       nameLineEdit,        streetNameLineEdit,  postCodeLineEdit,
                                 townNameLineEdit,    contactLineEdit,     countryLineEdit,     emailAddressLineEdit,
                                 phoneNumberLineEdit, vatNumberLineEdit,   refNumberLineEdit,   paymentTermsLineEdit,
                                 intermediatorLineEdit, receiverIdLineEdit, ediLineEdit,       custom1LineEdit,
                                 custom2LineEdit,     buttonBox};
    // Links each widget to the one after it. With 18 entries the loop runs for i = 1 to 17: the
    // first pass links numberSpinBox to nameLineEdit and the last links custom2LineEdit to
    // buttonBox.
    for (size_t i = 1; i < sizeof(tabOrder) / sizeof(tabOrder[0]); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    retranslateUi(dialog);
    // Cancel has the reject role, so rejected closes the dialog with QDialog::Rejected.
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Connects dialog slots named on_<objectName>_<signal> to the widgets named above.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_CustomerEditDialog::retranslateUi(QDialog *dialog)
{
    // Every text is looked up in the CustomerEditDialog context, which a translation must use for
    // these strings to be replaced; each & marks the letter after it as the label's shortcut.
    const auto tr = [](const char *text) { return QCoreApplication::translate("CustomerEditDialog", text); };
    dialog->setWindowTitle(tr("Muokkaa asiakastietoja"));
    numberLabel->setText(tr("Nu&mero:"));
    nameLabel->setText(tr("&Nimi:"));
    streetNameLabel->setText(tr("&Lähiosoite:"));
    postCodeLabel->setText(tr("Postinumero ja -toimipai&kka:"));
    contactLabel->setText(tr("&Yhteyshenkilö:"));
    countryLabel->setText(tr("M&aa:"));
    emailAddressLabel->setText(tr("&Sähköpostiosoite:"));
    phoneNumberLabel->setText(tr("Pu&helinnumero:"));
    vatNumberLabel->setText(tr("Y-tunnus / &VAT:"));
    refNumberLabel->setText(tr("V&iitenumero:"));
    paymentTermsLabel->setText(tr("Maksu&ehdot:"));
    intermediatorLabel->setText(tr("Verkko&laskuvälittäjä:"));
    receiverIdLabel->setText(tr("Verkkolaskuosoite:"));
    ediLabel->setText(tr("OVT-tunnus:"));
    custom1Label->setText(tr("Oma &1:"));
    custom2Label->setText(tr("Oma &2:"));
    languageLabel->setText(tr("Laskun kieli:"));
}
