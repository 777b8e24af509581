/*
 * Carries out the export commands of the command-line program: every selected invoice to its own
 * PDF or Finvoice XML file or the whole selection to one CSV file, and the invoice, payment,
 * customer and product lists as PDF or CSV. Each command parses its parameters, opens the database
 * and loads the settings, lets CommandLineInterface take the search-criteria keys, fetches the
 * master data the print models copy, runs a model and then loads a print script into an engine and
 * writes. Parameter, script and single-file failures go to m_cli->fail before any response is
 * started; an answer lists one "file" record per written file.
 */
#include "exportcommands.h"

#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/paymentcriteria.h"
#include "core/printscript.h"
#include "core/printscripttype.h"
#include "core/settings.h"
#include "db/registry.h"
#include "db/templatestringhelper.h"
#include "print/customerlistprintmodel.h"
#include "print/invoicelistprintmodel.h"
#include "print/invoiceprintmodel.h"
#include "print/paymentprintmodel.h"
#include "print/pdffile.h"
#include "print/printscriptengine.h"
#include "print/productlistprintmodel.h"
#include "print/scripthelper.h"
#include "print/xmlscriptengine.h"
#include "print/xmlscriptmodel.h"
#include "util/scriptloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>

#include <memory>

namespace {

// The default masks show every column of the report but the invoice list's
// balance and the payment journal's delivery date.
const int defaultInvoiceListColumns = 511;
// With bit i standing for entry i of columnNames, as the columns parameter builds the mask, 511
// sets bits 0 to 8 and leaves out bit 9, "balance", and 1015 is 1023 without bit 3,
// "deliveryDate".
const int defaultPaymentListColumns = 1015;

const char *const translationContext = "ExportCommands";

// The default file names pass through translation in the "ExportCommands" context, so a
// translation can change them; codes in a translated name are still expanded.
QString translate(const char *text)
{
    return QCoreApplication::translate(translationContext, text);
}

// The setting "finvoice/xmlSchema" holds the schema name the export dialog
// stores; each names one version of the format.
struct FinvoiceSchema
{
    const char *schemaName;
    const char *version;
};

const FinvoiceSchema finvoiceSchemas[] = {
    {"Finvoice1.3", "1.3"},
    {"Finvoice2.01", "2.01"},
    {"Finvoice3.0", "3.0"},
};

const char *const defaultFinvoiceVersion = "3.0";

// QFileInfo::exists is false for a symbolic link whose target is missing; counting the link as
// well makes such a name also lead to a new, suffixed name.
bool exists(const QFileInfo &file)
{
    return file.exists() || file.isSymLink();
}

} // namespace

ExportCommands::ExportCommands(CommandLineInterface *cli)
    : m_cli(cli)
{
}

// The order is part of the command line: a name's index is its bit in the columns mask and the
// index given to sort, so reordering changes what existing command lines select.
QStringList ExportCommands::columnNames(ExportListType listType)
{
    switch (listType) {
    case ExportListTypeInvoices:
        return {QStringLiteral("number"), QStringLiteral("date"), QStringLiteral("dueDate"),
                QStringLiteral("deliveryDate"), QStringLiteral("customerNumber"),
                QStringLiteral("customerName"), QStringLiteral("totalAmountVatExcluded"),
                QStringLiteral("totalVatAmount"), QStringLiteral("totalAmountVatIncluded"),
                QStringLiteral("balance")};
    case ExportListTypePayments:
        return {QStringLiteral("number"), QStringLiteral("date"), QStringLiteral("dueDate"),
                QStringLiteral("deliveryDate"), QStringLiteral("customerNumber"),
                QStringLiteral("customerName"), QStringLiteral("totalAmountVatIncluded"),
                QStringLiteral("paymentAmount"), QStringLiteral("paymentDate"),
                QStringLiteral("bankAccount")};
    case ExportListTypeCustomers:
        return {QStringLiteral("number"), QStringLiteral("name"), QStringLiteral("streetName"),
                QStringLiteral("postCode"), QStringLiteral("townName"), QStringLiteral("country"),
                QStringLiteral("contact")};
    case ExportListTypeProducts:
        return {QStringLiteral("number"), QStringLiteral("name"), QStringLiteral("unitCode"),
                QStringLiteral("amount"), QStringLiteral("category")};
    }
    // Reached only for a value outside the enumerators; with an empty list every columns and sort
    // value matches nothing.
    return QStringList();
}

