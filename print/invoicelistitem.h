#ifndef NORVELA_INVOICELISTITEM_H
#define NORVELA_INVOICELISTITEM_H

#include "core/invoice.h"

#include <QHash>
#include <QPair>

#include <memory>

// One row of the invoice list report: an invoice summary and the VAT
// computed from its rows. The total without VAT is always derived as the
// invoice's total minus vat, never stored.
struct InvoiceListItem
{
    std::unique_ptr<Invoice> invoice;
    // Cents; 0 when no row of the invoice was read.
    long long vat = 0;
    // VAT rate to (amount without VAT, amount with VAT) in cents.
    QHash<int, QPair<long long, long long>> vatAmounts;
};

#endif
