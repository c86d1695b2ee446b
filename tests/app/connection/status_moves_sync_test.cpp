#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/database/models/server_record.h"
#include "app/database/models/status_row_order.h"
#include "app/domain/unit_of_measures.h"
#include "app/utils/document_manager.h"
#include "fixtures/await.h"
#include "fixtures/company_devices.h"
#include "fixtures/device_store.h"

#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString batchId = QStringLiteral("batch0000000001");
const QString trayId = QStringLiteral("product00000001");
// A date picked in the calendar is midnight of its day, so moves of one day share their instant.
const QDateTime pickedDay = QDateTime(QDate(2024, 5, 2), QTime(0, 0), QTimeZone::utc());

// The owner's station makes batch T-1 of two trays, both in FG: [4,4].
void makeBatch()
{
    const QDateTime made = pickedDay.addDays(-1);
    onDevice([&](sql::Connection& c) {
        c.insert(product_info{trayId, QStringLiteral("Tray"), QStringLiteral("S_001"), std::nullopt, true,
                              enumIndex(ProductType::sales), 10, enumIndex(UnitCategory::individualUnits), 1, made,
                              std::nullopt, std::nullopt});
        c.insert(inventory_doc_info{QStringLiteral("document0000001"), made, enumIndex(DocTypes::internal),
                                    QStringLiteral("DC-1"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1,
                                    std::nullopt});
        c.insert(inventory_info{batchId, QStringLiteral("T-1"), 1, trayId, QStringLiteral("document0000001")});
        c.insert(inventory_status_info{QStringLiteral("status00000001a"), QStringLiteral("[4,4]"), 0,
                                       QStringLiteral("[1.0,1.0]"), 0.0, QStringLiteral("Created"), made, 1, batchId,
                                       QStringLiteral("status00000001a")});
    });
}

// ... and sends it to the server.
void makeBatchOnTheServer(CompanyDevices& devices)
{
    devices.use(0);
    makeBatch();
    await(SyncService::instance().syncAndGetAll());
}

// A user moves one piece from FG to store 1 on the stage-move screen: the engine prepares the
// rows from what this device holds, and the screen writes them.
void movePiece(int piece, const QDateTime& when)
{
    StockActionRowData row;
    row.batchNo = QStringLiteral("T-1");
    row.pieceNo = piece;
    row.currentStage = Stages::saleFG;
    row.targetStage = Stages::saleStore1;
    row.inventory = inventory_info{batchId, QStringLiteral("T-1"), 0, trayId, QStringLiteral("document0000001")};
    const StockUpdateResponse response =
        await(DocumentManager().prepareInventoryForStockUpdate({{row}, QStringLiteral("moved"), when}));
    ASSERT_TRUE(response.success) << response.message.toStdString();
    await(InventoryStatusDB().addInventoryStatus(response.statuses));
}

struct Seen {
    QStringList history; // the batch's rows oldest first: id and stages
    QString current; // the stages of its newest row
    ProductStagesStats stock;
    int pending = 0;
};

Seen seenHere()
{
    Seen seen = onDevice([](sql::Connection& c) {
        Seen s;
        for (const inventory_status_info& row : c.select<inventory_status_info>(
                 QStringLiteral("inventory_id = ? AND action < 3 ORDER BY ") + StatusRowOrder::oldestFirst(),
                 {batchId}))
            s.history << row.id + QLatin1Char(' ') + row.statesMap;
        s.pending = c.queryValue(QStringLiteral("SELECT COUNT(*) FROM inventory_status_info WHERE action > 0")).toInt();
        return s;
    });
    const auto latest = await(InventoryStatusDB().getLatestInventoryStatusByInventoryId(batchId));
    seen.current = latest ? latest->statesMap : QStringLiteral("none");
    seen.stock = await(InventoryDB::instance().getProductStats(trayId));
    return seen;
}

class StatusMovesSync : public ::testing::Test {
protected:
    void SetUp() override { qputenv("TARN_DB_KEY", "Abcdef123456"); }
};

} // namespace

