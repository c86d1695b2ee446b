#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/database/models/preference_db.h"
#include "app/modules/settings/controllers/stage_manager_controller.h"
#include "app/widgets/nav_drawer_controller.h"
#include "fixtures/await.h"
#include "fixtures/company_devices.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/eventually.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"
#include "platform/state/registry.h"

#include <gtest/gtest.h>

namespace {

class DepartmentSyncTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("TARN_DB_KEY", "Abcdef123456"); }
    void TearDown() override
    {
        rx::Registry::instance().reset();
        PocketBaseService::resetInstance();
    }
};

} // namespace

TEST_F(DepartmentSyncTest, DepartmentsSavedOnOneDeviceReachTheDrawerOfAnotherDeviceOfTheCompany)
{
    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    const QString saved = QStringLiteral(R"([{"stage":3,"name":"Shop floor"}])");
    {
        EncryptedStore device;
        ServerAccounts::signIn(server, QStringLiteral("owner1"));
        StageManagerController manager;
        await(manager.load());
        ASSERT_EQ(manager.chooseStage(Stages::saleProduction), std::nullopt);
        manager.stageName.text.set(QStringLiteral("Shop floor"));
        ASSERT_EQ(manager.addDepartment(), std::nullopt);
        ASSERT_TRUE(await(manager.save()));
        await(SyncService::instance().syncAndGetAll());
        EXPECT_TRUE(await(PreferenceDB::instance().getUnsyncedPreferences()).isEmpty());
    }
    // The owner's second computer: its own store, the same account.
    EncryptedStore other;
    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    auto drawer = rx::Registry::instance().put(std::make_shared<NavDrawerController>());
    await(SyncService::instance().syncAndGetAll());
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::saleStages)), saved);
    EXPECT_TRUE(eventually([&] {
        for (const DrawerItem& item : drawer->saleStageItems.values())
            if (item.title == QStringLiteral("Shop floor"))
                return true;
        return false;
    }));
}

// Two computers of the owner edit the departments before either has pulled the other's save:
// the second save merges with what the server holds, so both departments stay.
TEST_F(DepartmentSyncTest, ASaveMergesWithTheDepartmentsTheServerHolds)
{
    CompanyDevices devices({QStringLiteral("owner1"), QStringLiteral("owner1")});
    const auto addSaleDepartment = [](Stages stage, const QString& name) {
        StageManagerController manager;
        await(manager.load());
        ASSERT_EQ(manager.chooseStage(stage), std::nullopt);
        manager.stageName.text.set(name);
        ASSERT_EQ(manager.addDepartment(), std::nullopt);
        ASSERT_TRUE(await(manager.save()));
    };
    devices.use(0);
    addSaleDepartment(Stages::saleProduction, QStringLiteral("Shop floor"));
    EXPECT_TRUE(eventually([] { return await(PreferenceDB::instance().getUnsyncedPreferences()).isEmpty(); }));

    devices.use(1);
    addSaleDepartment(Stages::saleFG, QStringLiteral("Packing"));
    // This computer's edit first, the other's addition after it.
    const QString both = QStringLiteral(R"([{"stage":4,"name":"Packing"},{"stage":3,"name":"Shop floor"}])");
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::saleStages)), both);
    await(SyncService::instance().syncAndGetAll());
    EXPECT_TRUE(eventually([] { return await(PreferenceDB::instance().getUnsyncedPreferences()).isEmpty(); }));

    devices.use(0);
    await(SyncService::instance().syncAndGetAll());
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::saleStages)), both);
}
