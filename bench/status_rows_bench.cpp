// Writes 100,000 status rows in one transaction and reads them back, once in a keyed
// (encrypted) file and once in a plain one, and reports what the cipher costs.
#include "app/database/schema/tables.h"
#include "platform/sql/database.h"

#include <QCoreApplication>
#include "platform/core/blocking_wait.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

constexpr int rowCount = 100'000;
std::map<bool, double> secondsPerRun;  // keyed -> mean seconds

sql::OpenOptions options(const QString& path, bool keyed)
{
    sql::OpenOptions o;
    o.path = [path] { return path; };
    if (keyed)
        o.key = [] { return QStringLiteral("Bench1Key234"); };
    o.schemaVersion = schema::schemaVersion;
    o.onCreate = &schema::onCreate;
    o.onUpgrade = &schema::onUpgrade;
    o.beforeOpen = &schema::beforeOpen;
    return o;
}

void writeAndRead(benchmark::State& state, bool keyed)
{
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    qint64 rowsRead = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        sql::Database db(options(dir.filePath(QStringLiteral("bench.db")), keyed));
        blockingWait(db.transaction([&](sql::Connection& c) {
            for (int i = 0; i < rowCount; ++i) {
                const QString id = QStringLiteral("s%1").arg(i, 14, 10, QLatin1Char('0'));
                c.insert(inventory_status_info{id, QStringLiteral("[15,15,15]"), 0, QStringLiteral("[1.0,2.5,3.25]"), 0.0,
                                               QString(), date.addSecs(i), 1, QStringLiteral("inv%1").arg(i % 500), id});
            }
        }));
        const auto rows = blockingWait(db.run([](sql::Connection& c) { return c.select<inventory_status_info>(); }));
        rowsRead += rows.size();
    }
    state.SetItemsProcessed(rowsRead);
    state.counters["rows"] = double(rowCount);
}

void BM_StatusRowsKeyed(benchmark::State& state) { writeAndRead(state, true); }
void BM_StatusRowsPlain(benchmark::State& state) { writeAndRead(state, false); }

BENCHMARK(BM_StatusRowsKeyed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StatusRowsPlain)->Unit(benchmark::kMillisecond)->Iterations(3);

// Collects each run's mean so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                secondsPerRun[run.benchmark_name().find("Keyed") != std::string::npos] = run.real_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (secondsPerRun.count(true) && secondsPerRun.count(false)) {
        std::printf("\nkeyed / plain time for %d status rows written and read back: %.2f\n", rowCount,
                    secondsPerRun[true] / secondsPerRun[false]);
    }
    benchmark::Shutdown();
    return 0;
}
