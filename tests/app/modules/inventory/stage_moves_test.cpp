/*
 * Runs the stage-move and batch-update controllers against a seeded store with a fixed clock and
 * recorded prompts, so a test can follow a scan from its text to the rows on screen and on to the
 * stored stages and documents. The usual path is to open a controller, queue codes, wait for the
 * queue to empty, save, then read the store back. Prompts, counters and the store are shared by
 * the controllers a test opens, so an unsaved entry or a moved piece left by one is seen by the
 * next. The second fixture reuses the seed for batch updates.
 */
#include "app/database/models/client_db.h"
#include "app/database/models/inventory_db.h"
#include "app/utils/document_manager.h"
#include "app/domain/inventory_records/doc_details.h"
#include "app/database/models/preference_db.h"
#include "app/database/schema/tables.h"
#include "app/modules/inventory/controllers/batch_update_controller.h"
#include "app/modules/inventory/controllers/inventory_states_controller.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/unit_of_measures.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/in_march.h"
#include "fixtures/recording_prompts.h"
#include "fixtures/signed_in_user.h"
#include "platform/core/clock.h"
#include "platform/navigation/navigator.h"

#include <QCoroTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A keyed store at 10 March 2024 12:00: sale product Tray with batch T-1 (pieces in Finished
// Goods, Finished Goods, Production, Staging) and T-2 (Finished Goods, Store), purchase
// material Resin (batch R-1 in stock) in Tray's bill of material, and customer Asha.
class StageMovesTest : public ::testing::Test {
protected:
    // The three product batches keep per-piece data in JSON arrays where position i belongs to
    // piece number i + 1. Expected lists in the tests follow that order, so changing an array here
    // shifts them.
    void SetUp() override
    {
        store.run([](sql::Connection& c) {
            c.insert(product_info{"resin", "Resin", "P_001", std::nullopt, true, enumIndex(ProductType::purchase), 1,
                                  enumIndex(UnitCategory::weight), 1, inMarch(1), std::nullopt, std::nullopt});
            c.insert(product_info{"tray", "Tray", "S_001", std::nullopt, true, enumIndex(ProductType::sales), 1,
                                  enumIndex(UnitCategory::individualUnits), 1, inMarch(1), std::nullopt, std::nullopt});
            client_info asha;
            asha.id = "cust";
            asha.name = "Asha";
            asha.type = enumIndex(ClientType::customer);
            c.insert(asha);
            // One tray takes 2.0 of resin. The staging test relies on this figure together with
            // the 3.0 held by each piece of R-1.
            c.insert(product_schema_info{"bom1", 2.0, 2, 0, "tray", "resin"});
            c.insert(inventory_doc_info{"doc-r", inMarch(1), enumIndex(DocTypes::inward), "IN-1", std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt});
            c.insert(inventory_doc_info{"doc-t", inMarch(2), enumIndex(DocTypes::internal), "NB-1", std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt});
            c.insert(inventory_info{"r1", "R-1", 0, "resin", "doc-r"});
            c.insert(
                inventory_status_info{"r1-0", "[15,15,15]", 2, "[3.0,3.0,3.0]", 0, "", inMarch(1), 0, "r1", "r1-0"});
            c.insert(inventory_info{"t1", "T-1", 0, "tray", "doc-t"});
            // Pieces T-1-1 and T-1-2 are at stage 4, T-1-3 at 3 and T-1-4 at 1. That gives the
            // dispatch tests two movable pieces and one refused one, and the material tests a
            // piece still in Staging.
            c.insert(
                inventory_status_info{"t1-0", "[4,4,3,1]", 0, "[1.0,1.0,1.0,1.0]", 0, "", inMarch(2), 0, "t1", "t1-0"});
            c.insert(inventory_info{"t2", "T-2", 0, "tray", "doc-t"});
            c.insert(inventory_status_info{"t2-0", "[4,6]", 0, "[1.0,1.0]", 0, "", inMarch(2), 0, "t2", "t2-0"});
        });
        // These names are the ones expected in messages and rows: a piece at stage 6 must show as
        // "Store". They have to be stored before a controller is opened.
        await(PreferenceDB::instance().putString(
            Preferences::saleStages,
            R"([{"stage":1,"name":"Staging"},{"stage":3,"name":"Moulding"},{"stage":4,"name":"Finished Goods"},)"
            R"({"stage":6,"name":"Store"},{"stage":10,"name":"Dispatch"},{"stage":19,"name":"Return"}])"));
        await(PreferenceDB::instance().putString(Preferences::purchaseStages, R"([{"stage":15,"name":"Stock"}])"));
    }

