/*
 * Checks product queries and writes against a new encrypted store in every test, with rows
 * inserted directly so their state and dates are known. The read tests compare ids in order, which
 * covers filtering and sorting together. The write tests use a fixture whose listener records
 * change events, and they call settle() before comparing that log. Throughout, action 0 stands for
 * synced, 1 for new and never uploaded, 2 for changed and 3 for deleted but still stored.
 */
#include "app/database/models/table_access.h"
#include "app/database/models/product_db.h"
#include "app/database/schema/tables.h"
#include "catalogue_rows.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/recording_listener.h"

#include <gtest/gtest.h>

namespace {

// Dates differ only by day within one month, so a higher number is a later row wherever a query
// sorts by time.
QDateTime day(int d)
{
    return QDateTime(QDate(2024, 5, d), QTime(9, 0));
}

// By default the row is new, enabled and saved on day 1, with no category or description. Tests
// that depend on recency must pass savedOnDay, or their products tie.
product_info product(const QString& id, const QString& name, const QString& code, int type, int action = 1,
                     bool enabled = true, int savedOnDay = 1)
{
    return product_info{id, name, code,   std::nullopt,    enabled,      type,
                        1,  4,    action, day(savedOnDay), std::nullopt, std::nullopt};
}

QStringList ids(const QList<product_info>& rows)
{
    QStringList out;
    for (const product_info& row : rows)
        out << row.id;
    return out;
}

// A batch of `productId` under its own inward document, with one status row per date given.
void seedBatch(sql::Connection& c, const QString& batchId, const QString& productId, const QList<QDateTime>& moves,
               int batchAction = 1)
{
    // The document goes in first, then the batch that names it, then the status rows that name the
    // batch, so a row never refers to one not yet stored.
    c.insertOrReplace(inventory_doc_info{QStringLiteral("d-") + batchId, day(1), 0, QStringLiteral("DC"), std::nullopt,
                                         std::nullopt, std::nullopt, std::nullopt, 1, std::nullopt});
    c.insert(inventory_info{batchId, QStringLiteral("B-") + batchId, batchAction, productId,
                            QStringLiteral("d-") + batchId});
    // Numbers the status ids within the batch: two dates for b0 give b0-s0 and b0-s1. An empty
    // date list leaves a batch with no status rows.
    int n = 0;
    for (const QDateTime& date : moves) {
        const QString id = batchId + QStringLiteral("-s") + QString::number(n++);
        c.insert(inventory_status_info{id, QStringLiteral("[15]"), 0, QStringLiteral("[1]"), 0, QString(), date, 1,
                                       batchId, id});
    }
}

// A fresh store whose product listener logs what it hears.
class ProductDBWrites : public ::testing::Test {
protected:
    // Members are built before this body runs, so both the store and the listener are ready to be
    // joined here.
    ProductDBWrites() { listener.registerWith(store.db()); }

    // Declaration order matters: the listener is constructed with the log and so must follow it.
    // Destruction runs in reverse, so the listener goes before the log and the store.
    EncryptedStore store;
    QList<Heard> log;
    RecordingListener listener{"products", {ListenerTables::product_info}, log};
};

} // namespace

TEST(ProductDBReads, TypeListsFilterStateAndEnabledAndKeepTheirOrder)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        c.insert(product("old", "Bolt", "P_001", purchase, 0, true, 1));
        c.insert(product("new", "Nut", "P_002", purchase, 2, true, 3));
        c.insert(product("off", "anchor", "P_003", purchase, 1, false, 4));
        c.insert(product("gone", "Rivet", "P_004", purchase, 3, true, 5));
        c.insert(product("sale", "Zinc", "S_001", sales, 1, true, 2));
    });
    auto& products = ProductDB::instance();
    // Newest first: day 3, then day 1. The disabled product of day 4 and the deleted one of day 5
    // would lead the list if they weren't filtered out.
    EXPECT_EQ(ids(await(products.getProductByType(ProductType::purchase))), (QStringList{"new", "old"}));
    // The same two materials as above, but in the opposite order, so the two calls can't be
    // swapped where order shows.
    EXPECT_EQ(ids(await(products.getProductPurchases())), (QStringList{"old", "new"}));
    EXPECT_EQ(ids(await(products.getProductByType(ProductType::sales))), QStringList{"sale"});
    // Byte order of names: upper case first; disabled products listed, deleted ones not.
    EXPECT_EQ(ids(await(products.getAllProducts())), (QStringList{"old", "new", "sale", "off"}));
    // Everything but "old", whose action is 0. The disabled and the deleted product count too,
    // since a deletion also has to be uploaded.
    EXPECT_EQ(ids(await(products.getUnSyncedProducts())).size(), 4);
    // Lookup by id applies no state filter: a row marked as deleted is still returned, and only an
    // id with no row gives nullopt.
    EXPECT_EQ(await(products.getProductsById("gone"))->action, 3);
    EXPECT_EQ(await(products.getProductsById("missing")), std::nullopt);
}

