#include "postgresqlquery.h"

#include "core/amountlimits.h"
#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/invoice.h"
#include "core/invoiceitem.h"
#include "core/loggingcategories.h"
#include "core/payment.h"
#include "core/printscript.h"
#include "core/product.h"
#include "db/postgresqldatabase.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVector>

#include <libpq-fe.h>

namespace {

// The row is inserted only when its invoice is found, the invoice's new
// amounts fit (the int columns, and a growing total the limit of invoice
// totals) and a row number is left after the invoice's highest. The row number is read in the same statement, which sees every row
// committed before the write lock was taken. The casts give the values of the
// SELECT their types.
// The write lock; the key is that of PostgreSQLDatabase::transaction().
const QByteArray lockStatementText = QByteArrayLiteral("SELECT pg_advisory_xact_lock(")
                                     + QByteArray::number(PostgreSQLDatabase::writeLockKey) + ')';
const char *const lockStatement = lockStatementText.constData();

const char addInvoiceItemStatement[] =
    "WITH changed AS (UPDATE invoice SET total_amount = total_amount + CAST($1 AS BIGINT), "
    "balance = balance + CAST($1 AS BIGINT) WHERE id = $2 AND total_amount + CAST($1 AS BIGINT) BETWEEN "
    "-2147483648 AND 2147483647 AND balance + CAST($1 AS BIGINT) BETWEEN -2147483648 AND 2147483647 "
    "AND (CAST($1 AS BIGINT) <= 0 OR total_amount + CAST($1 AS BIGINT) <= CAST($3 AS BIGINT)) "
    "AND (SELECT COALESCE(max(row_number), 0) FROM invoice_item WHERE invoice_id = $2) < 2147483647 "
    "RETURNING id, number, total_amount), "
    "saved AS (INSERT INTO invoice_item (id, invoice_id, product_number, product_name, quantity, unit_code, "
    "amount, vat_rate, vat_excluded, discount, text, row_number) SELECT nextval('invoice_item_id_seq'), "
    "changed.id, CAST($4 AS TEXT), CAST($5 AS TEXT), CAST($6 AS BIGINT), CAST($7 AS TEXT), CAST($8 AS BIGINT), "
    "CAST($9 AS INTEGER), CAST($10 AS BOOLEAN), CAST($11 AS INTEGER), CAST($12 AS TEXT), "
    "(SELECT COALESCE(max(row_number) + 1, 0) FROM invoice_item WHERE invoice_id = changed.id) "
    "FROM changed RETURNING id, row_number) "
    "SELECT changed.number, changed.total_amount, saved.id, saved.row_number FROM changed, saved";

// A new invoice, inserted only when the highest invoice number is the one
// given: its number was taken after that one.
const char addInvoiceStatement[] =
    "INSERT INTO invoice (id, customer_id, type, number, date, payment_terms, delivery, delivery_date, buyer_ref, "
    "seller_ref, interest_on_arrears, due_date, reference_number, total_amount, balance, properties) "
    "SELECT nextval('invoice_id_seq'), CAST($2 AS INTEGER), CAST($3 AS INTEGER), CAST($4 AS INTEGER), "
    "CAST(NULLIF($5, '') AS DATE), CAST($6 AS TEXT), CAST($7 AS TEXT), CAST(NULLIF($8, '') AS DATE), "
    "CAST($9 AS TEXT), CAST($10 AS TEXT), CAST($11 AS INTEGER), CAST(NULLIF($12, '') AS DATE), "
    "CAST($13 AS TEXT), CAST($14 AS INTEGER), CAST($15 AS INTEGER), CAST($16 AS TEXT) "
    "WHERE (SELECT COALESCE(max(number), 0) FROM invoice) = CAST($1 AS INTEGER) RETURNING id";

QString resultError(const PGresult *result, PGconn *connection)
{
    const char *message = result ? PQresultErrorMessage(result) : PQerrorMessage(connection);
    return QString::fromUtf8(message).trimmed();
}

} // namespace

