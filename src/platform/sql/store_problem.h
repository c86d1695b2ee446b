#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace sql {

// The one message each for a failure of the store itself rather than of the data written: the
// disk is full, the disk fails, the store can only be read, the file is damaged, or the key
// does not open it. None for anything else (a constraint, an invalid row, a server's refusal),
// which the caller words as its own. Every write a user starts shows this when it has one.
std::optional<QString> storeProblem(const std::exception& error);

// The store's message for `error`, else `otherwise`.
QString storeProblemOr(const std::exception& error, const QString& otherwise);

} // namespace sql
