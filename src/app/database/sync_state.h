#pragma once

#include "app/database/models/states_before_deletion.h"
#include "app/domain/constants.h"
#include "platform/sql/connection.h"

#include <QString>

// The row sync-state rules every table follows, written once over any record with an `id`
// and an `action` column. They run on the worker, inside the caller's statement or transaction.
namespace SyncState {

// The state a saved row gets: create for a new row; update for a changed one, except that a
// row never uploaded stays create.
inline ActionTypes forSave(std::optional<ActionTypes> stored)
{
    if (!stored)
        return ActionTypes::create;
    return *stored == ActionTypes::create ? ActionTypes::create : ActionTypes::update;
}

// The stored state of the row with `id`; none when there is no such row.
template <sql::Record R>
ActionTypes get(sql::Connection& c, const QString& id)
{
    const auto row = c.selectSingleOrNull<R>(QStringLiteral("\"id\" = ?"), {id});
    return row ? enumFromIndex<ActionTypes>(row->action) : ActionTypes::none;
}

// Writes the `action` column alone; returns the number of rows changed.
template <sql::Record R>
int set(sql::Connection& c, const QString& id, ActionTypes action)
{
    return c.update(sql::Companion<R>().set(&R::action, enumIndex(action)), QStringLiteral("\"id\" = ?"), {id});
}

// The same, but only while the stored row still equals `sent`, the copy a push sent: an edit
// saved while that copy was on its way keeps its pending state and goes with the next push.
// The comparison and the write run in one job on the worker, so no other write comes between.
template <sql::Record R>
int setIfUnchanged(sql::Connection& c, const R& sent, ActionTypes action)
{
    const auto stored = c.selectSingleOrNull<R>(QStringLiteral("\"id\" = ?"), {sent.id});
    if (!stored || !(*stored == sent))
        return 0;
    return set<R>(c, sent.id, action);
}

// `set`, or `setIfUnchanged` when the caller gives the row it sent.
template <sql::Record R>
int setAction(sql::Connection& c, const QString& id, ActionTypes action, const std::optional<R>& sent)
{
    return sent ? setIfUnchanged<R>(c, *sent, action) : set<R>(c, id, action);
}

template <sql::Record R>
int removeById(sql::Connection& c, const QString& id)
{
    return c.remove<R>(QStringLiteral("\"id\" = ?"), {id});
}

// Whether the stored row with `id` waits for upload (any state above none); false when there
// is no such row.
template <sql::Record R>
bool isPending(sql::Connection& c, const QString& id)
{
    // Built once per table: a pull asks this for every row it stores.
    static const QString sql =
        QStringLiteral("SELECT \"action\" > 0 FROM %1 WHERE \"id\" = ?").arg(sql::quoted(sql::tableInfo<R>().name));
    return c.queryValue(sql, {id}).toBool();
}

// Rows waiting for upload: every state above none.
template <sql::Record R>
QList<R> pending(sql::Connection& c)
{
    return c.select<R>(QStringLiteral("\"action\" > 0"));
}

// A row the server never saw is deleted outright; any other gets state delete, the state it
// held noted (StatesBeforeDeletion). A missing row changes nothing. Returns the number of rows
// changed.
template <sql::Record R>
int markDeleted(sql::Connection& c, const QString& id)
{
    const ActionTypes before = get<R>(c, id);
    if (before == ActionTypes::create)
        return removeById<R>(c, id);
    StatesBeforeDeletion::note(c, sql::tableInfo<R>().name, id, before);
    return set<R>(c, id, ActionTypes::delete_);
}

// Mark deleted for every row that matches `where` (a filter with `binds`), in one transaction:
// the rows never uploaded go, all others get state delete, those already deleted included.
template <sql::Record R>
void markDeletedWhere(sql::Connection& c, const QString& where, const QVariantList& binds)
{
    const QVariantList withCreate = QVariantList(binds) << enumIndex(ActionTypes::create);
    c.transaction([&] {
        c.remove<R>(QStringLiteral("(%1) AND \"action\" = ?").arg(where), withCreate);
        for (const sql::SqlRow& row : c.query(QStringLiteral("SELECT id, action FROM %1 WHERE (%2)")
                                                  .arg(sql::quoted(sql::tableInfo<R>().name), where),
                                              binds))
            StatesBeforeDeletion::note(c, sql::tableInfo<R>().name, row.value(0).toString(),
                                       enumFromIndex<ActionTypes>(row.value(1).toInt()));
        c.update(sql::Companion<R>().set(&R::action, enumIndex(ActionTypes::delete_)),
                 QStringLiteral("(%1) AND \"action\" <> ?").arg(where), withCreate);
    });
}

// The filter of the readers that serve screens, reports and engines: no deleted or
// downloading rows.
inline const QString live = QStringLiteral("\"action\" < 3");

} // namespace SyncState