    // Runs the store's settling in twenty rounds, since a finished step can start another that a
    // single round would not cover.
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            store.settle();
    }

    // The third argument lists the stages a piece may come from. T-1-3 is in Production, which is
    // not among them, so a dispatch refuses it. The last argument holds a document id when an
    // existing document is edited.
    static StageMoveArgs dispatch() { return {StageType::sales, Stages::saleDispatch, dispatchFrom, {}, std::nullopt}; }
    // A return accepts pieces from the dispatch stage alone, so a piece has to be dispatched
    // first.
    static StageMoveArgs returns()
    {
        return {StageType::sales, Stages::saleReturn, {Stages::saleDispatch}, {}, std::nullopt};
    }
    static inline const QList<Stages> dispatchFrom{Stages::saleFG,     Stages::saleLFG,    Stages::saleStore1,
                                                   Stages::saleStore2, Stages::saleStore3, Stages::saleStore4};

    // The callbacks are set before start so that nothing the controller does from then on goes
    // uncounted. The task from start is not awaited; settling lets it run, and the caller gets a
    // controller that has finished opening.
    std::shared_ptr<InventoryStatesController> open(StageMoveArgs args)
    {
        auto controller = std::make_shared<InventoryStatesController>(std::move(args));
        // Both callbacks capture the fixture and add to its counters, which therefore cover every
        // controller the test opens through this helper.
        controller->closeScreen = [this] { ++closed; };
        controller->startInventoryPush = [this] { ++pushes; };
        (void)controller->start();
        settle();
        return controller;
    }

    // Queues the codes back to back, without waiting between them, as a fast scanner would, then
    // waits for the queue to drain. The result of the wait is dropped, so a timeout shows up as a
    // failed expectation in the test.
    void scan(InventoryStatesController& c, const QStringList& codes)
    {
        for (const QString& code : codes)
            c.addCode(code);
        (void)QTest::qWaitFor([&] {
            // Settling has to happen inside the condition, because a queued lookup needs the
            // store's work to move on before the queue can become idle.
            settle();
            return !c.codes.busy();
        });
    }

    // Keeps the order of the rows, so comparisons with it also check the order in which pieces
    // were listed.
    static QStringList codesOf(const InventoryStatesController& c)
    {
        QStringList codes;
        for (const StockActionRowData& row : c.rows.values())
            codes << row.pieceCode;
        return codes;
    }

    // Reads the newest status of a batch back from the store, not from a controller. The batch
    // must exist, because the result is dereferenced without a check.
    QList<Stages> stagesOf(const QString& batchNo)
    {
        return PieceArrays::statesMapFromJson(
            await(InventoryDB::instance().getLatestInventoryByBatchNo(batchNo))->status.statesMap);
    }

    QList<inventory_doc_info> documents(DocTypes type)
    {
        return store.run(
            [type](sql::Connection& c) { return c.select<inventory_doc_info>("type = ?", {enumIndex(type)}); });
    }

    // Declared first, so it is in place before the store and the user are built and is destroyed
    // after them. It makes 10 March 2024 today for the date checks.
    Clock::Fixed clock{QDateTime(QDate(2024, 3, 10), QTime(12, 0))};
    EncryptedStore store;
    SignedInUser owner = SignedInUser::owner();
    // The separator stands between the title and the text of a recorded question, as in "Document:
    // Do you want to update this document?".
    RecordingPrompts prompts{QStringLiteral(": ")};
    int closed = 0;
    int pushes = 0;
};

