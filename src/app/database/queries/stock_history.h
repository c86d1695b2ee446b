#pragma once

#include "app/database/schema/inventory_status_info.h"
#include "platform/sql/connection.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

// The status history a stock report reads for its products over a period, in two reads for any
// number of products. Only live rows count: batches and status rows marked deleted are left out,
// so a deleted document moves no stock. Rows of one batch follow StatusRowOrder.
struct ProductStockHistory {
    // Each live batch's newest live row dated before the period's start: its state when the
    // period opens.
    QList<inventory_status_info> before;
    // The live rows dated from the period's start to its end, both included, oldest first.
    QList<inventory_status_info> during;
};

namespace StockHistory {

// The histories of the products named, keyed by product id; a product without live rows up to
// `end` has no entry. Runs on the worker.
QHash<QString, ProductStockHistory> read(sql::Connection& c, const QStringList& productIds, const QDateTime& start,
                                         const QDateTime& end);

} // namespace StockHistory
