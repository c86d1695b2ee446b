#pragma once

#include "app/database/queries/stock_history.h"
#include "app/modules/reports/controllers/stock_report_records.h"

#include <QCoroTask>
#include <QDateTime>

// The days a stock report covers: every calendar day from the start's day to the end's day,
// both included, whatever the times of day. Stock "at" a day is its stock at 23:59:59 local time.
struct StockPeriod {
    QDate first;
    QDate last;

    static StockPeriod of(const QDateTime& startDate, const QDateTime& endDate);
    QDateTime start() const; // 00:00 of the first day
    QDateTime closingCutoff() const; // 23:59:59 of the last day
};

// The stock computation: opening, movements and closing of one product over a period, from the
// product's status history. Free of the store and of screens; the tasks below run it on the
// database worker.
namespace StockComputation {

// Fails with std::invalid_argument when the history cannot be read for the product: a piece
// array that is no JSON array of numbers; for a sale product a stage index outside the stages or
// a row with fewer pieces than the row before it; for a purchase material a row without pieces.
// A product of neither type fails as well.
ProductStockFigures compute(const product_info& product, const ProductStockHistory& history, const StockPeriod& period,
                            const QList<StageEntry>& columns, bool hideZeros);

// The register's row of a computed product.
ReportProductTotal registerRow(const product_info& product, const ProductStockFigures& report);

// One register row per product of the list that can be computed, in the list's order (the days
// without change left out); a product that cannot be computed is logged and left out. One job
// on the worker.
QCoro::Task<QList<ReportProductTotal>> registerRows(QList<product_info> products, StockPeriod period,
                                                    QList<StageEntry> columns);

// The report of one product; an empty report when it cannot be computed.
QCoro::Task<ProductStockFigures> getStockReport(QDateTime startDate, QDateTime endDate, product_info product,
                                                QList<StageEntry> columns, bool hideZeros);

} // namespace StockComputation
