#pragma once

#include "app/database/models/server_mappings.h"
#include "app/utils/constants.h"

#include <QCoroTask>
#include <functional>

// One table as the pushes see it: where its rows go and the access-object operations that read
// its pending rows, mark a row synchronised and remove a row. Written once per table; the
// push loop below serves every one of them.
template <sql::Record R>
struct SyncedTable {
    QString collection;
    std::function<QCoro::Task<QList<R>>()> pendingRows;
    std::function<QCoro::Task<void>(QString id)> markSynced;
    std::function<QCoro::Task<void>(QString id)> removeRow;
    bool sendsUpdates = true;  // categories are never edited on the device, so never updated
};

// Sends every pending row of `table` to its collection, one at a time. A row whose request or
// conversion fails is left as it was, to go with a later push; only a failure to read the
// pending rows reaches the caller.
template <sql::Record R, class Records>
QCoro::Task<void> pushPendingRows(SyncedTable<R> table, Records& records)
{
    const QList<R> rows = co_await table.pendingRows();
    for (const R& row : rows) {
        try {
            const ActionTypes state = enumFromIndex<ActionTypes>(row.action);
            const QJsonObject body = ServerRecord::toRecord(row, state == ActionTypes::delete_);
            if (state == ActionTypes::create) {
                co_await records.create(body);
            } else if (state == ActionTypes::update) {
                if (table.sendsUpdates)
                    co_await records.update(row.id, body);
            } else if (state == ActionTypes::delete_) {
                // The server keeps the record, marked deleted; the device forgets the row.
                co_await records.update(row.id, body);
                co_await table.removeRow(row.id);
                continue;
            } else {
                continue;
            }
            co_await table.markSynced(row.id);
        } catch (const std::exception&) {
            // Dropped on purpose: the row keeps its state and the next push sends it again.
        }
    }
}
