#include "app/connection/sync_service.h"
#include "app/connection/pocketbase_service.h"
#include "fixtures/await.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/intercepting_proxy.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"

#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <random>

namespace {

// The tables seeded on the server, with how many records each: status rows and batch values are
// pulled side by side, after the batches they name.
struct SeededTable {
    const char* name;
    int records;
    const char* columns;
    const char* values; // per record number i
};

const SeededTable seeded[] = {
    {"inventory_info", 600, "product_id, batch_no, inventory_doc_id", "'p1', printf('B-%d', i), 'd1'"},
    {"inventory_status_info", 2300, "date, note, parent_status_Id, unit, used, unit_value, states_map, inventory_id",
     "'2024-05-01 04:50:30.000Z', 'Created', printf('r%014d', i), 1, 0, '[1.5, 2.0, 0.5]', '[1,1,3]', printf('r%014d', "
     "i / 4)"},
    {"batch_specification_info", 1700, "value, schema_id, inventory_id, selected, \"order\"",
     "printf('V%d', i), 'schema1', printf('r%014d', i / 3), 0, i"},
};

// Records written straight into the stopped server's database, seven to each `updated`, so
// that records sharing a time fall on both sides of a page's end.
void seed(PocketBaseServer& server, const QString& userId, const QString& companyId)
{
    server.stop();
    QString sql = QStringLiteral("BEGIN;");
    for (const SeededTable& table : seeded) {
        // Named slots, not QString::arg: the statement's own printf and strftime patterns hold '%'.
        sql += QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < COUNT) "
                              "INSERT INTO TABLE (id, created, updated, user_id, company_id, isdeleted, COLUMNS) "
                              "SELECT printf('r%014d', i), '2024-05-01 00:00:00.000Z', "
                              "strftime('%Y-%m-%d %H:%M:%S', 1714521600 + i / 7, 'unixepoch') || '.000Z', 'USER', "
                              "'COMPANY', 0, VALUES FROM n;")
                   .replace(QStringLiteral("COUNT"), QString::number(table.records))
                   .replace(QStringLiteral("TABLE"), QLatin1String(table.name))
                   .replace(QStringLiteral("COLUMNS"), QLatin1String(table.columns))
                   .replace(QStringLiteral("USER"), userId)
                   .replace(QStringLiteral("COMPANY"), companyId)
                   .replace(QStringLiteral("VALUES"), QLatin1String(table.values));
    }
    sql += QStringLiteral("COMMIT;");
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {server.dataDir() + QStringLiteral("/data.db"), sql});
    ASSERT_TRUE(sqlite.waitForFinished(60000));
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    server.start();
}

// Whether a request asks for a page of a seeded table's records (not of its deletions).
const SeededTable* pageRequestOf(const QByteArray& method, const QByteArray& path)
{
    if (method != "GET" || path.contains("isdeleted"))
        return nullptr;
    for (const SeededTable& table : seeded)
        if (path.startsWith("/api/collections/" + QByteArray(table.name) + "/records?"))
            return &table;
    return nullptr;
}

} // namespace

TEST(SyncResume, APullInterruptedAtRandomPagesAndResumedStoresEveryRecordExactlyOnce)
{
    const unsigned seedValue = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seedValue));
    std::mt19937 random(seedValue);

    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    const QString owner = ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    seed(server, owner, company);
    EncryptedStore device;
    InterceptingProxy proxy(server.baseUrl());
    ServerAccounts::signIn(proxy.baseUrl(), QStringLiteral("owner1"));

    // Every row the device's store inserts or overwrites, logged beside it by the engine itself.
    device.run([](sql::Connection& c) {
        c.execute(QStringLiteral("CREATE TEMP TABLE stored (tbl TEXT, id TEXT, how TEXT)"));
        for (const SeededTable& table : seeded) {
            for (const char* how : {"INSERT", "UPDATE"}) {
                c.executeScript(QStringLiteral("CREATE TEMP TRIGGER stored_%1_%2 AFTER %2 ON main.%1 BEGIN "
                                               "INSERT INTO stored VALUES ('%1', NEW.id, '%2'); END;")
                                    .arg(QLatin1String(table.name), QLatin1String(how)));
            }
        }
    });

    int pageRequests = 0;
    int pageRequestsOfTable = 0;
    const SeededTable* chosenTable = nullptr;
    int chosenPage = 0;
    const auto chooseFailure = [&] {
        chosenTable = &seeded[std::uniform_int_distribution<int>(0, 2)(random)];
        chosenPage =
            std::uniform_int_distribution<int>(1, chosenTable->records / SyncService::pullPageSize + 1)(random);
        pageRequestsOfTable = 0;
    };
    bool interrupted = false;
    bool stopped = false;
    // A page answered with 500.
    proxy.failWhen([&](const QByteArray& method, const QByteArray& path) {
        const SeededTable* table = pageRequestOf(method, path);
        const bool fails = chosenTable && table == chosenTable && ++pageRequestsOfTable == chosenPage;
        interrupted = interrupted || fails;
        return fails;
    });
    // The server stopped as a page request arrives.
    int stopAt = 0;
    proxy.onRequest([&](const QByteArray& method, const QByteArray& path) {
        if (pageRequestOf(method, path) && ++pageRequests == stopAt) {
            server.stop();
            interrupted = stopped = true;
        }
    });

    QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
    int interruptions = 0;
    for (int interruption = 0; interruption < 4; ++interruption) {
        if (interruption % 2 == 0) {
            chooseFailure();
        } else {
            chosenTable = nullptr;
            pageRequests = 0;
            stopAt = std::uniform_int_distribution<int>(1, 10)(random);
        }
        messages.clear();
        interrupted = false;
        await(SyncService::instance().syncAndGetAll());
        // A later interruption may come after the pull has already ended.
        if (interrupted) {
            ++interruptions;
            EXPECT_FALSE(messages.isEmpty()) << "interruption " << interruption << " was reported";
        }
        stopAt = 0;
        if (stopped)
            server.start();
        stopped = false;
    }
    ASSERT_GE(interruptions, 1);
    chosenTable = nullptr;
    messages.clear();
    await(SyncService::instance().syncAndGetAll());
    EXPECT_TRUE(messages.isEmpty()) << messages.first().first().toString().toStdString();

    for (const SeededTable& table : seeded) {
        const QString name = QLatin1String(table.name);
        const auto counts = device.run([name](sql::Connection& c) {
            const QVariantList binds{name};
            return std::tuple(
                c.queryValue(QStringLiteral("SELECT COUNT(*) FROM main.%1").arg(name)).toInt(),
                c.queryValue(QStringLiteral("SELECT COUNT(*) FROM stored WHERE tbl = ? AND how = 'INSERT'"), binds)
                    .toInt(),
                c.queryValue(QStringLiteral("SELECT COUNT(*) FROM stored WHERE tbl = ? AND how = 'UPDATE'"), binds)
                    .toInt());
        });
        EXPECT_EQ(std::get<0>(counts), table.records) << name.toStdString() << ": every record is stored";
        EXPECT_EQ(std::get<1>(counts), table.records) << name.toStdString() << ": each once";
        EXPECT_EQ(std::get<2>(counts), 0) << name.toStdString() << ": none stored again";
    }
    PocketBaseService::resetInstance();
}
