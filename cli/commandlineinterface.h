#ifndef NORVELA_COMMANDLINEINTERFACE_H
#define NORVELA_COMMANDLINEINTERFACE_H

#include "cli/commandresponse.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>

class BankAccount;
class Customer;
class Database;
class ExportCommands;
class Invoice;
class InvoiceCommands;
class InvoiceCriteria;
class InvoiceItem;
class MasterDataCommands;
class Payment;
class PaymentCriteria;
class Product;
class Query;
class QDate;
class Registry;

// The controller of norvela-cli: runs the commands of the command line or of
// standard input against one company database at a time, answers each command
// line on standard output and keeps the exit code. The command handlers live
// in MasterDataCommands, InvoiceCommands and ExportCommands; they share the
// database, the parameter and value parsing, the cached master data and the
// lookups offered here.
class CommandLineInterface : public QObject
{
    Q_OBJECT

public:
    enum SaveCommandMode { SaveCommandModeAdd = 0, SaveCommandModeEdit = 1 };
    enum FindCommandMode { FindCommandModeFind = 0, FindCommandModeRemove = 1 };
    enum ExitCode {
        ExitCodeSuccess = 0,
        ExitCodeInvalidCommandLine = 1,
        ExitCodeDatabaseFailure = 2,
        ExitCodeInvalidValue = 3
    };

    using Parameter = QPair<QString, QString>;
    using ParameterList = QList<Parameter>;

    explicit CommandLineInterface(QObject *parent = nullptr);
    ~CommandLineInterface() override;

    void parseArguments(QStringList &arguments);
    void readCommandsFromStdin();

    bool openDatabase(int number, bool keepOpen);
    void closeDatabase();
    void parseDatabaseCommand(QStringList &arguments);
    QString parseConfigCommand(QStringList &arguments);

    void printUsage();
    void printVersion();
    void printDebugMessage(const QString &text);
    void printErrorMessage(const QString &text);

    Registry *registry() const { return m_registry; }
    Database *database() const { return m_database; }
    Query *query() const { return m_query; }
    CommandResponse &response() { return m_response; }

    int exitCode() const { return m_exitCode; }
    QString errorMessage() const { return m_errorMessage; }
    QString commandName() const { return m_commandName; }
    bool isVerbose() const { return m_verbose; }
    // Ends the running command: the command loop answers with the message.
    void fail(ExitCode exitCode, const QString &message);
    // Ends the running command with a failure that its own response has
    // already reported in detail: the line stops with the exit code, and no
    // ERROR response follows.
    void failAnswered(ExitCode exitCode, const QString &message);

    ParameterList parseParameters(QStringList &arguments);
    bool parseIntValue(const QString &key, const QString &value, int &result);
    // An id or number to search by: an integer of at least 0.
    bool parseSearchKeyValue(const QString &key, const QString &value, int &result);
    // An integer, or "@" for the id of the record of that kind saved last.
    bool parseIdValue(const QString &key, const QString &value, int lastSavedId, int &result);
    bool parseIntRangeValue(const QString &key, const QString &value, int &from, int &to);
    bool parseDateValue(const QString &key, const QString &value, QDate &result);
    bool parseDateRangeValue(const QString &key, const QString &value, QDate &from, QDate &to);
    bool parseDecimalNumberValue(const QString &key, const QString &value, int fractionDigits,
                                 int &result);
    bool parseDecimalNumberValue(const QString &key, const QString &value, int fractionDigits,
                                 long long &result);
    bool parseReferenceNumber(const QString &key, const QString &value, QString &result);

    bool fetchBankAccounts();
    bool fetchCustomers();
    bool fetchProducts();
    bool fetchSettings();
    bool fetchPrintScripts();
    // After a save or removal, so that the next lookup reloads the list.
    void clearFetchedBankAccounts() { m_fetchedBankAccounts = false; }
    void clearFetchedCustomers() { m_fetchedCustomers = false; }
    void clearFetchedProducts() { m_fetchedProducts = false; }

