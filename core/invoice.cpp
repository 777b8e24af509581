#include "invoice.h"

#include "entityutil.h"

#include <QRegularExpression>

void Invoice::clear()
{
    *this = Invoice();
}

void Invoice::copy(Invoice *target) const
{
    *target = *this;
}

QVariant Invoice::property(const QString &key, const QVariant &defaultValue) const
{
    return properties.value(key, defaultValue);
}

void Invoice::setProperty(const QString &key, const QVariant &value)
{
    properties.insert(key, value);
}

void Invoice::setPropertyIfNotEmpty(const QString &key, const QString &value)
{
    if (value.isEmpty())
        properties.remove(key);
    else
        properties.insert(key, value);
}

void Invoice::setProperties(const QMap<QString, QVariant> &newProperties)
{
    for (auto it = newProperties.constBegin(); it != newProperties.constEnd(); ++it)
        properties.insert(it.key(), it.value());
}

QMap<QString, QVariant> Invoice::propertiesWithPrefix(const QString &prefix) const
{
    QMap<QString, QVariant> result;
    // Keys with a common prefix are adjacent in the sorted map.
    for (auto it = properties.lowerBound(prefix); it != properties.constEnd() && it.key().startsWith(prefix); ++it)
        result.insert(it.key(), it.value());
    return result;
}

void Invoice::removePropertiesWithPrefix(const QString &prefix)
{
    auto it = properties.lowerBound(prefix);
    while (it != properties.end() && it.key().startsWith(prefix))
        it = properties.erase(it);
}

QString Invoice::propertiesToString() const
{
    return EntityUtil::propertiesToString(properties);
}

void Invoice::propertiesFromString(const QString &text)
{
    EntityUtil::propertiesFromString(text, properties);
}

QDate Invoice::calculateDueDate() const
{
    static const QRegularExpression digits(QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch match = digits.match(paymentTerms);
    if (!match.hasMatch())
        return QDate();
    // A run too long for an int reads as 0 days.
    return date.addDays(match.captured(1).toInt());
}
