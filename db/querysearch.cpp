// The criteria searches of Query: invoices, rows and payments selected by
// InvoiceCriteria and PaymentCriteria, and paid or open as of a date.
#include "query.h"

#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/payment.h"
#include "core/paymentcriteria.h"

namespace {

// Each of the three column lists puts the invoice id in column 0, which nextInvoice() reads as its
// key into paymentSums.
const QString invoiceSummaryColumns = QStringLiteral(
    "SELECT id, customer_id, type, number, date, due_date, delivery_date, reference_number, total_amount, balance "
    "FROM invoice");
const QString invoiceDetailColumns = QStringLiteral(
    "SELECT id, customer_id, type, number, date, payment_terms, delivery, delivery_date, buyer_ref, seller_ref, "
    "interest_on_arrears, due_date, reference_number, total_amount, balance, properties FROM invoice");
const QString invoiceAndPaymentColumns = QStringLiteral(
    "SELECT i.id, i.customer_id, i.number, i.date, i.due_date, i.delivery_date, i.total_amount, i.balance, p.id, "
    "p.invoice_id, p.date, p.bank_account_id, p.amount FROM payment p INNER JOIN invoice i ON p.invoice_id = i.id");

// Positions of total_amount in the lists above, counted from 0: the summary list has id,
// customer_id, type, number, date, due_date, delivery_date and reference_number before it, so it
// is 8. A column added or moved ahead of total_amount must change the matching number, or
// nextInvoice() compares payments against another column.
const int summaryTotalColumn = 8;
const int detailTotalColumn = 13;
const int invoiceAndPaymentTotalColumn = 6;

// The keywords carry their own spaces, so a clause can be appended straight after a table name or
// after another condition.
const QString where = QStringLiteral(" WHERE ");
const QString andKeyword = QStringLiteral(" AND ");

// "*" and "?" stand for LIKE's own wildcards "%" and "_", which stay
// wildcards too; a backslash escapes the character after it ("a\%" is the
// text "a%"). A backslash at the very end, which would leave the pattern
// unfinished (PostgreSQL refuses it), is matched as a backslash.
QString likePattern(const QString &text)
{
    QString pattern = text;
    pattern.replace(QLatin1Char('*'), QLatin1Char('%')).replace(QLatin1Char('?'), QLatin1Char('_'));
    // Counts the backslashes at the end: for "ab\" the count is 1, which is odd, so a second one
    // is added and the pattern ends in an escaped backslash; for "ab\\" it is 2 and nothing is
    // added.
    int trailing = 0;
    while (trailing < pattern.size() && pattern.at(pattern.size() - 1 - trailing) == QLatin1Char('\\'))
        ++trailing;
    if (trailing % 2 == 1)
        pattern += QLatin1Char('\\');
    return pattern;
}

// Replaces every "%1" in the condition with the alias: "%1date >= ?" becomes "i.date >= ?" with
// the prefix "i." and "date >= ?" with an empty prefix.
QString withPrefix(const char *condition, const QString &prefix)
{
    return QString::fromLatin1(condition).replace(QLatin1String("%1"), prefix);
}

} // namespace

// Stores the mode as given; invoiceBalanceMode() folds every value other than 1 into 0.
void Query::setInvoiceBalanceMode(int mode)
{
    m_invoiceBalanceMode = mode;
}

int Query::invoiceBalanceMode() const
{
    return m_invoiceBalanceMode == 1 ? 1 : 0;
}

