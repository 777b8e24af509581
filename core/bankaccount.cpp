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

QString BankAccount::formatIban(const QString &iban)
{
    QString result;
    for (int i = 0; i < iban.size(); i += 4) {
        if (i > 0)
            result += QLatin1Char(' ');
        result += iban.midRef(i, 4);
    }
    return result;
}

QString BankAccount::ibanToBban(const QString &iban)
{
    return iban.size() == 18 ? iban.mid(4) : iban;
}

QString BankAccount::formatBban(const QString &bban)
{
    if (bban.size() != 14)
        return bban;
    QString result = bban;
    // The filler zeros sit after the branch part: seven digits for the
    // savings banks and OP (4 and 5), six for the others.
    const int fillerPosition = result.startsWith(QLatin1Char('4')) || result.startsWith(QLatin1Char('5')) ? 7 : 6;
    while (result.size() > fillerPosition && result.at(fillerPosition) == QLatin1Char('0'))
        result.remove(fillerPosition, 1);
    result.insert(6, QLatin1Char('-'));
    return result;
}

QString BankAccount::cleanIban(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            result += c;
    }
    return result.toUpper();
}

bool BankAccount::hasWrongIbanCheckDigits(const QString &iban)
{
    const auto isAsciiLetter = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    const auto isAsciiDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    if (iban.size() < 4 || !isAsciiLetter(iban.at(0)) || !isAsciiLetter(iban.at(1)) || !isAsciiDigit(iban.at(2))
        || !isAsciiDigit(iban.at(3))) {
        return false;
    }
    // The country code and check digits move to the end; each letter counts
    // as the two digits of 10 (A) to 35 (Z). The remainder is taken step by
    // step, as the number is far beyond 64 bits.
    const QString rearranged = iban.mid(4) + iban.left(4);
    int remainder = 0;
    for (const QChar c : rearranged) {
        if (isAsciiDigit(c))
            remainder = (remainder * 10 + (c.unicode() - '0')) % 97;
        else if (isAsciiLetter(c))
            remainder = (remainder * 100 + (c.unicode() - 'A' + 10)) % 97;
        else
            return true;
    }
    return remainder != 1;
}
