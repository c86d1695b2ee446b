/*
 * Moves pieces of stored batches between stages and checks the snapshots the engine returns. A
 * move copies the newest row at or before its date, changes the moved pieces, and carries the
 * change into every later row, or is refused if a later row contradicts it. Pieces that leave
 * staging for production also draw material, which adds rows for the material batch. Prepared rows
 * must be written before the next move can build on them, which is what moveAndStore is for.
 */
#include "engine_store.h"

#include "app/database/models/inventory_status_db.h"

namespace {

class StockUpdate : public EngineStore {
protected:
    // The default date, the 9th, is before the fixed clock and so passes as not in the future.
    static StockUpdateData update(QList<StockActionRowData> rows, const QDateTime& date = at(9))
    {
        return {std::move(rows), "moved", date};
    }
    static StockUpdateResponse prepare(const StockUpdateData& data)
    {
        return await(DocumentManager().prepareInventoryForStockUpdate(data));
    }
    // Prepares the move and writes its rows as the stage-move screens do.
    static void moveAndStore(const StockUpdateData& data)
    {
        const StockUpdateResponse response = prepare(data);
        // A failed ASSERT leaves only this helper, not the calling test, and needs a function that
        // returns void. The rows are then not written, and the caller's later expectations fail
        // too.
        ASSERT_TRUE(response.success) << response.message.toStdString();
        await(InventoryStatusDB().addInventoryStatus(response.statuses));
    }
    static QString currentStages(const QString& batchId)
    {
        const auto latest = await(InventoryStatusDB().getLatestInventoryStatusByInventoryId(batchId));
        // A batch without rows gives "none", so a comparison fails readably instead of an empty
        // result being dereferenced.
        return latest ? latest->statesMap : QStringLiteral("none");
    }
};

TEST_F(StockUpdate, MoveDatedNowMakesOneSnapshotFromTheLastOne)
{
    storeBatch("s1", "tray", DocTypes::internal, {{at(1), "[4,4,4]", "[1.0,1.0,1.0]", 0.0}}, 0);
    // Piece 3 has the same stage on both sides. It stays in the snapshot as 4 and is left out of
    // batchSeqMap.
    const StockUpdateResponse response = prepare(
        update({move("s1", 2, Stages::saleFG, Stages::saleStore1), move("s1", 3, Stages::saleFG, Stages::saleFG)}));
    ASSERT_TRUE(response.success) << response.message.toStdString();
    EXPECT_EQ(response.message, "Inventory prepared successfully for stock update");
    ASSERT_EQ(response.statuses.size(), 1);
    const inventory_status_info& row = response.statuses.first();
    EXPECT_EQ(row.statesMap, "[4,6,4]");
    EXPECT_EQ(row.unitValue, "[1.0,1.0,1.0]");
    EXPECT_EQ(row.parentStatusId, row.id);
    EXPECT_EQ(row.note, "moved");
    EXPECT_EQ(row.action, enumIndex(ActionTypes::create));
    // Maps the id of the new row to the numbers of the pieces that moved, counted from 1. The
    // extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ(response.batchSeqMap, (QMap<QString, QList<int>>{{row.id, {2}}}));
}

TEST_F(StockUpdate, BackDatedMoveRewritesLaterSnapshotsUnlessTheyContradictIt)
{
    // On the 8th piece 2 went to the stores; on the 9th piece 3 did.
    storeBatch(
        "s1", "tray", DocTypes::internal,
        {{at(1), "[4,4,4]", "[1.0,1.0,1.0]"}, {at(8), "[4,6,4]", "[1.0,1.0,1.0]"}, {at(9), "[4,6,6]", "[1.0,1.0,1.0]"}},
        0);

    // Piece 1 on the 5th: it stayed in FG afterwards, so both later rows take the move.
    const StockUpdateResponse response = prepare(update({move("s1", 1, Stages::saleFG, Stages::saleStore2)}, at(5)));
    ASSERT_TRUE(response.success) << response.message.toStdString();
    // Later rows come first, newest to oldest, and the new row comes last. The two stored rows
    // keep their ids and dates, and each takes stage 7 for piece 1 while its other pieces stay as
    // they were.
    ASSERT_EQ(response.statuses.size(), 3);
    EXPECT_EQ(response.statuses[0].id, "s1-2");
    EXPECT_EQ(response.statuses[0].statesMap, "[7,6,6]");
    EXPECT_EQ(response.statuses[0].action, enumIndex(ActionTypes::update));
    EXPECT_EQ(response.statuses[1].id, "s1-1");
    EXPECT_EQ(response.statuses[1].statesMap, "[7,6,4]");
    EXPECT_EQ(response.statuses[1].date, at(8));
    EXPECT_EQ(response.statuses[2].statesMap, "[7,4,4]") << "built from the row before the 5th";
    EXPECT_EQ(response.statuses[2].date, at(5));

    // Piece 3 on the 5th: it was still in FG on the 8th and in the stores on the 9th, so the
    // later rows contradict the move.
    const StockUpdateResponse refused = prepare(update({move("s1", 3, Stages::saleFG, Stages::saleStore2)}, at(5)));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, "Unable to update inventory status");
    // A contradiction yields no rows at all, so a caller cannot store a move that is only partly
    // carried through.
    EXPECT_TRUE(refused.statuses.isEmpty());
    EXPECT_FALSE(refused.batchSeqMap);
}

