/*
 * Takes new documents through prepareInvetoryWithDocument and checks the rows it builds, for
 * material coming in and for production that consumes it. Preparing only returns the document and
 * its items; addDocument has to write them before historyOf can read them back or a later document
 * can see the reduced stock. A consumption row holds the state of the whole material batch after
 * the draw, with one entry per piece. Tests that never store therefore see the same starting stock
 * on every call.
 */
#include "engine_store.h"

namespace {

class NewDocument : public EngineStore {};

// Here qty is the number of pieces and measure the size of each one in the given unit, both as
// text just as a form supplies them.
DocProduct resinLineOf(const QString& batchNo, const QString& qty, const QString& measure, int unit)
{
    DocProduct line;
    line.id = "line-" + batchNo;
    line.productName = "Resin";
    line.productId = "resin";
    line.qty = qty;
    line.measure = measure;
    line.batchNo = batchNo;
    line.baseUnit = enumIndex(UnitCategory::weight);
    line.unit = unit;
    return line;
}

TEST_F(NewDocument, InwardPiecesStartInPurchaseStagingWhenTheCompanyHasIt)
{
    // The sale list defaults to empty, which an internal document would be refused for.
    struct Case {
        QString batch;
        QString purchaseDepartments;
        QString states;
        QString saleDepartments = "[]";
    };
    // With stage 13 in the purchase list the pieces start there; without it they start in stage
    // 15. The third case has a cut-off JSON text as its sale list, so reading it could not yield a
    // department.
    for (const Case& c : {Case{"R-1", R"([{"stage":13,"name":"Gate"},{"stage":15,"name":"Store"}])", "[13,13,13]"},
                          Case{"R-2", R"([{"stage":15,"name":"Store"}])", "[15,15,15]"},
                          // An inward document never reads the sale list.
                          Case{"R-3", R"([{"stage":15,"name":"Store"}])", "[15,15,15]", R"([{"stage":)"}}) {
        SCOPED_TRACE(c.batch.toStdString());
        departments(c.saleDepartments, c.purchaseDepartments);
        DocumentData data = document(DocTypes::inward, {resinLineOf(c.batch, "3", "500", enumIndex(WeightUnit::Gram))});
        data.vehicleNo = "  KA-01 ";
        const DocumentResponse response = await(DocumentManager().prepareInvetoryWithDocument(data));
        // A fatal check, because the code below dereferences response.doc and uses the items.
        ASSERT_TRUE(response.success) << response.message.toStdString();
        EXPECT_EQ(response.message, "Inventory prepared successfully for internal document");
        ASSERT_EQ(response.items.size(), 1);
        ASSERT_TRUE(await(InventoryDB::instance().addDocument(*response.doc, response.items)));

        const inventory_doc_info doc = run([&](sql::Connection& store) {
            return store.selectSingle<inventory_doc_info>("id = ?", {response.doc->id});
        });
        EXPECT_EQ(doc.extras, R"({"vehicle_no":"  KA-01 "})") << "stored untrimmed";
        EXPECT_EQ(doc.action, enumIndex(ActionTypes::create));
        // The stored batch takes the id of the document line, which is why its history is looked
        // up under "line-" plus the batch number.
        const QList<inventory_status_info> rows = historyOf("line-" + c.batch);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].statesMap, c.states);
        // 500 g is kept as 0.5 kg for each of the three pieces, while the unit column still
        // records grams, the unit of entry. Code that reads these values must not convert them by
        // that unit again.
        EXPECT_EQ(rows[0].unitValue, "[0.5,0.5,0.5]");
        EXPECT_EQ(rows[0].unit, enumIndex(WeightUnit::Gram));
        // A batch's own row is its own parent; a consumption row points to the row of the produced
        // batch instead.
        EXPECT_EQ(rows[0].parentStatusId, rows[0].id);
        EXPECT_EQ(rows[0].date, at(5));
    }
}

