/*
 * Runs the program's command-line interface. It keeps a table of options, and each option maps to
 * a handler in the master-data, invoice or export command objects. start() reads an optional
 * config path and loads the settings, then feeds either the program arguments or each line read
 * from stdin through parseArguments(). Writing commands run inside a database transaction, and
 * their output is held in a buffer that reaches stdout only once the transaction is committed.
 * Every error goes through fail(), which sets the exit code and message reported as an ERROR
 * response. The connection is opened from the company entries in the settings, and the fetch
 * methods cache the registry's lists until closeDatabase() resets them.
 */
#include "commandlineinterface.h"

#include "cli/commandlinesplitter.h"
#include "cli/exportcommands.h"
#include "cli/invoicecommands.h"
#include "cli/masterdatacommands.h"
#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/decimalformat.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "core/payment.h"
#include "core/paymentcriteria.h"
#include "core/product.h"
#include "core/recordlimits.h"
#include "db/companyentry.h"
#include "db/database.h"
#include "db/postgresqldatabase.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "db/sqlitedatabase.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QTextCodec>

#include <cstdio>
#include <limits>

// Static libraries drop resource objects that nothing refers to.
static void initHelpResource()
{
    // Registers the help resource so that printUsage() can open ":/help.txt"; the macro has to be
    // called outside any namespace, so it sits in a free function.
    Q_INIT_RESOURCE(help);
}

namespace {

// Used for parsing dates. Its length of ten characters also tells parseDateRangeValue() where the
// range separator can start.
const QString dateFormat = QStringLiteral("yyyy-MM-dd");

// Text that is not exactly in the yyyy-MM-dd form gives an invalid QDate; every caller checks
// isValid() before using the result.
QDate parseDate(const QString &text)
{
    return QDate::fromString(text, dateFormat);
}

} // namespace

