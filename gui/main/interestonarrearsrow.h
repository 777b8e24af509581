#ifndef NORVELA_INTERESTONARREARSROW_H
#define NORVELA_INTERESTONARREARSROW_H

#include <QDate>

// The result of one interest-on-arrears calculation for one invoice.
struct InterestOnArrearsRow
{
    int invoiceNumber = 0;
    QDate invoiceDate;
    int days = 0;
    int amount = 0; // cents
};

#endif
