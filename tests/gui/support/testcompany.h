#ifndef NORVELA_TESTCOMPANY_H
#define NORVELA_TESTCOMPANY_H

#include <QDate>
#include <QString>
#include <QTemporaryDir>

class MainModel;
class Query;
class QSettings;
class Registry;

// A settings file of its own in a fresh temporary folder, with one company
// entry (number 1, "Testi Oy") for an SQLite file in that folder or for a
// database of its own on the PostgreSQL test server, which is dropped again
// at the end. Nothing touches the real per-user settings file.
class TestCompany
{
public:
    // "sqlite" or "postgresql", as the tests' backend column says.
    explicit TestCompany(const QString &backend);
    ~TestCompany();

    bool isPostgreSQL() const;
    QString folder() const;
    QString settingsFileName() const;
    QString sqliteFileName() const;
    QString databaseName() const;

    // Loads this company's settings into the registry, writes the entry and
    // opens the database through a main model (creating it), then fetches
    // its data. False with the reason as a warning.
    bool open(Registry *registry, MainModel *model) const;

    // Runs one statement on the company database through a connection of
    // its own, as another program would; false (with a warning) on failure.
    bool runStatement(const QString &sql) const;
    // Adds and opens a connection of that name to the company database, in
    // the calling thread; false (with a warning) when it does not open. The
    // caller removes it.
    bool openConnection(const QString &connectionName) const;

    // Writes the company entry into the registry's settings file.
    void writeEntry(QSettings *settings, int number = 1, const QString &name = QStringLiteral("Testi Oy")) const;
    // Another company of that number and name, after the entries of the
    // company list, with an SQLite file named after it in this folder.
    void listCompany(QSettings *settings, int number, const QString &name) const;
    // The company of that name in the company list opened as the main
    // window opens it: the registry gets its number and its entry as the
    // file holds them (the database open stays as it is). False when the
    // list has no company of that name.
    static bool openListed(Registry *registry, const QString &name);

    // Stores a customer and an invoice (texts set, as the database wants
    // them) and returns the invoice id, -1 on failure.
    static int addCustomer(Query *query, const QString &name);
    static int addBankAccount(Query *query, const QString &shortName);
    static int addPayment(Query *query, int invoiceId, const QDate &date, int amount, int bankAccountId = -1);
    static int addInvoice(Query *query, int number, int customerId, const QDate &date, const QDate &dueDate,
                          int totalAmount, int balance, int type = 0);
    // Stores a row of the invoice without a text: the quantity (1/10000)
    // in hours at the unit price with VAT (1/10000) and the VAT rate
    // (1/100 %). Its id, -1 on failure.
    static int addInvoiceItem(Query *query, int invoiceId, const QString &productNumber, const QString &productName,
                              long long quantity, long long amount, int vatRate, int rowNumber = 0);

private:
    QString m_backend;
    QTemporaryDir m_folder;
    QString m_databaseName;
};

#endif
