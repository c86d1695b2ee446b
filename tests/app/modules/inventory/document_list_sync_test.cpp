/*
 * Runs a signed-in device with its inventory list open against a PocketBase test server, while a
 * second client writes records as a colleague. The device first uploads a product and waits until
 * realtime is connected and no sync is running. The colleague's document, batch and status row
 * then arrive in turn, and the test watches the table for the document, first by realtime and
 * later with its item count after a full sync. Navigator, registry and service are shared by the
 * whole process, so they are cleared at the end.
 */
#include "app/connection/server_conversions.h"
#include "app/connection/pocketbase_service.h"
#include "app/connection/server_db_sync.h"
#include "app/connection/sync_service.h"
#include "app/database/models/product_db.h"
#include "app/database/models/server_mappings.h"
#include "app/modules/inventory/controllers/view_inventory_controller.h"
#include "app/modules/inventory/views/inventory_view.h"
#include "app/domain/app_routes.h"
#include "app/routes/app_window.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/eventually.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"
#include "platform/navigation/navigator.h"
#include "platform/pocketbase/realtime_service.h"
#include "platform/state/registry.h"
#include "platform/widgets/row_table_view.h"

#include <gtest/gtest.h>

namespace {

const QDateTime madeOn(QDate(2024, 6, 3), QTime(10, 0));

// The table row showing document number `dcNo`, or -1.
int rowOf(const nav::RowTableView& table, const QString& dcNo)
{
    // Rows are searched by document number because a reload may change their positions; callers
    // must handle -1 before reading a cell.
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.text(row, ViewInventoryController::dcNo) == dcNo)
            return row;
    }
    return -1;
}

// The record is taken by value, so the caller's object stays as it was while the copy gets its
// owner's id.
QJsonObject writtenBy(QJsonObject record, const QString& userId)
{
    record.insert(QStringLiteral("user_id"), userId);
    return record;
}

} // namespace

// The open list on one device while a colleague's device of the same company uploads a new
// inward document, in the order its push sends the rows: document, batch, first status row.
TEST(DocumentListSync, ADocumentFromAnotherDeviceAppearsInTheOpenListByRealtime)
{
    qputenv("TARN_DB_KEY", "Abcdef123456");
    PocketBaseServer server;
    EncryptedStore device;
    // The returned id marks the records written below as the colleague's and not this device's
    // own.
    const QString colleague = ServerAccounts::signInBesideColleague(server);

    const product_info steel{QStringLiteral("steel0000000001"),
                             QStringLiteral("Steel"),
                             QStringLiteral("P_001"),
                             std::nullopt,
                             true,
                             enumIndex(ProductType::purchase),
                             1,
                             4,
                             int(ActionTypes::create),
                             madeOn,
                             std::nullopt,
                             std::nullopt};
    // The product is stored locally and then synced, so it is on the server before the colleague's
    // batch refers to it.
    await(ProductDB::instance().upsertProduct(steel));
    await(SyncService::instance().syncProduct());

    AppWindow window;
    window.resize(1366, 900);
    window.start(AppRoutes::inventory);
    window.show();
    // The cast gives null if another page is open, and the assertion then stops the test before
    // the page is used.
    auto* page = qobject_cast<InventoryView*>(nav::Navigator::instance().currentPage());
    ASSERT_TRUE(page);
    ServerDBSync::instance().startListening();
    auto& realtime = PocketBaseService::instance().pb().realtime();
    // Both conditions matter: a record created before the connection stands could be missed, and
    // one created during a running sync could reach the list that way instead of by realtime.
    ASSERT_TRUE(eventually([&] { return realtime.isConnected() && !SyncService::instance().isSyncing(); }));
    ASSERT_TRUE(eventually([&] { return !page->controller()->isLoading(); }));
    // The empty list is the starting point that makes the later row attributable to the
    // colleague's upload.
    EXPECT_EQ(page->controller()->reportRows.size(), 0);

    // A separate client with its own login writes straight to the server, so nothing passes
    // through this device's database or services.
    pb::PocketBaseClient other(server.baseUrl());
    await(other.collection(QStringLiteral("users"))
              .authWithPassword(QStringLiteral("worker1"), ServerAccounts::password));
    // The ids are made by hand at fifteen characters, the length PocketBase gives its own ids, and
    // are reused to link the records: the batch names the product and the document, and the status
    // row names the batch.
    const inventory_doc_info document{QStringLiteral("theirdoc0000001"),
                                      madeOn,
                                      enumIndex(DocTypes::inward),
                                      QStringLiteral("DC-77"),
                                      QStringLiteral("INV-9"),
                                      std::nullopt,
                                      std::nullopt,
                                      std::nullopt,
                                      int(ActionTypes::create),
                                      std::nullopt};
    const inventory_info batch{QStringLiteral("theirbatch00001"), QStringLiteral("M-77"), int(ActionTypes::create),
                               steel.id, document.id};
    const inventory_status_info first{QStringLiteral("theirstatus0001"),
                                      QStringLiteral("[15,15]"),
                                      3,
                                      QStringLiteral("[2.0,2.0]"),
                                      0.0,
                                      QString(),
                                      madeOn,
                                      int(ActionTypes::create),
                                      batch.id,
                                      QStringLiteral("theirstatus0001")};
    // Each create is awaited before the next one starts, which keeps the upload order and ensures
    // that a record exists before another refers to it.
    await(other.collection(QStringLiteral("inventory_doc_info"))
              .create(writtenBy(InventoryDocInfoExtended::toPocketbaseObj(document), colleague)));
    await(other.collection(QStringLiteral("inventory_info"))
              .create(writtenBy(InventoryInfoExtended::toPocketbaseObject(batch), colleague)));
    await(other.collection(QStringLiteral("inventory_status_info"))
              .create(writtenBy(InventoryStatusInfoExtended::toPocketbaseObj(first), colleague)));

    // A document without its batch is not listed; the batch's arrival reloads the list.
    EXPECT_TRUE(eventually([&] { return rowOf(*page->table(), QStringLiteral("DC-77")) >= 0; }))
        << "arrived by realtime, no reload";
    // No sync may be running when the row is found, which supports realtime as its source.
    EXPECT_FALSE(SyncService::instance().isSyncing());
    // The row is looked up again because the polling above reports only that it exists, not where
    // it is.
    const int row = rowOf(*page->table(), QStringLiteral("DC-77"));
    EXPECT_EQ(page->table()->text(row, ViewInventoryController::invoiceNo), QStringLiteral("INV-9"));

    // Status rows come only with a full sync, whose end reloads the list with the line.
    await(SyncService::instance().syncAndGetAll());
    // The reload may finish after the awaited sync, so the cell is polled. Each try finds the row
    // afresh, and the check for r >= 0 keeps text() from being asked for row -1.
    EXPECT_TRUE(eventually([&] {
        const int r = rowOf(*page->table(), QStringLiteral("DC-77"));
        return r >= 0 && page->table()->text(r, ViewInventoryController::products) == QStringLiteral("1 Item(s)");
    }));

    // Pages are cleared first, while the registry and the service they may still use exist; the
    // service goes last, so the next test starts without this login or its realtime connection.
    nav::Navigator::instance().clear();
    rx::Registry::instance().reset();
    PocketBaseService::resetInstance();
}