// Two stations move different pieces of one batch before either has synced: this device piece 1,
// the colleague piece 2, each from the [4,4] it knew. Whatever the order of the syncs, whether the
// moves share their instant or one is later, and whether a station's screen sent its row before
// any pull, every station (also one that syncs from nothing) ends with both moves, one history in
// one order, and the same stock.
TEST_F(StatusMovesSync, BothMovesOfOneBatchHoldOnEveryDevice)
{
    struct Case {
        const char* name;
        int first; // the station that syncs first
        int colleagueLaterBySecs; // the colleague's move against this device's
        bool pushedFromTheScreen; // each station's screen sent its move before any pull
    };
    const Case cases[] = {
        {"same instant, this device first", 0, 0, false},
        {"same instant, colleague first", 1, 0, false},
        {"colleague later, this device first", 0, 3600, false},
        {"colleague later, colleague first", 1, 3600, false},
        {"this device later, colleague first", 1, -3600, false},
        {"same instant, both sent from the screen, this device first", 0, 0, true},
        {"same instant, both sent from the screen, colleague first", 1, 0, true},
        {"colleague earlier, both sent from the screen, colleague first", 1, -3600, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CompanyDevices devices;
        makeBatchOnTheServer(devices);
        devices.use(1);
        await(SyncService::instance().syncAndGetAll());
        ASSERT_EQ(seenHere().current, QStringLiteral("[4,4]"));

        const QDateTime mine = k.colleagueLaterBySecs < 0 ? pickedDay.addSecs(-k.colleagueLaterBySecs) : pickedDay;
        devices.use(0);
        movePiece(1, mine);
        devices.use(1);
        movePiece(2, mine.addSecs(k.colleagueLaterBySecs));
        const int second = 1 - k.first;
        if (k.pushedFromTheScreen) {
            for (int d : {k.first, second}) {
                devices.use(d);
                await(SyncService::instance().syncInventory());
            }
        }
        // Each station syncs twice, in turn: a station learns of the other's move at its first
        // sync at the latest, and the other learns of what it made of it at the next.
        for (int round = 0; round < 2; ++round)
            for (int d : {k.first, second}) {
                devices.use(d);
                await(SyncService::instance().syncAndGetAll());
            }

        const int fresh = devices.addDevice(QStringLiteral("worker1"));
        devices.use(fresh);
        await(SyncService::instance().syncAndGetAll());
        const Seen expected = seenHere();
        EXPECT_EQ(expected.current, QStringLiteral("[6,6]"))
            << expected.history.join(QLatin1String(" | ")).toStdString();
        EXPECT_EQ(expected.history.size(), 3);
        EXPECT_EQ(expected.stock.stats.value(Stages::saleStore1).count, 2.0);
        EXPECT_FALSE(expected.stock.stats.contains(Stages::saleFG));
        for (int d : {0, 1}) {
            devices.use(d);
            const Seen seen = seenHere();
            EXPECT_EQ(seen.history, expected.history) << "device " << d;
            EXPECT_EQ(seen.current, expected.current) << "device " << d;
            EXPECT_EQ(seen.stock, expected.stock) << "device " << d;
            EXPECT_EQ(seen.pending, 0) << "device " << d;
        }
    }
}

namespace {

QString wireStamp(const QDateTime& at)
{
    return at.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzzZ"));
}

// Gives the server records `ids` the stamps `updated` in the order given, each a millisecond
// after the one before: the order a device pulling them now receives them in.
void stampUpdated(PocketBaseServer& server, const QStringList& ids)
{
    QThread::msleep(20); // after every stamp a device has pulled
    const QDateTime from = QDateTime::currentDateTimeUtc();
    for (qsizetype i = 0; i < ids.size(); ++i)
        server.sql(QStringLiteral("UPDATE inventory_status_info SET updated = '%1' WHERE id = '%2';")
                       .arg(wireStamp(from.addMSecs(i)), ids.at(i)));
}

} // namespace

// Colleagues' moves of one piece that the server created in one millisecond stand in the order of
// their whole ids on every device, whichever order each device pulled them in: two devices then
// agree on every row's place and every piece's stage. Each row stands for itself, so the last of
// them decides where the piece is.
TEST_F(StatusMovesSync, RowsOfOneMillisecondStandByTheirWholeIdsOnEveryDevice)
{
    struct Case {
        const char* name;
        QStringList ids; // in the order the first device pulls them; the second pulls them reversed
    };
    const Case cases[] = {
        {"three letters alike", {QStringLiteral("abcz00000000001"), QStringLiteral("abca00000000001")}},
        {"fourteen letters alike", {QStringLiteral("abcdefghijklmn2"), QStringLiteral("abcdefghijklmn1")}},
        {"two alike and one apart",
         {QStringLiteral("abcm00000000001"), QStringLiteral("abd000000000001"), QStringLiteral("abca00000000001")}},
    };
    const QStringList stages{QStringLiteral("[6,4]"), QStringLiteral("[7,4]"), QStringLiteral("[8,4]")};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CompanyDevices devices;
        makeBatchOnTheServer(devices);

        // A colleague's moves of piece 1, each from FG to another store, created on the server in
        // one millisecond.
        const QString userId = PocketBaseService::instance().pb().authStore().model()->id;
        QHash<QString, QString> stageOf;
        for (qsizetype i = 0; i < k.ids.size(); ++i) {
            const inventory_status_info row{
                k.ids.at(i), stages.at(i), 0, QStringLiteral("[1.0,1.0]"), 0.0, QStringLiteral("moved"), pickedDay, 0,
                batchId,     k.ids.at(i)};
            stageOf.insert(row.id, row.statesMap);
            await(PocketBaseService::instance()
                      .pb()
                      .collection(QStringLiteral("inventory_status_info"))
                      .create(ServerRecord::toRecord(row, userId)));
        }
        devices.server.sql(
            QStringLiteral("UPDATE inventory_status_info SET created = '2024-05-02 00:00:00.123Z' WHERE id IN ('%1');")
                .arg(k.ids.join(QLatin1String("','"))));
        stampUpdated(devices.server, k.ids);
        await(SyncService::instance().syncAndGetAll());
        QStringList reversed = k.ids;
        std::reverse(reversed.begin(), reversed.end());
        stampUpdated(devices.server, reversed);
        await(SyncService::instance().syncAndGetAll()); // the rows land again, in the other order
        devices.use(1);
        await(SyncService::instance().syncAndGetAll());

        QStringList byId = k.ids;
        std::sort(byId.begin(), byId.end());
        QStringList expected{QStringLiteral("status00000001a [4,4]")};
        for (const QString& id : byId)
            expected << id + QLatin1Char(' ') + stageOf.value(id);
        for (int d : {0, 1}) {
            devices.use(d);
            const Seen seen = seenHere();
            EXPECT_EQ(seen.history, expected) << "device " << d << ": " << seen.history.join(u'|').toStdString();
            EXPECT_EQ(seen.current, stageOf.value(byId.last())) << "device " << d;
        }
    }
}
