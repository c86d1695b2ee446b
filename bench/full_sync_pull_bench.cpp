// A full sync that pulls one company's status rows from a local record server into the
// encrypted store, with a second company's rows interleaved beside them, timed beside the
// server's JavaScript SDK sending the same requests fetch-only, in the same run. Two runs: every
// record with its own `updated`, and every record with one shared `updated` (what a bulk write
// leaves). Prints both rates, their ratio, and how long the first and the last tenth of the
// pages took, beside the goals: a 1,000,000-row company's first sync in under 30 s (about 35,000
// records/s), at least 0.9 of the SDK's rate. While the full sync runs, a 10 ms timer on the
// main (window's) thread counts its ticks: the longest gap between two is how long a window
// could not answer (goal under 50 ms); and the process's peak resident memory during the sync
// (the kernel's high-water mark, reset before each round) stays under 1 GB. Beside them, the
// processor time of the store's one thread per record, and how much of the sync it was busy.
//
// Sizes: full_sync_pull_bench [own rows [other company's rows]], or TARN_BENCH_ROWS and
// TARN_BENCH_OTHER_ROWS; by default 200,000 and 50,000 (the 1,000,000-row run:
// full_sync_pull_bench 1000000 250000). The full sync runs TARN_BENCH_ROUNDS times (3 by
// default), each time between two runs of the SDK, and each side's fastest run counts.
#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/on_db_listener.h"
#include "app/database/models/preferences.h"
#include "platform/core/local_zone.h"
#include "platform/core/named_enum.h"
#include "fixtures/await.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"
#include "fixtures/temp_app_folder.h"
#include "app/connection/pocketbase_service.h"
#include "bench_timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include <pthread.h>

namespace {

struct Sizes {
    int own = 200000;
    int other = 50000;
    int rounds = 3;
};

Sizes sizesFrom(int argc, char** argv)
{
    Sizes sizes;
    if (qEnvironmentVariableIsSet("TARN_BENCH_ROWS"))
        sizes.own = qEnvironmentVariableIntValue("TARN_BENCH_ROWS");
    if (qEnvironmentVariableIsSet("TARN_BENCH_OTHER_ROWS"))
        sizes.other = qEnvironmentVariableIntValue("TARN_BENCH_OTHER_ROWS");
    if (qEnvironmentVariableIsSet("TARN_BENCH_ROUNDS"))
        sizes.rounds = std::max(1, qEnvironmentVariableIntValue("TARN_BENCH_ROUNDS"));
    if (argc > 1)
        sizes.own = std::atoi(argv[1]);
    if (argc > 2)
        sizes.other = std::atoi(argv[2]);
    return sizes;
}

// How long a pull took as a whole and over its first and last tenth of pages.
struct PullTimes {
    double seconds = 0;
    int pages = 0;
    double firstTenthMs = 0;
    double lastTenthMs = 0;
    double longestGapMs = 0; // of the main thread, while the pull ran
    double peakMemoryMb = 0; // the process's, while the pull ran
    // Of every thread of this process, while the pull ran: with the server on the same cores,
    // each microsecond of it per record is one the server cannot have.
    double cpuSeconds = 0;
    // Of the store's one thread, which writes every page in turn: when it is busy for most of the
    // pull, the pull waits on it whatever the other threads do.
    double storeCpuSeconds = 0;
};

// The kernel's high-water mark of the process's resident memory, set back to what is resident
// now: the next reading tells the peak from here on.
void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        qFatal("The peak memory cannot be set back: %s", qPrintable(refs.errorString()));
}

// The peak resident memory since the last reset, in MB.
double peakMemorySinceResetMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("The process's status cannot be read");
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    qFatal("The process's status holds no VmHWM");
}

PullTimes fromPageEnds(const QList<double>& endsMs)
{
    PullTimes times;
    times.pages = int(endsMs.size());
    if (endsMs.isEmpty())
        return times;
    const qsizetype tenth = std::max<qsizetype>(1, endsMs.size() / 10);
    const auto at = [&](qsizetype i) { return i < 0 ? 0.0 : endsMs.at(i); };
    times.seconds = endsMs.last() / 1000.0;
    times.firstTenthMs = at(tenth - 1);
    times.lastTenthMs = endsMs.last() - at(endsMs.size() - 1 - tenth);
    return times;
}

