/*
 * These tests run product and picture sync against a local PocketBase server, with encrypted
 * stores standing in for devices. A test puts rows into a store, signs in, runs a push or a full
 * sync, then compares the store's image rows with the file names in the server's product record.
 * The signed-in session sits in the shared PocketBaseService instance, so sync calls and server
 * reads act for whichever account signed in last. Where a second device matters, a new store and
 * another sign-in show what that device pulls.
 */
#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/database/models/image_db.h"
#include "app/database/models/product_db.h"
#include "fixtures/await.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/intercepting_proxy.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"
#include "platform/pocketbase/record_service.h"

#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

const QString productId = QStringLiteral("p00000000000001");
// The two pictures differ right after the shared prefix, and "first" sorts before "second". Tests
// that read images by index depend on that order.
const QByteArray firstBytes = QByteArrayLiteral("\xff\xd8 first picture");
const QByteArray secondBytes = QByteArrayLiteral("\xff\xd8 second picture");

// Members are initialised in declaration order: the server has to exist before the company, and
// the company id before the users that belong to it.
struct OneCompany {
    PocketBaseServer server;
    QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    QString owner = ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    QString colleague =
        ServerAccounts::createUser(server, QStringLiteral("worker1"), company, 4, ServerAccounts::everyRight);
};

// The row starts out waiting for upload; a test that needs an already uploaded product sets action
// to 0 itself. The fixed timestamp keeps the product equal from one call to the next.
product_info newProduct()
{
    return product_info{productId,
                        QStringLiteral("Bolt"),
                        QStringLiteral("S_001"),
                        {},
                        true,
                        1,
                        1,
                        1,
                        1,
                        QDateTime::fromSecsSinceEpoch(1714558830),
                        {},
                        {}};
}

// Reads all image rows, since the condition "1" is true for each of them, and sorts by bytes so
// that index i means the same picture on two devices. A row without bytes comes first.
QList<image_info> imagesOf(EncryptedStore& store)
{
    QList<image_info> images = store.run([](sql::Connection& c) { return c.select<image_info>(QStringLiteral("1")); });
    std::sort(images.begin(), images.end(),
              [](const image_info& a, const image_info& b) { return a.imageBlob < b.imageBlob; });
    return images;
}

// Reads through the current session, so a sign-in must come first. With no product or several, the
// result is a placeholder text instead of a file name, which shows up in a failed comparison.
QStringList serverFiles()
{
    const auto records =
        await(PocketBaseService::instance().pb().collection(QStringLiteral("product_info")).getFullList());
    return records.size() == 1 ? records.first().getListValue(QStringLiteral("images"))
                               : QStringList{QStringLiteral("(no single product)")};
}

class ProductImagesSync : public ::testing::Test {
protected:
    // The instance is shared by the whole process and would otherwise carry this test's session
    // into the next test. The test's own server is already gone by now, because it is a local of
    // the test body.
    void TearDown() override { PocketBaseService::resetInstance(); }
};

} // namespace

