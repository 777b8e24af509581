/*
 * Sets up and reaches a company database for GUI tests in a folder of its own: either an SQLite
 * file there or a uniquely named PostgreSQL database, listed in the folder's settings file. open()
 * writes that listing and opens the company through a main model, as the program does. The static
 * add functions store customers, invoices, rows, accounts and payments through the program's
 * Query. openConnection() and runStatement() reach the database beside the program's own
 * connection, and the PostgreSQL database is dropped on destruction when the server is available.
 */
#include "testcompany.h"

#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/bankaccount.h"
#include "core/payment.h"
#include "db/companyentry.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/main/mainmodel.h"
#include "tests/support/testenvironment.h"

#include <QDebug>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QSettings>

TestCompany::TestCompany(const QString &backend) : m_backend(backend)
{
    // Only PostgreSQL companies get a database name; for SQLite it stays empty.
    if (isPostgreSQL())
        m_databaseName = TestEnvironment::uniqueDatabaseName(QStringLiteral("norvela_gui"));
}

TestCompany::~TestCompany()
{
    // The drop is skipped when the server cannot be reached, so destruction does not fail without
    // one.
    if (isPostgreSQL() && TestEnvironment::postgreSQLServer().isAvailable())
        TestEnvironment::dropPostgreSQLDatabase(m_databaseName);
}

bool TestCompany::isPostgreSQL() const
{
    return m_backend == QLatin1String("postgresql");
}

QString TestCompany::folder() const
{
    return m_folder.path();
}

QString TestCompany::settingsFileName() const
{
    return m_folder.filePath(QStringLiteral("norvela.conf"));
}

QString TestCompany::sqliteFileName() const
{
    return m_folder.filePath(QStringLiteral("company.sqlite"));
}

QString TestCompany::databaseName() const
{
    return m_databaseName;
}

void TestCompany::writeEntry(QSettings *settings, int number, const QString &name) const
{
    settings->beginGroup(QStringLiteral("databases"));
    // The array is written with size 1, so this company becomes the only listed entry, at index 0.
    settings->beginWriteArray(QStringLiteral("settings"), 1);
    settings->setArrayIndex(0);
    settings->setValue(QStringLiteral("number"), number);
    settings->setValue(QStringLiteral("name"), name);
    if (isPostgreSQL()) {
        // Any letter case selects the PostgreSQL backend.
        settings->setValue(QStringLiteral("type"), QStringLiteral("PostgreSQL"));
        // The entry gets the server's connection keys together with this company's database name.
        TestEnvironment::writeServerKeys(settings, m_databaseName, true);
    } else {
        // SQLite entries name the company file in the folder.
        settings->setValue(QStringLiteral("filename"), sqliteFileName());
    }
    settings->endArray();
    settings->endGroup();
}

int TestCompany::addCustomer(Query *query, const QString &name)
{
    Customer customer;
    customer.clear();
    // nextNumber is static, so customer numbers keep rising across every company of one test
    // process: the first call gets 1, the next 2, and so on.
    static int nextNumber = 1;
    customer.number = nextNumber++;
    customer.name = name;
    // These text fields get empty, non-null strings rather than a default QString.
    for (QString *text : {&customer.streetName, &customer.postCode, &customer.townName, &customer.country,
                          &customer.contact, &customer.vatNumber, &customer.referenceNumber,
                          &customer.emailAddress, &customer.phoneNumber, &customer.paymentTerms})
        *text = QStringLiteral("");
    // The id is read back from the customer after a successful save; a failed save gives -1.
    return query->saveCustomer(&customer) ? customer.id : -1;
}

int TestCompany::addInvoice(Query *query, int number, int customerId, const QDate &date, const QDate &dueDate,
                            int totalAmount, int balance, int type)
{
    Invoice invoice;
    invoice.number = number;
    invoice.customerId = customerId;
    invoice.type = type;
    invoice.date = date;
    invoice.dueDate = dueDate;
    for (QString *text : {&invoice.paymentTerms, &invoice.delivery, &invoice.buyerRef, &invoice.sellerRef,
                          &invoice.referenceNumber})
        *text = QStringLiteral("");
    // Total and balance are set separately, so a test can store a partly paid invoice, for example
    // a total of 10000 and a balance of 4000.
    invoice.totalAmount = totalAmount;
    invoice.balance = balance;
    return query->saveInvoice(&invoice) ? invoice.id : -1;
}

int TestCompany::addInvoiceItem(Query *query, int invoiceId, const QString &productNumber,
                                const QString &productName, long long quantity, long long amount, int vatRate,
                                int rowNumber)
{
    InvoiceItem item;
    item.invoiceId = invoiceId;
    item.productNumber = productNumber;
    item.productName = productName;
    item.text = QStringLiteral("");
    item.unitCode = QStringLiteral("h");
    item.quantity = quantity;
    // The amount is handed over as VAT-included through setAmountVatIncluded rather than set on a
    // field.
    item.setAmountVatIncluded(amount);
    item.vatRate = vatRate;
    item.rowNumber = rowNumber;
    return query->saveInvoiceItem(&item) ? item.id : -1;
}