// The time stamp of record number `i` of a company: `step` milliseconds apart from
// `offset`, or one shared moment.
QString stampSql(bool distinct, int step, int offset)
{
    if (!distinct)
        return QStringLiteral("'2024-05-01 04:50:30.000Z'");
    // Named slots, not QString::arg: the statement's own printf and strftime patterns hold '%'.
    const QString ms = QStringLiteral("(i * %1 + %2)").arg(step).arg(offset);
    return QStringLiteral(
               "strftime('%Y-%m-%d %H:%M:%S', 1714521600 + MS / 1000, 'unixepoch') || printf('.%03dZ', MS % 1000)")
        .replace(QStringLiteral("MS"), ms);
}

// `created` stays distinct in both cases: a bulk write moves `updated` only.
QString insertSql(const QString& prefix, int count, const QString& userId, const QString& companyId,
                  const QString& created, const QString& updated)
{
    return QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < COUNT) "
               "INSERT INTO inventory_status_info (id, created, updated, user_id, company_id, date, note, "
               "parent_status_Id, unit, used, "
               "unit_value, states_map, inventory_id, isdeleted) "
               "SELECT printf('PREFIX%014d', i), CREATED, UPDATED, 'USER', 'COMPANY', '2024-05-01 04:50:30.000Z', "
               "'Created', "
               "printf('PREFIX%014d', i), 1, 0, '[1.5, 2.0, 0.5]', '[1,1,3]', printf('b%014d', i / 10), 0 FROM n;")
        .replace(QStringLiteral("COUNT"), QString::number(count))
        .replace(QStringLiteral("PREFIX"), prefix)
        .replace(QStringLiteral("USER"), userId)
        .replace(QStringLiteral("COMPANY"), companyId)
        .replace(QStringLiteral("CREATED"), created)
        .replace(QStringLiteral("UPDATED"), updated);
}

// Writes the records straight into the stopped server's database: hundreds of thousands of
// requests would take many minutes. The two companies' records interleave in `updated`.
void seed(PocketBaseServer& server, const Sizes& sizes, bool distinct, const QStringList& users,
          const QStringList& companies)
{
    server.stop();
    const QString sql = QStringLiteral("BEGIN;")
        + insertSql(QStringLiteral("s"), sizes.own, users[0], companies[0], stampSql(true, 5, 0),
                    stampSql(distinct, 5, 0))
        + insertSql(QStringLiteral("o"), sizes.other, users[1], companies[1], stampSql(true, 20, 2),
                    stampSql(distinct, 20, 2))
        + QStringLiteral("COMMIT;");
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {server.dataDir() + QStringLiteral("/data.db"), sql});
    if (!sqlite.waitForStarted(10000))
        qFatal("Seeding could not start sqlite3: %s", qPrintable(sqlite.errorString()));
    if (!sqlite.waitForFinished(600000))
        qFatal("Seeding did not end within 10 minutes");
    if (sqlite.exitStatus() != QProcess::NormalExit || sqlite.exitCode() != 0)
        qFatal("Seeding failed: %s", sqlite.readAllStandardError().constData());
    server.start();
}

PullTimes sdkPull(PocketBaseServer& server, int expected, const QString& company)
{
    QProcess node;
    node.start(QStringLiteral("node"),
               {QStringLiteral(TARN_BENCH_DIR "/sdk_pull.cjs"), QStringLiteral(TARN_POCKETBASE_JS),
                server.baseUrl().toString(), QStringLiteral("owner1"), ServerAccounts::password,
                QString::number(SyncService::pullPageSize), company, QString::number(SyncService::slicesAtOnce)});
    // Every wait is bounded: a run that hangs ends the benchmark with a message, not in silence.
    if (!node.waitForStarted(10000))
        qFatal("The SDK run could not start node: %s", qPrintable(node.errorString()));
    if (!node.waitForFinished(1800000)) {
        node.kill();
        node.waitForFinished(5000);
        qFatal("The SDK run did not end within 30 minutes: %s", node.readAllStandardError().constData());
    }
    if (node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0)
        qFatal("The SDK run failed: %s", node.readAllStandardError().constData());
    const QJsonObject result = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    if (result.value(QStringLiteral("records")).toInt() != expected)
        qFatal("The SDK fetched %d records", result.value(QStringLiteral("records")).toInt());
    PullTimes times;
    times.seconds = result.value(QStringLiteral("ms")).toDouble() / 1000.0;
    times.pages = result.value(QStringLiteral("pages")).toInt();
    times.firstTenthMs = result.value(QStringLiteral("firstTenthMs")).toDouble();
    times.lastTenthMs = result.value(QStringLiteral("lastTenthMs")).toDouble();
    return times;
}

