#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/connection/server_conversions.h"
#include "dashboard_fixture.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"
#include "platform/pocketbase/record_service.h"

#include <gtest/gtest.h>

using namespace DashboardFixture;

class DashboardSync : public ::testing::Test {
protected:
    void TearDown() override
    {
        rx::Registry::instance().reset();
        PocketBaseService::resetInstance();
    }
    EncryptedStore store;
};

TEST_F(DashboardSync, ASyncThatBringsNewStatusRowsUpdatesTheDashboardWhenItStops)
{
    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    seed(store);
    await(SyncService::instance().syncAndGetAll()); // the fixture's rows go up

    auto controller = startController();
    controller->onProductSelected(frame());
    drain(store);
    ASSERT_EQ(controller->salesTiles.size(), 4);
    EXPECT_EQ(controller->salesTiles.at(0).amount, 3500.0);

    // Another device moves batch B-F1's production pieces to Store 1; the server has the new row.
    const inventory_status_info moved = status("sF1moved", "F1", "[6,6,4]", "[2.5,1.0,0.5]", 3, 0.0, day(6));
    await(PocketBaseService::instance()
              .pb()
              .collection(QStringLiteral("inventory_status_info"))
              .create(InventoryStatusInfoExtended::toPocketbaseObj(moved)));

    // A store notice heard after the run ended may reload the tiles before the end itself is
    // heard, which is as it should be; what must not happen is a reload while the run is busy.
    int reloadsWhileBusy = 0;
    QObject watch;
    controller->salesTiles.listen(&watch, [&reloadsWhileBusy] {
        if (SyncService::instance().isSyncing())
            ++reloadsWhileBusy;
    });
    await(SyncService::instance().syncAndGetAll());
    drain(store); // the end of the run is told in a queued call
    EXPECT_EQ(reloadsWhileBusy, 0) << "the pulled rows were not taken while the run was busy";

    EXPECT_EQ(controller->salesTiles.at(0).amount, 0.0);
    EXPECT_EQ(controller->salesTiles.at(2).amount, 3500.0) << "the tiles reload when the run stops";
    EXPECT_EQ(controller->salesTable().rows.at(0).product.name, QStringLiteral("Frame")) << "so do the tables";
    EXPECT_EQ(controller->salesTable().rows.at(0).saleCells.at(2).stock, 3500.0);
}
