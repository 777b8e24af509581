/*
 * Exports the invoices picked by the criteria, or the one sample invoice, to PDF files and/or
 * Finvoice XML files. The constructor gives both script engines one shared script loader, setupUi
 * restores the user's choices from the application settings and the Finvoice fields from the
 * company settings record, and setSampleInvoice drives the example file names. exportInvoices does
 * the run in a fixed order: it checks the templates, stores the choices, checks the folders, runs
 * the query and loads the scripts. It then writes each invoice while a progress window is served,
 * and finally opens the folders and shows the Finvoice warnings. The destructor detaches the
 * models and the loader from the engines.
 */
#include "exportdialog.h"

#include "core/customer.h"
#include "core/desktoputils.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/loggingcategories.h"
#include "core/settings.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "db/templatestringhelper.h"
#include "gui/widgets/scripterrordialog.h"
#include "gui/widgets/workprogress.h"
#include "gui/workflow/finvoicedialog.h"
#include "gui/workflow/ui_exportdialog.h"
#include "print/finvoiceschema.h"
#include "print/invoiceprintmodel.h"
#include "print/pdffile.h"
#include "print/printscriptengine.h"
#include "print/scripthelper.h"
#include "print/xmlscriptengine.h"
#include "print/xmlscriptmodel.h"
#include "util/scriptloader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QToolBox>
#include <QToolButton>

namespace {

// Group in the application's QSettings under which setupUi reads the dialog's choices and
// exportInvoices writes them back.
const char *const settingsGroup = "exportInvoicesWindow";

// A dangling symbolic link counts as existing too: QFileInfo::exists follows the link and is false
// for a broken one, so without isSymLink targetFileName would use the link's name as it is.
bool fileExists(const QFileInfo &file)
{
    return file.exists() || file.isSymLink();
}

} // namespace

ExportDialog::ExportDialog(Registry *registry, QWidget *parent)
    : QDialog(parent),
      m_ui(new Ui_ExportDialog),
      m_registry(registry),
      m_printModel(new InvoicePrintModel(registry, this)),
      m_criteria(std::make_unique<InvoiceCriteria>()),
      m_engine(new PrintScriptEngine(this)),
      m_xmlEngine(new XmlScriptEngine(this)),
      m_scriptLoader(std::make_unique<ScriptLoader>(registry))
{
    // Both engines share the one loader, which must be set before exportInvoices loads any script
    // into them.
    m_engine->setScriptLoader(m_scriptLoader.get());
    m_xmlEngine->setScriptLoader(m_scriptLoader.get());
    m_ui->setupUi(this);
    setupUi();
}

ExportDialog::~ExportDialog()
{
    // The loader is a unique_ptr member and is destroyed before the engines, which as QObject
    // children are deleted only in ~QObject. The engines must therefore drop their pointers to it,
    // and to their models, first.
    m_engine->setModel(nullptr);
    m_xmlEngine->setModel(nullptr);
    m_engine->setScriptLoader(nullptr);
    m_xmlEngine->setScriptLoader(nullptr);
    delete m_ui;
}

InvoiceCriteria *ExportDialog::criteria() const
{
    return m_criteria.get();
}

Invoice *ExportDialog::sampleInvoice() const
{
    return m_sampleInvoice;
}

// The customer is looked up as well; when its id is not found, m_sampleCustomer stays null and
// exampleText shows the template unchanged.
void ExportDialog::setSampleInvoice(Invoice *invoice)
{
    m_sampleInvoice = invoice;
    m_sampleCustomer = nullptr;
    if (invoice) {
        bool found = false;
        Customer *customer = m_registry->customerById(invoice->customerId, found);
        if (found)
            m_sampleCustomer = customer;
    }
    // Both example labels depend on the sample, so they are refreshed for the new one.
    pdfTemplateEdited(m_ui->pdfTemplateLineEdit->text());
    xmlTemplateEdited(m_ui->xmlTemplateLineEdit->text());
}

