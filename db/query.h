#ifndef NORVELA_QUERY_H
#define NORVELA_QUERY_H

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

class BankAccount;
class Customer;
class Invoice;
class InvoiceCriteria;
class InvoiceItem;
class Payment;
class PaymentCriteria;
class PrintScript;
class Product;
class QSqlDriver;
class Settings;

// All record SQL of a company database. A query runs one statement at a
// time on one forward-only handle and holds at most one result: a fetch
// starts a result, next()/nextInvoice() step through it and a reader fills a
// caller-owned record from the current row. Every value is bound.
//
// Each statement text is prepared once on the connection and kept, so that a
// later call only binds and executes it (on PostgreSQL one round trip). The
// kept statements belong to the connection they were prepared on: they go
// when it closes (releaseStatements()), and a statement whose execution
// failed is prepared afresh the next time.
class Query : public QObject
{
    Q_OBJECT

public:
    // Takes over the handle, which Database::query() makes forward-only.
    explicit Query(QSqlQuery &query, QObject *parent = nullptr);
    ~Query() override;

    virtual QString lastError() const;

    virtual bool fetchBankAccounts();
    // The one account (deleted or not), as bankAccount() reads it.
    bool fetchBankAccount(int bankAccountId);
    virtual bool fetchCustomers();
    // The one customer (deleted or not), as customers() reads it.
    bool fetchCustomer(int customerId);
    virtual bool fetchProducts();
    // The one product, as product() reads it; no row once it was deleted.
    bool fetchProduct(int productId);
    virtual bool fetchInvoiceSummaries(InvoiceCriteria *criteria);
    virtual bool fetchInvoiceDetails(int invoiceId);
    virtual bool fetchInvoiceDetails(InvoiceCriteria *criteria);
    virtual bool fetchInvoiceItems(int invoiceId);
    virtual bool fetchInvoiceItems(InvoiceCriteria *criteria);
    virtual bool fetchInvoiceItem(int invoiceItemId);
    virtual bool fetchPayments(int invoiceId);
    virtual bool fetchPayments(PaymentCriteria *criteria);
    virtual bool fetchPayments(PaymentCriteria *paymentCriteria, InvoiceCriteria *invoiceCriteria);
    virtual bool fetchPayment(int paymentId);
    virtual bool fetchInvoicesAndPayments(PaymentCriteria *criteria);
    virtual bool fetchInvoicesAndPayments(InvoiceCriteria *invoiceCriteria, PaymentCriteria *paymentCriteria);
    virtual bool fetchPrintScriptSummaries();
    virtual bool fetchPrintScriptDetails();
    virtual bool fetchPrintScriptDetails(int printScriptId);
    virtual bool fetchSettings();

    // A negative id inserts and gives the record its new id; any other id
    // updates that row and fails when there is no such row.
    virtual bool saveBankAccount(BankAccount *bankAccount);
    virtual bool saveCustomer(Customer *customer);
    virtual bool saveInvoice(Invoice *invoice);
    virtual bool saveInvoiceItem(InvoiceItem *invoiceItem);
    virtual bool savePayment(Payment *payment);
    // Lowers the invoice's stored balance by the amount, from what the
    // database holds now (not from a copy read earlier).
    virtual bool reduceInvoiceBalance(int invoiceId, int amount);
    // Sets the invoice's stored balance to its stored total less every
    // payment stored for it now, and gives that balance to *balance. Meant
    // for the transaction that saves the invoice, so that a payment another
    // program stored since the invoice was read is not undone. False when
    // the statement fails or there is no such invoice.
    bool storeInvoiceBalance(int invoiceId, int *balance);
    virtual bool savePrintScript(PrintScript *printScript);
    virtual bool saveProduct(Product *product);
    virtual bool saveSettings(Settings *settings);

