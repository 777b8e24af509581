#ifndef NORVELA_INVOICELISTCOLUMN_H
#define NORVELA_INVOICELISTCOLUMN_H

#include <QString>

// The columns of the invoice list report. One index serves three purposes:
// the bit of InvoiceListPrintModel::columnFlags(), the argument of its
// sort() and, by key name, the last element of the key path columns/K.
enum InvoiceListColumn {
    InvoiceListColumnNumber = 0,
    InvoiceListColumnDate = 1,
    InvoiceListColumnDueDate = 2,
    InvoiceListColumnDeliveryDate = 3,
    InvoiceListColumnCustomerNumber = 4,
    InvoiceListColumnCustomerName = 5,
    InvoiceListColumnTotalAmountVatExcluded = 6,
    InvoiceListColumnTotalVatAmount = 7,
    InvoiceListColumnTotalAmountVatIncluded = 8,
    InvoiceListColumnBalance = 9,
    // Shown, but not sortable.
    InvoiceListColumnReferenceNumber = 10,
    InvoiceListColumnCount = 11
};

// The key name of a column ("number", "dueDate", ...); empty for an index
// outside the enumeration.
QString invoiceListColumnKey(int column);
// The column of a key name (case-sensitive); -1 for any other text.
int invoiceListColumnFromKey(const QString &key);

#endif
