#pragma once

#include "app/database/inventory_app_database.h"
#include "app/database/sync_state.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <utility>

// Steps the next write of server rows begun on this thread runs inside its own transaction: one
// before the rows (a pull lets the changes waiting here whose records the server changed give
// way), one after them (the pull's bookmark), so that a page, what it releases and its bookmark
// commit as one write. Set them just before starting that write; the write takes them when it is
// started.
struct ServerWriteSteps {
    std::function<void(sql::Connection&)> before;
    std::function<void(sql::Connection&)> after;

    explicit operator bool() const { return before || after; }
    // The write itself between the steps.
    template <class F>
    auto around(sql::Connection& c, F&& rows) const
    {
        if (before)
            before(c);
        auto written = rows();
        if (after)
            after(c);
        return written;
    }
};
inline thread_local ServerWriteSteps joinNextServerWrite;

// The operations the data-access objects share, written once over any record with an `id`
// and an `action` column. Every call reaches the process-wide database when it runs (never a
// cached one), and its values are copied into the statement, so a caller may drop the task.
//
// The statements are built here, outside any coroutine, on purpose: GCC 12 destroys a lambda
// with captures, or a ?: temporary, twice when it stands inside a co_await expression. Callers
// co_await these functions with plain arguments instead.
template <sql::Record R>
struct TableAccess {
    // A state change or mark-deleted: the rows it changed and the row as it stands afterwards
    // (none when it is gone or never was).
    struct Changed {
        int count = 0;
        std::optional<R> row;
    };

    static QCoro::Task<QList<R>> rows(QString clause, QVariantList binds = {})
    {
        return db().run([clause, binds](sql::Connection& c) { return c.select<R>(clause, binds); });
    }

    static QCoro::Task<std::optional<R>> row(QString clause, QVariantList binds = {})
    {
        return db().run([clause, binds](sql::Connection& c) { return c.selectSingleOrNull<R>(clause, binds); });
    }

    // Whatever its state; the second form on the worker, for callers inside one preparation.
    static QCoro::Task<std::optional<R>> byId(QString id)
    {
        return db().run([id](sql::Connection& c) { return byId(c, id); });
    }
    static std::optional<R> byId(sql::Connection& c, const QString& id)
    {
        return c.selectSingleOrNull<R>(byIdClause(), {id});
    }
    // Only while it is live (not deleted or downloading).
    static QCoro::Task<std::optional<R>> liveById(QString id)
    {
        return row(byIdClause() + QLatin1String(" AND ") + SyncState::live, {id});
    }

