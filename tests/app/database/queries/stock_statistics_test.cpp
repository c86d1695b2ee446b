#include "app/database/models/inventory_db.h"
#include "app/database/models/status_row_places.h"
#include "app/database/queries/stock_history.h"
#include "app/database/schema/tables.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/in_march.h"
#include "platform/sql/record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <tuple>

namespace {

product_info product(const QString& id, int type, int baseUnit = 4, int pkg = 2)
{
    return product_info{id,       id, id.toUpper(),  std::nullopt, true,        type, pkg,
                        baseUnit, 0,  inMarch(1, 9), std::nullopt, std::nullopt};
}

inventory_status_info status(const QString& id, const QString& batch, const QString& states, const QString& measures,
                             int unit, double used, const QDateTime& date, const QString& parent = {})
{
    return inventory_status_info{id,        states, unit, measures, used,
                                 QString(), date,   0,    batch,    parent.isEmpty() ? id : parent};
}

void batch(sql::Connection& c, const QString& id, const QString& productId, int docType = 0)
{
    c.insertOrReplace(inventory_doc_info{"doc-" + id, inMarch(1, 10), docType, "DC-" + id, std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt, 0, std::nullopt});
    c.insert(inventory_info{id, "B-" + id, 0, productId, "doc-" + id});
}

// Frame (weight, two pieces a package): batch A, three pieces, made on the 1st and partly moved
// to finished goods at 23:30 on the 2nd; batch B, two pieces, whose second measure is missing.
void seedFrames(sql::Connection& c)
{
    c.insert(product("frame", int(ProductType::sales)));
    batch(c, "A", "frame");
    c.insert(status("a0", "A", "[3,3,3]", "[1.5,2.0,2.5]", 0, 0.0, inMarch(1, 10)));
    c.insert(status("a1", "A", "[4,4,3]", "[1.5,2.0,2.5]", 1, 0.5, inMarch(2, 23, 30)));
    batch(c, "B", "frame");
    c.insert(status("b0", "B", "[4,11]", "[3.0]", 0, 2.0, inMarch(1, 12)));
}

using Stats = QMap<Stages, ProductStats>;

const Stats latestFrames{{Stages::saleProduction, {2.5, 0.5, 1, 4, 2}},
                         {Stages::saleFG, {6.5, 2.0, 1, 4, 2}},
                         {Stages::saleReject, {0.0, 2.0, 0, 4, 2}}};
const Stats framesOnTheFirst{{Stages::saleProduction, {6.0, 0.0, 0, 4, 2}},
                             {Stages::saleFG, {3.0, 2.0, 0, 4, 2}},
                             {Stages::saleReject, {0.0, 2.0, 0, 4, 2}}};

} // namespace

TEST(StockStatistics, OneProductPerStageAtADateAndAfterABatchIsDeleted)
{
    EncryptedStore store;
    store.run(seedFrames);
    auto& inventory = InventoryDB::instance();

    EXPECT_EQ(await(inventory.getProductStats("frame")).stats, latestFrames);
    EXPECT_EQ(await(inventory.getProductStats("frame", std::nullopt, inMarch(2, 23, 29, 59))).stats, framesOnTheFirst);
    EXPECT_EQ(await(inventory.getProductStats("frame", std::nullopt, inMarch(1, 11))).stats,
              (Stats{{Stages::saleProduction, {6.0, 0.0, 0, 4, 2}}}));
    EXPECT_EQ(await(inventory.getProductStats("frame", std::nullopt, inMarch(1, 9))).stats, Stats{});
    EXPECT_EQ(await(inventory.getProductStats("frame", QStringLiteral("B-B"))).stats,
              (Stats{{Stages::saleFG, {3.0, 2.0, 0, 4, 2}}, {Stages::saleReject, {0.0, 2.0, 0, 4, 2}}}));
    EXPECT_EQ(await(inventory.getProductStats("nothing")).stats, Stats{});

    await(inventory.markInventoryDeleted("B", 0));
    EXPECT_EQ(await(inventory.getProductStats("frame")).stats,
              (Stats{{Stages::saleProduction, {2.5, 0.5, 1, 4, 2}}, {Stages::saleFG, {3.5, 0.5, 1, 4, 2}}}));
    EXPECT_EQ(await(inventory.getProductsStats(inMarch(3, 0), ProductType::sales)).keys(), QStringList{"frame"});
}

