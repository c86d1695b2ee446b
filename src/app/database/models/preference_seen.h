#pragma once

#include <QString>

#include <optional>

namespace sql {
class Connection;
}

// The value of each shared preference as the server last held it to this device's knowledge
// (pulled, or taken in answer to a push), in a bookkeeping table beside the synchronised ones:
// the list a waiting department list and the server's newer one were both changed from.
namespace PreferenceSeen {

// Made at every open when missing; it holds nothing a device cannot lose.
void createTable(sql::Connection& c);

void record(sql::Connection& c, const QString& key, const std::optional<QString>& value);
// The value last seen of `key`; none when nothing is recorded or the server held none.
std::optional<QString> value(sql::Connection& c, const QString& key);

} // namespace PreferenceSeen
