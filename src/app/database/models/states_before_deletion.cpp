/*
 * Keeps one noted sync state per table name and row id, and puts it back when a deletion is
 * undone. A marking has to pass the state it found to note before undo can restore it; undo then
 * consumes the note, so a later deletion starts afresh.
 */
#include "states_before_deletion.h"

#include "platform/sql/connection.h"
#include "platform/sql/table_info.h"

namespace StatesBeforeDeletion {

void createTable(sql::Connection& c)
{
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS states_before_deletion (table_name TEXT NOT NULL, id TEXT "
                             "NOT NULL, action INTEGER NOT NULL, PRIMARY KEY (table_name, id)) WITHOUT ROWID"));
}

void note(sql::Connection& c, const QString& table, const QString& id, ActionTypes before)
{
    switch (before) {
    case ActionTypes::delete_:
        return; // marked again: what it held before the first marking stands
    case ActionTypes::none:
        // A note left from an earlier deletion has to go, or undo would give this row that old
        // state instead of none.
        c.execute(QStringLiteral("DELETE FROM states_before_deletion WHERE table_name = ? AND id = ?"), {table, id});
        return;
    default:
        c.execute(QStringLiteral("INSERT OR REPLACE INTO states_before_deletion (table_name, id, action) VALUES "
                                 "(?, ?, ?)"),
                  {table, id, enumIndex(before)});
    }
}

int undo(sql::Connection& c, const QString& table, const QString& where, const QVariantList& binds)
{
    const QString quotedTable = sql::quoted(table);
    // The ids are gathered first, since the updates below change the action this query filters on.
    // The brackets keep an OR inside the filter from reaching past the action condition.
    const QList<sql::SqlRow> marked = c.query(QStringLiteral("SELECT id FROM %1 WHERE (%2) AND action = %3")
                                                  .arg(quotedTable, where)
                                                  .arg(enumIndex(ActionTypes::delete_)),
                                              binds);
    for (const sql::SqlRow& row : marked) {
        const QVariantList key{table, row.value(0)};
        // The note is read here, so its removal has to come after; without a note coalesce falls
        // back to none.
        c.execute(QStringLiteral("UPDATE %1 SET action = coalesce((SELECT n.action FROM states_before_deletion n "
                                 "WHERE n.table_name = ?1 AND n.id = ?2), %2) WHERE id = ?2")
                      .arg(quotedTable)
                      .arg(enumIndex(ActionTypes::none)),
                  key);
        c.execute(QStringLiteral("DELETE FROM states_before_deletion WHERE table_name = ?1 AND id = ?2"), key);
    }
    return int(marked.size());
}

} // namespace StatesBeforeDeletion
