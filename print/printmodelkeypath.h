#ifndef NORVELA_PRINTMODELKEYPATH_H
#define NORVELA_PRINTMODELKEYPATH_H

#include <QString>
#include <QStringList>

// The key language of print models: elements joined by "/", read from the
// left one level at a time, as in invoices/0/items/2/quantity or
// seller/bankAccounts/length. Names match exactly, case included.
//
// A record level compares the first element with its keys. A list level
// takes "length" (the number of entries) or a decimal index counted from 0,
// after which the rest of the path is read on that entry. A leaf ignores
// whatever follows it.
class PrintModelKeyPath
{
public:
    enum ListElement {
        ListElementInvalid, // nothing left, a bad index, or an index that ends the path
        ListElementLength,  // "length"
        ListElementEntry    // a valid index
    };

    // Splits at every "/", keeping empty elements: "" is one empty element.
    static QStringList split(const QString &keyPath);

    // Takes the first element off path as a list level of a list with length
    // entries. For an entry, index receives it and path holds the rest.
    static ListElement takeListElement(QStringList &path, int length, int *index);
};

#endif