    bool findBankAccountById(int id, BankAccount *bankAccount);
    bool findBankAccountByName(const QString &name, BankAccount *bankAccount);
    bool findCustomerById(int id, Customer *customer);
    bool findCustomerByNumber(int number, Customer *customer);
    bool findCustomerByName(const QString &name, Customer *customer);
    bool findInvoiceById(int id, Invoice *invoice);
    bool findInvoiceByNumber(int number, Invoice *invoice);
    bool findInvoiceItemById(int id, InvoiceItem *item);
    bool findPaymentById(int id, Payment *payment);
    bool findProductById(int id, Product *product);
    bool findProductByNumber(const QString &number, Product *product);
    bool findProductByName(const QString &name, Product *product);

    // 1 the key was used, 0 it is no search key of this kind, -1 it failed.
    int parseInvoiceCriteriaParam(const QString &key, const QString &value,
                                  InvoiceCriteria *criteria);
    int parsePaymentCriteriaParam(const QString &key, const QString &value,
                                  PaymentCriteria *criteria);

    int lastBankAccountId() const { return m_lastBankAccountId; }
    int lastCustomerId() const { return m_lastCustomerId; }
    int lastInvoiceId() const { return m_lastInvoiceId; }
    int lastInvoiceItemId() const { return m_lastInvoiceItemId; }
    int lastProductId() const { return m_lastProductId; }
    void setLastBankAccountId(int id) { m_lastBankAccountId = id; }
    void setLastCustomerId(int id) { m_lastCustomerId = id; }
    void setLastInvoiceId(int id) { m_lastInvoiceId = id; }
    void setLastInvoiceItemId(int id) { m_lastInvoiceItemId = id; }
    void setLastProductId(int id) { m_lastProductId = id; }

public slots:
    void start();

private:
    struct Command
    {
        QString option;
        QString alternativeOption;
        // Null for the options that leave the name of the running command as it is.
        QString name;
        std::function<void(QStringList &)> run;
        // Adds, edits or removes records.
        bool writes = false;
        // Begins its transaction itself, when it needs one: where the query
        // writes alone (Query::writesAlone), its statement makes a
        // transaction of its own.
        bool writesAlone = false;
    };

    void setupCommands();
    // Runs a command that writes in one write transaction, which holds the
    // database's write lock from its start: another program's command waits
    // for it instead of reading a number this one is about to take. The
    // response reaches standard output only once the transaction is committed.
    void runWritingCommand(const Command &command, QStringList &arguments);
    // A NUL character cannot be stored as text; no command gets one.
    bool refuseNulCharacters(const QStringList &arguments);
    void writeErrorResponse();
    bool fetchFailed();
    bool invoiceNotFound(bool fetched, const QString &message);

    Registry *m_registry;
    QString m_commandName;
    QString m_errorMessage;
    Database *m_database = nullptr;
    Query *m_query = nullptr;
    QFile m_standardErrorFile;
    QFile m_standardOutputFile;
    QTextStream m_errorStream;
    QTextStream m_outputStream;
    CommandResponse m_response;
    int m_exitCode = ExitCodeSuccess;
    bool m_failureAnswered = false;
    bool m_verbose = false;
    bool m_fetchedBankAccounts = false;
    bool m_fetchedCustomers = false;
    bool m_fetchedProducts = false;
    bool m_fetchedSettings = false;
    bool m_fetchedPrintScripts = false;
    int m_lastBankAccountId = 0;
    int m_lastCustomerId = 0;
    int m_lastInvoiceId = 0;
    int m_lastInvoiceItemId = 0;
    int m_lastProductId = 0;
    std::unique_ptr<MasterDataCommands> m_masterDataCommands;
    std::unique_ptr<InvoiceCommands> m_invoiceCommands;
    std::unique_ptr<ExportCommands> m_exportCommands;
    QList<Command> m_commands;
};

#endif
