#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/database/models/preference_db.h"
#include "app/modules/inventory/controllers/add_doc_controller.h"
#include "app/modules/inventory/controllers/inventory_states_controller.h"
#include "app/modules/settings/controllers/stage_manager_controller.h"
#include "app/widgets/nav_drawer_controller.h"
#include "fixtures/await.h"
#include "fixtures/company_devices.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/eventually.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/recording_prompts.h"
#include "fixtures/server_accounts.h"
#include "platform/state/registry.h"

#include <QSignalSpy>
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
        ASSERT_EQ(await(manager.save()), std::nullopt);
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
        ASSERT_EQ(await(manager.save()), std::nullopt);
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

TEST_F(DepartmentSyncTest, ADepartmentsValueOfAnotherShapeOnTheServerIsSkippedAndEveryScreenKeepsTheStoredOne)
{
    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    EncryptedStore device;
    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    const QString good = QStringLiteral(R"([{"stage":3,"name":"Shop floor"},{"stage":10,"name":"Out"}])");
    await(PreferenceDB::instance().putString(Preferences::saleStages, good));
    await(PreferenceDB::instance().putString(Preferences::purchaseStages,
                                             QStringLiteral(R"([{"stage":15,"name":"Stock"}])")));
    await(SyncService::instance().syncAndGetAll());
    ASSERT_TRUE(await(PreferenceDB::instance().getUnsyncedPreferences()).isEmpty());
    const QString recordId = device.run([](sql::Connection& c) {
        return c.select<preference_info>(QStringLiteral("key = 'saleStages'")).value(0).id.value_or(QString());
    });
    ASSERT_FALSE(recordId.isEmpty());
    auto drawer = rx::Registry::instance().put(std::make_shared<NavDrawerController>());
    RecordingPrompts prompts;

    // Written past the application, as any user of the company could through the API.
    const QStringList shapes{
        QStringLiteral(R"({"stage":3,"name":"Shop floor"})"),
        QStringLiteral("not json"),
        QStringLiteral(R"([{"stage":"3","name":"Shop floor"}])"),
        QStringLiteral(R"([{"stage":99,"name":"Shop floor"}])"),
        QStringLiteral(R"([{"stage":3,"name":"Shop floor"},{"stage":3,"name":"Again"}])"),
        QStringLiteral(R"([{"stage":3,"name":"Shop floor"},{"stage":15,"name":"Stock"}])"),
    };
    for (const QString& shape : shapes) {
        SCOPED_TRACE(shape.toStdString());
        server.admin("PATCH", QStringLiteral("/api/collections/preference_info/records/") + recordId,
                     QJsonObject{{QStringLiteral("value"), shape}});
        QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
        await(SyncService::instance().syncAndGetAll());
        EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::saleStages)), good);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first().first().toString(),
                  QStringLiteral("1 records from the server could not be stored and were skipped."));

        prompts.messages.clear();
        EXPECT_TRUE(eventually([&] {
            for (const DrawerItem& item : drawer->saleStageItems.values())
                if (item.title == QStringLiteral("Shop floor"))
                    return true;
            return false;
        }));
        auto form = std::make_shared<AddDocController>(GenerateDocMode::bulk, DocTypes::internal);
        form->startInventoryPush = [] {};
        await(form->load());
        int closed = 0;
        auto moves = std::make_shared<InventoryStatesController>(
            StageMoveArgs{StageType::sales, Stages::saleDispatch, {Stages::saleFG}, {}, std::nullopt});
        moves->closeScreen = [&closed] { ++closed; };
        moves->startInventoryPush = [] {};
        (void)moves->start();
        EXPECT_TRUE(eventually([&] { return moves->targetName() == QStringLiteral("Out"); }));
        EXPECT_EQ(closed, 0);
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('|').toStdString();

        StageManagerController manager;
        await(manager.load());
        EXPECT_EQ(manager.unreadable, std::nullopt);
        EXPECT_EQ(manager.saleList.size(), 2);
        EXPECT_EQ(await(manager.save()), std::nullopt);
        // The saved list goes up at once; the next bad value is written after it.
        EXPECT_TRUE(eventually([] { return await(PreferenceDB::instance().getUnsyncedPreferences()).isEmpty(); }));
    }

    // A value of the stored form still comes through.
    const QString renamed = QStringLiteral(R"([{"stage":3,"name":"Moulding"},{"stage":10,"name":"Out"}])");
    server.admin("PATCH", QStringLiteral("/api/collections/preference_info/records/") + recordId,
                 QJsonObject{{QStringLiteral("value"), renamed}});
    await(SyncService::instance().syncAndGetAll());
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::saleStages)), renamed);
}
