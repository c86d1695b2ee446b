#include "inventory_status_db.h"

#include "app/database/inventory_app_database.h"
#include "app/database/models/status_row_fold.h"
#include "app/database/models/status_row_order.h"
#include "app/database/models/status_rows_from_server.h"
#include "app/database/models/table_access.h"
#include "app/database/sync_state.h"
#include "app/domain/log_categories.h"
#include "platform/sql/json_list.h"

#include <QDebug>
#include <QSet>

using Row = inventory_status_info;

// The lambdas handed to the worker capture by reference: the coroutine's parameters live in
// its frame until the await ends (and GCC 12 destroys a by-value capture of a lambda in a
// co_await expression twice).
namespace {

const QString newestFirst = QStringLiteral(" ORDER BY ") + StatusRowOrder::newestFirst();

QList<Row> readRows(const QList<sql::SqlRow>& rows)
{
    QList<Row> records;
    records.reserve(rows.size());
    for (const sql::SqlRow& row : rows)
        records.append(sql::fromRow<Row>(row));
    return records;
}

} // namespace

QList<Row> InventoryStatusDB::getInventoryStatusByInventoryId(sql::Connection& c, const QString& batchId,
                                                              const std::optional<QDateTime>& startDate)
{
    if (startDate) {
        return c.select<Row>(QStringLiteral("\"inventory_id\" = ? AND ") + SyncState::live
                                 + QStringLiteral(" AND \"date\" >= ?") + newestFirst,
                             {batchId, sql::ValueTraits<QDateTime>::toSql(*startDate)});
    }
    return c.select<Row>(QStringLiteral("\"inventory_id\" = ? AND ") + SyncState::live + newestFirst, {batchId});
}

std::optional<Row> InventoryStatusDB::getLatestInventoryStatusByInventoryId(sql::Connection& c, const QString& batchId)
{
    return c.selectSingleOrNull<Row>(QStringLiteral("\"inventory_id\" = ?") + newestFirst + QStringLiteral(" LIMIT 1"),
                                     {batchId});
}

std::optional<Row> InventoryStatusDB::getPrevInventoryStatusInHistory(sql::Connection& c, const QString& statusId,
                                                                      const QString& batchId)
{
    // A row value comparison in the history order; no row with the id gives NULL, so no answer.
    return c.selectSingleOrNull<Row>(
        StatusRowOrder::keys() + QStringLiteral(" < (SELECT ") + StatusRowOrder::columns()
            + QStringLiteral(" FROM \"inventory_status_info\" WHERE \"id\" = ?) AND \"inventory_id\" = ?") + newestFirst
            + QStringLiteral(" LIMIT 1"),
        {statusId, batchId});
}

QList<Row> InventoryStatusDB::getBoMInventoryStatus(sql::Connection& c, const QString& batchId)
{
    // The batch's own rows name themselves; a consumption row of another batch names the
    // production row that caused it. The batch's own consumption rows are no productions: a
    // material batch gets nothing, rather than the production rows of the batches that drew
    // on it. Sync states are not looked at: a deletion asks this of rows it is about to mark.
    return readRows(
        c.query(QStringLiteral(
                    "SELECT DISTINCT child.*, child.rowid AS history_position FROM \"inventory_status_info\" parent"
                    " JOIN \"inventory_status_info\" child ON child.\"parent_status_id\" = parent.\"parent_status_id\""
                    " WHERE parent.\"inventory_id\" = ? AND parent.\"id\" = parent.\"parent_status_id\" AND "
                    "child.\"inventory_id\" <> ?"
                    " ORDER BY ")
                    + StatusRowOrder::oldestFirst(QStringLiteral("child"), "history_position"),
                {batchId, batchId}));
}

bool InventoryStatusDB::redateCrossesHistory(sql::Connection& c, const QString& statusId, const QDateTime& date,
                                             const QStringList& moving)
{
    // The row keeps its place in storage; only its date changes. An `other` row
    // is crossed when it compares differently with the row before and after the change.
    const QString other = StatusRowOrder::keys(QStringLiteral("other"));
    const QString sql =
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"inventory_status_info\" AS moved"
                       " JOIN \"inventory_status_info\" AS other ON other.\"inventory_id\" = moved.\"inventory_id\""
                       " WHERE moved.\"id\" = ? AND other.\"id\" <> moved.\"id\" AND other.\"action\" < 3"
                       " AND other.\"id\" NOT IN (SELECT value FROM json_each(?))"
                       " AND (%1 < %2) <> (%1 < (?, moved.rowid)))")
            .arg(other, StatusRowOrder::keys(QStringLiteral("moved")));
    return c.queryValue(sql, {statusId, sql::jsonList(moving), sql::ValueTraits<QDateTime>::toSql(date)}).toBool();
}

void InventoryStatusDB::addInventoryStatus(sql::Connection& c, const QList<Row>& rows)
{
    // Every column is written, so a stored row is replaced whole; unlike INSERT OR REPLACE it
    // keeps its place (StatusRowPlaces), on which the history order of rows of one date rests.
    c.transaction([&] {
        QSet<QString> batches;
        for (Row row : rows) {
            // Each row after the rows of the list before it: a move and its consumptions chain.
            StatusRowFold::recordChange(c, row);
            c.upsert(row);
            if (row.action == enumIndex(ActionTypes::create))
                StatusRowPlaces::madeHere(c, row.id);
            batches.insert(row.inventoryId);
        }
        for (const QString& batchId : std::as_const(batches))
            StatusRowFold::refold(c, batchId, StatusRowFold::Tell::nothing);
    });
}