bool TestCompany::open(Registry *registry, MainModel *model) const
{
    // The order is needed: the settings file is loaded, the company is listed in it, and a number
    // is chosen, all before the model opens the database.
    registry->loadSettings(settingsFileName());
    writeEntry(registry->appSettings());
    registry->setDatabaseNumber(1);
    // If the first attempt returns -2, a second attempt runs with true as its second argument; any
    // other nonzero result counts as failure.
    int result = model->openDatabase(0, false);
    if (result == -2)
        result = model->openDatabase(0, true);
    if (result != 0 || !model->fetchData()) {
        qWarning().noquote() << "opening the test company failed:" << result << model->lastError();
        return false;
    }
    return true;
}

int TestCompany::addBankAccount(Query *query, const QString &shortName)
{
    BankAccount account;
    account.name = shortName + QStringLiteral(" tili");
    account.shortName = shortName;
    // Every account gets the same IBAN, the company's account that the payment files name, and an
    // empty BIC.
    account.iban = QStringLiteral("FI2112345600000785");
    account.bic = QStringLiteral("");
    return query->saveBankAccount(&account) ? account.id : -1;
}

int TestCompany::addPayment(Query *query, int invoiceId, const QDate &date, int amount, int bankAccountId)
{
    Payment payment;
    payment.invoiceId = invoiceId;
    payment.date = date;
    payment.amount = amount;
    payment.bankAccountId = bankAccountId;
    return query->savePayment(&payment) ? payment.id : -1;
}

bool TestCompany::openConnection(const QString &connectionName) const
{
    QSqlDatabase db;
    if (isPostgreSQL()) {
        // PostgreSQL goes through the test environment's connection to this company's database,
        // while SQLite opens the company file directly.
        db = TestEnvironment::addPostgreSQLConnection(connectionName, m_databaseName);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(sqliteFileName());
    }
    if (db.open())
        return true;
    qWarning().noquote() << db.lastError().text();
    return false;
}

bool TestCompany::runStatement(const QString &sql) const
{
    // A fresh UUID names the connection, so the statement runs on a connection of its own and
    // never on the program's.
    const QString connectionName = QUuid::createUuid().toString();
    bool ok = false;
    if (openConnection(connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        {
            QSqlQuery query(db);
            ok = query.exec(sql);
            if (!ok)
                qWarning().noquote() << query.lastError().text();
        }
        db.close();
    }
    // Runs even when opening failed, because addDatabase had already registered the name.
    QSqlDatabase::removeDatabase(connectionName);
    return ok;
}

void TestCompany::listCompany(QSettings *settings, int number, const QString &name) const
{
    settings->beginGroup(QStringLiteral("databases"));
    // The current size is read first, then the array is rewritten one larger, so the existing
    // entries stay. With 2 listed, the new one goes to index 2 and the size becomes 3.
    const int size = settings->beginReadArray(QStringLiteral("settings"));
    settings->endArray();
    settings->beginWriteArray(QStringLiteral("settings"), size + 1);
    settings->setArrayIndex(size);
    settings->setValue(QStringLiteral("number"), number);
    settings->setValue(QStringLiteral("name"), name);
    // The file name is the lowercased name with its spaces removed, in the folder: "Second
    // Company" gives "secondcompany.sqlite".
    settings->setValue(QStringLiteral("filename"),
                       QDir(folder()).filePath(name.toLower().remove(QLatin1Char(' ')) + QStringLiteral(".sqlite")));
    settings->endArray();
    settings->endGroup();
}

bool TestCompany::openListed(Registry *registry, const QString &name)
{
    QSettings *settings = registry->appSettings();
    settings->beginGroup(QStringLiteral("databases"));
    const int size = settings->beginReadArray(QStringLiteral("settings"));
    QVariantMap entry;
    // The first entry with that name wins; once it is read, the entry is no longer empty and the
    // loop stops.
    for (int i = 0; i < size && entry.isEmpty(); ++i) {
        settings->setArrayIndex(i);
        if (settings->value(QStringLiteral("name")).toString() == name)
            entry = CompanyEntry::read(settings);
    }
    settings->endArray();
    settings->endGroup();
    // With no match, the registry is left unchanged.
    if (entry.isEmpty())
        return false;
    // Only the number and the entry are set on the registry; nothing is opened here.
    registry->setDatabaseNumber(entry.value(QStringLiteral("number")).toInt());
    registry->setDatabaseEntry(entry);
    return true;
}
