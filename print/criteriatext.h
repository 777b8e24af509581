#ifndef NORVELA_CRITERIATEXT_H
#define NORVELA_CRITERIATEXT_H

#include <QCoreApplication>
#include <QDate>
#include <QString>

class InvoiceCriteria;

// The words with which the invoice list and the payment journal describe
// the invoice search they list, shared so that both reports say the same.
class CriteriaText
{
    Q_DECLARE_TR_FUNCTIONS(CriteriaText)
public:
    // The system locale's short date format; an invalid date is empty.
    static QString date(const QDate &date);
    // "ajalta %1 - %2".
    static QString dateRange(const QDate &from, const QDate &to);

    // The search line of an invoice search: which invoices ("Laskut",
    // "Avoimet laskut ...", "Lähetteet", ...), the number range and the
    // first date range that is set (invoice date, due date and, when
    // deliveryDates is true, delivery date). *hasCondition tells whether a
    // number or date part was added.
    static QString invoiceLine(const InvoiceCriteria *criteria, bool deliveryDates, bool *hasCondition);

    // The row text of a search without one wildcard at each end.
    static QString searchText(const QString &text);

private:
    static QString invoiceLineStart(const InvoiceCriteria *criteria);
    // An open bound (-1) is written as empty text, like an open date.
    static QString bound(int number);
};

#endif
