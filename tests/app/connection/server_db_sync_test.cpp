/*
 * Checks the live event stream: what another client writes on a real PocketBase server reaches the
 * device's store without the test asking for a sync. Each test signs a device in, starts
 * ServerDBSync, waits until the stream is connected and no sync is running, then writes through a
 * second client and polls the store until the change shows. The session and its stream are shared
 * by the whole process, so each test ends by resetting PocketBaseService.
 */
#include "app/connection/pocketbase_service.h"
#include "app/connection/server_db_sync.h"
#include "app/connection/sync_service.h"
#include "fixtures/await.h"
#include "fixtures/eventually.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/recording_listener.h"
#include "fixtures/server_accounts.h"
#include "platform/pocketbase/realtime_service.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Counts how often the listener heard of the row. A second handler would store the same row again,
// which the table cannot show but this count does.
int upserts(const QList<Heard>& log, const QString& id)
{
    return int(std::count_if(log.begin(), log.end(),
                             [&](const Heard& h) { return h.id == id && h.event == ListenerEvents::upsert; }));
}

} // namespace

TEST(ServerDBSyncTest, AnotherClientsCategoryArrivesOnceIsRemovedWhenDeletedAndEventsGoOnAfterARestart)
{
    qputenv("TARN_DB_KEY", "Abcdef123456");
    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    const QString colleague =
        ServerAccounts::createUser(server, QStringLiteral("worker1"), company, 4, ServerAccounts::everyRight);
    EncryptedStore device;
    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    // Declared before the listener, which writes into it and so must not outlive it.
    QList<Heard> log;
    RecordingListener listener(QStringLiteral("categories"), {ListenerTables::category_info}, log);
    listener.registerWith(device.db());

    // A second start (a sign-out and sign-in in the same process) adds no second handler.
    ServerDBSync::instance().startListening();
    ServerDBSync::instance().startListening();
    auto& realtime = PocketBaseService::instance().pb().realtime();
    // Waits for the sync as well as the stream. A sync still running could bring the category
    // itself, and the checks below would no longer speak for the event alone.
    ASSERT_TRUE(eventually([&] { return realtime.isConnected() && !SyncService::instance().isSyncing(); }));

    // The colleague gets a client of their own. Signing in on the shared one would replace the
    // device's session.
    pb::PocketBaseClient other(server.baseUrl());
    await(other.collection(QStringLiteral("users"))
              .authWithPassword(QStringLiteral("worker1"), ServerAccounts::password));
    const QString id = QStringLiteral("c00000000000001");
    const QJsonObject body{{QStringLiteral("id"), id},
                           {QStringLiteral("name"), QStringLiteral("Steel")},
                           {QStringLiteral("user_id"), colleague},
                           {QStringLiteral("product_type"), 1}};
    await(other.collection(QStringLiteral("product_category_info")).create(body));
    // Reads the store anew on each call and is empty until the row is there, which makes it fit
    // for polling.
    const auto stored = [&] {
        return device.run(
            [id](sql::Connection& c) { return c.selectSingleOrNull<category_info>(QStringLiteral("id = ?"), {id}); });
    };
    // Has to be an assertion, because the next line reads the value without checking.
    ASSERT_TRUE(eventually([&] { return stored().has_value(); }));
    EXPECT_EQ(*stored(), (category_info{id, QStringLiteral("Steel"), 1, 0}));
    // Pending work is let through before counting, so that a second handler's late write would be
    // counted too.
    device.settle();
    EXPECT_EQ(upserts(log, id), 1) << "one handler per collection";

    // A deletion is an update that sets isdeleted; the record itself stays on the server. The
    // device has to answer it by dropping its row.
    const QJsonObject gone{{QStringLiteral("isdeleted"), true}};
    await(other.collection(QStringLiteral("product_category_info")).update(id, gone));
    EXPECT_TRUE(eventually([&] { return !stored().has_value(); }));

    // The stream comes back after a restart of the server, and a later event still arrives.
    server.stop();
    server.start();
    ASSERT_TRUE(eventually([&] { return realtime.isConnected(); }));
    await(other.collection(QStringLiteral("users"))
              .authWithPassword(QStringLiteral("worker1"), ServerAccounts::password));
    // A new id, so that the row found below cannot be a leftover from before the restart.
    const QString later = QStringLiteral("c00000000000002");
    const QJsonObject second{{QStringLiteral("id"), later},
                             {QStringLiteral("name"), QStringLiteral("Copper")},
                             {QStringLiteral("user_id"), colleague},
                             {QStringLiteral("product_type"), 0}};
    await(other.collection(QStringLiteral("product_category_info")).create(second));
    EXPECT_TRUE(eventually([&] {
        return device
            .run([later](sql::Connection& c) {
                return c.selectSingleOrNull<category_info>(QStringLiteral("id = ?"), {later});
            })
            .has_value();
    }));
    // Drops the shared client while the server and the store still exist. Left in place, it would
    // carry a session with a stopped server into the next test.
    PocketBaseService::resetInstance();
}