// Compared case-insensitively, so "PDF" works too. When Finvoice is not allowed it gets the same
// error as an unknown format; format is left unchanged on failure and the caller only has to
// return.
bool ExportCommands::parsePrintFormat(const QString &key, const QString &value, int &format,
                                      bool finvoiceAllowed)
{
    if (value.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        format = PrintFormatPdf;
        return true;
    }
    if (value.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
        format = PrintFormatCsv;
        return true;
    }
    if (finvoiceAllowed && value.compare(QLatin1String("finvoice"), Qt::CaseInsensitive) == 0) {
        format = PrintFormatFinvoice;
        return true;
    }
    m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                QStringLiteral("Virheellinen tulosteen tallennusmuoto: %1=%2").arg(key, value));
    return false;
}

// Examples: "out/LASKUT.CSV" gives CSV; "x.xml" gives Finvoice only for the invoice export and PDF
// for the lists; an empty name gives PDF.
int ExportCommands::guessPrintFormat(const QString &fileName, bool finvoiceAllowed)
{
    if (fileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return PrintFormatCsv;
    if (finvoiceAllowed && fileName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        return PrintFormatFinvoice;
    return PrintFormatPdf;
}

bool ExportCommands::parseCsvDelimiter(const QString &key, const QString &value, QString &delimiter)
{
    // The size counts UTF-16 units, so a character outside the Basic Multilingual Plane, which
    // takes two, is refused here; a lone surrogate is refused below.
    if (value.size() != 1) {
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                    QStringLiteral("CSV-erottimen on oltava yhden merkin pituinen: %1=%2").arg(key, value));
        return false;
    }
    // The quote encloses fields and a line break ends the record: as the
    // delimiter either would make a file that reads back differently.
    const QChar c = value.at(0);
    // The tab is the one control character let through, so tab-separated files can be written.
    const bool control = c.category() == QChar::Other_Control && c != QLatin1Char('\t');
    if (c == QLatin1Char('"') || control || c.category() == QChar::Separator_Line
        || c.category() == QChar::Separator_Paragraph || c.isSurrogate()) {
        m_cli->fail(CommandLineInterface::ExitCodeInvalidValue,
                    QStringLiteral("Virheellinen CSV-erotin: %1=%2").arg(key, value));
        return false;
    }
    delimiter = value;
    return true;
}

// Null settings, an unset value or a name not in the table all give the default "3.0". The match
// is exact and case-sensitive, so "finvoice3.0" would not count.
QString ExportCommands::finvoiceVersion(const Settings *settings)
{
    if (settings) {
        const QString schemaName = settings->property(QStringLiteral("finvoice/xmlSchema")).toString();
        for (const FinvoiceSchema &schema : finvoiceSchemas) {
            if (schemaName == QLatin1String(schema.schemaName))
                return QLatin1String(schema.version);
        }
    }
    return QLatin1String(defaultFinvoiceVersion);
}

QString ExportCommands::expandFileName(const QString &fileName, Invoice *invoice, Customer *customer,
                                       int documentType, Registry *registry)
{
    // The expansion makes a single plain name of what it is given, so that
    // no customer's data can lead a file elsewhere; the folders the caller
    // wrote are taken as written and only elements with codes expanded.
    const TemplateStringHelper helper(registry);
    // Example: "/tmp/$N.pdf" splits into "", "tmp" and "$N.pdf"; the empty first element has no
    // "$", so it is kept and the join restores the leading slash.
    const QStringList elements = fileName.split(QLatin1Char('/'));
    QStringList expanded;
    for (int i = 0; i < elements.size(); ++i) {
        QString element = elements.at(i);
        if (element.contains(QLatin1Char('$'))) {
            element = helper.substituteShortVariables(element, invoice, customer, documentType);
            // An element that expands to nothing is left out: "$T/$N.pdf"
            // without a town must not become "/$N.pdf" at the root. Without
            // its file name the path names no file at all.
            if (element.isEmpty()) {
                // An empty result tells the caller to record an error for this invoice and go on
                // with the next one.
                if (i == elements.size() - 1)
                    return QString();
                continue;
            }
        }
        expanded.append(element);
    }
    return expanded.join(QLatin1Char('/'));
}

bool ExportCommands::writePdf(PrintScriptEngine *engine, PrintModel *model, const QString &fileName,
                              bool landscape, QString &error)
{
    // Only chooses the page orientation; the error text comes back through the pointer to the
    // caller's string.
    return printToPdfFile(engine, model, fileName, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                          &error);
}

void ExportCommands::parseExportInvoicesCommand(QStringList &arguments)
{
    // Parameters are split before the database opens; a false return from openDatabase or
    // fetchSettings ends the command without a response here.
    const CommandLineInterface::ParameterList parameters = m_cli->parseParameters(arguments);
    if (!m_cli->openDatabase(-1, true) || !m_cli->fetchSettings())
        return;
    Registry *registry = m_cli->registry();

    InvoiceCriteria criteria;
    QString delimiter = QStringLiteral(",");
    int format = -1;
    QString fileName;
    int printType = 0;
    bool scriptGiven = false;
    QString scriptName;
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const QString &value = parameter.second;
        // Criteria keys are tried first, so a key that is a criterion never reaches the branches
        // below; -1 means the criteria parser has already failed the command.
        const int used = m_cli->parseInvoiceCriteriaParam(key, value, &criteria);
        if (used < 0)
            return;
        if (used > 0)
            continue;
        if (key == QLatin1String("filename")) {
            // Stored with "/" separators, so expandFileName and the folder-prefix step can split
            // on "/"; the response turns the path back to native separators.
            fileName = QDir::fromNativeSeparators(value);
        } else if (key == QLatin1String("format")) {
            if (!parsePrintFormat(key, value, format, true))
                return;
        } else if (key == QLatin1String("csvDelimiter")) {
            if (!parseCsvDelimiter(key, value, delimiter))
                return;
        } else if (key == QLatin1String("write-soap")) {
            // Every Finvoice file of this export carries the envelope.
        } else if (key == QLatin1String("type")) {
            // Any other value, a misspelt one included, falls back to 0 without an error.
            if (value == QLatin1String("reminder"))
                printType = 3;
            else if (value == QLatin1String("receipt"))
                printType = 4;
            else if (value == QLatin1String("deliveryNote"))
                printType = 5;
            else
                printType = 0;
        } else if (key == QLatin1String("script")) {
            // Kept apart from the name, so "script=" with an empty name is still looked up and
            // fails instead of falling back to the default script.
            scriptGiven = true;
            scriptName = value;
        } else {
            m_cli->fail(CommandLineInterface::ExitCodeInvalidCommandLine,
                        QStringLiteral("Virheellinen parametri: %1").arg(key));
            return;
        }
    }

    if (!m_cli->fetchBankAccounts() || !m_cli->fetchCustomers())
        return;

    // The models copy the bank accounts and the logo when they are made, so
    // they are made only once the bank accounts are at hand.
    InvoicePrintModel selection(registry);
    // The parsed criteria are copied into the model's criteria before it runs.
    criteria.copy(selection.criteria());
    selection.setPrintType(printType);
    if (!selection.run()) {
        m_cli->fail(CommandLineInterface::ExitCodeDatabaseFailure, selection.lastError());
        return;
    }

    // Guessed only when no format parameter was given, and before the default names are set, so an
    // empty file name means PDF.
    if (format < 0)
        format = guessPrintFormat(fileName, true);

    CommandResponse &response = m_cli->response();
    if (format == PrintFormatCsv) {
        // CSV writes the whole selection to one file, loads no print script and does not expand
        // codes in the name.
        if (fileName.isEmpty())
            fileName = translate("laskut.csv");
        if (!selection.exportToCSV(fileName, delimiter)) {
            m_cli->fail(CommandLineInterface::ExitCodeDatabaseFailure, selection.lastError());
            return;
        }
        response.startResponse(QStringLiteral("OK"));
        response.startRecord(QStringLiteral("file"));
        response.printProperty(QStringLiteral("filename"), QDir::toNativeSeparators(fileName));
        response.endRecord();
        response.endResponse();
        return;
    }

    // Print scripts are needed only for the per-invoice PDF and Finvoice files.
    if (!m_cli->fetchPrintScripts())
        return;

    ScriptLoader loader(registry);
    ScriptHelper scriptHelper(registry);
    PrintScriptEngine engine;
    XmlScriptEngine xmlEngine;
    engine.setScriptLoader(&loader);
    xmlEngine.setScriptLoader(&loader);
    // The envelope is always on, so the write-soap parameter changes nothing.
    xmlEngine.setSoapEnvEnabled(true);
    InvoicePrintModel invoiceModel(registry);
    XmlScriptModel xmlModel(registry);

    if (format == PrintFormatPdf) {
        bool loaded = false;
        if (scriptGiven) {
            int scriptId = 0;
            // The first invoice script whose name matches exactly wins; scriptId stays 0 when none
            // does, which the check below takes as not found.
            for (int i = 0; i < registry->printScriptCount(); ++i) {
                const PrintScript *script = registry->printScript(i);
                if (script->type == PrintScriptType::invoice() && script->name == scriptName) {
                    scriptId = script->id;
                    break;
                }
            }
            if (scriptId < 1) {
                m_cli->fail(CommandLineInterface::ExitCodeInvalidCommandLine,
                            QStringLiteral("Laskupohjaa ei löytynyt nimellä %1").arg(scriptName));
                return;
            }
            loaded = scriptHelper.loadInvoiceScript(&engine, scriptId);
        } else {
            loaded = scriptHelper.loadInvoiceScript(&engine);
        }
        if (!loaded) {
            m_cli->fail(CommandLineInterface::ExitCodeInvalidCommandLine, engine.lastError());
            return;
        }
        if (fileName.isEmpty())
            fileName = translate("lasku-$i.pdf");
    } else {
        if (!scriptHelper.loadFinvoiceScript(&xmlEngine)) {
            m_cli->fail(CommandLineInterface::ExitCodeInvalidCommandLine, xmlEngine.lastError());
            return;
        }
        if (fileName.isEmpty())
            fileName = translate("lasku-$i.xml");
        // Without a version the script would write an empty Version
        // attribute and a document that no schema accepts.
        xmlModel.setXmlSchemaVersion(finvoiceVersion(registry->settings()));
    }
    // Both models take the print type the selection settled on, not the parsed value.
    invoiceModel.setPrintType(selection.printType());
    xmlModel.setPrintType(selection.printType());

    int failedFiles = 0;
    response.startResponse(QStringLiteral("OK"));
    // Invoices are written in selection order; one whose customer is not in the registry is
    // skipped with no record and is not counted as failed.
    for (int i = 0; i < selection.invoiceCount(); ++i) {
        Invoice *invoice = selection.invoice(i);
        bool found = false;
        Customer *customer = registry->customerById(invoice->customerId, found);
        if (!found)
            continue;

        // $h names the invoice's own type, as the help text says.
        QString path = expandFileName(fileName, invoice, customer, 0, registry);
        // Counted as a failure and answered with an empty filename and an error, so the reader
        // still learns which invoice got no file.
        if (path.isEmpty()) {
            ++failedFiles;
            response.startRecord(QStringLiteral("file"));
            response.printProperty(QStringLiteral("filename"), QString());
            response.printProperty(QStringLiteral("invoiceId"), invoice->id);
            response.printProperty(QStringLiteral("error"),
                                   QStringLiteral("Tiedostonimi %1 on laskulle tyhjä").arg(fileName));
            response.endRecord();
            continue;
        }
        // Example: if "out/lasku-12.pdf" exists, the directory part "out/" is kept as written and
        // only the file name is replaced by the free one; without any "/", lastIndexOf gives -1
        // and only the free name is used.
        if (exists(QFileInfo(path))) {
            // The folder part stays as the caller wrote it.
            const QString freeName = TemplateStringHelper::addSuffixToFilename(QFileInfo(path)).fileName();
            path = path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + freeName;
        }

        // The record is opened before writing, so a write error lands as a property of the same
        // record.
        response.startRecord(QStringLiteral("file"));
        response.printProperty(QStringLiteral("filename"), QDir::toNativeSeparators(path));
        response.printProperty(QStringLiteral("invoiceId"), invoice->id);
        QString error;
        bool written = false;
        if (format == PrintFormatPdf) {
            // One model is reused: invoice i is copied in, written and cleared before the next
            // one.
            invoiceModel.copyInvoice(&selection, i);
            written = writePdf(&engine, &invoiceModel, path, false, error);
            invoiceModel.clear();
        } else {
            xmlModel.copyInvoice(&selection, i);
            // The model is attached only for this write and detached right after it.
            xmlEngine.setModel(&xmlModel);
            written = xmlEngine.write(path, false);
            xmlEngine.setModel(nullptr);
            if (!written)
                error = xmlEngine.lastError();
            xmlModel.clear();
        }
        if (!written) {
            ++failedFiles;
            response.printProperty(QStringLiteral("error"), error);
        }
        response.endRecord();
    }
    // The response is always completed, even when some files failed.
    response.endResponse();

    // The response names each file that failed; the exit code tells a
    // calling script that not every invoice reached its file.
    if (failedFiles > 0)
        m_cli->failAnswered(CommandLineInterface::ExitCodeDatabaseFailure,
                            QStringLiteral("%1 tiedoston tallennus epäonnistui").arg(failedFiles));
}