TEST_F(StageMovesTest, TheScannerChecksEachCodeInOrderAndSaysWhy)
{
    // The arguments are part of a case because the same code is judged differently by target:
    // T-1-1 is refused for a return and again, with another message, for a move to the stage it is
    // already at.
    struct Case {
        StageMoveArgs args;
        QString code;
        QString message; // empty: listed
    };
    // With an empty list of source stages the origin is not restricted, which lets the "already in
    // same stage" check be reached. T-2-2 is at stage 6, one of the dispatch sources, so it is
    // listed.
    const QList<Case> cases{
        {dispatch(), "12", "Please enter valid batch number"},
        {dispatch(), "T-1-x", "Error while fetching inventory"},
        {dispatch(), "X-x", "Error while fetching inventory"}, // the piece number is read first
        {dispatch(), "T-1-0", "Error while fetching inventory"},
        {dispatch(), "T-1-9", "Error while fetching inventory"},
        {dispatch(), "X-1", "Batch number not found"},
        {dispatch(), "R-1-1", "Purchase product can't be moved to other stages"},
        {dispatch(), "T-1-3", "This product can't be moved to Dispatch"},
        {returns(), "T-1-1", "This product can't be moved to Return"},
        {{StageType::sales, Stages::saleFG, {}, {}, std::nullopt}, "T-1-1", "Item already in same stage"},
        {{StageType::purchase, Stages::purchaseStock, {}, {}, std::nullopt},
         "T-1-1",
         "Sale product can't be moved to other stages"},
        {dispatch(), "T-2-2", ""},
    };
    for (const Case& each : cases) {
        // The recorder outlives the cases, and the whole message list is compared below, so
        // leftovers from the previous case would fail the next.
        prompts.messages.clear();
        auto controller = open(each.args);
        scan(*controller, {each.code});
        SCOPED_TRACE(each.code.toStdString());
        if (each.message.isEmpty()) {
            EXPECT_TRUE(prompts.messages.isEmpty());
            EXPECT_EQ(codesOf(*controller), QStringList{each.code});
            EXPECT_EQ(controller->rows.at(0).currentStageName, QStringLiteral("Store"));
        } else {
            EXPECT_EQ(prompts.messages, QStringList{each.message});
            EXPECT_TRUE(controller->rows.isEmpty());
        }
    }
}

// All three codes are queued before the first lookup has ended, so the duplicate check must hold
// for scans still in the queue. "T-1-01" reads as piece 1 and counts as the same piece despite its
// different text.
TEST_F(StageMovesTest, TwoQuickScansOfOneCodeListItOnce)
{
    auto controller = open(dispatch());
    scan(*controller, {"T-1-1", "T-1-1", "T-1-01"});
    EXPECT_EQ(codesOf(*controller), QStringList{"T-1-1"});
    EXPECT_EQ(prompts.messages, (QStringList{"Item already exist", "Item already exist"}));
}

TEST_F(StageMovesTest, AScannerSpaceOrTabAroundACodeIsNoPartOfIt)
{
    auto controller = open(dispatch());
    // After trimming, the third entry is empty and is dropped silently, while the fourth equals
    // the first. Four scans therefore give two rows and one message.
    scan(*controller, {" T-2-2", "T-2-1\t", " \t", "\tT-2-2 \r\n"});
    EXPECT_EQ(codesOf(*controller), (QStringList{"T-2-2", "T-2-1"}));
    EXPECT_EQ(prompts.messages, QStringList{"Item already exist"}) << "a blank scan does nothing";
}

