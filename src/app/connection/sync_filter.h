#pragma once

#include <QString>

// The texts the pulls place into the server's filters. Every value goes in quoted and escaped,
// and a bookmark goes in only when it reads as a date.
//
// Inside a quoted text the server's filter syntax knows one escape: a backslash before the
// quote character, which it drops. Any other backslash is kept as it stands, and a backslash
// just before the closing quote turns it into an escaped one, so a text ending in a backslash
// cannot be written as one quoted text.
namespace SyncFilter {

// `text` between double quotes, each double quote escaped, backslashes as they are. For a
// text that ends in a backslash use `equals`.
QString quoted(const QString& text);
// A condition that holds when `field` equals `value` exactly, whatever characters it holds.
QString equals(const QString& field, const QString& value);
// `text` when it reads as a date-time, else `fallback`.
QString validBookmark(const QString& text, const QString& fallback);
// updated >= "<since>"
QString updatedSince(const QString& since);

} // namespace SyncFilter