TEST_F(NewDocument, DirectProductionConsumesInPieceOrderAndDeletionGivesItBack)
{
    // FG is listed first, yet production has to start in stage 3, so the order of the list alone
    // does not decide.
    departments(R"([{"stage":4,"name":"FG"},{"stage":3,"name":"Moulding"}])", R"([{"stage":15,"name":"Store"}])");
    storeBatch("m1", "resin", DocTypes::inward, {{at(1), stock3x3, "[3.0,3.0,3.0]"}});
    DocProduct tray = trayLine("T-1");
    tray.billOfMaterials = {resinLine(5.0, {"m1"})};

    const DocumentResponse response =
        await(DocumentManager().prepareInvetoryWithDocument(document(DocTypes::internal, {tray})));
    ASSERT_TRUE(response.success) << response.message.toStdString();
    const InventoryEntryItem& item = response.items.first();
    EXPECT_EQ(item.inventoryStatus.statesMap, "[3]") << "the first bill-of-material stage the company has";
    ASSERT_EQ(item.bomInventoryStatus.size(), 1);
    const inventory_status_info& consumption = item.bomInventoryStatus.first();
    // 5.0 kg is drawn front to back: piece 1 gives all of its 3.0 and goes to state 17, piece 2
    // gives 2.0 and stays in 15 with 1.0 left, piece 3 is untouched.
    EXPECT_EQ(consumption.statesMap, "[17,15,15]");
    EXPECT_EQ(consumption.unitValue, "[0.0,1.0,3.0]");
    EXPECT_DOUBLE_EQ(consumption.used, 5.0);
    EXPECT_EQ(consumption.parentStatusId, item.inventoryStatus.id);
    EXPECT_EQ(consumption.date, at(5));
    EXPECT_EQ(consumption.note, "made");

    ASSERT_TRUE(await(InventoryDB::instance().addDocument(*response.doc, response.items)));
    await(InventoryDB::instance().markDeleteDocumentTransaction(response.doc->id));
    // historyOf leaves out rows whose action is 3 or higher, so its last row is the state that
    // still counts after the deletion.
    const inventory_status_info back = historyOf("m1").last();
    EXPECT_EQ(back.statesMap, stock3x3);
    EXPECT_EQ(back.unitValue, "[3.0,3.0,3.0]");
    EXPECT_DOUBLE_EQ(back.used, 0.0);
}

TEST_F(NewDocument, TwoLinesDrawingOnOneMaterialBatchBothTakeTheirShare)
{
    departments(R"([{"stage":3,"name":"Moulding"}])", R"([{"stage":15,"name":"Store"}])");
    storeBatch("m1", "resin", DocTypes::inward, {{at(1), stock3x3, "[3.0,3.0,3.0]"}});
    DocProduct first = trayLine("T-1");
    first.billOfMaterials = {resinLine(4.0, {"m1"})};
    DocProduct second = trayLine("T-2");
    second.billOfMaterials = {resinLine(2.5, {"m1"})};

    // Both lines are prepared in one call, before anything is written, so the second has to see
    // what the first took. 4.0 leaves [0.0,2.0,3.0], and 2.5 more leaves [0.0,0.0,2.5]. Had each
    // started from the stored row, the batch would give the same kilograms twice.
    const DocumentResponse response =
        await(DocumentManager().prepareInvetoryWithDocument(document(DocTypes::internal, {first, second})));
    ASSERT_TRUE(response.success) << response.message.toStdString();
    ASSERT_TRUE(await(InventoryDB::instance().addDocument(*response.doc, response.items)));
    const inventory_status_info latest = historyOf("m1").last();
    EXPECT_EQ(latest.statesMap, "[17,17,15]");
    EXPECT_EQ(latest.unitValue, "[0.0,0.0,2.5]");
    // used is a running total for the batch, 4.0 plus 2.5, not the amount of the last draw.
    EXPECT_DOUBLE_EQ(latest.used, 6.5);
    for (const inventory_status_info& row : historyOf("m1"))
        EXPECT_EQ(row.action, row.id == "m1-0" ? 0 : enumIndex(ActionTypes::create))
            << "rows of this call are still to be created";

    // A day later 2.5 is left: the first line cannot be covered.
    first.batchNo = "T-3";
    // T-1 and T-2 are stored by now, so both lines get fresh numbers to keep the refusal about
    // material alone.
    second.batchNo = "T-4";
    const DocumentResponse refused =
        await(DocumentManager().prepareInvetoryWithDocument(document(DocTypes::internal, {first, second}, at(6))));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, "Required quantity is greater than available quantity for Resin");
    // The second line's 2.5 kg would still fit, but one uncovered line refuses the document as a
    // whole and no partial items come back.
    EXPECT_TRUE(refused.items.isEmpty());
}

