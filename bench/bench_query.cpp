// Times the invoice and payment searches and fetches of Query against the
// same SQL run through a bare QSqlQuery, on SQLite and on PostgreSQL, over
// a company database of 100 000 invoices, 500 000 rows and 100 000
// payments. Prints one line per case with the ratio Query / bare.
//
// Usage: bench_query [sqlite|postgresql|all] [invoices]
// PostgreSQL comes from NORVELA_TEST_PGHOST, NORVELA_TEST_PGPORT,
// NORVELA_TEST_PGUSER and NORVELA_TEST_PGPASSWORD.

#include "bench/median.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/invoiceitem.h"
#include "core/payment.h"
#include "core/paymentcriteria.h"
#include "db/postgresqldatabase.h"
#include "db/query.h"
#include "db/sqlitedatabase.h"
#include "tests/support/testenvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Shared by every function here for progress and results; Qt::endl also flushes, so each line
// appears at once even while a long fill or case is still running.
QTextStream out(stdout);

// The column order is what readSummary reads by index; the as-of-date filter in the summaries case
// also reads column 0 as the id and column 8 as the total.
const QString summarySelect = QStringLiteral(
    "SELECT id, customer_id, type, number, date, due_date, delivery_date, reference_number, total_amount, balance "
    "FROM invoice");
// Sixteen columns, in the order readDetails reads them by index 0 to 15; reordering them here
// without changing readDetails would put values into the wrong fields.
const QString detailSelect = QStringLiteral(
    "SELECT id, customer_id, type, number, date, payment_terms, delivery, delivery_date, buyer_ref, seller_ref, "
    "interest_on_arrears, due_date, reference_number, total_amount, balance, properties FROM invoice");
// Joined with invoice so that the items case can order by i.number and pick rows through an
// invoice subquery; columns match readItem.
const QString itemSelect = QStringLiteral(
    "SELECT r.id, r.invoice_id, r.product_number, r.product_name, r.quantity, r.unit_code, r.amount, r.vat_rate, "
    "r.vat_excluded, r.discount, r.text, r.row_number FROM invoice_item r INNER JOIN invoice i ON r.invoice_id = "
    "i.id");
// Uses the aliases p and i, so the payment conditions built with the "p." prefix and the invoice
// conditions built with "i." in invoicePart fit this statement.
const QString paymentJoinSelect = QStringLiteral(
    "SELECT p.id, p.invoice_id, p.date, p.bank_account_id, p.amount FROM payment p INNER JOIN invoice i ON "
    "p.invoice_id = i.id");
// Invoice columns come at 0 to 7 and payment columns at 8 to 12, which is why readJournal hands
// the payment part to readPayment with an offset of 8.
const QString journalSelect = QStringLiteral(
    "SELECT i.id, i.customer_id, i.number, i.date, i.due_date, i.delivery_date, i.total_amount, i.balance, p.id, "
    "p.invoice_id, p.date, p.bank_account_id, p.amount FROM payment p INNER JOIN invoice i ON p.invoice_id = i.id");

// Runs one statement and reports whether it worked, printing the driver's error and the statement
// on failure; with no values it is executed directly, with values it is prepared, bound by
// position in list order and then executed.
bool run(QSqlDatabase db, const QString &statement, const QVariantList &values = {})
{
    QSqlQuery query(db);
    // Statements such as ANALYZE cannot be prepared.
    if (values.isEmpty() ? !query.exec(statement) : !query.prepare(statement)) {
        out << "failed: " << query.lastError().text() << "\n" << statement << Qt::endl;
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!values.isEmpty() && !query.exec()) {
        out << "exec failed: " << query.lastError().text() << "\n" << statement << Qt::endl;
        return false;
    }
    return true;
}

