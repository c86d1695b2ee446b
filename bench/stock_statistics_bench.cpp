// The stock statistics on a company-sized file: 2,000 products, 20,000 batches and 400,000
// status rows. Each query is timed through the data layer, and the statement it ran is timed
// once more straight on the same file with the engine alone, with the layer's page cache; the
// ratio is the layer's cost. The stock of one product type is also held against the floor of
// that question: the engine reading, through the (inventory_id, date) index, the newest status
// row of each live batch of the type, which every answer has to read, with nothing done on it.
#include "app/database/connection/native.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/inventory_db.h"
#include "app/database/schema/tables.h"
#include "platform/core/blocking_wait.h"
#include "platform/core/local_zone.h"
#include "stock_history_seed.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace StockHistorySeed;
const QString key = QStringLiteral("Bench1Key234");

struct Measured {
    double layerSeconds = 0;
    std::string sql; // the statement the layer ran last
};
// What each figure aims at, printed beside it.
const std::map<std::string, std::string> goals{
    {"getProductsStats, one product type", "<= 1.5 x floor, < 100 ms"},
    {"getProductStatsByDate, 365 days", "ratio <= 1.2"},
};
std::map<std::string, Measured> measured;
std::string lastStatement;

InventoryAppDatabase& db()
{
    return InventoryAppDatabase::instance();
}

// Remembers the statistics statement each query runs, with its values in place.
int traceStatement(unsigned, void*, void* statement, void*)
{
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql && std::string_view(sql).starts_with("WITH cutoffs"))
        lastStatement = sql;
    sqlite3_free(sql);
    return 0;
}

void seed()
{
    blockingWait(db().run([](sql::Connection& c) { StockHistorySeed::write(c); }));
    blockingWait(db().run(
        [](sql::Connection& c) { sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &traceStatement, nullptr); }));
}

const QString someProduct = productId(1'001);
const QDateTime typeCutoff = yearStart.addYears(1);

// The floor of the product-type question, written by hand: each live batch of the sale
// products, and its newest status row at the cut-off in the history's order (date, then place),
// found through the (inventory_id, date) index; the columns the figures are made of.
std::string typeFloorSql()
{
    const qint64 cutoff = sql::ValueTraits<QDateTime>::toSql(typeCutoff).toLongLong();
    return "SELECT ii.product_id, s.states_map, s.unit_value, s.unit, s.used"
           " FROM inventory_info AS ii INNER JOIN product_info AS pi ON pi.id = ii.product_id"
           " INNER JOIN inventory_status_info AS s ON s.rowid = (SELECT r.rowid FROM inventory_status_info AS r"
           " WHERE r.inventory_id = ii.id AND r.date <= "
        + std::to_string(cutoff)
        + " ORDER BY r.date DESC, r.rowid DESC LIMIT 1)"
          " WHERE ii.action < 3 AND pi.type = "
        + std::to_string(enumIndex(ProductType::sales));
}

template <class Query>
void timeQuery(benchmark::State& state, const char* name, Query query)
{
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    // One untimed run first, as on the engine's side: both are timed on a warm page cache.
    benchmark::DoNotOptimize(query());
    for (auto _ : state) {
        timer.start();
        benchmark::DoNotOptimize(query());
        nanoseconds += timer.nsecsElapsed();
    }
    measured[name] = {double(nanoseconds) / 1e9 / double(state.iterations()), lastStatement};
}

void BM_ProductStats(benchmark::State& state)
{
    timeQuery(state, "getProductStats, one product",
              [] { return blockingWait(InventoryDB::instance().getProductStats(someProduct)); });
}

void BM_ProductsStats(benchmark::State& state)
{
    timeQuery(state, "getProductsStats, one product type",
              [] { return blockingWait(InventoryDB::instance().getProductsStats(typeCutoff, ProductType::sales)); });
}

void BM_ProductStatsByDate(benchmark::State& state)
{
    timeQuery(state, "getProductStatsByDate, 365 days", [] {
        return blockingWait(
            InventoryDB::instance().getProductStatsByDate(yearStart, yearStart.addDays(365), someProduct));
    });
}

BENCHMARK(BM_ProductStats)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ProductsStats)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProductStatsByDate)->Unit(benchmark::kMillisecond)->Iterations(3);

// The statement on its own keyed connection: prepare, step through every row, finalize; -1
// when it does not prepare.
double runOnce(sqlite3* handle, const std::string& sql)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* statement = nullptr;
    double seconds = -1;
    if (sqlite3_prepare_v2(handle, sql.c_str(), int(sql.size()), &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {}
        seconds = double(timer.nsecsElapsed()) / 1e9;
    }
    sqlite3_finalize(statement);
    return seconds;
}

// Timed after one untimed run, so both sides read from a warm page cache of one size.
double engineSeconds(const std::string& sql)
{
    sqlite3* handle = nullptr;
    sqlite3_open_v2(QFile::encodeName(databaseFile()).constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    const std::string pragma = "PRAGMA key = \"" + key.toStdString() + "\"; PRAGMA cache_size = -"
        + std::to_string(schema::pageCacheKiB) + "; SELECT count(*) FROM sqlite_master;";
    sqlite3_exec(handle, pragma.c_str(), nullptr, nullptr, nullptr);
    runOnce(handle, sql);
    const double seconds = runOnce(handle, sql);
    sqlite3_close_v2(handle);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    LocalZone::readOnce(); // as the application starts
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TarnBench"));
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("TARN_DB_KEY", key.toUtf8());

    QElapsedTimer seeding;
    seeding.start();
    seed();
    std::printf("seeded %d products, %d batches, %d status rows in %.1f s\n", productCount,
                productCount * batchesPerProduct, productCount * batchesPerProduct * rowsPerBatch,
                double(seeding.elapsed()) / 1000.0);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\n%-40s %12s %12s %8s %12s %10s   %s\n", "query", "layer (ms)", "engine (ms)", "ratio", "floor (ms)",
                "x floor", "goal");
    for (const auto& [name, m] : measured) {
        const double engine = engineSeconds(m.sql);
        const auto goal = goals.find(name);
        const bool hasFloor = name == "getProductsStats, one product type";
        const double floor = hasFloor ? engineSeconds(typeFloorSql()) : 0.0;
        std::printf("%-40s %12.1f %12.1f %8.2f", name.c_str(), m.layerSeconds * 1e3, engine * 1e3,
                    engine > 0 ? m.layerSeconds / engine : 0.0);
        if (hasFloor)
            std::printf(" %12.1f %10.2f", floor * 1e3, floor > 0 ? m.layerSeconds / floor : 0.0);
        else
            std::printf(" %12s %10s", "", "");
        std::printf("   %s\n", goal != goals.end() ? goal->second.c_str() : "");
    }
    blockingWait(db().close());
    benchmark::Shutdown();
    return 0;
}