// Three devices take turns in separate scopes against one server, which outlives them all. The
// rows the first device ends up with are kept outside its scope, to compare with the second device
// and to seed the third.
TEST_F(ProductImagesSync, AProductWithTwoImagesReachesTheServerAndAnotherDevicePullsItsRowsAndBytes)
{
    OneCompany accounts;
    QList<image_info> uploaded;
    {
        EncryptedStore device;
        ServerAccounts::signIn(accounts.server, QStringLiteral("owner1"));
        device.run([](sql::Connection& c) {
            c.insert(newProduct());
            // Action 1 with bytes and no address is a picture waiting for upload; the push fills
            // in the address and sets the action to 0.
            c.insert(image_info{QStringLiteral("i00000000000001"), firstBytes, {}, 1, productId});
            c.insert(image_info{QStringLiteral("i00000000000002"), secondBytes, {}, 1, productId});
        });
        // Checked before the sync as well, so that the true answer afterwards proves a change.
        EXPECT_FALSE(await(SyncService::instance().isAllItemSynced()));
        await(SyncService::instance().syncAndGetAll());
        EXPECT_TRUE(await(SyncService::instance().isAllItemSynced()));

        EXPECT_EQ(serverFiles().size(), 2);
        uploaded = imagesOf(device);
        ASSERT_EQ(uploaded.size(), 2);
        for (const image_info& image : uploaded) {
            EXPECT_EQ(image.action, 0);
            ASSERT_TRUE(image.imageUrl);
            EXPECT_TRUE(serverFiles().contains(QUrl(*image.imageUrl).fileName())) << image.imageUrl->toStdString();
        }
        // The next pull finds both files known by their addresses and queues nothing.
        await(SyncService::instance().syncAndGetAll());
        // Whole rows are compared, so a duplicate image, a new id or an action set back to waiting
        // would all fail here.
        EXPECT_EQ(imagesOf(device), uploaded);
    }
    {
        EncryptedStore other;
        ServerAccounts::signIn(accounts.server, QStringLiteral("worker1"));
        await(SyncService::instance().syncAndGetAll());
        const auto product = await(ProductDB::instance().getProductsById(productId));
        ASSERT_TRUE(product);
        EXPECT_EQ(product->code, QStringLiteral("S_001"));
        EXPECT_EQ(product->action, 0);
        const QList<image_info> pulled = imagesOf(other);
        ASSERT_EQ(pulled.size(), 2);
        // Ids are left out of the comparison; the bytes, the address and the product link are what
        // must agree between devices.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(pulled[i].imageBlob, uploaded[i].imageBlob);
            EXPECT_EQ(pulled[i].imageUrl, uploaded[i].imageUrl);
            EXPECT_EQ(pulled[i].action, 0);
            EXPECT_EQ(pulled[i].productId, productId);
        }
        EXPECT_TRUE(await(SyncService::instance().isAllItemSynced()));

        // This device removes the first picture: its file leaves the server record.
        await(ImageDB::instance().markImageDeleted(pulled[0].id));
        await(SyncService::instance().syncProduct());
        EXPECT_EQ(serverFiles(), QStringList{QUrl(*pulled[1].imageUrl).fileName()});
        // The row marked as deleted is removed from this store too once the push has gone through.
        EXPECT_EQ(imagesOf(other).size(), 1);
    }
    {
        // The first device drops its image of the removed file at its next pull and keeps an
        // image not yet uploaded. (Its product was uploaded: a product still waiting for upload
        // keeps its images until it has been pushed.)
        EncryptedStore device;
        ServerAccounts::signIn(accounts.server, QStringLiteral("owner1"));
        device.run([&](sql::Connection& c) {
            product_info uploadedProduct = newProduct();
            uploadedProduct.action = 0;
            c.insert(uploadedProduct);
            for (image_info image : uploaded)
                c.insert(image);
            c.insert(image_info{QStringLiteral("i00000000000003"), {}, {}, 1, productId});
        });
        await(SyncService::instance().syncAndGetAll());
        const QList<image_info> left = imagesOf(device);
        // Three images went in: the first picture's row is dropped because its file left the
        // server, which leaves the second picture and the one without bytes.
        ASSERT_EQ(left.size(), 2);
        EXPECT_EQ(left[0].id, QStringLiteral("i00000000000003"))
            << "no address, no bytes: kept, then set to none by the push";
        EXPECT_EQ(left[0].action, 0);
        EXPECT_EQ(left[1].imageBlob, secondBytes);
    }
}

TEST_F(ProductImagesSync, AnImageWhoseFileIsGoneWaitsForTheNextDownload)
{
    OneCompany accounts;
    EncryptedStore device;
    ServerAccounts::signIn(accounts.server, QStringLiteral("owner1"));
    // The address points at the running server but at a path with no such file, so the download
    // gets an answer and still yields no bytes.
    const QString missing = accounts.server.baseUrl().toString() + QStringLiteral("/api/files/nowhere/none/gone.jpg");
    device.run([&](sql::Connection& c) {
        c.insert(image_info{QStringLiteral("i00000000000009"), {}, missing, 4, productId});
    });
    // A download waiting for its bytes is left alone by the push and counts as pending.
    await(SyncService::instance().syncAndGetAll());
    const QList<image_info> images = imagesOf(device);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images.first().action, 4);
    EXPECT_FALSE(await(SyncService::instance().isAllItemSynced()));
}

