#ifndef NORVELA_INVOICEATTRIBUTE_H
#define NORVELA_INVOICEATTRIBUTE_H

#include <QMetaType>
#include <QString>

// One row of an invoice's attribute table: a name, its value, and whether
// the name repeats that of an earlier row.
class InvoiceAttribute
{
public:
    InvoiceAttribute() = default;
    InvoiceAttribute(const QString &key, const QString &value) : key(key), value(value) {}

    QString key;
    QString value;
    bool invalid = false;
};

Q_DECLARE_METATYPE(InvoiceAttribute)

#endif
