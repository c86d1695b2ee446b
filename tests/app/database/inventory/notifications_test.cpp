/*
 * Runs the writing calls of the document, batch and status classes one after another and compares
 * the notifications each one causes. The cases form a table of name, call and expected list, and
 * share one database, so the rows written by one are there for the next and their order matters.
 * Taken together they show that the classes differ in the event they use, in the id they send and
 * in whether they announce a list once or row by row.
 */
#include "app/database/models/table_access.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_doc_db.h"
#include "app/database/models/inventory_status_db.h"
#include "inventory_store.h"

#include <functional>

using InventoryNotifications = InventoryStore;

// Who hears what of each write of the documents, batches and status rows; writes of the sync
// state alone and removals by id are heard by nobody.
TEST_F(InventoryNotifications, EachWriteIsHeardAsItsTableGivesIt)
{
    const auto d1 = doc("d1", DocTypes::outward);
    const auto d2 = doc("d2", DocTypes::inward);
    const auto b1 = batch("b1", "d2");
    const auto b2 = batch("b2", "d2");
    // All status rows belong to batch b1, which is why the bulk case below expects that id and not
    // the ids of the rows.
    auto row = [](const char* id) { return status(QLatin1String(id), "b1", "[15]", "[1.0]", 0, at(1)); };
    const auto DOC = ListenerTables::inventory_doc_info;
    const auto BATCH = ListenerTables::inventory_info;
    const auto STATUS = ListenerTables::inventory_status_info;
    const auto upsert = ListenerEvents::upsert;

    auto& docs = InventroyDocDB::instance();
    auto& batches = InventoryDB::instance();
    struct Case {
        const char* operation;
        // The calls capture the locals above by reference, which holds because they run inside
        // this same test.
        std::function<void()> call;
        QList<InventoryHeard> expected;
    };
    const QList<Case> cases{
        // Server writes first: they leave the rows the local writes below make pending.
        {"bulkUpsertInventoryDoc",
         [&] {
             // Documents are announced one by one with the bulk event and their contents, whereas
             // the batches in the next case use the upsert event.
             await(docs.bulkUpsertInventoryDoc({d1, d2}));
         },
         {{DOC, "d1", ListenerEvents::bulk, d1.toString()}, {DOC, "d2", ListenerEvents::bulk, d2.toString()}}},
        {"bulkUpsertInventory",
         [&] {
             await(batches.bulkUpsertInventory({b1, b2}));
         },
         {{BATCH, "b1", upsert, b1.toString()}, {BATCH, "b2", upsert, b2.toString()}}},
        {"upsertInventoryDocInfo",
         [&] { await(docs.upsertInventoryDocInfo(d1)); },
         {{DOC, "d1", upsert, d1.toString()}}},
        {"addDocument",
         [&] {
             // A batch and a status row are written along with the document, yet only the document
             // is announced. A listener interested in batches has to react to the document's
             // event.
             await(batches.addDocument(d2, {{b1, row("r1"), {}, {}}}));
         },
         {{DOC, "d2", upsert, d2.toString()}}},
        {"updateDocument",
         [&] { await(batches.updateDocument(d2, {row("r1")})); },
         {{DOC, "d2", upsert, d2.toString()}}},
        {"addDispatchOrReturnEntry",
         [&] { await(batches.addDispatchOrReturnEntry(d1, {row("r2")})); },
         {{DOC, "d1", upsert, d1.toString()}}},
        {"addInventoryStatus",
         [&] {
             // Two rows give a single notification with an empty id and no contents, and an empty
             // list gives the same. A listener cannot learn from it which rows changed.
             await(InventoryStatusDB().addInventoryStatus({row("r3"), row("r4")}));
         },
         {{STATUS, "", upsert, "none"}}},
        {"addInventoryStatus of nothing",
         [&] { await(InventoryStatusDB().addInventoryStatus({})); },
         {{STATUS, "", upsert, "none"}}},
        {"bulkUpsertInventoryStatus, the batch's id per row",
         [&] {
             // Here the count does follow the rows: three rows of one batch give three equal
             // entries, and an empty list gives none.
             EXPECT_TRUE(await(InventoryStatusDB().bulkUpsertInventoryStatus({row("r5"), row("r6"), row("r7")})));
         },
         {{STATUS, "b1", upsert, "none"}, {STATUS, "b1", upsert, "none"}, {STATUS, "b1", upsert, "none"}}},
        {"bulkUpsertInventoryStatus of nothing",
         [&] { EXPECT_TRUE(await(InventoryStatusDB().bulkUpsertInventoryStatus({}))); },
         {}},
        {"sync-state writes and removals",
         [&] {
             // These run last because they remove rows that the earlier cases wrote. The list
             // mixes flagging and real removal, and a single unexpected notification from any of
             // them fails the case.
             await(TableAccess<inventory_doc_info>::setAction("d1", ActionTypes::none));
             await(docs.setAction("d1"));
             await(TableAccess<inventory_doc_info>::removeById("d1"));
             await(TableAccess<inventory_info>::setAction("b1", ActionTypes::none));
             // The state passed in decides what happens: create removes b2, while none on the next
             // line only flags b1, which is then removed by id.
             await(batches.markInventoryDeleted("b2", enumIndex(ActionTypes::create)));
             await(batches.markInventoryDeleted("b1", enumIndex(ActionTypes::none)));
             await(TableAccess<inventory_info>::removeById("b1"));
             InventoryStatusDB statusDb;
             await(TableAccess<inventory_status_info>::setAction("r1", ActionTypes::none));
             await(statusDb.markInventoryStatusDeleted("r2"));
             await(TableAccess<inventory_status_info>::removeById("r3"));
         },
         {}},
    };
    for (const Case& k : cases) {
        k.call();
        // Since heard() empties the record, each comparison covers the one call just made, and the
        // name tells which case failed.
        EXPECT_EQ(heard(), k.expected) << k.operation;
    }
}