// m_response is handed the address of m_outputStream, whose device is only set in the body below.
// The command objects are built with this interface as their argument.
CommandLineInterface::CommandLineInterface(QObject *parent)
    : QObject(parent),
      m_registry(new Registry(this)),
      m_response(&m_outputStream),
      m_masterDataCommands(std::make_unique<MasterDataCommands>(this)),
      m_invoiceCommands(std::make_unique<InvoiceCommands>(this)),
      m_exportCommands(std::make_unique<ExportCommands>(this))
{
    // Must run before any help is printed, because printUsage() fails without a message when the
    // resource cannot be opened.
    initHelpResource();
    // DontCloseHandle means that closing or destroying the QFile leaves the process's stderr and
    // stdout handles open.
    m_standardErrorFile.open(stderr, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    m_standardOutputFile.open(stdout, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    // Errors, usage and version text go to stderr, and command answers go to stdout, so the two
    // can be read apart.
    m_errorStream.setDevice(&m_standardErrorFile);
    m_outputStream.setDevice(&m_standardOutputFile);
    // Fills m_commands once; parseArguments() looks options up in this table for the whole run.
    setupCommands();
}

CommandLineInterface::~CommandLineInterface()
{
    closeDatabase();
}

// The order of the add() calls is the order of the lookup in parseArguments(), and the first
// matching option is the one that runs.
void CommandLineInterface::setupCommands()
{
    using Save = SaveCommandMode;
    using Find = FindCommandMode;
    MasterDataCommands *masterData = m_masterDataCommands.get();
    InvoiceCommands *invoices = m_invoiceCommands.get();
    ExportCommands *exports = m_exportCommands.get();

    // A command counts as writing when its name starts with "add-", "edit-" or "remove-". For
    // example, "remove-customers" writes, while "find-customers", "export-invoices" and the
    // nameless help, version and verbose entries do not. Only add-invoice and add-invoice-item get
    // the last flag, which runWritingCommand() uses to decide whether it opens a transaction of
    // its own.
    auto add = [this](const char *option, const char *alternative, const char *name,
                      std::function<void(QStringList &)> run) {
        const QString commandName = name ? QString(QLatin1String(name)) : QString();
        const bool writes = commandName.startsWith(QLatin1String("add-"))
                            || commandName.startsWith(QLatin1String("edit-"))
                            || commandName.startsWith(QLatin1String("remove-"));
        m_commands.append({QLatin1String(option),
                           alternative ? QString(QLatin1String(alternative)) : QString(),
                           commandName, std::move(run), writes,
                           commandName == QLatin1String("add-invoice")
                               || commandName == QLatin1String("add-invoice-item")});
    };

    // Outside the first position the returned path is thrown away, so a later -c only consumes its
    // argument, or fails when none follows.
    add("-c", "--config", "config", [this](QStringList &a) { parseConfigCommand(a); });
    // Commands with no name leave m_commandName as the previous command set it, so an error
    // message keeps that earlier name as its prefix.
    add("-h", "--help", nullptr, [this](QStringList &) { printUsage(); });
    add("--version", nullptr, nullptr, [this](QStringList &) { printVersion(); });
    add("-d", "--database", "database", [this](QStringList &a) { parseDatabaseCommand(a); });
    // The helper pointers are captured by value. The objects they point to are owned by this
    // interface's unique_ptr members, so they outlive every stored handler.
    add("--add-bank-account", nullptr, "add-bank-account", [=](QStringList &a) {
        masterData->parseSaveBankAccountCommand(a, Save::SaveCommandModeAdd);
    });
    add("--edit-bank-account", nullptr, "edit-bank-account", [=](QStringList &a) {
        masterData->parseSaveBankAccountCommand(a, Save::SaveCommandModeEdit);
    });
    add("--find-bank-accounts", nullptr, "find-bank-accounts", [=](QStringList &a) {
        masterData->parseFindBankAccountsCommand(a, Find::FindCommandModeFind);
    });
    add("--remove-bank-accounts", nullptr, "remove-bank-accounts", [=](QStringList &a) {
        masterData->parseFindBankAccountsCommand(a, Find::FindCommandModeRemove);
    });
    add("--add-customer", nullptr, "add-customer", [=](QStringList &a) {
        masterData->parseSaveCustomerCommand(a, Save::SaveCommandModeAdd);
    });
    add("--edit-customer", nullptr, "edit-customer", [=](QStringList &a) {
        masterData->parseSaveCustomerCommand(a, Save::SaveCommandModeEdit);
    });
    add("--find-customers", nullptr, "find-customers", [=](QStringList &a) {
        masterData->parseFindCustomersCommand(a, Find::FindCommandModeFind);
    });
    add("--remove-customers", nullptr, "remove-customers", [=](QStringList &a) {
        masterData->parseFindCustomersCommand(a, Find::FindCommandModeRemove);
    });
    add("--add-invoice", nullptr, "add-invoice", [=](QStringList &a) {
        invoices->parseSaveInvoiceCommand(a, Save::SaveCommandModeAdd);
    });
    add("--edit-invoice", nullptr, "edit-invoice", [=](QStringList &a) {
        invoices->parseSaveInvoiceCommand(a, Save::SaveCommandModeEdit);
    });
    add("--find-invoices", nullptr, "find-invoices", [=](QStringList &a) {
        invoices->parseFindInvoicesCommand(a, Find::FindCommandModeFind);
    });
    add("--remove-invoices", nullptr, "remove-invoices", [=](QStringList &a) {
        invoices->parseFindInvoicesCommand(a, Find::FindCommandModeRemove);
    });
    add("--add-invoice-item", nullptr, "add-invoice-item", [=](QStringList &a) {
        invoices->parseSaveInvoiceItemCommand(a, Save::SaveCommandModeAdd);
    });
    add("--edit-invoice-item", nullptr, "edit-invoice-item", [=](QStringList &a) {
        invoices->parseSaveInvoiceItemCommand(a, Save::SaveCommandModeEdit);
    });
    add("--remove-invoice-items", nullptr, "remove-invoice-items", [=](QStringList &a) {
        invoices->parseRemoveInvoiceItemCommand(a);
    });
    add("--add-product", nullptr, "add-product", [=](QStringList &a) {
        masterData->parseSaveProductCommand(a, Save::SaveCommandModeAdd);
    });
    add("--edit-product", nullptr, "edit-product", [=](QStringList &a) {
        masterData->parseSaveProductCommand(a, Save::SaveCommandModeEdit);
    });
    add("--find-products", nullptr, "find-products", [=](QStringList &a) {
        masterData->parseFindProductsCommand(a, Find::FindCommandModeFind);
    });
    add("--remove-products", nullptr, "remove-products", [=](QStringList &a) {
        masterData->parseFindProductsCommand(a, Find::FindCommandModeRemove);
    });
    add("--find-payments", nullptr, "find-payments", [=](QStringList &a) {
        invoices->parseFindPaymentsCommand(a, Find::FindCommandModeFind);
    });
    add("--add-payment", nullptr, "add-payment", [=](QStringList &a) {
        invoices->parseSavePaymentCommand(a, Save::SaveCommandModeAdd);
    });
    add("--edit-payment", nullptr, "edit-payment", [=](QStringList &a) {
        invoices->parseSavePaymentCommand(a, Save::SaveCommandModeEdit);
    });
    add("--remove-payments", nullptr, "remove-payments", [=](QStringList &a) {
        invoices->parseFindPaymentsCommand(a, Find::FindCommandModeRemove);
    });
    add("--export-invoices", nullptr, "export-invoices", [=](QStringList &a) {
        exports->parseExportInvoicesCommand(a);
    });
    add("--export-invoice-list", nullptr, "export-invoice-list", [=](QStringList &a) {
        exports->parseExportPrintCommand(a, ExportCommands::ExportListTypeInvoices);
    });
    add("--export-customer-list", nullptr, "export-customer-list", [=](QStringList &a) {
        exports->parseExportPrintCommand(a, ExportCommands::ExportListTypeCustomers);
    });
    add("--export-product-list", nullptr, "export-product-list", [=](QStringList &a) {
        exports->parseExportPrintCommand(a, ExportCommands::ExportListTypeProducts);
    });
    add("--export-payment-list", nullptr, "export-payment-list", [=](QStringList &a) {
        exports->parseExportPrintCommand(a, ExportCommands::ExportListTypePayments);
    });
    // This takes effect only for the commands after it on the same line. In "-d 1 -v", the debug
    // line about opening the database has already been skipped.
    add("-v", "--verbose", nullptr, [this](QStringList &) { m_verbose = true; });
}

void CommandLineInterface::start()
{
    // The first element is the program's own name.
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();

    QString configPath;
    // A config path is honoured only as the very first argument, because the settings have to be
    // loaded before any command can pick a database.
    if (!arguments.isEmpty()
        && (arguments.first() == QLatin1String("-c")
            || arguments.first() == QLatin1String("--config"))) {
        arguments.removeFirst();
        configPath = parseConfigCommand(arguments);
    }
    // Loading has to come before setupLogging(), which works from the loaded settings.
    m_registry->loadSettings(configPath);
    m_registry->setupLogging();
    // Commands that need the company list fail with it too.
    if (!m_registry->settingsError().isEmpty())
        printErrorMessage(m_registry->settingsError());
    // Whatever the settings file says, this program logs no debug lines:
    // every SQL statement of a long command stream would end up in the log.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    // With no arguments, each stdin line is a separate command line. The exit code then reflects
    // only the last line, because parseArguments() resets it on every call.
    if (arguments.isEmpty())
        readCommandsFromStdin();
    else
        parseArguments(arguments);

    // Whatever the outcome, the connection is closed before the event loop is told to exit with
    // the recorded code.
    closeDatabase();
    QCoreApplication::exit(m_exitCode);
}

// Handles one command line. Each option is taken off the front of the list, and its handler
// consumes its own parameters from the same list, so the next loop step sees the next option.
void CommandLineInterface::parseArguments(QStringList &arguments)
{
    // Resets the state of the previous line, so that one failed stdin line does not stop or colour
    // the later ones.
    m_exitCode = ExitCodeSuccess;
    m_failureAnswered = false;
    m_commandName.clear();
    m_errorMessage.clear();

    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        const Command *command = nullptr;
        // This is a linear search over the whole table for each option; the alternative form is
        // compared only when the command has one.
        for (const Command &candidate : qAsConst(m_commands)) {
            if (argument == candidate.option
                || (!candidate.alternativeOption.isNull() && argument == candidate.alternativeOption)) {
                command = &candidate;
                break;
            }
        }
        if (command) {
            if (!command->name.isNull())
                m_commandName = command->name;
            // Checks every remaining argument of the line, so a NUL character anywhere stops the
            // line before the current command runs. Commands earlier on the line have already run
            // by then.
            if (!refuseNulCharacters(arguments)) {
                // Nothing of the line runs.
            } else if (command->writes) {
                runWritingCommand(*command, arguments);
            } else {
                command->run(arguments);
            }
        } else {
            m_commandName.clear();
            fail(ExitCodeInvalidCommandLine, QStringLiteral("Virheellinen komento: %1").arg(argument));
        }
        // The first failure ends the line. Earlier commands keep their effects, because each
        // writing command commits on its own.
        if (m_exitCode != ExitCodeSuccess)
            break;
    }

    // Only one ERROR response is written per line, and none when the failing command has already
    // answered through failAnswered().
    if (m_exitCode != ExitCodeSuccess && !m_failureAnswered)
        writeErrorResponse();
}

// The key shown in the error is the text before the first "=", or the whole argument when there is
// no "=". Any NUL characters are then removed from it, so the message carries none. For example,
// "name=a\0b" gives the key "name".
bool CommandLineInterface::refuseNulCharacters(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (RecordLimits::containsNulCharacter(argument)) {
            QString key = argument.left(argument.indexOf(QLatin1Char('=')));
            key.remove(QChar(0));
            fail(ExitCodeInvalidValue, QStringLiteral("Virheellinen arvo: %1").arg(RecordLimits::nulCharacterError(key)));
            return false;
        }
    }
    return true;
}

