#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/database/models/status_row_order.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/unit_of_measures.h"
#include "fixtures/await.h"
#include "fixtures/company_devices.h"
#include "fixtures/device_store.h"
#include "fixtures/screen_moves.h"
#include "fixtures/told.h"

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

struct BatchSeed {
    QString id;
    QString number;
    QString product;
    QString stages;
    QString measures;
    QString document = documentId;

    inventory_info batch() const { return {id, number, 0, product, document}; }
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
            c.insert(inventory_info{batch.id, batch.number, 1, batch.product, batch.document});
            const QString first = batch.id.mid(5) + QStringLiteral("first");
            c.insert(Row{first, batch.stages, batch.product == material ? 2 : 0, batch.measures, 0.0,
                         QStringLiteral("Created"), made, 1, batch.id, first});
        }
    });
}

// A batch of a test's case `n`: its own id and number.
BatchSeed batchOf(int n, const QString& prefix, const QString& product, const QString& stages, const QString& measures)
{
    return {QStringLiteral("batch%1%2").arg(prefix).arg(n, 10 - prefix.size(), 10, QLatin1Char('0')),
            prefix + QLatin1Char('-') + QString::number(n), product, stages, measures};
}

// The bill of material of one produced piece: `kg` of the material batch `steel`.
QList<BillOfMaterialItemForUI> steelFor(double kg, const BatchSeed& steel)
{
    return ScreenMoves::materialFor(kg, QStringLiteral("Steel"), steel.batch(), day);
}

// A user moves one piece of the batch on the stage-move screen (ScreenMoves::move).
QString moveOnScreen(const BatchSeed& batch, int piece, Stages from, Stages to, const QDateTime& when,
                     std::optional<QList<BillOfMaterialItemForUI>> bom = std::nullopt)
{
    return ScreenMoves::move(batch.batch(), piece, from, to, when, std::move(bom));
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
            EXPECT_EQ(held, expected) << "station " << d << ": " << describe(held)
                                      << "\n fresh: " << describe(expected);
        }
    }
    CompanyDevices devices;
};

