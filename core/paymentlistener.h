#ifndef NORVELA_PAYMENTLISTENER_H
#define NORVELA_PAYMENTLISTENER_H

// Told by PaymentFileReader what a bank payment file holds; at each call the
// listener reads the values from the reader's accessors. Never deleted
// through this interface, hence the protected destructor.
class PaymentListener
{
public:
    // The account of what follows is known: PaymentFileReader::iban() or bban().
    virtual void accountRead() = 0;
    // One payment: PaymentFileReader::entryDate(), paymentDate(), amount() and
    // referenceNumber(), for the account last announced.
    virtual void paymentRead() = 0;

protected:
    ~PaymentListener() = default;
};

#endif
