#include "postgresqlquery.h"

#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/loggingcategories.h"
#include "core/payment.h"
#include "core/printscript.h"
#include "core/product.h"

#include <QSqlError>

PostgreSQLQuery::PostgreSQLQuery(QSqlQuery &query, QObject *parent)
    : Query(query, parent)
{
    likeOperator = QStringLiteral("ILIKE");
    // An escape string, so that the escape character is one backslash on
    // both backends.
    escapeClause = QStringLiteral(" ESCAPE E'\\\\'");
}

int PostgreSQLQuery::sequenceValue(const QString &sequence)
{
    // The name is always one of this class's own sequence names.
    const QString statement = QStringLiteral("SELECT currval('") + sequence + QStringLiteral("')");
    qCDebug(logDatabase) << "Tietokantakysely:" << statement;
    if (!sqlQuery.exec(statement)) {
        qCWarning(logDatabase) << "Tietokantavirhe:" << sqlQuery.lastError().text();
        return 0;
    }
    return sqlQuery.next() ? sqlQuery.value(0).toInt() : 0;
}

bool PostgreSQLQuery::execReturningInsert(int *id)
{
    if (!execQuery())
        return false;
    // The insert hands back the id it took from the sequence: no second
    // round trip to read the sequence.
    const int newId = sqlQuery.next() ? sqlQuery.value(0).toInt() : 0;
    if (newId < 1) {
        // The record keeps its old id, so that a later save does not take
        // some other row for it.
        const QString reason = sqlQuery.lastError().text();
        setErrorText(tr("Tallennetun tietueen tunnistetta ei saatu luettua; tietuetta ei merkitty tallennetuksi. %1")
                         .arg(reason)
                         .trimmed());
        logWarning(lastError());
        return false;
    }
    sqlQuery.finish();
    *id = newId;
    return true;
}

bool PostgreSQLQuery::insertBankAccount(BankAccount *account)
{
    if (!prepareQuery(QStringLiteral("INSERT INTO bank_account (id, name, short_name, iban, bic, row_number, visible, "
                                     "deleted) VALUES (nextval('bank_account_id_seq'), ?, ?, ?, ?, ?, ?, ?) "
                                     "RETURNING id")))
        return false;
    bindBankAccount(account);
    return execReturningInsert(&account->id);
}

bool PostgreSQLQuery::insertCustomer(Customer *customer)
{
    if (!prepareQuery(QStringLiteral(
            "INSERT INTO customer (id, number, name, street_name, post_code, town_name, country, contact, vat_number, "
            "reference_number, email_address, phone_number, payment_terms, properties, deleted) VALUES "
            "(nextval('customer_id_seq'), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id")))
        return false;
    bindCustomer(customer);
    return execReturningInsert(&customer->id);
}

bool PostgreSQLQuery::insertInvoice(Invoice *invoice)
{
    if (!prepareQuery(QStringLiteral(
            "INSERT INTO invoice (id, customer_id, type, number, date, payment_terms, delivery, delivery_date, "
            "buyer_ref, seller_ref, interest_on_arrears, due_date, reference_number, total_amount, balance, "
            "properties) VALUES (nextval('invoice_id_seq'), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "RETURNING id")))
        return false;
    bindInvoice(invoice);
    return execReturningInsert(&invoice->id);
}

bool PostgreSQLQuery::insertInvoiceItem(InvoiceItem *item)
{
    if (!prepareQuery(QStringLiteral(
            "INSERT INTO invoice_item (id, invoice_id, product_number, product_name, quantity, unit_code, amount, "
            "vat_rate, vat_excluded, discount, text, row_number) VALUES (nextval('invoice_item_id_seq'), ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?) RETURNING id")))
        return false;
    bindInvoiceItem(item);
    return execReturningInsert(&item->id);
}

bool PostgreSQLQuery::insertPayment(Payment *payment)
{
    if (!prepareQuery(QStringLiteral("INSERT INTO payment (id, invoice_id, date, bank_account_id, amount) VALUES "
                                     "(nextval('payment_id_seq'), ?, ?, ?, ?) RETURNING id")))
        return false;
    bindPayment(payment);
    return execReturningInsert(&payment->id);
}

bool PostgreSQLQuery::insertPrintScript(PrintScript *printScript)
{
    if (!prepareQuery(QStringLiteral("INSERT INTO print_script (id, type, name, source_code) VALUES "
                                     "(nextval('print_script_id_seq'), ?, ?, ?) RETURNING id")))
        return false;
    bindPrintScript(printScript);
    return execReturningInsert(&printScript->id);
}

bool PostgreSQLQuery::insertProduct(Product *product)
{
    if (!prepareQuery(QStringLiteral("INSERT INTO product (id, number, name, unit_code, amount, vat_rate, "
                                     "vat_excluded, category) VALUES (nextval('product_id_seq'), ?, ?, ?, ?, ?, ?, "
                                     "?) RETURNING id")))
        return false;
    bindProduct(product);
    return execReturningInsert(&product->id);
}
