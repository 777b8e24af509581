/*
 * Keeps a payment search's conditions: construction and clear() unset every one, and copy()
 * overwrites the target whole by assignment.
 */
#include "paymentcriteria.h"

PaymentCriteria::PaymentCriteria()
{
    clear();
}

void PaymentCriteria::clear()
{
    dateFrom = QDate();
    dateTo = QDate();
    invoiceId = -1;
    idFrom = -1;
    idTo = -1;
    bankAccountId = -1;
}

void PaymentCriteria::copy(PaymentCriteria *target) const
{
    *target = *this;
}
