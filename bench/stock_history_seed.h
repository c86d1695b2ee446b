/*
 * Fills an opened store with a fixed stock history, the same on each run, so that timings can be
 * compared. One call to write does it all in a single transaction, going from product to batch to
 * status row and inserting a record before those that name it. The ids come from running counters,
 * so write is meant for a store that does not hold these rows yet.
 */
#pragma once

// The status history the stock benchmarks share: 2,000 products alternating between the two
// types, 10 batches each and 20 status rows per batch (400,000 rows). Each batch starts on a day
// of the year and moves every third day, its pieces walking through a few stages.
#include "app/database/inventory_app_database.h"

namespace StockHistorySeed {

constexpr int productCount = 2'000;
constexpr int batchesPerProduct = 10;
constexpr int rowsPerBatch = 20;
constexpr int statusRows = productCount * batchesPerProduct * rowsPerBatch;
inline const QDateTime yearStart(QDate(2024, 1, 1), QTime(0, 0));

inline QString productId(int p)
{
    return QStringLiteral("p%1").arg(p, 14, 10, QLatin1Char('0'));
}

inline void write(sql::Connection& c)
{
    c.transaction([&] {
        // Each list has five entries, one per piece, to match the five measures below.
        const QString states[] = {QStringLiteral("[3,3,3,3,3]"), QStringLiteral("[4,4,3,3,3]"),
                                  QStringLiteral("[4,4,4,6,3]"), QStringLiteral("[10,4,4,6,11]")};
        const QString measures = QStringLiteral("[1.5,2.0,2.5,3.0,0.75]");
        for (int p = 0; p < productCount; ++p) {
            c.insert(product_info{productId(p), QStringLiteral("Product %1").arg(p),
                                  QStringLiteral("C_%1").arg(p, 5, 10, QLatin1Char('0')), std::nullopt, true, p % 2, 1,
                                  4, 0, yearStart, std::nullopt, std::nullopt});
            for (int b = 0; b < batchesPerProduct; ++b) {
                const int n = p * batchesPerProduct + b;
                const QString batchId = QStringLiteral("b%1").arg(n, 14, 10, QLatin1Char('0'));
                const QString docId = QStringLiteral("d%1").arg(n, 14, 10, QLatin1Char('0'));
                // 37 and 300 share no factor, so 300 batches in a row start on 300 different days;
                // batch 10 starts on day 370 % 300 = 70.
                const QDateTime start = yearStart.addDays((n * 37) % 300);
                c.insert(inventory_doc_info{docId, start, 0, QStringLiteral("DC"), std::nullopt, std::nullopt,
                                            std::nullopt, std::nullopt, 0, std::nullopt});
                c.insert(inventory_info{batchId, QStringLiteral("B-%1").arg(n), 0, productId(p), docId});
                for (int r = 0; r < rowsPerBatch; ++r) {
                    const QString id = QStringLiteral("s%1").arg(n * rowsPerBatch + r, 14, 10, QLatin1Char('0'));
                    // Row r falls 3 * r days and one hour after the start, so the last, r = 19, is
                    // 57 days on. The latest start, day 299, thus still ends within 2024.
                    c.insert(inventory_status_info{id, states[r % 4], 0, measures, 0.5 * r, QString(),
                                                   start.addSecs(r * 3 * 86400 + 3600), 0, batchId, id});
                }
            }
        }
    });
}

} // namespace StockHistorySeed
