/*
 * Checks how a company's department lists travel between devices through the server, and what
 * becomes of lists that clash or cannot be read. Edits go through StageManagerController into
 * PreferenceDB, and SyncService exchanges them with the server's preference_info records. The
 * tests then read the stored JSON, the count of preferences still waiting and the screens built
 * from the list. Several devices are played in one process by switching stores, so each step acts
 * on the device in use at that moment.
 */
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

#include <QCoroTimer>
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Holds no server or store, because the tests need different numbers of devices and build their
// own. It only sets the key and clears the process-wide registry and service afterwards.
class DepartmentSyncTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("TARN_DB_KEY", "Abcdef123456"); }
    void TearDown() override
    {
        rx::Registry::instance().reset();
        PocketBaseService::resetInstance();
    }
};

// An owner's device whose sale departments (and purchase ones, when given) are stored and on
// the server.
struct SyncedDepartments {
    // Stores the lists, pushes them and checks that nothing is left waiting, so a test starts with
    // device and server in agreement. Sign-in comes before the sync, which runs as that user.
    SyncedDepartments(const QString& sale, const std::optional<QString>& purchase = std::nullopt)
    {
        ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
        ServerAccounts::signIn(server, QStringLiteral("owner1"));
        await(PreferenceDB::instance().putString(Preferences::saleStages, sale));
        if (purchase)
            await(PreferenceDB::instance().putString(Preferences::purchaseStages, *purchase));
        await(SyncService::instance().syncAndGetAll());
        EXPECT_TRUE(await(PreferenceDB::instance().getUnsyncedPreferences()).isEmpty());
        // The record's id is read from the device's own table, since the tests need it to
        // overwrite the value on the server. If there is no such row or it has no id, the result
        // is an empty string and not a failure, so a caller should check it.
        saleRecordId = device.run([](sql::Connection& c) {
            return c.select<preference_info>(QStringLiteral("key = 'saleStages'")).value(0).id.value_or(QString());
        });
    }

    // The order of these members matters: the company is created on the server in its initialiser,
    // and the store must exist before the constructor's body writes preferences to it.
    PocketBaseServer server;
    QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    EncryptedStore device;
    QString saleRecordId;
};

} // namespace

TEST_F(DepartmentSyncTest, DepartmentsSavedOnOneDeviceReachTheDrawerOfAnotherDeviceOfTheCompany)
{
    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    // The exact text the second device must end up with. The department added below under
    // saleProduction is stored as stage 3.
    const QString saved = QStringLiteral(R"([{"stage":3,"name":"Shop floor"}])");
    {
        // The block ends the first device's store before the second one is created, so the list
        // can reach the second device only through the server.
        EncryptedStore device;
        ServerAccounts::signIn(server, QStringLiteral("owner1"));
        StageManagerController manager;
        await(manager.load());
        // These calls return a message when they refuse and nullopt when they succeed. The stage
        // has to be chosen and the name set before addDepartment, and nothing is stored until
        // save.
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
    // Registered before the sync, while this device still has no departments, so the drawer has to
    // pick up the list when it arrives.
    auto drawer = rx::Registry::instance().put(std::make_shared<NavDrawerController>());
    await(SyncService::instance().syncAndGetAll());
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::saleStages)), saved);
    // The drawer's items may follow the stored value a little later, so they are polled while the
    // preference above is read directly.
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
    // A new manager for each edit, loaded from the store of the device in use. An ASSERT in here
    // leaves only the lambda: the test is marked as failed but its next lines still run.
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
    // Waits until the first computer's list is on the server. Otherwise the second save might find
    // nothing there to merge with.
    EXPECT_TRUE(eventually([] { return await(PreferenceDB::instance().getUnsyncedPreferences()).isEmpty(); }));

    // This computer has not synced since the other one saved, so its manager starts without "Shop
    // floor".
    devices.use(1);
    addSaleDepartment(Stages::saleFG, QStringLiteral("Packing"));
    // This computer's edit first, the other's addition after it.
    const QString both = QStringLiteral(R"([{"stage":4,"name":"Packing"},{"stage":3,"name":"Shop floor"}])");
    // Checked before the explicit sync below, which shows that save itself did the merging.
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::saleStages)), both);
    await(SyncService::instance().syncAndGetAll());
    EXPECT_TRUE(eventually([] { return await(PreferenceDB::instance().getUnsyncedPreferences()).isEmpty(); }));

    // The first computer changed nothing more, so it has to take over the merged list exactly,
    // order included.
    devices.use(0);
    await(SyncService::instance().syncAndGetAll());
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::saleStages)), both);
}