TEST_F(NewDocument, QuantitiesMeetWithinHalfAHundredth)
{
    departments(R"([{"stage":3,"name":"Moulding"}])", R"([{"stage":15,"name":"Store"}])");
    storeBatch("m1", "resin", DocTypes::inward, {{at(1), "[15]", "[0.7]"}});
    DocProduct tray = trayLine("T-1");
    // The need is given in grams and the stock in kilograms, so they are compared after a
    // conversion that can leave a tiny floating-point difference. Within the tolerance the piece
    // counts as used up: it ends in state 17 with 0.0, not refused and not left with a sliver.
    tray.billOfMaterials = {resinLine(700, {"m1"}, enumIndex(WeightUnit::Gram))};
    const DocumentResponse response =
        await(DocumentManager().prepareInvetoryWithDocument(document(DocTypes::internal, {tray})));
    ASSERT_TRUE(response.success) << response.message.toStdString();
    EXPECT_EQ(response.items.first().bomInventoryStatus.first().statesMap, "[17]");
    EXPECT_EQ(response.items.first().bomInventoryStatus.first().unitValue, "[0.0]");
}

TEST_F(NewDocument, BackDatedConsumptionRealignsLaterRowsOrFails)
{
    departments(R"([{"stage":3,"name":"Moulding"}])", R"([{"stage":15,"name":"Store"}])");
    // Piece 2 was scrapped on the 6th; a production dated the 5th takes 500 g from piece 1.
    storeBatch("m1", "resin", DocTypes::inward, {{at(1), "[15,15]", "[1.0,1.0]"}, {at(6), "[15,16]", "[1.0,1.0]"}});
    DocProduct tray = trayLine("T-1");
    tray.billOfMaterials = {resinLine(500, {"m1"}, enumIndex(WeightUnit::Gram))};
    const DocumentResponse response =
        await(DocumentManager().prepareInvetoryWithDocument(document(DocTypes::internal, {tray})));
    ASSERT_TRUE(response.success) << response.message.toStdString();
    const QList<inventory_status_info>& rows = response.items.first().bomInventoryStatus;
    // The new row of the 5th comes first, followed by the stored row of the 6th, which has to lose
    // the same 0.5 kg because each row is a full snapshot.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].id, "m1-1");
    EXPECT_EQ(rows[1].statesMap, "[15,16]");
    EXPECT_EQ(rows[1].unitValue, "[0.5,1.0]");
    EXPECT_DOUBLE_EQ(rows[1].used, 0.5);
    // The later row keeps its id and date and is marked as an update, so storing it replaces the
    // row instead of adding one.
    EXPECT_EQ(rows[1].action, enumIndex(ActionTypes::update));
    EXPECT_EQ(rows[1].date, at(6));

    // 1.5 kg: the stock of the 5th has it, the scrapped piece of the 6th cannot give it.
    tray.billOfMaterials = {resinLine(1.5, {"m1"})};
    // The first response was not stored, so both pieces still hold 1.0 kg. Piece 1 can give 1.0 of
    // the 1.5, and the other 0.5 would have to come from piece 2, which is in state 16 from the
    // 6th on.
    const DocumentResponse refused =
        await(DocumentManager().prepareInvetoryWithDocument(document(DocTypes::internal, {tray})));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, "Batch B-m1 has not enough left after this date for Resin\nPlease select another batch");
    EXPECT_TRUE(refused.items.isEmpty());
}

} // namespace
