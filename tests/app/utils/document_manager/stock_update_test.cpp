#include "engine_store.h"

namespace {

class StockUpdate : public EngineStore {
protected:
    static StockUpdateData update(QList<StockActionRowData> rows, const QDateTime& date = at(9))
    {
        return {std::move(rows), "moved", date};
    }
    static StockUpdateResponse prepare(const StockUpdateData& data)
    {
        return await(DocumentManager().prepareInventoryForStockUpdate(data));
    }
};

TEST_F(StockUpdate, MoveDatedNowMakesOneSnapshotFromTheLastOne)
{
    storeBatch("s1", "tray", DocTypes::internal, {{at(1), "[4,4,4]", "[1.0,1.0,1.0]", 0.0}}, 0);
    const StockUpdateResponse response = prepare(update({move("s1", 2, Stages::saleFG, Stages::saleStore1),
                                                         move("s1", 3, Stages::saleFG, Stages::saleFG)}));
    ASSERT_TRUE(response.success) << response.message.toStdString();
    EXPECT_EQ(response.message, "Inventory prepared successfully for stock update");
    ASSERT_EQ(response.statuses.size(), 1);
    const inventory_status_info& row = response.statuses.first();
    EXPECT_EQ(row.statesMap, "[4,6,4]");
    EXPECT_EQ(row.unitValue, "[1.0,1.0,1.0]");
    EXPECT_EQ(row.parentStatusId, row.id);
    EXPECT_EQ(row.note, "moved");
    EXPECT_EQ(row.action, enumIndex(ActionTypes::create));
    EXPECT_EQ(response.batchSeqMap, (QMap<QString, QList<int>>{{row.id, {2}}}));
}

TEST_F(StockUpdate, BackDatedMoveRewritesLaterSnapshotsUnlessTheyContradictIt)
{
    // On the 8th piece 2 went to the stores; on the 9th piece 3 did.
    storeBatch("s1", "tray", DocTypes::internal,
               {{at(1), "[4,4,4]", "[1.0,1.0,1.0]"}, {at(8), "[4,6,4]", "[1.0,1.0,1.0]"}, {at(9), "[4,6,6]", "[1.0,1.0,1.0]"}}, 0);

    // Piece 1 on the 5th: it stayed in FG afterwards, so both later rows take the move.
    const StockUpdateResponse response = prepare(update({move("s1", 1, Stages::saleFG, Stages::saleStore2)}, at(5)));
    ASSERT_TRUE(response.success) << response.message.toStdString();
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
    EXPECT_TRUE(refused.statuses.isEmpty());
    EXPECT_FALSE(refused.batchSeqMap);
}

TEST_F(StockUpdate, LaterSnapshotCheck)
{
    // Rows newest first; the move takes piece 1 from FG to store 2.
    auto row = [](const QString& states) { return inventory_status_info{"x", states, 0, "[1.0,1.0]", 0, "", at(9), 0, "s1", "x"}; };
    struct Case {
        const char* what;
        QList<inventory_status_info> later;
        int piece;
        bool allowed;
    };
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
        EXPECT_EQ(DocumentManager::verifyBatchSeqInventoryStatusList(c.later, moves), c.allowed) << c.what;
    }
}

TEST_F(StockUpdate, LeavingStagingForProductionConsumesForEveryProducedPiece)
{
    storeBatch("m1", "resin", DocTypes::inward, {{at(1), stock3x3, "[3.0,3.0,3.0]"}});
    storeBatch("s1", "tray", DocTypes::internal, {{at(2), "[1,1,1]", "[1.0,1.0,1.0]"}}, 0);
    QList<StockActionRowData> rows{move("s1", 1, Stages::saleStaging, Stages::saleProduction),
                                   move("s1", 2, Stages::saleStaging, Stages::saleProduction),
                                   move("s1", 3, Stages::saleStaging, Stages::saleStagingCancelled)};

    const StockUpdateResponse missing = prepare(update(rows));
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.message, "No Bill of Materials found for stock update");

    rows[0].billOfMaterials = QList<BillOfMaterialItemForUI>{resinLine(2.0, {"m1"})};
    const StockUpdateResponse response = prepare(update(rows));
    ASSERT_TRUE(response.success) << response.message.toStdString();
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
    QList<StockActionRowData> rows{move("s1", 1, Stages::saleStaging, Stages::saleProduction),
                                   move("s1", 2, Stages::saleProduction, Stages::saleFG)};
    rows[0].billOfMaterials = QList<BillOfMaterialItemForUI>{resinLine(1.0, {"m1"})};
    const StockUpdateResponse response = prepare(update(rows));
    ASSERT_TRUE(response.success) << response.message.toStdString();
    ASSERT_EQ(response.statuses.size(), 2);
    EXPECT_DOUBLE_EQ(response.statuses[1].used, 1.0) << "only the piece that left staging";
}

} // namespace
