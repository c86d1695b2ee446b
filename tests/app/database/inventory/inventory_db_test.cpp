/*
 * Exercises the batch database against a real store: documents with their lines, dispatches,
 * header edits, sync state and rows arriving from a server. A test seeds through writeBoth or a
 * direct insert, makes its call, then compares whole tables through all() or stored() and the
 * notifications through heard(). Since heard() empties the record, it is also called to discard
 * what the seeding caused. Failure tests compare the same tables afterwards, which is how they
 * prove that a multi-row write was undone, or which of its rows stayed.
 */
#include "app/database/models/table_access.h"
#include "app/database/models/server_mappings.h"
#include "app/database/models/inventory_db.h"
#include "production_scenario.h"

#include <QJsonDocument>

using Batches = ProductionScenario;

TEST_F(Batches, AddDocumentWritesEveryRowOfItsLinesAndIsHeardOnce)
{
    writeBoth();
    // The expected lists follow the text order of the ids, because all() sorts by id and not by
    // the order of writing.
    EXPECT_EQ(all<inventory_doc_info>(), (QList<inventory_doc_info>{materialDoc, productionDoc}));
    EXPECT_EQ(all<inventory_info>(),
              (QList<inventory_info>{material.inventory, production[0].inventory, production[1].inventory}));
    // Each consumption records what it took against the row it followed.
    auto tookFirst = c1;
    // Each measures pair is a position counted from 1 and a signed change, and each moved triple
    // is a position, its old state and its new state. Here position 1 loses 3 and goes from 15 to
    // 17 while position 2 loses 1 and stays put, so used is 3 + 1 = 4.
    tookFirst.madeChange = QStringLiteral(R"({"measures":[[1,-3],[2,-1]],"moved":[[1,15,17]],"used":4})");
    auto tookSecond = c2;
    // This change is relative to the row after c1, not to the original material row: 2 from
    // position 2 and 0.5 from position 3 give used 2.5.
    tookSecond.madeChange = QStringLiteral(R"({"measures":[[2,-2],[3,-0.5]],"moved":[[2,15,17]],"used":2.5})");
    EXPECT_EQ(all<inventory_status_info>(),
              (QList<inventory_status_info>{tookFirst, tookSecond, material.inventoryStatus,
                                            production[0].inventoryStatus, production[1].inventoryStatus}));
    // The table holds nothing beyond the first production line's specifications, so an extra row
    // written for another line would fail here.
    EXPECT_EQ(all<batch_specification_info>(), production[0].batchSpecifications);

    EXPECT_TRUE(await(InventoryDB::instance().addDocument(doc("d3", DocTypes::inward), {})));
    EXPECT_TRUE(stored<inventory_doc_info>("d3").has_value()) << "a document without lines is the document row alone";
    // One entry is expected although writeBoth stored two documents before, so this also relies on
    // writeBoth leaving nothing unheard.
    EXPECT_EQ(heard(),
              (QList<InventoryHeard>{{ListenerTables::inventory_doc_info, "d3", ListenerEvents::upsert,
                                      doc("d3", DocTypes::inward).toString()}}));
}

// The first production line is valid in each case and the fault sits in the second or between the
// two. A write that committed line by line would therefore leave visible rows behind.
TEST_F(Batches, AFailingLineLeavesNothingWrittenAndNobodyNotified)
{
    await(InventoryDB::instance().addDocument(materialDoc, {material}));
    // Drops the material document's own notification, so that the emptiness checks in the loop
    // speak of the failed calls alone.
    heard();

    struct Case {
        const char* name;
        // Takes the list by reference because each case damages it in place.
        std::function<void(QList<InventoryEntryItem>&)> spoil;
    };
    const QList<Case> cases{
        {"a batch number stored under another id",
         [](auto& lines) { lines[1].inventory.batchNo = QStringLiteral("B-m1"); }},
        {"two lines with one new batch number",
         [](auto& lines) { lines[1].inventory.batchNo = lines[0].inventory.batchNo; }},
        {"a specification value over 50 characters",
         [](auto& lines) {
             lines[1].batchSpecifications = {specification("v2", "s2")};
             // One character past the limit of 50, the smallest length that must be refused.
             lines[1].batchSpecifications[0].value = QString(51, u'x');
         }},
    };
    for (const Case& k : cases) {
        // A fresh copy for each case, so that the damage of one does not carry over into the next.
        QList<InventoryEntryItem> lines = production;
        k.spoil(lines);
        EXPECT_THROW(await(InventoryDB::instance().addDocument(productionDoc, lines)), sql::SqlError) << k.name;
        EXPECT_EQ(all<inventory_doc_info>(), QList<inventory_doc_info>{materialDoc}) << k.name;
        EXPECT_EQ(all<inventory_info>(), QList<inventory_info>{material.inventory}) << k.name;
        // The material's own row must be the only one left: the consumption rows that the
        // production would add to its history are undone as well.
        EXPECT_EQ(all<inventory_status_info>(), QList<inventory_status_info>{material.inventoryStatus}) << k.name;
        EXPECT_TRUE(all<batch_specification_info>().isEmpty()) << k.name;
        EXPECT_TRUE(heard().isEmpty()) << k.name;
    }
}