TEST(ServerDBSyncTest, AfterARemovedUserIsSignedOutTheNextUserOfTheDeviceGetsTheirOwnEventsAtOnce)
{
    qputenv("TARN_DB_KEY", "Abcdef123456");
    PocketBaseServer server;
    const QString first = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    const QString second = ServerAccounts::createCompany(server, QStringLiteral("Other"));
    // The id is kept because the admin call below marks this user as deleted by it.
    const QString removed = ServerAccounts::createUser(server, QStringLiteral("owner1"), first, 0);
    const QString firstColleague =
        ServerAccounts::createUser(server, QStringLiteral("worker1"), first, 4, ServerAccounts::everyRight);
    ServerAccounts::createUser(server, QStringLiteral("owner2"), second, 0);
    const QString secondColleague =
        ServerAccounts::createUser(server, QStringLiteral("worker2"), second, 4, ServerAccounts::everyRight);
    EncryptedStore device;
    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    // Both users are served by this one client, and the references are used to the end, so the
    // instance must not be reset in between.
    auto& client = PocketBaseService::instance().pb();
    auto& realtime = client.realtime();
    ServerDBSync::instance().startListening();
    ASSERT_TRUE(eventually([&] { return realtime.isConnected() && !SyncService::instance().isSyncing(); }));

    // The first user is removed on the server; their own record's event signs them out.
    server.admin("PATCH", QStringLiteral("/api/collections/users/records/") + removed,
                 {{QStringLiteral("isdeleted"), true}});
    // The test makes no call to sign out. An empty token therefore shows that the event did it.
    ASSERT_TRUE(eventually([&] { return client.authStore().token().isEmpty(); }));

    // The next user signs in on the same device, in the same process.
    QSignalSpy renewed(&realtime, &pb::RealtimeService::connected);
    await(client.collection(QStringLiteral("users"))
              .authWithPassword(QStringLiteral("owner2"), ServerAccounts::password));
    ServerDBSync::instance().startListening();
    eventually([&] { return !renewed.isEmpty() && !SyncService::instance().isSyncing(); });

    // Signs in as the given colleague on a client of its own, so the device's session stays with
    // owner2. The category is named after its author.
    const auto createCategory = [&](const QString& colleague, const QString& username, const QString& id) {
        pb::PocketBaseClient other(server.baseUrl());
        await(other.collection(QStringLiteral("users")).authWithPassword(username, ServerAccounts::password));
        const QJsonObject body{{QStringLiteral("id"), id},
                               {QStringLiteral("name"), username},
                               {QStringLiteral("user_id"), colleague},
                               {QStringLiteral("product_type"), 1}};
        await(other.collection(QStringLiteral("product_category_info")).create(body));
    };
    const auto stored = [&](const QString& id) {
        return device
            .run([id](sql::Connection& c) {
                return c.selectSingleOrNull<category_info>(QStringLiteral("id = ?"), {id});
            })
            .has_value();
    };
    const QString theirs = QStringLiteral("c00000000000001");
    const QString ours = QStringLiteral("c00000000000002");
    // The order gives the last check its meaning: theirs is written first, so once ours has
    // arrived, an event for theirs had its chance to arrive before it. Swapped, the absence of
    // theirs could simply mean it was late.
    createCategory(firstColleague, QStringLiteral("worker1"), theirs);
    createCategory(secondColleague, QStringLiteral("worker2"), ours);
    EXPECT_TRUE(eventually([&] { return stored(ours); })) << "the new user's company's event arrives";
    EXPECT_FALSE(stored(theirs)) << "the removed user's company's events no longer do";
    PocketBaseService::resetInstance();
}