PostgreSQLQuery::PostgreSQLQuery(QSqlQuery &query, QObject *parent)
    : Query(query, parent)
{
    likeOperator = QStringLiteral("ILIKE");
    // An escape string, so that the escape character is one backslash on
    // both backends.
    escapeClause = QStringLiteral(" ESCAPE E'\\\\'");
    m_addInvoiceItem.text = addInvoiceItemStatement;
    m_addInvoiceItem.name = QByteArrayLiteral("norvela_add_invoice_item");
    m_addInvoice.text = addInvoiceStatement;
    m_addInvoice.name = QByteArrayLiteral("norvela_add_invoice");
    m_lock.text = lockStatement;
    m_lock.name = QByteArrayLiteral("norvela_write_lock");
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


PGconn *PostgreSQLQuery::connection() const
{
    if (!sqlQuery.driver() || !sqlQuery.driver()->isOpen())
        return nullptr;
    const QVariant handle = sqlQuery.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.data());
}

bool PostgreSQLQuery::writesAlone() const
{
    return true;
}

int PostgreSQLQuery::execLocked(LockedStatement &statement, const QVector<QByteArray> &values, QVector<QByteArray> *row)
{
    setErrorText(QString());
    // Whatever the handle still holds is let go, so that the connection is
    // free for statements of its own.
    sqlQuery.finish();
    PGconn *pg = connection();
    if (!pg) {
        setErrorText(tr("Tietokantayhteys on suljettu."));
        return -1;
    }
    // A forward-only result that was not read to its end still holds the
    // connection; executing a statement through the driver drops it the same
    // way.
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE) {
        while (PGresult *rest = PQgetResult(pg))
            PQclear(rest);
    }
    const PGTransactionStatusType status = PQtransactionStatus(pg);
    if (status != PQTRANS_IDLE && status != PQTRANS_INTRANS) {
        setErrorText(tr("Tietokantayhteys on varattu."));
        logWarning(lastError());
        return -1;
    }
    // Outside a transaction the statement gets one of its own: the lock and
    // the statement go to the server together, and the synchronisation point
    // ends the implicit transaction that holds them, committing it when
    // neither failed and rolling it back otherwise.
    const bool ownTransaction = status == PQTRANS_IDLE;
    QVector<const char *> pointers;
    for (const QByteArray &value : values)
        pointers.append(value.constData());
    const QByteArray name = statement.name + QByteArray::number(statement.generation);
    const QByteArray lockName = m_lock.name + QByteArray::number(m_lock.generation);

    if (!PQenterPipelineMode(pg)) {
        setErrorText(resultError(nullptr, pg));
        logWarning(lastError());
        return -1;
    }
    // Each statement sent gives its results, ended by a null, before the
    // synchronisation point.
    enum Kind { Other, PrepareLock, Prepare, Rows };
    QVector<Kind> kinds;
    bool sent = true;
    if (ownTransaction) {
        if (!m_lock.prepared) {
            sent = PQsendPrepare(pg, lockName.constData(), m_lock.text, 0, nullptr);
            kinds << PrepareLock;
        }
        sent = sent && PQsendQueryPrepared(pg, lockName.constData(), 0, nullptr, nullptr, nullptr, 0);
        kinds << Other;
    }
    if (!statement.prepared) {
        sent = sent && PQsendPrepare(pg, name.constData(), statement.text, 0, nullptr);
        kinds << Prepare;
    }
    sent = sent && PQsendQueryPrepared(pg, name.constData(), pointers.size(), pointers.constData(), nullptr, nullptr, 0);
    kinds << Rows;
    sent = sent && PQpipelineSync(pg);

    QString error = sent ? QString() : resultError(nullptr, pg);
    int found = 0;
    for (int i = 0; sent && i < kinds.size(); ++i) {
        while (PGresult *result = PQgetResult(pg)) {
            const ExecStatusType resultStatus = PQresultStatus(result);
            if (resultStatus == PGRES_FATAL_ERROR && error.isEmpty())
                error = resultError(result, pg);
            if (kinds.at(i) == Prepare && resultStatus == PGRES_COMMAND_OK)
                statement.prepared = true;
            if (kinds.at(i) == PrepareLock && resultStatus == PGRES_COMMAND_OK)
                m_lock.prepared = true;
            if (kinds.at(i) == Rows && resultStatus == PGRES_TUPLES_OK && PQntuples(result) == 1) {
                found = 1;
                row->clear();
                for (int column = 0; column < PQnfields(result); ++column)
                    row->append(QByteArray(PQgetvalue(result, 0, column)));
            }
            PQclear(result);
        }
    }
    // Up to the synchronisation point, which ends the pipeline (a failed
    // commit answers before it); a lost connection ends it too.
    bool synchronised = false;
    while (sent && !synchronised && PQstatus(pg) == CONNECTION_OK) {
        PGresult *result = PQgetResult(pg);
        if (!result)
            continue;
        synchronised = PQresultStatus(result) == PGRES_PIPELINE_SYNC;
        if (PQresultStatus(result) == PGRES_FATAL_ERROR && error.isEmpty())
            error = resultError(result, pg);
        PQclear(result);
    }
    if (!PQexitPipelineMode(pg) && error.isEmpty())
        error = resultError(nullptr, pg);
    if (error.isEmpty() && !synchronised)
        error = tr("Tietokantatapahtuman vahvistaminen epäonnistui.");
    if (error.isEmpty())
        return found;

    // The failure may have been a prepared statement's own: the next call
    // prepares them afresh, under names of their own.
    for (LockedStatement *prepared : {&statement, &m_lock}) {
        prepared->prepared = false;
        ++prepared->generation;
    }
    // The synchronisation point has rolled back a transaction of its own;
    // one left open all the same is not left holding the lock.
    if (ownTransaction && PQtransactionStatus(pg) == PQTRANS_INERROR)
        PQclear(PQexec(pg, "ROLLBACK"));
    setErrorText(error);
    logWarning(error);
    return -1;
}