    // Customers and bank accounts are only marked deleted. Deleting an
    // invoice leaves its rows and payments to the caller.
    virtual bool deleteProduct(int productId);
    virtual bool deleteBankAccount(int bankAccountId);
    virtual bool deleteCustomer(int customerId);
    virtual bool deleteInvoice(int invoiceId);
    virtual bool deleteInvoicesBetween(int firstInvoiceId, int lastInvoiceId);
    virtual bool deleteInvoiceItem(int invoiceItemId);
    virtual bool deleteInvoiceItems(int invoiceId);
    virtual bool deleteInvoiceItemsBetween(int firstInvoiceId, int lastInvoiceId);
    virtual bool deletePayment(int paymentId);
    virtual bool deletePayments(int invoiceId);
    virtual bool deletePaymentsBetween(int firstInvoiceId, int lastInvoiceId);
    virtual bool deletePrintScript(int printScriptId);

    // The highest invoice number, 0 for none, -1 on failure.
    virtual int maxInvoiceNumber();
    // The number after the highest invoice number, 1 for none; 0 when the
    // highest is the largest an int holds, -1 when the query fails.
    // lastError() says why for both.
    int nextInvoiceNumber();
    // The row number after the invoice's highest, 0 for an invoice without
    // rows; false when the query fails or the highest is the largest an int
    // holds (lastError() says which).
    bool nextInvoiceItemRowNumber(int invoiceId, int &rowNumber);
    // Adds to an invoice's stored total and balance in one statement, so
    // that a saved or removed row or payment need not bring all of them
    // back. Nothing changes when a new amount would not fit the int columns.
    // 1 changed (*number becomes the invoice's number), 0 no such invoice or
    // an amount out of range, -1 the statement failed.
    // *totalAmount, when given, becomes the new total.
    int addToInvoiceAmounts(int invoiceId, long long totalChange, long long balanceChange, int *number,
                            int *totalAmount = nullptr);
    // Saves a new row after its invoice's highest (item->id and
    // item->rowNumber become the new row's) and adds rowTotal to the
    // invoice's stored total and balance, as addToInvoiceAmounts does.
    // Meant for a transaction that holds the write lock: the result and the
    // out-arguments are those of addToInvoiceAmounts, and when that changes
    // nothing, no row is saved either.
    virtual int addInvoiceItem(InvoiceItem *item, long long rowTotal, int *number, int *totalAmount);
    // Saves a new invoice when the highest invoice number is the one given
    // (the invoice's own number comes after it): 1 saved (invoice->id
    // becomes the new id), 0 the highest is another (nothing saved), -1
    // failed. Meant for a transaction that holds the write lock.
    virtual int addInvoiceAfter(Invoice *invoice, int highest);
    // Whether addInvoiceItem and addInvoiceAfter may be called outside a
    // transaction: each then makes one of its own, which takes the write
    // lock and commits.
    virtual bool writesAlone() const;

    virtual bool next();
    // The next row of a criteria search that is paid or open as the
    // criteria ask, judged by the payments up to their balance date.
    virtual bool nextInvoice();
    virtual bool last();

    virtual void bankAccount(BankAccount *bankAccount);
    virtual void customer(Customer *customer);
    // 1 makes the invoice readers report the balance as of the search's
    // balance date; 0 (and any other value) the stored balance.
    virtual void setInvoiceBalanceMode(int mode);
    virtual int invoiceBalanceMode() const;
    virtual void invoiceDetails(Invoice *invoice);
    virtual void invoiceSummary(Invoice *invoice);
    virtual void invoiceItem(InvoiceItem *invoiceItem);
    virtual void payment(Payment *payment);
    virtual void invoiceAndPayment(Invoice *invoice, Payment *payment);
    virtual void printScriptSummary(PrintScript *printScript);
    virtual void printScriptDetails(PrintScript *printScript);
    virtual void product(Product *product);
    virtual void settings(Settings *settings);

    // Lets go of the kept statements and of the connection: every later
    // operation fails. The database calls it before closing the connection.
    void releaseStatements();
    // How many statements are kept prepared.
    int preparedStatementCount() const;

    // The settings row and the interest-on-arrears product of a new database.
    virtual bool addInitialData(const QString &companyName);

