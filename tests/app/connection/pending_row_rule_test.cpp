#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "fixtures/await.h"
#include "fixtures/company_devices.h"
#include "platform/pocketbase/record_service.h"

#include <gtest/gtest.h>

namespace {

const QString clientId = QStringLiteral("client000000001");

template <class F>
auto onDevice(F work)
{
    return await(InventoryAppDatabase::instance().run(std::move(work)));
}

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