void ExportDialog::setupUi()
{
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &ExportDialog::exportInvoices);
    connect(m_ui->pdfDirectoryToolButton, &QToolButton::clicked, this, &ExportDialog::showPdfDirectoryDialog);
    connect(m_ui->xmlDirectoryToolButton, &QToolButton::clicked, this, &ExportDialog::showXmlDirectoryDialog);
    connect(m_ui->editFinvoicePushButton, &QPushButton::clicked, this, &ExportDialog::showFinvoiceDialog);
    connect(m_ui->pdfTemplateLineEdit, &QLineEdit::textEdited, this, &ExportDialog::pdfTemplateEdited);
    connect(m_ui->xmlTemplateLineEdit, &QLineEdit::textEdited, this, &ExportDialog::xmlTemplateEdited);

    // These two lists run parallel to the combo box entries: index i selects the stored name i,
    // also used for the schema resource, and the version i given to the XML model.
    m_schemaNames = QStringList{QStringLiteral("Finvoice1.3"), QStringLiteral("Finvoice2.01"),
                                QStringLiteral("Finvoice3.0")};
    m_schemaVersions = QStringList{QStringLiteral("1.3"), QStringLiteral("2.01"), QStringLiteral("3.0")};
    m_ui->versionComboBox->addItems(
        {QStringLiteral("Finvoice 1.3"), QStringLiteral("Finvoice 2.01"), QStringLiteral("Finvoice 3.0")});

    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QLatin1String(settingsGroup));
    const QString home = QDir::homePath();
    // Defaults when nothing is stored: PDF on, Finvoice off, the home folder, and both opening
    // folders and separate files on.
    m_ui->pdfCheckBox->setChecked(settings->value(QStringLiteral("pdfEnabled"), true).toBool());
    m_ui->pdfDirectoryLineEdit->setText(
        QDir::toNativeSeparators(settings->value(QStringLiteral("pdfDirectory"), home).toString()));
    m_ui->pdfTemplateLineEdit->setText(settings->value(QStringLiteral("pdfTemplate"), tr("lasku-$i-$n.pdf")).toString());
    m_ui->openPdfDirCheckBox->setChecked(settings->value(QStringLiteral("pdfOpenDirectory"), true).toBool());
    m_ui->separatePdfFilesCheckBox->setChecked(settings->value(QStringLiteral("pdfSeparateFiles"), true).toBool());
    m_ui->finvoiceCheckBox->setChecked(settings->value(QStringLiteral("finvoiceEnabled"), false).toBool());
    m_ui->xmlDirectoryLineEdit->setText(
        QDir::toNativeSeparators(settings->value(QStringLiteral("finvoiceDirectory"), home).toString()));
    m_ui->xmlTemplateLineEdit->setText(
        settings->value(QStringLiteral("finvoiceTemplate"), tr("lasku-$i-$n.xml")).toString());
    m_ui->openXmlDirCheckBox->setChecked(settings->value(QStringLiteral("finvoiceOpenDirectory"), true).toBool());
    m_ui->separateFinvoiceFilesCheckBox->setChecked(
        settings->value(QStringLiteral("finvoiceSeparateFiles"), true).toBool());
    settings->endGroup();

    // Opens on the PDF options page when PDF export is on, otherwise on the Finvoice page.
    m_ui->toolBox->setCurrentWidget(m_ui->pdfCheckBox->isChecked() ? m_ui->pdfOptionsPage
                                                                   : m_ui->finvoiceOptionsPage);

    const Settings *record = m_registry->settings();
    // Falls back to the given default when the registry has no settings record.
    const auto property = [record](const char *key, const QVariant &fallback) {
        return record ? record->property(QLatin1String(key), fallback) : fallback;
    };
    m_ui->ediLineEdit->setText(property("finvoice/edi", QString()).toString());
    m_ui->epiInstructionLineEdit->setText(property("finvoice/epiInstructionId", QString()).toString());
    m_ui->senderIdLineEdit->setText(property("finvoice/senderId", QString()).toString());
    m_ui->defaultReceiverIdLineEdit->setText(property("finvoice/defaultReceiverId", QString()).toString());
    m_ui->intermediatorIdLineEdit->setText(property("finvoice/intermediatorId", QString()).toString());
    m_ui->soapCheckBox->setChecked(property("finvoice/soapEnv", true).toBool());
    m_ui->validateCheckBox->setChecked(property("finvoice/validate", true).toBool());
    const QString schemaName = property("finvoice/xmlSchema", QString()).toString();
    qCDebug(logUi) << "Finvoice-skeema:" << schemaName;
    // An unknown or empty stored name gives indexOf -1, and max turns that into 0, the first entry
    // (Finvoice 1.3).
    m_ui->versionComboBox->setCurrentIndex(std::max(0, int(m_schemaNames.indexOf(schemaName))));
}

void ExportDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}

// With no sample invoice or no customer found for it, the template is shown as it is. Otherwise
// its short variables are filled in with print type 0.
QString ExportDialog::exampleText(const QString &templateText) const
{
    if (!m_sampleInvoice || !m_sampleCustomer)
        return templateText;
    return TemplateStringHelper(m_registry).substituteShortVariables(templateText, m_sampleInvoice,
                                                                     m_sampleCustomer, 0);
}

void ExportDialog::pdfTemplateEdited(const QString &text)
{
    m_ui->pdfExampleLabel->setText(tr("Esimerkki: %1").arg(exampleText(text)));
}

void ExportDialog::xmlTemplateEdited(const QString &text)
{
    m_ui->xmlExampleLabel->setText(tr("Esimerkki: %1").arg(exampleText(text)));
}

// Serves both folder buttons. The dialog opens at the field's current folder, and a cancel, which
// returns an empty path, leaves the field unchanged.
void ExportDialog::showDirectoryDialog(QLineEdit *field)
{
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Valitse hakemisto"),
                                                             QDir::fromNativeSeparators(field->text()),
                                                             QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        field->setText(QDir::toNativeSeparators(folder));
}

void ExportDialog::showPdfDirectoryDialog()
{
    showDirectoryDialog(m_ui->pdfDirectoryLineEdit);
}

void ExportDialog::showXmlDirectoryDialog()
{
    showDirectoryDialog(m_ui->xmlDirectoryLineEdit);
}

void ExportDialog::showFinvoiceDialog()
{
    FinvoiceDialog dialog(m_registry, this);
    if (dialog.loadScript())
        dialog.exec();
}

// True at once for an existing folder. Otherwise the user is asked, and mkpath also creates any
// missing parent folders. It returns false on refusal, or on failure after an error message.
bool ExportDialog::checkDirectory(const QString &path)
{
    if (QFileInfo(QDir::fromNativeSeparators(path)).isDir())
        return true;
    QMessageBox question(QMessageBox::Question, windowTitle(),
                         tr("Hakemistoa %1 ei löytynyt. Luodaanko hakemisto?").arg(path),
                         QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() != QMessageBox::Yes)
        return false;
    if (!QDir().mkpath(QDir::fromNativeSeparators(path))) {
        QMessageBox box(QMessageBox::Critical, windowTitle(), tr("Hakemiston luonti epäonnistui."), QMessageBox::Ok,
                        this);
        box.exec();
        return false;
    }
    return true;
}

void ExportDialog::showScriptError(ECMAScriptEngine *engine)
{
    showScriptError(engine->lastError());
}

void ExportDialog::showScriptError(const QString &text)
{
    ScriptErrorDialog dialog(this);
    dialog.appendText(text);
    dialog.exec();
}

