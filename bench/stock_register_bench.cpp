// The product stock register for the year 2024 on a company-sized file (2,000 products, 20,000
// batches, 400,000 status rows), for each product type: the computation as the register page
// starts it, beside the stock statistics of the same type read through the data layer on the
// same file. While it runs a 10 ms timer on the user-interface thread counts its ticks; the
// longest gap between two ticks is how long the screen could not answer.
#include "app/database/models/inventory_db.h"
#include "app/database/models/preference_db.h"
#include "app/modules/reports/controllers/product_stock_report_controller.h"
#include "app/domain/inventory_stage_manager.h"
#include "platform/core/local_zone.h"
#include "fixtures/encrypted_store.h"
#include "stock_history_seed.h"
#include "bench_timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace BenchTiming;

constexpr int rounds = 3;

// Ticks of a 10 ms timer while it lives, and the longest wait between two of them.
class TickWatch {
public:
    TickWatch()
    {
        m_sinceLast.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceLast.nsecsElapsed() / 1e6);
            m_sinceLast.start();
            ++m_ticks;
        });
        m_timer.start(10);
    }
    // Counts the wait up to now too: a computation that held the thread to its end shows.
    double longestGapMs() const { return std::max(m_longest, m_sinceLast.nsecsElapsed() / 1e6); }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    double m_longest = 0;
    int m_ticks = 0;
};

struct Figures {
    double registerMs;
    double statsMs;
    double longestGapMs;
    int ticks;
    qsizetype rows;
};

Figures measure(ProductType type)
{
    const QDateTime yearEnd(QDate(2024, 12, 31), QTime(23, 59, 59));
    std::vector<double> computed, stats, gaps;
    int ticks = 0;
    qsizetype rows = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        (void)blockingWait(InventoryDB::instance().getProductsStats(yearEnd, type));
        stats.push_back(timer.nsecsElapsed() / 1e6);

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
    return {median(computed), median(stats), median(gaps), ticks, rows};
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

    std::printf("\n%-22s %8s %12s %12s %8s %14s %8s   %s\n", "register, year 2024", "rows", "register ms", "stats ms",
                "ratio", "longest gap ms", "ticks", "goal");
    for (const auto& [name, type] :
         {std::pair{"sales products", ProductType::sales}, std::pair{"purchase products", ProductType::purchase}}) {
        const Figures f = measure(type);
        std::printf("%-22s %8lld %12.1f %12.1f %8.2f %14.1f %8d   %s\n", name, static_cast<long long>(f.rows),
                    f.registerMs, f.statsMs, f.registerMs / f.statsMs, f.longestGapMs, f.ticks,
                    "ratio <= 1.5, gap < 20 ms");
    }
    return 0;
}