// Fills the database in a few set-based statements. Invoice n has number n,
// dates spread over ten years in number order, every second one a delivery
// date, every third one open; five rows and one payment each.
bool fill(QSqlDatabase db, bool postgreSQL, int invoices)
{
    // Five rows per invoice, so the default 100 000 invoices give 500 000 rows.
    const int rows = invoices * 5;
    QStringList statements;
    // PostgreSQL takes ids from the tables' sequences and counts with generate_series, the count
    // bound as $1; the SQLite branch below lets the ids be assigned and counts with a recursive
    // CTE.
    if (postgreSQL) {
        statements << QStringLiteral(
            "INSERT INTO customer (id, number, name, street_name, post_code, town_name, country, contact, "
            "vat_number, reference_number, email_address, phone_number, payment_terms, properties, deleted) SELECT "
            "nextval('customer_id_seq'), n, 'Asiakas ' || n, '', '', '', '', '', '', '', '', '', '', '', FALSE FROM "
            "generate_series(1, $1::int) AS g(n)");
        statements << QStringLiteral(
            "INSERT INTO bank_account (id, name, short_name, iban, bic, row_number, visible, deleted) VALUES "
            "(nextval('bank_account_id_seq'), 'Pankki', 'P', 'FI2112345600000785', 'NDEAFIHH', 1, TRUE, FALSE)");
        // Dates advance with the number: n * 3650 / count days after the first day, in integer
        // division, so with 100 000 invoices invoice 50 000 falls 1825 days in; customer_id 1 + n
        // % 100 points at the 100 customers inserted first.
        statements << QStringLiteral(
            "INSERT INTO invoice (id, customer_id, type, number, date, payment_terms, delivery, delivery_date, "
            "buyer_ref, seller_ref, interest_on_arrears, due_date, reference_number, total_amount, balance, "
            "properties) SELECT nextval('invoice_id_seq'), 1 + n % 100, n % 4, n, DATE '2015-01-01' + (n * 3650 / "
            "$1::int), '14 päivää netto', '', CASE WHEN n % 2 = 0 THEN DATE '2015-01-01' + (n * 3650 / $1::int) + "
            "3 END, '', '', 800, DATE '2015-01-15' + (n * 3650 / $1::int), n || '0', 1000 + n % 5000, CASE WHEN n % "
            "3 = 0 THEN 1000 + n % 5000 ELSE 0 END, E't1=Kiitos\\n' FROM generate_series(1, $1::int) AS g(n)");
        // Row m belongs to invoice (m - 1) / 5 + 1, so rows 1 to 5 go to invoice 1 and rows 6 to
        // 10 to invoice 2; row_number m % 5 runs 1, 2, 3, 4, 0 within each invoice.
        statements << QStringLiteral(
            "INSERT INTO invoice_item (id, invoice_id, product_number, product_name, quantity, unit_code, amount, "
            "vat_rate, vat_excluded, discount, text, row_number) SELECT nextval('invoice_item_id_seq'), (m - 1) / 5 "
            "+ 1, 'R' || (m % 50), 'Ruuvi', 10000 + m % 7, 'kpl', 125000, 2550, FALSE, 0, 'Ruuvi M' || (m % 50), m % 5 "
            "FROM generate_series(1, $1::int) AS g(m)");
        // One payment per invoice: even-numbered ones get bank account 1 and the others NULL, and
        // every third invoice is paid 500 while the rest are paid their full total.
        statements << QStringLiteral(
            "INSERT INTO payment (id, invoice_id, date, bank_account_id, amount) SELECT nextval('payment_id_seq'), "
            "n, DATE '2015-01-21' + (n * 3650 / $1::int), CASE WHEN n % 2 = 0 THEN 1 END, CASE WHEN n % 3 = 0 THEN "
            "500 ELSE 1000 + n % 5000 END FROM generate_series(1, $1::int) AS g(n)");
    } else {
        // c.total is the count, bound once and used in the date spread.
        const QString numbers = QStringLiteral("WITH RECURSIVE c(total) AS (SELECT ?), g(n) AS (SELECT 1 UNION ALL "
                                               "SELECT n + 1 FROM g, c WHERE n < c.total) ");
        statements << numbers + QStringLiteral(
            "INSERT INTO customer (number, name, street_name, post_code, town_name, country, contact, vat_number, "
            "reference_number, email_address, phone_number, payment_terms, properties, deleted) SELECT n, "
            "'Asiakas ' || n, '', '', '', '', '', '', '', '', '', '', '', 0 FROM g");
        statements << QStringLiteral(
            "INSERT INTO bank_account (name, short_name, iban, bic, row_number, visible, deleted) VALUES ('Pankki', "
            "'P', 'FI2112345600000785', 'NDEAFIHH', 1, 1, 0)");
        statements << numbers + QStringLiteral(
            "INSERT INTO invoice (customer_id, type, number, date, payment_terms, delivery, delivery_date, buyer_ref, "
            "seller_ref, interest_on_arrears, due_date, reference_number, total_amount, balance, properties) SELECT "
            "1 + n % 100, n % 4, n, date('2015-01-01', '+' || (n * 3650 / c.total) || ' days'), '14 päivää netto', '', "
            "CASE WHEN n % 2 = 0 THEN date('2015-01-04', '+' || (n * 3650 / c.total) || ' days') END, '', '', 800, "
            "date('2015-01-15', '+' || (n * 3650 / c.total) || ' days'), n || '0', 1000 + n % 5000, CASE WHEN n % 3 = 0 "
            "THEN 1000 + n % 5000 ELSE 0 END, 't1=Kiitos' || char(10) FROM g, c");
        statements << numbers + QStringLiteral(
            "INSERT INTO invoice_item (invoice_id, product_number, product_name, quantity, unit_code, amount, "
            "vat_rate, vat_excluded, discount, text, row_number) SELECT (n - 1) / 5 + 1, 'R' || (n % 50), 'Ruuvi', "
            "10000 + n % 7, 'kpl', 125000, 2550, 0, 0, 'Ruuvi M' || (n % 50), n % 5 FROM g");
        statements << numbers + QStringLiteral(
            "INSERT INTO payment (invoice_id, date, bank_account_id, amount) SELECT n, date('2015-01-21', '+' || (n "
            "* 3650 / c.total) || ' days'), CASE WHEN n % 2 = 0 THEN 1 END, CASE WHEN n % 3 = 0 THEN 500 ELSE 1000 + n % "
            "5000 END FROM g, c");
    }
    // One count per statement in the order both branches append them: 100 customers, none for the
    // bank account (so run executes it directly), then invoices, rows and payments.
    const QList<int> counts = {100, 0, invoices, rows, invoices};
    // All inserts go into one transaction; any failure rolls it back, so no half-filled database
    // is ever measured.
    if (!db.transaction())
        return false;
    for (int i = 0; i < statements.size(); ++i) {
        const QVariantList values = counts.at(i) > 0 ? QVariantList{counts.at(i)} : QVariantList{};
        if (!run(db, statements.at(i), values)) {
            db.rollback();
            return false;
        }
    }
    if (!db.commit())
        return false;
    // After the commit every table is analysed, so both backends plan the timed statements with
    // statistics for the filled data.
    for (const char *table : {"customer", "bank_account", "invoice", "invoice_item", "payment"}) {
        if (!run(db, QStringLiteral("ANALYZE ") + QLatin1String(table)))
            return false;
    }
    return true;
}

