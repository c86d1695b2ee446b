#pragma once

#include <QString>

// The texts the pulls place into the server's filters. Every value goes in quoted and escaped,
// and a bookmark goes in only when it reads as a date.
namespace SyncFilter {

// `text` between double quotes, its backslashes and double quotes escaped.
QString quoted(const QString& text);
// `text` when it reads as a date-time, else `fallback`.
QString validBookmark(const QString& text, const QString& fallback);
// updated >= "<since>"
QString updatedSince(const QString& since);

} // namespace SyncFilter