TEST_F(StageMovesTest, ADispatchWritesOneOutwardDocumentAndClearsTheUnsavedEntry)
{
    // Must be stored before opening, because the controller takes its document number then: 006
    // becomes 007.
    await(PreferenceDB::instance().putString(Preferences::lastDocNumber, "DOC_006"));
    prompts.answer = false; // no restore offered: nothing stored yet
    auto controller = open(dispatch());
    EXPECT_EQ(controller->docNo, QStringLiteral("DOC_007"));
    EXPECT_EQ(controller->targetName(), QStringLiteral("Dispatch"));
    scan(*controller, {"T-1-1", "T-2-1", "T-1-2"});
    controller->setClient(await(ClientDB::instance().getClientById("cust")).value());
    // A single space is kept as typed and has to reach the document's extras unchanged.
    controller->vehicleNo = " ";
    settle();
    // The entry is already stored while the screen is open and before any save, which is what
    // makes a later restore possible.
    EXPECT_TRUE(await(PreferenceDB::instance().getString(Preferences::unsavedDispatchBatch))->contains("T-2-1"));

    // Saving asks for confirmation, so the answer has to change from the "no" used while opening.
    prompts.answer = true;
    await(controller->save());
    settle();
    EXPECT_EQ(prompts.questions.last(),
              QStringLiteral("Inventory States: Do you want to update these stock to Dispatch?"));
    const QList<inventory_doc_info> outward = documents(DocTypes::outward);
    ASSERT_EQ(outward.size(), 1);
    EXPECT_EQ(outward[0].dcNo, QStringLiteral("DOC_007"));
    EXPECT_EQ(outward[0].clientId, QStringLiteral("cust"));
    EXPECT_EQ(outward[0].extras, QStringLiteral(R"({"vehicle_no":" "})"));
    // The details group pieces by batch in the order the batches were first scanned. T-1-1, T-2-1,
    // T-1-2 become t1 with pieces 1 and 2, then t2 with piece 1; these numbers count from one,
    // unlike the array positions.
    const DocDetails details = DocDetails::fromJson(*outward[0].details);
    ASSERT_EQ(details.batches.size(), 2);
    EXPECT_EQ(details.batches[0].first, QStringLiteral("t1"));
    EXPECT_EQ(details.batches[0].second.statuses.at(0).second.batchSeq, (QList<int>{1, 2}));
    EXPECT_EQ(details.batches[1].second.statuses.at(0).second.batchSeq, (QList<int>{1}));
    EXPECT_EQ(stagesOf("T-1"),
              (QList<Stages>{Stages::saleDispatch, Stages::saleDispatch, Stages::saleProduction, Stages::saleStaging}));
    EXPECT_EQ(stagesOf("T-2")[0], Stages::saleDispatch);
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::lastDocNumber)), QStringLiteral("DOC_007"));
    // A cleared entry is the stored text "null", not an absent preference.
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::unsavedDispatchBatch)), QStringLiteral("null"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("Status updated successfully"));

    // The return of one dispatched piece: a return document, the piece at the return stage.
    auto back = open(returns());
    scan(*back, {"T-1-2"});
    await(back->save());
    settle();
    ASSERT_EQ(documents(DocTypes::returnDoc).size(), 1);
    EXPECT_EQ(stagesOf("T-1")[1], Stages::saleReturn);

    // The dispatch's header edit lists its pieces and changes the header only.
    auto edit = open({StageType::sales, Stages::saleDispatch, dispatchFrom, {}, outward[0].id});
    // The rows come from the document, so they follow its batch order and not the scan order.
    // T-1-2 is still listed although it has since been returned.
    EXPECT_EQ(codesOf(*edit), (QStringList{"T-1-1", "T-1-2", "T-2-1"}));
    EXPECT_EQ(edit->rows.at(0).currentStageName, QStringLiteral("saleDispatch"));
    EXPECT_EQ(edit->clientName(), QStringLiteral("Asha"));
    edit->invoiceNo = "INV-9";
    await(edit->save());
    settle();
    EXPECT_EQ(prompts.questions.last(), QStringLiteral("Document: Do you want to update this document?"));
    EXPECT_EQ(documents(DocTypes::outward).at(0).invoiceNo, QStringLiteral("INV-9"));
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("Document updated successfully"));
}

TEST_F(StageMovesTest, AnUnsavedDispatchIsOfferedBackAndCheckedAgainstTheStoreAsItIsNow)
{
    {
        // This controller goes out of scope at the end of the block without a save. The settling
        // before that gives the entry time to be stored.
        auto controller = open(dispatch());
        scan(*controller, {"T-1-1", "T-2-1"});
        controller->setClient(await(ClientDB::instance().getClientById("cust")).value());
        settle();
    }
    // T-2-1 is dispatched meanwhile, by a dispatch that does not take up the entry.
    prompts.answer = false;
    auto elsewhere = open(dispatch());
    prompts.answer = true;
    scan(*elsewhere, {"T-2-1"});
    // That save clears the entry, as every successful move does; put it back as it was.
    const QString kept = DispatchPref{inMarch(10, 12), {"T-1-1", "T-2-1"}, QString("cust"), QString("DOC_001"),
                                      QString(),       QString(),          QString(),       QString()}
                             .toJsonString();
    await(elsewhere->save());
    settle();
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::unsavedDispatchBatch)), QStringLiteral("null"));
    await(PreferenceDB::instance().putString(Preferences::unsavedDispatchBatch, kept));

    prompts.messages.clear();
    auto restored = open(dispatch());
    (void)QTest::qWaitFor([&] {
        // Restored codes pass through the same queue as scans, so the rows are complete only once
        // it is idle.
        settle();
        return !restored->codes.busy();
    });
    EXPECT_TRUE(prompts.questions.last().startsWith("Restore entries: Do you want to restore unsaved entries?"));
    // T-1-1 is still in Finished Goods and passes. T-2-1 now stands at the dispatch stage, which
    // is not an allowed source, so it is refused with the usual message while the client is still
    // restored.
    EXPECT_EQ(codesOf(*restored), QStringList{"T-1-1"});
    EXPECT_EQ(restored->clientName(), QStringLiteral("Asha"));
    EXPECT_EQ(prompts.messages, QStringList{"This product can't be moved to Dispatch"});

    // "No" drops it.
    prompts.answer = false;
    auto declined = open(dispatch());
    EXPECT_TRUE(declined->rows.isEmpty());
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::unsavedDispatchBatch)), QStringLiteral("null"));
}