// What the user was told of `batchNumber` (a station syncing from nothing is told of the
// earlier cases' batches too).
QStringList messagesOf(const QSignalSpy& spy, const QString& batchNumber)
{
    QStringList texts;
    for (const QString& text : told(spy))
        if (text.contains(QLatin1Char(' ') + batchNumber + QLatin1Char('-')) || text.endsWith(batchNumber)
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
        const BatchSeed trays =
            batchOf(++n, QStringLiteral("T"), saleProduct, QStringLiteral("[4,4]"), QStringLiteral("[1.0,1.0]"));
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
        const BatchSeed stored =
            batchOf(++n, QStringLiteral("T"), saleProduct, QStringLiteral("[6,6]"), QStringLiteral("[1.0,1.0]"));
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
                EXPECT_TRUE(text.startsWith(QStringLiteral("Piece %1-1 was ").arg(stored.number)))
                    << text.toStdString();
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
        const BatchSeed steel =
            batchOf(n, QStringLiteral("M"), material, QStringLiteral("[15]"), QStringLiteral("[6.0]"));
        const BatchSeed first =
            batchOf(n, QStringLiteral("A"), saleProduct, QStringLiteral("[1]"), QStringLiteral("[1.0]"));
        const BatchSeed second =
            batchOf(n, QStringLiteral("B"), saleProduct, QStringLiteral("[1]"), QStringLiteral("[1.0]"));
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
const BatchSeed propertyMade{
    QStringLiteral("batch0000000002"), QStringLiteral("T-2"),           saleProduct,
    QStringLiteral("[1,1,1]"),         QStringLiteral("[1.0,1.0,1.0]"), QStringLiteral("document0000002")};
const BatchSeed propertySteel{QStringLiteral("materialbatch01"),
                              QStringLiteral("M-1"),
                              material,
                              QStringLiteral("[15]"),
                              QStringLiteral("[10.0]"),
                              QStringLiteral("document0000003")};
const BatchSeed propertyReceived{
    QStringLiteral("materialbatch02"), QStringLiteral("M-2"), material, QStringLiteral("[15]"), QStringLiteral("[5.0]"),
    QStringLiteral("document0000004")};
const BatchSeed propertyReceivedToo{
    QStringLiteral("materialbatch03"), QStringLiteral("M-3"), material, QStringLiteral("[15]"), QStringLiteral("[5.0]"),
    QStringLiteral("document0000005")};
const QList<BatchSeed> propertyBatches{propertyTrays, propertyMade, propertySteel, propertyReceived,
                                       propertyReceivedToo};

// The documents a user may delete: the production of T-2 (its deletion gives the steel back)
// and the receipts of M-2 and M-3.
struct Deletable {
    QString number;
    DocTypes type;
    BatchSeed batch;
};
const QList<Deletable> deletables{{QStringLiteral("DC-2"), DocTypes::internal, propertyMade},
                                  {QStringLiteral("DC-4"), DocTypes::inward, propertyReceived},
                                  {QStringLiteral("DC-5"), DocTypes::inward, propertyReceivedToo}};

void seedPropertyDocuments()
{
    onDevice([](sql::Connection& c) {
        c.insert(inventory_doc_info{propertySteel.document, day.addDays(-1), enumIndex(DocTypes::inward),
                                    QStringLiteral("DC-3"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1,
                                    std::nullopt});
        for (const Deletable& d : deletables)
            c.insert(inventory_doc_info{d.batch.document, day.addDays(-1), enumIndex(d.type), d.number, std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, 1, std::nullopt});
    });
}

constexpr int stations = 3;
// The steps of the property test in which a move of T-1 becomes a production where one can be made.
constexpr int earlyProductionSteps = 6;

// The fates of a document the property test tells apart.
const QString fateDeleted = QStringLiteral("deleted");
const QString fateKeptAndRestored = QStringLiteral("kept and restored");
const QString fateWithdrawn = QStringLiteral("withdrawn");
const QString fateYielded = QStringLiteral("yielded to a restored copy");

// What becomes of a document a station deletes, as the sync decides it, station by station (a
// sync pulls, then pushes):
// - deleted for everyone, when no station's work not yet sent uses it;
// - withdrawn, its user told, when its deleting station pulls a colleague's work on it before the
//   deletion is sent;
// - kept and restored, its user told, when a station whose work not yet sent uses it pulls the
//   deletion;
// - yielding without a word, when its deleting station pulls a newer copy a colleague restored.
// The deleting station's own rows of it not yet sent go with the deletion in every case.
struct DocumentFate {
    struct Here {
        bool live = true;
        bool deleting = false; // deleted here, waiting to be sent
        bool deletedOnce = false; // a user deletes it once on each station at most
        int seenCopy = 0; // the server's copies of the document, counted
        int seenWork = 0; // the pushes of work on its batch, counted
        QStringList unsent; // rows made on its batch here, waiting to be sent
    };
    QString number;
    bool serverLive = true;
    int serverCopy = 0;
    int serverWork = 0;
    std::array<Here, stations> at;
    QStringList voided;
    std::array<QStringList, stations> told;
    QStringList outcomes;

    void worked(int s, const QString& row) { at[s].unsent << row; }
    void deleted(int s)
    {
        Here& here = at[s];
        here.live = false;
        here.deleting = true;
        here.deletedOnce = true;
        voided += here.unsent;
        here.unsent.clear();
    }
    void synced(int s)
    {
        Here& here = at[s];
        bool restore = false;
        if (serverCopy > here.seenCopy) {
            here.seenCopy = serverCopy;
            if (!serverLive) {
                if (here.deleting) {
                    here.deleting = false; // deleted there too
                } else if (here.live && !here.unsent.isEmpty()) {
                    restore = true;
                    told[s] << QStringLiteral("The document \"%1\" was deleted on another device, but work on this "
                                              "device not yet sent uses it. It is kept and restored for everyone.")
                                   .arg(number);
                    outcomes << fateKeptAndRestored;
                } else {
                    here.live = false;
                }
            } else {
                if (here.deleting)
                    outcomes << fateYielded;
                here.deleting = false;
                here.live = true;
            }
        }
        const bool colleaguesWork = serverWork > here.seenWork;
        here.seenWork = serverWork;
        if (here.deleting) {
            here.deleting = false;
            if (colleaguesWork) {
                here.live = true;
                told[s] << QStringLiteral("The document \"%1\" was not deleted: work from another device uses it.")
                               .arg(number);
                outcomes << fateWithdrawn;
            } else {
                serverLive = false;
                here.seenCopy = ++serverCopy;
                outcomes << fateDeleted;
            }
        }
        if (restore) {
            serverLive = true;
            here.seenCopy = ++serverCopy;
        }
        if (!here.unsent.isEmpty()) {
            here.unsent.clear();
            here.seenWork = ++serverWork;
        }
    }
};

// The stages a user may pick next for a piece at `from`: stores, dispatch, return, or for a
// material piece scrap and back.
QList<Stages> nextStages(Stages from)
{
    QList<Stages> next;
    for (Stages to : {Stages::saleFG, Stages::saleStore1, Stages::saleStore2, Stages::saleDispatch, Stages::saleReturn,
                      Stages::purchaseStock, Stages::purchaseScrap})
        if (to != from && StageName::typeOf(to) == StageName::typeOf(from)
            && InventoryStages().canMoveToStage(from, to, StageName::typeOf(to)))
            next << to;
    return next;
}

QList<Stages> stagesHere(const QString& batchId)
{
    const auto latest = await(InventoryStatusDB().getLatestInventoryStatusByInventoryId(batchId));
    return latest ? PieceArrays::statesMapFromJson(latest->statesMap) : QList<Stages>();
}

bool documentLiveHere(const QString& id)
{
    return onDevice([&](sql::Connection& c) {
        return c.queryValue(QStringLiteral("SELECT action < 3 FROM inventory_doc_info WHERE id = ?"), {id}).toBool();
    });
}

// A random move of a piece of `batch`, as a user picks it from what the station shows.
std::optional<Action> moveRandomly(QRandomGenerator& random, const BatchSeed& batch, const QDateTime& when)
{
    const QList<Stages> stages = stagesHere(batch.id);
    if (stages.isEmpty())
        return std::nullopt;
    const int piece = 1 + random.bounded(int(stages.size()));
    const Stages from = stages.at(piece - 1);
    const QList<Stages> next = nextStages(from);
    if (next.isEmpty())
        return std::nullopt;
    const Stages to = next.at(random.bounded(int(next.size())));
    const QString row = moveOnScreen(batch, piece, from, to, when);
    if (row.isEmpty())
        return std::nullopt; // the engine refused it, as the screen would have said
    return Action{row, batch.id, piece, from, to, 0.0};
}

// A piece of T-2 produced, consuming 3 kg of M-1.
std::optional<Action> produceRandomly(QRandomGenerator& random, const QDateTime& when)
{
    const QList<Stages> stages = stagesHere(propertyMade.id);
    QList<int> staged;
    for (qsizetype p = 0; p < stages.size(); ++p)
        if (stages.at(p) == Stages::saleStaging)
            staged << int(p + 1);
    if (staged.isEmpty())
        return std::nullopt;
    const int piece = staged.at(random.bounded(int(staged.size())));
    const QString row = moveOnScreen(propertyMade, piece, Stages::saleStaging, Stages::saleProduction, when,
                                     steelFor(3, propertySteel));
    if (row.isEmpty())
        return std::nullopt;
    return Action{row, propertyMade.id, piece, Stages::saleStaging, Stages::saleProduction, 3.0};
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
    for (const BatchSeed& batch : propertyBatches)
        replayed.stages[batch.id] = PieceArrays::statesMapFromJson(batch.stages);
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
            || (stage != found->to && InventoryStages().canMoveToStage(stage, found->to, StageName::typeOf(found->to)));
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

QString stageList(const QList<Stages>& stages)
{
    QStringList names;
    for (Stages stage : stages)
        names << QString::number(enumIndex(stage));
    return names.join(QLatin1Char(','));
}

} // namespace

namespace {

// A seed of the property test and the fates of a document it gives, sorted.
struct SeededRun {
    quint32 seed;
    QStringList fates;
};
// Seeds 14, 20 and 21 each have a production document stand again after a station that knew
// its productions deleted it: they hold only while its give-backs are taken back.
// In seed 22 two stations delete it, and each consumption is given back once.
// In seed 18 the station that keeps it never held a row a colleague sent before deleting it.
const SeededRun propertySeeds[] = {
    {2, {fateDeleted, fateKeptAndRestored}},
    {5, {fateWithdrawn}},
    {14, {fateDeleted, fateKeptAndRestored, fateWithdrawn}},
    {16, {fateDeleted}},
    {18, {fateDeleted, fateKeptAndRestored, fateWithdrawn}},
    {20, {fateDeleted, fateKeptAndRestored, fateWithdrawn}},
    {21, {fateDeleted, fateKeptAndRestored, fateWithdrawn, fateYielded}},
    {22, {fateDeleted, fateKeptAndRestored, fateWithdrawn}},
    {41, {fateDeleted}},
};

void PrintTo(const SeededRun& run, std::ostream* out)
{
    *out << "seed " << run.seed;
}

class StatusHistoryProperty : public StatusHistorySync, public ::testing::WithParamInterface<SeededRun> {};

} // namespace

// Seeded random offline work on three stations (moves, dispatches, returns, productions that
// consume material, scrapped material, deletions of the production document and of receipts),
// with syncs of random stations in between, then two rounds of syncs in random orders: every
// station and a fourth that syncs from nothing hold the same documents, rows, stages and stock,
// and those are every station's actions replayed in the order of the history, each document
// deleted, withdrawn, kept or yielding as the sync decides it, its users told.
TEST_P(StatusHistoryProperty, EveryStationHoldsEveryActionInTheOneOrderOfTheHistory)
{
    const quint32 seed = GetParam().seed;
    QSet<QString> fatesMet;
    {
        QStringList steps;
        const auto trace = [&] {
            return QStringLiteral("seed %1, steps:\n  %2")
                .arg(seed)
                .arg(steps.join(QLatin1String("\n  ")))
                .toStdString();
        };
        QRandomGenerator random(seed);
        CompanyDevices devices({QStringLiteral("owner1"), QStringLiteral("worker1"), QStringLiteral("worker2")});
        devices.use(0);
        seedProducts();
        seedPropertyDocuments();
        seedBatches(propertyBatches);
        syncHere();
        for (int d : {1, 2}) {
            devices.use(d);
            syncHere();
        }
        std::map<QString, DocumentFate> fates;
        for (const Deletable& d : deletables)
            fates[d.batch.document].number = d.number;
        std::array<QStringList, stations + 1> heard;
        QObject listening;
        QObject::connect(&SyncService::instance(), &SyncService::userMessage, &listening, [&](const QString& text) {
            if (text.startsWith(QLatin1String("The document \"DC-")))
                heard[size_t(devices.current())] << text;
        });
        const auto syncStation = [&](int d) {
            devices.use(d);
            syncHere();
            for (auto& [id, fate] : fates)
                fate.synced(d);
            steps << QStringLiteral("station %1 syncs").arg(d);
        };

        QList<Action> actions;
        int productions = 0; // at most three, so the steel is never short
        for (int step = 0; step < 18; ++step) {
            const int d = random.bounded(stations);
            if (random.bounded(4) == 0) {
                syncStation(d);
                continue;
            }
            devices.use(d);
            // Two steps share each minute: actions of one second on two stations, or minutes apart.
            const QDateTime when = day.addSecs(60 * (step / 2));
            const int kind = random.bounded(10);
            if (kind >= 8) {
                // A station that knows a production deletes the production document more often
                // than a receipt, so that its deletion gives back what a production took.
                const bool knowsProduction = stagesHere(propertyMade.id).contains(Stages::saleProduction);
                const Deletable& doc = knowsProduction && random.bounded(3) > 0
                    ? deletables.first()
                    : deletables.at(random.bounded(int(deletables.size())));
                DocumentFate& fate = fates[doc.batch.document];
                if (!fate.at[d].live || fate.at[d].deletedOnce || !documentLiveHere(doc.batch.document))
                    continue;
                await(InventoryDB::instance().markDeleteDocumentTransaction(doc.batch.document));
                fate.deleted(d);
                steps << QStringLiteral("station %1 deletes %2").arg(d).arg(doc.number);
                continue;
            }
            std::optional<Action> action;
            // The first steps make productions where they can: the other stations know them by
            // the time one deletes their document, which then stands again when a station's work
            // not yet sent uses it, and the give-backs of those productions are taken back.
            const bool produces = kind >= 4 || step < earlyProductionSteps;
            if (kind < 6 && produces && productions < 3 && fates[propertyMade.document].at[d].live)
                action = produceRandomly(random, when);
            else if (kind < 4)
                action = moveRandomly(random, propertyTrays, when);
            else if (kind >= 6) {
                const BatchSeed& received = kind == 6 ? propertyReceived : propertyReceivedToo;
                if (fates[received.document].at[d].live)
                    action = moveRandomly(random, received, when);
            }
            if (!action)
                continue;
            actions << *action;
            productions += action->kg > 0 ? 1 : 0;
            for (const Deletable& doc : deletables)
                if (doc.batch.id == action->batch)
                    fates[doc.batch.document].worked(d, action->row);
            steps << QStringLiteral("station %1 moves %2-%3 from %4 to %5 at %6 (row %7)")
                         .arg(d)
                         .arg(action->batch)
                         .arg(action->piece)
                         .arg(enumIndex(action->from))
                         .arg(enumIndex(action->to))
                         .arg(when.toString(QStringLiteral("HH:mm")), action->row);
        }
        for (int round = 0; round < 2; ++round) {
            QList<int> order{0, 1, 2};
            for (int i = 2; i > 0; --i)
                std::swap(order[i], order[random.bounded(i + 1)]);
            for (int d : order)
                syncStation(d);
        }
        for (const auto& [id, fate] : fates) {
            for (const QString& outcome : fate.outcomes)
                fatesMet.insert(outcome);
            steps << QStringLiteral("%1: %2, %3 at the end")
                         .arg(fate.number, fate.outcomes.join(QLatin1String(", ")),
                              fate.serverLive ? QStringLiteral("live") : QStringLiteral("deleted"));
        }
        SCOPED_TRACE(trace());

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

        for (int d : {0, 1, 2, fresh}) {
            devices.use(d);
            QStringList told;
            for (const auto& [id, fate] : fates) {
                EXPECT_EQ(documentLiveHere(id), fate.serverLive) << fate.number.toStdString() << " on station " << d;
                if (d < stations)
                    told += fate.told[size_t(d)];
            }
            QStringList said = heard[size_t(d)];
            told.sort();
            said.sort();
            EXPECT_EQ(said, told) << "station " << d;
        }

        devices.use(fresh);
        const QStringList order = onDevice([](sql::Connection& c) {
            QStringList ids;
            c.readEach(QStringLiteral("SELECT id FROM inventory_status_info WHERE action < 3 ORDER BY ")
                           + StatusRowOrder::oldestFirst(),
                       {}, [&](const sql::ResultRow& row) { ids << row.text(0); });
            return ids;
        });
        QStringList standing;
        QStringList meantToStand;
        for (const Action& action : std::as_const(actions)) {
            if (order.contains(action.row))
                standing << action.row;
            const auto fate = std::find_if(fates.cbegin(), fates.cend(),
                                           [&](const auto& f) { return f.second.voided.contains(action.row); });
            const bool batchGone = std::any_of(deletables.cbegin(), deletables.cend(), [&](const Deletable& doc) {
                return doc.batch.id == action.batch && !fates.at(doc.batch.document).serverLive;
            });
            if (fate == fates.cend() && !batchGone)
                meantToStand << action.row;
        }
        EXPECT_EQ(standing, meantToStand) << "the move rows that stand";
        const Replayed replayed = replay(actions, order);
        for (const BatchSeed& batch : propertyBatches) {
            if (batch.id == propertySteel.id)
                continue;
            const auto doc = std::find_if(deletables.cbegin(), deletables.cend(),
                                          [&](const Deletable& d) { return d.batch.id == batch.id; });
            if (doc != deletables.cend() && !fates.at(doc->batch.document).serverLive)
                continue;
            EXPECT_EQ(stageList(stagesHere(batch.id)), stageList(replayed.stages.at(batch.id)))
                << batch.number.toStdString();
        }
        const auto steel = await(InventoryStatusDB().getLatestInventoryStatusByInventoryId(propertySteel.id));
        ASSERT_TRUE(steel);
        EXPECT_DOUBLE_EQ(PieceArrays::unitValueFromJson(steel->unitValue).first(), replayed.steelLeft);
        EXPECT_DOUBLE_EQ(steel->used, replayed.steelUsed);
    }
    QStringList met = fatesMet.values();
    met.sort();
    EXPECT_EQ(met, GetParam().fates) << "the fates of a document seed " << seed << " gives";
}

// Each seed runs apart, so that the seeds share the machine's cores; together they give every
// fate of a document.
INSTANTIATE_TEST_SUITE_P(Seeds, StatusHistoryProperty, ::testing::ValuesIn(propertySeeds),
                         [](const ::testing::TestParamInfo<SeededRun>& run) {
                             return "Seed" + std::to_string(run.param.seed);
                         });

TEST(StatusHistoryPropertySeeds, TogetherGiveEveryFateOfADocument)
{
    QSet<QString> fates;
    for (const SeededRun& run : propertySeeds)
        fates.unite(QSet<QString>(run.fates.begin(), run.fates.end()));
    QStringList all = fates.values();
    all.sort();
    EXPECT_EQ(all, (QStringList{fateDeleted, fateKeptAndRestored, fateWithdrawn, fateYielded}));
}