// The bare side reads every column into the same records with the same
// conversions as the Query readers, so that only the layer itself differs.
void readSummary(const QSqlQuery &q, Invoice *invoice)
{
    invoice->id = q.value(0).toInt();
    invoice->customerId = q.value(1).toInt();
    invoice->type = q.value(2).toInt();
    invoice->number = q.value(3).toInt();
    invoice->date = q.value(4).toDate();
    invoice->dueDate = q.value(5).toDate();
    invoice->deliveryDate = q.value(6).toDate();
    invoice->referenceNumber = q.value(7).toString();
    invoice->totalAmount = q.value(8).toInt();
    invoice->balance = q.value(9).toInt();
}

// Reads the columns of detailSelect; the properties text in column 15 goes through
// propertiesFromString rather than being stored as it stands.
void readDetails(const QSqlQuery &q, Invoice *invoice)
{
    invoice->id = q.value(0).toInt();
    invoice->customerId = q.value(1).toInt();
    invoice->type = q.value(2).toInt();
    invoice->number = q.value(3).toInt();
    invoice->date = q.value(4).toDate();
    invoice->paymentTerms = q.value(5).toString();
    invoice->delivery = q.value(6).toString();
    invoice->deliveryDate = q.value(7).toDate();
    invoice->buyerRef = q.value(8).toString();
    invoice->sellerRef = q.value(9).toString();
    invoice->interestOnArrears = q.value(10).toInt();
    invoice->dueDate = q.value(11).toDate();
    invoice->referenceNumber = q.value(12).toString();
    invoice->totalAmount = q.value(13).toInt();
    invoice->balance = q.value(14).toInt();
    invoice->propertiesFromString(q.value(15).toString());
}

void readItem(const QSqlQuery &q, InvoiceItem *item)
{
    item->id = q.value(0).toInt();
    item->invoiceId = q.value(1).toInt();
    item->productNumber = q.value(2).toString();
    item->productName = q.value(3).toString();
    // Quantity and amount are read as 64-bit values, the other numbers as int.
    item->quantity = q.value(4).toLongLong();
    item->unitCode = q.value(5).toString();
    item->amount = q.value(6).toLongLong();
    item->vatRate = q.value(7).toInt();
    item->vatExcluded = q.value(8).toBool();
    item->discount = q.value(9).toInt();
    item->text = q.value(10).toString();
    item->rowNumber = q.value(11).toInt();
}

// first is the column where the payment starts: 0 when only payments are selected, 8 in the
// journal statement.
void readPayment(const QSqlQuery &q, int first, Payment *payment)
{
    payment->id = q.value(first).toInt();
    payment->invoiceId = q.value(first + 1).toInt();
    payment->date = q.value(first + 2).toDate();
    const QVariant bankAccountId = q.value(first + 3);
    // The fill leaves the bank account NULL for odd-numbered invoices; a NULL is stored as -1
    // rather than converted to 0.
    payment->bankAccountId = bankAccountId.isNull() ? -1 : bankAccountId.toInt();
    payment->amount = q.value(first + 4).toInt();
}

