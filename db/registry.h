#ifndef NORVELA_REGISTRY_H
#define NORVELA_REGISTRY_H

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

class BankAccount;
class Customer;
class Database;
class PrintScript;
class Product;
class Query;
class QSettings;
class QTemporaryDir;
class Settings;

// The one object per program run through which everything else reaches the
// settings file, the open company database, its settings record and the
// cached customers, products, bank accounts and print-script summaries.
//
// The registry owns the settings file object, the settings record and every
// cached record; accessors hand out pointers to them. It never owns, closes
// or deletes the Database it is given.
class Registry : public QObject
{
    Q_OBJECT

public:
    explicit Registry(QObject *parent = nullptr);
    ~Registry() override;

    // The file given with "-c", else the per-user file of organisation and
    // application "Norvela"; its folder is created when missing (one level).
    // Plain PostgreSQL passwords found in the file are moved to the
    // protected store beside it (DatabasePasswordStore).
    //
    // A settings file is written only over a regular file, atomically, and
    // only when something in it changes. A path that names anything else (a
    // folder, a device) or a file that cannot be read as it was written (an
    // unbalanced quote, a NUL byte, a malformed line) is left untouched: the
    // program then works on empty settings of its own that are never written
    // anywhere, and settingsError() tells why.
    void loadSettings(const QString &fileName);
    // Finnish; empty when the settings file was read.
    QString settingsError() const;
    // Configures the file logger from the group "logging"; the defaults of
    // missing keys are written only into a settings file made by this run.
    void setupLogging();
    QSettings *appSettings() const;

    Database *database() const;
    void setDatabase(Database *database);
    int databaseNumber() const;
    void setDatabaseNumber(int number);
    // The company list's entry of the database opened (keys relative to the
    // entry), which tells it from another entry of the same number; empty
    // when the program does not know it.
    QVariantMap databaseEntry() const;
    void setDatabaseEntry(const QVariantMap &entry);
    bool isConnected() const;
    // false also frees the four caches, without signals; the settings record
    // and the database pointer stay.
    void setConnected(bool connected);

    // The settings record as this program uses it: as read, with the
    // changes it makes before saving them (SettingsSave).
    Settings *settings() const;
    // The record as this program last read or stored it: what another
    // program stored since is not in it, and what settings() holds beyond
    // it is this program's change.
    const Settings *storedSettings() const;
    // Whether settings() holds a change that storedSettings() lacks.
    bool hasSettingsChanges() const;
    // Reads the record into both.
    bool fetchSettings(Query *query);
    // The changes held in settings() stored in a write transaction of its
    // own (SettingsSave); without a change it begins none and writes
    // nothing. False with the failing step's text in *error, rolled back.
    bool storeSettings(QString *error);

    int customerCount() const;
    Customer *customer(int index) const;
    Customer *customerById(int id, bool &found) const;
    Customer *customerByNumber(int number, bool &found) const;
    bool fetchCustomers(Query *query);
    void copyCustomersTo(QList<Customer *> *customers, QList<Customer *> *deletedCustomers);
    void copyCustomersFrom(QList<Customer *> *customers, QList<Customer *> *deletedCustomers);

    int productCount() const;
    Product *product(int index) const;
    Product *productById(int id, bool &found) const;
    Product *productByNumber(const QString &number, bool &found) const;
    int productIndexById(int id) const;
    bool fetchProducts(Query *query);
    void copyProducts(QList<Product *> &products);

    int bankAccountCount() const;
    BankAccount *bankAccount(int index) const;
    BankAccount *bankAccountById(int id, bool &found) const;
    int bankAccountIndexById(int id) const;
    bool fetchBankAccounts(Query *query);
    void copyBankAccountsTo(QList<BankAccount *> *bankAccounts, QList<BankAccount *> *deletedBankAccounts);
    void copyBankAccountsFrom(QList<BankAccount *> *bankAccounts, QList<BankAccount *> *deletedBankAccounts);

    int printScriptCount() const;
    PrintScript *printScript(int index) const;
    int printScriptIndexById(int id) const;
    int printScriptIndexByName(const QString &name) const;
    int printScriptIndexByType(const QString &type) const;
    bool fetchPrintScripts(Query *query);
    void copyPrintScripts(QList<PrintScript *> *printScripts);

    // The compiled-in invoice print scripts: entry i has the id -1 - i.
    QStringList builtInPrintScriptNames() const;
    QStringList builtInPrintScriptFilenames() const;
    QList<int> builtInPrintScriptIds() const;

    // Languages of printed documents, as "fi - suomi".
    QStringList availableLanguages() const;
    // "fi - suomi" gives "fi"; a text without "-" comes back unchanged.
    QString parseLanguageCode(const QString &language) const;

signals:
    void beginUpdateProducts();
    void endUpdateProducts();
    void bankAccountsFetched();
    void customersFetched();

private:
    friend class SettingsSave;

    // The stored record, cleared when there is none.
    static bool readStoredSettings(Query *query, Settings *stored);
    // stored as read now: settings() keeps this program's changes on it.
    void takeStoredSettings(const Settings &stored);
    // A record this program has committed.
    void takeWrittenSettings(const Settings &written);
    void deleteCustomers();
    void deleteProducts();
    void deleteBankAccounts();
    void deletePrintScripts();

    QSettings *m_appSettings = nullptr;
    QString m_settingsError;
    bool m_newSettingsFile = false;
    // Holds the settings used instead of a refused file.
    std::unique_ptr<QTemporaryDir> m_substituteSettingsFolder;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<Settings> m_storedSettings;
    Database *m_database = nullptr;
    int m_databaseNumber = 0;
    QVariantMap m_databaseEntry;
    bool m_connected = false;
    std::vector<std::unique_ptr<Customer>> m_customers;
    std::vector<std::unique_ptr<Customer>> m_deletedCustomers;
    QHash<int, Customer *> m_customersById;
    std::vector<std::unique_ptr<Product>> m_products;
    std::vector<std::unique_ptr<BankAccount>> m_bankAccounts;
    std::vector<std::unique_ptr<BankAccount>> m_deletedBankAccounts;
    QHash<int, BankAccount *> m_bankAccountsById;
    std::vector<std::unique_ptr<PrintScript>> m_printScripts;
};

#endif
