#ifndef NORVELA_DOCUMENTTYPE_H
#define NORVELA_DOCUMENTTYPE_H

// The kind of a printed document. Values 0 to 2 equal the InvoiceType of the
// same name; a stored delivery note (InvoiceTypeDeliveryNote, 3) prints as
// DocumentTypeDeliveryNote (5), because 3 is the payment reminder here.
enum DocumentType {
    DocumentTypeInvoice = 0,                 // "Lasku"
    DocumentTypeInterestOnArrearsInvoice = 1, // "Korkolasku"
    DocumentTypeCreditNote = 2,              // "Hyvityslasku"
    DocumentTypePaymentReminder = 3,         // "Maksumuistutus"
    DocumentTypeReceipt = 4,                 // "Kuitti"
    DocumentTypeDeliveryNote = 5             // "Lähete"
};

#endif
