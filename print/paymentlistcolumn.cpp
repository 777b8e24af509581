#include "paymentlistcolumn.h"

namespace {

const char *const columnKeys[PaymentListColumnCount] = {
    "number",
    "date",
    "dueDate",
    "deliveryDate",
    "customerNumber",
    "customerName",
    "totalAmount",
    "paymentAmount",
    "paymentDate",
    "bankAccount",
};

} // namespace

QString paymentListColumnKey(int column)
{
    if (column < 0 || column >= PaymentListColumnCount)
        return QString();
    return QString::fromLatin1(columnKeys[column]);
}

int paymentListColumnFromKey(const QString &key)
{
    for (int column = 0; column < PaymentListColumnCount; ++column) {
        if (key == QLatin1String(columnKeys[column]))
            return column;
    }
    return -1;
}
