#pragma once

#include <QCoroTask>

// The rows whose upload backlog caps new writes: a screen that would add more of them while the
// device cannot sync asks first.
enum class UnsyncedRows {
    batches, // inventory_info: a new document's batch rows
    statuses, // inventory_status_info: stage moves, dispatches and returns
    products, // product_info: a new or changed product
};

namespace UnsyncedLimit {

// How many rows of one kind may wait for upload while writes go on; at one more they stop.
inline constexpr int maxWaiting = 25;

// Whether a screen may write rows of `kind` now: while at most `maxWaiting` of them wait for
// upload. Counts at most one row past the limit, however long the backlog.
QCoro::Task<bool> mayWrite(UnsyncedRows kind);

} // namespace UnsyncedLimit
