/*
 * Keeps one row per preference key, overwritten by each record, from which the merge of department
 * lists reads its base.
 */
#include "preference_seen.h"

#include "platform/sql/connection.h"

namespace PreferenceSeen {

void createTable(sql::Connection& c)
{
    c.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS preference_seen (\"key\" TEXT PRIMARY KEY NOT NULL, value TEXT) WITHOUT ROWID"));
}

// Both callers run this inside the transaction that touches preference_info, so the two tables
// change together.
void record(sql::Connection& c, const QString& key, const std::optional<QString>& value)
{
    // No value overwrites the row with NULL, so an older value cannot linger as merge base.
    c.execute(QStringLiteral("INSERT INTO preference_seen (\"key\", value) VALUES (?, ?) "
                             "ON CONFLICT (\"key\") DO UPDATE SET value = excluded.value"),
              {key, value ? QVariant(*value) : QVariant()});
}

std::optional<QString> value(sql::Connection& c, const QString& key)
{
    const QVariant stored = c.queryValue(QStringLiteral("SELECT value FROM preference_seen WHERE \"key\" = ?"), {key});
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    return stored.toString();
}

} // namespace PreferenceSeen