// The moment each page of status rows was stored: its bookmark moves with it.
class PageClock : public OnDBListener {
public:
    PageClock() { m_timer.start(); }
    QList<ListenerTables> listenTables() const override { return {ListenerTables::preference_info}; }
    void onDBUpdate(ListenerTables, const QString& id, ListenerEvents, const std::any&) override
    {
        if (id == enumName(Preferences::lastSyncInventoryStatus))
            m_endsMs << m_timer.nsecsElapsed() / 1e6;
    }
    const QList<double>& endsMs() const { return m_endsMs; }

private:
    QElapsedTimer m_timer;
    QList<double> m_endsMs;
};

PullTimes tarnPull(PocketBaseServer& server, int expected)
{
    qputenv("TARN_DB_KEY", "Abcdef123456");
    TempAppFolder folder;
    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    // Opens the store first, so its creation is not counted; and learns which thread writes it.
    const clockid_t storeClock = await(InventoryAppDatabase::instance().run([](sql::Connection&) {
        clockid_t clock{};
        if (pthread_getcpuclockid(pthread_self(), &clock) != 0)
            qFatal("The store's thread has no processor clock");
        return clock;
    }));
    PageClock clock;
    InventoryAppDatabase::instance().addListener(&clock);
    QElapsedTimer timer;
    timer.start();
    // The sync's wait is bounded like the SDK's: a hang ends the benchmark with a message.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { qFatal("The full sync did not end within 30 minutes"); });
    watchdog.start(std::chrono::minutes(30));
    resetPeakMemory();
    const double cpuBefore = BenchTiming::processCpuSeconds();
    const double storeCpuBefore = BenchTiming::threadCpuSeconds(storeClock);
    double longestGapMs = 0;
    {
        const BenchTiming::TickWatch ticks;
        await(SyncService::instance().syncAndGetAll());
        longestGapMs = ticks.longestGapMs();
    }
    const double peakMb = peakMemorySinceResetMb();
    const double cpuSeconds = BenchTiming::processCpuSeconds() - cpuBefore;
    const double storeCpuSeconds = BenchTiming::threadCpuSeconds(storeClock) - storeCpuBefore;
    watchdog.stop();
    const double seconds = timer.nsecsElapsed() / 1e9;
    QCoreApplication::sendPostedEvents();
    InventoryAppDatabase::instance().removeListener(&clock);
    const int stored = await(InventoryAppDatabase::instance().run([](sql::Connection& c) {
        return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM inventory_status_info")).toInt();
    }));
    if (stored != expected)
        qFatal("The full sync stored %d status rows", stored);
    PullTimes times = fromPageEnds(clock.endsMs());
    times.seconds = seconds;
    times.longestGapMs = longestGapMs;
    times.peakMemoryMb = peakMb;
    times.cpuSeconds = cpuSeconds;
    times.storeCpuSeconds = storeCpuSeconds;
    PocketBaseService::resetInstance();
    return times;
}

// A 1,000,000-row company's first sync in under 30 s, at least 0.9 of the SDK sending the same
// requests with the same number under way.
constexpr double goalSecondsPerMillion = 30.0;
constexpr double goalRatio = 0.9;
constexpr double goalGapMs = 50.0;
constexpr double goalPeakMb = 1024.0;

