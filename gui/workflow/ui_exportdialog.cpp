/*
 * Builds the export dialog's widget tree in code and fills in its translatable texts. setupUi
 * creates every widget with the dialog or a tool-box page as parent, stores each in a
 * Ui_ExportDialog member and stacks the rows top to bottom. It then calls retranslateUi, which
 * sets every visible text. Helpers in the anonymous namespace name each widget, draw separator
 * lines and pair a folder field with its browse button. The nine help lines are kept as
 * untranslated source strings and translated only when retranslateUi runs, so calling it again
 * after a language change refreshes them.
 */
#include "ui_exportdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer with its own type, so creating a widget,
// naming it and storing it in a typed member fit in one expression. The names passed in match the
// member names.
template<typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A sunken horizontal rule used to divide the dialog's sections, named like the member that stores
// it.
QFrame *horizontalLine(QWidget *parent, const char *name)
{
    auto *line = named(new QFrame(parent), name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The folder field with its "..." button.
QHBoxLayout *folderRow(QLineEdit *field, QToolButton *button)
{
    // The layout is created without a parent. QFormLayout::addRow takes ownership of it, so every
    // result must be passed to addRow.
    auto *layout = new QHBoxLayout;
    layout->addWidget(field);
    layout->addWidget(button);
    return layout;
}

// Source strings for the help grid. QT_TRANSLATE_NOOP marks them for the translation tools under
// the "ExportDialog" context but does not translate them here. retranslateUi passes each one to
// translate with that same context, and the two contexts must match or no translation is found.
// The count of nine must match helpLabels and both loops over it.
const char *const helpTexts[9] = {
    QT_TRANSLATE_NOOP("ExportDialog", "$I = laskunumero"),
    QT_TRANSLATE_NOOP("ExportDialog", "$N = asiakkaan nimi"),
    QT_TRANSLATE_NOOP("ExportDialog", "$S = lähiosoite"),
    QT_TRANSLATE_NOOP("ExportDialog", "$J = asiakasnumero"),
    QT_TRANSLATE_NOOP("ExportDialog", "$V = VAT-numero"),
    QT_TRANSLATE_NOOP("ExportDialog", "$P = postinumero"),
    QT_TRANSLATE_NOOP("ExportDialog", "$R = viitenumero"),
    QT_TRANSLATE_NOOP("ExportDialog", "$E = sähköpostiosoite"),
    QT_TRANSLATE_NOOP("ExportDialog", "$T = postitoimipaikka"),
};

} // namespace

void Ui_ExportDialog::setupUi(QDialog *dialog)
{
    // A name the caller set earlier is kept; only an unnamed dialog gets the default name.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ExportDialog"));
    dialog->resize(580, 680);
    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");

    exportLabel = named(new QLabel(dialog), "exportLabel");
    selectedInvoiceRadioButton = named(new QRadioButton(dialog), "selectedInvoiceRadioButton");
    // Both radio buttons have the dialog as parent, so Qt keeps them mutually exclusive. Checking
    // this one makes the selected invoice the default choice.
    selectedInvoiceRadioButton->setChecked(true);
    allInvoicesRadioButton = named(new QRadioButton(dialog), "allInvoicesRadioButton");
    auto *exportRow = new QHBoxLayout;
    exportRow->addWidget(exportLabel);
    exportRow->addWidget(selectedInvoiceRadioButton);
    exportRow->addWidget(allInvoicesRadioButton);
    // The trailing stretch keeps the label and buttons packed at the left edge when the dialog
    // widens.
    exportRow->addStretch();
    verticalLayout->addLayout(exportRow);

    formatLabel = named(new QLabel(dialog), "formatLabel");
    pdfCheckBox = named(new QCheckBox(dialog), "pdfCheckBox");
    finvoiceCheckBox = named(new QCheckBox(dialog), "finvoiceCheckBox");
    auto *formatRow = new QHBoxLayout;
    formatRow->addWidget(formatLabel);
    formatRow->addWidget(pdfCheckBox);
    formatRow->addWidget(finvoiceCheckBox);
    formatRow->addStretch();
    verticalLayout->addLayout(formatRow);

    line1 = horizontalLine(dialog, "line1");
    verticalLayout->addWidget(line1);

    // The tool box shows one options page at a time. Pages keep the order they are added: PDF at
    // index 0, Finvoice at index 1.
    toolBox = named(new QToolBox(dialog), "toolBox");

    // The page is created without a parent; addItem reparents it into the tool box.
    pdfOptionsPage = named(new QWidget, "pdfOptionsPage");
    pdfFormLayout = named(new QFormLayout(pdfOptionsPage), "pdfFormLayout");
    pdfDirectoryLabel = named(new QLabel(pdfOptionsPage), "pdfDirectoryLabel");
    pdfDirectoryLineEdit = named(new QLineEdit(pdfOptionsPage), "pdfDirectoryLineEdit");
    pdfDirectoryToolButton = named(new QToolButton(pdfOptionsPage), "pdfDirectoryToolButton");
    pdfFormLayout->addRow(pdfDirectoryLabel, folderRow(pdfDirectoryLineEdit, pdfDirectoryToolButton));
    pdfTemplateLabel = named(new QLabel(pdfOptionsPage), "pdfTemplateLabel");
    pdfTemplateLineEdit = named(new QLineEdit(pdfOptionsPage), "pdfTemplateLineEdit");
    pdfFormLayout->addRow(pdfTemplateLabel, pdfTemplateLineEdit);
    separatePdfFilesCheckBox = named(new QCheckBox(pdfOptionsPage), "separatePdfFilesCheckBox");
    pdfFormLayout->addRow(separatePdfFilesCheckBox);
    openPdfDirCheckBox = named(new QCheckBox(pdfOptionsPage), "openPdfDirCheckBox");
    pdfFormLayout->addRow(openPdfDirCheckBox);
    pdfExampleLabel = named(new QLabel(pdfOptionsPage), "pdfExampleLabel");
    pdfFormLayout->addRow(pdfExampleLabel);
    // Buddies let the mnemonic in each label's text, the letter after &, move focus to its field.
    pdfDirectoryLabel->setBuddy(pdfDirectoryLineEdit);
    pdfTemplateLabel->setBuddy(pdfTemplateLineEdit);
    // The page title is left empty here. retranslateUi finds the page with indexOf and sets its
    // title, so the title follows language changes.
    toolBox->addItem(pdfOptionsPage, QString());

    finvoiceOptionsPage = named(new QWidget, "finvoiceOptionsPage");
    xmlFormLayout = named(new QFormLayout(finvoiceOptionsPage), "xmlFormLayout");
    // Twelve rows: close together, so that the page fits without scrolling.
    xmlFormLayout->setVerticalSpacing(2);
    xmlDirectoryLabel = named(new QLabel(finvoiceOptionsPage), "xmlDirectoryLabel");
    xmlDirectoryLineEdit = named(new QLineEdit(finvoiceOptionsPage), "xmlDirectoryLineEdit");
    xmlDirectoryToolButton = named(new QToolButton(finvoiceOptionsPage), "xmlDirectoryToolButton");
    xmlFormLayout->addRow(xmlDirectoryLabel, folderRow(xmlDirectoryLineEdit, xmlDirectoryToolButton));
    xmlTemplateLabel = named(new QLabel(finvoiceOptionsPage), "xmlTemplateLabel");
    xmlTemplateLineEdit = named(new QLineEdit(finvoiceOptionsPage), "xmlTemplateLineEdit");
    xmlFormLayout->addRow(xmlTemplateLabel, xmlTemplateLineEdit);
    xmlExampleLabel = named(new QLabel(finvoiceOptionsPage), "xmlExampleLabel");
    xmlFormLayout->addRow(xmlExampleLabel);
    separateFinvoiceFilesCheckBox = named(new QCheckBox(finvoiceOptionsPage), "separateFinvoiceFilesCheckBox");
    xmlFormLayout->addRow(separateFinvoiceFilesCheckBox);
    openXmlDirCheckBox = named(new QCheckBox(finvoiceOptionsPage), "openXmlDirCheckBox");
    xmlFormLayout->addRow(openXmlDirCheckBox);
    epiInstructionLabel = named(new QLabel(finvoiceOptionsPage), "epiInstructionLabel");
    epiInstructionLineEdit = named(new QLineEdit(finvoiceOptionsPage), "epiInstructionLineEdit");
    xmlFormLayout->addRow(epiInstructionLabel, epiInstructionLineEdit);
    intermediatorIdLabel = named(new QLabel(finvoiceOptionsPage), "intermediatorIdLabel");
    intermediatorIdLineEdit = named(new QLineEdit(finvoiceOptionsPage), "intermediatorIdLineEdit");
    xmlFormLayout->addRow(intermediatorIdLabel, intermediatorIdLineEdit);
    senderIdLabel = named(new QLabel(finvoiceOptionsPage), "senderIdLabel");
    senderIdLineEdit = named(new QLineEdit(finvoiceOptionsPage), "senderIdLineEdit");
    xmlFormLayout->addRow(senderIdLabel, senderIdLineEdit);
    ediLabel = named(new QLabel(finvoiceOptionsPage), "ediLabel");
    ediLineEdit = named(new QLineEdit(finvoiceOptionsPage), "ediLineEdit");
    xmlFormLayout->addRow(ediLabel, ediLineEdit);
    defaultReceiverIdLabel = named(new QLabel(finvoiceOptionsPage), "defaultReceiverIdLabel");
    defaultReceiverIdLineEdit = named(new QLineEdit(finvoiceOptionsPage), "defaultReceiverIdLineEdit");
    xmlFormLayout->addRow(defaultReceiverIdLabel, defaultReceiverIdLineEdit);
    validationLabel = named(new QLabel(finvoiceOptionsPage), "validationLabel");
    versionComboBox = named(new QComboBox(finvoiceOptionsPage), "versionComboBox");
    xmlFormLayout->addRow(validationLabel, versionComboBox);
    soapCheckBox = named(new QCheckBox(finvoiceOptionsPage), "soapCheckBox");
    editFinvoicePushButton = named(new QPushButton(finvoiceOptionsPage), "editFinvoicePushButton");
    auto *soapRow = new QHBoxLayout;
    soapRow->addWidget(soapCheckBox);
    soapRow->addStretch();
    soapRow->addWidget(editFinvoicePushButton);
    xmlFormLayout->addRow(soapRow);
    validateCheckBox = named(new QCheckBox(finvoiceOptionsPage), "validateCheckBox");
    xmlFormLayout->addRow(validateCheckBox);
    xmlDirectoryLabel->setBuddy(xmlDirectoryLineEdit);
    xmlTemplateLabel->setBuddy(xmlTemplateLineEdit);
    epiInstructionLabel->setBuddy(epiInstructionLineEdit);
    intermediatorIdLabel->setBuddy(intermediatorIdLineEdit);
    senderIdLabel->setBuddy(senderIdLineEdit);
    ediLabel->setBuddy(ediLineEdit);
    defaultReceiverIdLabel->setBuddy(defaultReceiverIdLineEdit);
    validationLabel->setBuddy(versionComboBox);
    toolBox->addItem(finvoiceOptionsPage, QString());
    // Stretch factor 1 gives the tool box all spare height when the dialog grows. The other rows
    // keep their natural height.
    verticalLayout->addWidget(toolBox, 1);

    helpFrame = named(new QFrame(dialog), "helpFrame");
    helpFrame->setFrameShape(QFrame::Panel);
    helpFrame->setFrameShadow(QFrame::Sunken);
    helpFrame->setLineWidth(2);
    helpLayout = named(new QGridLayout(helpFrame), "helpLayout");
    helpLayout->setVerticalSpacing(2);
    helpTitleLabel = named(new QLabel(helpFrame), "helpTitleLabel");
    // Copies the label's inherited font and turns on bold only, so the family and size still come
    // from the style.
    QFont bold = helpTitleLabel->font();
    bold.setBold(true);
    helpTitleLabel->setFont(bold);
    // The title takes row 0 and spans all three columns of the help grid.
    helpLayout->addWidget(helpTitleLabel, 0, 0, 1, 3);
    // Lays out the nine labels row by row in three columns below the title. Label i goes to row 1
    // + i / 3 and column i % 3; for example, i = 4 lands in row 2, column 1, with the object name
    // helpLabel5.
    for (int i = 0; i < 9; ++i) {
        helpLabels[i] = new QLabel(helpFrame);
        helpLabels[i]->setObjectName(QStringLiteral("helpLabel%1").arg(i + 1));
        helpLayout->addWidget(helpLabels[i], 1 + i / 3, i % 3);
    }
    verticalLayout->addWidget(helpFrame);

    line2 = horizontalLine(dialog, "line2");
    verticalLayout->addWidget(line2);
    buttonBox = named(new QDialogButtonBox(dialog), "buttonBox");
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);

    // This call must come after every widget exists, because retranslateUi dereferences each
    // member.
    retranslateUi(dialog);
    // Only Cancel is connected here; the accepted signal gets no receiver in this form.
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void Ui_ExportDialog::retranslateUi(QDialog *dialog)
{
    // Every text uses the "ExportDialog" context, the same context the help strings were marked
    // with.
    const auto tr = [](const char *text) { return QCoreApplication::translate("ExportDialog", text); };
    dialog->setWindowTitle(tr("Laskujen vienti"));
    exportLabel->setText(tr("Vie:"));
    selectedInvoiceRadioButton->setText(tr("Vain &valittu lasku"));
    allInvoicesRadioButton->setText(tr("&Kaikki laskulistan laskut"));
    formatLabel->setText(tr("Tallennusmuodot:"));
    pdfCheckBox->setText(tr("&PDF"));
    finvoiceCheckBox->setText(tr("&Finvoice-verkkolasku"));
    // indexOf looks up each page's current position, so the titles land on the right pages even if
    // the pages are reordered.
    toolBox->setItemText(toolBox->indexOf(pdfOptionsPage), tr("PDF-vienti&asetukset"));
    toolBox->setItemText(toolBox->indexOf(finvoiceOptionsPage), tr("Finvoice-verkkolaskujen vientia&setukset"));
    pdfDirectoryLabel->setText(tr("&Hakemisto:"));
    pdfDirectoryToolButton->setText(tr("..."));
    pdfTemplateLabel->setText(tr("Nimen &muoto:"));
    separatePdfFilesCheckBox->setText(tr("Tallenna erillisiin tiedostoihin"));
    openPdfDirCheckBox->setText(tr("Avaa hakemisto &lopuksi"));
    xmlDirectoryLabel->setText(tr("&Hakemisto:"));
    xmlDirectoryToolButton->setText(tr("..."));
    xmlTemplateLabel->setText(tr("Nimen &muoto:"));
    separateFinvoiceFilesCheckBox->setText(tr("Tallenna erillisiin tiedostoihin"));
    openXmlDirCheckBox->setText(tr("Avaa hakemisto &lopuksi"));
    epiInstructionLabel->setText(tr("Laskutusaiheen k&oodi:"));
    intermediatorIdLabel->setText(tr("Välittäjän &tunnus:"));
    senderIdLabel->setText(tr("Oma verkkolaskuosoite:"));
    ediLabel->setText(tr("Oma OVT-tunnus:"));
    defaultReceiverIdLabel->setText(tr("Vastaanottajan oletusosoite:"));
    validationLabel->setText(tr("Finvoice-versio:"));
    soapCheckBox->setText(tr("Kirjoita SOAP-kehys"));
    editFinvoicePushButton->setText(tr("Muokkaa sisältöä"));
    validateCheckBox->setText(tr("Tarkista oikeellisuus"));
    helpTitleLabel->setText(tr("Kentässä Nimen muoto voi käyttää seuraavia muuttujia:"));
    // Translates each stored source string at call time, so a second call after a language switch
    // also updates the help grid.
    for (int i = 0; i < 9; ++i)
        helpLabels[i]->setText(tr(helpTexts[i]));
}
