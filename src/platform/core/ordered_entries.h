#pragma once

#include <QList>
#include <utility>

// A list of (key, value) pairs kept in the order the keys first came, for small maps whose order is
// part of what they mean. Lookups are linear.
template <class K, class V>
const V* findEntry(const QList<std::pair<K, V>>& entries, const K& key)
{
    for (const auto& entry : entries) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

// The value under `key`, appended as V() when the key is new.
template <class K, class V>
V& entryFor(QList<std::pair<K, V>>& entries, const K& key)
{
    for (auto& entry : entries) {
        if (entry.first == key)
            return entry.second;
    }
    entries.append({key, V()});
    return entries.last().second;
}
