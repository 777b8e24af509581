#ifndef NORVELA_INVOICE_H
#define NORVELA_INVOICE_H

#include <QDate>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

class BankAccount;

// An invoice (or interest-on-arrears invoice, credit note, delivery note)
// without its rows. Texts start null, and the database refuses null texts
// and a missing date or due date: whoever saves a new invoice sets them.
//
// Well-known property keys: "t1" and "t2" (notice texts), "v" ("1" when the
// invoice is VAT-free) and "attributes/<name>" (free invoice attributes).
class Invoice
{
public:
    Invoice() = default;

    // Back to the state of a new invoice, null texts included.
    void clear();
    // Every field, the id and the property map included.
    void copy(Invoice *target) const;

    QVariant property(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setProperty(const QString &key, const QVariant &value);
    // An empty or null text removes the key.
    void setPropertyIfNotEmpty(const QString &key, const QString &value);
    // Stores every entry, keeping keys the map does not name.
    void setProperties(const QMap<QString, QVariant> &properties);
    QMap<QString, QVariant> propertiesWithPrefix(const QString &prefix) const;
    void removePropertiesWithPrefix(const QString &prefix);
    QString propertiesToString() const;
    // Replaces the whole map.
    void propertiesFromString(const QString &text);

    // The date plus the first number in the payment terms as days ("14 päivää
    // netto"); an invalid date when the terms hold no digit.
    QDate calculateDueDate() const;

    // The 54-digit bank barcode of this invoice to the account: version 4
    // carries the national reference, version 5 its RF form; useBalance
    // picks the balance instead of the total. Empty text for another
    // version, an account whose IBAN is not 18 characters, or an account or
    // reference that would put anything but digits into it.
    QString barcode(const BankAccount *bankAccount, int version, bool useBalance) const;
    QString barcode(const BankAccount *bankAccount) const; // version 4 of the total

    // Finnish reference numbers: a base part of 3 to 19 digits followed by
    // the check digit (weights 7, 3, 1 from the right).
    static int calculateReferenceNumberCheckDigit(const QString &base);
    // The machine form of whatever was typed: digits kept, leading zeros
    // dropped, at most the last 19 digits, at least 3 ("100" when none).
    static QString appendCheckDigitToReferenceNumber(const QString &text);
    // Only the length of a base part is checked, not the characters.
    static bool isValidReferenceNumber(const QString &text);
    // Padded with zeros to 20 characters.
    static QString formatSpyReferenceNumber(const QString &referenceNumber);
    // The ISO 11649 creditor reference: "RF", two check digits, the number.
    static QString referenceNumberToRf(const QString &referenceNumber);
    // Groups of five from the right ("123 45614"), or the RF display form
    // for text beginning with "RF".
    static QString formatReferenceNumber(const QString &referenceNumber);
    // Groups of four from the left ("RF02 1234 5614").
    static QString formatRfReferenceNumber(const QString &referenceNumber);

    int id = -1;
    int customerId = -1;
    int type = 0; // InvoiceType
    int number = 0;
    QDate date;
    QString paymentTerms;
    QString delivery;
    QDate deliveryDate;
    QString buyerRef;
    QString sellerRef;
    int interestOnArrears = 0; // hundredths of a percent
    QDate dueDate;
    // Machine form: digits only, check digit last.
    QString referenceNumber;
    int totalAmount = 0; // cents, VAT included
    int balance = 0;     // cents not yet paid
    QMap<QString, QVariant> properties;
};

Q_DECLARE_METATYPE(Invoice)

#endif