TEST(StockStatistics, DaySeriesTakesEachDayAtItsLastSecond)
{
    EncryptedStore store;
    store.run(seedFrames);
    // From 08:00 on the 29th of February to 09:00 on the 3rd of March: four days, the first
    // without stock; the 23:30 move counts for its own day.
    const QDateTime start(QDate(2024, 2, 29), QTime(8, 0));
    const auto series = await(InventoryDB::instance().getProductStatsByDate(start, inMarch(3, 9), "frame"));
    QMap<QDateTime, Stats> figures;
    for (auto it = series.begin(); it != series.end(); ++it)
        figures.insert(it.key(), it.value().stats);
    EXPECT_EQ(figures,
              (QMap<QDateTime, Stats>{
                  {inMarch(1, 8), framesOnTheFirst}, {inMarch(2, 8), latestFrames}, {inMarch(3, 8), latestFrames}}));
    EXPECT_TRUE(await(InventoryDB::instance().getProductStatsByDate(inMarch(3, 9), inMarch(3, 9), "frame")).isEmpty());
}

TEST(StockStatistics, ProductsOfATypeCountOneRowPerBatchLikeOneProduct)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        seedFrames(c);
        c.insert(product("bike", int(ProductType::sales), 1, 1));
        batch(c, "C", "bike");
        // Two rows at the newest date: the one stored last counts.
        c.insert(status("c0", "C", "[4,4]", "[1,1]", 0, 0, inMarch(2, 10)));
        c.insert(status("c1", "C", "[6,4]", "[1,1]", 0, 0, inMarch(2, 10)));
        c.insert(product("steel", int(ProductType::purchase)));
        batch(c, "S", "steel");
        c.insert(status("s0", "S", "[15]", "[7.5]", 0, 0, inMarch(1, 10)));
        c.insert(product("idle", int(ProductType::sales)));
    });
    const Stats bike{{Stages::saleFG, {1.0, 0, 0, 1, 1}}, {Stages::saleStore1, {1.0, 0, 0, 1, 1}}};
    auto& inventory = InventoryDB::instance();
    EXPECT_EQ(await(inventory.getProductStats("bike")).stats, bike);
    const auto all = await(inventory.getProductsStats(inMarch(3, 0), ProductType::sales));
    EXPECT_EQ(all.keys(), (QStringList{"bike", "frame"}));
    EXPECT_EQ(all.value("bike").stats, bike);
    EXPECT_EQ(all.value("frame").stats, latestFrames);
    EXPECT_EQ(await(inventory.getProductsStats(inMarch(2, 0), ProductType::sales)).value("frame").stats,
              framesOnTheFirst);
    EXPECT_EQ(await(inventory.getProductsStats(inMarch(3, 0), ProductType::purchase)).value("steel").stats,
              (Stats{{Stages::purchaseStock, {7.5, 0, 0, 4, 2}}}));
}

