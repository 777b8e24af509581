#ifndef NORVELA_POSTGRESQLQUERY_H
#define NORVELA_POSTGRESQLQUERY_H

#include "db/query.h"

#include <QByteArray>
#include <QVector>

struct pg_conn;

// The PostgreSQL dialect: new ids come from one sequence per table, and the
// row text search ignores letter case beyond ASCII too.
class PostgreSQLQuery : public Query
{
    Q_OBJECT

public:
    explicit PostgreSQLQuery(QSqlQuery &query, QObject *parent = nullptr);

    // The row, its row number and the invoice's new amounts in one
    // statement, which leaves the invoice and the row as they were when the
    // invoice's total would grow past the limit of invoice totals (0).
    int addInvoiceItem(InvoiceItem *item, long long rowTotal, int *number, int *totalAmount) override;
    int addInvoiceAfter(Invoice *invoice, int highest) override;
    // Outside a transaction the two above run in one of their own that takes
    // the write lock and is committed before they return: the lock, the
    // statement and the commit take one round trip.
    bool writesAlone() const override;

protected:
    // The current value of one of the id sequences in this session, 0 when
    // it cannot be read. The inserts read their new ids from their own
    // RETURNING clause instead.
    int sequenceValue(const QString &sequence);

    bool insertBankAccount(BankAccount *bankAccount) override;
    bool insertCustomer(Customer *customer) override;
    bool insertInvoice(Invoice *invoice) override;
    bool insertInvoiceItem(InvoiceItem *invoiceItem) override;
    bool insertPayment(Payment *payment) override;
    bool insertPrintScript(PrintScript *printScript) override;
    bool insertProduct(Product *product) override;

private:
    // The connection's own libpq handle, null when it is closed.
    pg_conn *connection() const;

    // A statement prepared on the server under its name and a number, which
    // a failure raises, so that the next call prepares it afresh.
    struct LockedStatement
    {
        const char *text;
        QByteArray name;
        bool prepared = false;
        int generation = 0;
    };
    // Executes the statement with the values (as text) through the
    // connection's libpq handle, in the caller's transaction or, outside
    // one, in a transaction of its own with the write lock, sent to the
    // server together with the statement and ended by the synchronisation
    // point that follows them. 1 with its one row
    // in *row, 0 without a row, -1 on failure (the transaction of its own
    // rolled back).
    int execLocked(LockedStatement &statement, const QVector<QByteArray> &values, QVector<QByteArray> *row);

    // The new id in the column of a row of so many columns; false, with the
    // error set, when it is not there.
    bool readNewId(const QVector<QByteArray> &row, int columns, int column, int *id);

    LockedStatement m_addInvoiceItem;
    LockedStatement m_addInvoice;
    LockedStatement m_lock;

    // Executes the prepared insert, whose RETURNING gives the id it took
    // from the table's sequence: one round trip for the row and its id.
    bool execReturningInsert(int *id);
};

#endif
