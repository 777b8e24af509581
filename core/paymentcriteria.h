#ifndef NORVELA_PAYMENTCRITERIA_H
#define NORVELA_PAYMENTCRITERIA_H

#include <QDate>
#include <QMetaType>

// The conditions of a payment search, turned into SQL by the query layer.
// An invalid date or a negative number sets no condition.
class PaymentCriteria
{
public:
    PaymentCriteria();

    void clear();
    void copy(PaymentCriteria *target) const;

    QDate dateFrom;
    QDate dateTo;
    int invoiceId;
    // The closed range of payment ids.
    int idFrom;
    int idTo;
    int bankAccountId;
};

Q_DECLARE_METATYPE(PaymentCriteria)

#endif
