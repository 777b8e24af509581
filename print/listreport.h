#ifndef NORVELA_LISTREPORT_H
#define NORVELA_LISTREPORT_H

#include <QDate>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

// What the list reports (invoice list, payment journal) share in ordering
// their rows.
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

} // namespace ListReport

#endif
