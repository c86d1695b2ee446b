/*
 * Checks the product register: filtering, sorting, the details of the selected product, deletion
 * and the batch list. The filter and the stock lines are pure functions and need no store. The
 * other tests use one fixture: they write rows, get the controller from started(), act on it and
 * call drain() before they read its lists. A row saved through ProductDB reaches a running
 * controller without a reload, which several tests build on.
 */
#include "app/database/models/image_db.h"
#include "app/database/models/product_db.h"
#include "app/modules/dashboard/dashboard_fixture.h"
#include "app/modules/products/controllers/view_product_controller.h"
#include "app/modules/products/views/product_details.h"
#include "app/modules/products/views/product_inventories.h"
#include "fixtures/encrypted_store.h"
#include "platform/state/registry.h"

#include <gtest/gtest.h>

namespace {

using DashboardFixture::rid;

// The id is derived from the name, so two calls with the same name describe the same product and
// the second save updates the first. The day sets the creation date, which decides the order of a
// load; action 0 means that nothing waits for upload.
product_info item(const QString& name, const QString& code, ProductType type,
                  std::optional<QString> description = std::nullopt, int day = 1, int action = 0)
{
    return product_info{rid(name),       name,        code, description, true,
                        enumIndex(type), 1,           1,    action,      QDateTime(QDate(2024, 5, day), QTime(10, 0)),
                        std::nullopt,    std::nullopt};
}

// Reduces a list to its names and keeps the order, so one comparison checks both content and
// sequence.
QStringList names(const QList<product_info>& list)
{
    QStringList found;
    for (const product_info& p : list)
        found << p.name;
    return found;
}

TEST(ProductRegisterFilter, ATermMatchesNameCodeOrDescriptionInAnyCase)
{
    // Covers the three states of a description: with text, absent and present but empty.
    const QList<product_info> all{item("Frame", "S_001", ProductType::sales, QStringLiteral("Welded STEEL")),
                                  item("Bolt", "S_002", ProductType::sales),
                                  item("Nut", "X-9", ProductType::sales, QString())};
    const auto found = [&](const QString& term) { return names(ViewProductController::filtered(all, term)); };
    EXPECT_EQ(found(QString()), (QStringList{"Frame", "Bolt", "Nut"}));
    // Only Frame's description holds the word, and in capitals, so this needs both the description
    // and the case-blind comparison.
    EXPECT_EQ(found(QStringLiteral("steel")), (QStringList{"Frame"}));
    EXPECT_EQ(found(QStringLiteral("s_00")), (QStringList{"Frame", "Bolt"}));
    // The match may lie in the middle of a word: "OL" is found in "Bolt".
    EXPECT_EQ(found(QStringLiteral("OL")), (QStringList{"Bolt"}));
    EXPECT_EQ(found(QStringLiteral("x-9")), (QStringList{"Nut"}));
    EXPECT_EQ(found(QStringLiteral("nothing")), QStringList());
}

TEST(ProductDetailsLines, StockLinesShowTheUnitAndTotalsOrPackages)
{
    struct Case {
        StageStockItem item;
        QString expected;
    };
    // For purchase stock the total is the rest plus the used amount, 10 + 2 = 12. The other stages
    // show packages times package size: 3.5 pieces of 10 are 35.0 units. The last case has a used
    // amount as well but still gets the units form, and its empty unit name leaves two spaces.
    const Case cases[]{
        {{Stages::purchaseStock, 10.0, 2.0, QStringLiteral("kg"), 1},
         QStringLiteral("10.00 kg  (Total: 12.00, Used: 2.00)")},
        {{Stages::saleFG, 3.5, 0.0, QStringLiteral("Piece"), 10}, QStringLiteral("3.50 Piece (35.0 Units)")},
        {{Stages::saleProduction, 12.0, 0.0, QStringLiteral("Each"), 1}, QStringLiteral("12.00 Each (12.0 Units)")},
        {{Stages::purchaseUsed, 5.0, 5.0, QString(), 1}, QStringLiteral("5.00  (5.0 Units)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProductDetails::stockText(c.item), c.expected);
}

TEST(ProductDetailsLines, OnlyCompanyStagesWithStockGetALineInTheStocksUnit)
{
    // Scrap is a company stage without an entry in the stats, so it gets no line.
    const QList<StageEntry> stages{StageEntry::of(Stages::purchaseStock, QStringLiteral("Stock")),
                                   StageEntry::of(Stages::purchaseScrap, QStringLiteral("Scrap")),
                                   StageEntry::of(Stages::purchaseUsed, QStringLiteral("Used"))};
    ProductStagesStats stats;
    stats.stats.insert(Stages::purchaseStock, ProductStats{10.0, 2.0, 3, 4, 1}); // stored in kg, shown in grams
    stats.stats.insert(Stages::purchaseUsed, ProductStats{0.0, 2.0, -1, 4, 1}); // unknown unit: as stored
    stats.stats.insert(Stages::purchaseReturn, ProductStats{1.0, 0.0, 2, 4, 1}); // no company stage
    const QList<StageStockItem> items = ViewProductController::stageStockOf(stages, stats);
    ASSERT_EQ(items.size(), 2);
    // Converted from kilograms to grams, 10 × 1000 = 10000 and 2 × 1000 = 2000.
    EXPECT_EQ(items.at(0), (StageStockItem{Stages::purchaseStock, 10000.0, 2000.0, QStringLiteral("Gram"), 1}));
    // A rest of zero doesn't drop the line as long as the stage has an entry. With an unknown unit
    // the numbers stay unconverted and the unit name is empty.
    EXPECT_EQ(items.at(1), (StageStockItem{Stages::purchaseUsed, 0.0, 2.0, QString(), 1}));
}

// Gives each test its own store and a server address at which nothing is expected to answer, so
// the outcome depends on local rows alone.
class ProductRegisterStore : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the controllers are released while the store still
    // exists.
    void TearDown() override { rx::Registry::instance().reset(); }
    void drain() { DashboardFixture::drain(store_); }
    // Goes through ProductDB and not straight into the table, since this is the route whose
    // changes the controller follows.
    void save(const product_info& p) { await(ProductDB::instance().upsertProduct(p)); }
    // Returns the shared controller after its first load. Rows the load should find have to be
    // written before this call.
    std::shared_ptr<ViewProductController> started()
    {
        auto c = ViewProductController::shared();
        drain();
        return c;
    }
    // Pushes the deletes start fail at once.
    ProductRegisterStore() { qputenv("TARN_SERVER_URL", "http://127.0.0.1:1"); }
    // The environment belongs to the whole process, so the address is removed again for the tests
    // that follow.
    ~ProductRegisterStore() override { qunsetenv("TARN_SERVER_URL"); }
    EncryptedStore store_;
};

TEST_F(ProductRegisterStore, TheListFollowsSavesOfItsTypeAndDeletesUntilTheNextLoad)
{
    save(item("Frame", "S_001", ProductType::sales, std::nullopt, 2));
    save(item("Bolt", "S_002", ProductType::sales, std::nullopt, 3));
    save(item("Steel", "P_001", ProductType::purchase));
    auto c = started();
    EXPECT_EQ(names(c->products.values()), (QStringList{"Bolt", "Frame"})); // newest first

    // Day 9 would put Axle first in a load by date. That it appears last below shows that a new
    // row is appended, not sorted in.
    product_info disabled = item("Axle", "S_003", ProductType::sales, std::nullopt, 9);
    disabled.enabled = false;
    save(disabled);
    // A save of the other type must leave the shown list alone.
    save(item("Copper", "P_002", ProductType::purchase, std::nullopt, 2));
    product_info renamed = item("Frame", "S_001", ProductType::sales, QStringLiteral("now described"), 2);
    // Has the same id as the first Frame, so the row is replaced where it stands, at index 1, and
    // not added again.
    save(renamed);
    drain();
    EXPECT_EQ(names(c->products.values()), (QStringList{"Bolt", "Frame", "Axle"}))
        << "appended as saved, disabled or not";
    EXPECT_EQ(c->products.at(1).description, QStringLiteral("now described"));

    await(ProductDB::instance().deleteProductTransaction(rid("Bolt")));
    drain();
    // The row leaves the list without a load.
    EXPECT_EQ(names(c->products.values()), (QStringList{"Frame", "Axle"}));

    await(c->loadProducts());
    EXPECT_EQ(names(c->products.values()), (QStringList{"Frame"})) << "a load leaves the disabled one out";
    // Changing the type does start a load, again newest first: Copper from day 2 before Steel from
    // day 1.
    c->chooseRegisterType(ProductType::purchase);
    drain();
    EXPECT_EQ(names(c->products.values()), (QStringList{"Copper", "Steel"}));
}

TEST_F(ProductRegisterStore, SortingIgnoresCaseReversesOnTheSameColumnAndAReloadForgetsTheOrder)
{
    save(item("banana", "S_010", ProductType::sales, std::nullopt, 1));
    save(item("Apple", "s_002", ProductType::sales, std::nullopt, 2));
    save(item("Cherry", "S_001", ProductType::sales, std::nullopt, 3));
    auto c = started();
    // Column 1 is the name. Compared by character codes, "Cherry" would come before "banana",
    // since capitals sort first.
    c->sortProducts(1, true);
    EXPECT_EQ(names(c->products.values()), (QStringList{"Apple", "banana", "Cherry"}));
    c->sortProducts(1, false);
    EXPECT_EQ(names(c->products.values()), (QStringList{"Cherry", "banana", "Apple"}));
    // Column 2 is the code: S_001, s_002, S_010. The lower-case s must not move Apple to the end.
    c->sortProducts(2, true);
    EXPECT_EQ(names(c->products.values()), (QStringList{"Cherry", "Apple", "banana"}));
    // The call is ignored as a whole, so the column of the last valid sort stays in force.
    c->sortProducts(3, true); // not sortable
    EXPECT_EQ(c->sortColumn(), 2);
    await(c->loadProducts());
    EXPECT_EQ(names(c->products.values()), (QStringList{"Cherry", "Apple", "banana"}));
    // The load leaves the remembered column and direction untouched.
    EXPECT_EQ(c->sortColumn(), 2);
    EXPECT_TRUE(c->isSortAscending());
}

TEST_F(ProductRegisterStore, SelectingAPurchaseMaterialFillsItsDetailsAndMovesTheTypeWithoutALoad)
{
    DashboardFixture::seed(store_);
    category_info metals{rid("metals"), QStringLiteral("Metals"), enumIndex(ProductType::purchase), 0};
    store_.run([&](sql::Connection& conn) { conn.insert(metals); });
    product_info steel = DashboardFixture::steel();
    steel.categoryId = metals.id;
    steel.description = QStringLiteral("Mild steel");
    store_.run([&](sql::Connection& conn) {
        // An upsert because the row for steel may already be there from the seeding; it gains a
        // category and a description.
        conn.upsert(steel);
        conn.insert(specification_info{rid("spec1"), QStringLiteral("Grade"), QStringLiteral("E250"), 0, steel.id});
    });
    auto c = started();
    // Taken before the selection, to show afterwards that the sales list wasn't replaced.
    const QStringList salesList = names(c->products.values());
    c->onProductSelected(steel);
    // Checked before drain(): the type and the created date come from the product passed in and
    // don't wait for the store.
    EXPECT_EQ(c->registerType(), ProductType::purchase) << "set before the first read";
    EXPECT_EQ(c->createdDate(), QStringLiteral("01-May-2024"));
    drain();
    EXPECT_EQ(names(c->products.values()), salesList) << "no load";
    EXPECT_EQ(c->productName(), QStringLiteral("Steel"));
    EXPECT_EQ(c->productDescription(), QStringLiteral("Mild steel"));
    EXPECT_EQ(c->packageQty(), QStringLiteral("1"));
    EXPECT_EQ(c->categoryName(), QStringLiteral("Metals"));
    ASSERT_EQ(c->productSpecifications.size(), 1);
    EXPECT_EQ(c->productSpecifications.at(0).value, QStringLiteral("E250"));
    ASSERT_EQ(c->stageStock.size(), 2);
    // The total is the rest plus the used amount, 10 + 5 = 15.
    EXPECT_EQ(ProductDetails::stockText(c->stageStock.at(0)),
              QStringLiteral("10.00 Kilogram  (Total: 15.00, Used: 5.00)"));

    // A product without a category empties the line left by the one before.
    c->onProductSelected(DashboardFixture::frame());
    drain();
    // Frame has no category, so "Metals" must not remain; the specifications of steel have to go
    // too.
    EXPECT_EQ(c->categoryName(), QString());
    EXPECT_TRUE(c->productSpecifications.isEmpty());
    EXPECT_TRUE(c->bomItems.isEmpty());
    ASSERT_EQ(c->stageStock.size(), 3) << "Store 1 holds nothing";
    EXPECT_EQ(c->stageStock.at(0).stage, Stages::saleProduction);
}

TEST_F(ProductRegisterStore, AChangeOfTheShownProductOfTheOtherTypeRefreshesItsDetailsAndKeepsTheList)
{
    save(item("Frame", "S_001", ProductType::sales));
    product_info steel = item("Steel", "P_001", ProductType::purchase);
    save(steel);
    auto c = started();
    c->onProductSelected(steel);
    drain();
    // Sets up the mixed state under test: the list shows sales products while the details still
    // show steel.
    c->chooseRegisterType(ProductType::sales); // the details stay open on the purchase material
    drain();
    ASSERT_EQ(names(c->products.values()), (QStringList{"Frame"}));

    steel.name = QStringLiteral("Steel Rod");
    // The id is unchanged, so this counts as a change of the product shown in the details.
    save(steel); // as a realtime change of another device arrives
    drain();
    EXPECT_EQ(c->productName(), QStringLiteral("Steel Rod"));
    // Refreshing the details must not act like a selection, which would move the type back to
    // purchase, nor may it put steel into the sales list.
    EXPECT_EQ(c->registerType(), ProductType::sales);
    EXPECT_EQ(names(c->products.values()), (QStringList{"Frame"}));
}

TEST_F(ProductRegisterStore, TheBillOfMaterialListsLiveLinesWithAKnownComponent)
{
    DashboardFixture::seed(store_);
    store_.run([](sql::Connection& conn) {
        // The fields used here are quantity, unit and action, then the ids of the sales product
        // and of its component. Of the three lines only this one is live and has a component in
        // the store.
        conn.insert(product_schema_info{rid("line1"), 2.0, 2, 0, rid("frame"), rid("steel")});
        conn.insert(product_schema_info{rid("line2"), 1.5, 0, 3, rid("frame"), rid("bolt")}); // deleted
        conn.insert(product_schema_info{rid("line3"), 1.0, 0, 0, rid("frame"), rid("missing")}); // no component
    });
    auto c = started();
    c->onProductSelected(DashboardFixture::frame());
    drain();
    ASSERT_EQ(c->bomItems.size(), 1);
    EXPECT_EQ(c->bomItems.at(0)->name, QStringLiteral("Steel"));
    // The number arrives as text with one decimal, "2.0", ready for a quantity field.
    EXPECT_EQ(c->bomItems.at(0)->quantity.text(), QStringLiteral("2.0"));
    EXPECT_EQ(c->bomItems.at(0)->unitName, QStringLiteral("Kilogram"));

    // A save of the shown product refreshes the details.
    product_info renamed = DashboardFixture::frame();
    renamed.name = QStringLiteral("Frame Mk2");
    save(renamed);
    drain();
    // The details follow a save of the selected product without a new selection.
    EXPECT_EQ(c->productName(), QStringLiteral("Frame Mk2"));
}

TEST_F(ProductRegisterStore, AProductInABatchOrInAnyBillOfMaterialLineIsInUse)
{
    DashboardFixture::seed(store_);
    const product_info free = item("Free", "P_009", ProductType::purchase);
    const product_info component = item("Component", "P_010", ProductType::purchase);
    store_.run([&](sql::Connection& conn) {
        conn.insert(free);
        conn.insert(component);
        // Action 3 marks the line as deleted. The bill of material hides such a line, yet it still
        // counts as use of its component.
        conn.insert(product_schema_info{rid("line9"), 1.0, 0, 3, rid("frame"), component.id}); // a deleted line
    });
    EXPECT_TRUE(await(ViewProductController::isInUse(rid("frame")))); // has batches
    EXPECT_TRUE(await(ViewProductController::isInUse(component.id)));
    // No batch and no line refers to this product, the one case here that isn't in use.
    EXPECT_FALSE(await(ViewProductController::isInUse(free.id)));
}

TEST_F(ProductRegisterStore, DeletingANeverUploadedProductRemovesItsImagesAnUploadedOneKeepsThem)
{
    // The create action means that the server doesn't know the product yet; none means that it is
    // already there.
    const product_info fresh = item("Fresh", "S_001", ProductType::sales, std::nullopt, 1, int(ActionTypes::create));
    const product_info uploaded =
        item("Uploaded", "S_002", ProductType::sales, std::nullopt, 1, int(ActionTypes::none));
    store_.run([&](sql::Connection& conn) {
        conn.insert(fresh);
        conn.insert(uploaded);
        // Three cases: an image that was never uploaded, an uploaded one of the same new product,
        // and an uploaded one of the uploaded product.
        conn.insert(image_info{rid("img1"), QByteArray("a"), std::nullopt, int(ActionTypes::create), fresh.id});
        conn.insert(
            image_info{rid("img2"), QByteArray("b"), QStringLiteral("x.jpg"), int(ActionTypes::none), fresh.id});
        conn.insert(
            image_info{rid("img3"), QByteArray("c"), QStringLiteral("y.jpg"), int(ActionTypes::none), uploaded.id});
        conn.insert(specification_info{rid("spec1"), QStringLiteral("Grade"), QStringLiteral("A"), 0, uploaded.id});
    });
    QStringList watched;
    auto watch = ImageDB::instance().watchImages(fresh.id);
    // Connected before start(), so the first report isn't missed. Each report adds the number of
    // images, which gives a history to compare.
    QObject::connect(watch.get(), &ImageWatch::images,
                     [&](const QList<image_info>& images) { watched << QString::number(images.size()); });
    watch->start();
    drain();
    // One report so far, with both images of the new product.
    ASSERT_EQ(watched, (QStringList{"2"}));

    await(ViewProductController::deleteProductAndImages(fresh));
    await(ViewProductController::deleteProductAndImages(uploaded));
    drain();
    EXPECT_EQ(watched.last(), QStringLiteral("0")) << "the thumbnail follows";
    // The ordering is appended to the condition, so that img2 comes before img3 and can be read by
    // index.
    const auto images =
        store_.run([](sql::Connection& conn) { return conn.select<image_info>(QStringLiteral("1 = 1 ORDER BY id")); });
    // img1 is removed outright, as no server holds it. img2 stays as a row marked for deletion
    // until that is passed on, and img3 isn't touched.
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images.at(0).id, rid("img2"));
    EXPECT_EQ(images.at(0).action, int(ActionTypes::delete_)) << "an uploaded image is deleted on the server too";
    EXPECT_EQ(images.at(1).action, int(ActionTypes::none));
    const auto products =
        store_.run([](sql::Connection& conn) { return conn.select<product_info>(QStringLiteral("1 = 1")); });
    // The new product is gone from the table, while the uploaded one stays with the delete mark so
    // that the server can be told.
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products.at(0).action, int(ActionTypes::delete_));
    const auto specs =
        store_.run([](sql::Connection& conn) { return conn.select<specification_info>(QStringLiteral("1 = 1")); });
    ASSERT_EQ(specs.size(), 1);
    // The specification of the uploaded product is marked in the same way as the product itself.
    EXPECT_EQ(specs.at(0).action, int(ActionTypes::delete_));
}

TEST_F(ProductRegisterStore, TheBatchListHasOneRowPerRecordedStateWithItsQuantity)
{
    DashboardFixture::seed(store_);
    store_.run([](sql::Connection& conn) {
        // Adds two later states to batch F1. The second array adds up to 2.5 + 1.0 + 0.5 = 4.0,
        // which the list shows as 4000.00 Gram for unit 3 and, in the state below, as 4.00
        // Kilogram for unit 2.
        conn.insert(
            DashboardFixture::status("sF1b", "F1", "[4,4,4]", "[2.5,1.0,0.5]", 3, 0.0, DashboardFixture::day(5)));
        conn.insert(
            DashboardFixture::status("sF1c", "F1", "[10,4,4]", "[2.5,1.0,0.5]", 2, 0.0, DashboardFixture::day(6)));
    });
    auto c = started();
    // Set directly, without onProductSelected(), because onViewInventory() needs only the id.
    c->selectedProductId = rid("frame");
    await(c->onViewInventory());
    ASSERT_EQ(c->inventoryHistory.size(), 4);
    QStringList rows;
    for (const InventoryHistoryItem& i : c->inventoryHistory.values())
        rows << i.inventory.batchNo + QLatin1Char(' ') + ProductInventories::quantityText(i);
    // Newest state first: day 6, day 5, then the seeded ones. B-F1 appears three times, since each
    // recorded state has its own row and its own unit.
    EXPECT_EQ(rows, (QStringList{"B-F1 4.00 Kilogram", "B-F1 4000.00 Gram", "B-F2 3250.00 Gram", "B-F1 4000.00 Gram"}));
}

} // namespace