// A row stored by a foreign writer whose piece arrays cannot be read counts nothing; the other
// batches and products keep their figures.
TEST(StockStatistics, AnUnreadableRowIsLeftOutAlone)
{
    const Stats batchAOnly{{Stages::saleProduction, {2.5, 0.5, 1, 4, 2}}, {Stages::saleFG, {3.5, 0.5, 1, 4, 2}}};
    struct Case {
        const char* what;
        QString states;
        QString measures;
    };
    const Case cases[] = {
        {"stages not JSON", "not json", "[1.0,1.0]"},
        {"measures not JSON", "[4,4]", "not json"},
        {"stages no array", R"({"a":1})", "[1.0,1.0]"},
        {"measures no array", "[4,4]", "\"1.0\""},
        {"a stage that is no index", R"([4,"x"])", "[1.0,1.0]"},
        {"a stage out of range", "[4,99]", "[1.0,1.0]"},
        {"empty text", "", "[1.0,1.0]"},
    };
    for (const Case& k : cases) {
        EncryptedStore store;
        store.run([&](sql::Connection& c) {
            seedFrames(c);
            c.insert(product("tube", int(ProductType::sales)));
            batch(c, "T", "tube");
            c.insert(status("t0", "T", "[4]", "[2.0]", 0, 0, inMarch(1, 10)));
            c.insert(status("bad", "B", k.states, k.measures, 0, 0, inMarch(2, 12)));
        });
        auto& inventory = InventoryDB::instance();
        EXPECT_EQ(await(inventory.getProductStats("frame")).stats, batchAOnly) << k.what;
        EXPECT_EQ(await(inventory.getProductStats("frame", std::nullopt, inMarch(1, 23))).stats, framesOnTheFirst)
            << k.what;
        const auto all = await(inventory.getProductsStats(inMarch(3, 0), ProductType::sales));
        EXPECT_EQ(all.value("frame").stats, batchAOnly) << k.what;
        EXPECT_EQ(all.value("tube").stats, (Stats{{Stages::saleFG, {2.0, 0, 0, 4, 2}}})) << k.what;
        const auto series = await(inventory.getProductStatsByDate(inMarch(1, 8), inMarch(3, 9), "frame"));
        EXPECT_EQ(series.keys(), (QList<QDateTime>{inMarch(1, 8), inMarch(2, 8), inMarch(3, 8)})) << k.what;
        EXPECT_EQ(series.value(inMarch(2, 8)).stats, batchAOnly) << k.what;
        QStringList finished;
        for (const DashboardBatchItemByStage& item : await(inventory.getBatchListByStage(Stages::saleFG, "frame")))
            finished << item.batchNo;
        EXPECT_EQ(finished, QStringList{"B-A"}) << k.what;
    }
}

TEST(StockStatistics, BatchesAtAStageAndStatusRowsByDay)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        seedFrames(c);
        c.insert(status("b1", "B", "[10,10]", "[3.0,1.0]", 0, 0, inMarch(3, 0))); // dispatched at midnight
    });
    auto& inventory = InventoryDB::instance();
    const auto finished = await(inventory.getBatchListByStage(Stages::saleFG, "frame"));
    EXPECT_EQ(finished, (QList<DashboardBatchItemByStage>{{"B-A", inMarch(2, 23, 30), "[4,4,3]", 2}}));
    const auto dispatched = await(inventory.getBatchListByStage(Stages::saleDispatch, "frame"));
    ASSERT_EQ(dispatched.size(), 1);
    EXPECT_EQ(dispatched.first().batchNo, "B-B");

    const auto byDay = await(inventory.getInventoryStatusByDateInterval("frame", inMarch(1, 12), inMarch(3, 0)));
    QMap<QDateTime, QStringList> ids;
    for (auto it = byDay.begin(); it != byDay.end(); ++it)
        for (const inventory_status_info& row : it.value())
            ids[it.key()] << row.id;
    EXPECT_EQ(
        ids, (QMap<QDateTime, QStringList>{{inMarch(1, 0), {"b0"}}, {inMarch(2, 0), {"a1"}}, {inMarch(3, 0), {"b1"}}}));
}

TEST(StockStatistics, BillOfMaterialGivesEachMaterialBatchsConsumption)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        c.insert(product("frame", int(ProductType::sales)));
        c.insert(product("steel", int(ProductType::purchase), 4));
        c.insert(product("tube", int(ProductType::purchase), 2));
        batch(c, "P", "frame", 2);
        c.insert(status("p0", "P", "[3]", "[1.0]", 0, 0, inMarch(2, 10)));
        batch(c, "M", "steel");
        c.insert(status("m0", "M", "[15,15]", "[10.0,10.0]", 0, 0, inMarch(1, 10)));
        c.insert(status("m1", "M", "[15,15]", "[10.0,6.5]", 1, 0, inMarch(2, 10), "p0"));
        batch(c, "N", "tube");
        c.insert(status("n0", "N", "[15]", "[5.0]", 0, 0, inMarch(1, 10)));
        c.insert(status("n1", "N", "[15]", "[4.25]", 2, 0, inMarch(2, 10), "p0"));
        c.insert(status("n2", "N", "[15]", "[4.0]", 2, 0, inMarch(3, 10), "other")); // another production's
        batch(c, "F", "frame"); // a sale product drawn on is no material
        c.insert(status("f0", "F", "[4]", "[2.0]", 0, 0, inMarch(1, 10)));
        c.insert(status("f1", "F", "[4]", "[1.0]", 0, 0, inMarch(2, 10), "p0"));
    });
    auto items = await(InventoryDB::instance().getBillOfMaterials("P"));
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.batchNo < b.batchNo; });
    EXPECT_EQ(
        items,
        (QList<BillOfMaterialDBItem>{{"B-M", "steel", 16.5, 20.0, 3.5, 4, 1}, {"B-N", "tube", 4.25, 5.0, 0.75, 2, 2}}));
    EXPECT_EQ(items.first().toJson().value("sum_previous_unit_value").toDouble(), 20.0);
    EXPECT_EQ(await(InventoryDB::instance().getBillOfMaterials("M")), QList<BillOfMaterialDBItem>{});
}

