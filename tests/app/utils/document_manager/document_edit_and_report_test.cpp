/*
 * Exercises editing a stored document's header and building its report, against a real store.
 * Documents are prepared by the document manager, which only returns rows; a separate database
 * call writes them, and the report then reads them back by id. Batch history is a series of dated
 * snapshots, and a document's details name the snapshots and pieces it touched. That link decides
 * both which rows a redate moves and which row a report reads.
 */
#include "engine_store.h"

#include "app/utils/utils.h"

namespace {

class DocumentEditAndReport : public EngineStore {
protected:
    // An inward document of resin in grams: two batches of 2 pieces of 0.5 kg, vehicle KA-01.
    inventory_doc_info storeInward()
    {
        departments("[]", R"([{"stage":15,"name":"Store"}])");
        DocProduct first;
        first.id = "r1";
        first.productName = "Resin";
        first.productId = "resin";
        first.qty = "2";
        first.measure = "500";
        first.batchNo = "R-1";
        first.baseUnit = enumIndex(UnitCategory::weight);
        first.unit = enumIndex(WeightUnit::Gram);
        // The second line differs only in id and batch number, so the document yields two batches
        // with equal contents.
        DocProduct second = first;
        second.id = "r2";
        second.batchNo = "R-2";
        DocumentData data = document(DocTypes::inward, {first, second}, at(2));
        data.vehicleNo = "KA-01";
        const DocumentResponse response = await(DocumentManager().prepareInvetoryWithDocument(data));
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(response.success);
        await(InventoryDB::instance().addDocument(*response.doc, response.items));
        return *response.doc;
    }
};

TEST_F(DocumentEditAndReport, HeaderEditRedatesEveryFirstSnapshotAndClearsTheVehicle)
{
    const inventory_doc_info stored = storeInward();
    // The header carries no product lines and no vehicle number; only date and note are new.
    DocumentData header = document(DocTypes::inward, {}, at(3));
    header.note = "redated";
    const UpdateDocumentResponse response =
        await(DocumentManager().prepareUpdateInvetoryWithDocument(stored.id, header));
    ASSERT_TRUE(response.success) << response.message.toStdString();
    EXPECT_EQ(response.message, "");
    EXPECT_EQ(response.doc->extras, std::nullopt);
    // One snapshot for each of the two batches, both of which must take the new date and note.
    ASSERT_EQ(response.statuses.size(), 2);
    for (const inventory_status_info& row : response.statuses) {
        EXPECT_EQ(row.date, at(3));
        EXPECT_EQ(row.note, "redated");
        EXPECT_EQ(row.action, enumIndex(ActionTypes::create)) << "never uploaded";
    }
    await(InventoryDB::instance().updateDocument(*response.doc, response.statuses));
    // Reads the row again, since the response alone would not show that the null extras reached
    // the database.
    const inventory_doc_info after =
        run([&](sql::Connection& c) { return c.selectSingle<inventory_doc_info>("id = ?", {stored.id}); });
    EXPECT_EQ(after.inventoryDate, at(3));
    EXPECT_EQ(after.extras, std::nullopt) << "a cleared vehicle number is cleared";
}

// Redating a document's snapshot past another change of its batch would reorder the batch's
// history: a dispatch moved before an earlier move would vanish behind it.
TEST_F(DocumentEditAndReport, ARedateMayNotCarryASnapshotPastAnotherChangeOfItsBatch)
{
    // Piece 1 to store 1 on the 3rd, piece 2 dispatched on the 5th, piece 1 to store 2 on the 7th.
    storeBatch("s1", "tray", DocTypes::internal,
               {{at(1), "[4,4,4]", "[1.0,1.0,1.0]"},
                {at(3), "[6,4,4]", "[1.0,1.0,1.0]"},
                {at(5), "[6,10,4]", "[1.0,1.0,1.0]"},
                {at(7), "[7,10,4]", "[1.0,1.0,1.0]"}},
               0);
    run([](sql::Connection& c) {
        // Snapshots of a batch are numbered from 0, so s1-2 is the one of the 5th, and batch_seq
        // names piece 2, which was dispatched then.
        c.insert(inventory_doc_info{"out", at(5), enumIndex(DocTypes::outward), "OUT-1", std::nullopt, std::nullopt,
                                    R"({"s1":{"s1-2":{"batch_seq":[2]}}})", std::nullopt, 0, std::nullopt});
    });
    const QString beforeMessage = "Batch B-s1 was updated before this document\nPlease choose a later date";
    const QString afterMessage = "Batch B-s1 was updated after the document date\nPlease choose an earlier date";
    struct Case {
        const char* what;
        QDateTime date;
        QString refusal; // empty: allowed
    };
    // The neighbouring changes are on the 3rd and the 7th, and both limits are inclusive: a date
    // equal to a neighbour's is allowed because the snapshot keeps its place in the sequence. Only
    // the 2nd and the 8th cross a neighbour, each with its own message.
    const Case cases[] = {
        {"back past the move of the 3rd", at(2), beforeMessage},
        {"back, still after that move", at(4), {}},
        {"back to the very instant of that move: stays after it", at(3), {}},
        {"the same date", at(5), {}},
        {"on, still before the move of the 7th", at(6), {}},
        {"on to the very instant of that move: stays before it", at(7), {}},
        {"on past the move of the 7th", at(8), afterMessage},
    };
    // The prepared update is never written, so every case starts from the document dated the 5th.
    for (const Case& c : cases) {
        const UpdateDocumentResponse response =
            await(DocumentManager().prepareUpdateInvetoryWithDocument("out", document(DocTypes::outward, {}, c.date)));
        EXPECT_EQ(response.success, c.refusal.isEmpty()) << c.what;
        EXPECT_EQ(response.message, c.refusal) << c.what;
        if (response.success) {
            ASSERT_EQ(response.statuses.size(), 1) << c.what;
            // Only the dispatch's own snapshot is returned for redating; the other moves of the
            // batch keep their dates.
            EXPECT_EQ(response.statuses.first().id, "s1-2") << c.what;
        }
    }
}

TEST_F(DocumentEditAndReport, ReportOfAnInwardDocumentShowsMeasuresInTheLineUnit)
{
    const inventory_doc_info stored = storeInward();
    const std::optional<ReportInfo> report = await(Utils::getDocumentReportData(stored.id));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->note, "made");
    ASSERT_EQ(report->items.size(), 2);
    for (const ReportProductItem& item : report->items) {
        EXPECT_EQ(item.pieces, 2);
        // The pieces are held as 0.5 kg and shown as 500 because the line was entered in grams.
        EXPECT_DOUBLE_EQ(item.unitValue, 500.0);
        EXPECT_EQ(item.unit, enumIndex(WeightUnit::Gram));
        EXPECT_TRUE(item.billOfMaterials.isEmpty());
    }
    // An unknown id gives an empty result, not an exception.
    EXPECT_FALSE(await(Utils::getDocumentReportData("missing")));
}

