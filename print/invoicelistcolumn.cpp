/*
 * Converts between invoice list column indices and key names through one table, whose entries must
 * stay in InvoiceListColumn order because the index picks the entry.
 */
#include "invoicelistcolumn.h"

#include "listreport.h"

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
    return ListReport::columnKey(columnKeys, InvoiceListColumnCount, column);
}

int invoiceListColumnFromKey(const QString &key)
{
    return ListReport::columnFromKey(columnKeys, InvoiceListColumnCount, key);
}
