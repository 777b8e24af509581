#ifndef NORVELA_PAYMENTLISTCOLUMN_H
#define NORVELA_PAYMENTLISTCOLUMN_H

#include <QString>

// The columns of the payment journal. One index serves as the bit of
// PaymentPrintModel::columnFlags(), the argument of its sort() and, by key
// name, the last element of the key path columns/K.
enum PaymentListColumn {
    PaymentListColumnNumber = 0,
    PaymentListColumnDate = 1,
    PaymentListColumnDueDate = 2,
    PaymentListColumnDeliveryDate = 3,
    PaymentListColumnCustomerNumber = 4,
    PaymentListColumnCustomerName = 5,
    PaymentListColumnTotalAmount = 6,
    PaymentListColumnPaymentAmount = 7,
    PaymentListColumnPaymentDate = 8,
    PaymentListColumnBankAccount = 9,
    PaymentListColumnCount = 10
};

// The key name of a column ("number", "paymentDate", ...); empty for an
// index outside the enumeration.
QString paymentListColumnKey(int column);
// The column of a key name (case-sensitive); -1 for any other text.
int paymentListColumnFromKey(const QString &key);

#endif