// Conditions are collected first and joined with " AND " only at the end. Each value is appended
// to the list in the same order as its "?" in the text, so binding the list in order matches the
// placeholders. Nothing is appended to the statement when no criterion is set.
bool Query::buildInvoiceWhereClause(InvoiceCriteria *criteria, QString &statement, QList<QVariant> &values,
                                    const QString &prefix, const QString &keyword) const
{
    QStringList conditions;
    // Adds one condition with the alias applied, then its values; a condition without a "?" passes
    // an empty list.
    auto add = [&](const char *condition, std::initializer_list<QVariant> conditionValues) {
        conditions.append(withPrefix(condition, prefix));
        for (const QVariant &value : conditionValues)
            values.append(value);
    };

    if (criteria->dateFrom.isValid())
        add("%1date >= ?", {criteria->dateFrom});

    // Invoices dated after the balance date did not exist yet on that date.
    QDate dateTo = criteria->dateTo;
    // The earlier of dateTo and the balance date is the upper bound; with only a balance date set,
    // that date alone becomes the bound.
    if (criteria->balanceDate.isValid() && (!dateTo.isValid() || criteria->balanceDate < dateTo))
        dateTo = criteria->balanceDate;
    if (dateTo.isValid())
        add("%1date <= ?", {dateTo});

    if (criteria->dueDateFrom.isValid())
        add("%1due_date >= ?", {criteria->dueDateFrom});
    if (criteria->dueDateTo.isValid())
        add("%1due_date <= ?", {criteria->dueDateTo});

    // An invoice without a delivery date is judged by its invoice date.
    const QDate &deliveryFrom = criteria->deliveryDateFrom;
    const QDate &deliveryTo = criteria->deliveryDateTo;
    // With both ends set, four values are bound: the delivery range and, for invoices without a
    // delivery date, the same range on the invoice date.
    if (deliveryFrom.isValid() && deliveryTo.isValid()) {
        add("((%1delivery_date IS NOT NULL AND %1delivery_date BETWEEN ? AND ?) OR "
            "(%1delivery_date IS NULL AND %1date BETWEEN ? AND ?))",
            {deliveryFrom, deliveryTo, deliveryFrom, deliveryTo});
    } else if (deliveryFrom.isValid()) {
        add("((%1delivery_date IS NOT NULL AND %1delivery_date >= ?) OR (%1delivery_date IS NULL AND %1date >= ?))",
            {deliveryFrom, deliveryFrom});
    } else if (deliveryTo.isValid()) {
        add("((%1delivery_date IS NOT NULL AND %1delivery_date <= ?) OR (%1delivery_date IS NULL AND %1date <= ?))",
            {deliveryTo, deliveryTo});
    }

    // A negative number or id leaves that criterion unset; 0 is a real bound.
    if (criteria->numberFrom >= 0)
        add("%1number >= ?", {criteria->numberFrom});
    if (criteria->numberTo >= 0)
        add("%1number <= ?", {criteria->numberTo});
    if (criteria->number >= 0)
        add("%1number = ?", {criteria->number});
    if (criteria->id >= 0)
        add("%1id = ?", {criteria->id});
    if (criteria->customerId >= 0)
        add("%1customer_id = ?", {criteria->customerId});
    if (!criteria->referenceNumber.isEmpty())
        add("%1reference_number = ?", {criteria->referenceNumber});

    if (criteria->typeMask >= 0) {
        // The invoice types are the program's own constants 0 to 3.
        QStringList types;
        // Each set bit among the lowest four selects one type, so a mask of 5 (binary 101) gives
        // "(type = 0 OR type = 2)". The numbers come from this loop, not from the caller, so they
        // are written into the text. A mask with none of these bits set adds no condition.
        for (int type = 0; type < 4; ++type) {
            if (criteria->typeMask & (1 << type))
                types.append(prefix + QStringLiteral("type = ") + QString::number(type));
        }
        if (!types.isEmpty())
            conditions.append(QLatin1Char('(') + types.join(QLatin1String(" OR ")) + QLatin1Char(')'));
    }

    // With a balance date, paid or open is decided by nextInvoice().
    if (!criteria->balanceDate.isValid()) {
        // Without a balance date the stored balance decides: mode 0 keeps paid invoices, 1 keeps
        // open ones and any other mode keeps both.
        if (criteria->balanceMode == 0)
            add("%1balance = 0", {});
        else if (criteria->balanceMode == 1)
            add("%1balance <> 0", {});
    }

    // Matches invoices that have at least one row whose text fits the pattern; the operator and
    // the escape clause come from the likeOperator and escapeClause members.
    if (!criteria->text.isEmpty()) {
        conditions.append(prefix + QStringLiteral("id IN (SELECT invoice_id FROM invoice_item WHERE text ")
                          + likeOperator + QStringLiteral(" ?") + escapeClause + QLatin1Char(')'));
        values.append(likePattern(criteria->text));
    }

    if (conditions.isEmpty())
        return false;
    statement += keyword + conditions.join(andKeyword);
    return true;
}

// Works like buildInvoiceWhereClause. When invoiceCriteria is given, only its balance date is read
// here, and it caps the payment date range.
bool Query::buildPaymentWhereClause(PaymentCriteria *paymentCriteria, InvoiceCriteria *invoiceCriteria,
                                    QString &statement, QList<QVariant> &values, const QString &prefix,
                                    const QString &keyword) const
{
    QStringList conditions;
    auto add = [&](const char *condition, const QVariant &value) {
        conditions.append(withPrefix(condition, prefix));
        values.append(value);
    };

    if (paymentCriteria->dateFrom.isValid())
        add("%1date >= ?", paymentCriteria->dateFrom);

    // Payments after the balance date have not come in yet on that date.
    QDate dateTo = paymentCriteria->dateTo;
    // A dateTo on or after the balance date, or no dateTo at all, is replaced by the balance date;
    // an earlier dateTo is kept.
    if (invoiceCriteria && invoiceCriteria->balanceDate.isValid()
        && (!dateTo.isValid() || dateTo >= invoiceCriteria->balanceDate))
        dateTo = invoiceCriteria->balanceDate;
    if (dateTo.isValid())
        add("%1date <= ?", dateTo);

    if (paymentCriteria->idFrom >= 0)
        add("%1id >= ?", paymentCriteria->idFrom);
    if (paymentCriteria->idTo >= 0)
        add("%1id <= ?", paymentCriteria->idTo);
    if (paymentCriteria->invoiceId >= 0)
        add("%1invoice_id = ?", paymentCriteria->invoiceId);
    if (paymentCriteria->bankAccountId >= 0)
        add("%1bank_account_id = ?", paymentCriteria->bankAccountId);

    if (conditions.isEmpty())
        return false;
    statement += keyword + conditions.join(andKeyword);
    return true;
}

