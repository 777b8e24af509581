/*
 * Wraps the settings record's property map, sorted by key, with helpers to read, write and remove
 * properties. The text form is left to EntityUtil, and the reference number template is derived
 * from two properties.
 */
#include "settings.h"

#include "entityutil.h"

void Settings::clear()
{
    *this = Settings();
}

QVariant Settings::property(const QString &key, const QVariant &defaultValue) const
{
    return properties.value(key, defaultValue);
}

void Settings::setProperty(const QString &key, const QVariant &value)
{
    properties.insert(key, value);
}

void Settings::setPropertyIfNotEmpty(const QString &key, const QString &value)
{
    if (value.isEmpty())
        properties.remove(key);
    else
        properties.insert(key, value);
}

void Settings::removeProperty(const QString &key)
{
    properties.remove(key);
}

void Settings::removeProperties(const QString &prefix)
{
    // Keys with a common prefix are adjacent in the sorted map.
    auto it = properties.lowerBound(prefix);
    // lowerBound lands on the first key not less than the prefix, and erase returns the key after
    // it, so the loop stops at the first key outside the prefix.
    while (it != properties.end() && it.key().startsWith(prefix))
        it = properties.erase(it);
}

QString Settings::propertiesToString() const
{
    return EntityUtil::propertiesToString(properties);
}

void Settings::propertiesFromString(const QString &text)
{
    EntityUtil::propertiesFromString(text, properties);
}

QString Settings::referenceNumberTemplate() const
{
    const QString numberTemplate = property(QStringLiteral("settings/referenceNumberTemplate"), QString()).toString();
    if (!numberTemplate.isEmpty())
        return numberTemplate;
    const QString suffix = property(QStringLiteral("settings/referenceNumberSuffix"), QString()).toString();
    if (suffix.isEmpty())
        return QStringLiteral("{I}00");
    // A one-digit suffix gets a leading zero: "5" gives "{I}05". Longer suffixes stay whole.
    return QStringLiteral("{I}") + suffix.rightJustified(2, QLatin1Char('0'));
}
