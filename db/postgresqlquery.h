#ifndef NORVELA_POSTGRESQLQUERY_H
#define NORVELA_POSTGRESQLQUERY_H

#include "db/query.h"

// The PostgreSQL dialect: new ids come from one sequence per table, and the
// row text search ignores letter case beyond ASCII too.
class PostgreSQLQuery : public Query
{
    Q_OBJECT

public:
    explicit PostgreSQLQuery(QSqlQuery &query, QObject *parent = nullptr);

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
    // Executes the prepared insert, whose RETURNING gives the id it took
    // from the table's sequence: one round trip for the row and its id.
    bool execReturningInsert(int *id);
};

#endif