TEST(ProductDBReads, RecentProductsCountTenStatusRowsAndListEachProductOnce)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        for (int i = 0; i < 10; ++i)
            c.insert(product(QStringLiteral("p%1").arg(i), QStringLiteral("Product %1").arg(i),
                             QStringLiteral("S_%1").arg(i), sales));
        c.insert(product("off", "Disabled", "S_off", sales, 1, false));
        c.insert(product("buy", "Material", "P_001", purchase));
        // p0 holds three moves; the disabled product, p7 (whose only batch is deleted) and the
        // material have newer moves than everything else.
        seedBatch(c, "b0", "p0", {day(20), day(21), day(22)});
        seedBatch(c, "boff", "off", {day(25)});
        seedBatch(c, "bdel", "p7", {day(26)}, 3);
        seedBatch(c, "bbuy", "buy", {day(27)});
        // Product i moves on day 20 - i, so p1 has day 19 and p9 day 11. All of these are older
        // than p0's three moves, and p7 is left out because its batch was seeded above as deleted.
        for (int i : {1, 2, 3, 4, 5, 6, 8, 9})
            seedBatch(c, QStringLiteral("b%1").arg(i), QStringLiteral("p%1").arg(i), {day(20 - i)});
    });
    // Ten rows: p0's three, then p1 .. p6 and p8 by date; p9's move is the eleventh.
    EXPECT_EQ(ids(await(ProductDB::instance().getRecentProductByType(ProductType::sales))),
              (QStringList{"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p8"}));
    EXPECT_EQ(ids(await(ProductDB::instance().getRecentProductByType(ProductType::purchase))), QStringList{"buy"});
}

TEST(ProductDBReads, ProposedCodeContinuesTheNewestProductAndSkipsStoredCodes)
{
    struct Case {
        const char* name;
        QList<product_info> stored;
        ProductType type;
        QString expected;
    };
    // The proposal takes the newest product of the type, adds one to its number and goes on while
    // the code is stored. In "successor already stored" the newest is S_004; S_005 and S_006
    // exist, so S_007 results. Deleted and disabled products count, and so do codes held by the
    // other type. With no product of the type, counting starts at 001, and a code without digits
    // gives an empty proposal.
    const QList<Case> cases{
        {"no sale product", {product("m", "Material", "P_007", purchase)}, ProductType::sales, "S_001"},
        {"no material", {}, ProductType::purchase, "P_001"},
        {"newest deleted and disabled still counts",
         {product("a", "A", "S_003", sales, 0, true, 1), product("b", "B", "S_009", sales, 3, false, 2)},
         ProductType::sales,
         "S_010"},
        {"newest wins over the highest",
         {product("a", "A", "S_020", sales, 0, true, 1), product("b", "B", "S_004", sales, 0, true, 2)},
         ProductType::sales,
         "S_005"},
        {"successor already stored",
         {product("a", "A", "S_005", sales, 0, true, 1), product("b", "B", "S_006", sales, 0, true, 1),
          product("c", "C", "S_004", sales, 0, true, 2)},
         ProductType::sales,
         "S_007"},
        {"first code taken by the other type", {product("a", "A", "P_001", sales)}, ProductType::purchase, "P_002"},
        {"code without digits", {product("a", "A", "Widget", sales)}, ProductType::sales, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A store per case keeps the products of one case from influencing the code proposed in
        // the next.
        EncryptedStore store;
        store.run([&](sql::Connection& c) {
            for (const product_info& p : k.stored)
                c.insert(p);
        });
        EXPECT_EQ(await(ProductDB::instance().genrateProductCode(k.type)), k.expected);
    }
}

TEST(ProductDBReads, UseOfProductsAndCategoriesCountsDeletedLinesAndBatchesButNotDeletedProducts)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        // The line is marked as deleted and joins the owner "sale" to its part "component".
        // Neither has a product row here, so the answer comes from the line alone.
        c.insert(product_schema_info{"line", 2.0, 0, 3, "sale", "component"});
        seedBatch(c, "b1", "batched", {}, 3);
        // Takes the product by value, so it changes and returns a copy.
        auto withCategory = [](product_info p, const char* category) {
            p.categoryId = QString::fromLatin1(category);
            return p;
        };
        c.insert(withCategory(product("p1", "A", "S_001", sales, 3), "deletedOnly"));
        c.insert(withCategory(product("p2", "B", "S_002", sales, 2), "used"));
    });
    auto& products = ProductDB::instance();
    EXPECT_TRUE(await(products.isProductInUsed("component")));
    EXPECT_TRUE(await(products.isProductInUsed("batched")));
    // Owning a line is not use: only the product that serves as a component, or has a batch,
    // counts as used.
    EXPECT_FALSE(await(products.isProductInUsed("sale")));
    EXPECT_TRUE(await(products.isCategoryUsed("used")));
    EXPECT_FALSE(await(products.isCategoryUsed("deletedOnly")));
}

