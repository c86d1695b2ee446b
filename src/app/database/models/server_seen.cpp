#include "server_seen.h"

#include "platform/sql/connection.h"

#include <QMultiHash>

#include <algorithm>
#include <array>
#include <utility>

namespace ServerSeen {

void createTable(sql::Connection& c)
{
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS server_seen (collection TEXT NOT NULL, id TEXT NOT NULL, "
                             "updated TEXT NOT NULL, PRIMARY KEY (collection, id)) WITHOUT ROWID"));
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS server_sent (collection TEXT NOT NULL, id TEXT NOT NULL, "
                             "copy TEXT NOT NULL, PRIMARY KEY (collection, id, copy)) WITHOUT ROWID"));
}

namespace {

// The upsert of `rows` records of one collection (?1) in one statement: a pulled page records
// hundreds, and one statement per record cost more than the engine's own work on them.
QString recordStatement(int rows)
{
    QStringList values;
    for (int row = 0; row < rows; ++row)
        values << QStringLiteral("(?1, ?%1, ?%2)").arg(2 * row + 2).arg(2 * row + 3);
    return QStringLiteral("INSERT INTO server_seen (collection, id, updated) VALUES %1 "
                          "ON CONFLICT (collection, id) DO UPDATE SET updated = excluded.updated "
                          "WHERE excluded.updated > server_seen.updated")
        .arg(values.join(QStringLiteral(", ")));
}

} // namespace

void record(sql::Connection& c, const QString& collection, const Stamps& stamps)
{
    // A few statement sizes, largest first, so that few statements are ever prepared and a page
    // takes few of them.
    static const std::array<std::pair<int, QString>, 4> statements{{
        {64, recordStatement(64)},
        {16, recordStatement(16)},
        {4, recordStatement(4)},
        {1, recordStatement(1)},
    }};
    QList<std::pair<QString, QString>> seen;
    seen.reserve(stamps.size());
    for (auto it = stamps.begin(); it != stamps.end(); ++it)
        if (!it.value().isEmpty())
            seen.append({it.key(), it.value()});
    // In key order: the engine then fills the table's pages one after the other, rather than
    // reaching into them in the hash's order.
    std::sort(seen.begin(), seen.end());
    QVariantList binds;
    for (qsizetype done = 0; done < seen.size();) {
        const auto& [rows, statement] =
            *std::find_if(statements.begin(), statements.end(),
                          [left = seen.size() - done](const auto& size) { return size.first <= left; });
        binds.clear();
        binds.reserve(1 + 2 * rows);
        binds << collection;
        for (int row = 0; row < rows; ++row, ++done)
            binds << seen.at(done).first << seen.at(done).second;
        c.execute(statement, binds);
    }
}

void noteSending(sql::Connection& c, const QString& collection, const QString& id, const QString& copy)
{
    if (!copy.isEmpty())
        c.execute(QStringLiteral("INSERT OR IGNORE INTO server_sent (collection, id, copy) VALUES (?, ?, ?)"),
                  {collection, id, copy});
}

void answered(sql::Connection& c, const QString& collection, const QString& id, const QString& updated)
{
    c.transaction([&] {
        record(c, collection, {{id, updated}});
        c.execute(QStringLiteral("DELETE FROM server_sent WHERE collection = ? AND id = ?"), {collection, id});
    });
}

bool changedSinceSeen(sql::Connection& c, const QString& collection, const QString& id, const QString& updated)
{
    return !updated.isEmpty()
        && c.queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM server_seen WHERE collection = ? AND id = ? "
                                       "AND updated < ?)"),
                        {collection, id, updated})
               .toBool();
}

bool isOwnCopy(sql::Connection& c, const QString& collection, const QString& id, const QString& copy)
{
    return c.queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM server_sent WHERE collection = ? AND id = ? "
                                       "AND copy = ?)"),
                        {collection, id, copy})
        .toBool();
}

namespace {

// The copies of the collection's records on their way, by id: few, mostly none.
QMultiHash<QString, QString> copiesSent(sql::Connection& c, const QString& collection)
{
    QMultiHash<QString, QString> sent;
    for (const sql::SqlRow& row : c.query(QStringLiteral("SELECT id, copy FROM server_sent WHERE collection = ?"),
                                          {collection}))
        sent.insert(row.value(0).toString(), row.value(1).toString());
    return sent;
}

} // namespace

void indexWaitingRows(sql::Connection& c, const QString& table)
{
    c.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1_waiting\" ON \"%1\" (action) WHERE action > 0").arg(table));
}

bool hasWaitingRows(sql::Connection& c, const QString& table)
{
    // The same condition as the index's, so that the engine reads the index alone.
    return c.queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"%1\" WHERE action > 0)").arg(table)).toBool();
}

QStringList releaseChanged(sql::Connection& c, const QString& collection, const QString& table, const Stamps& stamps,
                           const CopyOf& copyOf)
{
    QStringList released;
    const QString release = QStringLiteral("UPDATE \"%1\" SET action = 0 WHERE id = ? AND action IN (1, 2, 3) AND "
                                           "EXISTS (SELECT 1 FROM server_seen WHERE collection = ? AND "
                                           "server_seen.id = ? AND server_seen.updated < ?)")
                                .arg(table);
    // One transaction for the page: each statement on its own would take and drop the file's lock
    // and look for a journal to roll back, which cost more than the statements themselves.
    c.transaction([&] {
        // Only a waiting row is released: with none in the table (a first sync, mostly every
        // page) one look at its index of waiting rows spares a statement per pulled row.
        if (!hasWaitingRows(c, table))
            return;
        const QMultiHash<QString, QString> sent = copiesSent(c, collection);
        for (auto it = stamps.begin(); it != stamps.end(); ++it) {
            if (it.value().isEmpty())
                continue;
            if (copyOf && sent.contains(it.key()) && sent.values(it.key()).contains(copyOf(it.key())))
                continue;
            if (c.execute(release, {it.key(), collection, it.key(), it.value()}) > 0)
                released << it.key();
        }
    });
    return released;
}

} // namespace ServerSeen
