#pragma once

#include "app/database/schema/inventory_status_info.h"
#include "platform/sql/connection.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QStringList>

#include <functional>
#include <span>

// One status row as a stock report reads it: its batch, its instant, and where the stage index
// and the measure of each of its pieces lie in its history's pools.
struct HistoryRow {
    qint32 batch = 0; // the batch's place in its history's `batches`
    qint64 date = 0; // seconds since the epoch
    // With the date, the row's place in its batch's order (StatusRowOrder).
    double used = 0.0;
    qint64 place = 0;
    qint32 stagesAt = 0;
    qint32 stageCount = 0;
    qint32 measuresAt = 0;
    qint32 measureCount = 0;
};

// The status history a stock report reads for one product over a period. Only live rows count:
// batches and status rows marked deleted are left out, so a deleted document moves no stock.
// Rows of one batch follow StatusRowOrder. The piece arrays are read once, as the rows are: a
// year of rows holds hundreds of thousands of them.
struct ProductStockHistory {
    // Each live batch's newest live row dated before the period's start: its state when the
    // period opens.
    QList<HistoryRow> before;
    // The live rows dated from the period's start to its end, both included, oldest first.
    QList<HistoryRow> during;
    // The ids of the batches of the rows, each once.
    QStringList batches;
    // Every row's stage indices and measures, one after another.
    QList<int> stages;
    QList<double> measures;
    // Why the first row whose piece arrays could not be read was refused (that row holds no
    // pieces); empty when every row could be read.
    QString unreadable;

    // The place of the new batch `id` in `batches`.
    qint32 addBatch(const QString& id);
    // A row of the batch at `batch` in `batches`, at `date`, with the stored piece arrays
    // `statesMap` and `unitValue`, its pieces added to the pools.
    HistoryRow row(qint32 batch, qint64 date, QByteArrayView statesMap, QByteArrayView unitValue);
    // A row of the batch at `batch` whose pieces were read already.
    HistoryRow row(qint32 batch, qint64 date, std::span<const int> stages, std::span<const double> measures);
    // Puts `before` and `during` in StatusRowOrder, row by row as it orders a batch's rows.
    void order();
    // Empty again, keeping the storage for the next product.
    void clear();
    // The history of rows already in order (built by hand, or read otherwise).
    static ProductStockHistory of(const QList<inventory_status_info>& before,
                                  const QList<inventory_status_info>& during);

    std::span<const int> stagesOf(const HistoryRow& row) const
    {
        return {stages.constData() + row.stagesAt, std::size_t(row.stageCount)};
    }
    std::span<const double> measuresOf(const HistoryRow& row) const
    {
        return {measures.constData() + row.measuresAt, std::size_t(row.measureCount)};
    }
};

// The same rows in the same order, each of the same batch and instant with the same pieces,
// wherever the pools keep them.
bool operator==(const ProductStockHistory& a, const ProductStockHistory& b);

namespace StockHistory {

// Hands `take` the history of each product named, in the list's order, with the product's place
// in the list; a product without live rows up to `end` gets an empty one. Two reads for any
// number of products, and one product's rows held at a time: the history handed over is valid
// only during the call, its storage serves the next product. Runs on the worker.
void forEach(sql::Connection& c, const QStringList& productIds, const QDateTime& start, const QDateTime& end,
             const std::function<void(qsizetype product, const ProductStockHistory& history)>& take);

} // namespace StockHistory