TEST_F(ProductDBWrites, UpsertKeepsStoredOptionalsRefusesBadRowsAndNotifiesOnlySuccess)
{
    auto& products = ProductDB::instance();

    product_info p = product("p1", "Bolt", "P_001", purchase);
    p.categoryId = QStringLiteral("cat");
    p.description = QStringLiteral("M8");
    // A result of 0 or more means the row was written; -1 below means it was refused, without an
    // exception.
    EXPECT_GE(await(products.upsertProduct(p)), 0);
    product_info changed = product("p1", "Bolt M8", "P_001", purchase, 2);
    EXPECT_GE(await(products.upsertProduct(changed)), 0);
    // Category and description are empty in the new row, yet the stored ones survive. An upsert
    // with empty optionals therefore can't clear them.
    product_info expected = changed;
    expected.categoryId = QStringLiteral("cat");
    expected.description = QStringLiteral("M8");
    EXPECT_EQ(await(products.getProductsById("p1")), expected);

    // A name of 51 characters is too long for the row to be accepted.
    EXPECT_EQ(await(products.upsertProduct(product("p2", QString(51, QLatin1Char('x')), "P_002", purchase))), -1);
    EXPECT_EQ(await(products.upsertProduct(product("p3", "Nut", "P_001", purchase))), -1); // code taken
    EXPECT_EQ(await(products.getAllProducts()).size(), 1);

    store.settle();
    // Two events for four calls, as refused rows are not announced. The second event carries the
    // row as it was passed in, without the category and description kept from the store.
    EXPECT_EQ(
        log,
        (QList<Heard>{{"products", ListenerTables::product_info, "p1", ListenerEvents::upsert, p.toString()},
                      {"products", ListenerTables::product_info, "p1", ListenerEvents::upsert, changed.toString()}}));
}

TEST_F(ProductDBWrites, MarkDeletedRemovesNeverUploadedRowsFlagsOthersAndAlwaysNotifies)
{
    store.run([](sql::Connection& c) {
        c.insert(product("new", "A", "S_001", sales, 1));
        c.insert(product("synced", "B", "S_002", sales, 0));
    });
    auto& products = ProductDB::instance();
    // Covers the three outcomes: "new" was never uploaded and is removed outright, "synced" is
    // kept with action 3 so the deletion can be uploaded, and "missing" changes nothing.
    for (const char* id : {"new", "synced", "missing"})
        await(products.markProductDeleted(id));

    EXPECT_EQ(storedAction(store, "product_info", "new"), std::nullopt);
    EXPECT_EQ(storedAction(store, "product_info", "synced"), 3);
    EXPECT_EQ(storedAction(store, "product_info", "missing"), std::nullopt);
    EXPECT_EQ(await(products._getProductAction("synced")), ActionTypes::delete_);
    EXPECT_EQ(await(products._getProductAction("missing")), ActionTypes::none);

    // State changes and removals by id are silent.
    EXPECT_EQ(await(TableAccess<product_info>::setAction("synced", ActionTypes::none)), 1);
    EXPECT_EQ(await(TableAccess<product_info>::removeById("synced")), 1);
    store.settle();
    QList<Heard> expected;
    // The unknown id is announced as well, so a delete event doesn't prove that a row existed. Its
    // payload is the text "none", not the product.
    for (const char* id : {"new", "synced", "missing"})
        expected.append({"products", ListenerTables::product_info, id, ListenerEvents::delete_, "none"});
    EXPECT_EQ(log, expected);
}

