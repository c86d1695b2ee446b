/*
 * Checks that deleting a document gives back the material its productions consumed. In the
 * scenario, document dm brought in material batch m1, and document dp produced batches s1 and s2
 * from it. Most tests delete through markDeleteDocumentTransaction and then compare stored rows
 * and the events listeners heard; the last two call calculateReverseBoM directly, which returns
 * the reversal rows without storing them. Material is given back by adding newer status rows to
 * the batch, so its history stays whole.
 */
#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/utils/document_manager.h"
#include "production_scenario.h"

namespace {

// A snapshot of the four tables a deletion touches. The comparison goes over whole rows, so a
// change in any column shows, not just a row added or lost.
struct Tables {
    QList<inventory_doc_info> documents;
    QList<inventory_info> batches;
    QList<inventory_status_info> statuses;
    QList<batch_specification_info> specifications;
    bool operator==(const Tables&) const = default;
};

class DocumentDeletion : public ProductionScenario {
protected:
    Tables tables()
    {
        return {all<inventory_doc_info>(), all<inventory_info>(), all<inventory_status_info>(),
                all<batch_specification_info>()};
    }

    // Reversal rows are recognised by their note alone. They come oldest first, so the last one is
    // the batch's current state.
    QList<inventory_status_info> reversalsOf(const QString& batchId)
    {
        return run([batchId](sql::Connection& c) {
            return c.select<inventory_status_info>(
                QStringLiteral("inventory_id = ? AND note = 'Reverse BoM' ORDER BY date"), {batchId});
        });
    }
};

} // namespace

TEST_F(DocumentDeletion, AProductionOfTwoLinesGivesBackAllItsMaterialUploadedOrNot)
{
    for (const bool uploaded : {false, true}) {
        SCOPED_TRACE(uploaded ? "uploaded" : "never uploaded");
        // Both passes use the same store and the same ids, so the rows of the first have to go
        // before the scenario is written again.
        run([](sql::Connection& c) {
            for (const char* table :
                 {"inventory_doc_info", "inventory_info", "inventory_status_info", "batch_specification_info"})
                c.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        });
        writeBoth();
        if (uploaded)
            markAllUploaded();
        // Cut down to the whole second: a row dated in whole seconds within this same second would
        // otherwise seem older than the start.
        const QDateTime started = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());

        await(InventoryDB::instance().markDeleteDocumentTransaction("dp"));

        // The material batch is back to its measures, stages and used amount before both
        // consumptions, which stay in its history.
        const auto latest = await(InventoryStatusDB().getLatestInventoryStatusByInventoryId("m1"));
        ASSERT_TRUE(latest.has_value());
        EXPECT_EQ(latest->statesMap, "[15,15,15]");
        EXPECT_EQ(latest->unitValue, "[3.0,3.0,3.0]");
        EXPECT_EQ(latest->used, 0.0);
        EXPECT_TRUE(stored<inventory_status_info>("c1").has_value());
        EXPECT_TRUE(stored<inventory_status_info>("c2").has_value());

        // One reversal per consumption: new rows of their own, dated apart and after the
        // history, the first already holding the material of one production.
        const auto reversals = reversalsOf("m1");
        ASSERT_EQ(reversals.size(), 2);
        EXPECT_EQ(reversals.last(), *latest);
        EXPECT_LT(reversals[0].date, reversals[1].date);
        EXPECT_GE(reversals[0].date, started);
        // The reversals build on each other. The first undoes one consumption and still shows 2.5
        // used, the second starts from that and reaches 0.0.
        EXPECT_EQ(reversals[0].used + reversals[1].used, 2.5) << "the material of one production, then none";
        for (const auto& row : reversals) {
            // A reversal names itself as parent, unlike a consumption, whose parent is the status
            // row of the production that took the material.
            EXPECT_EQ(row.parentStatusId, row.id);
            // The reversals are new rows waiting for upload in both passes, also when the document
            // itself was uploaded long before.
            EXPECT_EQ(row.action, enumIndex(ActionTypes::create));
            EXPECT_EQ(row.unit, 1);
            EXPECT_EQ(row.id.size(), 15);
        }

        // The document's own rows: gone when never uploaded, else waiting for their deletion.
        const std::optional<int> expected =
            uploaded ? std::optional<int>(enumIndex(ActionTypes::delete_)) : std::nullopt;
        // A row that is gone maps to nothing, so one comparison serves both passes.
        auto actionOf = [](const auto& row) { return row ? std::optional<int>(row->action) : std::nullopt; };
        EXPECT_EQ(actionOf(stored<inventory_doc_info>("dp")), expected);
        for (const char* id : {"s1", "s2"})
            EXPECT_EQ(actionOf(stored<inventory_info>(id)), expected) << id;
        for (const char* id : {"p1", "p2"})
            EXPECT_EQ(actionOf(stored<inventory_status_info>(id)), expected) << id;
        EXPECT_EQ(actionOf(stored<batch_specification_info>("v1")), expected);
        // The document that brought the material in is not part of the deletion.
        EXPECT_TRUE(stored<inventory_doc_info>("dm").has_value());

        // Listeners get the document as it stood before the deletion, so the action in this text
        // is none once uploaded and not yet delete_.
        const QString before = (uploaded ? doc("dp", DocTypes::internal, ActionTypes::none) : productionDoc).toString();
        // The document is announced twice, first with its old content and at the end without any,
        // with the status change in between.
        EXPECT_EQ(heard(),
                  (QList<InventoryHeard>{{ListenerTables::inventory_doc_info, "dp", ListenerEvents::delete_, before},
                                         {ListenerTables::inventory_status_info, "", ListenerEvents::upsert, "none"},
                                         {ListenerTables::inventory_doc_info, "dp", ListenerEvents::delete_, "none"}}));
    }
}