    static QCoro::Task<bool> exists(QString clause, QVariantList binds)
    {
        return db().run([clause, binds](sql::Connection& c) {
            const QString sql = QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2)")
                                    .arg(sql::quoted(sql::tableInfo<R>().name), clause);
            return c.queryValue(sql, binds).toBool();
        });
    }

    // Inserts the row or, when its id is stored, updates the columns it carries (an empty
    // optional field keeps the stored value). Gives the engine's last inserted row number.
    static QCoro::Task<qint64> upsert(R record)
    {
        return db().run([record](sql::Connection& c) {
            c.upsert(record);
            return lastRowid(c);
        });
    }

    // The same with a companion: exactly its present slots are written.
    static QCoro::Task<void> upsert(sql::Companion<R> companion)
    {
        return db().run([companion](sql::Connection& c) { c.upsert(companion); });
    }

    // Writes the companion's present slots into the rows matching `where`; gives their number.
    static QCoro::Task<int> update(sql::Companion<R> companion, QString where, QVariantList binds)
    {
        return db().run([companion, where, binds](sql::Connection& c) { return c.update(companion, where, binds); });
    }

    // The same, but every column is written: an empty optional field clears the stored value.
    static QCoro::Task<qint64> upsertWhole(R record)
    {
        return db().run([record](sql::Connection& c) {
            c.upsertWhole(record);
            return lastRowid(c);
        });
    }

    // Rows from the server, in one transaction and list order: each overwrites the stored row
    // with its id whole, except a row waiting for upload, which stays as it is (its change goes
    // with the next push; a later pull brings what the server then holds). The stored row is
    // updated in place, never deleted and inserted again: an insert-or-replace would also remove
    // another row holding one of its unique values. A refused row fails the lot and nothing is
    // stored. Gives the rows written.
    static QCoro::Task<QList<R>> storeFromServer(QList<R> records)
    {
        const ServerWriteSteps joined = std::exchange(joinNextServerWrite, {});
        // Pages of a pull that wait for the worker together commit as one.
        return db().sharedTransaction([records, joined](sql::Connection& c) {
            return joined.around(c, [&] { return storeFromServer(c, records); });
        });
    }
    static QList<R> storeFromServer(sql::Connection& c, const QList<R>& records)
    {
        // A pull mostly writes every row: the list handed back is then the one given, shared,
        // rather than a copy of each row built beside the write.
        QList<qsizetype> waiting;
        for (qsizetype i = 0; i < records.size(); ++i) {
            const R& record = records.at(i);
            if (SyncState::isPending<R>(c, record.id))
                waiting << i;
            else
                c.upsertWhole(record);
        }
        if (waiting.isEmpty())
            return records;
        QList<R> written;
        written.reserve(records.size() - waiting.size());
        qsizetype next = 0;
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (next < waiting.size() && waiting.at(next) == i)
                ++next;
            else
                written << records.at(i);
        }
        return written;
    }

    static QCoro::Task<ActionTypes> action(QString id)
    {
        return db().run([id](sql::Connection& c) { return SyncState::get<R>(c, id); });
    }

    // With `sent`, only while the stored row still equals it (SyncState::setIfUnchanged).
    static QCoro::Task<int> setAction(QString id, ActionTypes action, std::optional<R> sent = std::nullopt)
    {
        return db().run(
            [id, action, sent](sql::Connection& c) { return SyncState::setAction<R>(c, id, action, sent); });
    }

    // The state change with the row read back in the same step, so what listeners are told is
    // the row as this write left it.
    static QCoro::Task<Changed> setActionReadBack(QString id, ActionTypes action, std::optional<R> sent = std::nullopt)
    {
        return db().run([id, action, sent](sql::Connection& c) {
            const int count = SyncState::setAction<R>(c, id, action, sent);
            return Changed{count, c.selectSingleOrNull<R>(byIdClause(), {id})};
        });
    }

    static QCoro::Task<int> removeById(QString id)
    {
        return db().run([id](sql::Connection& c) { return SyncState::removeById<R>(c, id); });
    }

    static QCoro::Task<QList<R>> pending()
    {
        return db().run([](sql::Connection& c) { return SyncState::pending<R>(c); });
    }

    // Removed when never uploaded, else flagged delete; `row` tells which (the flagged row, or
    // none when it was removed or missing).
    static QCoro::Task<Changed> markDeleted(QString id)
    {
        return db().run([id](sql::Connection& c) {
            const int count = SyncState::markDeleted<R>(c, id);
            return Changed{count, c.selectSingleOrNull<R>(byIdClause(), {id})};
        });
    }

    static QCoro::Task<void> markDeletedWhere(QString where, QVariantList binds)
    {
        return db().run([where, binds](sql::Connection& c) { SyncState::markDeletedWhere<R>(c, where, binds); });
    }

    // Listeners hear of a write only once it has committed: call these after awaiting it.
    static void notify(ListenerTables table, const QString& id, ListenerEvents event, std::any object = {})
    {
        db().notifyListeners(table, id, event, std::move(object));
    }

    // One notification per row, in list order, each carrying its row.
    static void notifyEach(ListenerTables table, const QList<R>& records, ListenerEvents event)
    {
        for (const R& record : records)
            notify(table, record.id, event, record);
    }

    // The rule of the tables that announce state changes: nothing when the row is gone; delete
    // (without the row) when the state set was delete; otherwise upsert with the row read back.
    static void notifyStateChange(ListenerTables table, const Changed& changed, ActionTypes action)
    {
        if (!changed.row)
            return;
        if (action == ActionTypes::delete_)
            notify(table, changed.row->id, ListenerEvents::delete_);
        else
            notify(table, changed.row->id, ListenerEvents::upsert, *changed.row);
    }

private:
    static InventoryAppDatabase& db() { return InventoryAppDatabase::instance(); }
    static QString byIdClause() { return QStringLiteral("\"id\" = ?"); }
    static qint64 lastRowid(sql::Connection& c)
    {
        return c.queryValue(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    }
};