// The sale departments stored here as "stage name", by stage: the order two merges give depends
// on which came first, the departments do not.
QStringList saleDepartmentsHere()
{
    // Reads the store of whichever device is in use, so call devices.use first.
    QList<StageEntry> entries =
        InventoryStages::stageEntriesFromJson(await(PreferenceDB::instance().getString(Preferences::saleStages)));
    // Sorting by stage makes two lists with the same departments compare equal, even if one was
    // merged as Packing, Shop floor and the other as Shop floor, Packing.
    std::ranges::sort(entries, {}, [](const StageEntry& entry) { return enumIndex(entry.stage); });
    QStringList departments;
    for (const StageEntry& entry : entries)
        departments << QString::number(enumIndex(entry.stage)) + QLatin1Char(' ') + entry.name;
    return departments;
}

// Two computers of the owner change the departments while the server is out of reach: one
// renames the shop floor, the other renames packing and removes the store. Whichever syncs first,
// both end with both renames and without the store: the second's waiting list is merged with the
// server's newer one against the list both started from, rather than replacing it or giving way.
TEST_F(DepartmentSyncTest, DepartmentsChangedOfflineOnTwoComputersKeepEveryChangeInEitherOrderOfSync)
{
    // The whole scenario runs twice, once with each computer syncing first, each time with a fresh
    // server and fresh stores.
    for (const int first : {0, 1}) {
        SCOPED_TRACE(first == 0 ? "the shop floor's rename syncs first" : "the packing's rename syncs first");
        rx::Registry::instance().reset();
        CompanyDevices devices({QStringLiteral("owner1"), QStringLiteral("owner1")});
        // What the user does in the department manager: a rename is a removal and an addition.
        const auto change = [](QList<std::pair<Stages, QString>> renamed, QList<Stages> removed) {
            StageManagerController manager;
            await(manager.load());
            // A renamed stage must be emptied before it can be filled again, so it joins the
            // stages to remove. The list is a parameter taken by value, so the caller's copy does
            // not change.
            for (const auto& [stage, name] : renamed)
                removed << stage;
            for (Stages stage : removed) {
                // Fetched again for each stage, because a removal shifts the entries behind it and
                // an index from an older copy would hit the wrong one.
                const QList<StageEntry> entries = manager.saleList.values();
                const auto at = std::ranges::find(entries, stage, &StageEntry::stage);
                // A stage without a department is skipped. That lets the first call below use the
                // same lambda on an empty list, where its three renames are plain additions.
                if (at != entries.end())
                    manager.removeAt(int(at - entries.begin()));
            }
            for (const auto& [stage, name] : renamed) {
                ASSERT_EQ(manager.chooseStage(stage), std::nullopt);
                manager.stageName.text.set(name);
                ASSERT_EQ(manager.addDepartment(), std::nullopt);
            }
            ASSERT_EQ(await(manager.save()), std::nullopt);
        };
        devices.use(0);
        // Builds the common starting point. Both computers must hold these three departments
        // before going offline, as the later merge judges each change against this list.
        change({{Stages::saleProduction, QStringLiteral("Shop floor")},
                {Stages::saleFG, QStringLiteral("Packing")},
                {Stages::saleStore1, QStringLiteral("Store")}},
               {});
        await(SyncService::instance().syncAndGetAll());
        devices.use(1);
        await(SyncService::instance().syncAndGetAll());
        ASSERT_EQ(saleDepartmentsHere().size(), 3);

        // Switches to the device first, then stops the server only for the duration of the work,
        // and starts it again so that the syncs below can run.
        const auto offline = [&](int device, const std::function<void()>& work) {
            devices.use(device);
            devices.server.stop();
            work();
            // Its push is refused at once, and the lists wait.
            await([]() -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(300)); }());
            // Proves that the change really is still waiting. Had it got through, the syncs below
            // would have no conflict to settle.
            EXPECT_FALSE(await(PreferenceDB::instance().getUnsyncedPreferences()).isEmpty());
            devices.server.start();
        };
        // One computer renames production. The other renames FG and removes the store, so no stage
        // is touched by both.
        offline(0, [&] { change({{Stages::saleProduction, QStringLiteral("Moulding")}}, {}); });
        offline(1, [&] { change({{Stages::saleFG, QStringLiteral("Dispatch bay")}}, {Stages::saleStore1}); });
        // Three syncs are needed: the first computer pushes its change, the other merges its own
        // and pushes the result, and the first fetches that result. With first = 1 the order is 1,
        // 0, 1.
        for (const int device : {first, 1 - first, first}) {
            devices.use(device);
            await(SyncService::instance().syncAndGetAll());
        }

        // Listed in the order saleDepartmentsHere sorts by. The store is left out, since an
        // untouched copy on one computer must not bring it back.
        const QStringList expected{QString::number(enumIndex(Stages::saleProduction)) + QStringLiteral(" Moulding"),
                                   QString::number(enumIndex(Stages::saleFG)) + QStringLiteral(" Dispatch bay")};
        // Carries device 0's raw text into the second pass, where device 1 is compared with it.
        // Unlike the sorted lists above, this comparison also covers the order of the entries.
        std::optional<QString> held;
        for (const int device : {0, 1}) {
            devices.use(device);
            EXPECT_EQ(saleDepartmentsHere(), expected) << "device " << device;
            EXPECT_TRUE(await(PreferenceDB::instance().getUnsyncedPreferences()).isEmpty()) << "device " << device;
            const std::optional<QString> here = await(PreferenceDB::instance().getString(Preferences::saleStages));
            if (device == 1) {
                EXPECT_EQ(here, held) << "both devices hold one list, in one order";
            }
            held = here;
        }
    }
}

