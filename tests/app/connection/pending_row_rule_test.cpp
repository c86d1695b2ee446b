#include "app/connection/pocketbase_service.h"
#include "app/connection/server_db_sync.h"
#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "fixtures/await.h"
#include "fixtures/company_devices.h"
#include "fixtures/device_store.h"
#include "fixtures/eventually.h"
#include "app/database/models/server_record.h"
#include "platform/pocketbase/realtime_service.h"
#include "platform/pocketbase/record_service.h"

#include <gtest/gtest.h>

namespace {

const QString clientId = QStringLiteral("client000000001");

// The user edits the client's city on this device: the row waits for upload.
void editHere(const QString& city)
{
    onDevice([&](sql::Connection& c) {
        c.execute(QStringLiteral("UPDATE client_info SET city = ?, action = 2 WHERE id = ?"), {city, clientId});
    });
}

client_info clientHere()
{
    return onDevice(
        [](sql::Connection& c) { return c.selectSingle<client_info>(QStringLiteral("id = ?"), {clientId}); });
}

QString cityOnServer()
{
    const auto records =
        await(PocketBaseService::instance().pb().collection(QStringLiteral("client_info")).getFullList());
    return records.size() == 1 ? records.first().getStringValue(QStringLiteral("city")) : QStringLiteral("(none)");
}

// This device hears the server's events from now on (until the next sign-in).
void listen()
{
    ServerDBSync::instance().startListening();
    auto& realtime = PocketBaseService::instance().pb().realtime();
    ASSERT_TRUE(eventually([&] { return realtime.isConnected() && !SyncService::instance().isSyncing(); }));
}

// The colleague, on a device of their own that stays online beside this one.
struct OnlineColleague {
    explicit OnlineColleague(CompanyDevices& devices) : client(devices.server.baseUrl())
    {
        id = await(client.collection(QStringLiteral("users"))
                       .authWithPassword(QStringLiteral("worker1"), ServerAccounts::password))
                 .record.id;
    }
    void createClient()
    {
        const client_info row{clientId, QStringLiteral("Buyer"), 0, 1, QStringLiteral("Street 1"), {},
                              QStringLiteral("Pune"), {}, {}, {}, {}, {}};
        await(client.collection(QStringLiteral("client_info")).create(ServerRecord::toRecord(row, id)));
    }
    void setCity(const QString& city)
    {
        await(client.collection(QStringLiteral("client_info"))
                  .update(clientId, {{QStringLiteral("city"), city}, {QStringLiteral("user_id"), id}}));
    }

    pb::PocketBaseClient client;
    QString id;
};

class PendingRowRule : public ::testing::Test {
protected:
    void SetUp() override { qputenv("TARN_DB_KEY", "Abcdef123456"); }
};

} // namespace

// Between a row waiting for upload and the server: a copy the server changed since this device
// last saw it replaces the waiting row, which is then not sent; a copy this device has seen (the
// pull's overlap brings it again, also this device's own earlier push) never does, and the
// waiting change is sent.
TEST_F(PendingRowRule, TheServersNewerCopyReplacesAWaitingRowAndASeenCopyNeverDoes)
{
    struct Case {
        const char* name;
        bool colleagueChangesIt; // else only copies this device has seen come back
        bool pushedBeforeTheEdit; // this device pushed an earlier edit of its own first
    };
    for (const Case& k : {Case{"colleague's newer copy", true, false}, Case{"only the overlap's copy", false, false},
                          Case{"this device's own earlier push", false, true},
                          Case{"colleague's copy after this device's push", true, true}}) {
        SCOPED_TRACE(k.name);
        CompanyDevices devices;
        devices.use(0);
        onDevice([](sql::Connection& c) {
            c.insert(client_info{clientId,
                                 QStringLiteral("Buyer"),
                                 0,
                                 1,
                                 QStringLiteral("Street 1"),
                                 {},
                                 QStringLiteral("Pune"),
                                 {},
                                 {},
                                 {},
                                 {},
                                 {}});
        });
        await(SyncService::instance().syncAndGetAll());
        devices.use(1);
        await(SyncService::instance().syncAndGetAll());
        ASSERT_EQ(clientHere().city, QStringLiteral("Pune"));

        devices.use(0);
        if (k.pushedBeforeTheEdit) {
            editHere(QStringLiteral("Nashik"));
            await(SyncService::instance().syncClients());
        }
        editHere(QStringLiteral("Mumbai"));
        if (k.colleagueChangesIt) {
            devices.use(1);
            editHere(QStringLiteral("Delhi"));
            await(SyncService::instance().syncClients());
            devices.use(0);
        }
        // Within the pull's overlap: every record above comes back to this device.
        await(SyncService::instance().syncAndGetAll());

        const QString expected = k.colleagueChangesIt ? QStringLiteral("Delhi") : QStringLiteral("Mumbai");
        const client_info here = clientHere();
        EXPECT_EQ(here.city, expected);
        EXPECT_EQ(here.action, 0);
        EXPECT_EQ(cityOnServer(), expected);
        devices.use(1);
        await(SyncService::instance().syncAndGetAll());
        EXPECT_EQ(clientHere().city, expected);
    }
}

