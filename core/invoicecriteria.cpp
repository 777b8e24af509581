/*
 * Holds invoice search conditions; construction and clear() set every field to its no-condition
 * value: invalid dates, null texts, -1 for each number, ascending order.
 */
#include "invoicecriteria.h"

InvoiceCriteria::InvoiceCriteria()
{
    clear();
}

void InvoiceCriteria::clear()
{
    dateFrom = QDate();
    dateTo = QDate();
    dueDateFrom = QDate();
    dueDateTo = QDate();
    deliveryDateFrom = QDate();
    deliveryDateTo = QDate();
    numberFrom = -1;
    numberTo = -1;
    number = -1;
    id = -1;
    customerId = -1;
    typeMask = -1;
    balanceMode = -1;
    balanceDate = QDate();
    referenceNumber = QString();
    text = QString();
    limit = -1;
    descending = false;
}

void InvoiceCriteria::copy(InvoiceCriteria *target) const
{
    *target = *this;
}