TEST_F(DepartmentSyncTest, ADepartmentsValueOfAnotherShapeOnTheServerIsSkippedAndEveryScreenKeepsTheStoredOne)
{
    // Two departments, since the screens checked below need different ones: the drawer looks for
    // "Shop floor", and the move to dispatch shows "Out" as its target.
    const QString good = QStringLiteral(R"([{"stage":3,"name":"Shop floor"},{"stage":10,"name":"Out"}])");
    SyncedDepartments synced(good, QStringLiteral(R"([{"stage":15,"name":"Stock"}])"));
    PocketBaseServer& server = synced.server;
    const QString recordId = synced.saleRecordId;
    // An empty id would make every PATCH below miss the record, and the test would then say
    // nothing about bad values.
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
        // Created anew for each shape, before the sync, so the single message counted below
        // belongs to this shape.
        QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
        await(SyncService::instance().syncAndGetAll());
        EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::saleStages)), good);
        // Must be an ASSERT, because taking the first element of an empty list is not allowed.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first().first().toString(),
                  QStringLiteral("1 records from the server could not be stored and were skipped."));

        // Drops what was recorded for earlier shapes, so the check further down covers only the
        // screens opened in this pass.
        prompts.messages.clear();
        EXPECT_TRUE(eventually([&] {
            for (const DrawerItem& item : drawer->saleStageItems.values())
                if (item.title == QStringLiteral("Shop floor"))
                    return true;
            return false;
        }));
        // Loading the form makes it read the departments. The push is replaced by an empty
        // function, so the form starts no inventory sync of its own here.
        auto form = std::make_shared<AddDocController>(GenerateDocMode::bulk, DocTypes::internal);
        form->startInventoryPush = [] {};
        await(form->load());
        int closed = 0;
        // A move from FG to dispatch. Its target name comes from the stored list, so "Out" shows
        // that the good list was used.
        auto moves = std::make_shared<InventoryStatesController>(
            StageMoveArgs{StageType::sales, Stages::saleDispatch, {Stages::saleFG}, {}, std::nullopt});
        // Counts the calls instead of closing anything. The count must stay 0, as a screen that
        // gave up on its departments would close itself.
        moves->closeScreen = [&closed] { ++closed; };
        moves->startInventoryPush = [] {};
        (void)moves->start();
        EXPECT_TRUE(eventually([&] { return moves->targetName() == QStringLiteral("Out"); }));
        EXPECT_EQ(closed, 0);
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('|').toStdString();

        StageManagerController manager;
        await(manager.load());
        // The manager sees a readable list with both departments, so its save below sends the good
        // list up and repairs the server's record before the next shape is written.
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

