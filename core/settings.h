#ifndef NORVELA_SETTINGS_H
#define NORVELA_SETTINGS_H

#include <QByteArray>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

// The one settings row of a company database: the seller's own data and,
// as properties, every other company setting ("settings/paymentTerms",
// "invoiceForm/roundingMode", ...). Texts start null and must be set before
// the record is saved.
class Settings
{
public:
    Settings() = default;

    // Back to the state of a new record, null texts included.
    void clear();

    QVariant property(const QString &key, const QVariant &defaultValue = QVariant()) const;
    // Stores any value, an empty text too.
    void setProperty(const QString &key, const QVariant &value);
    // An empty or null text removes the key.
    void setPropertyIfNotEmpty(const QString &key, const QString &value);
    void removeProperty(const QString &key);
    // Removes every key that begins with the prefix (case-sensitive).
    void removeProperties(const QString &prefix);
    QString propertiesToString() const;
    // Replaces the whole map.
    void propertiesFromString(const QString &text);

    // The template of new reference numbers: "settings/referenceNumberTemplate"
    // when set, else "{I}" and the suffix "settings/referenceNumberSuffix"
    // padded to two digits ("{I}00" without one).
    QString referenceNumberTemplate() const;

    QString sellerName;
    QString sellerStreetName;
    QString sellerPostCode;
    QString sellerTownName;
    QString sellerCountry;
    QString sellerBusinessId;
    QByteArray sellerLogo; // image bytes
    QMap<QString, QVariant> properties;
};

Q_DECLARE_METATYPE(Settings)

#endif
