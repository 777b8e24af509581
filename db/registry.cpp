/*
 * Keeps one program run's shared state: the settings file object, the database pointer and its
 * company-list entry, a pair of settings records (as used and as last stored), and caches of
 * customers, products, bank accounts and print-script summaries. loadSettings() must run before
 * setupLogging() and appSettings(), since both rely on the settings object and the new-file flag
 * it sets. Each fetch method refills one cache from a Query. The copy methods either hand out
 * copies or take ownership of records the caller built. The by-id hashes point into the owning
 * vectors, so each delete method clears a hash together with its vectors.
 */
#include "registry.h"

#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/filelogger.h"
#include "core/loggingcategories.h"
#include "core/printscript.h"
#include "core/product.h"
#include "core/settings.h"
#include "core/settingsmerge.h"
#include "db/database.h"
#include "db/databasepasswordstore.h"
#include "db/query.h"
#include "db/settingsfilewrite.h"
#include "db/settingssave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QTextCodec>
#include <QTemporaryDir>


namespace {

const char loggingGroup[] = "logging";
const char fileNameKey[] = "filename";
const char enabledKey[] = "enabled";
const char debugEnabledKey[] = "debugEnabled";
const char defaultLogFileName[] = "Norvela.log";
// A log file name of "-" is kept as given by setupLogging() and never turned into a path beside
// the settings file.
const char standardErrorName[] = "-";

// name is translation source text, translated through tr() when listed; resourceName is returned
// untranslated by builtInPrintScriptFilenames().
struct BuiltInPrintScript
{
    const char *name;
    const char *resourceName;
};

// The position of an entry fixes its id: entry i gets -1 - i, so reordering entries changes the
// ids handed out.
const BuiltInPrintScript builtInPrintScripts[] = {
    {QT_TRANSLATE_NOOP("Registry", "Oletuslaskupohja"), "invoice"},
};

// Each entry has the form "code - name" that parseLanguageCode() splits. The texts are marked for
// the "Registry" translation context and translated in availableLanguages().
const char *const languages[] = {
    QT_TRANSLATE_NOOP("Registry", "en - englanti"),
    QT_TRANSLATE_NOOP("Registry", "sv - ruotsi"),
    QT_TRANSLATE_NOOP("Registry", "fi - suomi"),
};

// Whether the settings file may be read as UTF-8. What this program wrote
// without a codec is ASCII, with other characters as "\x" escapes, and reads
// the same either way; a missing file is written from now on in UTF-8. Only
// a file typed by hand in Latin-1 (not valid UTF-8) keeps being read as
// Latin-1, as before.
bool readsAsUtf8(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be opened counts as UTF-8 too, so the codec is set whenever nothing
    // contradicts it.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray content = file.readAll();
    QTextCodec::ConverterState state;
    // A Latin-1 byte above 0x7F inside the text makes invalidChars nonzero. One at the very end
    // can instead leave an unfinished sequence, which is counted in remainingChars, so both counts
    // are checked.
    QTextCodec::codecForName("UTF-8")->toUnicode(content.constData(), content.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// found is set on every path. A negative id is reported as not found even if the hash holds it.
template<typename Record>
Record *findById(const QHash<int, Record *> &records, int id, bool &found)
{
    const auto it = records.constFind(id);
    found = id >= 0 && it != records.constEnd();
    return found ? it.value() : nullptr;
}

// Empties *given and makes cache the owner of every record, so the caller must not delete them
// afterwards. When two records share an id, the hash keeps the later one, while cache keeps both.
template<typename Record>
void takeOver(QList<Record *> *given, std::vector<std::unique_ptr<Record>> &cache,
              QHash<int, Record *> &byId)
{
    while (!given->isEmpty()) {
        Record *record = given->takeFirst();
        cache.emplace_back(record);
        byId.insert(record->id, record);
    }
}

// Uses the same format, scope, organisation and application as the QSettings that loadSettings()
// opens without a file name, so the two paths agree.
QString userSettingsFileName()
{
    // Only asked for its name: a settings object that changes nothing
    // writes nothing.
    const QSettings probe(QSettings::IniFormat, QSettings::UserScope, QStringLiteral(NORVELA_APPLICATION_NAME),
                          QStringLiteral(NORVELA_APPLICATION_NAME));
    return probe.fileName();
}

} // namespace

// Both records start empty and equal, so hasSettingsChanges() is false until something changes
// settings(). m_appSettings stays null until loadSettings().
Registry::Registry(QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<Settings>())
    , m_storedSettings(std::make_unique<Settings>())
{
}

// Defined here, where the record types are complete.
Registry::~Registry()
{
    // Before the folder of substitute settings goes.
    delete m_appSettings;
}

void Registry::loadSettings(const QString &fileName)
{
    // The old settings object is deleted before the substitute folder is reset, because it may
    // point at a file inside that folder.
    delete m_appSettings;
    m_appSettings = nullptr;
    m_substituteSettingsFolder.reset();
    // An empty fileName selects the per-user file, both for the problem check and for the
    // QSettings opened below.
    const QString settingsFileName = fileName.isEmpty() ? userSettingsFileName() : fileName;
    m_settingsError = SettingsFileWrite::fileProblem(settingsFileName);
    // Only a usable file that does not exist yet counts as new; setupLogging() writes logging
    // defaults only in that case.
    m_newSettingsFile = m_settingsError.isEmpty() && !QFileInfo::exists(settingsFileName);
    // The substitute path returns early, so the codec check, folder creation and password move
    // apply only to a real file. The temporary folder, with its file, goes away when it is reset
    // or the registry is destroyed.
    if (!m_settingsError.isEmpty()) {
        // Settings of this run only: nothing reaches the refused file.
        m_substituteSettingsFolder = std::make_unique<QTemporaryDir>();
        m_appSettings = new QSettings(m_substituteSettingsFolder->filePath(QStringLiteral("norvela.ini")),
                                      QSettings::IniFormat, this);
        return;
    }
    if (!fileName.isEmpty()) {
        m_appSettings = new QSettings(fileName, QSettings::IniFormat, this);
    } else {
        m_appSettings = new QSettings(QSettings::IniFormat, QSettings::UserScope,
                                      QStringLiteral(NORVELA_APPLICATION_NAME),
                                      QStringLiteral(NORVELA_APPLICATION_NAME), this);
    }

    if (readsAsUtf8(m_appSettings->fileName()))
        m_appSettings->setIniCodec("UTF-8");

    // The folder is made before the password store runs, because that store works beside the
    // settings file.
    const QDir folder = QFileInfo(m_appSettings->fileName()).absoluteDir();
    if (!folder.exists())
        QDir().mkdir(folder.absolutePath());

    DatabasePasswordStore passwords(m_appSettings);
    // A failed move is only logged; loading still succeeds, and the passwords stay where they
    // were.
    if (!passwords.movePlainPasswords())
        qCWarning(logUi).noquote() << passwords.lastError();
}

// Needs loadSettings() first: m_appSettings and m_newSettingsFile are read here.
void Registry::setupLogging()
{
    installFileLogger();

    // An existing file is not rewritten for defaults that it simply leaves
    // out: starting a program changes nothing in it.
    const bool writeDefaults = m_newSettingsFile;
    // Both objects enter and leave the group together, so the defaults land under "logging"
    // exactly where they are read.
    SettingsFileWrite defaults(m_appSettings);
    m_appSettings->beginGroup(QLatin1String(loggingGroup));
    defaults.beginGroup(QLatin1String(loggingGroup));
    // A missing key and an empty value both fall back to the default file name.
    QString fileName = m_appSettings->value(QLatin1String(fileNameKey)).toString();
    if (fileName.isEmpty()) {
        fileName = QLatin1String(defaultLogFileName);
        if (writeDefaults)
            defaults.setValue(QLatin1String(fileNameKey), fileName);
    }
    bool enabled = true;
    // contains() tells a missing key from one set to false: only a missing key gets a default
    // written.
    if (m_appSettings->contains(QLatin1String(enabledKey)))
        enabled = m_appSettings->value(QLatin1String(enabledKey), true).toBool();
    else if (writeDefaults)
        defaults.setValue(QLatin1String(enabledKey), true);
    bool debugEnabled = false;
    if (m_appSettings->contains(QLatin1String(debugEnabledKey)))
        debugEnabled = m_appSettings->value(QLatin1String(debugEnabledKey), false).toBool();
    else if (writeDefaults)
        defaults.setValue(QLatin1String(debugEnabledKey), false);
    m_appSettings->endGroup();
    defaults.endGroup();
    // The log goes on where the file says, whether or not they were written.
    defaults.write();

    // A relative name is resolved against the settings file's folder. For example, "Norvela.log"
    // beside "/a/b/norvela.ini" becomes "/a/b/Norvela.log". With substitute settings, that folder
    // is the temporary one.
    if (fileName != QLatin1String(standardErrorName) && QFileInfo(fileName).isRelative())
        fileName = QFileInfo(m_appSettings->fileName()).absoluteDir().filePath(fileName);

    FileLogger *logger = FileLogger::getInstance();
    logger->setOutputFileName(fileName);
    logger->setEnabled(enabled);
    logger->setDebugEnabled(debugEnabled);

    qCDebug(logUi).noquote() << QStringLiteral("%1 %2").arg(QStringLiteral(NORVELA_APPLICATION_NAME),
                                                             QStringLiteral(NORVELA_VERSION));
    // Logged after the logger is configured, so the settings problem reaches the log file too.
    if (!m_settingsError.isEmpty())
        qCWarning(logUi).noquote() << m_settingsError;
}

QString Registry::settingsError() const
{
    return m_settingsError;
}

QSettings *Registry::appSettings() const
{
    return m_appSettings;
}

Database *Registry::database() const
{
    return m_database;
}

void Registry::setDatabase(Database *database)
{
    m_database = database;
}

int Registry::databaseNumber() const
{
    return m_databaseNumber;
}

QVariantMap Registry::databaseEntry() const
{
    return m_databaseEntry;
}

void Registry::setDatabaseEntry(const QVariantMap &entry)
{
    m_databaseEntry = entry;
}

void Registry::setDatabaseNumber(int number)
{
    m_databaseNumber = number;
}

bool Registry::isConnected() const
{
    return m_connected;
}

// Setting true fetches nothing; the caches stay empty until their fetch methods run.
void Registry::setConnected(bool connected)
{
    m_connected = connected;
    if (!connected) {
        deleteCustomers();
        deleteProducts();
        deleteBankAccounts();
        deletePrintScripts();
    }
}

Settings *Registry::settings() const
{
    return m_settings.get();
}

const Settings *Registry::storedSettings() const
{
    return m_storedSettings.get();
}

bool Registry::hasSettingsChanges() const
{
    return !SettingsMerge::same(*m_settings, *m_storedSettings);
}

// On a query failure both records are left untouched. On success, any unsaved changes in
// settings() are replaced by what was read.
bool Registry::fetchSettings(Query *query)
{
    if (!readStoredSettings(query, m_settings.get()))
        return false;
    *m_storedSettings = *m_settings;
    return true;
}

// A query with no row still succeeds and leaves *stored cleared.
bool Registry::readStoredSettings(Query *query, Settings *stored)
{
    if (!query->fetchSettings())
        return false;
    if (query->next())
        query->settings(stored);
    else
        stored->clear();
    return true;
}

// merge() receives the previous stored record, which the following line overwrites, so these two
// statements cannot swap places.
void Registry::takeStoredSettings(const Settings &stored)
{
    *m_settings = SettingsMerge::merge(*m_storedSettings, *m_settings, stored);
    *m_storedSettings = stored;
}

// With no change it returns true at once: it neither touches the database nor writes *error.
// Otherwise m_database and error must be non-null.
bool Registry::storeSettings(QString *error)
{
    if (!hasSettingsChanges())
        return true;
    Database *database = m_database;
    const std::unique_ptr<Query> query(database->query());
    if (!database->transaction()) {
        *error = database->lastError();
        return false;
    }
    // SettingsSave is a friend and may call takeWrittenSettings() or takeStoredSettings() while
    // writing or committing.
    SettingsSave save(this);
    if (!save.write(query.get())) {
        *error = query->lastError();
        database->rollback();
        return false;
    }
    // A commit failure is rolled back as well, with the database's own error text.
    if (!save.commit(database)) {
        *error = database->lastError();
        database->rollback();
        return false;
    }
    return true;
}

void Registry::takeWrittenSettings(const Settings &written)
{
    *m_settings = written;
    *m_storedSettings = written;
}

// The count covers active customers only; deleted ones are reachable only through customerById().
int Registry::customerCount() const
{
    return int(m_customers.size());
}

Customer *Registry::customer(int index) const
{
    // index is not range-checked: it must lie in 0 .. customerCount() - 1.
    return m_customers[size_t(index)].get();
}

// Finds deleted customers too, because m_customersById holds both lists.
Customer *Registry::customerById(int id, bool &found) const
{
    return findById(m_customersById, id, found);
}

// A linear search of active customers only; the first match wins if numbers repeat.
Customer *Registry::customerByNumber(int number, bool &found) const
{
    for (const auto &customer : m_customers) {
        if (customer->number == number) {
            found = true;
            return customer.get();
        }
    }
    found = false;
    return nullptr;
}

// When the fetch query fails, the cached customers stay as they were and no signal is sent.
bool Registry::fetchCustomers(Query *query)
{
    if (!query->fetchCustomers())
        return false;
    deleteCustomers();
    // Post codes, towns, countries and payment terms repeat from customer to
    // customer: the customers share one copy of each text, which takes a
    // third off the memory of a large customer register. The pool stops
    // growing at a size no such column reaches, in case one holds texts of
    // its own for every customer.
    constexpr int sharedTextLimit = 8192;
    QSet<QString> sharedTexts;
    // Assigning the pooled string makes the customer's text share it, as QString is implicitly
    // shared. For example, a thousand customers in one town hold one copy of that town's name.
    const auto share = [&sharedTexts](QString &text) {
        if (text.isEmpty())
            return;
        const auto found = sharedTexts.constFind(text);
        if (found != sharedTexts.constEnd())
            text = *found;
        else if (sharedTexts.size() < sharedTextLimit)
            sharedTexts.insert(text);
    };
    while (query->next()) {
        auto customer = std::make_unique<Customer>();
        query->customer(customer.get());
        for (QString *text : {&customer->postCode, &customer->townName, &customer->country, &customer->paymentTerms})
            share(*text);
        // Every customer goes into the id hash before it is sorted into the active or deleted
        // list.
        m_customersById.insert(customer->id, customer.get());
        if (customer->deleted)
            m_deletedCustomers.push_back(std::move(customer));
        else
            m_customers.push_back(std::move(customer));
    }
    emit customersFetched();
    return true;
}

// Appends deep copies without clearing the lists; the caller owns the copies.
void Registry::copyCustomersTo(QList<Customer *> *customers, QList<Customer *> *deletedCustomers)
{
    for (const auto &customer : m_customers) {
        auto *copy = new Customer;
        customer->copy(copy);
        customers->append(copy);
    }
    for (const auto &customer : m_deletedCustomers) {
        auto *copy = new Customer;
        customer->copy(copy);
        deletedCustomers->append(copy);
    }
}

// Ownership of every pointer passes to the registry, and both lists come back empty.
void Registry::copyCustomersFrom(QList<Customer *> *customers, QList<Customer *> *deletedCustomers)
{
    deleteCustomers();
    takeOver(customers, m_customers, m_customersById);
    takeOver(deletedCustomers, m_deletedCustomers, m_customersById);
    emit customersFetched();
}

int Registry::productCount() const
{
    return int(m_products.size());
}

Product *Registry::product(int index) const
{
    return m_products[size_t(index)].get();
}

// Products have no id hash; the lookup is a linear search through productIndexById().
Product *Registry::productById(int id, bool &found) const
{
    const int index = productIndexById(id);
    found = index >= 0;
    return found ? m_products[size_t(index)].get() : nullptr;
}

Product *Registry::productByNumber(const QString &number, bool &found) const
{
    for (const auto &product : m_products) {
        if (product->number == number) {
            found = true;
            return product.get();
        }
    }
    found = false;
    return nullptr;
}

// Negative ids never match; -1 means not found.
int Registry::productIndexById(int id) const
{
    if (id < 0)
        return -1;
    for (size_t i = 0; i < m_products.size(); ++i) {
        if (m_products[i]->id == id)
            return int(i);
    }
    return -1;
}

// The begin signal is sent only after the query succeeded, and just before the cache is cleared.
// This keeps listeners' resets bracketed around the change; a failed query sends neither signal.
bool Registry::fetchProducts(Query *query)
{
    if (!query->fetchProducts())
        return false;
    emit beginUpdateProducts();
    deleteProducts();
    while (query->next()) {
        auto product = std::make_unique<Product>();
        query->product(product.get());
        m_products.push_back(std::move(product));
    }
    emit endUpdateProducts();
    return true;
}

// Takes ownership of every product and leaves the caller's list empty.
void Registry::copyProducts(QList<Product *> &products)
{
    emit beginUpdateProducts();
    deleteProducts();
    while (!products.isEmpty())
        m_products.emplace_back(products.takeFirst());
    emit endUpdateProducts();
}

int Registry::bankAccountCount() const
{
    return int(m_bankAccounts.size());
}

BankAccount *Registry::bankAccount(int index) const
{
    return m_bankAccounts[size_t(index)].get();
}

BankAccount *Registry::bankAccountById(int id, bool &found) const
{
    return findById(m_bankAccountsById, id, found);
}

// Searches active accounts only; a deleted account gives -1 even though bankAccountById() finds
// it.
int Registry::bankAccountIndexById(int id) const
{
    for (size_t i = 0; i < m_bankAccounts.size(); ++i) {
        if (m_bankAccounts[i]->id == id)
            return int(i);
    }
    return -1;
}

// Like fetchCustomers(), but without text sharing; nothing changes when the query fails.
bool Registry::fetchBankAccounts(Query *query)
{
    if (!query->fetchBankAccounts())
        return false;
    deleteBankAccounts();
    while (query->next()) {
        auto bankAccount = std::make_unique<BankAccount>();
        query->bankAccount(bankAccount.get());
        m_bankAccountsById.insert(bankAccount->id, bankAccount.get());
        if (bankAccount->deleted)
            m_deletedBankAccounts.push_back(std::move(bankAccount));
        else
            m_bankAccounts.push_back(std::move(bankAccount));
    }
    emit bankAccountsFetched();
    return true;
}

void Registry::copyBankAccountsTo(QList<BankAccount *> *bankAccounts, QList<BankAccount *> *deletedBankAccounts)
{
    for (const auto &bankAccount : m_bankAccounts) {
        auto *copy = new BankAccount;
        bankAccount->copy(copy);
        bankAccounts->append(copy);
    }
    for (const auto &bankAccount : m_deletedBankAccounts) {
        auto *copy = new BankAccount;
        bankAccount->copy(copy);
        deletedBankAccounts->append(copy);
    }
}

// The active list is taken first, so a deleted account with the same id as an active one wins in
// the id hash.
void Registry::copyBankAccountsFrom(QList<BankAccount *> *bankAccounts, QList<BankAccount *> *deletedBankAccounts)
{
    deleteBankAccounts();
    takeOver(bankAccounts, m_bankAccounts, m_bankAccountsById);
    takeOver(deletedBankAccounts, m_deletedBankAccounts, m_bankAccountsById);
    emit bankAccountsFetched();
}

int Registry::printScriptCount() const
{
    return int(m_printScripts.size());
}

PrintScript *Registry::printScript(int index) const
{
    return m_printScripts[size_t(index)].get();
}

int Registry::printScriptIndexById(int id) const
{
    for (size_t i = 0; i < m_printScripts.size(); ++i) {
        if (m_printScripts[i]->id == id)
            return int(i);
    }
    return -1;
}

int Registry::printScriptIndexByName(const QString &name) const
{
    for (size_t i = 0; i < m_printScripts.size(); ++i) {
        if (m_printScripts[i]->name == name)
            return int(i);
    }
    return -1;
}

int Registry::printScriptIndexByType(const QString &type) const
{
    for (size_t i = 0; i < m_printScripts.size(); ++i) {
        if (m_printScripts[i]->type == type)
            return int(i);
    }
    return -1;
}

// Only summaries are cached, and no signal is sent; a failed query leaves the cache as it was.
bool Registry::fetchPrintScripts(Query *query)
{
    if (!query->fetchPrintScriptSummaries())
        return false;
    deletePrintScripts();
    while (query->next()) {
        auto printScript = std::make_unique<PrintScript>();
        printScript->sourceCode = QString();
        query->printScriptSummary(printScript.get());
        m_printScripts.push_back(std::move(printScript));
    }
    return true;
}

// Entries that are skipped are destroyed by their unique_ptr, so every pointer in the list is
// consumed either way.
void Registry::copyPrintScripts(QList<PrintScript *> *printScripts)
{
    deletePrintScripts();
    while (!printScripts->isEmpty()) {
        std::unique_ptr<PrintScript> printScript(printScripts->takeFirst());
        // Built-in entries and unsaved scripts have negative ids and are no
        // summaries of stored scripts.
        if (printScript->id < 0)
            continue;
        // The source text is dropped, so the cache holds summaries just as fetchPrintScripts()
        // leaves it.
        printScript->sourceCode = QString();
        m_printScripts.push_back(std::move(printScript));
    }
}

QStringList Registry::builtInPrintScriptNames() const
{
    QStringList names;
    for (const BuiltInPrintScript &script : builtInPrintScripts)
        names.append(tr(script.name));
    return names;
}

QStringList Registry::builtInPrintScriptFilenames() const
{
    QStringList names;
    for (const BuiltInPrintScript &script : builtInPrintScripts)
        names.append(QLatin1String(script.resourceName));
    return names;
}

// The ids follow the table order: with a single built-in script the list is [-1], and two would
// give [-1, -2].
QList<int> Registry::builtInPrintScriptIds() const
{
    QList<int> ids;
    const int count = int(sizeof(builtInPrintScripts) / sizeof(builtInPrintScripts[0]));
    for (int i = 0; i < count; ++i)
        ids.append(-1 - i);
    return ids;
}

QStringList Registry::availableLanguages() const
{
    QStringList entries;
    for (const char *language : languages)
        entries.append(tr(language));
    return entries;
}

// "fi - suomi" has its dash at index 3; left(3) is "fi ", trimmed to "fi". A text without a dash
// is returned untrimmed.
QString Registry::parseLanguageCode(const QString &language) const
{
    const int dash = language.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return language;
    return language.left(dash).trimmed();
}

// Clearing the vectors destroys the records, so the hash of pointers into them is emptied with
// them; no signal is sent.
void Registry::deleteCustomers()
{
    m_customersById.clear();
    m_customers.clear();
    m_deletedCustomers.clear();
}

void Registry::deleteProducts()
{
    m_products.clear();
}

void Registry::deleteBankAccounts()
{
    m_bankAccountsById.clear();
    m_bankAccounts.clear();
    m_deletedBankAccounts.clear();
}

void Registry::deletePrintScripts()
{
    m_printScripts.clear();
}
