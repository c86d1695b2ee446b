#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/database/models/status_row_order.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/unit_of_measures.h"
#include "app/utils/document_manager.h"
#include "fixtures/await.h"
#include "fixtures/company_devices.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

// Stations of one company working apart, then syncing in turn with one real server: every move,
// dispatch, return and consumption made on any of them holds on every one, and on one that syncs
// from nothing, as the moves one after the other in the one order of the history.
namespace {

using Row = inventory_status_info;

const QString saleProduct = QStringLiteral("product00000001");
const QString material = QStringLiteral("product00000002");
const QString documentId = QStringLiteral("document0000001");
const QDateTime day = QDateTime(QDate(2024, 5, 2), QTime(12, 0), QTimeZone::utc());

template <class F>
auto onDevice(F work)
{
    return await(InventoryAppDatabase::instance().run(std::move(work)));
}

struct BatchSeed {
    QString id;
    QString number;
    QString product;
    QString stages;
    QString measures;
};

// The owner's station holds the products.
void seedProducts()
{
    const QDateTime made = day.addDays(-1);
    onDevice([&](sql::Connection& c) {
        c.insert(product_info{saleProduct, QStringLiteral("Tray"), QStringLiteral("S_001"), std::nullopt, true,
                              enumIndex(ProductType::sales), 10, enumIndex(UnitCategory::individualUnits), 1, made,
                              std::nullopt, std::nullopt});
        c.insert(product_info{material, QStringLiteral("Steel"), QStringLiteral("P_001"), std::nullopt, true,
                              enumIndex(ProductType::purchase), 1, enumIndex(UnitCategory::weight), 1, made,
                              std::nullopt, std::nullopt});
        c.insert(inventory_doc_info{documentId, made, enumIndex(DocTypes::internal), QStringLiteral("DC-1"),
                                    std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, std::nullopt});
    });
}

// ... and the batches, in their first rows.
void seedBatches(const QList<BatchSeed>& batches)
{
    const QDateTime made = day.addDays(-1);
    onDevice([&](sql::Connection& c) {
        for (const BatchSeed& batch : batches) {
            c.insert(inventory_info{batch.id, batch.number, 1, batch.product, documentId});
            const QString first = batch.id.mid(5) + QStringLiteral("first");
            c.insert(Row{first, batch.stages, batch.product == material ? 2 : 0, batch.measures, 0.0,
                         QStringLiteral("Created"), made, 1, batch.id, first});
        }
    });
}

// A batch of a test's case `n`: its own id and number.
BatchSeed batchOf(int n, const QString& prefix, const QString& product, const QString& stages,
                  const QString& measures)
{
    return {QStringLiteral("batch%1%2").arg(prefix).arg(n, 10 - prefix.size(), 10, QLatin1Char('0')),
            prefix + QLatin1Char('-') + QString::number(n), product, stages, measures};
}

// The bill of material of one produced piece: `kg` of the material batch `steel`.
QList<BillOfMaterialItemForUI> steelFor(double kg, const BatchSeed& steel)
{
    BillOfMaterialItemForUI line;
    line.name = QStringLiteral("Steel");
    line.qty = kg;
    line.unit = enumIndex(WeightUnit::Kilogram);
    line.category = enumIndex(UnitCategory::weight);
    line.availableBatches = {BomBatchItem{steel.number, 0.0, steel.id, day}};
    line.selectedBatchNos = {steel.number};
    return {line};
}

// A user moves one piece on the stage-move screen, from the stage this station shows it at: the
// engine prepares the rows from what this station holds and the screen writes them. Producing a
// piece from staging consumes its bill of material. Gives the id of the move's row, or "" when
// the engine refused it.
QString moveOnScreen(const BatchSeed& batch, int piece, Stages from, Stages to, const QDateTime& when,
                     std::optional<QList<BillOfMaterialItemForUI>> bom = std::nullopt)
{
    StockActionRowData row;
    row.batchNo = batch.number;
    row.pieceNo = piece;
    row.currentStage = from;
    row.targetStage = to;
    row.inventory = inventory_info{batch.id, batch.number, 0, batch.product, documentId};
    row.billOfMaterials = std::move(bom);
    const StockUpdateResponse response =
        await(DocumentManager().prepareInventoryForStockUpdate({{row}, QStringLiteral("moved"), when}));
    if (!response.success)
        return {};
    await(InventoryStatusDB().addInventoryStatus(response.statuses));
    return response.batchSeqMap && !response.batchSeqMap->isEmpty() ? response.batchSeqMap->firstKey() : QString();
}

void syncHere()
{
    await(SyncService::instance().syncAndGetAll());
}

struct Held {
    QStringList rows; // every live status row oldest first: id, stages, measures, used
    std::map<QString, QString> latest; // batch -> its newest row's stages, measures and used
    std::map<QString, ProductStagesStats> stock; // batch -> its stock per stage
    int pending = 0;