// Reads only the invoice columns journalSelect has, so type and reference number are left as they
// were.
void readJournal(const QSqlQuery &q, Invoice *invoice, Payment *payment)
{
    invoice->id = q.value(0).toInt();
    invoice->customerId = q.value(1).toInt();
    invoice->number = q.value(2).toInt();
    invoice->date = q.value(3).toDate();
    invoice->dueDate = q.value(4).toDate();
    invoice->deliveryDate = q.value(5).toDate();
    invoice->totalAmount = q.value(6).toInt();
    invoice->balance = q.value(7).toInt();
    readPayment(q, 8, payment);
}

// A bare forward-only statement, prepared afresh as Query does.
class Bare
{
public:
    // Forward-only, so the driver need not keep rows for scrolling back, as each case reads its
    // rows once from first to last.
    explicit Bare(QSqlDatabase db)
        : query(db)
    {
        query.setForwardOnly(true);
    }

    // Prepares and binds on every call, so a case that runs the same statement many times pays for
    // preparing each time; returns false if either the prepare or the exec fails.
    bool exec(const QString &statement, const QVariantList &values)
    {
        if (!query.prepare(statement))
            return false;
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec();
    }

    // The payments up to the balance date of the invoices the criteria
    // select, summed per invoice.
    bool paymentSums(Query *builder, InvoiceCriteria *criteria, QMap<int, int> *sums)
    {
        // Payments are limited to those dated up to the balance date; buildPaymentWhereClause
        // reports whether it wrote any condition, which decides below whether the invoice part
        // starts with AND or WHERE.
        sums->clear();
        PaymentCriteria paymentCriteria;
        paymentCriteria.dateTo = criteria->balanceDate;
        QString statement = paymentJoinSelect;
        QVariantList values;
        const bool any = builder->buildPaymentWhereClause(&paymentCriteria, criteria, statement, values,
                                                          QStringLiteral("p."), QStringLiteral(" WHERE "));
        // Restricts the payments to invoices the criteria select, through the same builder the
        // Query side uses.
        invoicePart(builder, criteria, any ? QStringLiteral(" AND ") : QStringLiteral(" WHERE "),
                    QStringLiteral("p.invoice_id"), &statement, &values);
        statement += QStringLiteral(" ORDER BY i.number, p.date, p.bank_account_id");
        if (!exec(statement, values))
            return false;
        Payment payment;
        while (query.next()) {
            readPayment(query, 0, &payment);
            (*sums)[payment.invoiceId] += payment.amount;
        }
        return true;
    }

    // With no limit (negative) the invoice conditions go straight onto the joined invoice alias i;
    // with a limit they are wrapped in a subquery over alias j ordered by number, so the limit
    // counts invoices and not joined payment or item rows.
    static void invoicePart(Query *builder, InvoiceCriteria *criteria, const QString &keyword, const QString &column,
                            QString *statement, QVariantList *values)
    {
        if (criteria->limit < 0) {
            builder->buildInvoiceWhereClause(criteria, *statement, *values, QStringLiteral("i."), keyword);
            return;
        }
        *statement += keyword + column + QStringLiteral(" IN (SELECT j.id FROM invoice j");
        builder->buildInvoiceWhereClause(criteria, *statement, *values, QStringLiteral("j."),
                                         QStringLiteral(" WHERE "));
        *statement += criteria->descending ? QStringLiteral(" ORDER BY j.number DESC LIMIT ?)")
                                           : QStringLiteral(" ORDER BY j.number LIMIT ?)");
        // The limit is bound last, matching the placeholder that ends the subquery after any
        // placeholders the builder added.
        values->append(criteria->limit);
    }

    // Public so that the cases step through the rows and read columns directly after exec.
    QSqlQuery query;
};

// A named pair of runs over the same data; each returns how many rows it read, or -1 when a
// statement failed, and measure compares both count and time.
struct Case
{
    QString name;
    std::function<int(Query *)> viaQuery;
    std::function<int(QSqlDatabase, Query *)> viaBare;
};

// balanceMode 0 keeps only invoices with nothing left to pay, 1 only those with something left,
// any other value keeps all; total 1500 with 500 paid leaves 1000, so mode 1 keeps it and mode 0
// drops it.
bool wanted(int total, int open, int balanceMode)
{
    const int remaining = total - open;
    return balanceMode == 0 ? remaining == 0 : balanceMode == 1 ? remaining != 0 : true;
}

