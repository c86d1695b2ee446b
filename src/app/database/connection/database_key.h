#pragma once

#include <QString>

// The cipher key of the database file. It comes from the environment variable TARN_DB_KEY or
// from the user's configuration file; on the first start without either, a random key is made
// and written to that file, readable by the user alone.
namespace DatabaseKey {

inline constexpr const char* environmentVariable = "TARN_DB_KEY";

// The key to use. Throws sql::DatabaseKeyError when the configured key is malformed, or the
// file exists but cannot be read or holds no key line (the file is then left as it is), and
// sql::SqlError when a new key cannot be written.
QString resolve();

// Whether `key` is 12 letters and digits, the only form the engine is ever handed.
bool isValid(const QString& key);

// The configuration file that keeps the key ("<config folder>/Tarn/tarn.conf").
QString configFile();

} // namespace DatabaseKey