    bool operator==(const Held&) const = default;
};

// Stages, measures (as this device writes them, whatever the server's spelling) and `used`.
QString stateText(const Row& row)
{
    return QStringLiteral("%1 %2 %3")
        .arg(row.statesMap, PieceArrays::unitValueToJson(PieceArrays::unitValueFromJson(row.unitValue)))
        .arg(row.used);
}

Held heldHere(const QList<BatchSeed>& batches)
{
    Held held = onDevice([&](sql::Connection& c) {
        Held h;
        for (const BatchSeed& batch : batches)
            for (const Row& row : c.select<Row>(QStringLiteral("inventory_id = ? AND action < 3 ORDER BY ")
                                                    + StatusRowOrder::oldestFirst(),
                                                {batch.id}))
                h.rows << row.id + QLatin1Char(' ') + stateText(row);
        h.pending = c.queryValue(QStringLiteral("SELECT COUNT(*) FROM inventory_status_info WHERE action > 0")).toInt();
        return h;
    });
    for (const BatchSeed& batch : batches) {
        const auto latest = await(InventoryStatusDB().getLatestInventoryStatusByInventoryId(batch.id));
        held.latest[batch.id] = latest ? stateText(*latest) : QStringLiteral("none");
        held.stock[batch.id] = await(InventoryDB::instance().getProductStats(batch.product, batch.number));
    }
    return held;
}

std::string describe(const Held& held)
{
    QStringList latest;
    for (const auto& [batch, state] : held.latest)
        latest << batch + QLatin1Char('=') + state;
    return (held.rows.join(QLatin1String(" | ")) + QLatin1String(" || ") + latest.join(QLatin1String(", ")))
        .toStdString();
}

class StatusHistorySync : public ::testing::Test {
protected:
    void SetUp() override { qputenv("TARN_DB_KEY", "Abcdef123456"); }
};

// Every station but the last to sync has synced; a station that syncs from nothing then, and
// every station after a second round, holds what the last one holds.
struct Rounds {
    int first = 0; // the station that syncs first
    int secsApart = 0; // the second station's action against the first's
};

// One company for all cases of a test (each case has batches of its own): the products are
// made and both stations have synced once.
struct TwoStations {
    TwoStations()
    {
        devices.use(0);
        seedProducts();
        syncHere();
        devices.use(1);
        syncHere();
    }
    // The case's batches reach both stations.
    void seed(const QList<BatchSeed>& batches)
    {
        devices.use(0);
        seedBatches(batches);
        syncHere();
        devices.use(1);
        syncHere();
    }
    // Each station syncs `rounds` times, in turn.
    void syncInTurn(int first, int rounds)
    {
        for (int round = 0; round < rounds; ++round)
            for (int d : {first, 1 - first}) {
                devices.use(d);
                syncHere();
            }
    }
    // What a station that syncs from nothing holds.
    Held freshHolds(const QList<BatchSeed>& batches)
    {
        devices.use(devices.addDevice(QStringLiteral("worker1")));
        syncHere();
        return heldHere(batches);
    }
    void expectBothHold(const Held& expected, const QList<BatchSeed>& batches)
    {
        for (int d : {0, 1}) {
            devices.use(d);
            const Held held = heldHere(batches);
            EXPECT_EQ(held, expected) << "station " << d << ": " << describe(held) << "\n fresh: " << describe(expected);
        }
    }
    CompanyDevices devices;
};

// What the user was told of `batchNumber` (a station syncing from nothing is told of the
// earlier cases' batches too).
QStringList messagesOf(const QSignalSpy& told, const QString& batchNumber)
{
    QStringList texts;
    for (const QList<QVariant>& signal : told)
        if (const QString text = signal.first().toString();
            text.contains(QLatin1Char(' ') + batchNumber + QLatin1Char('-')) || text.endsWith(batchNumber)
            || text.contains(QLatin1Char(' ') + batchNumber + QLatin1Char(':')))
            texts << text;
    return texts;
}

} // namespace

