#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/domain/unit_of_measures.h"
#include "fixtures/await.h"
#include "fixtures/company_devices.h"
#include "fixtures/device_store.h"
#include "fixtures/screen_moves.h"
#include "fixtures/told.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

// A production document stays after all, because a colleague's work uses it: its productions
// stand, so the material they took stays taken. The give-back its deletion wrote on the material
// is taken back, on every station the document stays on, and a production deleted for good
// keeps the give-back of what it took.
namespace {

const QString tray = QStringLiteral("product00000001");
const QString steel = QStringLiteral("product00000002");
const QString documentId = QStringLiteral("document0000001");
const inventory_info trays{QStringLiteral("batch0000000001"), QStringLiteral("T-1"), 0, tray, documentId};
const inventory_info steelBatch{QStringLiteral("steelbatch00001"), QStringLiteral("M-1"), 0, steel,
                                QStringLiteral("receipt00000001")};
const QDateTime day = QDateTime(QDate(2024, 5, 2), QTime(12, 0), QTimeZone::utc());

// The owner's station holds Tray and Steel, production document DC-1 with batch T-1 of three
// trays in staging, and receipt DC-2 of 10 kg of Steel, batch M-1; every station syncs it.
void seed(CompanyDevices& devices)
{
    const QDateTime made = day.addDays(-1);
    devices.use(0);
    onDevice([&](sql::Connection& c) {
        c.insert(product_info{tray, QStringLiteral("Tray"), QStringLiteral("S_001"), std::nullopt, true,
                              enumIndex(ProductType::sales), 10, enumIndex(UnitCategory::individualUnits), 1, made,
                              std::nullopt, std::nullopt});
        c.insert(product_info{steel, QStringLiteral("Steel"), QStringLiteral("P_001"), std::nullopt, true,
                              enumIndex(ProductType::purchase), 1, enumIndex(UnitCategory::weight), 1, made,
                              std::nullopt, std::nullopt});
        c.insert(inventory_doc_info{documentId, made, enumIndex(DocTypes::internal), QStringLiteral("DC-1"),
                                    std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, std::nullopt});
        c.insert(inventory_doc_info{steelBatch.inventoryDocId, made, enumIndex(DocTypes::inward),
                                    QStringLiteral("DC-2"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1,
                                    std::nullopt});
        for (inventory_info batch : {trays, steelBatch}) {
            batch.action = enumIndex(ActionTypes::create);
            c.insert(batch);
        }
        c.insert(inventory_status_info{QStringLiteral("trayrow00000001"), QStringLiteral("[1,1,1]"), 0,
                                       QStringLiteral("[1.0,1.0,1.0]"), 0.0, QStringLiteral("Created"), made, 1, trays.id,
                                       QStringLiteral("trayrow00000001")});
        c.insert(inventory_status_info{QStringLiteral("steelrow0000001"), QStringLiteral("[15]"), 2,
                                       QStringLiteral("[10.0]"), 0.0, QStringLiteral("Created"), made, 1,
                                       steelBatch.id, QStringLiteral("steelrow0000001")});
    });
    syncHere();
    devices.use(1);
    syncHere();
}

// Tray `piece` goes into production, taking `kg` of M-1.
void produce(int piece, const QDateTime& when, double kg = 4)
{
    ASSERT_FALSE(ScreenMoves::move(trays, piece, Stages::saleStaging, Stages::saleProduction, when,
                                   ScreenMoves::materialFor(kg, QStringLiteral("Steel"), steelBatch, day))
                     .isEmpty());
}

// What a station holds of M-1: its newest stages, measures and `used`, its stock, and how many
// give-backs stand on it.
QString steelHere()
{
    const auto latest = await(InventoryStatusDB().getLatestInventoryStatusByInventoryId(steelBatch.id));
    const double stock =
        await(InventoryDB::instance().getProductStats(steel)).stats.value(Stages::purchaseStock).count;
    const int giveBacks = onDevice([](sql::Connection& c) {
        return c
            .queryValue(QStringLiteral("SELECT count(*) FROM inventory_status_info WHERE inventory_id = ? AND "
                                       "note = 'Reverse BoM' AND action < 3"),
                        {steelBatch.id})
            .toInt();
    });
    return QStringLiteral("%1 %2 %3, %4 kg in stock, %5 given back")
        .arg(latest ? latest->statesMap : QStringLiteral("none"), latest ? latest->unitValue : QString())
        .arg(latest ? latest->used : -1.0)
        .arg(stock)
        .arg(giveBacks);
}

bool documentLiveHere()
{
    return onDevice([](sql::Connection& c) {
        return c.queryValue(QStringLiteral("SELECT action < 3 FROM inventory_doc_info WHERE id = ?"), {documentId})
            .toBool();
    });
}

// The station `other` and one that syncs from nothing, each after a sync, hold the document as
// `live` says and `material` of M-1.
void expectOthersHold(CompanyDevices& devices, int other, bool live, const QString& material)
{
    for (int d : {other, devices.addDevice(QStringLiteral("worker1"))}) {
        devices.use(d);
        syncHere();
        EXPECT_EQ(documentLiveHere(), live) << "station " << d;
        EXPECT_EQ(steelHere(), material) << "station " << d;
    }
}

const QString oneTaken = QStringLiteral("[15] [6.0] 4, 6 kg in stock, 0 given back");
const QString givenBack = QStringLiteral("[15] [10.0] 0, 10 kg in stock, 1 given back");

class KeptProductionSync : public ::testing::Test {
protected:
    void SetUp() override { qputenv("TARN_DB_KEY", "Abcdef123456"); }
};

} // namespace

// Here tray 1 went into production, taking 4 kg of the 10 kg batch M-1, and was synced. Offline,
// the colleague deletes DC-1 and its deletion gives the 4 kg back, while this station moves the
// tray on. This station keeps DC-1 and the production stands, so the 4 kg stay taken: with the
// right to restore stock documents, the give-back is sent deleted with the restore, and every
// station, one syncing from nothing too, holds the document and 6 kg; without it, the give-back
// goes from this station only, also when a pull brings it again.
//
// Withdrawn: offline, the colleague makes a production of its own and deletes DC-1 while this
// station makes another; this station syncs first, so the colleague's deletion is withdrawn
// when its sync brings this station's production. The give-back of the production that stands
// again is taken back; the one of the colleague's own production, gone for good with the
// deletion, stays with the consumption it balances, and no production that stands takes it.
TEST_F(KeptProductionSync, AProductionThatStaysKeepsTheMaterialItTook)
{
    for (const bool mayRestore : {true, false}) {
        SCOPED_TRACE(mayRestore ? "kept and restored" : "kept here only");
        CompanyDevices devices;
        if (!mayRestore) {
            devices.use(1);
            QJsonObject rights = ServerAccounts::everyRight;
            rights.insert(QStringLiteral("inventory"), 7); // create, read and update
            devices.server.admin("PATCH",
                                 QStringLiteral("/api/collections/users/records/")
                                     + PocketBaseService::instance().pb().authStore().model()->id,
                                 {{QStringLiteral("access"), rights}});
        }
        seed(devices);
        produce(1, day);
        syncHere();
        devices.use(0);
        syncHere();
        ASSERT_EQ(steelHere(), QStringLiteral("[15] [6.0] 4, 6 kg in stock, 0 given back"));

        await(InventoryDB::instance().markDeleteDocumentTransaction(documentId));
        ASSERT_EQ(steelHere(), givenBack);
        syncHere();
        devices.use(1);
        ASSERT_FALSE(ScreenMoves::move(trays, 1, Stages::saleProduction, Stages::saleFG, day.addSecs(60)).isEmpty());
        QSignalSpy spy(&SyncService::instance(), &SyncService::userMessage);
        syncHere();
        EXPECT_TRUE(documentLiveHere());
        EXPECT_EQ(told(spy).filter(QStringLiteral("DC-1")).size(), 1) << told(spy).join(u"\n").toStdString();
        EXPECT_EQ(steelHere(), oneTaken);
        EXPECT_TRUE(await(SyncService::instance().isAllItemSynced())) << "nothing left to send";

        if (mayRestore) {
            devices.use(0);
            syncHere();
            EXPECT_TRUE(documentLiveHere()) << "restored on the colleague's station";
            EXPECT_EQ(steelHere(), oneTaken);
            devices.use(devices.addDevice(QStringLiteral("worker1")));
            syncHere();
            EXPECT_TRUE(documentLiveHere()) << "on a station that syncs from nothing";
            EXPECT_EQ(steelHere(), oneTaken);
            continue;
        }
        // The give-back changes on the server (its note is written again) and the next pull
        // brings it.
        const QString giveBack = onDevice([](sql::Connection& c) {
            return c.queryValue(QStringLiteral("SELECT give_back FROM taken_give_backs")).toString();
        });
        ASSERT_FALSE(giveBack.isEmpty());
        devices.server.admin("PATCH", QStringLiteral("/api/collections/inventory_status_info/records/") + giveBack,
                             {{QStringLiteral("note"), QStringLiteral("Reverse BoM")}});
        syncHere();
        EXPECT_EQ(steelHere(), oneTaken) << "taken again";
        EXPECT_TRUE(await(SyncService::instance().isAllItemSynced())) << "nothing to send";
        devices.use(0);
        syncHere();
        EXPECT_FALSE(documentLiveHere()) << "still deleted on the server";
        EXPECT_EQ(steelHere(), givenBack);
    }

    SCOPED_TRACE("withdrawn");
    CompanyDevices devices;
    seed(devices);
    produce(1, day, 3);
    syncHere();
    devices.use(0);
    syncHere();
    produce(2, day.addSecs(60), 3);
    await(InventoryDB::instance().markDeleteDocumentTransaction(documentId));
    ASSERT_EQ(steelHere(), QStringLiteral("[15] [10.0] 0, 10 kg in stock, 2 given back"));
    devices.use(1);
    produce(3, day.addSecs(120), 3);
    syncHere();

    devices.use(0);
    QSignalSpy spy(&SyncService::instance(), &SyncService::userMessage);
    syncHere();
    EXPECT_EQ(told(spy).filter(QStringLiteral("DC-1")),
              QStringList{QStringLiteral("The document \"DC-1\" was not deleted: work from another device uses it.")});
    const QString threeTaken = QStringLiteral("[15] [4.0] 6, 4 kg in stock, 1 given back");
    EXPECT_EQ(steelHere(), threeTaken) << "tray 2's 3 kg given back, trays 1 and 3 keep theirs";
    EXPECT_TRUE(await(SyncService::instance().isAllItemSynced())) << "nothing left to send";
    expectOthersHold(devices, 1, true, threeTaken);
}

// Offline, the colleague's production of tray 2 (a minute earlier) and this station's of tray 1
// each draw 6 kg from the 10 kg of M-1: in the one order tray 2 takes 6 kg and tray 1 the 4 kg
// left. The colleague, knowing both, deletes DC-1, whose deletion gives back what each took (6
// and 4 kg), while this station moves tray 1 on. This station keeps DC-1, so both productions
// stand and both give-backs are taken back, tray 1's matched by what it took, not by the 6 kg it
// asked for: every station, one syncing from nothing too, holds M-1 used up.
TEST_F(KeptProductionSync, AProductionLeftShortKeepsWhatItTook)
{
    CompanyDevices devices;
    seed(devices);
    produce(1, day, 6);
    devices.use(0);
    produce(2, day.addSecs(-60), 6);
    syncHere();
    devices.use(1);
    syncHere();
    devices.use(0);
    syncHere();
    const QString usedUp = QStringLiteral("[17] [0.0] 10, 0 kg in stock, 0 given back");
    ASSERT_EQ(steelHere(), usedUp);

    await(InventoryDB::instance().markDeleteDocumentTransaction(documentId));
    ASSERT_EQ(steelHere(), QStringLiteral("[15] [10.0] 0, 10 kg in stock, 2 given back"));
    syncHere();
    devices.use(1);
    ASSERT_FALSE(ScreenMoves::move(trays, 1, Stages::saleProduction, Stages::saleFG, day.addSecs(60)).isEmpty());
    syncHere();
    EXPECT_TRUE(documentLiveHere());
    EXPECT_EQ(steelHere(), usedUp);
    EXPECT_TRUE(await(SyncService::instance().isAllItemSynced())) << "nothing left to send";
    expectOthersHold(devices, 0, true, usedUp);
}

// Both stations know tray 1's production (3 kg of M-1), and each deletes DC-1 offline, each
// deletion giving those 3 kg back; this station also made tray 2's production (3 kg) before its
// deletion, never sent. The colleague's deletion is sent first. When this station's sync brings
// it, its own give-back of tray 1 does not go: every station, one syncing from nothing too, holds
// tray 1's 3 kg given back once (and tray 2's, which only this station knew, once).
TEST_F(KeptProductionSync, AConsumptionIsGivenBackOnceWhenTwoStationsDeleteItsDocument)
{
    for (const bool ownProduction : {false, true}) {
        SCOPED_TRACE(ownProduction ? "with a production of its own" : "alone");
        CompanyDevices devices;
        seed(devices);
        produce(1, day, 3);
        syncHere();
        devices.use(0);
        syncHere();
        await(InventoryDB::instance().markDeleteDocumentTransaction(documentId));
        syncHere();
        devices.use(1);
        if (ownProduction)
            produce(2, day.addSecs(60), 3);
        await(InventoryDB::instance().markDeleteDocumentTransaction(documentId));
        const QString once = QStringLiteral("[15] [10.0] 0, 10 kg in stock, %1 given back").arg(ownProduction ? 2 : 1);
        ASSERT_EQ(steelHere(), once);
        syncHere();
        EXPECT_FALSE(documentLiveHere());
        EXPECT_EQ(steelHere(), once);
        EXPECT_TRUE(await(SyncService::instance().isAllItemSynced())) << "nothing left to send";
        expectOthersHold(devices, 0, false, once);
    }
}
