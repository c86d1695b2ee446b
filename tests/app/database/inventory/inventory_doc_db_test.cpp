/*
 * Checks how document rows are written, marked deleted and read back by sync state or client. The
 * fixture's doc() builds rows whose optional fields are empty, which makes the difference between
 * a merging write and a replacing one visible. Each test seeds its rows, calls the document class
 * or the generic table access, and compares the stored row and, where it matters, what the
 * listener heard.
 */
#include "app/database/models/table_access.h"
#include "app/database/models/inventory_doc_db.h"
#include "inventory_store.h"

using Documents = InventoryStore;

TEST_F(Documents, UpsertKeepsStoredOptionalFieldsBulkWriteClearsThem)
{
    auto& docs = InventroyDocDB::instance();
    inventory_doc_info full = doc("d1", DocTypes::outward);
    full.extras = QStringLiteral(R"({"vehicle_no":"KA-01"})");
    full.details = QStringLiteral(R"({"b1":{"s1":{"batch_seq":[1]}}})");
    await(docs.upsertInventoryDocInfo(full));

    // Built anew, so extras and details are null; the local upsert must read that as "not given"
    // and not as "clear it".
    inventory_doc_info header = doc("d1", DocTypes::outward, ActionTypes::update);
    header.dcNo = QStringLiteral("DC-9");
    await(docs.upsertInventoryDocInfo(header));
    auto row = stored<inventory_doc_info>("d1");
    EXPECT_EQ(row->dcNo, "DC-9");
    EXPECT_EQ(row->extras, full.extras);
    EXPECT_EQ(row->details, full.details);
    EXPECT_EQ(row->action, enumIndex(ActionTypes::update));

    // Once uploaded, the server's row replaces it whole.
    await(TableAccess<inventory_doc_info>::setAction("d1", ActionTypes::none));
    // A bulk write passes over rows that still wait for upload, which is why the state had to be
    // set to none first. The same header that kept the optional fields above now clears them.
    await(docs.bulkUpsertInventoryDoc({header}));
    row = stored<inventory_doc_info>("d1");
    EXPECT_EQ(row->extras, std::nullopt);
    EXPECT_EQ(row->details, std::nullopt);
}

// Walks through the four stored states. A row in state create is deleted for good, the others stay
// with the delete flag, and each call is announced.
TEST_F(Documents, MarkDeletedRemovesNeverUploadedDocumentsAndFlagsTheRest)
{
    struct Case {
        ActionTypes stored;
        bool remains;
        bool heardWithRow; // only a live row is handed to the listeners
    };
    auto& docs = InventroyDocDB::instance();
    const Case cases[] = {{ActionTypes::create, false, true},
                          {ActionTypes::none, true, true},
                          {ActionTypes::update, true, true},
                          {ActionTypes::delete_, true, false}};
    for (const Case& k : cases) {
        // The state's name serves as the id, so each case works on a row of its own in the shared
        // database.
        const QString id = enumName(k.stored);
        const inventory_doc_info row = doc(id, DocTypes::inward, k.stored);
        run([&](sql::Connection& c) { c.insert(row); });
        heard();
        await(docs.markDocStatusDeleted(id));
        const auto after = stored<inventory_doc_info>(id);
        // Stops the test on a mismatch, since the checks after it would only repeat the same
        // failure.
        ASSERT_EQ(after.has_value(), k.remains) << id.toStdString();
        if (after) {
            EXPECT_EQ(after->action, enumIndex(ActionTypes::delete_));
        }
        // For a removed row the listener still receives its contents as they were before the call.
        // A row already flagged as deleted is announced without contents.
        EXPECT_EQ(heard(),
                  (QList<InventoryHeard>{{ListenerTables::inventory_doc_info, id, ListenerEvents::delete_,
                                          k.heardWithRow ? row.toString() : QStringLiteral("none")}}))
            << id.toStdString();
    }

    // An unknown id is no error: it is announced like the rest, with no row, and nothing is
    // created for it.
    await(docs.markDocStatusDeleted("missing"));
    EXPECT_EQ(
        heard(),
        (QList<InventoryHeard>{{ListenerTables::inventory_doc_info, "missing", ListenerEvents::delete_, "none"}}));
    EXPECT_FALSE(stored<inventory_doc_info>("missing").has_value());
}

TEST_F(Documents, ReadersOfUnsyncedAndOfAClientsDocumentsSeeDeletedRows)
{
    run([](sql::Connection& c) {
        for (ActionTypes a : {ActionTypes::none, ActionTypes::create, ActionTypes::update, ActionTypes::delete_}) {
            inventory_doc_info row = doc(enumName(a), DocTypes::inward, a);
            // The row in state none is the one given to another client, so the pending query and
            // the client query must both return the same three ids, each for its own reason.
            row.clientId = a == ActionTypes::none ? QStringLiteral("other") : QStringLiteral("client");
            c.insert(row);
        }
    });
    auto idsOf = [](const QList<inventory_doc_info>& rows) {
        QStringList out;
        for (const auto& r : rows)
            out << r.id;
        // Sorted because the order in which these readers return rows is not part of what is
        // tested.
        out.sort();
        return out;
    };
    auto& docs = InventroyDocDB::instance();
    EXPECT_EQ(idsOf(await(TableAccess<inventory_doc_info>::pending())), (QStringList{"create", "delete", "update"}));
    EXPECT_EQ(idsOf(await(docs.getInventoryDocsByClientId("client"))), (QStringList{"create", "delete", "update"}));

    EXPECT_EQ(await(TableAccess<inventory_doc_info>::setAction("create", ActionTypes::none)), 1);
    // Despite its general name, this call takes just an id and flags the row as deleted, as the
    // check below shows.
    await(docs.setAction("update"));
    EXPECT_EQ(stored<inventory_doc_info>("create")->action, 0);
    EXPECT_EQ(stored<inventory_doc_info>("update")->action, enumIndex(ActionTypes::delete_));
    EXPECT_EQ(await(TableAccess<inventory_doc_info>::removeById("update")), 1);
    // The return value is the number of rows removed, so a repeated removal gives 0 and does not
    // throw.
    EXPECT_EQ(await(TableAccess<inventory_doc_info>::removeById("update")), 0);
    EXPECT_TRUE(heard().isEmpty()) << "sync-state writes and removals notify nobody";
}