TEST_F(StockUpdate, LaterSnapshotCheck)
{
    // Rows newest first; the move takes piece 1 from FG to store 2.
    auto row = [](const QString& states) {
        return inventory_status_info{"x", states, 0, "[1.0,1.0]", 0, "", at(9), 0, "s1", "x"};
    };
    struct Case {
        const char* what;
        QList<inventory_status_info> later;
        int piece;
        bool allowed;
    };
    // An empty list allows the move, and a single row that does not fit forbids it: in the fourth
    // case [4,4] agrees, but the newer [6,4] already has piece 1 in another store. Piece 3 does
    // not exist in a row of two states and has to be refused rather than read past the end.
    const Case cases[] = {
        {"no later rows", {}, 1, true},
        {"still where it was", {row("[4,4]"), row("[4,6]")}, 1, true},
        {"already at the target", {row("[7,4]")}, 1, true},
        {"moved on after the date", {row("[6,4]"), row("[4,4]")}, 1, false},
        {"where it cannot move from", {row("[10,4]")}, 1, false},
        {"a piece the batch lacks", {row("[4,4]")}, 3, false},
    };
    for (const Case& c : cases) {
        const QList<BatchSeqWithStage> moves{{c.piece, Stages::saleStore2}};
        // The check is static and gets its rows as an argument, so none of these batches needs to
        // be stored.
        EXPECT_EQ(DocumentManager::verifyBatchSeqInventoryStatusList(c.later, moves), c.allowed) << c.what;
    }
}

TEST_F(StockUpdate, LeavingStagingForProductionConsumesForEveryProducedPiece)
{
    storeBatch("m1", "resin", DocTypes::inward, {{at(1), stock3x3, "[3.0,3.0,3.0]"}});
    storeBatch("s1", "tray", DocTypes::internal, {{at(2), "[1,1,1]", "[1.0,1.0,1.0]"}}, 0);
    // Two pieces go to production and one is cancelled, so material is needed for two.
    QList<StockActionRowData> rows{move("s1", 1, Stages::saleStaging, Stages::saleProduction),
                                   move("s1", 2, Stages::saleStaging, Stages::saleProduction),
                                   move("s1", 3, Stages::saleStaging, Stages::saleStagingCancelled)};

    const StockUpdateResponse missing = prepare(update(rows));
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.message, "No Bill of Materials found for stock update");

    // The bill of materials sits on the first row alone and still covers the second: 2.0 kg per
    // piece for two pieces makes 4.0.
    rows[0].billOfMaterials = QList<BillOfMaterialItemForUI>{resinLine(2.0, {"m1"})};
    const StockUpdateResponse response = prepare(update(rows));
    ASSERT_TRUE(response.success) << response.message.toStdString();
    // The moved batch's row comes first and the material row after it, linked through
    // parentStatusId. The 4.0 kg empties piece 1 and takes 1.0 from piece 2.
    ASSERT_EQ(response.statuses.size(), 2);
    EXPECT_EQ(response.statuses[0].statesMap, "[3,3,2]");
    const inventory_status_info& consumption = response.statuses[1];
    EXPECT_EQ(consumption.inventoryId, "m1");
    EXPECT_DOUBLE_EQ(consumption.used, 4.0) << "two produced pieces, the cancelled one consumes nothing";
    EXPECT_EQ(consumption.unitValue, "[0.0,2.0,3.0]");
    EXPECT_EQ(consumption.parentStatusId, response.statuses[0].id);
}

TEST_F(StockUpdate, LaterStagesConsumeNothing)
{
    storeBatch("m1", "resin", DocTypes::inward, {{at(1), stock3x3, "[3.0,3.0,3.0]"}});
    storeBatch("s1", "tray", DocTypes::internal, {{at(2), "[1,3]", "[1.0,1.0]"}}, 0);
    // Only piece 1 leaves staging. Counting piece 2 as well, which goes from production to FG,
    // would make used 2.0 instead of 1.0.
    QList<StockActionRowData> rows{move("s1", 1, Stages::saleStaging, Stages::saleProduction),
                                   move("s1", 2, Stages::saleProduction, Stages::saleFG)};
    rows[0].billOfMaterials = QList<BillOfMaterialItemForUI>{resinLine(1.0, {"m1"})};
    const StockUpdateResponse response = prepare(update(rows));
    ASSERT_TRUE(response.success) << response.message.toStdString();
    ASSERT_EQ(response.statuses.size(), 2);
    EXPECT_DOUBLE_EQ(response.statuses[1].used, 1.0) << "only the piece that left staging";
}