// The invoice conditions of a joined fetch. With a limit, the invoices are
// picked by number in a subquery, so that the rows or payments belong to the
// same first invoices as the invoice list.
void Query::appendInvoicePart(InvoiceCriteria *criteria, QString &statement, QList<QVariant> &values,
                              const QString &keyword, const QString &column) const
{
    // Without a limit, the invoice conditions go directly on the joined alias i; when there are
    // none, nothing is appended and the keyword goes unused.
    if (criteria->limit < 0) {
        buildInvoiceWhereClause(criteria, statement, values, QStringLiteral("i."), keyword);
        return;
    }
    // The subquery always adds a condition, even when the criteria set none, because the limit
    // must still apply.
    statement += keyword + column + QStringLiteral(" IN (SELECT j.id FROM invoice j");
    buildInvoiceWhereClause(criteria, statement, values, QStringLiteral("j."), where);
    statement += QStringLiteral(" ORDER BY j.number");
    if (criteria->descending)
        statement += QStringLiteral(" DESC");
    // The limit is bound last, after the subquery's own values, which matches the order of the
    // placeholders in the text.
    statement += QStringLiteral(" LIMIT ?)");
    values.append(criteria->limit);
}

bool Query::fetchInvoices(InvoiceCriteria *criteria, const QString &select, int total)
{
    // The payment sums are fetched first because fetchPaymentAmounts() runs its own statement on
    // the same handle and reads that result to the end; run later, it would replace the invoice
    // result.
    if (!fetchPaymentAmounts(criteria))
        return false;

    QString statement = select;
    QList<QVariant> values;
    buildInvoiceWhereClause(criteria, statement, values, QString(), where);
    statement += QStringLiteral(" ORDER BY number");
    if (criteria->descending)
        statement += QStringLiteral(" DESC");
    // A limit of 0 or less adds no LIMIT clause here.
    if (criteria->limit > 0) {
        statement += QStringLiteral(" LIMIT ?");
        values.append(criteria->limit);
    }

    if (!prepareQuery(statement))
        return false;
    for (const QVariant &value : qAsConst(values))
        sqlQuery.addBindValue(value);
    // nextInvoice() uses these two to filter rows. The criteria object is kept only by pointer, so
    // it must stay alive while the result is read.
    totalColumn = total;
    currentCriteria = criteria;
    return execQuery();
}

bool Query::fetchInvoiceSummaries(InvoiceCriteria *criteria)
{
    return fetchInvoices(criteria, invoiceSummaryColumns, summaryTotalColumn);
}

bool Query::fetchInvoiceDetails(InvoiceCriteria *criteria)
{
    return fetchInvoices(criteria, invoiceDetailColumns, detailTotalColumn);
}

bool Query::fetchInvoiceItems(InvoiceCriteria *criteria)
{
    QString statement = QStringLiteral(
        "SELECT r.id, r.invoice_id, r.product_number, r.product_name, r.quantity, r.unit_code, r.amount, "
        "r.vat_rate, r.vat_excluded, r.discount, r.text, r.row_number FROM invoice_item r INNER JOIN invoice i ON "
        "r.invoice_id = i.id");
    QList<QVariant> values;
    appendInvoicePart(criteria, statement, values, where, QStringLiteral("r.invoice_id"));
    // Rows come grouped by invoice number and, within one invoice, in row order.
    statement += QStringLiteral(" ORDER BY i.number, r.row_number");
    return prepareQuery(statement) && execWithValues(values);
}

bool Query::fetchPayments(PaymentCriteria *criteria)
{
    QString statement = QStringLiteral("SELECT id, invoice_id, date, bank_account_id, amount FROM payment");
    QList<QVariant> values;
    // No invoice criteria are passed, so no balance date caps the payment dates here.
    buildPaymentWhereClause(criteria, nullptr, statement, values, QString(), where);
    statement += QStringLiteral(" ORDER BY date, bank_account_id");
    return prepareQuery(statement) && execWithValues(values);
}

