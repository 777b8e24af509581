/*
 * Holds a customer record with a sorted map of extra properties, and checks and converts Finnish
 * business IDs and VAT numbers. The static checks build on isValidBusinessId() and on the test for
 * "FI" followed by eight more characters that marks a Finnish VAT number, which converts to a
 * business ID by taking characters 3 to 9 and then the last one.
 */
#include "customer.h"

#include "entityutil.h"

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "FI12345671" as "1234567-1"; the characters are not examined.
QString finnishVatNumberAsBusinessId(const QString &vatNumber)
{
    return vatNumber.mid(2, 7) + QLatin1Char('-') + vatNumber.right(1);
}

bool isFinnishVatNumberForm(const QString &text)
{
    return text.size() == 10 && text.startsWith(QLatin1String("FI"));
}

} // namespace

Customer::Customer()
{
    clear();
}

void Customer::clear()
{
    // Empty, not null: a null text would be bound as SQL NULL.
    const QString empty = QLatin1String("");
    id = -1;
    number = -1;
    name = empty;
    streetName = empty;
    postCode = empty;
    townName = empty;
    country = empty;
    contact = empty;
    vatNumber = empty;
    referenceNumber = empty;
    emailAddress = empty;
    phoneNumber = empty;
    paymentTerms = empty;
    deleted = false;
    properties.clear();
}

void Customer::copy(Customer *target) const
{
    *target = *this;
}

QVariant Customer::property(const QString &key, const QVariant &defaultValue) const
{
    return properties.value(key, defaultValue);
}

void Customer::setProperty(const QString &key, const QVariant &value)
{
    properties.insert(key, value);
}

void Customer::setPropertyIfNotEmpty(const QString &key, const QString &value)
{
    if (value.isEmpty())
        properties.remove(key);
    else
        properties.insert(key, value);
}

void Customer::removeProperties(const QString &prefix)
{
    // Keys with a common prefix are adjacent in the sorted map.
    auto it = properties.lowerBound(prefix);
    // erase() returns the next iterator, so the loop needs no separate step; an empty prefix
    // removes every key.
    while (it != properties.end() && it.key().startsWith(prefix))
        it = properties.erase(it);
}

QString Customer::propertiesToString() const
{
    return EntityUtil::propertiesToString(properties);
}

void Customer::propertiesFromString(const QString &text)
{
    EntityUtil::propertiesFromString(text, properties);
}

bool Customer::isValidBusinessId(const QString &text)
{
    // The hyphen must be second to last: index 7 of "1234567-1", index 6 of the old "123456-7".
    if ((text.size() != 8 && text.size() != 9) || text.at(text.size() - 2) != QLatin1Char('-'))
        return false;
    // An old six-digit ID is the same ID with a leading zero.
    const QString id = text.size() == 8 ? QLatin1Char('0') + text : text;
    static const int weights[7] = {7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    // For "1234567-1" the sum is 7+18+30+20+40+24+14 = 153, and 153 % 11 = 10, so the check digit
    // is 11 - 10 = 1.
    for (int i = 0; i < 7; ++i) {
        if (!isAsciiDigit(id.at(i)))
            return false;
        sum += (id.at(i).unicode() - '0') * weights[i];
    }
    const int remainder = sum % 11;
    // A remainder of 1 would need check digit 10, so such IDs are never valid.
    if (remainder == 1)
        return false;
    const int checkDigit = remainder == 0 ? 0 : 11 - remainder;
    return isAsciiDigit(id.at(8)) && id.at(8).unicode() - '0' == checkDigit;
}

bool Customer::isValidVatNumber(const QString &text)
{
    // isLetter() accepts any Unicode letter, not only A-Z.
    return text.size() >= 4 && text.at(0).isLetter() && text.at(1).isLetter();
}

bool Customer::isValidVatNumberOrBusinessId(const QString &text)
{
    if (isValidBusinessId(text))
        return true;
    // A Finnish-shaped text that fails the business ID check is refused and never tried as a
    // general VAT number.
    if (isFinnishVatNumberForm(text))
        return isValidBusinessId(finnishVatNumberAsBusinessId(text));
    return isValidVatNumber(text);
}

QString Customer::convertBusinessIdToVatNumber(const QString &text)
{
    if (isValidBusinessId(text)) {
        const QString id = text.size() == 8 ? QLatin1Char('0') + text : text;
        // "123456-7" becomes "0123456-7" and then "FI01234567".
        return QLatin1String("FI") + id.leftRef(7) + id.rightRef(1);
    }
    if (isValidVatNumber(text))
        return text;
    // Empty, not null: the result goes into a text column.
    return QLatin1String("");
}

QString Customer::convertVatNumberToBusinessId(const QString &text)
{
    if (isFinnishVatNumberForm(text))
        return finnishVatNumberAsBusinessId(text);
    if (isValidBusinessId(text))
        return text;
    return QLatin1String("");
}
