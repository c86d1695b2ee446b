#include "server_seen.h"

#include "platform/sql/connection.h"

namespace ServerSeen {

void createTable(sql::Connection& c)
{
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS server_seen (collection TEXT NOT NULL, id TEXT NOT NULL, "
                             "updated TEXT NOT NULL, PRIMARY KEY (collection, id)) WITHOUT ROWID"));
}

void record(sql::Connection& c, const QString& collection, const Stamps& stamps)
{
    for (auto it = stamps.begin(); it != stamps.end(); ++it) {
        if (it.value().isEmpty())
            continue;
        c.execute(QStringLiteral("INSERT INTO server_seen (collection, id, updated) VALUES (?, ?, ?) "
                                 "ON CONFLICT (collection, id) DO UPDATE SET updated = excluded.updated "
                                 "WHERE excluded.updated > server_seen.updated"),
                  {collection, it.key(), it.value()});
    }
}

QStringList releaseChanged(sql::Connection& c, const QString& collection, const QString& table, const Stamps& stamps)
{
    QStringList released;
    const QString release = QStringLiteral("UPDATE \"%1\" SET action = 0 WHERE id = ? AND action IN (1, 2, 3) AND "
                                           "EXISTS (SELECT 1 FROM server_seen WHERE collection = ? AND "
                                           "server_seen.id = ? AND server_seen.updated < ?)")
                                .arg(table);
    // One transaction for the page: each statement on its own would take and drop the file's lock
    // and look for a journal to roll back, which cost more than the statements themselves.
    c.transaction([&] {
        for (auto it = stamps.begin(); it != stamps.end(); ++it)
            if (!it.value().isEmpty() && c.execute(release, {it.key(), collection, it.key(), it.value()}) > 0)
                released << it.key();
    });
    return released;
}

} // namespace ServerSeen