bool Query::fetchPayments(PaymentCriteria *paymentCriteria, InvoiceCriteria *invoiceCriteria)
{
    QString statement = QStringLiteral("SELECT p.id, p.invoice_id, p.date, p.bank_account_id, p.amount FROM payment "
                                       "p INNER JOIN invoice i ON p.invoice_id = i.id");
    QList<QVariant> values;
    const bool paymentConditions = buildPaymentWhereClause(paymentCriteria, invoiceCriteria, statement, values,
                                                           QStringLiteral("p."), where);
    // The invoice part starts with " AND " only when payment conditions have already opened the
    // WHERE clause; otherwise it opens the clause itself.
    appendInvoicePart(invoiceCriteria, statement, values, paymentConditions ? andKeyword : where,
                      QStringLiteral("p.invoice_id"));
    statement += QStringLiteral(" ORDER BY i.number, p.date, p.bank_account_id");
    return prepareQuery(statement) && execWithValues(values);
}

bool Query::fetchInvoicesAndPayments(PaymentCriteria *criteria)
{
    QString statement = invoiceAndPaymentColumns;
    QList<QVariant> values;
    buildPaymentWhereClause(criteria, nullptr, statement, values, QStringLiteral("p."), where);
    // Ordered by payment date first, so an invoice with several payments appears once for each
    // payment, possibly far apart.
    statement += QStringLiteral(" ORDER BY p.date, i.number");
    return prepareQuery(statement) && execWithValues(values);
}

// Works like fetchInvoices, but each row pairs a payment with its invoice. The filter in
// nextInvoice() uses the invoice total in column 6 and the sum of all that invoice's payments up
// to the balance date.
bool Query::fetchInvoicesAndPayments(InvoiceCriteria *invoiceCriteria, PaymentCriteria *paymentCriteria)
{
    if (!fetchPaymentAmounts(invoiceCriteria))
        return false;

    QString statement = invoiceAndPaymentColumns;
    QList<QVariant> values;
    const bool paymentConditions = buildPaymentWhereClause(paymentCriteria, invoiceCriteria, statement, values,
                                                           QStringLiteral("p."), where);
    appendInvoicePart(invoiceCriteria, statement, values, paymentConditions ? andKeyword : where,
                      QStringLiteral("p.invoice_id"));
    statement += QStringLiteral(" ORDER BY p.date, i.number");

    if (!prepareQuery(statement))
        return false;
    for (const QVariant &value : qAsConst(values))
        sqlQuery.addBindValue(value);
    totalColumn = invoiceAndPaymentTotalColumn;
    currentCriteria = invoiceCriteria;
    return execQuery();
}

// Only a search with a balance date needs the sums; without one, the existing sums are left as
// they are and nextInvoice() does not read them.
bool Query::fetchPaymentAmounts(InvoiceCriteria *criteria)
{
    if (!criteria->balanceDate.isValid())
        return true;

    paymentSums.clear();
    PaymentCriteria paymentCriteria;
    // Selects payments of the invoices the criteria pick, dated up to the balance date. A limit in
    // the criteria applies too, so the sums cover the same first invoices as the invoice list.
    paymentCriteria.dateTo = criteria->balanceDate;
    if (!fetchPayments(&paymentCriteria, criteria))
        return false;

    Payment payment;
    while (next()) {
        this->payment(&payment);
        // Sums per invoice: payments of 30 and 20 to invoice 7 give paymentSums[7] = 50. An
        // invoice without payments gets no entry.
        paymentSums[payment.invoiceId] += payment.amount;
    }
    return true;
}

bool Query::nextInvoice()
{
    // Without a balance date, the stored balance was already filtered in the WHERE clause.
    if (!currentCriteria || !currentCriteria->balanceDate.isValid())
        return next();

    // Steps the handle directly and skips rows until one fits; returns false once the result ends.
    while (sqlQuery.next()) {
        const int id = sqlQuery.value(0).toInt();
        const int total = sqlQuery.value(totalColumn).toInt();
        // The amount open on the balance date is the total less the payments up to it, with 0 for
        // an invoice that has no payments. A total of 100 with sums of 100 gives 0, which is
        // returned for mode 0 and skipped for mode 1.
        const int open = total - paymentSums.value(id, 0);
        switch (currentCriteria->balanceMode) {
        case 0:
            if (open == 0)
                return true;
            break;
        case 1:
            if (open != 0)
                return true;
            break;
        // Any other mode takes every row, paid or open.
        default:
            return true;
        }
    }
    return false;
}