// Runs one writing command so that its effects and its output either both take place or neither
// does.
void CommandLineInterface::runWritingCommand(const Command &command, QStringList &arguments)
{
    // Reuses an open connection. Without one, it opens the default company as openDatabase() picks
    // it for a number below 1.
    if (!openDatabase(-1, true))
        return;
    // No transaction of its own is opened only when both the command and the query are marked as
    // writing alone. Every other writing command is wrapped here.
    const bool ownTransaction = !(command.writesAlone && m_query->writesAlone());
    if (ownTransaction && !m_database->transaction()) {
        fail(ExitCodeDatabaseFailure, m_database->lastError());
        return;
    }
    // Remembered so that a failed command leaves no last-saved id behind for a later "@" value to
    // pick up.
    const int lastIds[] = {m_lastBankAccountId, m_lastCustomerId, m_lastInvoiceId, m_lastInvoiceItemId,
                           m_lastProductId};
    QBuffer answer;
    answer.open(QIODevice::WriteOnly);
    // Flushing first keeps text written before the command out of the buffer. The stream is
    // pointed back at stdout right after the command, so later output is not caught.
    m_outputStream.flush();
    m_outputStream.setDevice(&answer);
    command.run(arguments);
    m_outputStream.flush();
    m_outputStream.setDevice(&m_standardOutputFile);

    // The connection can be gone after the command has run. Without any error recorded by the
    // command, this is reported as a lost database connection.
    if (!m_database) {
        if (m_exitCode == ExitCodeSuccess)
            fail(ExitCodeDatabaseFailure, QStringLiteral("Tietokantayhteys katkesi"));
        return;
    }
    bool committed = false;
    if (m_exitCode == ExitCodeSuccess) {
        // When the command ran without its own transaction, there is nothing to commit here, so
        // success counts as committed.
        committed = !ownTransaction || m_database->commit();
        if (!committed)
            fail(ExitCodeDatabaseFailure, m_database->lastError());
    }
    // Rolls back only while a transaction is still open, for example after a failed commit. The
    // cached lists are cleared so that the next lookup fetches them again from the database.
    if (!committed) {
        if (m_database->isInTransaction())
            m_database->rollback();
        // Nothing the command saved or cached is true any more.
        clearFetchedBankAccounts();
        clearFetchedCustomers();
        clearFetchedProducts();
        m_lastBankAccountId = lastIds[0];
        m_lastCustomerId = lastIds[1];
        m_lastInvoiceId = lastIds[2];
        m_lastInvoiceItemId = lastIds[3];
        m_lastProductId = lastIds[4];
        // The buffered answer of an unanswered failure is dropped, and parseArguments() then
        // writes the ERROR response. An answered failure still writes what the command printed.
        if (!m_failureAnswered)
            return;
    }
    // The buffer already holds encoded bytes from the stream, so it is written straight to the
    // file rather than through the text stream.
    m_standardOutputFile.write(answer.data());
    m_standardOutputFile.flush();
}

// Prefixes the message with the name of the last named command, for example "find-customers: "
// followed by the message, so that a multi-command line shows which command failed.
void CommandLineInterface::writeErrorResponse()
{
    if (!m_commandName.isEmpty())
        m_errorMessage = m_commandName + QLatin1String(": ") + m_errorMessage;
    m_response.startResponse(QStringLiteral("ERROR"));
    m_response.printMessage(m_errorMessage);
    m_response.endResponse();
}