// Builds every case; invoices is captured where ids are spread over the whole table.
QList<Case> cases(int invoices)
{
    QList<Case> list;

    // The invoice list: summaries by criteria, read with invoiceSummary.
    const auto summaries = [](const QString &name, std::function<void(InvoiceCriteria *)> setup) {
        Case c;
        c.name = name;
        c.viaQuery = [setup](Query *query) {
            InvoiceCriteria criteria;
            setup(&criteria);
            int n = 0;
            if (!query->fetchInvoiceSummaries(&criteria))
                return -1;
            Invoice invoice;
            while (query->nextInvoice()) {
                query->invoiceSummary(&invoice);
                ++n;
            }
            return n;
        };
        c.viaBare = [setup](QSqlDatabase db, Query *builder) {
            InvoiceCriteria criteria;
            setup(&criteria);
            Bare bare(db);
            QMap<int, int> sums;
            // With a balance date the bare side first sums each invoice's payments up to that date
            // and then drops rows client-side through wanted; without one every selected row is
            // read.
            const bool asOfDate = criteria.balanceDate.isValid();
            if (asOfDate && !bare.paymentSums(builder, &criteria, &sums))
                return -1;
            QString statement = summarySelect;
            QVariantList values;
            // No prefix, because summarySelect reads the invoice table without an alias.
            builder->buildInvoiceWhereClause(&criteria, statement, values, QString(), QStringLiteral(" WHERE "));
            statement += criteria.descending ? QStringLiteral(" ORDER BY number DESC") : QStringLiteral(" ORDER BY number");
            // Only a positive limit adds a LIMIT clause; otherwise every matching invoice is read.
            if (criteria.limit > 0) {
                statement += QStringLiteral(" LIMIT ?");
                values.append(criteria.limit);
            }
            if (!bare.exec(statement, values))
                return -1;
            int n = 0;
            Invoice invoice;
            while (bare.query.next()) {
                if (asOfDate
                    && !wanted(bare.query.value(8).toInt(), sums.value(bare.query.value(0).toInt()),
                               criteria.balanceMode))
                    continue;
                readSummary(bare.query, &invoice);
                ++n;
            }
            return n;
        };
        return c;
    };

    list << summaries(QStringLiteral("summaries, all"), [](InvoiceCriteria *) {});
    // Invoices dated in 2019 with something still to pay.
    list << summaries(QStringLiteral("summaries, one year open"), [](InvoiceCriteria *c) {
        c->dateFrom = QDate(2019, 1, 1);
        c->dateTo = QDate(2019, 12, 31);
        c->balanceMode = 1;
    });
    list << summaries(QStringLiteral("summaries, open on a date"), [](InvoiceCriteria *c) {
        // Setting a balance date makes the bare side take the paymentSums path above.
        c->balanceDate = QDate(2020, 6, 30);
        c->balanceMode = 1;
    });
    list << summaries(QStringLiteral("summaries, type and customer"), [](InvoiceCriteria *c) {
        c->typeMask = 5;
        c->customerId = 7;
    });
    list << summaries(QStringLiteral("summaries, row text"), [](InvoiceCriteria *c) {
        c->text = QStringLiteral("*uuvi m17");
        c->limit = 500;
        c->descending = true;
    });

    Case details;
    details.name = QStringLiteral("details, last 1000");
    // The 1000 highest-numbered invoices with all their detail columns.
    details.viaQuery = [](Query *query) {
        InvoiceCriteria criteria;
        criteria.limit = 1000;
        criteria.descending = true;
        int n = 0;
        if (!query->fetchInvoiceDetails(&criteria))
            return -1;
        Invoice invoice;
        while (query->nextInvoice()) {
            query->invoiceDetails(&invoice);
            ++n;
        }
        return n;
    };
    details.viaBare = [](QSqlDatabase db, Query *) {
        Bare bare(db);
        // The same selection written out directly: highest numbers first, 1000 at most.
        if (!bare.exec(detailSelect + QStringLiteral(" ORDER BY number DESC LIMIT ?"), {1000}))
            return -1;
        int n = 0;
        Invoice invoice;
        while (bare.query.next()) {
            readDetails(bare.query, &invoice);
            ++n;
        }
        return n;
    };
    list << details;

    Case items;
    items.name = QStringLiteral("rows of the last 1000");
    items.viaQuery = [](Query *query) {
        InvoiceCriteria criteria;
        criteria.limit = 1000;
        criteria.descending = true;
        int n = 0;
        if (!query->fetchInvoiceItems(&criteria))
            return -1;
        InvoiceItem item;
        while (query->next()) {
            query->invoiceItem(&item);
            ++n;
        }
        return n;
    };
    items.viaBare = [](QSqlDatabase db, Query *builder) {
        InvoiceCriteria criteria;
        criteria.limit = 1000;
        criteria.descending = true;
        QString statement = itemSelect;
        QVariantList values;
        // The subquery picks the ids of the 1000 highest-numbered invoices, and their rows are
        // ordered by invoice number and row number; with the fill that is 5000 rows on each side.
        statement += QStringLiteral(" WHERE r.invoice_id IN (SELECT j.id FROM invoice j");
        builder->buildInvoiceWhereClause(&criteria, statement, values, QStringLiteral("j."), QStringLiteral(" WHERE "));
        statement += QStringLiteral(" ORDER BY j.number DESC LIMIT ?) ORDER BY i.number, r.row_number");
        values.append(1000);
        Bare bare(db);
        if (!bare.exec(statement, values))
            return -1;
        int n = 0;
        InvoiceItem item;
        while (bare.query.next()) {
            readItem(bare.query, &item);
            ++n;
        }
        return n;
    };
    list << items;

    Case journal;
    // Payments made in 2021, each with its invoice, the balance taken as of the end of that year.
    journal.name = QStringLiteral("payment journal, one year");
    journal.viaQuery = [](Query *query) {
        InvoiceCriteria criteria;
        criteria.balanceDate = QDate(2021, 12, 31);
        PaymentCriteria paymentCriteria;
        paymentCriteria.dateFrom = QDate(2021, 1, 1);
        paymentCriteria.dateTo = QDate(2021, 12, 31);
        int n = 0;
        if (!query->fetchInvoicesAndPayments(&criteria, &paymentCriteria))
            return -1;
        Invoice invoice;
        Payment payment;
        while (query->nextInvoice()) {
            query->invoiceAndPayment(&invoice, &payment);
            ++n;
        }
        return n;
    };
    journal.viaBare = [](QSqlDatabase db, Query *builder) {
        InvoiceCriteria criteria;
        criteria.balanceDate = QDate(2021, 12, 31);
        PaymentCriteria paymentCriteria;
        paymentCriteria.dateFrom = QDate(2021, 1, 1);
        paymentCriteria.dateTo = QDate(2021, 12, 31);
        Bare bare(db);
        QMap<int, int> sums;
        // Payment sums up to the balance date are gathered first, so each joined row can have its
        // balance recomputed below.
        if (!bare.paymentSums(builder, &criteria, &sums))
            return -1;
        QString statement = journalSelect;
        QVariantList values;
        const bool any = builder->buildPaymentWhereClause(&paymentCriteria, &criteria, statement, values,
                                                          QStringLiteral("p."), QStringLiteral(" WHERE "));
        Bare::invoicePart(builder, &criteria, any ? QStringLiteral(" AND ") : QStringLiteral(" WHERE "),
                          QStringLiteral("p.invoice_id"), &statement, &values);
        statement += QStringLiteral(" ORDER BY p.date, i.number");
        if (!bare.exec(statement, values))
            return -1;
        int n = 0;
        Invoice invoice;
        Payment payment;
        while (bare.query.next()) {
            readJournal(bare.query, &invoice, &payment);
            // The balance shown is the total less what was paid by the balance date: a total of
            // 1500 with 500 paid gives 1000.
            invoice.balance = invoice.totalAmount - sums.value(invoice.id);
            ++n;
        }
        return n;
    };
    list << journal;

    Case payments;
    payments.name = QStringLiteral("payments, all");
    payments.viaQuery = [](Query *query) {
        PaymentCriteria criteria;
        int n = 0;
        if (!query->fetchPayments(&criteria))
            return -1;
        Payment payment;
        while (query->next()) {
            query->payment(&payment);
            ++n;
        }
        return n;
    };
    // Every payment, ordered by date and then bank account, read into one record reused for each
    // row.
    payments.viaBare = [](QSqlDatabase db, Query *) {
        Bare bare(db);
        if (!bare.exec(QStringLiteral("SELECT id, invoice_id, date, bank_account_id, amount FROM payment ORDER BY "
                                      "date, bank_account_id"),
                       {}))
            return -1;
        int n = 0;
        Payment payment;
        while (bare.query.next()) {
            readPayment(bare.query, 0, &payment);
            ++n;
        }
        return n;
    };
    list << payments;

    // Opening invoices one by one, as the main window does.
    Case single;
    single.name = QStringLiteral("1000 invoices by id with rows and payments");
    // Opens 1000 invoices spread over the table, one after another; for i = 1 and 100 000 invoices
    // the id is 1 + 7919 % 100 000 = 7920, and main allows no fewer than 1000 invoices.
    single.viaQuery = [invoices](Query *query) {
        int n = 0;
        Invoice invoice;
        InvoiceItem item;
        Payment payment;
        for (int i = 0; i < 1000; ++i) {
            const int id = 1 + (i * 7919) % invoices;
            // Details, rows and payments are counted alike in n, so with the fill each invoice
            // adds 1 + 5 + 1 = 7.
            if (!query->fetchInvoiceDetails(id))
                return -1;
            while (query->next()) {
                query->invoiceDetails(&invoice);
                ++n;
            }
            if (!query->fetchInvoiceItems(id))
                return -1;
            while (query->next()) {
                query->invoiceItem(&item);
                ++n;
            }
            if (!query->fetchPayments(id))
                return -1;
            while (query->next()) {
                query->payment(&payment);
                ++n;
            }
        }
        return n;
    };
    single.viaBare = [invoices](QSqlDatabase db, Query *) {
        Bare bare(db);
        int n = 0;
        Invoice invoice;
        InvoiceItem item;
        Payment payment;
        for (int i = 0; i < 1000; ++i) {
            const int id = 1 + (i * 7919) % invoices;
            // The same three statements as separate prepared queries per invoice, each bound to
            // the id.
            if (!bare.exec(detailSelect + QStringLiteral(" WHERE id = ? LIMIT 1"), {id}))
                return -1;
            while (bare.query.next()) {
                readDetails(bare.query, &invoice);
                ++n;
            }
            if (!bare.exec(QStringLiteral("SELECT id, invoice_id, product_number, product_name, quantity, unit_code, "
                                          "amount, vat_rate, vat_excluded, discount, text, row_number FROM "
                                          "invoice_item WHERE invoice_id = ? ORDER BY row_number"),
                           {id}))
                return -1;
            while (bare.query.next()) {
                readItem(bare.query, &item);
                ++n;
            }
            if (!bare.exec(QStringLiteral("SELECT id, invoice_id, date, bank_account_id, amount FROM payment WHERE "
                                          "invoice_id = ? ORDER BY date, bank_account_id"),
                           {id}))
                return -1;
            while (bare.query.next()) {
                readPayment(bare.query, 0, &payment);
                ++n;
            }
        }
        return n;
    };
    list << single;

    Case maxNumber;
    maxNumber.name = QStringLiteral("1000 x highest invoice number");
    // Counts the calls that found a positive highest number, so both sides reach 1000 on a filled
    // table.
    maxNumber.viaQuery = [](Query *query) {
        int n = 0;
        for (int i = 0; i < 1000; ++i)
            n += query->maxInvoiceNumber() > 0 ? 1 : 0;
        return n;
    };
    maxNumber.viaBare = [](QSqlDatabase db, Query *) {
        Bare bare(db);
        int n = 0;
        for (int i = 0; i < 1000; ++i) {
            if (!bare.exec(QStringLiteral("SELECT max(number) FROM invoice"), {}))
                return -1;
            n += bare.query.next() && bare.query.value(0).toInt() > 0 ? 1 : 0;
            // Only the one row is read, so the result is finished before the next prepare on the
            // same query.
            bare.query.finish();
        }
        return n;
    };
    list << maxNumber;
    return list;
}