void ExportCommands::parseExportPrintCommand(QStringList &arguments, ExportListType listType)
{
    const CommandLineInterface::ParameterList parameters = m_cli->parseParameters(arguments);
    if (!m_cli->openDatabase(-1, true) || !m_cli->fetchSettings())
        return;
    Registry *registry = m_cli->registry();

    InvoiceCriteria invoiceCriteria;
    PaymentCriteria paymentCriteria;
    QString delimiter = QStringLiteral(",");
    int format = -1;
    QString fileName;
    int sortIndex = -1;
    int columnMask = 0;
    bool landscape = false;
    const QStringList names = columnNames(listType);
    // Only the invoice and payment lists take search criteria and columns; for customers and
    // products those keys fall through to the invalid-parameter branch.
    const bool searchable = listType == ExportListTypeInvoices || listType == ExportListTypePayments;

    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const QString &value = parameter.second;
        if (searchable) {
            int used = m_cli->parseInvoiceCriteriaParam(key, value, &invoiceCriteria);
            // Payment criteria get a key only when the invoice criteria left it, so a key both
            // know goes to the invoice criteria.
            if (used == 0 && listType == ExportListTypePayments)
                used = m_cli->parsePaymentCriteriaParam(key, value, &paymentCriteria);
            if (used < 0)
                return;
            if (used > 0)
                continue;
        }
        if (searchable && key == QLatin1String("columns")) {
            // Unknown names are ignored. Example: "columns=number,balance" on the invoice list
            // sets bits 0 and 9, mask 513; if nothing matches, the mask stays 0 and the default is
            // used.
            const QStringList parts = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (int i = 0; i < names.size(); ++i) {
                if (parts.contains(names.at(i)))
                    columnMask |= 1 << i;
            }
        } else if (key == QLatin1String("sort")) {
            // An unknown sort name is ignored without an error and the model keeps its own order.
            const int index = names.indexOf(value);
            if (index >= 0)
                sortIndex = index;
        } else if (key == QLatin1String("filename")) {
            fileName = QDir::fromNativeSeparators(value);
        } else if (key == QLatin1String("format")) {
            if (!parsePrintFormat(key, value, format, false))
                return;
        } else if (key == QLatin1String("csvDelimiter")) {
            if (!parseCsvDelimiter(key, value, delimiter))
                return;
        } else if (key == QLatin1String("landscape")) {
            // The key alone turns landscape on, whatever its value; it affects only PDF files.
            landscape = true;
        } else {
            m_cli->fail(CommandLineInterface::ExitCodeInvalidCommandLine,
                        QStringLiteral("Virheellinen parametri: %1").arg(key));
            return;
        }
    }

    if (format < 0)
        format = guessPrintFormat(fileName, false);

    // The script loader is chosen together with the model and called through this member pointer,
    // only when writing PDF.
    std::unique_ptr<PrintModel> model;
    QString baseName;
    bool (ScriptHelper::*loadScript)(ECMAScriptEngine *) const = nullptr;
    switch (listType) {
    case ExportListTypeInvoices: {
        // Each case fetches just the master data its model copies; the payment journal needs the
        // bank accounts as well.
        if (!m_cli->fetchCustomers())
            return;
        auto invoiceList = std::make_unique<InvoiceListPrintModel>(registry);
        invoiceCriteria.copy(invoiceList->criteria());
        invoiceList->setColumnFlags(columnMask != 0 ? columnMask : defaultInvoiceListColumns);
        if (sortIndex >= 0)
            invoiceList->sort(sortIndex);
        model = std::move(invoiceList);
        baseName = QStringLiteral("laskuluettelo");
        loadScript = &ScriptHelper::loadInvoiceListScript;
        break;
    }
    case ExportListTypeCustomers: {
        if (!m_cli->fetchCustomers())
            return;
        auto customerList = std::make_unique<CustomerListPrintModel>(registry);
        customerList->copyCustomersFromRegistry();
        if (sortIndex >= 0)
            customerList->sort(sortIndex);
        model = std::move(customerList);
        baseName = QStringLiteral("asiakasluettelo");
        loadScript = &ScriptHelper::loadCustomerListScript;
        break;
    }
    case ExportListTypeProducts: {
        if (!m_cli->fetchProducts())
            return;
        auto productList = std::make_unique<ProductListPrintModel>(registry);
        productList->copyProductsFromRegistry();
        if (sortIndex >= 0)
            productList->sort(sortIndex);
        model = std::move(productList);
        baseName = QStringLiteral("tuoteluettelo");
        loadScript = &ScriptHelper::loadProductListScript;
        break;
    }
    case ExportListTypePayments: {
        if (!m_cli->fetchCustomers() || !m_cli->fetchBankAccounts())
            return;
        auto paymentList = std::make_unique<PaymentPrintModel>(registry);
        invoiceCriteria.copy(paymentList->invoiceCriteria());
        paymentCriteria.copy(paymentList->paymentCriteria());
        paymentList->setColumnFlags(columnMask != 0 ? columnMask : defaultPaymentListColumns);
        if (sortIndex >= 0)
            paymentList->sort(sortIndex);
        model = std::move(paymentList);
        baseName = QStringLiteral("suorituspaivakirja");
        loadScript = &ScriptHelper::loadPaymentListScript;
        break;
    }
    }

    // A failed run ends the command before any file is written or any response begun.
    if (!model->run()) {
        m_cli->fail(CommandLineInterface::ExitCodeDatabaseFailure, model->lastError());
        return;
    }

    // Finvoice is not allowed for lists, so the format here is PDF or CSV.
    if (format == PrintFormatPdf) {
        // The default name is the list's base name with an extension, with no codes to expand; the
        // name given is used as it is.
        if (fileName.isEmpty())
            fileName = baseName + QLatin1String(".pdf");
        // Like every print run, the engine reads stored scripts through a
        // loader: a list script that requires one must find it.
        ScriptLoader loader(registry);
        ScriptHelper scriptHelper(registry);
        PrintScriptEngine engine;
        engine.setScriptLoader(&loader);
        QString error;
        // Calls the chosen load method on this helper through the member pointer.
        if (!(scriptHelper.*loadScript)(&engine)) {
            m_cli->fail(CommandLineInterface::ExitCodeDatabaseFailure, engine.lastError());
            return;
        }
        if (!writePdf(&engine, model.get(), fileName, landscape, error)) {
            m_cli->fail(CommandLineInterface::ExitCodeDatabaseFailure, error);
            return;
        }
    } else {
        if (fileName.isEmpty())
            fileName = baseName + QLatin1String(".csv");
        if (!model->exportToCSV(fileName, delimiter)) {
            m_cli->fail(CommandLineInterface::ExitCodeDatabaseFailure, model->lastError());
            return;
        }
    }

    // One file record with the path in native separators is the whole answer.
    CommandResponse &response = m_cli->response();
    response.startResponse(QStringLiteral("OK"));
    response.startRecord(QStringLiteral("file"));
    response.printProperty(QStringLiteral("filename"), QDir::toNativeSeparators(fileName));
    response.endRecord();
    response.endResponse();
}
