// Lines of norvela-cli's standard input, read as its command loop reads them
// and run by the command handlers on a company of its own: a customer, a
// product, a bank account and an invoice with a row and a payment, so that
// lookups by id, number and name can succeed. Every value of a line also goes
// to every value parser and to the invoice and payment search keys. Nothing
// may crash; what parses is sound.
//
// Each input starts from the same company: the file is put back from a copy
// taken once, so that neither the database nor what one input saved grows
// from input to input. Exports write only into a folder of the run's own.
#include "cli/commandlineinterface.h"
#include "cli/commandlinesplitter.h"
#include "core/invoicecriteria.h"
#include "core/paymentcriteria.h"
#include "db/registry.h"
#include "db/sqlitedatabase.h"
#include "fuzzsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QString settingsFile;
QString companyFile;
QString exportFolder;
// The company as it is before each input.
QByteArray companyBytes;
FILE *nowhere = nullptr;
QTemporaryDir *folder = nullptr;

// The program's responses and its messages (the help text, the lines of -v)
// would fill the run's output: each program is made while the standard
// streams name /dev/null, and writes there, while libFuzzer and the
// sanitizers keep the real standard error.
std::unique_ptr<CommandLineInterface> makeProgram()
{
    FILE *const standardOutput = stdout;
    FILE *const standardError = stderr;
    stdout = nowhere;
    stderr = nowhere;
    auto cli = std::make_unique<CommandLineInterface>();
    stdout = standardOutput;
    stderr = standardError;
    cli->registry()->loadSettings(settingsFile);
    return cli;
}

// Every value to every value parser and to the invoice and payment search
// keys, whatever its key.
void parseValues(CommandLineInterface *cli, const CommandLineInterface::ParameterList &parameters)
{
    for (const CommandLineInterface::Parameter &parameter : parameters) {
        const QString &key = parameter.first;
        const QString &value = parameter.second;
        int number = 0;
        int to = 0;
        long long amount = 0;
        QDate date;
        QDate toDate;
        QString reference;
        cli->parseIntValue(key, value, number);
        cli->parseIdValue(key, value, 7, number);
        cli->parseIntRangeValue(key, value, number, to);
        if (cli->parseDateValue(key, value, date))
            Fuzz::check(date.isValid(), "a parsed date is a day", value);
        cli->parseDateRangeValue(key, value, date, toDate);
        cli->parseDecimalNumberValue(key, value, 2, number);
        cli->parseDecimalNumberValue(key, value, 4, amount);
        if (cli->parseReferenceNumber(key, value, reference) && !reference.isEmpty())
            Fuzz::check(reference.size() >= 4 && reference.size() <= 20, "reference", reference);
        InvoiceCriteria invoiceCriteria;
        cli->parseInvoiceCriteriaParam(key, value, &invoiceCriteria);
        PaymentCriteria paymentCriteria;
        cli->parsePaymentCriteriaParam(key, value, &paymentCriteria);
    }
}

// The parameters of each command of the line, as the command will take
// them: the arguments up to the next one that starts with "-".
void parseEveryValue(CommandLineInterface *cli, QStringList arguments)
{
    while (!arguments.isEmpty()) {
        if (arguments.first().startsWith(QLatin1Char('-')))
            arguments.removeFirst();
        parseValues(cli, cli->parseParameters(arguments));
    }
}

// An export writes where its file name says, relative to the working folder
// by default: every export of the line gets a file name in the export
// folder, keeping only the last element of the name the input gave (with
// its codes, such as $i). An export writes a file for every invoice it
// finds, some tens of milliseconds each: only the first export of an input
// runs, and the others are left out with their parameters, so that a line
// of exports after a line of new invoices cannot take minutes.
QStringList keepExportsInFolder(const QStringList &arguments, bool &exportLeft)
{
    QStringList result;
    bool exporting = false;
    bool named = false;
    bool skipping = false;
    const auto endCommand = [&]() {
        if (exporting && !named)
            result.append(QStringLiteral("filename=%1/lasku-$i").arg(exportFolder));
    };
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1Char('-'))) {
            endCommand();
            exporting = argument.startsWith(QLatin1String("--export-"));
            named = false;
            skipping = exporting && !exportLeft;
            if (exporting)
                exportLeft = false;
            if (skipping) {
                exporting = false;
                continue;
            }
        } else if (skipping) {
            continue;
        } else if (exporting && argument.section(QLatin1Char('='), 0, 0) == QLatin1String("filename")) {
            QString name = QDir::fromNativeSeparators(argument.section(QLatin1Char('='), 1));
            name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
            if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
                name = QStringLiteral("lasku-$i");
            result.append(QStringLiteral("filename=%1/%2").arg(exportFolder, name));
            named = true;
            continue;
        }
        result.append(argument);
    }
    endCommand();
    return result;
}