bool PostgreSQLQuery::readNewId(const QVector<QByteArray> &row, int columns, int column, int *id)
{
    bool ok = row.size() == columns;
    const int newId = ok ? row.at(column).toInt(&ok) : 0;
    if (!ok || newId < 1) {
        // The record keeps its old id, so that a later save does not take
        // some other row for it.
        setErrorText(tr("Tallennetun tietueen tunnistetta ei saatu luettua; tietuetta ei merkitty tallennetuksi."));
        logWarning(lastError());
        return false;
    }
    *id = newId;
    return true;
}

int PostgreSQLQuery::addInvoiceItem(InvoiceItem *item, long long rowTotal, int *number, int *totalAmount)
{
    const QVector<QByteArray> values = {QByteArray::number(rowTotal),
                                        QByteArray::number(item->invoiceId),
                                        QByteArray::number(AmountLimits::maxInvoiceTotal),
                                        item->productNumber.toUtf8(),
                                        item->productName.toUtf8(),
                                        QByteArray::number(item->quantity),
                                        item->unitCode.toUtf8(),
                                        QByteArray::number(item->amount),
                                        QByteArray::number(item->vatRate),
                                        item->vatExcluded ? QByteArrayLiteral("true") : QByteArrayLiteral("false"),
                                        QByteArray::number(item->discount),
                                        item->text.toUtf8()};
    QVector<QByteArray> row;
    const int found = execLocked(m_addInvoiceItem, values, &row);
    if (found < 0)
        return found;
    if (found == 0) {
        // Nothing was changed; the highest row number may be the reason.
        int rowNumber = 0;
        return nextInvoiceItemRowNumber(item->invoiceId, rowNumber) ? 0 : -1;
    }
    int newId = 0;
    if (!readNewId(row, 4, 2, &newId))
        return -1;
    *number = row.at(0).toInt();
    *totalAmount = row.at(1).toInt();
    item->id = newId;
    item->rowNumber = row.at(3).toInt();
    return 1;
}

int PostgreSQLQuery::addInvoiceAfter(Invoice *invoice, int highest)
{
    // Dates as the driver writes them; a date that is not set is the empty
    // value, which the statement turns into NULL.
    const auto date = [](const QDate &value) {
        return value.isValid() ? value.toString(Qt::ISODate).toLatin1() : QByteArray();
    };
    const QVector<QByteArray> values = {QByteArray::number(highest),
                                        QByteArray::number(invoice->customerId),
                                        QByteArray::number(invoice->type),
                                        QByteArray::number(invoice->number),
                                        date(invoice->date),
                                        invoice->paymentTerms.toUtf8(),
                                        invoice->delivery.toUtf8(),
                                        date(invoice->deliveryDate),
                                        invoice->buyerRef.toUtf8(),
                                        invoice->sellerRef.toUtf8(),
                                        QByteArray::number(invoice->interestOnArrears),
                                        date(invoice->dueDate),
                                        invoice->referenceNumber.toUtf8(),
                                        QByteArray::number(invoice->totalAmount),
                                        QByteArray::number(invoice->balance),
                                        invoice->propertiesToString().toUtf8()};
    QVector<QByteArray> row;
    const int found = execLocked(m_addInvoice, values, &row);
    if (found <= 0)
        return found;
    return readNewId(row, 1, 0, &invoice->id) ? 1 : -1;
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