// Rows pulled from the server are stored in any order, so of two rows of a batch with one date
// the one stored last may be the earlier in the batch's history (the one the server created first).
TEST(StockStatistics, RowsOfOneDateFollowTheHistoryNotTheStoringOrder)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        c.insert(product("frame", int(ProductType::sales)));
        c.insert(product("steel", int(ProductType::purchase), 4));
        batch(c, "P", "frame", 2);
        c.insert(status("p0", "P", "[3]", "[1.0]", 0, 0, inMarch(2, 10)));
        batch(c, "Q", "frame", 2);
        c.insert(status("q0", "Q", "[3]", "[1.0]", 0, 0, inMarch(2, 10)));
        batch(c, "M", "steel");
        c.insert(status("m0", "M", "[15]", "[10.0]", 0, 0, inMarch(1, 10)));
        // Two productions at one moment drew on M: P took 2, then Q took 3; Q's row was pulled first.
        StatusRowPlaces::storeFromServer(c, status("mq", "M", "[15]", "[5.0]", 0, 5.0, inMarch(2, 10), "q0"),
                                         QStringLiteral("2026-03-02 10:00:01.000Z"));
        StatusRowPlaces::storeFromServer(c, status("mp", "M", "[15]", "[8.0]", 0, 2.0, inMarch(2, 10), "p0"),
                                         QStringLiteral("2026-03-02 10:00:00.000Z"));
    });
    auto& inventory = InventoryDB::instance();
    EXPECT_EQ(await(inventory.getProductStats("steel")).stats, (Stats{{Stages::purchaseStock, {5.0, 5.0, 0, 4, 2}}}));
    EXPECT_EQ(await(inventory.getProductsStats(inMarch(3, 0), ProductType::purchase)).value("steel").stats,
              (Stats{{Stages::purchaseStock, {5.0, 5.0, 0, 4, 2}}}));

    const QList<BillOfMaterialDBItem> byP = await(inventory.getBillOfMaterials("P"));
    ASSERT_EQ(byP.size(), 1);
    EXPECT_DOUBLE_EQ(byP.first().usage, 2.0);
    const QList<BillOfMaterialDBItem> byQ = await(inventory.getBillOfMaterials("Q"));
    ASSERT_EQ(byQ.size(), 1);
    EXPECT_DOUBLE_EQ(byQ.first().usage, 3.0);
}

