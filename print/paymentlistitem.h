#ifndef NORVELA_PAYMENTLISTITEM_H
#define NORVELA_PAYMENTLISTITEM_H

#include "core/invoice.h"
#include "core/payment.h"

#include <memory>

// One row of the payment journal: a received payment and the invoice it
// paid. An invoice with two listed payments has two rows, each with its
// own copy of the invoice.
struct PaymentListItem
{
    std::unique_ptr<Invoice> invoice;
    std::unique_ptr<Payment> payment;
};

#endif
