/*
 * Maps payment journal columns to key names and back through one table whose entry n names column
 * n, so the table must follow the PaymentListColumn order exactly.
 */
#include "paymentlistcolumn.h"

#include "listreport.h"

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
    return ListReport::columnKey(columnKeys, PaymentListColumnCount, column);
}

int paymentListColumnFromKey(const QString &key)
{
    return ListReport::columnFromKey(columnKeys, PaymentListColumnCount, key);
}
