/*
 * Checks how image rows are chosen by state, changed through ImageDB and delivered to open
 * watches. Rows go in either straight through the store or through ImageDB's own writes, and are
 * read back through its readers, mostly as sorted ids. In the watch test a Deliveries object
 * records each list a watch emits, and the store is settled before the lists are compared because
 * they arrive by signal, apart from the write itself.
 */
#include "app/database/models/image_db.h"
#include "fixtures/encrypted_store.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The struct takes the bytes before the address, the reverse of the parameters here. Bytes or an
// address left out are passed as nullopt, which differs from an empty value.
image_info image(const QString& id, ActionTypes action, const QString& productId = QStringLiteral("p1"),
                 std::optional<QString> url = std::nullopt, std::optional<QByteArray> bytes = std::nullopt)
{
    return image_info{id, std::move(bytes), std::move(url), enumIndex(action), productId};
}

// Sorting keeps the tests independent of the order in which a reader returns its rows.
QStringList sortedIds(const QList<image_info>& rows)
{
    QStringList out;
    for (const image_info& row : rows)
        out << row.id;
    out.sort();
    return out;
}

// Everything one watch delivered, in order, as the sorted ids of each list.
struct Deliveries {
    // Connect before the watch is started, or its first list is missed. The lambda keeps this
    // object's address and the connection has no context object, so it lasts as long as the watch;
    // the recorder must not be copied or moved meanwhile.
    explicit Deliveries(ImageWatch& watch)
    {
        QObject::connect(&watch, &ImageWatch::images,
                         [this](const QList<image_info>& images) { lists << sortedIds(images); });
    }
    QList<QStringList> lists;
};

} // namespace

TEST(ImageDBReads, EachReaderChoosesItsStates)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        c.insert(image("synced", ActionTypes::none));
        c.insert(image("new", ActionTypes::create));
        c.insert(image("deleted", ActionTypes::delete_));
        c.insert(image("pending", ActionTypes::download));
        c.insert(image("other", ActionTypes::download, "p2"));
    });
    auto& images = ImageDB::instance();
    // Rows marked as deleted or still to be downloaded are left out here, while getAllImages gives
    // the product's rows in all four states. The two readers after that look across products,
    // which is why "other" of p2 turns up in them.
    EXPECT_EQ(sortedIds(await(images.getImagesByProductId("p1"))), (QStringList{"new", "synced"}));
    EXPECT_EQ(sortedIds(await(images.getAllImages("p1"))), (QStringList{"deleted", "new", "pending", "synced"}));
    EXPECT_EQ(sortedIds(await(images.getUnSyncedImage())), (QStringList{"deleted", "new", "other", "pending"}));
    EXPECT_EQ(sortedIds(await(images.getDownloadableImages())), (QStringList{"other", "pending"}));
    EXPECT_EQ(await(images._getImageAction("pending")), ActionTypes::download);
    // An unknown id gives the same answer as a synced image, so this call cannot tell whether a
    // row exists.
    EXPECT_EQ(await(images._getImageAction("missing")), ActionTypes::none);
}

TEST(ImageDBReads, AnAddressIsKnownWhenOneOrMoreImagesHoldIt)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        c.insert(image("a", ActionTypes::none, "p1", QStringLiteral("http://files/one.jpg")));
        // Two products share this address, so the lookup must accept more than one matching row.
        // Both rows are still waiting for download and count all the same.
        c.insert(image("b", ActionTypes::download, "p1", QStringLiteral("http://files/two.jpg")));
        c.insert(image("c", ActionTypes::download, "p2", QStringLiteral("http://files/two.jpg")));
    });
    auto& images = ImageDB::instance();
    EXPECT_TRUE(await(images.isImageExist("http://files/one.jpg")));
    EXPECT_TRUE(await(images.isImageExist("http://files/two.jpg")));
    EXPECT_FALSE(await(images.isImageExist("http://files/three.jpg")));
}