// A department list on the server that cannot be read does not block a save: the list saved
// here replaces it there, and the user is told so.
TEST_F(DepartmentSyncTest, AListOnTheServerThatCannotBeReadIsReplacedByTheOneSaved)
{
    SyncedDepartments synced(QStringLiteral(R"([{"stage":3,"name":"Shop floor"}])"));
    PocketBaseServer& server = synced.server;
    const QString recordId = synced.saleRecordId;
    // Fetches the record on each call, so it can be polled until the pushed list shows up.
    const auto onServer = [&] {
        return server.admin("GET", QStringLiteral("/api/collections/preference_info/records/") + recordId)
            .value(QStringLiteral("value"))
            .toString();
    };

    // The label appears in the trace, so a failure names the kind of damage and not only its text.
    const QList<std::pair<const char*, const char*>> unreadable{
        {"not a list", R"({"stage":3,"name":"Shop floor"})"},
        {"cut short", R"([{"stage":3,"name":"Sho)"},
        {"no objects", "[3,4]"},
        {"a stage as text", R"([{"stage":"3","name":"Shop floor"}])"},
        {"a stage that does not exist", R"([{"stage":99,"name":"Shop floor"}])"},
    };
    int n = 0;
    for (const auto& [label, value] : unreadable) {
        SCOPED_TRACE(label);
        server.admin("PATCH", QStringLiteral("/api/collections/preference_info/records/") + recordId,
                     QJsonObject{{QStringLiteral("value"), QString::fromLatin1(value)}});
        StageManagerController manager;
        await(manager.load());
        const QString name = QStringLiteral("Store %1").arg(++n);
        // Departments saved in earlier passes stay in the list, so each pass needs a free stage.
        // Pass 1 adds "Store 1" at saleLFG, pass 5 adds "Store 5" at saleStore4. A new row above
        // needs a new stage here, or the index runs past the end.
        const Stages added[] = {Stages::saleLFG, Stages::saleStore1, Stages::saleStore2, Stages::saleStore3,
                                Stages::saleStore4};
        ASSERT_EQ(manager.chooseStage(added[n - 1]), std::nullopt);
        manager.stageName.text.set(name);
        ASSERT_EQ(manager.addDepartment(), std::nullopt);
        EXPECT_EQ(await(manager.save()), std::nullopt);
        // The save succeeds and returns no message, so the replacement is reported through this
        // separate field.
        EXPECT_EQ(manager.replacedOnServer,
                  QStringLiteral("The sale departments on the server could not be read and were replaced by the ones "
                                 "saved"));
        const QString saved = await(PreferenceDB::instance().getString(Preferences::saleStages)).value_or(QString());
        EXPECT_TRUE(saved.contains(name)) << saved.toStdString();
        // Compares the full text, so nothing of the unreadable value may remain. It is polled
        // because the push may finish after save returns.
        EXPECT_TRUE(eventually([&] { return onServer() == saved; })) << onServer().toStdString();
    }
}
