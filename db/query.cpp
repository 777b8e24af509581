/*
 * Reads and writes the bookkeeping records (bank accounts, customers, products, print scripts, the
 * settings row, invoices, invoice rows and payments) through one QSqlQuery handle. Every statement
 * passes through prepareQuery, which reuses a prepared handle kept by its exact text or prepares a
 * new one, and then through execQuery, which drops the kept handle after a failure. Each record
 * type has a fetch that runs a SELECT, a reader that copies the current row's columns into the
 * object after next(), and a save that inserts when the id is negative and updates otherwise. The
 * insert and update share one binder, and the update adds the id as its last value. Text from
 * setErrorText describes the latest statement and wins over the driver's error, because
 * prepareQuery clears it.
 */
#include "query.h"

#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "core/loggingcategories.h"
#include "core/payment.h"
#include "core/printscript.h"
#include "core/product.h"
#include "core/recordlimits.h"
#include "core/settings.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <limits>

namespace {

// Statement texts differ only by the conditions of a search, so a query
// meets few of them; the bound keeps a long-lived query from piling up
// statements (each one lives on a PostgreSQL server until released).
const int maxKeptStatements = 64;

// An empty property map is empty text, which must not bind as NULL.
QString propertyText(const QString &text)
{
    // Only a null string is replaced, so text that is empty but not null passes through unchanged.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

} // namespace

// Keeps the driver and the forward-only and numeric precision settings of the given query, so that
// every statement prepared later is created on the same connection with the same settings. LIKE
// with a backslash ESCAPE clause are the defaults stored in the members.
Query::Query(QSqlQuery &query, QObject *parent)
    : QObject(parent)
    , sqlQuery(query)
    , likeOperator(QStringLiteral("LIKE"))
    , escapeClause(QStringLiteral(" ESCAPE '\\'"))
    , m_driver(const_cast<QSqlDriver *>(query.driver()))
    , m_forwardOnly(query.isForwardOnly())
    , m_precisionPolicy(query.numericalPrecisionPolicy())
{
}

Query::~Query() = default;

// Setting m_driver to null makes every later prepareQuery fail at once. It also keeps this method
// from running a second time, because prepareQuery calls it only while m_driver is still set.
void Query::releaseStatements()
{
    m_statements.clear();
    m_currentStatement.clear();
    // A handle of the null driver: it holds nothing of the closed connection
    // and fails whatever it is asked to do.
    sqlQuery = QSqlQuery(QSqlDatabase().driver()->createResult());
    m_driver = nullptr;
}

// This is never more than maxKeptStatements, because prepareQuery empties the map before it would
// grow past that.
int Query::preparedStatementCount() const
{
    return m_statements.size();
}

// Only the map entry goes. sqlQuery may still share the same handle.
void Query::dropStatement(const QString &statement)
{
    // The current handle keeps it alive until the next statement, so that
    // its error can still be read.
    m_statements.remove(statement);
}

// The own text comes from fitsColumns, missingRecord, execInsert, the numbering methods or a
// closed connection. Without it, the driver's error of the current handle is returned, and an
// empty string is returned when there is neither.
QString Query::lastError() const
{
    if (!m_errorText.isEmpty())
        return m_errorText;
    const QSqlError error = sqlQuery.lastError();
    return error.isValid() ? error.text() : QString();
}

// Returns false for a closed connection or a failed prepare. After a failed prepare, sqlQuery
// holds the failed handle so that lastError can read its error, and that handle is not kept. A
// kept handle is reused as it is, without preparing again.
bool Query::prepareQuery(const QString &statement)
{
    m_errorText.clear();
    qCDebug(logDatabase) << "Tietokantakysely:" << statement;
    // The result of the statement before is let go: an SQLite statement that
    // is not reset would keep its read lock on the file.
    sqlQuery.finish();
    // A driver that has been closed since the last call releases all kept statements once, and
    // later calls find m_driver null.
    if (!m_driver || !m_driver->isOpen()) {
        if (m_driver)
            releaseStatements();
        setErrorText(tr("Tietokantayhteys on suljettu."));
        return false;
    }

    m_currentStatement = statement;
    const auto kept = m_statements.constFind(statement);
    if (kept != m_statements.constEnd()) {
        sqlQuery = kept.value();
        return true;
    }

    QSqlQuery prepared(m_driver->createResult());
    prepared.setForwardOnly(m_forwardOnly);
    prepared.setNumericalPrecisionPolicy(m_precisionPolicy);
    const bool ok = prepared.prepare(statement);
    sqlQuery = prepared;
    if (!ok)
        return false;
    // The whole map is emptied instead of evicting one entry. For example, with 64 kept texts, a
    // 65th distinct text leaves the map holding only that one.
    if (m_statements.size() >= maxKeptStatements)
        m_statements.clear();
    m_statements.insert(statement, prepared);
    return true;
}

// On failure, the next prepareQuery of the same text prepares it again instead of reusing the
// handle that failed.
bool Query::execQuery()
{
    if (sqlQuery.exec())
        return true;
    qCWarning(logDatabase) << "Tietokantavirhe:" << sqlQuery.lastError().text();
    // Whatever state the failure left the statement in, the next call
    // starts from a fresh one.
    dropStatement(m_currentStatement);
    return false;
}

// The row may already be written when the id cannot be read. In that case *id is left untouched,
// so the record keeps its negative id, and false is returned with the error text set.
bool Query::execInsert(int *id)
{
    if (!execQuery())
        return false;
    bool ok = false;
    const int newId = sqlQuery.lastInsertId().toInt(&ok);
    if (!ok || newId < 1) {
        setErrorText(tr("Tallennetun tietueen tunnistetta ei saatu luettua; tietuetta ei merkitty tallennetuksi."));
        logWarning(m_errorText);
        return false;
    }
    *id = newId;
    return true;
}

// The table and id are only used to build the error text of a miss.
bool Query::execUpdate(const QString &table, int id)
{
    if (!execQuery())
        return false;
    // -1 means the driver cannot tell; only a definite 0 is a miss.
    if (sqlQuery.numRowsAffected() == 0)
        return missingRecord(table, id);
    return true;
}

// Always returns false, so that callers can return its result directly.
bool Query::missingRecord(const QString &table, int id)
{
    setErrorText(tr("Tallennettavaa tietuetta ei löytynyt tietokannasta (taulu %1, tunniste %2).").arg(table).arg(id));
    logWarning(m_errorText);
    return false;
}

// The statement has one placeholder, and the id is bound to it by position.
bool Query::execWithId(const QString &statement, int id)
{
    if (!prepareQuery(statement))
        return false;
    sqlQuery.addBindValue(id);
    return execQuery();
}

// The range is bound in order, first then last, to the two placeholders.
bool Query::execWithRange(const QString &statement, int first, int last)
{
    if (!prepareQuery(statement))
        return false;
    sqlQuery.addBindValue(first);
    sqlQuery.addBindValue(last);
    return execQuery();
}

// Binds onto whatever statement prepareQuery prepared last, so it must follow a successful
// prepareQuery.
bool Query::execWithValues(const QList<QVariant> &values)
{
    for (const QVariant &value : values)
        sqlQuery.addBindValue(value);
    return execQuery();
}

// RecordLimits returns empty text when the record fits its columns.
bool Query::fitsColumns(const QString &error)
{
    if (error.isEmpty())
        return true;
    // Refused before any statement runs, so that neither backend stores or
    // reports anything of its own.
    setErrorText(error);
    logWarning(error);
    return false;
}

void Query::setErrorText(const QString &text)
{
    m_errorText = text;
}

void Query::logWarning(const QString &text) const
{
    qCWarning(logDatabase) << "Tietokantavirhe:" << text;
}

// Moves on the result of the latest executed statement. The readers such as bankAccount() then
// read that row.
bool Query::next()
{
    return sqlQuery.next();
}

bool Query::last()
{
    return sqlQuery.last();
}

// Bank accounts

namespace {

// The columns that bankAccount() reads, in its order.
const QString bankAccountColumns =
    QStringLiteral("SELECT id, name, short_name, iban, bic, row_number, visible, deleted FROM bank_account");

} // namespace

// Accounts come in their row_number order.
bool Query::fetchBankAccounts()
{
    return prepareQuery(bankAccountColumns + QStringLiteral(" ORDER BY row_number")) && execQuery();
}

bool Query::fetchBankAccount(int bankAccountId)
{
    return execWithId(bankAccountColumns + QStringLiteral(" WHERE id = ?"), bankAccountId);
}

// The column indexes follow bankAccountColumns. Changing either one means changing both.
void Query::bankAccount(BankAccount *account)
{
    account->id = sqlQuery.value(0).toInt();
    account->name = sqlQuery.value(1).toString();
    account->shortName = sqlQuery.value(2).toString();
    account->iban = sqlQuery.value(3).toString();
    account->bic = sqlQuery.value(4).toString();
    account->rowNumber = sqlQuery.value(5).toInt();
    account->visible = sqlQuery.value(6).toBool();
    account->deleted = sqlQuery.value(7).toBool();
}

// Only a negative id means "not stored yet". An id of 0 or more is treated as existing and
// updated.
bool Query::saveBankAccount(BankAccount *account)
{
    return account->id < 0 ? insertBankAccount(account) : updateBankAccount(account);
}

bool Query::insertBankAccount(BankAccount *account)
{
    // The id column gets NULL so that the database assigns it, and execInsert writes the new id
    // back into the record.
    if (!prepareQuery(QStringLiteral("INSERT INTO bank_account (id, name, short_name, iban, bic, row_number, visible, "
                                     "deleted) VALUES (NULL, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    bindBankAccount(account);
    return execInsert(&account->id);
}

bool Query::updateBankAccount(BankAccount *account)
{
    if (!prepareQuery(QStringLiteral("UPDATE bank_account SET name=?, short_name=?, iban=?, bic=?, row_number=?, "
                                     "visible=?, deleted=? WHERE id = ?")))
        return false;
    bindBankAccount(account);
    // Position 7 follows the seven values of bindBankAccount and fills WHERE id = ?.
    sqlQuery.bindValue(7, account->id);
    return execUpdate(QStringLiteral("bank_account"), account->id);
}

// Positions 0 to 6 follow both the INSERT's placeholders and the UPDATE's SET order.
void Query::bindBankAccount(BankAccount *account)
{
    sqlQuery.bindValue(0, account->name);
    sqlQuery.bindValue(1, account->shortName);
    sqlQuery.bindValue(2, account->iban);
    sqlQuery.bindValue(3, account->bic);
    sqlQuery.bindValue(4, account->rowNumber);
    sqlQuery.bindValue(5, account->visible);
    sqlQuery.bindValue(6, account->deleted);
}

bool Query::deleteBankAccount(int bankAccountId)
{
    // Old payments still name the account, so the row stays.
    if (!prepareQuery(QStringLiteral("UPDATE bank_account SET deleted = ? WHERE id = ?")))
        return false;
    // This runs through execQuery, not execUpdate, so an id without a row still returns true.
    sqlQuery.bindValue(0, true);
    sqlQuery.bindValue(1, bankAccountId);
    return execQuery();
}

// Customers

namespace {

// The columns that customer() reads, in its order.
const QString customerColumns =
    QStringLiteral("SELECT id, number, name, street_name, post_code, town_name, country, contact, vat_number, "
                   "reference_number, email_address, phone_number, payment_terms, properties, deleted FROM customer");

} // namespace

bool Query::fetchCustomers()
{
    // Customers come ordered by their own number, not by id.
    return prepareQuery(customerColumns + QStringLiteral(" ORDER BY number")) && execQuery();
}

bool Query::fetchCustomer(int customerId)
{
    return execWithId(customerColumns + QStringLiteral(" WHERE id = ?"), customerId);
}

// The column indexes follow customerColumns. The properties column is parsed back into the
// customer's property map.
void Query::customer(Customer *customer)
{
    customer->id = sqlQuery.value(0).toInt();
    customer->number = sqlQuery.value(1).toInt();
    customer->name = sqlQuery.value(2).toString();
    customer->streetName = sqlQuery.value(3).toString();
    customer->postCode = sqlQuery.value(4).toString();
    customer->townName = sqlQuery.value(5).toString();
    customer->country = sqlQuery.value(6).toString();
    customer->contact = sqlQuery.value(7).toString();
    customer->vatNumber = sqlQuery.value(8).toString();
    customer->referenceNumber = sqlQuery.value(9).toString();
    customer->emailAddress = sqlQuery.value(10).toString();
    customer->phoneNumber = sqlQuery.value(11).toString();
    customer->paymentTerms = sqlQuery.value(12).toString();
    customer->propertiesFromString(sqlQuery.value(13).toString());
    customer->deleted = sqlQuery.value(14).toBool();
}

bool Query::saveCustomer(Customer *customer)
{
    // A customer that does not fit its columns is refused before anything is prepared, with the
    // error text set.
    if (!fitsColumns(RecordLimits::customerError(*customer)))
        return false;
    return customer->id < 0 ? insertCustomer(customer) : updateCustomer(customer);
}

bool Query::insertCustomer(Customer *customer)
{
    if (!prepareQuery(QStringLiteral(
            "INSERT INTO customer (id, number, name, street_name, post_code, town_name, country, contact, vat_number, "
            "reference_number, email_address, phone_number, payment_terms, properties, deleted) VALUES (NULL, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    bindCustomer(customer);
    return execInsert(&customer->id);
}

bool Query::updateCustomer(Customer *customer)
{
    if (!prepareQuery(QStringLiteral(
            "UPDATE customer SET number=?, name=?, street_name=?, post_code=?, town_name=?, country=?, contact=?, "
            "vat_number=?, reference_number=?, email_address=?, phone_number=?, payment_terms=?, properties=?, "
            "deleted=? WHERE id = ?")))
        return false;
    bindCustomer(customer);
    // Position 14 is the WHERE id, after the fourteen values of bindCustomer.
    sqlQuery.bindValue(14, customer->id);
    return execUpdate(QStringLiteral("customer"), customer->id);
}

void Query::bindCustomer(Customer *customer)
{
    sqlQuery.bindValue(0, customer->number);
    sqlQuery.bindValue(1, customer->name);
    sqlQuery.bindValue(2, customer->streetName);
    sqlQuery.bindValue(3, customer->postCode);
    sqlQuery.bindValue(4, customer->townName);
    sqlQuery.bindValue(5, customer->country);
    sqlQuery.bindValue(6, customer->contact);
    sqlQuery.bindValue(7, customer->vatNumber);
    sqlQuery.bindValue(8, customer->referenceNumber);
    sqlQuery.bindValue(9, customer->emailAddress);
    sqlQuery.bindValue(10, customer->phoneNumber);
    sqlQuery.bindValue(11, customer->paymentTerms);
    // Going through propertyText keeps an empty property map from binding as NULL.
    sqlQuery.bindValue(12, propertyText(customer->propertiesToString()));
    sqlQuery.bindValue(13, customer->deleted);
}

bool Query::deleteCustomer(int customerId)
{
    // Old invoices still name the customer, so the row stays.
    if (!prepareQuery(QStringLiteral("UPDATE customer SET deleted = ? WHERE id = ?")))
        return false;
    // This runs through execQuery, so deleting an unknown id still returns true.
    sqlQuery.bindValue(0, true);
    sqlQuery.bindValue(1, customerId);
    return execQuery();
}

// Products

namespace {

// The columns that product() reads, in its order.
const QString productColumns =
    QStringLiteral("SELECT id, number, name, unit_code, amount, vat_rate, vat_excluded, category FROM product");

} // namespace

bool Query::fetchProducts()
{
    return prepareQuery(productColumns + QStringLiteral(" ORDER BY number")) && execQuery();
}

bool Query::fetchProduct(int productId)
{
    return execWithId(productColumns + QStringLiteral(" WHERE id = ?"), productId);
}

// The amount is read as a 64-bit value to match the product's amount field.
void Query::product(Product *product)
{
    product->id = sqlQuery.value(0).toInt();
    product->number = sqlQuery.value(1).toString();
    product->name = sqlQuery.value(2).toString();
    product->unitCode = sqlQuery.value(3).toString();
    product->amount = sqlQuery.value(4).toLongLong();
    product->vatRate = sqlQuery.value(5).toInt();
    product->vatExcluded = sqlQuery.value(6).toBool();
    product->category = sqlQuery.value(7).toString();
}

bool Query::saveProduct(Product *product)
{
    // This uses the same column-limit check as customers, so a failed check runs no statement.
    if (!fitsColumns(RecordLimits::productError(*product)))
        return false;
    return product->id < 0 ? insertProduct(product) : updateProduct(product);
}

bool Query::insertProduct(Product *product)
{
    if (!prepareQuery(QStringLiteral("INSERT INTO product (id, number, name, unit_code, amount, vat_rate, "
                                     "vat_excluded, category) VALUES (NULL, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    bindProduct(product);
    return execInsert(&product->id);
}

bool Query::updateProduct(Product *product)
{
    if (!prepareQuery(QStringLiteral("UPDATE product SET number=?, name=?, unit_code=?, amount=?, vat_rate=?, "
                                     "vat_excluded=?, category=? WHERE id = ?")))
        return false;
    bindProduct(product);
    sqlQuery.bindValue(7, product->id);
    return execUpdate(QStringLiteral("product"), product->id);
}

void Query::bindProduct(Product *product)
{
    sqlQuery.bindValue(0, product->number);
    sqlQuery.bindValue(1, product->name);
    sqlQuery.bindValue(2, product->unitCode);
    // The cast binds the amount as a 64-bit integer.
    sqlQuery.bindValue(3, static_cast<qlonglong>(product->amount));
    sqlQuery.bindValue(4, product->vatRate);
    sqlQuery.bindValue(5, product->vatExcluded);
    sqlQuery.bindValue(6, product->category);
}

bool Query::deleteProduct(int productId)
{
    // Products are removed outright, unlike bank accounts and customers, which are only marked
    // deleted.
    return execWithId(QStringLiteral("DELETE FROM product WHERE id = ?"), productId);
}

// Stored print scripts

bool Query::fetchPrintScriptSummaries()
{
    // Summaries leave out source_code, so printScriptSummary reads only the first three columns.
    return prepareQuery(QStringLiteral("SELECT id, type, name FROM print_script ORDER BY type, name")) && execQuery();
}

bool Query::fetchPrintScriptDetails()
{
    return prepareQuery(QStringLiteral("SELECT id, type, name, source_code FROM print_script ORDER BY type, name"))
        && execQuery();
}

bool Query::fetchPrintScriptDetails(int printScriptId)
{
    // LIMIT 1 ends the result after the matching row.
    return execWithId(QStringLiteral("SELECT id, type, name, source_code FROM print_script WHERE id = ? LIMIT 1"),
                      printScriptId);
}

void Query::printScriptSummary(PrintScript *printScript)
{
    printScript->id = sqlQuery.value(0).toInt();
    printScript->type = sqlQuery.value(1).toString();
    printScript->name = sqlQuery.value(2).toString();
}

// This reuses the summary reader for columns 0 to 2, so it needs one of the details queries, whose
// column 3 is the source code.
void Query::printScriptDetails(PrintScript *printScript)
{
    printScriptSummary(printScript);
    printScript->sourceCode = sqlQuery.value(3).toString();
}

bool Query::savePrintScript(PrintScript *printScript)
{
    return printScript->id < 0 ? insertPrintScript(printScript) : updatePrintScript(printScript);
}

bool Query::insertPrintScript(PrintScript *printScript)
{
    if (!prepareQuery(
            QStringLiteral("INSERT INTO print_script (id, type, name, source_code) VALUES (NULL, ?, ?, ?)")))
        return false;
    bindPrintScript(printScript);
    return execInsert(&printScript->id);
}

bool Query::updatePrintScript(PrintScript *printScript)
{
    if (!prepareQuery(QStringLiteral("UPDATE print_script SET type=?, name=?, source_code=? WHERE id = ?")))
        return false;
    bindPrintScript(printScript);
    // Position 3 is the WHERE id.
    sqlQuery.bindValue(3, printScript->id);
    return execUpdate(QStringLiteral("print_script"), printScript->id);
}

void Query::bindPrintScript(PrintScript *printScript)
{
    sqlQuery.bindValue(0, printScript->type);
    sqlQuery.bindValue(1, printScript->name);
    sqlQuery.bindValue(2, printScript->sourceCode);
}

bool Query::deletePrintScript(int printScriptId)
{
    return execWithId(QStringLiteral("DELETE FROM print_script WHERE id = ?"), printScriptId);
}

// The settings row

bool Query::fetchSettings()
{
    // Only the first settings row is read.
    return prepareQuery(QStringLiteral("SELECT seller_name, seller_street_name, seller_post_code, seller_town_name, "
                                       "seller_country, seller_business_id, seller_logo, properties FROM settings "
                                       "LIMIT 1"))
        && execQuery();
}

// The logo is read as bytes, and the properties text is parsed back into the settings' property
// map.
void Query::settings(Settings *settings)
{
    settings->sellerName = sqlQuery.value(0).toString();
    settings->sellerStreetName = sqlQuery.value(1).toString();
    settings->sellerPostCode = sqlQuery.value(2).toString();
    settings->sellerTownName = sqlQuery.value(3).toString();
    settings->sellerCountry = sqlQuery.value(4).toString();
    settings->sellerBusinessId = sqlQuery.value(5).toString();
    settings->sellerLogo = sqlQuery.value(6).toByteArray();
    settings->propertiesFromString(sqlQuery.value(7).toString());
}

// The settings object is changed in place when its logo is null. The UPDATE has no WHERE, so it
// changes every settings row. Zero changed rows means the table is empty, and the row is then
// inserted. An unknown count (-1) counts as updated.
bool Query::saveSettings(Settings *settings)
{
    // A null byte array binds as NULL, which the logo column refuses.
    if (settings->sellerLogo.isNull())
        settings->sellerLogo = QByteArray("");
    if (!updateSettings(settings))
        return false;
    if (sqlQuery.numRowsAffected() != 0)
        return true;
    return insertSettings(settings);
}

bool Query::insertSettings(Settings *settings)
{
    // The version column gets a fixed value in the same statement. The other eight columns come
    // from bindSettings.
    if (!prepareQuery(QStringLiteral("INSERT INTO settings (version, seller_name, seller_street_name, "
                                     "seller_post_code, seller_town_name, seller_country, seller_business_id, "
                                     "seller_logo, properties) VALUES (10, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    bindSettings(settings);
    return execQuery();
}

bool Query::updateSettings(Settings *settings)
{
    if (!prepareQuery(QStringLiteral("UPDATE settings SET seller_name=?, seller_street_name=?, seller_post_code=?, "
                                     "seller_town_name=?, seller_country=?, seller_business_id=?, seller_logo=?, "
                                     "properties=?")))
        return false;
    bindSettings(settings);
    return execQuery();
}

// The order follows both the UPDATE's SET list and the INSERT's placeholders after the version.
void Query::bindSettings(Settings *settings)
{
    sqlQuery.bindValue(0, settings->sellerName);
    sqlQuery.bindValue(1, settings->sellerStreetName);
    sqlQuery.bindValue(2, settings->sellerPostCode);
    sqlQuery.bindValue(3, settings->sellerTownName);
    sqlQuery.bindValue(4, settings->sellerCountry);
    sqlQuery.bindValue(5, settings->sellerBusinessId);
    sqlQuery.bindValue(6, settings->sellerLogo);
    sqlQuery.bindValue(7, propertyText(settings->propertiesToString()));
}

// Every text column gets an empty non-null string, and the logo gets empty non-null bytes. The
// product created afterwards has number "999", the same value that the productForInterestOnArrears
// property names. When the settings cannot be saved, no product is created.
bool Query::addInitialData(const QString &companyName)
{
    Settings settings;
    // An entry without a name (the default first-start entry) gives a null
    // text, which the NOT NULL column would refuse.
    settings.sellerName = companyName.isNull() ? QLatin1String("") : companyName;
    settings.sellerStreetName = QLatin1String("");
    settings.sellerPostCode = QLatin1String("");
    settings.sellerTownName = QLatin1String("");
    settings.sellerCountry = QLatin1String("");
    settings.sellerBusinessId = QLatin1String("");
    settings.sellerLogo = QByteArray("");
    settings.setProperty(QStringLiteral("settings/paymentTerms"), tr("14 päivää netto"));
    settings.setProperty(QStringLiteral("settings/periodForComplaints"), tr("8 päivää"));
    // Stored as a plain integer property.
    settings.setProperty(QStringLiteral("settings/interestOnArrears"), 800);
    settings.setProperty(QStringLiteral("settings/productForInterestOnArrears"), QStringLiteral("999"));
    settings.setProperty(QStringLiteral("invoiceForm/reminderText"),
                         tr("Pyydämme ystävällisesti maksamaan saatavamme. Mikäli kuitenkin olette jo suorittaneet "
                            "tämän laskun, tämä maksumuistutus on aiheeton."));
    if (!saveSettings(&settings))
        return false;

    Product product;
    product.number = QStringLiteral("999");
    product.name = tr("Viivästyskorko");
    product.unitCode = QLatin1String("");
    // This goes through saveProduct, so the column limits are checked first.
    return saveProduct(&product);
}

// Invoices

namespace {

// invoiceDetails reads these sixteen columns by index in this order.
const QString invoiceDetailColumns = QStringLiteral(
    "SELECT id, customer_id, type, number, date, payment_terms, delivery, delivery_date, buyer_ref, seller_ref, "
    "interest_on_arrears, due_date, reference_number, total_amount, balance, properties FROM invoice");
// invoiceItem reads these twelve columns by index in this order.
const QString invoiceItemColumns = QStringLiteral(
    "SELECT id, invoice_id, product_number, product_name, quantity, unit_code, amount, vat_rate, vat_excluded, "
    "discount, text, row_number FROM invoice_item");
// payment reads these five columns by index in this order.
const QString paymentColumns = QStringLiteral("SELECT id, invoice_id, date, bank_account_id, amount FROM payment");

// A date that is not set binds as NULL.
QVariant dateValue(const QDate &date)
{
    // The null value keeps the Date type, so the driver binds a typed NULL.
    return date.isValid() ? QVariant(date) : QVariant(QVariant::Date);
}

} // namespace

bool Query::fetchInvoiceDetails(int invoiceId)
{
    if (!prepareQuery(invoiceDetailColumns + QStringLiteral(" WHERE id = ? LIMIT 1")))
        return false;
    // A single invoice reads with its stored balance.
    currentCriteria = nullptr;
    sqlQuery.addBindValue(invoiceId);
    return execQuery();
}

// In balance mode 1, the stored balance is replaced through applyBalanceAsOfDate. That only
// happens while a search criteria with a valid balance date is current.
void Query::invoiceDetails(Invoice *invoice)
{
    invoice->id = sqlQuery.value(0).toInt();
    invoice->customerId = sqlQuery.value(1).toInt();
    invoice->type = sqlQuery.value(2).toInt();
    invoice->number = sqlQuery.value(3).toInt();
    invoice->date = sqlQuery.value(4).toDate();
    invoice->paymentTerms = sqlQuery.value(5).toString();
    invoice->delivery = sqlQuery.value(6).toString();
    invoice->deliveryDate = sqlQuery.value(7).toDate();
    invoice->buyerRef = sqlQuery.value(8).toString();
    invoice->sellerRef = sqlQuery.value(9).toString();
    invoice->interestOnArrears = sqlQuery.value(10).toInt();
    invoice->dueDate = sqlQuery.value(11).toDate();
    invoice->referenceNumber = sqlQuery.value(12).toString();
    invoice->totalAmount = sqlQuery.value(13).toInt();
    invoice->balance = sqlQuery.value(14).toInt();
    invoice->propertiesFromString(sqlQuery.value(15).toString());
    if (invoiceBalanceMode() == 1)
        applyBalanceAsOfDate(invoice);
}

// This reads a ten-column summary row whose order differs from invoiceDetailColumns, with the due
// date at index 5 and the total at index 8.
void Query::invoiceSummary(Invoice *invoice)
{
    invoice->id = sqlQuery.value(0).toInt();
    invoice->customerId = sqlQuery.value(1).toInt();
    invoice->type = sqlQuery.value(2).toInt();
    invoice->number = sqlQuery.value(3).toInt();
    invoice->date = sqlQuery.value(4).toDate();
    invoice->dueDate = sqlQuery.value(5).toDate();
    invoice->deliveryDate = sqlQuery.value(6).toDate();
    invoice->referenceNumber = sqlQuery.value(7).toString();
    invoice->totalAmount = sqlQuery.value(8).toInt();
    invoice->balance = sqlQuery.value(9).toInt();
    if (invoiceBalanceMode() == 1)
        applyBalanceAsOfDate(invoice);
}

// Columns 0 to 7 are the invoice and 8 to 12 are the payment, all from one row. The balance is
// always recomputed here, not only in balance mode 1. A NULL bank account is read as -1.
void Query::invoiceAndPayment(Invoice *invoice, Payment *payment)
{
    invoice->id = sqlQuery.value(0).toInt();
    invoice->customerId = sqlQuery.value(1).toInt();
    invoice->number = sqlQuery.value(2).toInt();
    invoice->date = sqlQuery.value(3).toDate();
    invoice->dueDate = sqlQuery.value(4).toDate();
    invoice->deliveryDate = sqlQuery.value(5).toDate();
    invoice->totalAmount = sqlQuery.value(6).toInt();
    invoice->balance = sqlQuery.value(7).toInt();
    applyBalanceAsOfDate(invoice);

    payment->id = sqlQuery.value(8).toInt();
    payment->invoiceId = sqlQuery.value(9).toInt();
    payment->date = sqlQuery.value(10).toDate();
    const QVariant bankAccountId = sqlQuery.value(11);
    payment->bankAccountId = bankAccountId.isNull() ? -1 : bankAccountId.toInt();
    payment->amount = sqlQuery.value(12).toInt();
}

// The balance becomes the total minus this invoice's entry in paymentSums, or minus 0 when there
// is no entry. For example, a total of 10000 with 2500 in paymentSums gives 7500, and with no
// entry it gives 10000. Without criteria, or with an invalid balance date, the stored balance
// stays.
void Query::applyBalanceAsOfDate(Invoice *invoice)
{
    if (!currentCriteria || !currentCriteria->balanceDate.isValid())
        return;
    invoice->balance = invoice->totalAmount - paymentSums.value(invoice->id, 0);
}

bool Query::saveInvoice(Invoice *invoice)
{
    return invoice->id < 0 ? insertInvoice(invoice) : updateInvoice(invoice);
}

bool Query::insertInvoice(Invoice *invoice)
{
    if (!prepareQuery(QStringLiteral(
            "INSERT INTO invoice (id, customer_id, type, number, date, payment_terms, delivery, delivery_date, "
            "buyer_ref, seller_ref, interest_on_arrears, due_date, reference_number, total_amount, balance, "
            "properties) VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    bindInvoice(invoice);
    return execInsert(&invoice->id);
}

bool Query::updateInvoice(Invoice *invoice)
{
    if (!prepareQuery(QStringLiteral(
            "UPDATE invoice SET customer_id=?, type=?, number=?, date=?, payment_terms=?, delivery=?, "
            "delivery_date=?, buyer_ref=?, seller_ref=?, interest_on_arrears=?, due_date=?, reference_number=?, "
            "total_amount=?, balance=?, properties=? WHERE id = ?")))
        return false;
    bindInvoice(invoice);
    // Position 15 is the WHERE id, after the fifteen values of bindInvoice.
    sqlQuery.bindValue(15, invoice->id);
    return execUpdate(QStringLiteral("invoice"), invoice->id);
}

void Query::bindInvoice(Invoice *invoice)
{
    sqlQuery.bindValue(0, invoice->customerId);
    sqlQuery.bindValue(1, invoice->type);
    sqlQuery.bindValue(2, invoice->number);
    // Unset dates bind as NULL through dateValue, here and for the delivery and due dates.
    sqlQuery.bindValue(3, dateValue(invoice->date));
    sqlQuery.bindValue(4, invoice->paymentTerms);
    sqlQuery.bindValue(5, invoice->delivery);
    sqlQuery.bindValue(6, dateValue(invoice->deliveryDate));
    sqlQuery.bindValue(7, invoice->buyerRef);
    sqlQuery.bindValue(8, invoice->sellerRef);
    sqlQuery.bindValue(9, invoice->interestOnArrears);
    sqlQuery.bindValue(10, dateValue(invoice->dueDate));
    sqlQuery.bindValue(11, invoice->referenceNumber);
    sqlQuery.bindValue(12, invoice->totalAmount);
    sqlQuery.bindValue(13, invoice->balance);
    sqlQuery.bindValue(14, propertyText(invoice->propertiesToString()));
}

bool Query::deleteInvoice(int invoiceId)
{
    // This removes only the invoice row. Its items and payments have their own delete methods.
    return execWithId(QStringLiteral("DELETE FROM invoice WHERE id = ?"), invoiceId);
}

bool Query::deleteInvoicesBetween(int firstInvoiceId, int lastInvoiceId)
{
    // BETWEEN includes both ends, so the range 5 to 7 removes ids 5, 6 and 7.
    return execWithRange(QStringLiteral("DELETE FROM invoice WHERE id BETWEEN ? AND ?"), firstInvoiceId,
                         lastInvoiceId);
}

// Returns -1 when the statement fails and 0 for an empty table. finish() lets the result go before
// the next statement.
int Query::maxInvoiceNumber()
{
    if (!prepareQuery(QStringLiteral("SELECT max(number) FROM invoice")) || !execQuery())
        return -1;
    // The maximum of an empty table is NULL, which converts to 0.
    const int number = sqlQuery.next() ? sqlQuery.value(0).toInt() : 0;
    sqlQuery.finish();
    return number;
}

// Returns 1 with the invoice's number (and its total when totalAmount is given), 0 when no row was
// changed, and -1 on failure. The WHERE refuses a sum outside the 32-bit range. For example, a
// total of 2147483000 plus 1000 would be 2147484000, so nothing changes and 0 comes back. An
// unknown id also gives 0.
int Query::addToInvoiceAmounts(int invoiceId, long long totalChange, long long balanceChange, int *number,
                               int *totalAmount)
{
    if (!prepareQuery(QStringLiteral(
            "UPDATE invoice SET total_amount = total_amount + CAST(? AS BIGINT), balance = balance + CAST(? AS "
            "BIGINT) WHERE id = ? AND total_amount + CAST(? AS BIGINT) BETWEEN -2147483648 AND 2147483647 AND "
            "balance + CAST(? AS BIGINT) BETWEEN -2147483648 AND 2147483647 RETURNING number, total_amount")))
        return -1;
    // Both changes are bound twice, once for SET and once for the range check. The five positional
    // values must keep this order: total, balance, id, total, balance.
    sqlQuery.addBindValue(static_cast<qlonglong>(totalChange));
    sqlQuery.addBindValue(static_cast<qlonglong>(balanceChange));
    sqlQuery.addBindValue(invoiceId);
    sqlQuery.addBindValue(static_cast<qlonglong>(totalChange));
    sqlQuery.addBindValue(static_cast<qlonglong>(balanceChange));
    if (!execQuery())
        return -1;
    // The row is changed by the time its number comes back.
    if (!sqlQuery.next())
        return 0;
    *number = sqlQuery.value(0).toInt();
    if (totalAmount)
        *totalAmount = sqlQuery.value(1).toInt();
    sqlQuery.finish();
    return 1;
}

// The row total is added to both the invoice total and the balance. Returns 0 when the amounts
// could not be added, and then the item is not inserted and its row number is not set. Returns -1
// when numbering, the amounts or the insert fail. This base version runs these as separate
// statements.
int Query::addInvoiceItem(InvoiceItem *item, long long rowTotal, int *number, int *totalAmount)
{
    // Numbered first: a row that cannot be numbered changes no amount.
    int rowNumber = 0;
    if (!nextInvoiceItemRowNumber(item->invoiceId, rowNumber))
        return -1;
    const int changed = addToInvoiceAmounts(item->invoiceId, rowTotal, rowTotal, number, totalAmount);
    if (changed <= 0)
        return changed;
    item->rowNumber = rowNumber;
    return insertInvoiceItem(item) ? 1 : -1;
}

// The invoice is inserted only while the highest stored number still equals highest. For example,
// if the caller read 41 and the table now holds 42, the result is 0 and nothing is inserted.
// Returns -1 on failure.
int Query::addInvoiceAfter(Invoice *invoice, int highest)
{
    const int current = maxInvoiceNumber();
    if (current < 0)
        return -1;
    if (current != highest)
        return 0;
    return insertInvoice(invoice) ? 1 : -1;
}

// The base dialect returns false.
bool Query::writesAlone() const
{
    return false;
}

// Invoice rows

int Query::nextInvoiceNumber()
{
    const int highest = maxInvoiceNumber();
    if (highest < 0)
        return -1;
    const int next = RecordLimits::nextNumber(highest);
    if (next == 0) {
        setErrorText(tr("Uutta laskun numeroa ei voi antaa, koska suurin mahdollinen numero %1 on jo käytössä.")
                         .arg(highest));
        logWarning(m_errorText);
    }
    return next;
}

// The first row of an invoice gets 0, and later rows get the highest plus one. For example, rows
// 0, 1 and 2 give 3. A highest of INT_MAX is refused, because adding one would overflow.
bool Query::nextInvoiceItemRowNumber(int invoiceId, int &rowNumber)
{
    if (!execWithId(QStringLiteral("SELECT max(row_number) FROM invoice_item WHERE invoice_id = ?"), invoiceId))
        return false;
    // The maximum over no rows is NULL.
    const QVariant highest = sqlQuery.next() ? sqlQuery.value(0) : QVariant();
    sqlQuery.finish();
    if (!highest.isNull() && highest.toInt() == std::numeric_limits<int>::max()) {
        setErrorText(tr("Laskulle ei voi lisätä riviä, koska suurin mahdollinen rivinumero %1 on jo käytössä.")
                         .arg(std::numeric_limits<int>::max()));
        logWarning(m_errorText);
        return false;
    }
    rowNumber = highest.isNull() ? 0 : highest.toInt() + 1;
    return true;
}

bool Query::fetchInvoiceItems(int invoiceId)
{
    // Rows come in their row_number order.
    return execWithId(invoiceItemColumns + QStringLiteral(" WHERE invoice_id = ? ORDER BY row_number"), invoiceId);
}

bool Query::fetchInvoiceItem(int invoiceItemId)
{
    return execWithId(invoiceItemColumns + QStringLiteral(" WHERE id = ?"), invoiceItemId);
}

// The quantity and amount are read as 64-bit values, and the rest of the indexes follow
// invoiceItemColumns.
void Query::invoiceItem(InvoiceItem *item)
{
    item->id = sqlQuery.value(0).toInt();
    item->invoiceId = sqlQuery.value(1).toInt();
    item->productNumber = sqlQuery.value(2).toString();
    item->productName = sqlQuery.value(3).toString();
    item->quantity = sqlQuery.value(4).toLongLong();
    item->unitCode = sqlQuery.value(5).toString();
    item->amount = sqlQuery.value(6).toLongLong();
    item->vatRate = sqlQuery.value(7).toInt();
    item->vatExcluded = sqlQuery.value(8).toBool();
    item->discount = sqlQuery.value(9).toInt();
    item->text = sqlQuery.value(10).toString();
    item->rowNumber = sqlQuery.value(11).toInt();
}

bool Query::saveInvoiceItem(InvoiceItem *item)
{
    // A negative id inserts. saveInvoiceItem does not set the row number, unlike addInvoiceItem.
    return item->id < 0 ? insertInvoiceItem(item) : updateInvoiceItem(item);
}

bool Query::insertInvoiceItem(InvoiceItem *item)
{
    if (!prepareQuery(QStringLiteral(
            "INSERT INTO invoice_item (id, invoice_id, product_number, product_name, quantity, unit_code, amount, "
            "vat_rate, vat_excluded, discount, text, row_number) VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    bindInvoiceItem(item);
    return execInsert(&item->id);
}

bool Query::updateInvoiceItem(InvoiceItem *item)
{
    if (!prepareQuery(QStringLiteral(
            "UPDATE invoice_item SET invoice_id=?, product_number=?, product_name=?, quantity=?, unit_code=?, "
            "amount=?, vat_rate=?, vat_excluded=?, discount=?, text=?, row_number=? WHERE id = ?")))
        return false;
    bindInvoiceItem(item);
    // Position 11 is the WHERE id, after the eleven values of bindInvoiceItem.
    sqlQuery.bindValue(11, item->id);
    return execUpdate(QStringLiteral("invoice_item"), item->id);
}

void Query::bindInvoiceItem(InvoiceItem *item)
{
    sqlQuery.bindValue(0, item->invoiceId);
    sqlQuery.bindValue(1, item->productNumber);
    sqlQuery.bindValue(2, item->productName);
    sqlQuery.bindValue(3, static_cast<qlonglong>(item->quantity));
    sqlQuery.bindValue(4, item->unitCode);
    sqlQuery.bindValue(5, static_cast<qlonglong>(item->amount));
    sqlQuery.bindValue(6, item->vatRate);
    sqlQuery.bindValue(7, item->vatExcluded);
    sqlQuery.bindValue(8, item->discount);
    sqlQuery.bindValue(9, item->text);
    sqlQuery.bindValue(10, item->rowNumber);
}

bool Query::deleteInvoiceItem(int invoiceItemId)
{
    return execWithId(QStringLiteral("DELETE FROM invoice_item WHERE id = ?"), invoiceItemId);
}

bool Query::deleteInvoiceItems(int invoiceId)
{
    // Removes every row of one invoice, and an invoice without rows still succeeds.
    return execWithId(QStringLiteral("DELETE FROM invoice_item WHERE invoice_id = ?"), invoiceId);
}

bool Query::deleteInvoiceItemsBetween(int firstInvoiceId, int lastInvoiceId)
{
    // The range is on invoice ids, including both ends.
    return execWithRange(QStringLiteral("DELETE FROM invoice_item WHERE invoice_id BETWEEN ? AND ?"), firstInvoiceId,
                         lastInvoiceId);
}

// Payments

bool Query::fetchPayments(int invoiceId)
{
    // Payments come by date, then by bank account.
    return execWithId(paymentColumns + QStringLiteral(" WHERE invoice_id = ? ORDER BY date, bank_account_id"),
                      invoiceId);
}

bool Query::fetchPayment(int paymentId)
{
    return execWithId(paymentColumns + QStringLiteral(" WHERE id = ?"), paymentId);
}

// A NULL bank account is read as -1, the same value bindPayment turns back into NULL.
void Query::payment(Payment *payment)
{
    payment->id = sqlQuery.value(0).toInt();
    payment->invoiceId = sqlQuery.value(1).toInt();
    payment->date = sqlQuery.value(2).toDate();
    const QVariant bankAccountId = sqlQuery.value(3);
    payment->bankAccountId = bankAccountId.isNull() ? -1 : bankAccountId.toInt();
    payment->amount = sqlQuery.value(4).toInt();
}

bool Query::savePayment(Payment *payment)
{
    return payment->id < 0 ? insertPayment(payment) : updatePayment(payment);
}

bool Query::insertPayment(Payment *payment)
{
    if (!prepareQuery(QStringLiteral(
            "INSERT INTO payment (id, invoice_id, date, bank_account_id, amount) VALUES (NULL, ?, ?, ?, ?)")))
        return false;
    bindPayment(payment);
    return execInsert(&payment->id);
}

bool Query::updatePayment(Payment *payment)
{
    if (!prepareQuery(
            QStringLiteral("UPDATE payment SET invoice_id=?, date=?, bank_account_id=?, amount=? WHERE id = ?")))
        return false;
    bindPayment(payment);
    sqlQuery.bindValue(4, payment->id);
    return execUpdate(QStringLiteral("payment"), payment->id);
}

void Query::bindPayment(Payment *payment)
{
    sqlQuery.bindValue(0, payment->invoiceId);
    sqlQuery.bindValue(1, dateValue(payment->date));
    // A negative bank account id binds as an integer-typed NULL.
    sqlQuery.bindValue(2, payment->bankAccountId < 0 ? QVariant(QVariant::Int) : QVariant(payment->bankAccountId));
    sqlQuery.bindValue(3, payment->amount);
}

// Subtracts the amount from the stored balance. An invoice id without a row is reported as missing
// through execUpdate.
bool Query::reduceInvoiceBalance(int invoiceId, int amount)
{
    if (!prepareQuery(QStringLiteral("UPDATE invoice SET balance = balance - ? WHERE id = ?")))
        return false;
    sqlQuery.addBindValue(amount);
    sqlQuery.addBindValue(invoiceId);
    return execUpdate(QStringLiteral("invoice"), invoiceId);
}

// Recomputes the balance from the stored payments and writes it in one statement. COALESCE gives 0
// for an invoice without payments. For example, a total of 10000 with payments of 3000 and 2000
// stores 5000. An id without a row gives a missing-record error.
bool Query::storeInvoiceBalance(int invoiceId, int *balance)
{
    if (!prepareQuery(QStringLiteral(
            "UPDATE invoice SET balance = total_amount - (SELECT COALESCE(SUM(p.amount), 0) FROM payment p "
            "WHERE p.invoice_id = invoice.id) WHERE id = ? RETURNING balance")))
        return false;
    sqlQuery.addBindValue(invoiceId);
    if (!execQuery())
        return false;
    if (!sqlQuery.next())
        return missingRecord(QStringLiteral("invoice"), invoiceId);
    *balance = sqlQuery.value(0).toInt();
    sqlQuery.finish();
    return true;
}

bool Query::deletePayment(int paymentId)
{
    // This runs through execQuery, so an unknown id still returns true.
    return execWithId(QStringLiteral("DELETE FROM payment WHERE id = ?"), paymentId);
}

bool Query::deletePayments(int invoiceId)
{
    return execWithId(QStringLiteral("DELETE FROM payment WHERE invoice_id = ?"), invoiceId);
}

bool Query::deletePaymentsBetween(int firstInvoiceId, int lastInvoiceId)
{
    // The range is on invoice ids, including both ends, and removes all their payments.
    return execWithRange(QStringLiteral("DELETE FROM payment WHERE invoice_id BETWEEN ? AND ?"), firstInvoiceId,
                         lastInvoiceId);
}
