#include "postgresqlquery.h"

#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/loggingcategories.h"
#include "core/payment.h"
#include "core/printscript.h"
#include "core/product.h"

#include <QSqlDriver>
#include <QSqlError>

PostgreSQLQuery::PostgreSQLQuery(QSqlQuery &query, QObject *parent)
    : Query(query, parent)
{
    likeOperator = QStringLiteral("ILIKE");
    // An escape string, so that the escape character is one backslash on
    // both backends.
    escapeClause = QStringLiteral(" ESCAPE E'\\\\'");
    m_sequenceQuery = QSqlQuery(sqlQuery.driver()->createResult());
    m_sequenceQuery.setForwardOnly(true);
}

int PostgreSQLQuery::sequenceValue(const QString &sequence)
{
    // The name is always one of this class's own sequence names.
    const QString statement = QStringLiteral("SELECT currval('") + sequence + QStringLiteral("')");
    qCDebug(logDatabase) << "Tietokantakysely:" << statement;
    if (!m_sequenceQuery.exec(statement)) {
        qCWarning(logDatabase) << "Tietokantavirhe:" << m_sequenceQuery.lastError().text();
        return 0;
    }
    const int value = m_sequenceQuery.next() ? m_sequenceQuery.value(0).toInt() : 0;
    m_sequenceQuery.finish();
    return value;
}

bool PostgreSQLQuery::execSequenceInsert(const QString &sequence, int *id)
{
    if (!execQuery())
        return false;
    const int newId = sequenceValue(sequence);
    if (newId < 1) {
        // The record keeps its old id, so that a later save does not take
        // some other row for it.
        const QString reason = m_sequenceQuery.lastError().text();
        setErrorText(tr("Tallennetun tietueen tunnistetta ei saatu luettua; tietuetta ei merkitty tallennetuksi. %1")
                         .arg(reason)
                         .trimmed());
        logWarning(lastError());
        return false;
    }
    *id = newId;
    return true;
}

bool PostgreSQLQuery::insertBankAccount(BankAccount *account)
{
    if (!prepareQuery(QStringLiteral("INSERT INTO bank_account (id, name, short_name, iban, bic, row_number, visible, "
                                     "deleted) VALUES (nextval('bank_account_id_seq'), ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    bindBankAccount(account);
    return execSequenceInsert(QStringLiteral("bank_account_id_seq"), &account->id);
}

bool PostgreSQLQuery::insertCustomer(Customer *customer)
{
    if (!prepareQuery(QStringLiteral(
            "INSERT INTO customer (id, number, name, street_name, post_code, town_name, country, contact, vat_number, "
            "reference_number, email_address, phone_number, payment_terms, properties, deleted) VALUES "
            "(nextval('customer_id_seq'), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    bindCustomer(customer);
    return execSequenceInsert(QStringLiteral("customer_id_seq"), &customer->id);
}

bool PostgreSQLQuery::insertInvoice(Invoice *invoice)
{
    if (!prepareQuery(QStringLiteral(
            "INSERT INTO invoice (id, customer_id, type, number, date, payment_terms, delivery, delivery_date, "
            "buyer_ref, seller_ref, interest_on_arrears, due_date, reference_number, total_amount, balance, "
            "properties) VALUES (nextval('invoice_id_seq'), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    bindInvoice(invoice);
    return execSequenceInsert(QStringLiteral("invoice_id_seq"), &invoice->id);
}

bool PostgreSQLQuery::insertInvoiceItem(InvoiceItem *item)
{
    if (!prepareQuery(QStringLiteral(
            "INSERT INTO invoice_item (id, invoice_id, product_number, product_name, quantity, unit_code, amount, "
            "vat_rate, vat_excluded, discount, text, row_number) VALUES (nextval('invoice_item_id_seq'), ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    bindInvoiceItem(item);
    return execSequenceInsert(QStringLiteral("invoice_item_id_seq"), &item->id);
}

bool PostgreSQLQuery::insertPayment(Payment *payment)
{
    if (!prepareQuery(QStringLiteral("INSERT INTO payment (id, invoice_id, date, bank_account_id, amount) VALUES "
                                     "(nextval('payment_id_seq'), ?, ?, ?, ?)")))
        return false;
    bindPayment(payment);
    return execSequenceInsert(QStringLiteral("payment_id_seq"), &payment->id);
}

bool PostgreSQLQuery::insertPrintScript(PrintScript *printScript)
{
    if (!prepareQuery(QStringLiteral("INSERT INTO print_script (id, type, name, source_code) VALUES "
                                     "(nextval('print_script_id_seq'), ?, ?, ?)")))
        return false;
    bindPrintScript(printScript);
    return execSequenceInsert(QStringLiteral("print_script_id_seq"), &printScript->id);
}

bool PostgreSQLQuery::insertProduct(Product *product)
{
    if (!prepareQuery(QStringLiteral("INSERT INTO product (id, number, name, unit_code, amount, vat_rate, "
                                     "vat_excluded, category) VALUES (nextval('product_id_seq'), ?, ?, ?, ?, ?, ?, "
                                     "?)")))
        return false;
    bindProduct(product);
    return execSequenceInsert(QStringLiteral("product_id_seq"), &product->id);
}