TEST_F(StageMovesTest, AFailingWriteKeepsTheScreenItsRowsAndTheUnsavedEntry)
{
    prompts.answer = false;
    auto controller = open(dispatch());
    scan(*controller, {"T-1-1"});
    settle();
    // The store refuses the document, as a full disk would; the transaction takes nothing.
    store.run([](sql::Connection& c) {
        // The trigger aborts the insert of the document, so the save fails inside its transaction
        // and the piece must stay at its old stage.
        c.executeScript(
            "CREATE TRIGGER refuse BEFORE INSERT ON inventory_doc_info BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    });
    // Read before the save to have a value to compare with afterwards; the test asks that the
    // entry is unchanged, whatever it holds.
    const std::optional<QString> entry = await(PreferenceDB::instance().getString(Preferences::unsavedDispatchBatch));
    prompts.answer = true;
    await(controller->save());
    settle();
    EXPECT_TRUE(documents(DocTypes::outward).isEmpty());
    EXPECT_EQ(stagesOf("T-1")[0], Stages::saleFG);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(codesOf(*controller), QStringList{"T-1-1"});
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::unsavedDispatchBatch)), entry);
    EXPECT_TRUE(prompts.messages.last().startsWith("Failed to save"));
}

TEST_F(StageMovesTest, BadOrFutureDatesAndMissingRightsBlockTheSave)
{
    auto controller = open(dispatch());
    scan(*controller, {"T-1-1"});
    // 31 February does not exist, so the text is refused as a date before the later checks matter.
    controller->typedDate("31-02-2024");
    await(controller->save());
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("Please enter a valid date"));
    controller->typedDate("11-03-2024");
    await(controller->save());
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("Document date should not be greater than today"));
    // A valid past date removes the date errors, leaving the missing right as the reason for the
    // next refusal.
    controller->typedDate("09-03-2024");
    {
        // This user's rights name saleFG but not the dispatch stage, and what counts is the right
        // for the target. The user is signed in for this block alone.
        SignedInUser worker(3, QJsonObject{{"saleFG", 15}});
        await(controller->save());
        EXPECT_EQ(prompts.messages.last(), QStringLiteral("You do not have the right to move stock to Dispatch"));
    }
    EXPECT_TRUE(documents(DocTypes::outward).isEmpty());
}

TEST_F(StageMovesTest, LeavingStagingAsksForTheMaterialBatchesOfOnePiece)
{
    auto controller = open({StageType::sales, Stages::saleProduction, {}, {}, std::nullopt});
    QList<double> asked;
    std::optional<QList<BillOfMaterialItemForUI>> answer;
    // Stands in for the material dialog. It returns whatever the captured variable holds at that
    // moment: empty at first, like a cancelled dialog, so the scan lists nothing, and filled in
    // before the second scan.
    controller->askBillOfMaterialBatches =
        [&](product_info, QDateTime, double pieces) -> QCoro::Task<std::optional<QList<BillOfMaterialItemForUI>>> {
        asked << pieces;
        co_return answer;
    };
    scan(*controller, {"T-1-4"});
    EXPECT_EQ(prompts.messages, QStringList{"Please select batch for all Bill of Materials"});
    EXPECT_TRUE(controller->rows.isEmpty());

    QList<BillOfMaterialItemForUI> lines;
    for (const BillOfMaterialItem& item : await(DocumentManager().getBoMItemList("tray", controller->date.value()))) {
        BillOfMaterialItemForUI line;
        // Copies the shared base part of the item into the line; the selection fields belong to
        // the derived type and are set separately below.
        static_cast<BillOfMaterialItem&>(line) = item;
        line.selectedBatches = item.availableBatches;
        line.selectedBatchNos = {"R-1"};
        lines << line;
    }
    answer = lines;
    scan(*controller, {"T-1-4"});
    // Asked once per scan, each time for one piece, even though the batch has four.
    EXPECT_EQ(asked, (QList<double>{1, 1}));
    ASSERT_EQ(controller->rows.size(), 1);
    await(controller->save());
    settle();
    EXPECT_EQ(stagesOf("T-1")[3], Stages::saleProduction);
    // The tray uses 2.0 of resin, taken from the first piece of R-1: 3.0 - 2.0 = 1.0. The other
    // two pieces stay whole.
    EXPECT_EQ(PieceArrays::unitValueFromJson(
                  await(InventoryDB::instance().getLatestInventoryByBatchNo("R-1"))->status.unitValue),
              (QList<double>{1.0, 3.0, 3.0}));
}

