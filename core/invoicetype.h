#ifndef NORVELA_INVOICETYPE_H
#define NORVELA_INVOICETYPE_H

// The stored Invoice::type. Kept as a plain int in the record and the
// database, hence an unscoped enum.
enum InvoiceType {
    InvoiceTypeInvoice = 0,                 // "Lasku"
    InvoiceTypeInterestOnArrearsInvoice = 1, // "Korkolasku"
    InvoiceTypeCreditNote = 2,              // "Hyvityslasku"
    InvoiceTypeDeliveryNote = 3             // "Lähete"; prints as DocumentTypeDeliveryNote
};

#endif