// Piece 1 moves to store 1 here at noon; offline, the colleague moves piece 2 to store 1 from
// the state it knew (both in FG), in the same second or minutes later. After one sync of each,
// in either order, the station that synced last and one that syncs from nothing hold both
// moves; after a second round every station does, with nothing left to send.
TEST_F(StatusHistorySync, AMoveMadeFromAnOlderStateHidesNoMoveMadeMeanwhile)
{
    TwoStations stations;
    const Rounds cases[] = {{0, 0}, {1, 0}, {0, 300}, {1, 300}};
    int n = 0;
    for (const Rounds& k : cases) {
        SCOPED_TRACE(testing::Message() << "first " << k.first << ", apart " << k.secsApart);
        const BatchSeed trays = batchOf(++n, QStringLiteral("T"), saleProduct, QStringLiteral("[4,4]"),
                                        QStringLiteral("[1.0,1.0]"));
        stations.seed({trays});
        stations.devices.use(0);
        ASSERT_FALSE(moveOnScreen(trays, 1, Stages::saleFG, Stages::saleStore1, day).isEmpty());
        stations.devices.use(1);
        ASSERT_FALSE(moveOnScreen(trays, 2, Stages::saleFG, Stages::saleStore1, day.addSecs(k.secsApart)).isEmpty());
        stations.syncInTurn(k.first, 1);
        EXPECT_EQ(heldHere({trays}).latest.at(trays.id), QStringLiteral("[6,6] [1.0,1.0] 0")) << "the last to sync";

        const Held expected = stations.freshHolds({trays});
        EXPECT_EQ(expected.latest.at(trays.id), QStringLiteral("[6,6] [1.0,1.0] 0")) << describe(expected);
        EXPECT_EQ(expected.stock.at(trays.id).stats.value(Stages::saleStore1).count, 2.0);
        stations.syncInTurn(k.first, 1);
        stations.expectBothHold(expected, {trays});
    }
}