// Two details dialogs of one document, each deleting it: the second finds it deleted and
// gives nothing back again.
TEST_F(DocumentDeletion, ADocumentDeletedTwiceGivesItsMaterialBackOnce)
{
    writeBoth();
    // Uploaded rows stay in the tables marked delete_, so the second call really meets the
    // document again. Had it never been uploaded, its rows would be gone by then.
    markAllUploaded();
    await(InventoryDB::instance().markDeleteDocumentTransaction("dp"));
    const Tables once = tables();

    await(InventoryDB::instance().markDeleteDocumentTransaction("dp"));

    // A second reversal would add two more rows and give back material that was never taken.
    EXPECT_EQ(reversalsOf("m1").size(), 2);
    EXPECT_EQ(await(InventoryStatusDB().getLatestInventoryStatusByInventoryId("m1"))->used, 0.0);
    EXPECT_EQ(tables(), once);
}

TEST_F(DocumentDeletion, AFailureHalfWayLeavesEveryRowAsItWas)
{
    // Each trigger stops the deletion at another depth. ABORT undoes only the failing statement in
    // SQLite, so finding the earlier steps undone as well shows that they share one transaction.
    struct Case {
        const char* name;
        const char* trigger;
    };
    const Case cases[] = {
        {"writing the reversal rows, the last step",
         "CREATE TRIGGER refuse BEFORE INSERT ON inventory_status_info WHEN NEW.note = 'Reverse BoM'"
         " BEGIN SELECT RAISE(ABORT, 'refused'); END;"},
        {"removing the second batch",
         "CREATE TRIGGER refuse BEFORE DELETE ON inventory_info WHEN OLD.id = 's2' BEGIN SELECT RAISE(ABORT, "
         "'refused'); END;"},
        {"removing the document",
         "CREATE TRIGGER refuse BEFORE DELETE ON inventory_doc_info BEGIN SELECT RAISE(ABORT, 'refused'); END;"},
    };
    // The rows are deliberately not marked as uploaded: only then are they deleted outright, which
    // the two BEFORE DELETE triggers need in order to fire. They are written once, so each case
    // also relies on the rollback of the one before.
    writeBoth();
    const Tables before = tables();
    for (const Case& k : cases) {
        run([&](sql::Connection& c) { c.executeScript(QString::fromLatin1(k.trigger)); });
        EXPECT_THROW(await(InventoryDB::instance().markDeleteDocumentTransaction("dp")), sql::SqlError) << k.name;
        EXPECT_EQ(tables(), before) << k.name;
        // Nothing may be announced for a deletion that did not happen, or listeners would drop a
        // document that is still stored.
        EXPECT_TRUE(heard().isEmpty()) << k.name;
        // The next case creates a trigger of the same name, and a leftover one would refuse its
        // steps too.
        run([](sql::Connection& c) { c.executeScript(QStringLiteral("DROP TRIGGER refuse;")); });
    }
}