// Inherits the seed, counters and prompts. Its own codesOf hides the one in the base class, so
// that version is not found by plain name in these tests.
class BatchUpdateTest : public StageMovesTest {
protected:
    std::shared_ptr<BatchUpdateController> openUpdate(BatchUpdateArgs args)
    {
        auto controller = std::make_shared<BatchUpdateController>(std::move(args));
        controller->closeScreen = [this] { ++closed; };
        controller->startInventoryPush = [this] { ++pushes; };
        (void)controller->start();
        settle();
        return controller;
    }
    // Works like scan in the base fixture, for the other controller: queue everything first, then
    // settle until the lookups are done.
    void look(BatchUpdateController& c, const QStringList& codes)
    {
        for (const QString& code : codes)
            c.addCode(code);
        (void)QTest::qWaitFor([&] {
            settle();
            return !c.codes.busy();
        });
    }
    static QStringList codesOf(const BatchUpdateController& c)
    {
        QStringList codes;
        for (const StockActionRowData& row : c.rows.values())
            codes << row.pieceCode;
        return codes;
    }
};

TEST_F(BatchUpdateTest, AllPiecesIsTheChoiceFromTheOpeningAndAnEarlyChoiceStays)
{
    auto controller = std::make_shared<BatchUpdateController>(BatchUpdateArgs{StageType::sales, std::nullopt, {},
                                                                              std::nullopt});
    // Checked before start, so the default cannot depend on anything that is loaded.
    EXPECT_EQ(controller->pieceSelectMode(), BatchUpdateController::all);
    (void)controller->start();
    controller->pieceSelectMode.set(BatchUpdateController::one); // before the departments are read
    settle();
    EXPECT_EQ(controller->pieceSelectMode(), BatchUpdateController::one);
}

TEST_F(BatchUpdateTest, AScannerSpaceOrTabAroundACodeIsNoPartOfIt)
{
    auto controller = openUpdate({StageType::sales, std::nullopt, {}, std::nullopt});
    // Switches from the default so that a code stands for a single piece; T-1-2 would otherwise
    // not be a separate choice.
    controller->pieceSelectMode.set(BatchUpdateController::one);
    look(*controller, {"T-1-1\t", " T-1-2 "});
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('|').toStdString();
    EXPECT_EQ(codesOf(*controller), (QStringList{"T-1-1", "T-1-2"}));
}

