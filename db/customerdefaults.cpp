/*
 * Fills a new invoice's number, reference number, payment terms, due date and notice texts from
 * its customer and the settings. The new number is set before any template is expanded, so every
 * expansion sees the invoice with that number. Expansion goes through the helper, which takes both
 * the invoice and the customer.
 */
#include "customerdefaults.h"

#include "core/customer.h"
#include "core/invoice.h"
#include "core/settings.h"
#include "db/query.h"
#include "db/templatestringhelper.h"

#include <QDate>

bool applyCustomerDefaults(Invoice *invoice, Customer *customer, const Settings *settings,
                           const TemplateStringHelper &helper, Query *query)
{
    const int nextNumber = query->nextInvoiceNumber();
    if (nextNumber <= 0)
        return false;
    invoice->number = nextNumber;

    // The template sees the payment terms and due date as they were given.
    invoice->referenceNumber = customer->referenceNumber;
    // A reference number that the customer stores is used as it is. Only one expanded from the
    // template gets a check digit added.
    if (invoice->referenceNumber.isEmpty())
        invoice->referenceNumber = Invoice::appendCheckDigitToReferenceNumber(
            helper.substituteVariables(settings->referenceNumberTemplate(), invoice, customer));

    if (!customer->paymentTerms.isEmpty()) {
        invoice->paymentTerms = customer->paymentTerms;
        const QDate dueDate = invoice->calculateDueDate();
        // An invalid date from calculateDueDate() keeps the due date the invoice already had.
        if (dueDate.isValid())
            invoice->dueDate = dueDate;
    }

    invoice->setPropertyIfNotEmpty(
        QStringLiteral("t1"),
        helper.substituteVariables(settings->property(QStringLiteral("invoiceForm/noticeText1")).toString(), invoice,
                                   customer));
    invoice->setPropertyIfNotEmpty(
        QStringLiteral("t2"),
        helper.substituteVariables(settings->property(QStringLiteral("invoiceForm/noticeText2")).toString(), invoice,
                                   customer));
    return true;
}
