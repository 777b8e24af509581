#include "bankaccount.h"

BankAccount::BankAccount()
    : id(-1)
    // Empty, not null: a null text would be bound as SQL NULL.
    , name(QLatin1String(""))
    , shortName(QLatin1String(""))
    , iban(QLatin1String(""))
    , bic(QLatin1String(""))
    , rowNumber(0)
    , visible(true)
    , deleted(false)
{
}

void BankAccount::copy(BankAccount *target) const
{
    *target = *this;
}
