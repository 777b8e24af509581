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

    numberLabel = makeLabel(dialog, "numberLabel");
    formLayout->setWidget(0, QFormLayout::LabelRole, numberLabel);
    numberSpinBox = new QSpinBox(dialog);
    numberSpinBox->setObjectName(QStringLiteral("numberSpinBox"));
    numberSpinBox->setMaximumWidth(100);
    numberSpinBox->setRange(0, 9999999);
    formLayout->setWidget(0, QFormLayout::FieldRole, numberSpinBox);

    nameLabel = makeLabel(dialog, "nameLabel");
    formLayout->setWidget(1, QFormLayout::LabelRole, nameLabel);
    nameLineEdit = makeLineEdit(dialog, "nameLineEdit");
    formLayout->setWidget(1, QFormLayout::FieldRole, nameLineEdit);

    streetNameLabel = makeLabel(dialog, "streetNameLabel");
    formLayout->setWidget(2, QFormLayout::LabelRole, streetNameLabel);
    streetNameLineEdit = makeLineEdit(dialog, "streetNameLineEdit");
    formLayout->setWidget(2, QFormLayout::FieldRole, streetNameLineEdit);

    postCodeLabel = makeLabel(dialog, "postCodeLabel");
    formLayout->setWidget(3, QFormLayout::LabelRole, postCodeLabel);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    postCodeLineEdit = makeLineEdit(dialog, "postCodeLineEdit");
    postCodeLineEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    postCodeLineEdit->setMaximumWidth(100);
    horizontalLayout->addWidget(postCodeLineEdit);
    townNameLineEdit = makeLineEdit(dialog, "townNameLineEdit");
    horizontalLayout->addWidget(townNameLineEdit);
    formLayout->setLayout(3, QFormLayout::FieldRole, horizontalLayout);

    contactLabel = makeLabel(dialog, "contactLabel");
    formLayout->setWidget(4, QFormLayout::LabelRole, contactLabel);
    contactLineEdit = makeLineEdit(dialog, "contactLineEdit");
    formLayout->setWidget(4, QFormLayout::FieldRole, contactLineEdit);

    countryLabel = makeLabel(dialog, "countryLabel");
    formLayout->setWidget(5, QFormLayout::LabelRole, countryLabel);
    countryLineEdit = makeLineEdit(dialog, "countryLineEdit");
    formLayout->setWidget(5, QFormLayout::FieldRole, countryLineEdit);

    emailAddressLabel = makeLabel(dialog, "emailAddressLabel");
    formLayout->setWidget(6, QFormLayout::LabelRole, emailAddressLabel);
    emailAddressLineEdit = makeLineEdit(dialog, "emailAddressLineEdit");
    formLayout->setWidget(6, QFormLayout::FieldRole, emailAddressLineEdit);

    phoneNumberLabel = makeLabel(dialog, "phoneNumberLabel");
    formLayout->setWidget(7, QFormLayout::LabelRole, phoneNumberLabel);
    phoneNumberLineEdit = makeLineEdit(dialog, "phoneNumberLineEdit");
    formLayout->setWidget(7, QFormLayout::FieldRole, phoneNumberLineEdit);

    vatNumberLabel = makeLabel(dialog, "vatNumberLabel");
    formLayout->setWidget(8, QFormLayout::LabelRole, vatNumberLabel);
    vatNumberLineEdit = makeLineEdit(dialog, "vatNumberLineEdit");
    formLayout->setWidget(8, QFormLayout::FieldRole, vatNumberLineEdit);

    refNumberLabel = makeLabel(dialog, "refNumberLabel");
    formLayout->setWidget(9, QFormLayout::LabelRole, refNumberLabel);
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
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

    paymentTermsLabel = makeLabel(dialog, "paymentTermsLabel");
    formLayout->setWidget(10, QFormLayout::LabelRole, paymentTermsLabel);
    paymentTermsLineEdit = makeLineEdit(dialog, "paymentTermsLineEdit");
    formLayout->setWidget(10, QFormLayout::FieldRole, paymentTermsLineEdit);

    // Row 11 is the language, made last (below).
    intermediatorLabel = makeLabel(dialog, "intermediatorLabel");
    formLayout->setWidget(12, QFormLayout::LabelRole, intermediatorLabel);
    intermediatorLineEdit = makeLineEdit(dialog, "intermediatorLineEdit");
    formLayout->setWidget(12, QFormLayout::FieldRole, intermediatorLineEdit);

    receiverIdLabel = makeLabel(dialog, "receiverIdLabel");
    formLayout->setWidget(13, QFormLayout::LabelRole, receiverIdLabel);
    receiverIdLineEdit = makeLineEdit(dialog, "receiverIdLineEdit");
    formLayout->setWidget(13, QFormLayout::FieldRole, receiverIdLineEdit);

    ediLabel = makeLabel(dialog, "ediLabel");
    formLayout->setWidget(14, QFormLayout::LabelRole, ediLabel);
    ediLineEdit = makeLineEdit(dialog, "ediLineEdit");
    formLayout->setWidget(14, QFormLayout::FieldRole, ediLineEdit);

    custom1Label = makeLabel(dialog, "custom1Label");
    formLayout->setWidget(15, QFormLayout::LabelRole, custom1Label);
    custom1LineEdit = makeLineEdit(dialog, "custom1LineEdit");
    formLayout->setWidget(15, QFormLayout::FieldRole, custom1LineEdit);

    custom2Label = makeLabel(dialog, "custom2Label");
    formLayout->setWidget(16, QFormLayout::LabelRole, custom2Label);
    custom2LineEdit = makeLineEdit(dialog, "custom2LineEdit");
    formLayout->setWidget(16, QFormLayout::FieldRole, custom2LineEdit);

    languageLabel = makeLabel(dialog, "languageLabel");
    formLayout->setWidget(11, QFormLayout::LabelRole, languageLabel);
    languageComboBox = new QComboBox(dialog);
    languageComboBox->setObjectName(QStringLiteral("languageComboBox"));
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
    for (size_t i = 1; i < sizeof(tabOrder) / sizeof(tabOrder[0]); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_CustomerEditDialog::retranslateUi(QDialog *dialog)
{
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
