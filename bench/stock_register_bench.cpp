// The product stock register for the year 2024 on a company-sized file (2,000 products, 20,000
// batches, 400,000 status rows), for each product type: the computation as the register page
// starts it, beside its floor: the engine alone on the same connection and page cache, reading
// the rows the register needs (each live batch's newest row before the year and its rows of the
// year) with a hand-written statement and loop, and reading their piece arrays. The stock
// statistics of the type are printed beside them. While the register runs a 10 ms timer on the
// user-interface thread counts its ticks; the longest gap between two ticks is how long the
// screen could not answer.
#include "app/database/models/inventory_db.h"
#include "app/database/models/preference_db.h"
#include "app/modules/reports/controllers/product_stock_report_controller.h"
#include "app/domain/inventory_stage_manager.h"
#include "platform/core/local_zone.h"
#include "fixtures/encrypted_store.h"
#include "stock_history_seed.h"
#include "bench_timing.h"

#include "app/domain/inventory_records/piece_arrays.h"
#include "app/database/models/status_row_order.h"
#include "platform/sql/column.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace BenchTiming;

// The sides take turns, and each keeps its fastest round: a build or a job elsewhere on the
// machine then slows a round of one side rather than deciding the ratio. The gap is the longest
// of every round.
constexpr int rounds = 5;

struct Figures {
    double registerMs;
    double floorMs;
    double statsMs;
    double longestGapMs;
    int ticks;
    qsizetype rows;
};

qint64 seconds(const QDateTime& date)
{
    return sql::ValueTraits<QDateTime>::toSql(date).toLongLong();
}

// The floor: the rows the register reads for the products of `type` over the year, through the
// engine's C API, each row's two piece arrays read as the register reads them (a stage array as
// whole numbers, which costs less than reading it as doubles). Returns the pieces read, so that
// nothing is left out as unused.
qint64 floorRead(sql::Connection& c, ProductType type, const QDateTime& start, const QDateTime& end)
{
    const QString batches = QStringLiteral(
        "SELECT isi.inventory_id, isi.date, isi.used, isi.rowid, isi.states_map, isi.unit_value"
        " FROM inventory_info AS ii CROSS JOIN inventory_status_info AS isi WHERE ii.action < 3"
        " AND ii.product_id IN (SELECT id FROM product_info WHERE type = ?1) AND ");
    const QStringList statements{
        batches
            + QStringLiteral("isi.rowid = (SELECT r.rowid FROM inventory_status_info AS r WHERE r.inventory_id = ii.id"
                             " AND r.action < 3 AND r.date < ?2 ORDER BY %1 LIMIT 1)")
                  .arg(StatusRowOrder::newestFirst(QStringLiteral("r"))),
        batches + QStringLiteral("isi.inventory_id = ii.id AND isi.action < 3 AND isi.date BETWEEN ?2 AND ?3")};
    qint64 pieces = 0;
    // Each row's pieces into the same two lists.
    QList<int> stages;
    QList<double> measures;
    for (const QString& sql : statements) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(c.handle(), sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            qFatal("The floor's statement cannot be prepared: %s", sqlite3_errmsg(c.handle()));
        sqlite3_bind_int(statement, 1, enumIndex(type));
        sqlite3_bind_int64(statement, 2, seconds(start));
        if (sqlite3_bind_parameter_count(statement) > 2)
            sqlite3_bind_int64(statement, 3, seconds(end));
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto text = [&](int column) {
                return QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                      sqlite3_column_bytes(statement, column));
            };
            pieces += sqlite3_column_int64(statement, 1) + text(0).size();
            stages.clear();
            measures.clear();
            PieceArrays::appendStageIndices(text(4), stages);
            PieceArrays::appendMeasures(text(5), measures);
            pieces += stages.size() + measures.size();
        }
        sqlite3_finalize(statement);
    }
    return pieces;
}

Figures measure(EncryptedStore& store, ProductType type)
{
    const QDateTime yearStart(QDate(2024, 1, 1), QTime(0, 0));
    const QDateTime yearEnd(QDate(2024, 12, 31), QTime(23, 59, 59));
    std::vector<double> computed, floors, stats, gaps;
    int ticks = 0;
    qsizetype rows = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        (void)blockingWait(InventoryDB::instance().getProductsStats(yearEnd, type));
        stats.push_back(timer.nsecsElapsed() / 1e6);

        floors.push_back(store.run([&](sql::Connection& c) {
            QElapsedTimer onWorker;
            onWorker.start();
            if (floorRead(c, type, yearStart, yearEnd) == 0)
                qFatal("The floor read no rows");
            return onWorker.nsecsElapsed() / 1e6;
        }));

        ProductStockReportController controller;
        controller.reportType.set(type);
        controller.setRangeType(ReportDateRangeType::year);
        controller.setYear(2024);
        controller.selectedColumns.assign(blockingWait(InventoryStages().getCompanySaleStages()));
        QCoreApplication::processEvents();
        timer.start();
        {
            const TickWatch watch;
            blockingWait(controller.fetchStockReport());
            computed.push_back(timer.nsecsElapsed() / 1e6);
            gaps.push_back(watch.longestGapMs());
            ticks = watch.ticks();
        }
        rows = controller.productTotals.size();
    }
    const auto fastest = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    return {fastest(computed), fastest(floors), fastest(stats), *std::max_element(gaps.begin(), gaps.end()), ticks,
            rows};
}

} // namespace

int main(int argc, char** argv)
{
    LocalZone::readOnce(); // as the application starts
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TarnBench"));
    EncryptedStore store;
    QElapsedTimer seeding;
    seeding.start();
    store.run([](sql::Connection& c) { StockHistorySeed::write(c); });
    blockingWait(PreferenceDB::instance().putString(
        Preferences::saleStages,
        QStringLiteral(R"([{"stage":3,"name":"Production"},{"stage":4,"name":"Finished Goods"},)"
                       R"({"stage":6,"name":"Store"},{"stage":10,"name":"Dispatch"}])")));
    std::printf("seeded %d products, %d status rows in %.1f s\n", StockHistorySeed::productCount,
                StockHistorySeed::statusRows, seeding.nsecsElapsed() / 1e9);

    std::printf("\n%-22s %8s %12s %10s %8s %10s %14s %8s   %s\n", "register, year 2024", "rows", "register ms",
                "floor ms", "ratio", "stats ms", "longest gap ms", "ticks", "goal");
    for (const auto& [name, type] :
         {std::pair{"sales products", ProductType::sales}, std::pair{"purchase products", ProductType::purchase}}) {
        const Figures f = measure(store, type);
        std::printf("%-22s %8lld %12.1f %10.1f %8.2f %10.1f %14.1f %8d   %s\n", name, static_cast<long long>(f.rows),
                    f.registerMs, f.floorMs, f.registerMs / f.floorMs, f.statsMs, f.longestGapMs, f.ticks,
                    "ratio to floor <= 1.5, gap < 20 ms");
    }
    return 0;
}