// The answer to an upload is lost after the server stored the file. The network layer sends the
// request again by itself, and the device may try again later (a full sync, whose pull sees the
// file first, or a push started by the editor): whatever the number of copies that reached the
// server, one file stays on it and one image on this device and on the next.
TEST_F(ProductImagesSync, AnUploadWhoseAnswerWasLostLeavesOneFileAndOneImage)
{
    struct Case {
        const char* name;
        // With 1, the first upload loses its answer and the resend passes; 100 is meant to exceed
        // the number of sends, so that none is answered.
        int lostAnswers; // of the first uploads
        bool fullSyncNext;
    };
    for (const Case& k :
         {Case{"one answer lost, the resend answered", 1, false},
          Case{"every answer lost, then a full sync", 100, true}, Case{"every answer lost, then a push", 100, false}}) {
        SCOPED_TRACE(k.name);
        OneCompany accounts;
        // The device signs in at the proxy's address, which puts its uploads within reach of the
        // handler below.
        InterceptingProxy proxy(accounts.server.baseUrl());
        EncryptedStore device;
        ServerAccounts::signIn(proxy.baseUrl(), QStringLiteral("owner1"));
        device.run([](sql::Connection& c) {
            c.insert(newProduct());
            c.insert(image_info{QStringLiteral("i00000000000001"), firstBytes, {}, 1, productId});
        });
        int lost = 0;
        bool losing = true;
        // The handler decides per request. With lostAnswers at 1, the first PATCH raises lost to
        // 1, and the next finds 1 < 1 false and passes. Sign-in, reads and other collections pass
        // untouched.
        proxy.onRequest([&](const QByteArray& method, const QByteArray& path) {
            if (losing && lost < k.lostAnswers && method == "PATCH" && path.contains("product_info")) {
                ++lost;
                proxy.dropAnswers();
            } else {
                proxy.passThrough();
            }
        });
        await(SyncService::instance().syncProduct());
        // The handler holds this flag by reference, so later syncs get their answers even though
        // lost is still far below 100.
        losing = false;
        // Without this check the test could pass with no answer lost at all, for example if
        // uploads used another method or path.
        ASSERT_GE(lost, 1);
        if (k.lostAnswers > 1) {
            ASSERT_GE(serverFiles().size(), 2) << "every send reached the server";
            ASSERT_EQ(imagesOf(device).first().action, 1) << "the device heard nothing back";
            if (k.fullSyncNext)
                await(SyncService::instance().syncAndGetAll());
            else
                await(SyncService::instance().syncProduct());
        }
        // Runs for all three cases, so each is judged after a pull has seen the server's final
        // list of files.
        await(SyncService::instance().syncAndGetAll());

        const QStringList files = serverFiles();
        ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        const QList<image_info> images = imagesOf(device);
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(images.first().action, 0);
        ASSERT_TRUE(images.first().imageUrl);
        EXPECT_EQ(QUrl(*images.first().imageUrl).fileName(), files.first());

        EncryptedStore other;
        // The second device goes straight to the server, so its result depends on what is stored
        // there and not on the proxy.
        ServerAccounts::signIn(accounts.server, QStringLiteral("worker1"));
        await(SyncService::instance().syncAndGetAll());
        const QList<image_info> pulled = imagesOf(other);
        ASSERT_EQ(pulled.size(), 1);
        EXPECT_EQ(pulled.first().imageBlob, firstBytes);
    }
}

// A picture's upload changes the product's server record. The copy it leaves is this device's
// own: a rename or a deletion of the product made before the next pull is sent, not dropped for
// the server's "newer" copy (and a deletion's specification goes with its product, not alone).
TEST_F(ProductImagesSync, AChangeOfTheProductAfterItsPictureWentUpIsSentAndNotTakenForAColleagues)
{
    // Each case pairs a change made on the device with the check that the server's record shows
    // it.
    struct Case {
        const char* name;
        std::function<void(EncryptedStore&)> changeHere;
        std::function<void(const pb::RecordModel&)> expectOnServer;
    };
    const Case cases[] = {
        {"rename",
         [](EncryptedStore& device) {
             device.run([](sql::Connection& c) {
                 c.execute(QStringLiteral("UPDATE product_info SET name = 'Hex bolt', action = 2 WHERE id = ?"),
                           {productId});
             });
         },
         [](const pb::RecordModel& record) {
             EXPECT_EQ(record.getStringValue(QStringLiteral("name")), QStringLiteral("Hex bolt"));
         }},
        {"deletion", [](EncryptedStore&) { await(ProductDB::instance().deleteProductTransaction(productId)); },
         [](const pb::RecordModel& record) { EXPECT_TRUE(record.data.value(QStringLiteral("isdeleted")).toBool()); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OneCompany accounts;
        EncryptedStore device;
        ServerAccounts::signIn(accounts.server, QStringLiteral("owner1"));
        device.run([](sql::Connection& c) {
            c.insert(newProduct());
            c.insert(image_info{QStringLiteral("i00000000000001"), firstBytes, {}, 1, productId});
        });
        // Uploads product and picture, which leaves the server's record changed by this device
        // itself before the next edit.
        await(SyncService::instance().syncAndGetAll());
        ASSERT_EQ(serverFiles().size(), 1);

        k.changeHere(device);
        await(SyncService::instance().syncAndGetAll());
        const auto records =
            await(PocketBaseService::instance().pb().collection(QStringLiteral("product_info")).getFullList());
        // Holds for the deletion too: the record stays on the server and is marked isdeleted.
        ASSERT_EQ(records.size(), 1);
        k.expectOnServer(records.first());
        EXPECT_TRUE(await(SyncService::instance().isAllItemSynced()));
        // Each case has its own server, destroyed at the end of the iteration, so the session is
        // dropped here and not just in TearDown.
        PocketBaseService::resetInstance();
    }
}