    // Append " WHERE "/" AND " (the keyword) and the conditions to the
    // statement and their values to the list; false when there is none.
    virtual bool buildInvoiceWhereClause(InvoiceCriteria *criteria, QString &statement, QList<QVariant> &values,
                                         const QString &prefix, const QString &keyword) const;
    virtual bool buildPaymentWhereClause(PaymentCriteria *paymentCriteria, InvoiceCriteria *invoiceCriteria,
                                         QString &statement, QList<QVariant> &values, const QString &prefix,
                                         const QString &keyword) const;
    virtual bool fetchPaymentAmounts(InvoiceCriteria *criteria);

protected:
    virtual bool insertBankAccount(BankAccount *bankAccount);
    virtual bool updateBankAccount(BankAccount *bankAccount);
    virtual void bindBankAccount(BankAccount *bankAccount);
    virtual bool insertCustomer(Customer *customer);
    virtual bool updateCustomer(Customer *customer);
    virtual void bindCustomer(Customer *customer);
    virtual bool insertInvoice(Invoice *invoice);
    virtual bool updateInvoice(Invoice *invoice);
    virtual void bindInvoice(Invoice *invoice);
    virtual bool insertInvoiceItem(InvoiceItem *invoiceItem);
    virtual bool updateInvoiceItem(InvoiceItem *invoiceItem);
    virtual void bindInvoiceItem(InvoiceItem *invoiceItem);
    virtual bool insertPayment(Payment *payment);
    virtual bool updatePayment(Payment *payment);
    virtual void bindPayment(Payment *payment);
    virtual bool insertPrintScript(PrintScript *printScript);
    virtual bool updatePrintScript(PrintScript *printScript);
    virtual void bindPrintScript(PrintScript *printScript);
    virtual bool insertProduct(Product *product);
    virtual bool updateProduct(Product *product);
    virtual void bindProduct(Product *product);
    virtual bool insertSettings(Settings *settings);
    virtual bool updateSettings(Settings *settings);
    virtual void bindSettings(Settings *settings);

    // Logs the statement (debug) and prepares it; clears the previous error.
    bool prepareQuery(const QString &statement);
    // Executes the prepared statement; a failure is logged as a warning.
    bool execQuery();

    // Executes a prepared insert and gives the new row's id to *id.
    bool execInsert(int *id);
    // Executes a prepared update of the row with the given id; no such row
    // is a failure, so that a save never reports success for nothing.
    bool execUpdate(const QString &table, int id);
    bool execWithId(const QString &statement, int id);
    bool execWithRange(const QString &statement, int first, int last);
    void setErrorText(const QString &text);
    // False, with the error that the record to save is not in the table.
    bool missingRecord(const QString &table, int id);
    // False with the error kept when it is not empty: a record with a text
    // longer than its column (RecordLimits).
    bool fitsColumns(const QString &error);
    void logWarning(const QString &text) const;

    QSqlQuery sqlQuery;
    QString likeOperator;
    QString escapeClause;
    InvoiceCriteria *currentCriteria = nullptr;
    QMap<int, int> paymentSums;
    int totalColumn = -1;

private:
    bool fetchInvoices(InvoiceCriteria *criteria, const QString &select, int total);
    void appendInvoicePart(InvoiceCriteria *criteria, QString &statement, QList<QVariant> &values,
                           const QString &keyword, const QString &column) const;
    bool execWithValues(const QList<QVariant> &values);
    void applyBalanceAsOfDate(Invoice *invoice);

    void dropStatement(const QString &statement);

    int m_invoiceBalanceMode = 0;
    // The driver of the connection the query was made on; null once released.
    QPointer<QSqlDriver> m_driver;
    bool m_forwardOnly = true;
    QSql::NumericalPrecisionPolicy m_precisionPolicy = QSql::LowPrecisionDouble;
    // Prepared statements by their text, and the text of the current one.
    QHash<QString, QSqlQuery> m_statements;
    QString m_currentStatement;
    // Failures that the driver does not report (an update of a missing row,
    // an unreadable new id); lastError() prefers it.
    QString m_errorText;
};

#endif