// Piece 1 is dispatched here; offline, the colleague moves it on from the store it knew, or
// dispatches it too. Whatever the order of the syncs and of the two rows, the piece stays
// dispatched once on every station, and where the colleague's move stands after the dispatch it
// is not applied and the user is told the piece.
TEST_F(StatusHistorySync, ADispatchedPieceDoesNotComeBackAndIsDispatchedOnce)
{
    struct Case {
        Rounds rounds;
        Stages colleagueTo;
        bool told; // the colleague's row stands after the dispatch
    };
    const Case cases[] = {
        {{0, 300}, Stages::saleStore2, true},   {{1, 300}, Stages::saleStore2, true},
        {{1, -300}, Stages::saleStore2, false}, {{0, 0}, Stages::saleDispatch, true},
        {{1, 300}, Stages::saleDispatch, true},
    };
    TwoStations stations;
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "first " << k.rounds.first << ", apart " << k.rounds.secsApart << ", to "
                                        << enumIndex(k.colleagueTo));
        const BatchSeed stored = batchOf(++n, QStringLiteral("T"), saleProduct, QStringLiteral("[6,6]"),
                                         QStringLiteral("[1.0,1.0]"));
        stations.seed({stored});
        QSignalSpy told(&SyncService::instance(), &SyncService::userMessage);
        stations.devices.use(0);
        ASSERT_FALSE(moveOnScreen(stored, 1, Stages::saleStore1, Stages::saleDispatch, day).isEmpty());
        stations.devices.use(1);
        ASSERT_FALSE(
            moveOnScreen(stored, 1, Stages::saleStore1, k.colleagueTo, day.addSecs(k.rounds.secsApart)).isEmpty());
        stations.syncInTurn(k.rounds.first, 2);
        const Held expected = stations.freshHolds({stored});
        EXPECT_TRUE(expected.latest.at(stored.id).startsWith(QStringLiteral("[10,"))) << describe(expected);
        EXPECT_EQ(expected.stock.at(stored.id).stats.value(Stages::saleDispatch).count, 1.0);
        stations.expectBothHold(expected, {stored});
        const QStringList texts = messagesOf(told, stored.number);
        if (k.told) {
            EXPECT_FALSE(texts.isEmpty());
            for (const QString& text : texts)
                EXPECT_TRUE(text.startsWith(QStringLiteral("Piece %1-1 was ").arg(stored.number))) << text.toStdString();
        } else {
            EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// Two stations produce offline, each drawing 4 kg from the 6 kg material batch. After the
// syncs, in either order, every station counts the 6 kg that were there as used and none in
// stock, and the user is told which production lacked material.
TEST_F(StatusHistorySync, TwoProductionsTakeNoMoreMaterialThanThereWas)
{
    TwoStations stations;
    const Rounds cases[] = {{0, 0}, {1, 0}, {0, 300}, {1, 300}};
    int n = 0;
    for (const Rounds& k : cases) {
        SCOPED_TRACE(testing::Message() << "first " << k.first << ", apart " << k.secsApart);
        ++n;
        const BatchSeed steel = batchOf(n, QStringLiteral("M"), material, QStringLiteral("[15]"), QStringLiteral("[6.0]"));
        const BatchSeed first = batchOf(n, QStringLiteral("A"), saleProduct, QStringLiteral("[1]"), QStringLiteral("[1.0]"));
        const BatchSeed second = batchOf(n, QStringLiteral("B"), saleProduct, QStringLiteral("[1]"), QStringLiteral("[1.0]"));
        stations.seed({steel, first, second});
        QSignalSpy told(&SyncService::instance(), &SyncService::userMessage);
        stations.devices.use(0);
        ASSERT_FALSE(
            moveOnScreen(first, 1, Stages::saleStaging, Stages::saleProduction, day, steelFor(4, steel)).isEmpty());
        stations.devices.use(1);
        ASSERT_FALSE(moveOnScreen(second, 1, Stages::saleStaging, Stages::saleProduction, day.addSecs(k.secsApart),
                                  steelFor(4, steel))
                         .isEmpty());
        stations.syncInTurn(k.first, 2);
        const Held expected = stations.freshHolds({steel, first, second});
        EXPECT_EQ(expected.latest.at(steel.id), QStringLiteral("[17] [0.0] 6")) << describe(expected);
        EXPECT_FALSE(expected.stock.at(steel.id).stats.contains(Stages::purchaseStock));
        stations.expectBothHold(expected, {steel, first, second});
        // The production that stands later lacked 2 kg.
        const BatchSeed& later = k.secsApart > 0 || k.first == 0 ? second : first;
        const QStringList texts = messagesOf(told, steel.number);
        ASSERT_FALSE(texts.isEmpty());
        for (const QString& text : texts)
            EXPECT_EQ(text.toStdString(),
                      QStringLiteral("Production of batch %1 lacked 2 Kilogram of material batch %2: another device "
                                     "had used it first, so only what was left was taken.")
                          .arg(later.number, steel.number)
                          .toStdString());
    }
}

namespace {

// One station's action as the user made it: the row it made and what it asked.
struct Action {
    QString row;
    QString batch;
    int piece = 0;
    Stages from = Stages::none;
    Stages to = Stages::none;
    double kg = 0.0; // a production's consumption of M-1
};

const BatchSeed propertyTrays{QStringLiteral("batch0000000001"), QStringLiteral("T-1"), saleProduct,
                              QStringLiteral("[4,4,4,4]"), QStringLiteral("[1.0,1.0,1.0,1.0]")};
const BatchSeed propertyMade{QStringLiteral("batch0000000002"), QStringLiteral("T-2"), saleProduct,
                             QStringLiteral("[1,1,1]"), QStringLiteral("[1.0,1.0,1.0]")};
const BatchSeed propertySteel{QStringLiteral("materialbatch01"), QStringLiteral("M-1"), material,
                              QStringLiteral("[15]"), QStringLiteral("[10.0]")};
const QList<BatchSeed> propertyBatches{propertyTrays, propertyMade, propertySteel};

// The stages a user may pick next for a piece at `from`: stores, dispatch, return.
QList<Stages> nextStages(Stages from)
{
    QList<Stages> next;
    for (Stages to : {Stages::saleFG, Stages::saleStore1, Stages::saleStore2, Stages::saleDispatch, Stages::saleReturn})
        if (to != from && InventoryStages().canMoveToStage(from, to, StageType::sales))
            next << to;
    return next;
}

QList<Stages> stagesHere(const QString& batchId)
{
    const auto latest = await(InventoryStatusDB().getLatestInventoryStatusByInventoryId(batchId));
    return latest ? PieceArrays::statesMapFromJson(latest->statesMap) : QList<Stages>();
}

// One random action of the station in use, as a user picks it from what the station shows.
std::optional<Action> actRandomly(QRandomGenerator& random, const QDateTime& when)
{
    const int kind = random.bounded(4);
    if (kind == 3) { // produce a piece of T-2, consuming 3 kg of M-1
        const QList<Stages> stages = stagesHere(propertyMade.id);
        QList<int> staged;
        for (qsizetype p = 0; p < stages.size(); ++p)
            if (stages.at(p) == Stages::saleStaging)
                staged << int(p + 1);
        const double left = PieceArrays::unitValueFromJson(
                                await(InventoryStatusDB().getLatestInventoryStatusByInventoryId(propertySteel.id))
                                    ->unitValue)
                                .first();
        if (staged.isEmpty() || left < 3.0)
            return std::nullopt;
        const int piece = staged.at(random.bounded(int(staged.size())));
        const QString row =
            moveOnScreen(propertyMade, piece, Stages::saleStaging, Stages::saleProduction, when, steelFor(3, propertySteel));
        if (row.isEmpty())
            return std::nullopt;
        return Action{row, propertyMade.id, piece, Stages::saleStaging, Stages::saleProduction, 3.0};
    }
    const QList<Stages> stages = stagesHere(propertyTrays.id);
    const int piece = 1 + random.bounded(int(stages.size()));
    const Stages from = stages.at(piece - 1);
    const QList<Stages> next = nextStages(from);
    if (next.isEmpty())
        return std::nullopt;
    const Stages to = next.at(random.bounded(int(next.size())));
    const QString row = moveOnScreen(propertyTrays, piece, from, to, when);
    if (row.isEmpty())
        return std::nullopt; // the engine refused it, as the screen would have said
    return Action{row, propertyTrays.id, piece, from, to, 0.0};
}

// Every station's actions replayed one after the other in the order of the history: a move
// holds when the piece still stands where the user saw it or its stage allows the move; a piece
// is not dispatched or returned twice; a consumption takes at most what is left.
struct Replayed {
    std::map<QString, QList<Stages>> stages;
    double steelLeft = 10.0;
    double steelUsed = 0.0;
};

Replayed replay(const QList<Action>& actions, const QStringList& historyOrder)
{
    Replayed replayed;
    replayed.stages[propertyTrays.id] = QList<Stages>(4, Stages::saleFG);
    replayed.stages[propertyMade.id] = QList<Stages>(3, Stages::saleStaging);
    QHash<QString, Action> byRow;
    for (const Action& action : actions)
        byRow.insert(action.row, action);
    for (const QString& id : historyOrder) {
        const auto found = byRow.constFind(id);
        if (found == byRow.cend())
            continue;
        Stages& stage = replayed.stages[found->batch][found->piece - 1];
        const bool documentMove = found->to == Stages::saleDispatch || found->to == Stages::saleReturn;
        const bool holds = stage == found->from
            || (stage != found->to && InventoryStages().canMoveToStage(stage, found->to, StageType::sales));
        if (holds)
            stage = found->to;
        else if (stage == found->to && documentMove)
            continue;
        if (found->kg > 0) {
            const double taken = std::min(found->kg, replayed.steelLeft);
            replayed.steelLeft -= taken;
            replayed.steelUsed += taken;
        }
    }
    return replayed;
}

} // namespace

// Seeded random offline work on three stations (moves, dispatches, returns, productions that
// consume material), with syncs of random stations in between, then two rounds of syncs in
// random orders: every station and a fourth that syncs from nothing hold the same rows, stages
// and stock, and those are every station's actions replayed in the order of the history.
TEST_F(StatusHistorySync, EveryStationHoldsEveryActionInTheOneOrderOfTheHistory)
{
    const quint32 seeds[] = {11, 23, 37};
    for (const quint32 seed : seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        QRandomGenerator random(seed);
        CompanyDevices devices({QStringLiteral("owner1"), QStringLiteral("worker1"), QStringLiteral("worker2")});
        devices.use(0);
        seedProducts();
        seedBatches(propertyBatches);
        syncHere();
        for (int d : {1, 2}) {
            devices.use(d);
            syncHere();
        }

        QList<Action> actions;
        for (int step = 0; step < 12; ++step) {
            devices.use(random.bounded(3));
            if (random.bounded(4) == 0) {
                syncHere();
                continue;
            }
            // Two steps share each minute: actions of one second on two stations, or minutes apart.
            const QDateTime when = day.addSecs(60 * (step / 2));
            if (const std::optional<Action> action = actRandomly(random, when))
                actions << *action;
        }
        for (int round = 0; round < 2; ++round) {
            QList<int> order{0, 1, 2};
            for (int i = 2; i > 0; --i)
                std::swap(order[i], order[random.bounded(i + 1)]);
            for (int d : order) {
                devices.use(d);
                syncHere();
            }
        }

        const int fresh = devices.addDevice(QStringLiteral("worker1"));
        devices.use(fresh);
        syncHere();
        const Held expected = heldHere(propertyBatches);
        for (int d : {0, 1, 2}) {
            devices.use(d);
            EXPECT_EQ(heldHere(propertyBatches), expected) << "station " << d << "\n"
                                                           << describe(heldHere(propertyBatches)) << "\n"
                                                           << describe(expected);
        }
        EXPECT_EQ(expected.pending, 0);

        devices.use(fresh);
        const QStringList order = onDevice([](sql::Connection& c) {
            QStringList ids;
            c.readEach(QStringLiteral("SELECT id FROM inventory_status_info WHERE action < 3 ORDER BY ")
                           + StatusRowOrder::oldestFirst(),
                       {}, [&](const sql::ResultRow& row) { ids << row.text(0); });
            return ids;
        });
        const Replayed replayed = replay(actions, order);
        for (const BatchSeed& batch : {propertyTrays, propertyMade})
            EXPECT_EQ(stagesHere(batch.id), replayed.stages.at(batch.id)) << batch.number.toStdString();
        const auto steel = await(InventoryStatusDB().getLatestInventoryStatusByInventoryId(propertySteel.id));
        ASSERT_TRUE(steel);
        EXPECT_DOUBLE_EQ(PieceArrays::unitValueFromJson(steel->unitValue).first(), replayed.steelLeft);
        EXPECT_DOUBLE_EQ(steel->used, replayed.steelUsed);
    }
}
