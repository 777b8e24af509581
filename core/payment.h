#ifndef NORVELA_PAYMENT_H
#define NORVELA_PAYMENT_H

#include <QDate>
#include <QMetaType>

// One payment received for an invoice.
class Payment
{
public:
    Payment() = default;

    int id = -1;
    int invoiceId = -1;
    QDate date;
    // -1: not known to have come to any of the seller's accounts (NULL).
    int bankAccountId = -1;
    int amount = 0; // cents
};

Q_DECLARE_METATYPE(Payment)

#endif