TEST(ImageDBWrites, PartialWritesTouchOneColumnAndUpsertKeepsWhatTheRecordLacks)
{
    EncryptedStore store;
    auto& images = ImageDB::instance();
    // The length is given as 6, two raw bytes and four letters. The first two are not valid UTF-8,
    // so storing the value as text would damage it.
    const QByteArray jpeg("\xff\xd8jpeg", 6);
    await(images.upsertImage(image("i1", ActionTypes::create, "p1", std::nullopt, jpeg)));
    await(images.upsertImage(image("i1", ActionTypes::create))); // no bytes: the stored ones stay
    EXPECT_EQ(await(images.getAllImages("p1")),
              (QList<image_info>{image("i1", ActionTypes::create, "p1", std::nullopt, jpeg)}));

    // The writes return the number of rows they changed; a setter on an unknown id returns 0 and
    // inserts nothing.
    EXPECT_EQ(await(images.setImageUrl("i1", "http://files/i1.jpg")), 1);
    EXPECT_EQ(await(images.setImageAction("i1", ActionTypes::none)), 1);
    EXPECT_EQ(await(images.setImageBlob("i1", QByteArray("other"))), 1);
    EXPECT_EQ(await(images.setImageBlob("missing", QByteArray("x"))), 0);
    EXPECT_EQ(await(images.getAllImages("p1")),
              (QList<image_info>{
                  image("i1", ActionTypes::none, "p1", QStringLiteral("http://files/i1.jpg"), QByteArray("other"))}));

    // Ids of images only: a product's id removes nothing.
    EXPECT_EQ(await(images.deleteImageById("p1")), 0);
    // An image still in the create state is removed at once when marked deleted. i1, set to none
    // above, keeps its row with the delete_ action until deleteImageById takes it away. Both calls
    // return 1.
    await(images.upsertImage(image("i2", ActionTypes::create)));
    EXPECT_EQ(await(images.markImageDeleted("i2")), 1);
    EXPECT_EQ(await(images.markImageDeleted("i1")), 1);
    EXPECT_EQ(await(images.markImageDeleted("missing")), 0);
    EXPECT_EQ(sortedIds(await(images.getAllImages("p1"))), QStringList{"i1"});
    EXPECT_EQ(await(images._getImageAction("i1")), ActionTypes::delete_);
    EXPECT_EQ(await(images.deleteImageById("i1")), 1);
    EXPECT_EQ(await(images.getAllImages("p1")), QList<image_info>{});
}

TEST(ImageWatchStream, EveryWriteDeliversAFreshListToEveryOpenWatch)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        c.insert(image("a1", ActionTypes::none, "pa"));
        c.insert(image("b1", ActionTypes::none, "pb"));
    });
    auto& images = ImageDB::instance();
    std::unique_ptr<ImageWatch> watchA = images.watchImages("pa");
    std::unique_ptr<ImageWatch> watchB = images.watchImages("pb");
    Deliveries a(*watchA);
    Deliveries b(*watchB);
    watchA->start();
    watchB->start();
    store.settle();
    EXPECT_EQ(a.lists, (QList<QStringList>{{"a1"}}));
    EXPECT_EQ(b.lists, (QList<QStringList>{{"b1"}}));

    // The bytes of one of pa's images: both watches read again, pb's list unchanged.
    await(images.setImageBlob("a1", QByteArray("jpeg")));
    await(images.upsertImage(image("a2", ActionTypes::create, "pa")));
    await(images.markImageDeleted("a1"));
    store.settle();
    // One list from the start and one from each of the three writes. After the last write a1 is
    // still stored, marked delete_, but a watch leaves such rows out.
    EXPECT_EQ(a.lists, (QList<QStringList>{{"a1"}, {"a1"}, {"a1", "a2"}, {"a2"}}));
    EXPECT_EQ(b.lists, (QList<QStringList>{{"b1"}, {"b1"}, {"b1"}, {"b1"}}));

    // A cancelled watch hears nothing more, also of a read already under way.
    await(images.setImageAction("b1", ActionTypes::none));
    const qsizetype heardBeforeCancel = b.lists.size(); // the read that write started may have answered
    // Destroying the watch is what cancels it.
    watchB.reset();
    await(images.setImageAction("a2", ActionTypes::none));
    store.settle();
    // Four lists so far, then one for the write to b1 and one for the write to a2: a write to
    // another product's image counts too.
    EXPECT_EQ(a.lists.size(), 6);
    EXPECT_EQ(b.lists.size(), heardBeforeCancel);
}
