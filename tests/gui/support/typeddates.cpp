/*
 * Supplies the typed-date cases and the invoice the typed-date tests type into; the invoice is
 * filled field by field and stored through the query after its customer.
 */
#include "typeddates.h"

#include "core/invoice.h"
#include "db/query.h"
#include "tests/gui/support/testcompany.h"

namespace TypedDates {

QList<QPair<QString, QDate>> texts()
{
    return {
        {QStringLiteral("03.11.2025"), QDate(2025, 11, 3)}, {QStringLiteral("3.11.2025"), QDate(2025, 11, 3)},
        {QStringLiteral("23.9.2025"), QDate(2025, 9, 23)},  {QStringLiteral("01.10.2026"), QDate(2026, 10, 1)},
        {QStringLiteral("31.13.2025"), QDate()},
    };
}

int addInvoice(Query *query, const QString &customerName, int totalAmount, int balance)
{
    Invoice invoice;
    invoice.number = 7;
    invoice.customerId = TestCompany::addCustomer(query, customerName);
    invoice.date = QDate(2024, 2, 10);
    invoice.paymentTerms = QStringLiteral("14 pv netto");
    invoice.dueDate = QDate(2024, 2, 24);
    // The four texts are set to empty strings rather than left null, as the database wants them
    // set.
    for (QString *text : {&invoice.delivery, &invoice.buyerRef, &invoice.sellerRef, &invoice.referenceNumber})
        *text = QStringLiteral("");
    invoice.totalAmount = totalAmount;
    invoice.balance = balance;
    // A customer id below zero means the customer was not stored, so no invoice is saved.
    if (invoice.customerId < 0 || !query->saveInvoice(&invoice))
        return -1;
    return invoice.id;
}

} // namespace TypedDates