TEST_F(BatchUpdateTest, OneThenAllMoveWithTheRightSnapshots)
{
    auto controller = openUpdate({StageType::sales, std::nullopt, {}, std::nullopt});
    EXPECT_EQ(controller->pieceSelectMode(), BatchUpdateController::all);
    controller->pieceSelectMode.set(BatchUpdateController::one);
    // A piece number beyond the batch's four gives "Batch number not found" here, whereas the
    // stage-move controller answers the same code with a fetching error. Number 0 and the repeat
    // have messages of their own, so four codes leave one row.
    look(*controller, {"T-1-9", "T-1-0", "T-1-1", "T-1-1"});
    EXPECT_EQ(prompts.messages,
              (QStringList{"Batch number not found", "Error while fetching inventory", "Batch is already in list"}));
    ASSERT_EQ(codesOf(*controller), QStringList{"T-1-1"});
    // A new row starts with its current stage as target, so it stands for no move until a stage is
    // selected.
    EXPECT_EQ(controller->rows.at(0).targetStageName, QStringLiteral("Finished Goods"));
    await(controller->onStageSelected(0, Stages::saleStore1));
    EXPECT_EQ(controller->rows.at(0).targetStageName, QStringLiteral("Store"));
    await(controller->onUpdate());
    settle();
    EXPECT_EQ(stagesOf("T-1"),
              (QList<Stages>{Stages::saleStore1, Stages::saleFG, Stages::saleProduction, Stages::saleStaging}));
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("Status updated successfully"));

    // From the dashboard: the batch's pieces at Finished Goods, all moved at once.
    auto all = openUpdate({StageType::sales, QString("T-1"), {}, Stages::saleFG});
    (void)QTest::qWaitFor([&] {
        settle();
        return !all->codes.busy();
    });
    EXPECT_FALSE(all->showsScanner());
    // T-1-1 went to the store in the first half of this test, so T-1-2 is the one piece of T-1
    // left at Finished Goods.
    EXPECT_EQ(codesOf(*all), QStringList{"T-1-2"});
    look(*all, {"T-2-1"});
    EXPECT_EQ(codesOf(*all), (QStringList{"T-1-2", "T-2-1"}));
    await(all->updateAllStages(Stages::saleStore1));
    EXPECT_EQ(all->rows.at(1).targetStageName, QStringLiteral("Store"));
    {
        // The rows were chosen while the owner was signed in, but the right is checked again at
        // the update, against the user signed in by then.
        SignedInUser worker(3, QJsonObject{{"saleFG", 15}});
        await(all->onUpdate());
        EXPECT_EQ(prompts.messages.last(), QStringLiteral("You do not have the right to move stock to Store"));
        EXPECT_EQ(stagesOf("T-2")[0], Stages::saleFG);
    }
    // Signs in another user, since the worker's block has ended; the same rows that were just
    // refused now go through.
    SignedInUser ownerAgain(0, {});
    await(all->onUpdate());
    settle();
    EXPECT_EQ(stagesOf("T-1")[1], Stages::saleStore1);
    // T-2-2 was at this stage from the start, so the update moved just the first piece of T-2.
    EXPECT_EQ(stagesOf("T-2"), (QList<Stages>{Stages::saleStore1, Stages::saleStore1}));
}

// While "Move all to" waits for the material question, a row is removed and another looked up:
// neither is undone when the answer comes.
TEST_F(BatchUpdateTest, MoveAllKeepsRowsRemovedOrAddedWhileItAsks)
{
    auto controller = openUpdate({StageType::sales, std::nullopt, {}, std::nullopt});
    controller->pieceSelectMode.set(BatchUpdateController::one);
    // T-1-4 is the piece in Staging and so the one that needs material. It is put second on
    // purpose: removing the first row shifts it from index 1 to 0 while the question is open.
    look(*controller, {"T-2-1", "T-1-4"});
    ASSERT_EQ(codesOf(*controller), (QStringList{"T-2-1", "T-1-4"}));
    QList<BillOfMaterialItemForUI> lines;
    for (const BillOfMaterialItem& item : await(DocumentManager().getBoMItemList("tray", controller->date.value()))) {
        BillOfMaterialItemForUI line;
        static_cast<BillOfMaterialItem&>(line) = item;
        line.selectedBatches = item.availableBatches;
        lines << line;
    }
    controller->askBillOfMaterialBatches =
        [&](product_info, QDateTime, double) -> QCoro::Task<std::optional<QList<BillOfMaterialItemForUI>>> {
        // Changes the list in the middle of the running move, so an answer applied by the old
        // index would miss its row.
        controller->removeRow(0);
        controller->addCode("T-1-1");
        // Waits by suspending, which lets the event loop run the queued lookup; a blocking wait
        // here would keep the queue from ever becoming idle.
        while (controller->codes.busy())
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return lines;
    };
    await(controller->updateAllStages(Stages::saleProduction));
    // T-2-1 must not come back and T-1-1 must not be lost, as would happen if a copy of the rows
    // taken before the question were written back.
    ASSERT_EQ(codesOf(*controller), (QStringList{"T-1-4", "T-1-1"}));
    EXPECT_EQ(controller->rows.at(0).targetStage, Stages::saleProduction);
    EXPECT_TRUE(controller->rows.at(0).billOfMaterials.has_value());
    EXPECT_EQ(controller->rows.at(1).targetStage, controller->rows.at(1).currentStage)
        << "looked up after the choice, so not part of it";
}

} // namespace
