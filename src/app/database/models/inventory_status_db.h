#pragma once

#include "app/database/models/status_row_places.h"
#include "app/database/schema/inventory_status_info.h"
#include "app/domain/constants.h"
#include "platform/sql/connection.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <optional>

// The status rows: dated snapshots of the stage and remaining measure of every piece of a
// batch. A light object: make one where it is needed; it keeps nothing between calls and
// reaches the process-wide database on every call.
//
// Rows of one batch are read in the one history order of StatusRowOrder (date, then the row's
// place). "Newest" and "previous in history" below follow that order.
class InventoryStatusDB {
public:
    // Live rows of the batch, newest first; with `startDate` only those dated at or after it.
    QCoro::Task<QList<inventory_status_info>>
    getInventoryStatusByInventoryId(QString batchId, std::optional<QDateTime> startDate = std::nullopt);
    // The newest row of the batch, whatever its sync state.
    QCoro::Task<std::optional<inventory_status_info>> getLatestInventoryStatusByInventoryId(QString batchId);
    // The newest live row of the batch dated strictly before `time`.
    QCoro::Task<std::optional<inventory_status_info>> getPrevInventoryStatusByTime(QString batchId, QDateTime time);
    // The newest row of the batch dated strictly before the row `statusId`, whatever its sync
    // state; a row of the same date is never the answer.
    QCoro::Task<std::optional<inventory_status_info>> getPrevInventoryStatus(QString statusId, QString batchId);
    // The row just before `statusId` in the batch's history, also when both share a date.
    QCoro::Task<std::optional<inventory_status_info>> getPrevInventoryStatusInHistory(QString statusId,
                                                                                      QString batchId);
    QCoro::Task<std::optional<inventory_status_info>> getInventoryStatusById(QString statusId);
    // Whether some production whose status row is still stored consumed pieces of the batch.
    QCoro::Task<bool> isInventoryUsedAsBoM(QString batchId);
    // The consumption rows of other batches made by the productions of this batch.
    QCoro::Task<QList<inventory_status_info>> getBoMInventoryStatus(QString batchId);

    // Writes the rows whole (insert-or-replace) in one transaction; listeners hear once. Every
    // write of this device's status rows goes through here: a new one is known as made here and
    // records what it changes (StatusRowFold).
    QCoro::Task<void> addInventoryStatus(QList<inventory_status_info> rows);
    // Rows from the server, in one transaction; false when it failed (nothing is written then).
    QCoro::Task<bool> bulkUpsertInventoryStatus(QList<inventory_status_info> rows);
    // The same write for a caller that must know why it failed: the failure passes on. With the
    // records' creation stamps, each row takes its server place and the batches are folded
    // again (StatusRowsFromServer). Gives what the user is to be told: moves that were refused,
    // material that was short.
    QCoro::Task<QStringList> storeInventoryStatusFromServer(QList<inventory_status_info> rows,
                                                            StatusRowPlaces::Created created = {});

    // The create of a row made here was answered with the record's `created`
    // (StatusRowsFromServer::markCreated).
    QCoro::Task<void> markInventoryStatusCreated(inventory_status_info sent, QString created);

    // Removes a row never uploaded, else flags it deleted; returns the rows changed.
    QCoro::Task<int> markInventoryStatusDeleted(QString statusId);

    // The same operations on the worker, for callers already inside a statement or transaction.
    static QList<inventory_status_info>
    getInventoryStatusByInventoryId(sql::Connection& c, const QString& batchId,
                                    const std::optional<QDateTime>& startDate = std::nullopt);
    static std::optional<inventory_status_info> getLatestInventoryStatusByInventoryId(sql::Connection& c,
                                                                                      const QString& batchId);
    static std::optional<inventory_status_info>
    getPrevInventoryStatusInHistory(sql::Connection& c, const QString& statusId, const QString& batchId);
    static std::optional<inventory_status_info> getInventoryStatusById(sql::Connection& c, const QString& statusId);
    static QList<inventory_status_info> getBoMInventoryStatus(sql::Connection& c, const QString& batchId);
    // Whether redating the row `statusId` to `date` would put it on the other side of another
    // live row of its batch in the history order (rows in `moving` move along and do not count).
    static bool redateCrossesHistory(sql::Connection& c, const QString& statusId, const QDateTime& date,
                                     const QStringList& moving);
    static void addInventoryStatus(sql::Connection& c, const QList<inventory_status_info>& rows);
};