// The same rule for a record that arrives by realtime: a colleague's newer copy replaces the row
// waiting here (an edit, or a deletion not yet pushed), and what realtime stored counts as seen,
// so a later colleague's edit pulled replaces a change made here after it.
TEST_F(PendingRowRule, ARealtimeCopyFollowsTheRuleOfThePullAndIsRecordedAsSeen)
{
    struct Case {
        const char* name;
        const char* waitingHere; // the SQL of this device's change, made after the record arrived
        bool colleagueByRealtime; // else realtime only brings the record, and the pull the edit
    };
    const char* edit = "UPDATE client_info SET city = 'Mumbai', action = 2";
    const char* deletion = "UPDATE client_info SET action = 3";
    for (const Case& k : {Case{"an edit here, colleague's copy by realtime", edit, true},
                          Case{"a deletion here, colleague's copy by realtime", deletion, true},
                          Case{"first heard by realtime, colleague's edit pulled", edit, false}}) {
        SCOPED_TRACE(k.name);
        CompanyDevices devices;
        devices.use(0);
        listen();
        OnlineColleague colleague(devices);
        colleague.createClient();
        ASSERT_TRUE(eventually([] {
            return onDevice([](sql::Connection& c) {
                return c.selectSingleOrNull<client_info>(QStringLiteral("id = ?"), {clientId}).has_value();
            });
        }));
        if (!k.colleagueByRealtime)
            devices.use(0); // signed in afresh: this device hears no more events

        onDevice([&](sql::Connection& c) { c.execute(QString::fromLatin1(k.waitingHere)); });
        colleague.setCity(QStringLiteral("Delhi"));
        if (k.colleagueByRealtime)
            EXPECT_TRUE(eventually([] { return clientHere().action == 0; })) << "the colleague's copy replaces it";
        else
            await(SyncService::instance().syncAndGetAll());
        await(SyncService::instance().syncClients());

        const client_info here = clientHere();
        EXPECT_EQ(here.city, QStringLiteral("Delhi"));
        EXPECT_EQ(here.action, 0);
        EXPECT_EQ(cityOnServer(), QStringLiteral("Delhi"));
    }
}

namespace {

// The shared last document number as this device holds it, and whether it waits for upload.
preference_info docNumberHere()
{
    return onDevice([](sql::Connection& c) {
        return c.selectSingle<preference_info>(QStringLiteral("\"key\" = 'lastDocNumber'"));
    });
}

// The user's own write of the number (none: cleared), waiting for upload.
void setDocNumberHere(const std::optional<QString>& value)
{
    onDevice([&](sql::Connection& c) {
        c.execute(QStringLiteral("INSERT INTO preference_info (\"key\", value, action) VALUES ('lastDocNumber', ?, 1) "
                                 "ON CONFLICT (\"key\") DO UPDATE SET value = excluded.value, action = 1"),
                  {value ? QVariant(*value) : QVariant()});
    });
}

} // namespace

// A shared preference follows the rule of the rows: a colleague's newer value, a clear among them,
// replaces the one here, waiting or not; this device's own value coming back never does; and the
// last number issued never goes below one a device issued.
TEST_F(PendingRowRule, ASharedPreferenceTakesTheColleaguesNewerValueAndAClear)
{
    struct Case {
        const char* name;
        std::optional<QString> waitingHere; // none: nothing waits here
        bool colleagueWrites;
        std::optional<QString> colleagues;
        std::optional<QString> expected;
    };
    const QString five = QStringLiteral("DC-5");
    for (const Case& k : {Case{"cleared on the colleague's device", std::nullopt, true, std::nullopt, std::nullopt},
                          Case{"colleague's newer value over one waiting here", QStringLiteral("DC-6"), true,
                               QStringLiteral("DC-9"), QStringLiteral("DC-9")},
                          Case{"only this device's own value comes back", QStringLiteral("DC-6"), false, std::nullopt,
                               QStringLiteral("DC-6")},
                          Case{"a lower number of the colleague's after one issued here", QStringLiteral("DC-7"), true,
                               QStringLiteral("DC-6"), QStringLiteral("DC-7")}}) {
        SCOPED_TRACE(k.name);
        CompanyDevices devices;
        devices.use(0);
        setDocNumberHere(five);
        await(SyncService::instance().syncAndGetAll());
        devices.use(1);
        await(SyncService::instance().syncAndGetAll());
        ASSERT_EQ(docNumberHere().value, five);

        devices.use(0);
        if (k.waitingHere)
            setDocNumberHere(k.waitingHere);
        if (k.colleagueWrites) {
            devices.use(1);
            setDocNumberHere(k.colleagues);
            await(SyncService::instance().syncAndGetAll());
            devices.use(0);
        }
        await(SyncService::instance().syncAndGetAll());
        EXPECT_EQ(docNumberHere().value, k.expected);
        EXPECT_EQ(docNumberHere().action, 0);
        devices.use(1);
        await(SyncService::instance().syncAndGetAll());
        EXPECT_EQ(docNumberHere().value, k.expected) << "the other device";
    }
}