namespace {

// Every stored status row, as the straightforward reading below takes it.
struct StoredRow {
    qint64 rowid;
    QString batch;
    qint64 date;
    double used;
    QString states;
    QString measures;
    int unit;
};

// The stock figures read the plain way: every status row of every live batch of the products
// asked for, the newest at the cut-off kept per batch by sorting (date, then storing
// order), its pieces summed per stage. No cut-off: no limit.
Stats plainReading(sql::Connection& c, const QStringList& products, std::optional<qint64> cutoff,
                   const std::optional<QString>& batchNo = std::nullopt)
{
    QHash<QString, QString> productOfBatch;
    for (const sql::SqlRow& row : c.query("SELECT id, product_id, batch_no, action FROM inventory_info"))
        if (row.value(u"action").toInt() < 3 && products.contains(row.value(u"product_id").toString())
            && (!batchNo || *batchNo == row.value(u"batch_no").toString()))
            productOfBatch.insert(row.value(u"id").toString(), row.value(u"product_id").toString());
    QHash<QString, StoredRow> newest;
    for (const sql::SqlRow& row : c.query("SELECT rowid, * FROM inventory_status_info")) {
        const StoredRow r{row.value(u"rowid").toLongLong(),    row.value(u"inventory_id").toString(),
                          row.value(u"date").toLongLong(),     row.value(u"used").toDouble(),
                          row.value(u"states_map").toString(), row.value(u"unit_value").toString(),
                          row.value(u"unit").toInt()};
        if (!productOfBatch.contains(r.batch) || (cutoff && r.date > *cutoff))
            continue;
        const auto kept = newest.constFind(r.batch);
        if (kept == newest.cend() || std::tuple(r.date, r.rowid) > std::tuple(kept->date, kept->rowid))
            newest.insert(r.batch, r);
    }
    Stats stats;
    for (const StoredRow& r : std::as_const(newest)) {
        const product_info p = c.selectSingle<product_info>("id = ?", {productOfBatch.value(r.batch)});
        const QJsonArray states = QJsonDocument::fromJson(r.states.toUtf8()).array();
        const QJsonArray measures = QJsonDocument::fromJson(r.measures.toUtf8()).array();
        for (qsizetype k = 0; k < states.size(); ++k) {
            ProductStats& s = stats[enumFromIndex<Stages>(states.at(k).toInt())];
            s.count += k < measures.size() ? measures.at(k).toDouble() : 0.0;
            s.used = std::max(s.used, r.used);
            s.unit = std::max(s.unit, r.unit);
            s.baseUnit = p.baseUnit;
            s.pkgMultiplier = p.pkgMultiplier;
        }
    }
    return stats;
}

// The stock history read the plain way: every row with its batch, the live ones of live batches
// kept, sorted by (date, storing order); each batch's last row before the start, and the
// rows from the start to the end.
QHash<QString, ProductStockHistory> plainHistory(sql::Connection& c, const QDateTime& start, const QDateTime& end)
{
    struct Placed {
        std::pair<qint64, qint64> place;
        QString product;
        inventory_status_info row;
    };
    QList<Placed> rows;
    for (const sql::SqlRow& row :
         c.query("SELECT isi.rowid AS place, ii.product_id AS product, ii.action AS batch_action,"
                 " isi.* FROM inventory_status_info AS isi"
                 " INNER JOIN inventory_info AS ii ON ii.id = isi.inventory_id")) {
        const auto status = sql::fromRow<inventory_status_info>(row);
        if (row.value(u"batch_action").toInt() < 3 && status.action < 3)
            rows.append({{sql::storedSeconds(status.date), row.value(u"place").toLongLong()},
                         row.value(u"product").toString(),
                         status});
    }
    std::sort(rows.begin(), rows.end(), [](const Placed& a, const Placed& b) { return a.place < b.place; });
    QHash<QString, std::pair<QList<inventory_status_info>, QList<inventory_status_info>>> records;
    QHash<QString, Placed> lastBefore;
    for (const Placed& r : rows) {
        if (r.row.date < start)
            lastBefore.insert(r.row.inventoryId, r);
        else if (r.row.date <= end)
            records[r.product].second.append(r.row);
    }
    QList<Placed> before = lastBefore.values();
    std::sort(before.begin(), before.end(), [](const Placed& a, const Placed& b) { return a.place < b.place; });
    for (const Placed& r : before)
        records[r.product].first.append(r.row);
    QHash<QString, ProductStockHistory> histories;
    for (auto it = records.begin(); it != records.end(); ++it)
        histories.insert(it.key(), ProductStockHistory::of(it->first, it->second));
    return histories;
}

// The histories the register is handed, kept by product; a product handed an empty one has no
// entry, as in the plain reading.
QHash<QString, ProductStockHistory> readHistories(sql::Connection& c, const QStringList& products,
                                                  const QDateTime& start, const QDateTime& end)
{
    QHash<QString, ProductStockHistory> histories;
    StockHistory::forEach(c, products, start, end, [&](qsizetype place, const ProductStockHistory& history) {
        if (!history.before.isEmpty() || !history.during.isEmpty())
            histories.insert(products.at(place), history);
    });
    return histories;
}

// A history with the edges of the newest-row lookups: rows on a cut-off instant and a second
// either side, rows of one moment in their storing order (their places) whatever their `used`, a status row marked
// deleted, a deleted batch, a batch without rows, another product of the type and products of the other type.
void seedEdges(sql::Connection& c)
{
    c.insert(product("frame", int(ProductType::sales)));
    c.insert(product("bike", int(ProductType::sales), 1, 1));
    c.insert(product("steel", int(ProductType::purchase)));
    c.insert(product("idle", int(ProductType::sales)));
    batch(c, "A", "frame");
    c.insert(status("a0", "A", "[3,3]", "[1.0,2.0]", 0, 0.0, inMarch(1, 10)));
    c.insert(status("a1", "A", "[4,3]", "[1.0,2.0]", 1, 0.5, inMarch(2, 23, 59, 59)));
    c.insert(status("a2", "A", "[4,4]", "[1.0,2.0]", 2, 0.5, inMarch(3, 0)));
    batch(c, "B", "frame");
    c.insert(status("b0", "B", "[3,3,3]", "[1.0,1.0,1.0]", 0, 0.0, inMarch(1, 12)));
    // One moment: the row stored last is the later, also b1 with the smallest `used`, stored
    // after them all and so the newest of the moment.
    c.insert(status("b2", "B", "[6,6,3]", "[1.0,1.0,1.0]", 0, 3.0, inMarch(2, 10)));
    c.insert(status("b3", "B", "[10,6,3]", "[1.0,1.0,1.0]", 0, 3.0, inMarch(2, 10)));
    c.insert(status("b4", "B", "[10,10,3]", "[1.0,1.0,1.0]", 2, 3.0, inMarch(2, 10)));
    c.insert(status("b1", "B", "[4,3,3]", "[1.0,1.0,1.0]", 1, 1.0, inMarch(2, 10)));
    c.insert(status("a9", "A", "[3,4]", "[1.0,2.0]", 0, 2.0, inMarch(2, 10))); // another batch's row of that moment
    batch(c, "D", "frame"); // deleted with its document
    c.insert(status("d0", "D", "[4]", "[9.0]", 0, 0.0, inMarch(1, 10)));
    c.execute("UPDATE inventory_info SET action = 3 WHERE id = 'D'");
    batch(c, "E", "frame"); // no rows yet
    batch(c, "C", "bike");
    c.insert(status("c0", "C", "[4]", "[2.0]", 0, 0.0, inMarch(2, 10)));
    c.insert(status("c1", "C", "[6]", "[2.0]", 0, 0.0, inMarch(2, 11)));
    c.execute("UPDATE inventory_status_info SET action = 3 WHERE id = 'c1'");
    batch(c, "S", "steel");
    c.insert(status("s0", "S", "[15]", "[7.5]", 0, 0.0, inMarch(1, 10)));
    c.insert(status("s1", "S", "[15]", "[5.0]", 0, 2.5, inMarch(2, 10)));
}

} // namespace