// readLine() returns a null string only at the end of input. A blank line gives an empty argument
// list, which runs nothing and only resets the exit code to success.
void CommandLineInterface::readCommandsFromStdin()
{
    QFile input;
    input.open(stdin, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
    QTextStream stream(&input);
    for (;;) {
        const QString line = stream.readLine();
        if (line.isNull())
            break;
        QStringList arguments = CommandLineSplitter::split(line);
        parseArguments(arguments);
    }
}

// Each call overwrites the previous code and message, so the last failure recorded on a line is
// the one reported.
void CommandLineInterface::fail(ExitCode exitCode, const QString &message)
{
    m_exitCode = exitCode;
    m_errorMessage = message;
}

// Used by commands that have already written their own answer. parseArguments() then writes no
// ERROR response, and runWritingCommand() still writes the buffered output.
void CommandLineInterface::failAnswered(ExitCode exitCode, const QString &message)
{
    fail(exitCode, message);
    m_failureAnswered = true;
}

// A missing path records a failure and returns a null string. A given path has native separators
// turned into "/", so on Windows "C:\a\b.ini" becomes "C:/a/b.ini".
QString CommandLineInterface::parseConfigCommand(QStringList &arguments)
{
    if (arguments.isEmpty()) {
        fail(ExitCodeInvalidCommandLine, QStringLiteral("Parametri puuttuu"));
        return QString();
    }
    return QDir::fromNativeSeparators(arguments.takeFirst());
}

// Always closes or replaces the current connection. Any number below 1, such as 0, opens the last
// company used by the graphical program, just as openDatabase() does.
void CommandLineInterface::parseDatabaseCommand(QStringList &arguments)
{
    if (arguments.isEmpty()) {
        fail(ExitCodeInvalidCommandLine, QStringLiteral("Parametri puuttuu"));
        return;
    }
    bool ok = false;
    // Base 10 only: "12x", "0x10" and an empty string all fail.
    const int number = arguments.takeFirst().toInt(&ok, 10);
    if (!ok) {
        // A mistyped number must not fall back to the last used company:
        // the commands after it would write into the wrong database.
        closeDatabase();
        fail(ExitCodeDatabaseFailure, QStringLiteral("Tietokanta-asetuksia ei löytynyt"));
        return;
    }
    // openDatabase() has already stored the error message; this line only makes sure the code is a
    // database failure.
    if (!openDatabase(number, false))
        m_exitCode = ExitCodeDatabaseFailure;
}

// With keepOpen set, an existing connection is kept whatever the number. Otherwise the current
// connection is always closed before the company for the number is looked up.
bool CommandLineInterface::openDatabase(int number, bool keepOpen)
{
    if (keepOpen && m_database)
        return true;
    closeDatabase();
    // A company list that could not be read could name the wrong database.
    if (!m_registry->settingsError().isEmpty()) {
        fail(ExitCodeDatabaseFailure, m_registry->settingsError());
        return false;
    }

    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QStringLiteral("databases"));
    // Without a number, the company that the graphical program opened last,
    // as its next start opens it: among the entries of that number, the one
    // that names its database.
    QVariantMap lastDatabase;
    // Both 0 and negative numbers are replaced by the last opened number. What the lookup below
    // does then depends on whether that number is positive, negative or zero.
    if (number < 1) {
        number = CompanyEntry::lastOpenedNumber(settings);
        lastDatabase = CompanyEntry::lastOpenedDatabase(settings);
    }

    // The indexes are read before beginReadArray(), so they are the indexes of the entries
    // actually present, which need not be consecutive.
    const QVector<int> entries = SettingsFileWrite::listIndexes(settings, QStringLiteral("settings"));
    settings->beginReadArray(QStringLiteral("settings"));
    int index = -1;
    if (number > 0)
        index = CompanyEntry::findToOpen(settings, entries, number, lastDatabase);
    else if (number < 0 && !entries.isEmpty())
        index = entries.first();
    // A zero number, or a negative one with no entries, also ends up here. Both groups are closed
    // before returning so that the shared settings object is left at its top level.
    if (index < 0) {
        settings->endArray();
        settings->endGroup();
        fail(ExitCodeDatabaseFailure, QStringLiteral("Tietokanta-asetuksia ei löytynyt"));
        return false;
    }

    settings->setArrayIndex(index);
    // An entry with no type is treated as SQLite; any type other than "postgresql" is too.
    const QString type = settings->value(QStringLiteral("type"), QStringLiteral("sqlite")).toString();
    QString missingFile;
    if (type == QLatin1String("postgresql")) {
        m_database = new PostgreSQLDatabase(this);
        printDebugMessage(QStringLiteral("Avataan PostgreSQL-tietokanta %1")
                              .arg(settings->value(QStringLiteral("databaseName")).toString()));
    } else {
        const QString fileName = settings->value(QStringLiteral("filename")).toString();
        m_database = new SQLiteDatabase(this);
        printDebugMessage(QStringLiteral("Avataan SQLite-tietokanta %1").arg(fileName));
        // Opening a missing file through the driver would leave an empty
        // database file behind, and the first command would then fail on a
        // missing table; this program never creates a database.
        if (!fileName.isEmpty() && !QFileInfo::exists(fileName))
            missingFile = fileName;
    }
    // This is set on both kinds of database, so the open call itself does not create a new
    // database either.
    m_database->setCreateIfNotExist(false);

    bool opened = false;
    QString error;
    if (!missingFile.isEmpty()) {
        error = QStringLiteral("Tietokantatiedostoa %1 ei löytynyt").arg(missingFile);
    } else {
        opened = m_database->open(settings);
        if (!opened) {
            error = m_database->lastError();
            // An error text made only of whitespace is replaced, so the user never sees an empty
            // reason.
            if (error.trimmed().isEmpty())
                error = QStringLiteral("Tietokannan avaaminen epäonnistui");
        }
    }
    // The array and the group are ended on both the success path and the failure path, and only
    // after open() has read the entry.
    settings->endArray();
    settings->endGroup();

    // The query object and the registry's connection are set only on success; the fetch and find
    // methods rely on m_query from here on.
    if (opened) {
        m_query = m_database->query();
        m_registry->setDatabase(m_database);
        m_registry->setConnected(true);
        return true;
    }
    // Closing first discards the database object that failed to open, so m_database is null again
    // when fail() records the reason.
    closeDatabase();
    fail(ExitCodeDatabaseFailure, error);
    return false;
}

