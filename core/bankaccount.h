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

    // Groups of four from the left ("FI21 1234 5600 0007 85").
    static QString formatIban(const QString &iban);
    // The 14-digit national account number of a Finnish (18-character)
    // IBAN; any other text unchanged.
    static QString ibanToBban(const QString &iban);
    // "123456-785": a 14-character national number without its filler
    // zeros; any other text unchanged.
    static QString formatBban(const QString &bban);
    // The machine form of a typed IBAN: white space removed, letters in
    // upper case.
    static QString cleanIban(const QString &text);
    // Whether a machine-form text is shaped as an IBAN (two letters and two
    // check digits first) but is none: its check digits are wrong (ISO 13616,
    // MOD 97-10) or it holds other characters than letters A-Z and digits.
    // A text of another shape is not judged.
    static bool hasWrongIbanCheckDigits(const QString &iban);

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
