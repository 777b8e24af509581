#ifndef NORVELA_INVOICECRITERIA_H
#define NORVELA_INVOICECRITERIA_H

#include <QDate>
#include <QMetaType>
#include <QString>

// The conditions of an invoice search, turned into SQL by the query layer.
// An invalid date, a negative number or an empty (or null) text sets no
// condition; the conditions that are set all apply together.
class InvoiceCriteria
{
public:
    InvoiceCriteria();

    void clear();
    void copy(InvoiceCriteria *target) const;

    QDate dateFrom;
    QDate dateTo;
    QDate dueDateFrom;
    QDate dueDateTo;
    // An invoice without a delivery date is judged by its invoice date.
    QDate deliveryDateFrom;
    QDate deliveryDateTo;
    int numberFrom;
    int numberTo;
    int number;
    int id;
    int customerId;
    // Bit i selects InvoiceType i.
    int typeMask;
    // 0 paid, 1 open, -1 both.
    int balanceMode;
    // When valid, paid or open is judged by the payments up to this date
    // instead of the stored balance.
    QDate balanceDate;
    QString referenceNumber;
    // Invoice-row text; "*" stands for any run of characters, "?" for one.
    QString text;
    // -1: no limit.
    int limit;
    // By invoice number descending.
    bool descending;
};

Q_DECLARE_METATYPE(InvoiceCriteria)

#endif