// Can be called with no connection: the query, the fetched flags and the registry's connected
// state are reset in any case. Clearing the flags makes each list be fetched again from the next
// connection.
void CommandLineInterface::closeDatabase()
{
    delete m_query;
    m_query = nullptr;
    m_fetchedBankAccounts = false;
    m_fetchedCustomers = false;
    m_fetchedProducts = false;
    m_fetchedSettings = false;
    m_fetchedPrintScripts = false;
    m_registry->setConnected(false);
    if (m_database) {
        m_registry->setDatabase(nullptr);
        m_database->close();
        // m_database is cleared at once, so runWritingCommand() and keepOpen checks see no
        // connection, while the object itself is deleted later through the event loop.
        m_database->deleteLater();
        m_database = nullptr;
    }
}

// Writes the help text line by line to stderr, decoded as UTF-8. If the resource cannot be opened,
// nothing is printed and no failure is recorded.
void CommandLineInterface::printUsage()
{
    QFile file(QStringLiteral(":/help.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    while (!stream.atEnd())
        m_errorStream << stream.readLine() << '\n';
    m_errorStream.flush();
}

void CommandLineInterface::printVersion()
{
    // NORVELA_VERSION has to expand to a string literal for QStringLiteral to accept it.
    m_errorStream << "Norvela CLI " << QStringLiteral(NORVELA_VERSION) << '\n'
                  << QStringLiteral("Norvela-laskutusohjelman komentorivikäyttöliittymä") << '\n';
    m_errorStream.flush();
}

// Routed through printErrorMessage(), so debug output goes to stderr and never mixes with the
// answers on stdout.
void CommandLineInterface::printDebugMessage(const QString &text)
{
    if (m_verbose)
        printErrorMessage(text);
}

void CommandLineInterface::printErrorMessage(const QString &text)
{
    m_errorStream << text << '\n';
    m_errorStream.flush();
}

// Takes parameters up to the next argument that starts with "-", which is left as the next option.
// Each parameter is split at its first "=": "name=a=b" gives the key "name" and the value "a=b",
// while "flag" gives a null value. A bare "-5" would therefore be read as an option, but "key=-5"
// stays a parameter.
CommandLineInterface::ParameterList CommandLineInterface::parseParameters(QStringList &arguments)
{
    ParameterList parameters;
    while (!arguments.isEmpty() && !arguments.first().startsWith(QLatin1Char('-'))) {
        const QString argument = arguments.takeFirst();
        const int separator = argument.indexOf(QLatin1Char('='));
        if (separator < 0)
            parameters.append(Parameter(argument, QString()));
        else
            parameters.append(Parameter(argument.left(separator), argument.mid(separator + 1)));
    }
    return parameters;
}

// On failure, result is left at the 0 that toInt() returns and a failure naming the key and value
// is recorded.
bool CommandLineInterface::parseIntValue(const QString &key, const QString &value, int &result)
{
    bool ok = false;
    result = value.toInt(&ok, 10);
    if (!ok)
        fail(ExitCodeInvalidValue, QStringLiteral("Virheellinen luku: %1=%2").arg(key, value));
    return ok;
}

// Zero is accepted; only negative values are refused on top of the integer check.
bool CommandLineInterface::parseSearchKeyValue(const QString &key, const QString &value, int &result)
{
    // A negative id or number would set no condition: a search by it would
    // find, and a removal remove, every record.
    if (!parseIntValue(key, value, result))
        return false;
    if (result >= 0)
        return true;
    fail(ExitCodeInvalidValue, QStringLiteral("Virheellinen luku: %1=%2").arg(key, value));
    return false;
}

// "@" stands for the id the caller passes in as last saved, without any parsing. Any other value
// must be a base-10 integer.
bool CommandLineInterface::parseIdValue(const QString &key, const QString &value, int lastSavedId,
                                        int &result)
{
    if (value == QLatin1String("@")) {
        result = lastSavedId;
        return true;
    }
    return parseIntValue(key, value, result);
}

bool CommandLineInterface::parseIntRangeValue(const QString &key, const QString &value, int &from,
                                              int &to)
{
    // The first "-" separates, so only the upper bound can be negative.
    const int separator = value.indexOf(QLatin1Char('-'));
    bool fromOk = false;
    bool toOk = false;
    if (separator >= 1) {
        from = value.left(separator).toInt(&fromOk, 10);
        to = value.mid(separator + 1).toInt(&toOk, 10);
    }
    if (!fromOk || !toOk) {
        fail(ExitCodeInvalidValue, QStringLiteral("Virheellinen numeroväli: %1=%2").arg(key, value));
        return false;
    }
    return true;
}

bool CommandLineInterface::parseDateValue(const QString &key, const QString &value, QDate &result)
{
    // Stores the parsed date even when it is invalid, so callers must rely on the return value
    // alone.
    result = parseDate(value);
    if (!result.isValid()) {
        fail(ExitCodeInvalidValue, QStringLiteral("Virheellinen päivämäärä: %1=%2").arg(key, value));
        return false;
    }
    return true;
}

bool CommandLineInterface::parseDateRangeValue(const QString &key, const QString &value,
                                               QDate &from, QDate &to)
{
    // The first date holds two hyphens of its own: the separator comes after it.
    const int separator = value.indexOf(QLatin1Char('-'), dateFormat.size());
    if (separator >= 0) {
        from = parseDate(value.left(separator));
        to = parseDate(value.mid(separator + 1));
    }
    if (separator < 0 || !from.isValid() || !to.isValid()) {
        fail(ExitCodeInvalidValue,
             QStringLiteral("Virheellinen päivämääräväli: %1=%2").arg(key, value));
        return false;
    }
    return true;
}

// The meaning of the parsed value is DecimalFormat's, with fractionDigits passed to it. Success
// depends only on the ok flag it reports.
bool CommandLineInterface::parseDecimalNumberValue(const QString &key, const QString &value,
                                                   int fractionDigits, long long &result)
{
    DecimalFormat format(fractionDigits, 0);
    bool ok = false;
    result = format.parse(value, ok);
    if (!ok)
        fail(ExitCodeInvalidValue, QStringLiteral("Virheellinen luku: %1=%2").arg(key, value));
    return ok;
}

bool CommandLineInterface::parseDecimalNumberValue(const QString &key, const QString &value,
                                                   int fractionDigits, int &result)
{
    // Parses at full width first, so that the range check below sees the true value before it is
    // narrowed.
    long long wide = 0;
    if (!parseDecimalNumberValue(key, value, fractionDigits, wide))
        return false;
    // Cut to int, a too large amount would turn into a different, wrong one.
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
        fail(ExitCodeInvalidValue, QStringLiteral("Virheellinen luku: %1=%2").arg(key, value));
        return false;
    }
    result = static_cast<int>(wide);
    return true;
}

// An empty value clears the reference. Any non-empty value needs more than three characters:
// either digits followed by "#", which get a check digit appended, or up to 20 digits whose last
// digit must equal the check digit computed from the rest.
bool CommandLineInterface::parseReferenceNumber(const QString &key, const QString &value,
                                                QString &result)
{
    if (value.isEmpty()) {
        result = QString();
        return true;
    }
    auto allDigits = [](const QString &text) {
        for (const QChar c : text) {
            if (!c.isDigit())
                return false;
        }
        return true;
    };

    bool ok = false;
    if (value.size() > 3) {
        // For "1234#" the base is "1234", and the result is that base with its computed check
        // digit added, so the user need not work the digit out.
        if (value.endsWith(QLatin1Char('#'))) {
            const QString base = value.left(value.size() - 1);
            if (allDigits(base)) {
                result = Invoice::appendCheckDigitToReferenceNumber(base);
                ok = true;
            }
        } else if (value.size() <= 20 && allDigits(value)) {
            // 3 to 19 digits and the check digit: nothing longer reaches a
            // bank or a barcode.
            const QString base = value.left(value.size() - 1);
            ok = value.at(value.size() - 1).digitValue()
                 == Invoice::calculateReferenceNumberCheckDigit(base);
            if (ok)
                result = value;
        }
    }
    if (!ok)
        fail(ExitCodeInvalidValue, QStringLiteral("Virheellinen viitenumero: %1=%2").arg(key, value));
    return ok;
}

// Always returns false, so that callers can return its value directly after the database error has
// been recorded.
bool CommandLineInterface::fetchFailed()
{
    fail(ExitCodeDatabaseFailure, m_query->lastError());
    return false;
}

// Fetches once per connection. The flag is cleared by closeDatabase() and, after a rollback,
// through the clear calls in runWritingCommand(). This needs an open connection, because m_query
// is used directly.
bool CommandLineInterface::fetchBankAccounts()
{
    if (m_fetchedBankAccounts)
        return true;
    if (!m_registry->fetchBankAccounts(m_query))
        return fetchFailed();
    m_fetchedBankAccounts = true;
    return true;
}

bool CommandLineInterface::fetchCustomers()
{
    if (m_fetchedCustomers)
        return true;
    if (!m_registry->fetchCustomers(m_query))
        return fetchFailed();
    m_fetchedCustomers = true;
    return true;
}

bool CommandLineInterface::fetchProducts()
{
    if (m_fetchedProducts)
        return true;
    if (!m_registry->fetchProducts(m_query))
        return fetchFailed();
    m_fetchedProducts = true;
    return true;
}

bool CommandLineInterface::fetchSettings()
{
    if (m_fetchedSettings)
        return true;
    if (!m_registry->fetchSettings(m_query))
        return fetchFailed();
    m_fetchedSettings = true;
    return true;
}

bool CommandLineInterface::fetchPrintScripts()
{
    if (m_fetchedPrintScripts)
        return true;
    if (!m_registry->fetchPrintScripts(m_query))
        return fetchFailed();
    m_fetchedPrintScripts = true;
    return true;
}

namespace {

// The outcome of a lookup by text: an exact match wins over any number of
// partial ones; otherwise the single match, exact or partial, is the result.
template<typename Record>
class TextMatch
{
public:
    // An exact match also counts as a partial one, so m_count covers every match. With names "Oy
    // A" and "Oy AB", a search for "Oy A" finds one exact and two in all and returns "Oy A". Two
    // records with the same exact name give two exact matches, no result and an ambiguous error.
    void addExact(const Record *record)
    {
        if (m_exactCount++ == 0)
            m_firstExact = record;
        addPartial(record);
    }
    void addPartial(const Record *record)
    {
        if (m_count++ == 0)
            m_first = record;
    }
    const Record *result() const
    {
        if (m_exactCount == 1)
            return m_firstExact;
        return m_count == 1 ? m_first : nullptr;
    }
    // True only when several records matched and no single exact match decided the result. No
    // match at all is not ambiguous and is reported as not found.
    bool isAmbiguous() const { return m_exactCount != 1 && m_count > 1; }

private:
    const Record *m_firstExact = nullptr;
    const Record *m_first = nullptr;
    int m_exactCount = 0;
    int m_count = 0;
};

// The caller lowers the search text once, and only the field is lowered on each call. An empty
// search text is contained in every field, so it matches every record.
bool containsIgnoringCase(const QString &field, const QString &loweredText)
{
    return field.toLower().contains(loweredText);
}

} // namespace

// A linear scan over the cached list. The first record with the id is copied into the caller's
// object.
bool CommandLineInterface::findBankAccountById(int id, BankAccount *bankAccount)
{
    if (!fetchBankAccounts())
        return false;
    for (int i = 0; i < m_registry->bankAccountCount(); ++i) {
        const BankAccount *candidate = m_registry->bankAccount(i);
        if (candidate->id == id) {
            candidate->copy(bankAccount);
            return true;
        }
    }
    fail(ExitCodeInvalidValue, QStringLiteral("Pankkitiliä ei löytynyt tunnisteella %1").arg(id));
    return false;
}

bool CommandLineInterface::findBankAccountByName(const QString &name, BankAccount *bankAccount)
{
    if (!fetchBankAccounts())
        return false;
    const QString lowered = name.toLower();
    TextMatch<BankAccount> match;
    for (int i = 0; i < m_registry->bankAccountCount(); ++i) {
        const BankAccount *candidate = m_registry->bankAccount(i);
        // The exact test compares the name with case. The partial test also searches the short
        // name, ignoring case.
        if (candidate->name == name)
            match.addExact(candidate);
        else if (containsIgnoringCase(candidate->name, lowered)
                 || containsIgnoringCase(candidate->shortName, lowered))
            match.addPartial(candidate);
    }
    if (const BankAccount *found = match.result()) {
        found->copy(bankAccount);
        return true;
    }
    fail(ExitCodeInvalidValue,
         (match.isAmbiguous() ? QStringLiteral("Nimellä %1 löytyi useita pankkitilejä")
                              : QStringLiteral("Pankkitiliä ei löytynyt nimellä %1"))
             .arg(name));
    return false;
}

bool CommandLineInterface::findCustomerById(int id, Customer *customer)
{
    if (!fetchCustomers())
        return false;
    for (int i = 0; i < m_registry->customerCount(); ++i) {
        const Customer *candidate = m_registry->customer(i);
        if (candidate->id == id) {
            candidate->copy(customer);
            return true;
        }
    }
    fail(ExitCodeInvalidValue, QStringLiteral("Asiakasta ei löytynyt tunnisteella %1").arg(id));
    return false;
}

bool CommandLineInterface::findCustomerByNumber(int number, Customer *customer)
{
    if (!fetchCustomers())
        return false;
    // Customer numbers are compared as integers, so here there is no partial match and no
    // ambiguity.
    for (int i = 0; i < m_registry->customerCount(); ++i) {
        const Customer *candidate = m_registry->customer(i);
        if (candidate->number == number) {
            candidate->copy(customer);
            return true;
        }
    }
    fail(ExitCodeInvalidValue, QStringLiteral("Asiakasta ei löytynyt numerolla %1").arg(number));
    return false;
}

bool CommandLineInterface::findCustomerByName(const QString &name, Customer *customer)
{
    if (!fetchCustomers())
        return false;
    const QString lowered = name.toLower();
    TextMatch<Customer> match;
    for (int i = 0; i < m_registry->customerCount(); ++i) {
        const Customer *candidate = m_registry->customer(i);
        if (candidate->name == name)
            match.addExact(candidate);
        else if (containsIgnoringCase(candidate->name, lowered))
            match.addPartial(candidate);
    }
    if (const Customer *found = match.result()) {
        found->copy(customer);
        return true;
    }
    fail(ExitCodeInvalidValue,
         (match.isAmbiguous() ? QStringLiteral("Nimellä %1 löytyi useita asiakkaita")
                              : QStringLiteral("Asiakasta ei löytynyt nimellä %1"))
             .arg(name));
    return false;
}

bool CommandLineInterface::findProductById(int id, Product *product)
{
    if (!fetchProducts())
        return false;
    for (int i = 0; i < m_registry->productCount(); ++i) {
        const Product *candidate = m_registry->product(i);
        if (candidate->id == id) {
            candidate->copy(product);
            return true;
        }
    }
    fail(ExitCodeInvalidValue, QStringLiteral("Tuotetta ei löytynyt tunnisteella %1").arg(id));
    return false;
}

// Product numbers are text, so they are matched like names: an exact number wins, and otherwise a
// single partial match is used.
bool CommandLineInterface::findProductByNumber(const QString &number, Product *product)
{
    if (!fetchProducts())
        return false;
    const QString lowered = number.toLower();
    TextMatch<Product> match;
    for (int i = 0; i < m_registry->productCount(); ++i) {
        const Product *candidate = m_registry->product(i);
        if (candidate->number == number)
            match.addExact(candidate);
        else if (containsIgnoringCase(candidate->number, lowered))
            match.addPartial(candidate);
    }
    if (const Product *found = match.result()) {
        found->copy(product);
        return true;
    }
    fail(ExitCodeInvalidValue,
         (match.isAmbiguous() ? QStringLiteral("Numerolla %1 löytyi useita tuotteita")
                              : QStringLiteral("Tuotetta ei löytynyt numerolla %1"))
             .arg(number));
    return false;
}

bool CommandLineInterface::findProductByName(const QString &name, Product *product)
{
    if (!fetchProducts())
        return false;
    const QString lowered = name.toLower();
    TextMatch<Product> match;
    for (int i = 0; i < m_registry->productCount(); ++i) {
        const Product *candidate = m_registry->product(i);
        if (candidate->name == name)
            match.addExact(candidate);
        else if (containsIgnoringCase(candidate->name, lowered))
            match.addPartial(candidate);
    }
    if (const Product *found = match.result()) {
        found->copy(product);
        return true;
    }
    fail(ExitCodeInvalidValue,
         (match.isAmbiguous() ? QStringLiteral("Nimellä %1 löytyi useita tuotteita")
                              : QStringLiteral("Tuotetta ei löytynyt nimellä %1"))
             .arg(name));
    return false;
}

// Tells a query that could not run, reported as a database failure with the query's own error,
// apart from a query that ran but found nothing. Always returns false.
bool CommandLineInterface::invoiceNotFound(bool fetched, const QString &message)
{
    if (!fetched)
        fail(ExitCodeDatabaseFailure, m_query->lastError());
    else
        fail(ExitCodeInvalidValue, message);
    return false;
}

bool CommandLineInterface::findInvoiceById(int id, Invoice *invoice)
{
    // A negative id would set no condition and find every invoice.
    if (id < 0)
        return invoiceNotFound(true, QStringLiteral("Laskua ei löytynyt tunnisteella %1").arg(id));
    InvoiceCriteria criteria;
    criteria.id = id;
    // Only the first row is read, and it must exist; an empty result counts as not found.
    const bool fetched = m_query->fetchInvoiceDetails(&criteria);
    if (!fetched || !m_query->next())
        return invoiceNotFound(fetched, QStringLiteral("Laskua ei löytynyt tunnisteella %1").arg(id));
    m_query->invoiceDetails(invoice);
    return true;
}

bool CommandLineInterface::findInvoiceByNumber(int number, Invoice *invoice)
{
    // Negative numbers are refused here for the same reason as negative ids above.
    if (number < 0)
        return invoiceNotFound(true, QStringLiteral("Laskua ei löytynyt numerolla %1").arg(number));
    InvoiceCriteria criteria;
    criteria.number = number;
    const bool fetched = m_query->fetchInvoiceDetails(&criteria);
    if (!fetched || !m_query->next())
        return invoiceNotFound(fetched, QStringLiteral("Laskua ei löytynyt numerolla %1").arg(number));
    m_query->invoiceDetails(invoice);
    return true;
}

bool CommandLineInterface::findInvoiceItemById(int id, InvoiceItem *item)
{
    // The query must run and return a row; otherwise the item is reported as not found, or the
    // database error is reported.
    const bool fetched = m_query->fetchInvoiceItem(id);
    if (!fetched || !m_query->next())
        return invoiceNotFound(fetched, QStringLiteral("Laskuriviä ei löytynyt tunnisteella %1").arg(id));
    m_query->invoiceItem(item);
    return true;
}

bool CommandLineInterface::findPaymentById(int id, Payment *payment)
{
    const bool fetched = m_query->fetchPayment(id);
    if (!fetched || !m_query->next())
        return invoiceNotFound(fetched,
                               QStringLiteral("Maksusuoritusta ei löytynyt tunnisteella %1").arg(id));
    m_query->payment(payment);
    return true;
}

// Returns 0 for a key it does not handle, which leaves other keys to the caller. It returns 1 when
// the criterion was set and -1 after a failure has already been recorded through fail().
int CommandLineInterface::parseInvoiceCriteriaParam(const QString &key, const QString &value,
                                                    InvoiceCriteria *criteria)
{
    bool ok = true;
    const auto parseKey = [&](int &result) { return parseSearchKeyValue(key, value, result); };
    if (key == QLatin1String("findByInvoiceId")) {
        ok = parseKey(criteria->id);
    } else if (key == QLatin1String("findByNumber")) {
        ok = parseKey(criteria->number);
    } else if (key == QLatin1String("findByNumberRange")) {
        ok = parseIntRangeValue(key, value, criteria->numberFrom, criteria->numberTo);
    } else if (key == QLatin1String("findByDate")) {
        ok = parseDateValue(key, value, criteria->dateFrom);
        criteria->dateTo = criteria->dateFrom;
    } else if (key == QLatin1String("findByDateRange")) {
        ok = parseDateRangeValue(key, value, criteria->dateFrom, criteria->dateTo);
    } else if (key == QLatin1String("findByDueDate")) {
        ok = parseDateValue(key, value, criteria->dueDateFrom);
        criteria->dueDateTo = criteria->dueDateFrom;
    } else if (key == QLatin1String("findByDueDateRange")) {
        ok = parseDateRangeValue(key, value, criteria->dueDateFrom, criteria->dueDateTo);
    } else if (key == QLatin1String("findByDeliveryDate")) {
        ok = parseDateValue(key, value, criteria->deliveryDateFrom);
        criteria->deliveryDateTo = criteria->deliveryDateFrom;
    } else if (key == QLatin1String("findByDeliveryDateRange")) {
        ok = parseDateRangeValue(key, value, criteria->deliveryDateFrom, criteria->deliveryDateTo);
    } else if (key == QLatin1String("findByCustomerId")) {
        ok = parseKey(criteria->customerId);
    } else if (key == QLatin1String("findByCustomerNumber")) {
        // The number is resolved to the customer's id through the cached customer list. A number
        // that no customer has fails with a not-found message.
        int number = 0;
        Customer customer;
        ok = parseIntValue(key, value, number) && findCustomerByNumber(number, &customer);
        if (ok)
            criteria->customerId = customer.id;
    } else if (key == QLatin1String("findByCustomerName")) {
        Customer customer;
        ok = findCustomerByName(value, &customer);
        if (ok)
            criteria->customerId = customer.id;
    } else if (key == QLatin1String("findByType")) {
        // The value is stored as given, with no check on which bits are set.
        ok = parseIntValue(key, value, criteria->typeMask);
    } else {
        return 0;
    }
    return ok ? 1 : -1;
}

// Uses the same 0, 1 and -1 return convention as parseInvoiceCriteriaParam().
int CommandLineInterface::parsePaymentCriteriaParam(const QString &key, const QString &value,
                                                    PaymentCriteria *criteria)
{
    bool ok = true;
    if (key == QLatin1String("findByPaymentDateRange")) {
        ok = parseDateRangeValue(key, value, criteria->dateFrom, criteria->dateTo);
    } else if (key == QLatin1String("findByBankAccountId")) {
        ok = parseSearchKeyValue(key, value, criteria->bankAccountId);
    } else if (key == QLatin1String("findByBankAccountName")) {
        BankAccount bankAccount;
        ok = findBankAccountByName(value, &bankAccount);
        if (ok)
            criteria->bankAccountId = bankAccount.id;
    } else {
        return 0;
    }
    return ok ? 1 : -1;
}