// Follows one document through a dispatch and a header edit, then checks that both calls treat the
// document and its status rows as one unit.
TEST_F(Batches, HeaderEditsAndDispatchesWriteTheDocumentWithItsStatusRows)
{
    writeBoth();
    inventory_doc_info dispatch = doc("out", DocTypes::outward);
    dispatch.details = QStringLiteral(R"({"s1":{"q1":{"batch_seq":[1]}}})");
    // The row is passed without a madeChange; the write fills it in by comparing the row with the
    // batch's earlier one.
    const auto moved = status("q1", "s1", "[10]", "[1.0]", 0, at(3));
    EXPECT_TRUE(await(InventoryDB::instance().addDispatchOrReturnEntry(dispatch, {moved})));
    auto dispatched = moved;
    // The measures are the same as before, so that list is empty and used is 0. Only the state of
    // position 1 changed, from 3 to 10.
    dispatched.madeChange = QStringLiteral(R"({"measures":[],"moved":[[1,3,10]],"used":0})");
    EXPECT_EQ(stored<inventory_status_info>("q1"), dispatched);

    // A header edit carries no details: the stored ones stay.
    inventory_doc_info header = doc("out", DocTypes::outward);
    header.inventoryDate = at(4);
    auto redated = moved;
    redated.date = at(4);
    redated.note = QStringLiteral("new note");
    EXPECT_TRUE(await(InventoryDB::instance().updateDocument(header, {redated})));
    // The header was passed with empty details, so finding the dispatch's text here proves that
    // the update kept the stored value and did not overwrite it with null.
    EXPECT_EQ(stored<inventory_doc_info>("out")->details, dispatch.details);
    EXPECT_EQ(stored<inventory_doc_info>("out")->inventoryDate, at(4));
    redated.madeChange = dispatched.madeChange; // a rewrite keeps what the row changed
    EXPECT_EQ(stored<inventory_status_info>("q1"), redated);

    // One notification per call, for the document only. The status rows written with it are not
    // announced, and the second entry is built from the header as the caller passed it.
    EXPECT_EQ(heard(),
              (QList<InventoryHeard>{
                  {ListenerTables::inventory_doc_info, "out", ListenerEvents::upsert, dispatch.toString()},
                  {ListenerTables::inventory_doc_info, "out", ListenerEvents::upsert, header.toString()}}));

    // A refused status row undoes the document row too.
    auto broken = redated;
    broken.id = QStringLiteral("q2");
    // The trigger aborts on id q2 alone, which makes the status row fail while the document row by
    // itself would be accepted.
    run([](sql::Connection& c) {
        c.executeScript(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON inventory_status_info WHEN NEW.id = 'q2'"
                                       " BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    });
    // The id "new" is not stored yet, so a document row that survived the failure would show up in
    // the lookup below.
    EXPECT_THROW(await(InventoryDB::instance().updateDocument(doc("new", DocTypes::outward), {broken})), sql::SqlError);
    EXPECT_THROW(await(InventoryDB::instance().addDispatchOrReturnEntry(doc("new", DocTypes::outward), {broken})),
                 sql::SqlError);
    EXPECT_FALSE(stored<inventory_doc_info>("new").has_value());
    EXPECT_TRUE(heard().isEmpty());
}

TEST_F(Batches, SyncStateOperationsAndLiveReaders)
{
    writeBoth();
    auto& batches = InventoryDB::instance();
    EXPECT_TRUE(await(batches.getInventoryById("s1")).has_value());
    EXPECT_TRUE(await(batches.getInventoryDoc("dp")).has_value());

    // markInventoryDeleted trusts the state it is given: create removes, anything else flags.
    await(batches.markInventoryDeleted("s1", enumIndex(ActionTypes::create)));
    // The row is really gone here, whereas s2 below stays in the table and is only hidden from the
    // live reader.
    EXPECT_FALSE(stored<inventory_info>("s1").has_value());
    await(batches.markInventoryDeleted("s2", enumIndex(ActionTypes::none)));
    EXPECT_EQ(stored<inventory_info>("s2")->action, enumIndex(ActionTypes::delete_));
    EXPECT_FALSE(await(batches.getInventoryById("s2")).has_value()) << "marked deleted is not live";
    run([](sql::Connection& c) {
        // Sets the state by plain SQL, which goes round the database classes and so adds nothing
        // to the notifications checked at the end.
        c.execute(QStringLiteral("UPDATE inventory_doc_info SET action = 3 WHERE id = 'dp'"));
    });
    EXPECT_FALSE(await(batches.getInventoryDoc("dp")).has_value());

    // s1 was removed outright, so it no longer counts as pending. The count then falls from 2 to 1
    // when m1 is set to none, and to 0 when s2 is removed.
    EXPECT_EQ(await(TableAccess<inventory_info>::pending()).size(), 2) << "m1 (create) and s2 (delete)";
    EXPECT_EQ(await(TableAccess<inventory_info>::setAction("m1", ActionTypes::none)), 1);
    EXPECT_EQ(await(TableAccess<inventory_info>::pending()).size(), 1);
    EXPECT_EQ(await(TableAccess<inventory_info>::removeById("s2")), 1);
    EXPECT_TRUE(await(TableAccess<inventory_info>::pending()).isEmpty());
    EXPECT_TRUE(heard().isEmpty());
}

TEST_F(Batches, ServerRecordsAreUpsertedInTurnUntilOneIsMalformed)
{
    // Builds a well-formed record from the id. When json is given it replaces the whole object, so
    // the id argument then has no effect.
    auto record = [](const char* id, const char* json = nullptr) {
        QJsonObject r{{"id", QLatin1String(id)}, {"batch_no", QStringLiteral("N-") + QLatin1String(id)},
                      {"product_id", "p"},       {"inventory_doc_id", "d"},
                      {"user_id", "u"},          {"isdeleted", false}};
        if (json)
            r = QJsonDocument::fromJson(json).object();
        return r;
    };
    auto& batches = InventoryDB::instance();
    // Even an empty list is announced once, with an empty id and no row, exactly like the list of
    // two below.
    await(batches.upsertInventoryFromServer({}));
    EXPECT_EQ(heard(), (QList<InventoryHeard>{{ListenerTables::inventory_info, "", ListenerEvents::bulk, "none"}}));

    await(batches.upsertInventoryFromServer({record("a"), record("b")}));
    EXPECT_EQ(all<inventory_info>(), (QList<inventory_info>{{"a", "N-a", 0, "p", "d"}, {"b", "N-b", 0, "p", "d"}}));
    EXPECT_EQ(heard(), (QList<InventoryHeard>{{ListenerTables::inventory_info, "", ListenerEvents::bulk, "none"}}));

    // The three faults are a number where text is expected, a missing inventory_doc_id and a null
    // id.
    for (const char* bad : {R"({"id":"x","batch_no":7,"product_id":"p","inventory_doc_id":"d"})",
                            R"({"id":"x","batch_no":"N","product_id":"p"})",
                            R"({"id":null,"batch_no":"N","product_id":"p","inventory_doc_id":"d"})"}) {
        EXPECT_THROW(await(batches.upsertInventoryFromServer({record("c"), record("x", bad)})), ServerRecord::TypeError)
            << bad;
        // Unlike addDocument, this call keeps the records handled before the failure. Listeners
        // hear nothing of them, because the bulk notification comes only when the whole list has
        // succeeded.
        EXPECT_TRUE(stored<inventory_info>("c").has_value()) << "the rows before the bad record stay";
        EXPECT_TRUE(heard().isEmpty());
        // Removes c so that the next turn proves again that it was written.
        run([](sql::Connection& c) { c.execute(QStringLiteral("DELETE FROM inventory_info WHERE id = 'c'")); });
    }
}

TEST_F(Batches, ServerRowsLeaveBatchesWaitingForUploadAndNeverRemoveAnotherBatchOfTheSameNumber)
{
    auto& batches = InventoryDB::instance();
    run([](sql::Connection& c) {
        // The third field is the sync state: 0 for a synchronised row, while the 2 of "edited"
        // marks a change still to be uploaded.
        c.insert(inventory_info{"mine", "K-1", 0, "p", "d"});
        c.insert(inventory_info{"edited", "K-2", 2, "p", "d"});
        c.insert(inventory_info{"synced", "K-3", 0, "p", "d"});
    });
    heard();
    // A pending row stays as it is; a synchronised one is overwritten in place.
    const QList<inventory_info> fromServer{{"edited", "K-2", 0, "p2", "d2"}, {"synced", "K-3", 0, "p2", "d2"}};
    await(batches.bulkUpsertInventory(fromServer));
    // "edited" keeps its state 2 and its old product and document, while "synced" takes p2 and d2
    // from the server.
    EXPECT_EQ(all<inventory_info>(),
              (QList<inventory_info>{
                  {"edited", "K-2", 2, "p", "d"}, {"mine", "K-1", 0, "p", "d"}, {"synced", "K-3", 0, "p2", "d2"}}));
    // The skipped row is not announced; only the row that was really written is.
    EXPECT_EQ(heard(),
              (QList<InventoryHeard>{{ListenerTables::inventory_info, "synced", ListenerEvents::upsert,
                                      inventory_info{"synced", "K-3", 0, "p2", "d2"}.toString()}}));

    // Another id with a number taken here is refused whole, and the batch holding it stays.
    EXPECT_THROW(await(batches.bulkUpsertInventory({{"new", "N-1", 0, "p", "d"}, {"theirs", "K-1", 0, "p", "d"}})),
                 sql::SqlError);
    EXPECT_EQ(all<inventory_info>().size(), 3);
    EXPECT_TRUE(stored<inventory_info>("mine").has_value());
    // "new" is valid and stands first in the list, so its absence shows that the whole list was
    // rolled back and not just the conflicting row.
    EXPECT_FALSE(stored<inventory_info>("new").has_value());
    EXPECT_TRUE(heard().isEmpty());
}