QCoro::Task<QList<Row>> InventoryStatusDB::getInventoryStatusByInventoryId(QString batchId,
                                                                           std::optional<QDateTime> startDate)
{
    co_return co_await InventoryAppDatabase::instance().run(
        [&](sql::Connection& c) { return getInventoryStatusByInventoryId(c, batchId, startDate); });
}

QCoro::Task<std::optional<Row>> InventoryStatusDB::getLatestInventoryStatusByInventoryId(QString batchId)
{
    co_return co_await InventoryAppDatabase::instance().run(
        [&](sql::Connection& c) { return getLatestInventoryStatusByInventoryId(c, batchId); });
}

QCoro::Task<std::optional<Row>> InventoryStatusDB::getPrevInventoryStatusByTime(QString batchId, QDateTime time)
{
    co_return co_await InventoryAppDatabase::instance().run([&](sql::Connection& c) {
        return c.selectSingleOrNull<Row>(QStringLiteral("\"inventory_id\" = ? AND ") + SyncState::live
                                             + QStringLiteral(" AND \"date\" < ?") + newestFirst
                                             + QStringLiteral(" LIMIT 1"),
                                         {batchId, sql::ValueTraits<QDateTime>::toSql(time)});
    });
}

QCoro::Task<std::optional<Row>> InventoryStatusDB::getPrevInventoryStatus(QString statusId, QString batchId)
{
    co_return co_await InventoryAppDatabase::instance().run([&](sql::Connection& c) {
        return c.selectSingleOrNull<Row>(
            QStringLiteral(
                "\"date\" < (SELECT \"date\" FROM \"inventory_status_info\" WHERE \"id\" = ?) AND \"inventory_id\" = ?")
                + newestFirst + QStringLiteral(" LIMIT 1"),
            {statusId, batchId});
    });
}

QCoro::Task<std::optional<Row>> InventoryStatusDB::getPrevInventoryStatusInHistory(QString statusId, QString batchId)
{
    co_return co_await InventoryAppDatabase::instance().run(
        [&](sql::Connection& c) { return getPrevInventoryStatusInHistory(c, statusId, batchId); });
}

QCoro::Task<std::optional<Row>> InventoryStatusDB::getInventoryStatusById(QString statusId)
{
    co_return co_await InventoryAppDatabase::instance().run(
        [&](sql::Connection& c) { return getInventoryStatusById(c, statusId); });
}

std::optional<Row> InventoryStatusDB::getInventoryStatusById(sql::Connection& c, const QString& statusId)
{
    return TableAccess<Row>::byId(c, statusId);
}

QCoro::Task<bool> InventoryStatusDB::isInventoryUsedAsBoM(QString batchId)
{
    co_return co_await InventoryAppDatabase::instance().run([&](sql::Connection& c) {
        return c
            .queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"inventory_status_info\" i1"
                                       " JOIN \"inventory_status_info\" i2 ON i2.\"id\" = i1.\"parent_status_id\""
                                       " WHERE i1.\"inventory_id\" = ? AND i1.\"id\" <> i1.\"parent_status_id\")"),
                        {batchId})
            .toBool();
    });
}

QCoro::Task<QList<Row>> InventoryStatusDB::getBoMInventoryStatus(QString batchId)
{
    co_return co_await InventoryAppDatabase::instance().run(
        [&](sql::Connection& c) { return getBoMInventoryStatus(c, batchId); });
}

QCoro::Task<void> InventoryStatusDB::addInventoryStatus(QList<Row> rows)
{
    co_await InventoryAppDatabase::instance().run([&](sql::Connection& c) { addInventoryStatus(c, rows); });
    InventoryAppDatabase::instance().notifyListeners(ListenerTables::inventory_status_info, QString(),
                                                     ListenerEvents::upsert);
}

QCoro::Task<bool> InventoryStatusDB::bulkUpsertInventoryStatus(QList<Row> rows)
{
    try {
        co_await storeInventoryStatusFromServer(rows);
    } catch (const std::exception& error) {
        qCWarning(lcDatabase).noquote() << "Status rows from the server were not stored:" << error.what();
        co_return false;
    }
    co_return true;
}

QCoro::Task<QStringList> InventoryStatusDB::storeInventoryStatusFromServer(QList<Row> rows, StatusRowPlaces::Created created)
{
    // Taken before the first suspension: the write that was started takes the steps given to it.
    const ServerWriteSteps joined = std::exchange(joinNextServerWrite, {});
    // Pages of a pull that wait for the worker together commit as one.
    QCoro::Task<StatusRowsFromServer::Stored> writing =
        InventoryAppDatabase::instance().sharedTransaction([&](sql::Connection& c) {
            return joined.around(c, [&] { return StatusRowsFromServer::store(c, rows, created); });
        });
    const StatusRowsFromServer::Stored stored = co_await std::move(writing);
    for (const Row& row : std::as_const(stored.rows))
        InventoryAppDatabase::instance().notifyListeners(ListenerTables::inventory_status_info, row.inventoryId,
                                                         ListenerEvents::upsert);
    co_return stored.notices;
}

QCoro::Task<void> InventoryStatusDB::markInventoryStatusCreated(Row sent, QString created)
{
    co_await InventoryAppDatabase::instance().run(
        [&](sql::Connection& c) { StatusRowsFromServer::markCreated(c, sent, created); });
}

QCoro::Task<int> InventoryStatusDB::markInventoryStatusDeleted(QString statusId)
{
    co_return co_await InventoryAppDatabase::instance().run(
        [&](sql::Connection& c) { return SyncState::markDeleted<Row>(c, statusId); });
}