// The name comes from the template with the invoice's and customer's values. An empty name, or one
// already present in the folder, is passed through addSuffixToFilename instead of being used as it
// is.
QString ExportDialog::targetFileName(const QString &folder, const QString &templateText, Invoice *invoice,
                                     Customer *customer) const
{
    const QString name = TemplateStringHelper(m_registry).substituteShortVariables(templateText, invoice, customer, 0);
    QFileInfo file(QDir(QDir::fromNativeSeparators(folder)), name);
    if (name.isEmpty() || fileExists(file))
        file = TemplateStringHelper::addSuffixToFilename(file);
    return file.absoluteFilePath();
}

void ExportDialog::exportInvoices()
{
    const bool pdfEnabled = m_ui->pdfCheckBox->isChecked();
    const bool finvoiceEnabled = m_ui->finvoiceCheckBox->isChecked();
    const bool openPdfDirectory = m_ui->openPdfDirCheckBox->isChecked();
    const bool openXmlDirectory = m_ui->openXmlDirCheckBox->isChecked();
    const bool separatePdfFiles = m_ui->separatePdfFilesCheckBox->isChecked();
    const bool separateFinvoiceFiles = m_ui->separateFinvoiceFilesCheckBox->isChecked();

    // An empty folder field means the home folder, and that is also what gets stored below.
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    QString pdfDirectory = m_ui->pdfDirectoryLineEdit->text();
    if (pdfDirectory.isEmpty())
        pdfDirectory = home;
    QString xmlDirectory = m_ui->xmlDirectoryLineEdit->text();
    if (xmlDirectory.isEmpty())
        xmlDirectory = home;
    const QString pdfTemplate = m_ui->pdfTemplateLineEdit->text();
    const QString xmlTemplate = m_ui->xmlTemplateLineEdit->text();

    // Only the enabled kinds need a template; this check returns before anything is stored.
    if (pdfEnabled && pdfTemplate.isEmpty()) {
        QMessageBox box(QMessageBox::Information, windowTitle(), tr("Syötä PDF-tiedostonimen muoto."),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    if (finvoiceEnabled && xmlTemplate.isEmpty()) {
        QMessageBox box(QMessageBox::Information, windowTitle(), tr("Syötä Finvoice-verkkolaskun tiedostonimen muoto."),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }

    // An index outside the lists leaves both strings empty. An empty schema name then turns
    // validation off below (size() > 1).
    const int versionIndex = m_ui->versionComboBox->currentIndex();
    const bool validIndex = versionIndex >= 0 && versionIndex < m_schemaNames.size();
    const QString schemaName = validIndex ? m_schemaNames.at(versionIndex) : QString();
    const QString schemaVersion = validIndex ? m_schemaVersions.at(versionIndex) : QString();

    // The choices are stored before the folder checks and the query, so they are kept even when
    // the run stops at one of those steps.
    SettingsFileWrite write(m_registry->appSettings());
    write.beginGroup(QLatin1String(settingsGroup));
    write.setValue(QStringLiteral("pdfEnabled"), pdfEnabled);
    write.setValue(QStringLiteral("pdfDirectory"), pdfDirectory);
    write.setValue(QStringLiteral("pdfTemplate"), pdfTemplate);
    write.setValue(QStringLiteral("pdfOpenDirectory"), openPdfDirectory);
    write.setValue(QStringLiteral("pdfSeparateFiles"), separatePdfFiles);
    write.setValue(QStringLiteral("finvoiceEnabled"), finvoiceEnabled);
    write.setValue(QStringLiteral("finvoiceDirectory"), xmlDirectory);
    write.setValue(QStringLiteral("finvoiceTemplate"), xmlTemplate);
    write.setValue(QStringLiteral("finvoiceOpenDirectory"), openXmlDirectory);
    write.setValue(QStringLiteral("finvoiceSeparateFiles"), separateFinvoiceFiles);
    write.endGroup();
    write.write();

    // Without a settings record, the Finvoice fields typed here are used for this run only.
    if (Settings *record = m_registry->settings()) {
        record->setProperty(QStringLiteral("finvoice/edi"), m_ui->ediLineEdit->text());
        record->setProperty(QStringLiteral("finvoice/epiInstructionId"), m_ui->epiInstructionLineEdit->text());
        record->setProperty(QStringLiteral("finvoice/senderId"), m_ui->senderIdLineEdit->text());
        record->setProperty(QStringLiteral("finvoice/defaultReceiverId"), m_ui->defaultReceiverIdLineEdit->text());
        record->setProperty(QStringLiteral("finvoice/intermediatorId"), m_ui->intermediatorIdLineEdit->text());
        record->setProperty(QStringLiteral("finvoice/soapEnv"), m_ui->soapCheckBox->isChecked());
        record->setProperty(QStringLiteral("finvoice/xmlSchema"), schemaName);
        record->setProperty(QStringLiteral("finvoice/validate"), m_ui->validateCheckBox->isChecked());
    }

    if (pdfEnabled && !checkDirectory(pdfDirectory))
        return;
    if (finvoiceEnabled && !checkDirectory(xmlDirectory))
        return;

    // A sample invoice that was never stored selects nothing: its id would
    // otherwise set no condition at all and export every invoice.
    bool runQuery = true;
    InvoiceCriteria *criteria = m_printModel->criteria();
    if (m_ui->selectedInvoiceRadioButton->isChecked()) {
        criteria->clear();
        criteria->id = m_sampleInvoice ? m_sampleInvoice->id : -1;
        runQuery = criteria->id >= 0;
    } else {
        m_criteria->copy(criteria);
    }
    m_printModel->clear();
    // When runQuery is false, the model is left cleared and is not run at all.
    if (runQuery && !m_printModel->run()) {
        QMessageBox box(QMessageBox::Critical, windowTitle(),
                        tr("Laskutustietojen hakeminen epäonnistui. %1").arg(m_printModel->lastError()),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }

    m_xmlEngine->clear();
    ScriptHelper scriptHelper(m_registry);
    // The invoice script is loaded only when PDF export is on. A load failure shows the engine's
    // error, and nothing is exported.
    if (pdfEnabled) {
        m_engine->clear();
        if (!scriptHelper.loadInvoiceScript(m_engine)) {
            showScriptError(m_engine);
            return;
        }
    }
    std::unique_ptr<XmlScriptModel> xmlModel;
    if (finvoiceEnabled) {
        if (!scriptHelper.loadFinvoiceScript(m_xmlEngine)) {
            showScriptError(m_xmlEngine);
            return;
        }
        m_xmlEngine->setSoapEnvEnabled(m_ui->soapCheckBox->isChecked());
        // Validation needs both the checkbox and a schema name; an empty name, from an invalid
        // combo index, fails size() > 1.
        const bool validate = m_ui->validateCheckBox->isChecked() && schemaName.size() > 1;
        m_xmlEngine->setXmlSchemaPath(validate ? FinvoiceSchema::resourcePath(schemaName) : QString());
        xmlModel = std::make_unique<XmlScriptModel>(m_registry, this);
        xmlModel->setXmlSchemaVersion(schemaVersion);
    }

    const int count = m_printModel->invoiceCount();
    // The maximum is the invoice count. The serve lambda refers to progress, so both listeners are
    // removed again before progress goes out of scope.
    WorkProgress progress(this, tr("Viedään laskuja..."), count);
    // A long script serves the window from within, as between invoices.
    const auto serve = [&progress] { progress.serve(); };
    m_engine->setProgressListener(serve);
    m_xmlEngine->setProgressListener(serve);

    // One model for the invoice in hand, emptied between invoices: it copies
    // the bank accounts and the logo only once.
    InvoicePrintModel invoiceModel(m_registry);
    invoiceModel.setPrintType(m_printModel->printType());
    QString xmlFileName;
    bool ended = false;
    bool failed = false;
    QString error;
    // The loop stops at the first invoice whose customer is missing or whose file cannot be
    // written. Files already written stay.
    for (int i = 0; i < count && !ended; ++i) {
        invoiceModel.clear();
        invoiceModel.copyInvoice(m_printModel, i);
        Invoice *invoice = invoiceModel.invoice(0);
        bool found = false;
        Customer *customer = m_registry->customerById(invoice->customerId, found);
        // A missing customer ends the run without a message; the folders are not opened and the
        // dialog stays open.
        if (!found || !customer) {
            ended = true;
            break;
        }

        // With separate files, each invoice is drawn alone from invoiceModel. Otherwise, on the
        // first pass only, all invoices in m_printModel go into one file named after invoice 0.
        // Example: three invoices, separate off, give one PDF of three invoices.
        if (pdfEnabled && (i == 0 || separatePdfFiles)) {
            const QString fileName = targetFileName(pdfDirectory, pdfTemplate, invoice, customer);
            InvoicePrintModel *model = separatePdfFiles ? &invoiceModel : m_printModel;
            if (!printToPdfFile(m_engine, model, fileName, QPageLayout::Portrait, &error)) {
                ended = failed = true;
                break;
            }
        }

        if (finvoiceEnabled) {
            // Per invoice when separate. Otherwise the name is fixed at i == 0, and write's second
            // argument is true exactly when an earlier invoice already went into that file.
            if (i == 0 || separateFinvoiceFiles)
                xmlFileName = targetFileName(xmlDirectory, xmlTemplate, invoice, customer);
            xmlModel->clear();
            xmlModel->copyInvoice(m_printModel, i);
            // The model is set only for this write and taken away at once, so the engine never
            // holds it when xmlModel is reset below.
            m_xmlEngine->setModel(xmlModel.get());
            const bool written = m_xmlEngine->write(xmlFileName, i > 0 && !separateFinvoiceFiles);
            m_xmlEngine->setModel(nullptr);
            if (!written) {
                error = m_xmlEngine->lastError();
                ended = failed = true;
                break;
            }
        }
        progress.setValue(i + 1);
        progress.serve();
    }
    m_engine->setProgressListener(nullptr);
    m_xmlEngine->setProgressListener(nullptr);
    // Gone before any window of the run opens: a progress window left up
    // would lie over it and take its keys.
    progress.close();
    // Freed only after the loop, when no engine holds the model any more.
    xmlModel.reset();
    // The error text comes from printToPdfFile or from the XML engine. After any stop the dialog
    // returns without opening folders or accepting.
    if (failed)
        showScriptError(error);
    if (ended)
        return;

    if (pdfEnabled && openPdfDirectory)
        DesktopUtils::openDirectory(QFileInfo(QDir::fromNativeSeparators(pdfDirectory)).absoluteFilePath());
    if (finvoiceEnabled && openXmlDirectory) {
        const QFileInfo xmlFolder(QDir::fromNativeSeparators(xmlDirectory));
        const QFileInfo pdfFolder(QDir::fromNativeSeparators(pdfDirectory));
        // Canonical paths resolve links and differing spellings, so one folder used for both kinds
        // of file is opened only once.
        const bool sameFolder = pdfEnabled && xmlFolder.canonicalFilePath() == pdfFolder.canonicalFilePath();
        if (!sameFolder)
            DesktopUtils::openDirectory(xmlFolder.absoluteFilePath());
    }

    // The Finvoice engine's warnings from the run are shown together in one dialog before the
    // dialog is accepted.
    const QStringList warnings = m_xmlEngine->warnings();
    if (!warnings.isEmpty()) {
        ScriptErrorDialog dialog(this);
        for (const QString &warning : warnings)
            dialog.appendText(warning);
        dialog.exec();
    }
    accept();
}