// The figures against the plain reading on the edge history; the status row marked deleted still
// counts, as the figures always did.
TEST(StockStatistics, NewestRowPerBatchMatchesThePlainReading)
{
    EncryptedStore store;
    store.run(seedEdges);
    auto& inventory = InventoryDB::instance();
    const QStringList sales{"frame", "bike", "idle"};

    QList<QDateTime> cutoffs;
    for (const QDateTime& row :
         {inMarch(1, 10), inMarch(1, 12), inMarch(2, 10), inMarch(2, 11), inMarch(2, 23, 59, 59), inMarch(3, 0)})
        cutoffs << row.addSecs(-1) << row << row.addSecs(1);
    for (const QDateTime& cutoff : cutoffs) {
        const QString when = cutoff.toString(Qt::ISODate);
        const auto byType = await(inventory.getProductsStats(cutoff, ProductType::sales));
        for (const QString& p : sales) {
            const Stats plain =
                store.run([&](sql::Connection& c) { return plainReading(c, {p}, sql::storedSeconds(cutoff)); });
            EXPECT_EQ(byType.value(p).stats, plain) << qPrintable(p) << " at " << qPrintable(when);
            EXPECT_EQ(byType.contains(p), !plain.isEmpty()) << qPrintable(p) << " at " << qPrintable(when);
            EXPECT_EQ(await(inventory.getProductStats(p, std::nullopt, cutoff)).stats, plain)
                << qPrintable(p) << " at " << qPrintable(when);
        }
        EXPECT_EQ(await(inventory.getProductStats("frame", QStringLiteral("B-B"), cutoff)).stats,
                  store.run([&](sql::Connection& c) {
                      return plainReading(c, {"frame"}, sql::storedSeconds(cutoff), QStringLiteral("B-B"));
                  }))
            << qPrintable(when);
        EXPECT_EQ(await(inventory.getProductsStats(cutoff, ProductType::purchase)).value("steel").stats,
                  store.run([&](sql::Connection& c) { return plainReading(c, {"steel"}, sql::storedSeconds(cutoff)); }))
            << qPrintable(when);
    }
    for (const QString& p : sales)
        EXPECT_EQ(await(inventory.getProductStats(p)).stats, store.run([&](sql::Connection& c) {
            return plainReading(c, {p}, std::nullopt);
        })) << qPrintable(p);

    // The day series: each day at its last second, the row at 23:59:59 on its own day.
    const auto series = await(inventory.getProductStatsByDate(inMarch(1, 8), inMarch(4, 8), "frame"));
    EXPECT_EQ(series.keys(), (QList<QDateTime>{inMarch(1, 8), inMarch(2, 8), inMarch(3, 8)}));
    for (auto it = series.begin(); it != series.end(); ++it) {
        const qint64 endOfDay = sql::storedSeconds(QDateTime(it.key().date(), QTime(23, 59, 59)));
        EXPECT_EQ(it.value().stats, store.run([&](sql::Connection& c) { return plainReading(c, {"frame"}, endOfDay); }))
            << qPrintable(it.key().toString(Qt::ISODate));
    }
}