void runCase(const Sizes& sizes, bool distinct)
{
    PocketBaseServer server;
    const QStringList companies{ServerAccounts::createCompany(server, QStringLiteral("Acme")),
                                ServerAccounts::createCompany(server, QStringLiteral("Other"))};
    const QStringList users{ServerAccounts::createUser(server, QStringLiteral("owner1"), companies[0], 0),
                            ServerAccounts::createUser(server, QStringLiteral("owner2"), companies[1], 0)};
    seed(server, sizes, distinct, users, companies);

    // Both sides take turns, and each keeps its fastest round: a build or a cron job on the
    // machine then slows a round of one side rather than deciding the ratio. Each round of the
    // full sync stands between two rounds of the SDK and is weighed against their mean, so that a
    // machine whose speed drifts over the minutes moves both sides of a round's ratio alike.
    std::optional<PullTimes> sdk;
    std::optional<PullTimes> tarn;
    // The same timer while the thread only waits, beside it: on a busy machine the scheduler alone
    // leaves gaps of its own.
    double idleGapMs = 0;
    {
        const BenchTiming::TickWatch ticks;
        QElapsedTimer idle;
        idle.start();
        BenchTiming::spinUntil([&] { return idle.elapsed() >= 2000; }, "2 s to pass");
        idleGapMs = ticks.longestGapMs();
    }
    QList<double> ratios; // of each round of the full sync against the SDK's rounds beside it
    QStringList sdkSeconds;
    double longestGapMs = 0;
    double peakMb = 0;
    double leastCpuSeconds = 0;
    std::optional<PullTimes> leastStore; // the round whose store thread took least
    const auto sdkRound = [&] {
        const PullTimes round = sdkPull(server, sizes.own, companies[0]);
        if (!sdk || round.seconds < sdk->seconds)
            sdk = round;
        sdkSeconds << QString::number(round.seconds, 'f', 2);
        return round;
    };
    PullTimes sdkBefore = sdkRound();
    for (int round = 0; round < sizes.rounds; ++round) {
        const PullTimes tarnRound = tarnPull(server, sizes.own);
        const PullTimes sdkAfter = sdkRound();
        longestGapMs = std::max(longestGapMs, tarnRound.longestGapMs);
        peakMb = std::max(peakMb, tarnRound.peakMemoryMb);
        if (round == 0 || tarnRound.cpuSeconds < leastCpuSeconds)
            leastCpuSeconds = tarnRound.cpuSeconds;
        if (!leastStore || tarnRound.storeCpuSeconds < leastStore->storeCpuSeconds)
            leastStore = tarnRound;
        if (!tarn || tarnRound.seconds < tarn->seconds)
            tarn = tarnRound;
        ratios << (sdkBefore.seconds + sdkAfter.seconds) / 2 / tarnRound.seconds;
        sdkBefore = sdkAfter;
    }
    QStringList roundRatios;
    for (const double ratio : std::as_const(ratios))
        roundRatios << QString::number(ratio, 'f', 2);
    // The SDK runs once more than the full sync, so the fastest of each would lean its way: the
    // ratio is the rounds' median.
    std::sort(ratios.begin(), ratios.end());
    const double medianRatio = ratios.size() % 2 ? ratios.at(ratios.size() / 2)
                                                 : (ratios.at(ratios.size() / 2 - 1) + ratios.at(ratios.size() / 2)) / 2;
    const double sdkRate = sizes.own / sdk->seconds;
    const double tarnRate = sizes.own / tarn->seconds;
    std::printf("\n%d status rows of one company (%d of another beside them), `updated` %s, page size %d, %d "
                "slices side by side, the fastest of %d rounds each (ratios by round: %s; the SDK's rounds %s s)\n",
                sizes.own, sizes.other, distinct ? "all distinct" : "all equal", SyncService::pullPageSize,
                SyncService::slicesAtOnce, sizes.rounds, qPrintable(roundRatios.join(QStringLiteral(", "))),
                qPrintable(sdkSeconds.join(QStringLiteral(", "))));
    std::printf("  full sync into the encrypted store: %9.0f records/s  (%.2f s, first tenth of %d pages %.0f ms, last "
                "tenth %.0f ms)\n",
                tarnRate, tarn->seconds, tarn->pages, tarn->firstTenthMs, tarn->lastTenthMs);
    std::printf("  JavaScript SDK fetch-only:          %9.0f records/s  (%.2f s, first tenth of %d pages %.0f ms, last "
                "tenth %.0f ms)\n",
                sdkRate, sdk->seconds, sdk->pages, sdk->firstTenthMs, sdk->lastTenthMs);
    std::printf("  ratio full sync / SDK:              %9.2f  (the rounds' median; goal at least %.2f in every round)\n",
                medianRatio, goalRatio);
    std::printf("  1,000,000 records at this rate:     %9.1f s  (goal under %.0f s, %.0f records/s)\n", 1e6 / tarnRate,
                goalSecondsPerMillion, 1e6 / goalSecondsPerMillion);
    std::printf("  last / first tenth of pages:        %9.2f (full sync), %.2f (SDK)\n",
                tarn->lastTenthMs / tarn->firstTenthMs, sdk->lastTenthMs / sdk->firstTenthMs);
    std::printf("  longest gap of the main thread:     %9.1f ms  (the longest of every round; goal under %.0f ms; "
                "%.1f ms while idle for 2 s)\n",
                longestGapMs, goalGapMs, idleGapMs);
    std::printf("  peak memory during the sync:        %9.0f MB  (the highest of every round; goal under %.0f MB)\n",
                peakMb, goalPeakMb);
    std::printf("  this process's processor time:      %9.1f us per record  (the least of every round; every thread)\n",
                leastCpuSeconds * 1e6 / sizes.own);
    std::printf("  the store's thread:                 %9.1f us per record  (the least of every round; busy %.0f%% of "
                "that round's sync)\n",
                leastStore->storeCpuSeconds * 1e6 / sizes.own, 100.0 * leastStore->storeCpuSeconds / leastStore->seconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarn"));
    LocalZone::readOnce(); // as the application starts
    const Sizes sizes = sizesFrom(argc, argv);
    for (const bool distinct : {true, false})
        runCase(sizes, distinct);
    return 0;
}
