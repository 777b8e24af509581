#pragma once

// The floor of reading customers: the customer table's columns straight into
// the records, as a bare query loop would, without the program's registry.

#include "core/customer.h"

#include <QSqlQuery>
#include <QString>

#include <memory>

inline QString bareCustomerSelect()
{
    return QStringLiteral("SELECT id, number, name, street_name, post_code, town_name, country, contact, "
                          "vat_number, reference_number, email_address, phone_number, payment_terms, properties, "
                          "deleted FROM customer");
}

// The record of the query's current row of bareCustomerSelect().
inline std::unique_ptr<Customer> bareCustomer(const QSqlQuery &query)
{
    auto customer = std::make_unique<Customer>();
    customer->id = query.value(0).toInt();
    customer->number = query.value(1).toInt();
    customer->name = query.value(2).toString();
    customer->streetName = query.value(3).toString();
    customer->postCode = query.value(4).toString();
    customer->townName = query.value(5).toString();
    customer->country = query.value(6).toString();
    customer->contact = query.value(7).toString();
    customer->vatNumber = query.value(8).toString();
    customer->referenceNumber = query.value(9).toString();
    customer->emailAddress = query.value(10).toString();
    customer->phoneNumber = query.value(11).toString();
    customer->paymentTerms = query.value(12).toString();
    customer->propertiesFromString(query.value(13).toString());
    customer->deleted = query.value(14).toBool();
    return customer;
}
