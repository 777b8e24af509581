#ifndef NORVELA_AMOUNTLIMITS_H
#define NORVELA_AMOUNTLIMITS_H

class InvoiceItem;

// The size checks of entered amounts, shared by the invoice window and the
// command-line program so that both refuse the same rows and invoices.
namespace AmountLimits {

// The largest invoice total, in cents (999 999,99).
constexpr long long maxInvoiceTotal = 99999999LL;

// An entered quantity: the quantity itself, or the row value it gives at
// the row's VAT-included unit price, beyond Constants::maxTotalAmount.
bool isQuantityTooLarge(long long quantity, long long amountVatIncluded);

// An entered unit price, with or without VAT: the price itself, or the row
// value with VAT at the row's quantity, beyond Constants::maxTotalAmount.
bool isAmountTooLarge(long long amount, bool vatIncluded, long long quantity, int vatRate);

// A whole row as it would be stored: both checks above, the price in the
// form in which it was entered.
bool isInvoiceItemTooLarge(const InvoiceItem &item);

// An invoice total in cents above maxInvoiceTotal.
bool isInvoiceTotalTooLarge(long long totalAmount);

} // namespace AmountLimits

#endif