// A date picked in the calendar is always 00:00, so moves of one batch often share an instant:
// each builds on the newest row at or before its date, and none undoes another.
TEST_F(StockUpdate, MovesOfOneBatchAtOneInstantAllHold)
{
    const QDateTime fifth(QDate(2024, 3, 5), QTime(0, 0));
    storeBatch("s1", "tray", DocTypes::internal, {{at(1, 0), "[4,4,4]", "[1.0,1.0,1.0]"}}, 0);
    // Stored before the next prepare, otherwise the second move would build on [4,4,4] and drop
    // piece 1's move.
    moveAndStore(update({move("s1", 1, Stages::saleFG, Stages::saleStore1)}, fifth));

    const StockUpdateResponse second = prepare(update({move("s1", 2, Stages::saleFG, Stages::saleStore2)}, fifth));
    ASSERT_TRUE(second.success) << second.message.toStdString();
    ASSERT_EQ(second.statuses.size(), 1) << "the first move's row is the base, not a later row to rewrite";
    EXPECT_EQ(second.statuses.first().statesMap, "[6,7,4]");
    await(InventoryStatusDB().addInventoryStatus(second.statuses));
    EXPECT_EQ(currentStages("s1"), "[6,7,4]") << "piece 1 stays in store 1";

    // A move dated before both rewrites them; written again they keep their order.
    moveAndStore(update({move("s1", 3, Stages::saleFG, Stages::saleStore1)}, at(4, 0)));
    // The 4th gets [4,4,6], and the two rows of the 5th become [6,4,6] and [6,7,6]. They share one
    // instant, so if rewriting swapped them the current state would be [6,4,6] and piece 2 would
    // seem to be back in FG.
    EXPECT_EQ(currentStages("s1"), "[6,7,6]");
    const auto stats = await(InventoryDB::instance().getProductStats("tray")).stats;
    EXPECT_DOUBLE_EQ(stats.value(Stages::saleStore1).count, 2.0);
    EXPECT_DOUBLE_EQ(stats.value(Stages::saleStore2).count, 1.0);
    // A stage without pieces has no entry in the stats, rather than an entry of zero.
    EXPECT_FALSE(stats.contains(Stages::saleFG));
}

TEST_F(StockUpdate, AProductionAtTheInstantOfAMaterialMoveConsumesFromTheMovedState)
{
    const QDateTime fifth(QDate(2024, 3, 5), QTime(0, 0));
    storeBatch("m1", "resin", DocTypes::inward, {{at(1), stock3x3, "[3.0,3.0,3.0]"}});
    storeBatch("s1", "tray", DocTypes::internal, {{at(2), "[1]", "[1.0]"}}, 0);
    // Scraps piece 1 at midnight on the 5th, the same instant the production below is dated, so
    // the consumption has to start from this row and not from the one of the 1st.
    moveAndStore(update({move("m1", 1, Stages::purchaseStock, Stages::purchaseScrap)}, fifth));

    QList<StockActionRowData> rows{move("s1", 1, Stages::saleStaging, Stages::saleProduction)};
    rows[0].billOfMaterials = QList<BillOfMaterialItemForUI>{resinLine(2.0, {"m1"})};
    const StockUpdateResponse production = prepare(update(rows, fifth));
    ASSERT_TRUE(production.success) << production.message.toStdString();
    ASSERT_EQ(production.statuses.size(), 2);
    const inventory_status_info& consumption = production.statuses[1];
    EXPECT_EQ(consumption.statesMap, "[16,15,15]") << "the scrapped piece stays scrapped";
    // Piece 1 keeps its 3.0 kg but is in state 16, so it is passed over, and piece 2 gives 2.0 of
    // its 3.0.
    EXPECT_EQ(consumption.unitValue, "[3.0,1.0,3.0]") << "taken from the first piece still in stock";
    await(InventoryStatusDB().addInventoryStatus(production.statuses));
    EXPECT_EQ(currentStages("m1"), "[16,15,15]");
    // The stats add up the measures of the pieces in a stage: 1.0 and 3.0 kg are in stock, and the
    // scrapped 3.0 is not counted there.
    EXPECT_DOUBLE_EQ(await(InventoryDB::instance().getProductStats("resin")).stats.value(Stages::purchaseStock).count,
                     4.0);
}

} // namespace
