// A full sync that pulls 50,000 status rows from a local record server into the encrypted
// store, timed beside the server's JavaScript SDK fetching the same records with the same
// page size, in the same run. Prints both rates and their ratio.
#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "fixtures/await.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"
#include "fixtures/temp_app_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>

namespace {

constexpr int recordCount = 50000;

// Writes the records straight into the stopped server's database: tens of thousands of
// requests would take minutes, and the server's own columns fill in `created` and `updated`.
void seedStatusRows(PocketBaseServer& server, const QString& userId)
{
    server.stop();
    const QString sql = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < COUNT) "
        "INSERT INTO inventory_status_info (id, user_id, date, note, parent_status_Id, unit, used, unit_value, states_map, inventory_id, isdeleted) "
        "SELECT printf('s%014d', i), 'USER', '2024-05-01 04:50:30.000Z', 'Created', printf('s%014d', i), 1, 0, "
        "'[1.5, 2.0, 0.5]', '[1,1,3]', printf('b%014d', i / 10), 0 FROM n;")
                            .replace(QStringLiteral("COUNT"), QString::number(recordCount))
                            .replace(QStringLiteral("USER"), userId);
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {server.dataDir() + QStringLiteral("/data.db"), sql});
    if (!sqlite.waitForFinished(300000) || sqlite.exitCode() != 0)
        qFatal("Seeding failed: %s", sqlite.readAllStandardError().constData());
    server.start();
}

double sdkRate(PocketBaseServer& server)
{
    QProcess node;
    node.start(QStringLiteral("node"), {QStringLiteral(TARN_BENCH_DIR "/sdk_pull.cjs"), QStringLiteral(TARN_POCKETBASE_JS),
                                        server.baseUrl().toString(), QStringLiteral("owner1"), ServerAccounts::password,
                                        QString::number(SyncService::pullPageSize)});
    if (!node.waitForFinished(600000) || node.exitCode() != 0)
        qFatal("The SDK run failed: %s", node.readAllStandardError().constData());
    const QJsonObject result = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    if (result.value(QStringLiteral("records")).toInt() != recordCount)
        qFatal("The SDK fetched %d records", result.value(QStringLiteral("records")).toInt());
    return recordCount / (result.value(QStringLiteral("ms")).toDouble() / 1000.0);
}

double tarnRate(PocketBaseServer& server)
{
    qputenv("TARN_DB_KEY", "Abcdef123456");
    TempAppFolder folder;
    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    QElapsedTimer timer;
    timer.start();
    await(SyncService::instance().syncAndGetAll());
    const double seconds = timer.nsecsElapsed() / 1e9;
    const int stored = await(InventoryAppDatabase::instance().run([](sql::Connection& c) {
        return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM inventory_status_info")).toInt();
    }));
    if (stored != recordCount)
        qFatal("The full sync stored %d status rows", stored);
    return recordCount / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarn"));
    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    const QString owner = ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    seedStatusRows(server, owner);

    const double sdk = sdkRate(server);
    const double tarn = tarnRate(server);
    std::printf("status rows: %d, page size %d\n", recordCount, SyncService::pullPageSize);
    std::printf("full sync into the encrypted store: %10.0f records/s\n", tarn);
    std::printf("JavaScript SDK fetch under Node.js:  %10.0f records/s\n", sdk);
    std::printf("ratio (full sync / SDK):             %10.2f\n", tarn / sdk);
    return 0;
}
