#ifndef NORVELA_BANKACCOUNT_H
#define NORVELA_BANKACCOUNT_H

#include <QMetaType>
#include <QString>

// One of the seller's bank accounts. Texts start empty, not null. Deleting
// an account only sets deleted: payments keep pointing at it.
class BankAccount
{
public:
    BankAccount();

    // Every field, the id included.
    void copy(BankAccount *target) const;

    int id;
    QString name;
    QString shortName;
    // Machine form, without spaces.
    QString iban;
    QString bic;
    int rowNumber;
    // Shown on invoices; the first visible account goes into the bank barcode.
    bool visible;
    bool deleted;
};

Q_DECLARE_METATYPE(BankAccount)

#endif
