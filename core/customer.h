#ifndef NORVELA_CUSTOMER_H
#define NORVELA_CUSTOMER_H

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

// A customer. Texts start empty, not null, so a new customer saves as is.
// Deleting a customer only sets deleted: invoices keep pointing at it.
//
// Well-known property keys: "c1" and "c2" (custom fields), "l" (language),
// "e1" (e-invoice intermediator), "e2" (e-invoice receiver), "e3" (EDI).
class Customer
{
public:
    Customer();

    void clear();
    // Every field, the id, the deleted flag and the property map included.
    void copy(Customer *target) const;

    QVariant property(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setProperty(const QString &key, const QVariant &value);
    // An empty or null text removes the key.
    void setPropertyIfNotEmpty(const QString &key, const QString &value);
    // Removes every key that begins with the prefix (case-sensitive).
    void removeProperties(const QString &prefix);
    QString propertiesToString() const;
    // Replaces the whole map.
    void propertiesFromString(const QString &text);

    // A Finnish business ID "1234567-1" with its check digit right; an old
    // six-digit ID counts with a leading zero.
    static bool isValidBusinessId(const QString &text);
    // Two letters and at least two further characters, which are not examined.
    static bool isValidVatNumber(const QString &text);
    // A Finnish VAT number ("FI" and 8 characters) must hold a valid business
    // ID; any other text is checked as a business ID or a VAT number.
    static bool isValidVatNumberOrBusinessId(const QString &text);
    // "FI" and the 8 digits of a valid business ID, a valid VAT number
    // unchanged, or empty text.
    static QString convertBusinessIdToVatNumber(const QString &text);
    // The business ID form of any "FI" text of 10 characters, a valid
    // business ID unchanged, or empty text.
    static QString convertVatNumberToBusinessId(const QString &text);

    int id;
    int number;
    QString name;
    QString streetName;
    QString postCode;
    QString townName;
    QString country;
    QString contact;
    // VAT number or business ID.
    QString vatNumber;
    // The customer's own reference number.
    QString referenceNumber;
    QString emailAddress;
    QString phoneNumber;
    // Default payment terms of the customer's invoices.
    QString paymentTerms;
    bool deleted;
    QMap<QString, QVariant> properties;
};

Q_DECLARE_METATYPE(Customer)

#endif
