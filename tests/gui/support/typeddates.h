#ifndef NORVELA_TYPEDDATES_H
#define NORVELA_TYPEDDATES_H

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class Query;

// What the tests of typed dates type, and the invoice they type into.
namespace TypedDates {

// Dates as a user types them, with and without leading zeros, each with the
// date it means; an invalid date where the text is no date.
QList<QPair<QString, QDate>> texts();
// Stores invoice 7 of 10.2.2024 on "14 pv netto", due 24.2.2024, to a new
// customer of the name; the invoice's id, or -1.
int addInvoice(Query *query, const QString &customerName, int totalAmount = 0, int balance = 0);

} // namespace TypedDates

#endif
