#include "invoicelistcolumn.h"

namespace {

const char *const columnKeys[InvoiceListColumnCount] = {
    "number",
    "date",
    "dueDate",
    "deliveryDate",
    "customerNumber",
    "customerName",
    "totalAmountVatExcluded",
    "totalVatAmount",
    "totalAmountVatIncluded",
    "balance",
    "referenceNumber",
};

} // namespace

QString invoiceListColumnKey(int column)
{
    if (column < 0 || column >= InvoiceListColumnCount)
        return QString();
    return QString::fromLatin1(columnKeys[column]);
}

int invoiceListColumnFromKey(const QString &key)
{
    for (int column = 0; column < InvoiceListColumnCount; ++column) {
        if (key == QLatin1String(columnKeys[column]))
            return column;
    }
    return -1;
}
