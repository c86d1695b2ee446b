/*
 * Keeps a table of record ids to be tried again, grouped by collection, and can note, list and
 * forget them. No function opens a transaction, so each statement joins whatever transaction the
 * caller has open.
 */
#include "pull_retry.h"

#include "platform/sql/connection.h"

namespace PullRetry {

void createTable(sql::Connection& c)
{
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS pull_retry (collection TEXT NOT NULL, id TEXT NOT NULL, "
                             "PRIMARY KEY (collection, id)) WITHOUT ROWID"));
}

void note(sql::Connection& c, const QString& collection, const QStringList& ids)
{
    // Noting an id twice changes nothing: the pair is the primary key and the repeat is ignored.
    for (const QString& id : ids)
        c.execute(QStringLiteral("INSERT OR IGNORE INTO pull_retry (collection, id) VALUES (?, ?)"), {collection, id});
}

QStringList ids(sql::Connection& c, const QString& collection)
{
    QStringList found;
    for (const sql::SqlRow& row :
         c.query(QStringLiteral("SELECT id FROM pull_retry WHERE collection = ? ORDER BY id"), {collection}))
        found << row.value(0).toString();
    return found;
}

void forget(sql::Connection& c, const QString& collection, const QStringList& ids)
{
    // An id that was not noted deletes no row.
    for (const QString& id : ids)
        c.execute(QStringLiteral("DELETE FROM pull_retry WHERE collection = ? AND id = ?"), {collection, id});
}

} // namespace PullRetry