TEST_F(ProductDBWrites, EditorSaveWritesEverythingInOneTransactionAndKeepsTheCategory)
{
    store.run([](sql::Connection& c) {
        product_info stored = product("p1", "Frame", "S_001", sales, 0);
        stored.categoryId = QStringLiteral("cat");
        c.insert(stored);
        c.insert(specification_info{"oldSynced", "Colour", "Red", 0, "p1"});
        c.insert(specification_info{"oldNew", "Grade", "A", 1, "p1"});
        c.insert(product_schema_info{"oldLine", 1.0, 0, 0, "p1", "m1"});
    });
    auto& products = ProductDB::instance();
    const product_info saved = product("p1", "Frame XL", "S_001", sales, 2); // category left empty
    const QList<specification_info> specs{{"s1", "Colour", "Blue", 1, "p1"}, {"oldSynced", "Colour", "Green", 2, "p1"}};
    const QList<product_schema_info> lines{{"l1", 2.5, 1, 1, "p1", "m2"}};
    // The last two arguments are ids to delete, of specifications and then of lines. They follow
    // the same rule as products: "oldNew" has action 1 and disappears, while "oldLine" has action
    // 0 and is kept with 3.
    EXPECT_TRUE(await(products.productTransaction(saved, specs, lines, {"oldNew"}, {"oldLine"})));

    product_info expected = saved;
    expected.categoryId = QStringLiteral("cat");
    EXPECT_EQ(await(products.getProductsById("p1")), expected);
    // The text is used as the condition, so the leading 1 lets all rows through and the ORDER BY
    // makes the comparison independent of storage order.
    EXPECT_EQ(
        store.run([](sql::Connection& c) { return c.select<specification_info>(QStringLiteral("1 ORDER BY \"id\"")); }),
        (QList<specification_info>{{"oldSynced", "Colour", "Green", 2, "p1"}, {"s1", "Colour", "Blue", 1, "p1"}}));
    EXPECT_EQ(storedAction(store, "product_schema_info", "oldLine"), 3);
    EXPECT_EQ(storedAction(store, "product_schema_info", "l1"), 1);

    // A line the integrity check refuses undoes the product written before it.
    const product_info renamed = product("p1", "Renamed", "S_001", sales, 2);
    // The specification value is 51 characters long. Unlike upsertProduct, which returns -1, the
    // transaction throws, so callers must be ready to catch.
    EXPECT_THROW(await(products.productTransaction(renamed, {{"s2", "Colour", QString(51, QLatin1Char('v')), 1, "p1"}},
                                                   {}, {"oldSynced"}, {})),
                 sql::InvalidDataError);
    // Here the product itself is refused, before there are any lines to write.
    const product_info tooLong = product("p1", QString(51, QLatin1Char('n')), "S_001", sales, 2);
    EXPECT_THROW(await(products.productTransaction(tooLong, {}, {}, {}, {})), sql::InvalidDataError);
    EXPECT_EQ(await(products.getProductsById("p1"))->name, "Frame XL");
    // Still 2 and not 3: the deletion asked for in the failed call left no trace either.
    EXPECT_EQ(storedAction(store, "specification_info", "oldSynced"), 2);
    EXPECT_EQ(storedAction(store, "specification_info", "s2"), std::nullopt);

    store.settle();
    // One event for three calls: the two transactions that threw told the listener nothing.
    EXPECT_EQ(
        log,
        (QList<Heard>{{"products", ListenerTables::product_info, "p1", ListenerEvents::upsert, saved.toString()}}));
}

TEST_F(ProductDBWrites, RegisterDeleteMarksTheProductItsLinesAndOwnedBillButNotImages)
{
    store.run([](sql::Connection& c) {
        c.insert(product("p1", "Frame", "S_001", sales, 2));
        c.insert(specification_info{"sNew", "Colour", "Red", 1, "p1"});
        c.insert(specification_info{"sSynced", "Grade", "A", 0, "p1"});
        c.insert(product_schema_info{"owned", 1.0, 0, 0, "p1", "m1"});
        // Here p1 is only the component of another product's line. That line belongs to "other",
        // so deleting p1 must leave its action at 0.
        c.insert(product_schema_info{"asComponent", 1.0, 0, 0, "other", "p1"});
        c.insert(image_info{"i1", QByteArray("jpeg"), std::nullopt, 0, "p1"});
    });
    await(ProductDB::instance().deleteProductTransaction("p1"));

    EXPECT_EQ(storedAction(store, "product_info", "p1"), 3);
    EXPECT_EQ(storedAction(store, "specification_info", "sNew"), std::nullopt);
    EXPECT_EQ(storedAction(store, "specification_info", "sSynced"), 3);
    EXPECT_EQ(storedAction(store, "product_schema_info", "owned"), 3);
    EXPECT_EQ(storedAction(store, "product_schema_info", "asComponent"), 0);
    EXPECT_EQ(storedAction(store, "image_info", "i1"), 0);
    store.settle();
    // The listener is registered for product_info alone, so the log shows the product's single
    // event and says nothing about the specifications and lines changed with it.
    EXPECT_EQ(log, (QList<Heard>{{"products", ListenerTables::product_info, "p1", ListenerEvents::delete_, "none"}}));
}