// Fills the open database and times every case; true when every ratio is
// within 1.5 and both sides read the same number of rows.
bool measure(Database *database, const QString &backend, int invoices)
{
    // The bare side works on the very connection the Database opened, so both sides see the same
    // data and settings.
    const QSqlDatabase db = QSqlDatabase::database(database->connectionName());
    QElapsedTimer timer;
    timer.start();
    if (!fill(db, backend == QLatin1String("postgresql"), invoices))
        return false;
    out << backend << ": filled " << invoices << " invoices, " << invoices * 5 << " rows, " << invoices
        << " payments in " << timer.elapsed() / 1000.0 << " s" << Qt::endl;
    // A negative width left-aligns the case name; the other columns are right-aligned to their
    // widths.
    out << QStringLiteral("%1 %2 %3 %4 %5")
               .arg(QStringLiteral("case"), -44)
               .arg(QStringLiteral("rows"), 8)
               .arg(QStringLiteral("Query ms"), 10)
               .arg(QStringLiteral("bare ms"), 10)
               .arg(QStringLiteral("ratio"), 7)
        << Qt::endl;

    bool allWithin = true;
    // One Query serves both sides: it runs the Query side and lends its where-clause builders to
    // the bare side.
    std::unique_ptr<Query> query(database->query());
    for (const Case &c : cases(invoices)) {
        const int rounds = 5;
        std::vector<double> viaQuery;
        std::vector<double> viaBare;
        // One untimed round each, so that both start with warm caches.
        int rowsQuery = c.viaQuery(query.get());
        int rowsBare = c.viaBare(db, query.get());
        // Within each round the Query side runs first and the bare side right after; the median of
        // the five times of each is what gets compared.
        for (int round = 0; round < rounds; ++round) {
            timer.restart();
            rowsQuery = c.viaQuery(query.get());
            viaQuery.push_back(timer.nsecsElapsed() / 1e6);
            timer.restart();
            rowsBare = c.viaBare(db, query.get());
            viaBare.push_back(timer.nsecsElapsed() / 1e6);
        }
        const double q = median(viaQuery);
        const double b = median(viaBare);
        const double ratio = q / b;
        // A case passes when the ratio is at most 1.5, both sides read the same number of rows and
        // neither failed; a -1 from the Query side fails the last test.
        allWithin = allWithin && ratio <= 1.5 && rowsQuery == rowsBare && rowsQuery >= 0;
        out << QStringLiteral("%1 %2 %3 %4 %5%6")
                   .arg(c.name, -44)
                   .arg(rowsQuery, 8)
                   .arg(q, 10, 'f', 1)
                   .arg(b, 10, 'f', 1)
                   .arg(ratio, 7, 'f', 2)
                   .arg(rowsQuery == rowsBare ? QString() : QStringLiteral("  (bare read %1 rows)").arg(rowsBare))
            << Qt::endl;
    }
    return allWithin;
}

