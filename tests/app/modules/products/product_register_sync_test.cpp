/*
 * Plays out one shared story between two devices: a signed-in device with its own store and an
 * open register, and a second client that writes straight to the same server. Products created or
 * flagged as deleted by the second client must travel by realtime into the local store and on to
 * the list, and a local delete must travel back to the server. Each step builds on the one before:
 * the first upload precedes the register, and listening must be up before the second client
 * writes.
 */
#include "app/connection/pocketbase_service.h"
#include "app/connection/server_db_sync.h"
#include "app/connection/sync_service.h"
#include "app/database/models/product_db.h"
#include "app/connection/server_conversions.h"
#include "app/modules/products/controllers/view_product_controller.h"
#include "fixtures/await.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/eventually.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"
#include "platform/pocketbase/realtime_service.h"
#include "platform/state/registry.h"

#include <gtest/gtest.h>

namespace {

// Looks only at the rows the controller holds at this moment, so the answer says nothing about the
// store or the server.
bool listed(const ViewProductController& c, const QString& id)
{
    const QList<product_info>& rows = c.products.values();
    return std::any_of(rows.begin(), rows.end(), [&](const product_info& p) { return p.id == id; });
}

product_info material(const QString& id, const QString& name, const QString& code)
{
    return product_info{id,
                        name,
                        code,
                        std::nullopt,
                        true,
                        enumIndex(ProductType::sales),
                        1,
                        1,
                        int(ActionTypes::create),
                        QDateTime(QDate(2024, 5, 1), QTime(10, 0)),
                        std::nullopt,
                        std::nullopt};
}

} // namespace

// The register on one device while a second device of the same company works on the server.
TEST(ProductRegisterSync, ProductsFromAnotherDeviceArriveAndLeaveByRealtimeAndALocalDeleteReachesTheServer)
{
    qputenv("TARN_DB_KEY", "Abcdef123456");
    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    // The id is kept because the record the colleague creates later carries it as its user_id;
    // signing in goes by the name instead.
    const QString colleague =
        ServerAccounts::createUser(server, QStringLiteral("worker1"), company, 4, ServerAccounts::everyRight);
    EncryptedStore device;
    ServerAccounts::signIn(server, QStringLiteral("owner1"));

    // Made and uploaded here before the register opens.
    const product_info ours =
        material(QStringLiteral("ours00000000001"), QStringLiteral("Ours"), QStringLiteral("S_001"));
    await(ProductDB::instance().upsertProduct(ours));
    await(SyncService::instance().syncProduct());

    const std::shared_ptr<ViewProductController> controller = ViewProductController::shared();
    ServerDBSync::instance().startListening();
    auto& realtime = PocketBaseService::instance().pb().realtime();
    // Both conditions matter: without a live connection the second client's writes could go
    // unheard, and a sync still running could bring the product in by itself and hide a realtime
    // failure.
    ASSERT_TRUE(eventually([&] { return realtime.isConnected() && !SyncService::instance().isSyncing(); }));
    ASSERT_TRUE(eventually([&] { return listed(*controller, ours.id); }));

    pb::PocketBaseClient other(server.baseUrl());
    await(other.collection(QStringLiteral("users"))
              .authWithPassword(QStringLiteral("worker1"), ServerAccounts::password));
    auto products = other.collection(QStringLiteral("product_info"));
    const product_info theirs =
        material(QStringLiteral("theirs000000001"), QStringLiteral("Theirs"), QStringLiteral("S_002"));
    QJsonObject body = ProductInfoExtended::toPocketbaseObj(theirs);
    // Attributes the record to the colleague, not to the owner signed in on this device.
    body.insert(QStringLiteral("user_id"), colleague);
    await(products.create(body));
    EXPECT_TRUE(eventually([&] { return listed(*controller, theirs.id); })) << "arrived by realtime, no reload";
    EXPECT_FALSE(SyncService::instance().isSyncing());

    // Deleted on the other device: the row goes from the store at once, without a notification,
    // and from the list with the reload at the end of the next sync run.
    await(products.update(theirs.id, QJsonObject{{QStringLiteral("isdeleted"), true}}));
    EXPECT_TRUE(eventually([&] { return !await(ProductDB::instance().getProductsById(theirs.id)).has_value(); }));
    await(SyncService::instance().syncAndGetAll());
    EXPECT_TRUE(eventually([&] { return !listed(*controller, theirs.id); }));

    // Deleted here: gone from the list at once, and the deletion reaches the server.
    ASSERT_FALSE(await(ViewProductController::isInUse(ours.id)));
    await(ViewProductController::deleteProductAndImages(ours));
    device.settle();
    EXPECT_FALSE(listed(*controller, ours.id));
    // Asks the server through the second client, so the local store cannot influence the answer.
    // The record must still exist and carry the flag: no record found fails just as an unset
    // isdeleted does.
    const auto deletedOnServer = [&] {
        const QList<pb::RecordModel> found =
            await(products.getFullList(QStringLiteral("id = \"") + ours.id + QLatin1Char('"')));
        return found.size() == 1 && found.first().data.value(QStringLiteral("isdeleted")).toBool();
    };
    EXPECT_TRUE(eventually(deletedOnServer));

    // Both objects are shared by the whole process, so they are dropped here to keep this sign-in
    // and its controllers out of later tests.
    rx::Registry::instance().reset();
    PocketBaseService::resetInstance();
}