TEST_F(DocumentDeletion, ADocumentWithoutProductionsWritesNoReversalButIsStillHeard)
{
    writeBoth();
    await(InventoryDB::instance().markDeleteDocumentTransaction("dm"));
    // The batch and its status row go with the document at once, as neither was uploaded.
    EXPECT_FALSE(stored<inventory_info>("m1").has_value());
    EXPECT_FALSE(stored<inventory_status_info>("m0").has_value());
    EXPECT_TRUE(reversalsOf("s1").isEmpty()) << "the productions that drew on the material are not reversed";
    EXPECT_TRUE(reversalsOf("s2").isEmpty());
    EXPECT_EQ(heard().size(), 3);

    // An id without a document is no error and is announced with the same three events, the first
    // without content. The list holds these three alone because the heard() call above already
    // took the earlier ones.
    await(InventoryDB::instance().markDeleteDocumentTransaction("missing"));
    EXPECT_EQ(
        heard(),
        (QList<InventoryHeard>{{ListenerTables::inventory_doc_info, "missing", ListenerEvents::delete_, "none"},
                               {ListenerTables::inventory_status_info, "", ListenerEvents::upsert, "none"},
                               {ListenerTables::inventory_doc_info, "missing", ListenerEvents::delete_, "none"}}));
}

TEST_F(DocumentDeletion, AReversalStartsFromTheLatestRowAndLeavesOtherProductionsTaking)
{
    // Production p1 of s1 emptied piece 1 and took 1.0 of piece 2; a later production q1 of
    // another batch emptied piece 3.
    run([](sql::Connection& c) {
        c.insert(status("m0", "m1", "[15,15,15]", "[3.0,3.0,3.0]", 0, at(1)));
        c.insert(status("p1", "s1", "[3]", "[1.0]", 0, at(2)));
        // Measured against m0, this consumption took 3.0 from piece 1 and moved it from stage 15
        // to 17, took 1.0 from piece 2, and raised the used amount from 0 to 4.
        c.insert(status("c1", "m1", "[17,15,15]", "[0.0,2.0,3.0]", 4, at(2), "p1"));
        c.insert(status("q1", "s9", "[3]", "[1.0]", 0, at(3)));
        c.insert(status("c9", "m1", "[17,15,17]", "[0.0,2.0,0.0]", 7, at(3), "q1"));
    });
    const int rowsBefore = all<inventory_status_info>().size();

    const auto rows = await(DocumentManager().calculateReverseBoM("s1"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].inventoryId, "m1");
    // The difference is applied to the latest row c9, not to c1. Piece 1 returns to stage 15 with
    // 0.0 + 3.0, piece 2 gets 2.0 + 1.0, and piece 3, emptied by q1, stays as it is.
    EXPECT_EQ(rows[0].statesMap, "[15,15,17]");
    EXPECT_EQ(rows[0].unitValue, "[3.0,3.0,0.0]");
    // 7 used in the latest row less the 4 that c1 added; the 3 that q1 took remain.
    EXPECT_EQ(rows[0].used, 3.0);
    EXPECT_EQ(rows[0].note, "Reverse BoM");
    // The reversal must be newer than every row of the batch, since the latest date decides which
    // row is current.
    EXPECT_GT(rows[0].date, at(3));
    EXPECT_EQ(all<inventory_status_info>().size(), rowsBefore) << "the reversal writes nothing";

    // A consumption row with nothing before it copies the latest row as it stands.
    run([](sql::Connection& c) {
        c.insert(status("p2", "s2", "[3]", "[1.0]", 0, at(2)));
        // The oldest row of m2, so there is no earlier state to measure what it took. n1 differs
        // from it in the second stage, 13 instead of 15, which shows below which of the two was
        // copied.
        c.insert(status("n0", "m2", "[17,15]", "[0.0,1.5]", 2, at(2), "p2"));
        c.insert(status("n1", "m2", "[17,13]", "[0.0,1.5]", 2, at(3)));
    });
    const auto copied = await(DocumentManager().calculateReverseBoM("s2"));
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied[0].statesMap, "[17,13]");
    EXPECT_EQ(copied[0].unitValue, "[0.0,1.5]");
    EXPECT_EQ(copied[0].used, 2.0);
}

// Pieces are matched by their position in the lists. m0 has two and c1 only one, so the second
// piece has no counterpart and no difference can be worked out; the call throws instead of
// returning a partial row.
TEST_F(DocumentDeletion, RowsOfOneBatchWithDifferentPieceCountsAreRefused)
{
    run([](sql::Connection& c) {
        c.insert(status("m0", "m1", "[15,15]", "[3.0,3.0]", 0, at(1)));
        c.insert(status("p1", "s1", "[3]", "[1.0]", 0, at(2)));
        c.insert(status("c1", "m1", "[17]", "[0.0]", 3, at(2), "p1"));
    });
    EXPECT_THROW(await(DocumentManager().calculateReverseBoM("s1")), std::invalid_argument);
}