// Sets up a throw-away company for one backend in a temporary folder, fills and measures it, then
// removes it; returns whether every case passed.
bool benchmark(const QString &backend, int invoices)
{
    QTemporaryDir folder;
    const bool postgreSQL = backend == QLatin1String("postgresql");
    // A fresh database name for each run, so PostgreSQL runs do not collide with existing
    // databases.
    const QString databaseName = TestEnvironment::uniqueDatabaseName(QStringLiteral("norvela_bench"));
    QSettings settings(folder.filePath(QStringLiteral("bench.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("name"), QStringLiteral("Bench Oy"));
    if (postgreSQL) {
        const TestEnvironment::PostgreSQLServer server = TestEnvironment::postgreSQLServer();
        if (!server.isAvailable()) {
            out << "postgresql: no server (set NORVELA_TEST_PGHOST and NORVELA_TEST_PGPORT)" << Qt::endl;
            return false;
        }
        settings.setValue(QStringLiteral("host"), server.host);
        settings.setValue(QStringLiteral("port"), server.port);
        settings.setValue(QStringLiteral("databaseName"), databaseName);
        settings.setValue(QStringLiteral("username"), server.userName);
        settings.setValue(QStringLiteral("password"), server.password);
    } else {
        settings.setValue(QStringLiteral("filename"), folder.filePath(QStringLiteral("bench.sqlite")));
    }

    std::unique_ptr<Database> database;
    if (postgreSQL)
        database = std::make_unique<PostgreSQLDatabase>();
    else
        database = std::make_unique<SQLiteDatabase>();
    database->setCreateIfNotExist(true);
    // Stays false when opening fails, so the backend counts as failed.
    bool allWithin = false;
    if (database->open(&settings))
        allWithin = measure(database.get(), backend, invoices);
    else
        out << backend << ": opening failed: " << database->lastError() << Qt::endl;
    // The connection is closed and the object destroyed before the PostgreSQL database is dropped,
    // so no connection of this program remains on it.
    database->close();
    database.reset();
    if (postgreSQL)
        TestEnvironment::dropPostgreSQLDatabase(databaseName);
    out << backend << ": " << (allWithin ? "every ratio within 1.5" : "SOME RATIO ABOVE 1.5, ROWS DIFFER OR FAILED")
        << Qt::endl
        << Qt::endl;
    return allWithin;
}

} // namespace

int main(int argc, char *argv[])
{
    // A core application suffices: nothing here opens a window.
    QCoreApplication app(argc, argv);
    // As in the programs with debug logging off: statements are not logged.
    QLoggingCategory::setFilterRules(QStringLiteral("norvela.*.debug=false"));

    const QStringList arguments = app.arguments();
    const QString which = arguments.value(1, QStringLiteral("all"));
    const int invoices = arguments.value(2, QStringLiteral("100000")).toInt();
    // A count below 1000, or one that is not a number and so reads as 0, is rejected, as are
    // backend names other than the three listed; exit code 2 tells this apart from a missed
    // target.
    if (invoices < 1000 || !QStringList{"all", "sqlite", "postgresql"}.contains(which)) {
        QTextStream(stderr) << "Usage: bench_query [sqlite|postgresql|all] [invoices, at least 1000]\n";
        return 2;
    }

    bool ok = true;
    // The benchmark call comes before && ok, so the second backend runs even when the first has
    // failed.
    for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        if (which == QLatin1String("all") || which == backend)
            ok = benchmark(backend, invoices) && ok;
    }
    // Exit code 1 when any backend missed a target or failed, 0 when all that ran passed.
    return ok ? 0 : 1;
}
