#ifndef NORVELA_LISTREPORT_H
#define NORVELA_LISTREPORT_H

#include "core/invoice.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

class CSV;
class Customer;
class DecimalFormat;
class QLocale;
class Registry;

// What the list reports (invoice list, payment journal) share: ordering
// their rows, answering key paths and writing CSV files.
namespace ListReport {

// An invalid date sorts before every valid one.
inline long long dayNumber(const QDate &date)
{
    return date.isValid() ? date.toJulianDay() : std::numeric_limits<long long>::min();
}

// Orders rows ascending by a key, rows with equal keys in the reverse of
// their current order. Callers sort descending first, so that the rows of
// one key come out ascending: the same as inserting them one by one into
// an ordered multi-map that puts a new entry before its equal keys.
template<typename Key, typename Item, typename KeyFunction>
void regroup(std::vector<std::unique_ptr<Item>> &items, KeyFunction keyOf)
{
    std::vector<std::pair<Key, std::unique_ptr<Item>>> keyed;
    keyed.reserve(items.size());
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Key key = keyOf(it->get());
        keyed.emplace_back(std::move(key), std::move(*it));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    items.clear();
    for (auto &entry : keyed)
        items.push_back(std::move(entry.second));
}

// A stable sort of owned rows with a comparator of plain row pointers.
template<typename Item>
void stableSort(std::vector<std::unique_ptr<Item>> &items, bool (*lessThan)(const Item *, const Item *))
{
    std::stable_sort(items.begin(), items.end(),
                     [lessThan](const std::unique_ptr<Item> &a, const std::unique_ptr<Item> &b) {
                         return lessThan(a.get(), b.get());
                     });
}

// The customer's name, empty without a customer; its number, -1 without.
QString customerName(const Registry *registry, int customerId);
int customerNumber(const Registry *registry, int customerId);

// Regroups rows already sorted descending by customer name or number.
template<typename Item>
void regroupByCustomer(std::vector<std::unique_ptr<Item>> &items, const Registry *registry, bool byName)
{
    if (byName) {
        regroup<QString>(items, [registry](const Item *item) {
            return customerName(registry, item->invoice->customerId);
        });
    } else {
        regroup<int>(items, [registry](const Item *item) {
            return customerNumber(registry, item->invoice->customerId);
        });
    }
}

// Orders two rows by a date of their invoices; rows of one day go by
// tieLessThan.
template<typename Item>
bool invoiceDateLessThan(const Item *a, const Item *b, QDate Invoice::*date,
                         bool (*tieLessThan)(const Item *, const Item *))
{
    const long long dayA = dayNumber(a->invoice.get()->*date);
    const long long dayB = dayNumber(b->invoice.get()->*date);
    if (dayA != dayB)
        return dayA < dayB;
    return tieLessThan(a, b);
}

// The key name of a column in a table of keyNames of count columns; empty
// outside the table.
QString columnKey(const char *const keyNames[], int count, int column);
// The column of a key name (case-sensitive); -1 for any other text.
int columnFromKey(const char *const keyNames[], int count, const QString &key);

// An amount in cents as a script value.
QVariant totalValue(long long cents);
// The seller's name of the company's settings; invalid without settings.
QVariant sellerName(const Registry *registry);
// The customer of an id, null when there is none.
const Customer *customer(const Registry *registry, int customerId);

// criteria/length and criteria/N of the lines that describe the search.
QVariant criteriaValue(QStringList &path, const QStringList &lines);
// columns/K: whether the column of key K is shown by columnFlags.
QVariant columnValue(QStringList &path, int columnFlags, int (*columnFromKey)(const QString &));
// The invoice fields both reports give of a row's invoice, by key.
QVariant invoiceValue(const QString &key, const Invoice *invoice);
// The customer fields both reports give of a row's customer.
QVariant customerValue(QStringList &path, const Registry *registry, int customerId);

// The extra CSV fields chosen in the application settings' group, split at
// commas.
QStringList csvExtraFields(const Registry *registry, const QString &group);
// A number format for CSV files: the locale's, without grouping.
DecimalFormat csvNumberFormat(int fractionDigits, int minFractionDigits, const QLocale &locale);
// Writes the customer field an extra field word names; false for a word
// that names none or without a customer.
bool writeCustomerField(CSV &csv, const QString &word, const Customer *customer);

} // namespace ListReport

#endif