// The lines of the input, read and run as the command loop reads standard
// input.
void runLines(CommandLineInterface *cli, const QByteArray &input)
{
    QBuffer buffer;
    buffer.setData(input);
    buffer.open(QIODevice::ReadOnly);
    QTextStream stream(&buffer);
    bool exportLeft = true;
    for (;;) {
        const QString line = stream.readLine();
        if (line.isNull())
            break;
        const QStringList arguments = keepExportsInFolder(CommandLineSplitter::split(line), exportLeft);
        // The lookups of the search keys need the company open, as every
        // command that takes them opens it; a failed -d of the line before
        // closed it.
        if (cli->openDatabase(-1, true))
            parseEveryValue(cli, arguments);
        QStringList remaining = arguments;
        cli->parseArguments(remaining);
    }
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fuzz::fail("writing", path);
}

void createCompany()
{
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("logging/enabled"), false);
        settings.beginGroup(QStringLiteral("databases"));
        settings.setValue(QStringLiteral("lastUsed"), 1);
        settings.beginWriteArray(QStringLiteral("settings"), 1);
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("number"), 1);
        settings.setValue(QStringLiteral("type"), QStringLiteral("sqlite"));
        settings.setValue(QStringLiteral("filename"), companyFile);
        settings.endArray();
        settings.endGroup();
        settings.sync();
        settings.beginGroup(QStringLiteral("databases"));
        settings.beginReadArray(QStringLiteral("settings"));
        settings.setArrayIndex(0);
        SQLiteDatabase database;
        database.setCreateIfNotExist(true);
        if (!database.open(&settings))
            Fuzz::fail("creating the company", database.lastError());
        database.close();
        settings.endArray();
        settings.endGroup();
    }
    // Through the handlers themselves, as a user would fill the company.
    const QStringList lines{
        QStringLiteral("--add-customer number=1 name=\"Aakkonen Oy\" referenceNumber=12345672 "
                       "paymentTerms=\"14 päivää netto\""),
        QStringLiteral("--add-product number=P-100 name=Suunnittelu amountVatIncluded=12.40 vatRate=24"),
        QStringLiteral("--add-bank-account name=Aktia iban=FI4950009420028730 bic=HELSFIHH"),
        QStringLiteral("--add-invoice findCustomerById=1 number=1 date=2020-02-01"),
        QStringLiteral("--add-invoice-item findInvoiceById=1 findProductByNumber=P-100 quantity=1"),
        QStringLiteral("--add-payment findInvoiceById=1 findBankAccountByName=Aktia amount=5.00 date=2020-02-10"),
    };
    std::unique_ptr<CommandLineInterface> cli = makeProgram();
    for (const QString &line : lines) {
        QStringList arguments = CommandLineSplitter::split(line);
        cli->parseArguments(arguments);
        if (cli->exitCode() != CommandLineInterface::ExitCodeSuccess)
            Fuzz::fail("filling the company", line + QLatin1String(": ") + cli->errorMessage());
    }
    cli.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QFile file(companyFile);
    if (!file.open(QIODevice::ReadOnly))
        Fuzz::fail("reading the company", companyFile);
    companyBytes = file.readAll();
}

// Puts the company back as it was before the input. Closed by the last
// program, the file has no log beside it; one left behind would be read
// into the copy.
void restoreCompany()
{
    QFile::remove(companyFile + QLatin1String("-wal"));
    QFile::remove(companyFile + QLatin1String("-shm"));
    writeFile(companyFile, companyBytes);
}

void clearExports()
{
    QDir exports(exportFolder);
    const QStringList names = exports.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        exports.remove(name);
    // An export file name of the input can name a folder; whatever it made
    // goes with the folder.
    if (!exports.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty()) {
        exports.removeRecursively();
        QDir().mkpath(exportFolder);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept for the whole run, never destroyed: the platform's objects live
    // as long as the process, as in the program.
    static QApplication *application = new QApplication(*argc, *argv);
    Q_UNUSED(application);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    // As the program under a C locale: arguments are UTF-8.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    nowhere = fopen("/dev/null", "w");
    if (!nowhere)
        Fuzz::fail("opening /dev/null");
    // In memory where the system has a memory file system: every commit
    // and every opening of the company syncs its file. After a crash the
    // folder stays, with the company as the input left it.
    folder = Fuzz::temporaryFolder();
    settingsFile = folder->filePath(QStringLiteral("norvela.conf"));
    companyFile = folder->filePath(QStringLiteral("yritys.sqlite"));
    exportFolder = folder->filePath(QStringLiteral("vienti"));
    if (!QDir().mkpath(exportFolder))
        Fuzz::fail("making the export folder", exportFolder);
    createCompany();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    restoreCompany();
    {
        // A program of its own for each input: what one input chose (-v, the
        // last saved ids, the cached lists) does not carry over.
        std::unique_ptr<CommandLineInterface> cli = makeProgram();
        if (!cli->openDatabase(1, false))
            Fuzz::fail("opening the company", cli->errorMessage());
        runLines(cli.get(), Fuzz::bytes(data, size));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clearExports();
    return 0;
}