TEST_F(DocumentEditAndReport, ReportOfADispatchReadsTheSnapshotItsDetailsName)
{
    // A dispatch back-dated to the 5th moved pieces 2 and 3 and rewrote the row of the 8th,
    // which its details list first, with no pieces.
    storeBatch("s1", "tray", DocTypes::internal,
               {{at(1), "[4,4,4]", "[0.5,0.5,0.5]"},
                {at(5), "[4,10,10]", "[0.5,0.5,0.5]"},
                {at(8), "[6,10,10]", "[0.5,0.5,0.5]"}},
               enumIndex(WeightUnit::Gram));
    run([](sql::Connection& c) {
        c.execute("UPDATE product_info SET base_unit = 4 WHERE id = 'tray'");
        // Only s1-1, the snapshot of the 5th, lists pieces. The entry for s1-2 is empty and must
        // add neither a report line nor a piece.
        c.insert(inventory_doc_info{"out", at(5), enumIndex(DocTypes::outward), "OUT-1", std::nullopt, std::nullopt,
                                    R"({"s1":{"s1-2":{"batch_seq":[]},"s1-1":{"batch_seq":[2,3]}}})", std::nullopt, 1,
                                    std::nullopt});
        // Marks just the row of the 5th, so the note in the report reveals which snapshot was
        // read.
        c.execute("UPDATE inventory_status_info SET note = 'dispatched' WHERE id = 's1-1'");
    });
    const std::optional<ReportInfo> report = await(Utils::getDocumentReportData("out"));
    ASSERT_TRUE(report);
    ASSERT_EQ(report->items.size(), 1);
    // Counts the two pieces named in batch_seq, not the three in the batch.
    EXPECT_EQ(report->items[0].pieces, 2);
    EXPECT_DOUBLE_EQ(report->items[0].unitValue, 500.0);
    EXPECT_EQ(report->note, "dispatched");
}

TEST_F(DocumentEditAndReport, ReportOfAProductionListsTheConsumedBatches)
{
    departments(R"([{"stage":3,"name":"Moulding"}])", R"([{"stage":15,"name":"Store"}])");
    // Each batch holds two pieces of 1.0, so 2.0 per batch and 4.0 together.
    storeBatch("m1", "resin", DocTypes::inward, {{at(1), "[15,15]", "[1.0,1.0]"}});
    storeBatch("m2", "resin", DocTypes::inward, {{at(1), "[15,15]", "[1.0,1.0]"}});
    DocProduct tray = trayLine("T-1");
    // The tray needs 3.0, more than either batch holds, so the consumption has to be split.
    tray.billOfMaterials = {resinLine(3.0, {"m1", "m2"})};
    const DocumentResponse response =
        await(DocumentManager().prepareInvetoryWithDocument(document(DocTypes::internal, {tray})));
    ASSERT_TRUE(response.success) << response.message.toStdString();
    // The report looks the document up by id, so the prepared rows have to be stored first.
    await(InventoryDB::instance().addDocument(*response.doc, response.items));

    const std::optional<ReportInfo> report = await(Utils::getDocumentReportData(response.doc->id));
    ASSERT_TRUE(report);
    ASSERT_EQ(report->items.size(), 1);
    const QList<BillOfMaterialDBItem>& used = report->items[0].billOfMaterials;
    // Batches are used in the order they were given: m1 is emptied for 2.0 and m2 supplies the
    // remaining 1.0.
    ASSERT_EQ(used.size(), 2);
    EXPECT_EQ(used[0].batchNo, "B-m1");
    EXPECT_DOUBLE_EQ(used[0].usage, 2.0);
    EXPECT_EQ(used[1].batchNo, "B-m2");
    EXPECT_DOUBLE_EQ(used[1].usage, 1.0);
}

} // namespace
