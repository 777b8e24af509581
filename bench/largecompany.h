#ifndef NORVELA_BENCH_LARGECOMPANY_H
#define NORVELA_BENCH_LARGECOMPANY_H

#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "tests/gui/support/testcompany.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

// The invoice list report's default columns, as its preview shows them on
// first use.
const int invoiceListDefaultColumns = 0b01111110111;

// Stores 200 customers and count invoices (numbers 1 to count, thirty a
// day from 2015 on, every fourth one open, or with paidOneIn every one of
// that many paid and the others open) in the registry's open company
// database, in one transaction. False with the reason in error.
inline bool seedLargeCompany(Registry *registry, int count, QString *error, int paidOneIn = 0)
{
    std::unique_ptr<Query> query(registry->database()->query());
    registry->database()->transaction();
    QList<int> customers;
    for (int i = 0; i < 200; ++i)
        customers << TestCompany::addCustomer(query.get(), QStringLiteral("Asiakas %1").arg(i));
    const QDate first(2015, 1, 1);
    for (int number = 1; number <= count; ++number) {
        const QDate date = first.addDays(number / 30);
        const bool open = paidOneIn > 0 ? number % paidOneIn != 0 : number % 4 == 0;
        if (TestCompany::addInvoice(query.get(), number, customers.at(number % customers.size()), date,
                                    date.addDays(14), 1000 + number % 5000, open ? 500 : 0) < 0) {
            *error = query->lastError();
            registry->database()->rollback();
            return false;
        }
    }
    return registry->database()->commit();
}

// The same, with the customers then read into the registry, as the window
// has them when it prints a list.
inline bool seedLargeCompanyForLists(Registry *registry, int count, QString *error)
{
    if (!seedLargeCompany(registry, count, error))
        return false;
    std::unique_ptr<Query> query(registry->database()->query());
    if (registry->fetchCustomers(query.get()))
        return true;
    *error = query->lastError();
    return false;
}

#endif
