#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace pb {

// What a page of records shows of itself in one pass over its text, before any of it is built:
// its page size, how many records its `items` hold, and the texts of a few keys of its first and
// last record. A pull asks for the next page with these while the page itself is still being read.
struct PageOutline {
    int perPage = 0;
    int count = 0;
    QJsonObject first; // `keys` of the first record, empty when there is none
    QJsonObject last;  // and of the last one

    // The outline of a list answer's text, read as the JSON reader reads it (of keys given twice,
    // the last counts). None when the text does not read as a page whose first and last record hold
    // each of `keys` as a plain text (without escapes): the page is then read whole first.
    static std::optional<PageOutline> of(QByteArrayView json, const QStringList& keys);
};

} // namespace pb
