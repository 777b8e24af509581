#include "customer.h"

#include "entityutil.h"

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
