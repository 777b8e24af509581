/*
 * Reads invoices, rows and payments back from the company database, and adds or removes an insert
 * trigger that rejects one customer's invoices. Ids and counts come from raw SQL on the registry's
 * named connection. Balances, payments and rows come through the program's Query, so they read as
 * the program reads them. The trigger statements depend on the driver: PostgreSQL needs a plpgsql
 * function and a trigger, while SQLite needs one trigger with a WHEN clause.
 */
#include "storedinvoices.h"

#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <climits>
#include <memory>

namespace {

// Looks up the registry database's connection by its name, so these statements run on the
// program's own connection.
QSqlDatabase connection(Registry *registry)
{
    return QSqlDatabase::database(registry->database()->connectionName());
}

bool isPostgreSQL(Registry *registry)
{
    return connection(registry).driverName() == QLatin1String("QPSQL");
}

bool run(Registry *registry, const QString &statement)
{
    QSqlQuery sql(connection(registry));
    if (sql.exec(statement))
        return true;
    // The failing statement is logged unquoted, followed by the driver's error.
    qWarning().noquote() << statement << sql.lastError().text();
    return false;
}

} // namespace

namespace StoredInvoices {

QList<int> ids(Registry *registry)
{
    QList<int> result;
    QSqlQuery sql(connection(registry));
    // A failed exec logs a warning, and next() then yields nothing, so the list is empty.
    if (!sql.exec(QStringLiteral("SELECT id FROM invoice ORDER BY id")))
        qWarning() << sql.lastError().text();
    while (sql.next())
        result << sql.value(0).toInt();
    return result;
}

int itemCount(Registry *registry)
{
    QSqlQuery sql(connection(registry));
    // Returns -1 rather than 0 on failure, so that an empty table stays distinguishable from an
    // error.
    if (!sql.exec(QStringLiteral("SELECT count(*) FROM invoice_item")) || !sql.next()) {
        qWarning() << sql.lastError().text();
        return -1;
    }
    return sql.value(0).toInt();
}

bool fetch(Query *query, int id, Invoice *invoice)
{
    // An id with no row makes next() false, so the function returns false and leaves invoice as it
    // was.
    if (!query->fetchInvoiceDetails(id) || !query->next())
        return false;
    query->invoiceDetails(invoice);
    return true;
}

int balance(Registry *registry, int invoiceId)
{
    const std::unique_ptr<Query> query(registry->database()->query());
    Invoice invoice;
    // INT_MIN marks a failed read, so that it is not mistaken for a balance of 0.
    return fetch(query.get(), invoiceId, &invoice) ? invoice.balance : INT_MIN;
}

int paymentCount(Registry *registry, int invoiceId)
{
    const std::unique_ptr<Query> query(registry->database()->query());
    if (!query->fetchPayments(invoiceId))
        return -1;
    int count = 0;
    while (query->next())
        ++count;
    return count;
}

QList<InvoiceItem> items(Query *query, int invoiceId)
{
    QList<InvoiceItem> result;
    // A failed fetch gives an empty list, the same as an invoice that has no rows.
    if (query->fetchInvoiceItems(invoiceId)) {
        while (query->next()) {
            InvoiceItem item;
            query->invoiceItem(&item);
            result << item;
        }
    }
    return result;
}

bool refuseInvoicesOf(Registry *registry, int customerId, const QString &name)
{
    // name and customerId are pasted into the SQL text, so name must be a plain identifier. On
    // PostgreSQL the function raises an error for the customer and otherwise returns NEW so the
    // insert goes on. If the trigger cannot be made, the function is still left behind.
    if (isPostgreSQL(registry))
        return run(registry, QStringLiteral("CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN "
                                            "IF NEW.customer_id = %2 THEN RAISE EXCEPTION 'kielletty'; END IF; "
                                            "RETURN NEW; END $$ LANGUAGE plpgsql")
                                 .arg(name)
                                 .arg(customerId))
               && run(registry, QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON invoice FOR EACH ROW "
                                               "EXECUTE FUNCTION %1()")
                                    .arg(name));
    // On SQLite, RAISE(ABORT) stops the inserting statement with that message.
    return run(registry, QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON invoice "
                                        "WHEN NEW.customer_id = %2 BEGIN SELECT RAISE(ABORT, 'kielletty'); END")
                             .arg(name)
                             .arg(customerId));
}

bool dropRefusal(Registry *registry, const QString &name)
{
    // The trigger is dropped before the function, because PostgreSQL refuses to drop a function
    // that a trigger still uses.
    if (isPostgreSQL(registry))
        return run(registry, QStringLiteral("DROP TRIGGER %1 ON invoice").arg(name))
               && run(registry, QStringLiteral("DROP FUNCTION %1()").arg(name));
    return run(registry, QStringLiteral("DROP TRIGGER %1").arg(name));
}

} // namespace StoredInvoices
