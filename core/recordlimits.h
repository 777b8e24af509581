#ifndef NORVELA_RECORDLIMITS_H
#define NORVELA_RECORDLIMITS_H

#include <QCoreApplication>
#include <QString>

class Customer;
class Product;

// The longest text each stored text field of a customer or a product may
// hold: the sizes of the company database's varchar columns. PostgreSQL
// refuses a longer value with its own English message and SQLite stores it
// whole, so every save checks the record here first and both backends
// refuse it alike, in the user's words. Lengths count characters (code
// points), as the columns do.
class RecordLimits
{
    Q_DECLARE_TR_FUNCTIONS(RecordLimits)

public:
    static const int customerName = 200;
    static const int customerPostCode = 10;
    static const int customerText = 100;
    static const int customerVatNumber = 50;
    static const int customerReferenceNumber = 50;
    static const int productNumber = 10;
    static const int productName = 100;
    static const int productUnitCode = 10;
    static const int productCategory = 100;

    // The number of characters of the text, a pair of surrogates counting
    // as one.
    static int length(const QString &text);

    // Whether the text holds a NUL character. Neither backend keeps one as
    // given: PostgreSQL refuses the statement with its own English message,
    // SQLite stores it and what reads it later cuts it off or replaces it.
    // A value holding one is refused before it is taken, in the words of
    // nulCharacterError().
    static bool containsNulCharacter(const QString &text);
    // "<field> sisältää NUL-merkin", naming the field as the user gave it.
    static QString nulCharacterError(const QString &field);

    // The number one above the highest given (customer, invoice and company
    // numbers are ints): 0 when the highest is the largest an int holds,
    // where one more would wrap around to the most negative number.
    static int nextNumber(int highest);
    // The message for a new customer when nextNumber() left none.
    static QString noCustomerNumberLeft();

    // Empty when every field fits; otherwise a message naming the record
    // and its first field that is too long.
    static QString customerError(const Customer &customer);
    static QString productError(const Product &product);
};

#endif