// The register's history against the plain reading, for periods whose ends fall on rows, a
// second away from them, and between rows of one moment.
TEST(StockHistory, RowsBeforeAndDuringAPeriodMatchThePlainReading)
{
    EncryptedStore store;
    store.run(seedEdges);
    const QStringList products{"frame", "bike", "steel", "idle"};
    const QList<QDateTime> starts{inMarch(1, 10),       inMarch(1, 10, 0, 1), inMarch(2, 10),
                                  inMarch(2, 10, 0, 1), inMarch(2, 12),       inMarch(3, 0)};
    const QList<QDateTime> ends{inMarch(2, 9, 59, 59), inMarch(2, 10), inMarch(2, 23, 59, 58), inMarch(2, 23, 59, 59),
                                inMarch(3, 0)};
    for (const QDateTime& start : starts) {
        for (const QDateTime& end : ends) {
            if (end < start)
                continue;
            const QString period = start.toString(Qt::ISODate) + " to " + end.toString(Qt::ISODate);
            const auto [read, plain] = store.run([&](sql::Connection& c) {
                return std::pair{readHistories(c, products, start, end), plainHistory(c, start, end)};
            });
            EXPECT_EQ(read.keys().size(), plain.keys().size()) << qPrintable(period);
            for (auto it = plain.begin(); it != plain.end(); ++it)
                EXPECT_TRUE(read.value(it.key()) == it.value()) << qPrintable(it.key() + " " + period);
        }
    }
}

// A row whose piece arrays do not read fails its own product's history only, not the products
// read after it, whether the row falls in the period or before it.
TEST(StockHistory, AnUnreadableRowMarksOnlyItsProduct)
{
    EncryptedStore store;
    store.run(seedEdges);
    store.run([](sql::Connection& c) {
        c.execute("UPDATE inventory_status_info SET states_map = '[4, 1.5]' WHERE id = 'c0'");
    });
    for (const QDateTime& start : {inMarch(1, 10), inMarch(2, 10, 0, 1)}) {
        const QString period = start.toString(Qt::ISODate);
        const auto [read, plain] = store.run([&](sql::Connection& c) {
            return std::pair{readHistories(c, {"frame", "bike", "steel"}, start, inMarch(3, 0)),
                             plainHistory(c, start, inMarch(3, 0))};
        });
        EXPECT_FALSE(read.value("bike").unreadable.isEmpty()) << qPrintable(period);
        for (const char* kept : {"frame", "steel"}) {
            EXPECT_TRUE(read.value(kept).unreadable.isEmpty()) << kept << qPrintable(period);
            EXPECT_TRUE(read.value(kept) == plain.value(kept)) << kept << qPrintable(period);
        }
    }
}
