/*
 * Runs the dashboard controller over the small company seeded by DashboardFixture and compares its
 * tiles, tables and batch lists with stock worked out by hand. Selecting a product fills the
 * tiles, while the tables cover all products of their kind and reload on database events. Loads
 * run as chains of store statements, so drain() must come between an action or event and the
 * checks, unless the load is awaited directly. Tiles and rows are turned into short strings so
 * that one comparison covers names, amounts, units and order.
 */
#include "app/database/models/inventory_status_db.h"
#include "app/database/models/product_db.h"
#include "dashboard_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace DashboardFixture;

namespace {

class DashboardControllerTest : public ::testing::Test {
protected:
    // The rows and the stage preferences are in place before the controller starts, so its first
    // load already sees them; drain() lets that load finish before the test body begins.
    void SetUp() override
    {
        seed(store);
        controller = startController();
        drain(store);
    }
    // Closing the controller through the registry comes first, and the drain then runs out loads
    // that were still under way while the store is alive.
    void TearDown() override
    {
        rx::Registry::instance().reset();
        drain(store);
    }

    // Each tile as "name: amount unit | sub-label".
    QStringList tiles(const rx::RxList<StageTile>& list) const
    {
        // A stage without stock has no unit name, which leaves two blanks in the text, as in "0.00
        // | 0 units".
        QStringList out;
        for (const StageTile& t : list.values())
            out << t.stageName + QStringLiteral(": ") + QString::number(t.amount, 'f', 2) + QLatin1Char(' ')
                    + t.unitName + QStringLiteral(" | ") + t.subLabel;
        return out;
    }
    // Each row as "name: stock unit (used), ...".
    static QStringList rows(const ProductsTable& table)
    {
        // The number after "x" is the cell's package multiplier: "3500.00 Gram (0.00 x10)" is a
        // stock of 3500 g, nothing used, with a multiplier of 10.
        QStringList out;
        for (const ProductWithStats& row : table.rows) {
            QStringList cells;
            for (const StageStockItem& cell : row.cells())
                cells << QString::number(cell.stock, 'f', 2) + QLatin1Char(' ') + cell.unitName + QStringLiteral(" (")
                        + QString::number(cell.used, 'f', 2) + QStringLiteral(" x")
                        + QString::number(cell.pkgMultiplier) + QLatin1Char(')');
            out << row.product.name + QStringLiteral(": ") + cells.join(QStringLiteral(", "));
        }
        return out;
    }
    static QStringList names(const ProductsTable& table)
    {
        QStringList out;
        for (const ProductWithStats& row : table.rows)
            out << row.product.name;
        return out;
    }
    void select(const product_info& product)
    {
        controller->onProductSelected(product);
        drain(store);
    }

    // Declared before the controller so that it is destroyed after it.
    EncryptedStore store;
    std::shared_ptr<DashboardController> controller;
};

} // namespace

TEST_F(DashboardControllerTest, TilesAndTablesShowTheHandWorkedStockInEachProductsUnit)
{
    // Tiles belong to a selected product, so both lists are empty although the tables have loaded.
    EXPECT_TRUE(controller->salesTiles.isEmpty());
    EXPECT_TRUE(controller->purchaseTiles.isEmpty());

    select(frame());
    // Amounts add up over batches: Finished Goods is 0.5 kg from B-F1 and 1.25 kg from B-F2, so
    // 1750 g. The sub-label multiplies by the 10 pieces of a package: 1750 x 10 = 17500 units.
    EXPECT_EQ(tiles(controller->salesTiles),
              (QStringList{"Production: 3500.00 Gram | 35000 units", "Finished Goods: 1750.00 Gram | 17500 units",
                           "Store 1: 0.00  | 0 units", "Dispatch: 2000.00 Gram | 20000 units"}));
    EXPECT_TRUE(controller->purchaseTiles.isEmpty());
    const StageTile first = controller->salesTiles.at(0);
    EXPECT_EQ(first.stage, Stages::saleProduction);
    EXPECT_EQ(first.icon, StageName::icon(Stages::saleProduction));
    EXPECT_EQ(first.color, StageName::color(Stages::saleProduction));

    select(steel());
    // The used piece has a measure of 0.0, so the 5.00 comes from the used amount recorded with
    // the batch status and not from adding up pieces.
    EXPECT_EQ(tiles(controller->purchaseTiles), (QStringList{"Stock: 10.00 Kilogram | ", "Used: 5.00 Kilogram | "}))
        << "the used tile shows the used amount";
    EXPECT_TRUE(controller->salesTiles.isEmpty());

    const ProductsTable sales = controller->salesTable();
    EXPECT_EQ(sales.columns.size(), 4);
    // Bolt leads because its batch is from day 4 and Frame's latest is from day 3. Its 2.00 is two
    // pieces of 1.0 each at Finished Goods.
    EXPECT_EQ(rows(sales),
              (QStringList{
                  "Bolt: 0.00  (0.00 x1), 2.00 Each (0.00 x1), 0.00  (0.00 x1), 0.00  (0.00 x1)",
                  "Frame: 3500.00 Gram (0.00 x10), 1750.00 Gram (0.00 x10), 0.00  (0.00 x1), 2000.00 Gram (0.00 x10)"}))
        << "the most recent activity first";
    for (const ProductWithStats& row : sales.rows)
        EXPECT_TRUE(row.purchaseCells.isEmpty());
    // Unlike the tile, the Used cell keeps its stock of 0.00; the 5.00 used stands beside the
    // stock in both cells.
    EXPECT_EQ(rows(controller->purchaseTable()),
              (QStringList{"Steel: 10.00 Kilogram (5.00 x1), 0.00 Kilogram (5.00 x1)"}));
}

TEST_F(DashboardControllerTest, TappingATileListsTheBatchesThereOrSaysWhyNot)
{
    const StageTile production = [&] {
        select(frame());
        return controller->salesTiles.at(0);
    }();
    {
        auto fresh = std::make_shared<DashboardController>();
        // A valid tile is not enough: this new controller has no selected product, so it answers
        // with a message.
        const TileOpening none = await(fresh->openTile(production));
        EXPECT_EQ(none.message, QStringLiteral("Please select the product"));
    }
    const TileOpening opened = await(controller->openTile(production));
    EXPECT_TRUE(opened.message.isEmpty());
    // Only B-F1 has pieces at Production, two of its three; B-F2 has none there and is left out.
    ASSERT_EQ(opened.batches.size(), 1);
    EXPECT_EQ(opened.batches.at(0).batchNo, QStringLiteral("B-F1"));
    EXPECT_EQ(opened.batches.at(0).countStage(Stages::saleProduction), 2);

    const TileOpening finished = await(controller->openTile(controller->salesTiles.at(1)));
    QStringList batches;
    for (const auto& b : finished.batches)
        batches << b.batchNo;
    EXPECT_EQ(batches, (QStringList{"B-F2", "B-F1"})) << "newest first";

    // Store 1 has a tile with a zero amount but no batch behind it, and the message takes the
    // department's name.
    const TileOpening empty = await(controller->openTile(controller->salesTiles.at(2)));
    EXPECT_EQ(empty.message, QStringLiteral("No data found for Store 1 in the inventory."));

    for (const auto& [stage, movable] : {std::pair{Stages::saleDispatch, false}, std::pair{Stages::purchaseUsed, false},
                                         std::pair{Stages::saleFG, true}, std::pair{Stages::purchaseStock, true}})
        EXPECT_EQ(DashboardController::canMoveOnFrom(stage), movable) << enumName(stage).toStdString();
}

TEST_F(DashboardControllerTest, SortingByNameAndStockAndTheSortOutlivesAReload)
{
    // A third sale product with more finished goods than the others.
    store.run([](sql::Connection& c) {
        // Five pieces of 1.0 at Finished Goods, dated day 5. That is later than Bolt and Frame, so
        // axle comes first until a sort is chosen.
        c.insert(product("axle", QStringLiteral("axle"), ProductType::sales, 1, 1));
        addBatch(c, "A1", "axle", status("sA1", "A1", "[4,4,4,4,4]", "[1,1,1,1,1]", 0, 0.0, day(5)));
    });
    await(controller->getSalesProducts());
    EXPECT_EQ(names(controller->salesTable()), (QStringList{"axle", "Bolt", "Frame"}));
    EXPECT_FALSE(controller->isSalesSorted());

    struct Case {
        int column;
        bool ascending;
        QStringList order;
    };
    // Column 0 is the name and the departments count from 1, so 2 is Finished Goods. Stock is
    // compared as the number shown, whatever its unit: 1750 > 5 > 2.
    for (const Case& c : {Case{0, true, {"Bolt", "Frame", "axle"}}, // upper case before lower case
                          Case{0, false, {"axle", "Frame", "Bolt"}},
                          Case{2, false, {"Frame", "axle", "Bolt"}}, // Finished Goods: 1750 g, 5 each, 2 each
                          Case{2, true, {"Bolt", "axle", "Frame"}}}) {
        controller->sortProductSales(c.column, c.ascending);
        EXPECT_EQ(names(controller->salesTable()), c.order) << c.column << ' ' << c.ascending;
        EXPECT_EQ(controller->salesSortColumn(), c.column);
        EXPECT_EQ(controller->isSalesSortAscending(), c.ascending);
    }
    EXPECT_TRUE(controller->isSalesSorted());

    // A database event reloads the table: its rows come back in the recorded order.
    controller->sortProductSales(2, false);
    // Bolt is written back unchanged, just to raise the event. Without the recorded sort the
    // reload would give axle, Bolt, Frame.
    await(ProductDB::instance().upsertProduct(bolt()));
    drain(store);
    EXPECT_EQ(names(controller->salesTable()), (QStringList{"Frame", "axle", "Bolt"}));
    EXPECT_EQ(controller->salesSortColumn(), 2);

    struct Tap {
        int tapped;
        int column;
        bool ascending;
        bool next;
    };
    // Tapping the sorted column turns the direction round; tapping another one, here 3 while 0 is
    // sorted, starts ascending.
    for (const Tap& t : {Tap{0, 0, false, true}, Tap{0, 0, true, false}, Tap{3, 0, true, true}, Tap{3, 3, true, false}})
        EXPECT_EQ(DashboardController::nextSortAscending(t.tapped, t.column, t.ascending), t.next);
    EXPECT_TRUE(controller->purchaseTable().rows.size() == 1 && !controller->isPurchaseSorted())
        << "the other table keeps its state";
}

TEST_F(DashboardControllerTest, AStageMoveUpdatesTilesAndTablesWithoutARestart)
{
    select(frame());
    // Batch B-F1 moves its two production pieces to Store 1.
    await(InventoryStatusDB().addInventoryStatus({status("sF1b", "F1", "[6,6,4]", "[2.5,1.0,0.5]", 3, 0.0, day(6))}));
    drain(store);
    // The new status replaces the older one of B-F1 instead of adding to it: 2.5 kg and 1.0 kg
    // leave Production and appear as 3500 g at Store 1, while its 0.5 kg at Finished Goods stays.
    EXPECT_EQ(tiles(controller->salesTiles),
              (QStringList{"Production: 0.00  | 0 units", "Finished Goods: 1750.00 Gram | 17500 units",
                           "Store 1: 3500.00 Gram | 35000 units", "Dispatch: 2000.00 Gram | 20000 units"}));
    EXPECT_EQ(names(controller->salesTable()), (QStringList{"Frame", "Bolt"})) << "the newest move first";
    EXPECT_EQ(controller->salesTable().rows.at(0).saleCells.at(2).stock, 3500.0);

    // Events close together start overlapping loads; the result still has each department once.
    auto& db = InventoryAppDatabase::instance();
    // No drain between the three events, so the later ones arrive before the first reload has
    // finished.
    db.notifyListeners(ListenerTables::inventory_status_info, rid("f1"), ListenerEvents::upsert);
    db.notifyListeners(ListenerTables::inventory_doc_info, rid("docf1"), ListenerEvents::upsert);
    db.notifyListeners(ListenerTables::inventory_info, rid("f1"), ListenerEvents::upsert);
    drain(store);
    EXPECT_EQ(controller->salesTiles.size(), 4);
    EXPECT_EQ(controller->salesTable().rows.size(), 2);
    // Still 3500 and not a multiple of it, so overlapping loads replace the amounts and don't add
    // to them.
    EXPECT_EQ(controller->salesTiles.at(2).amount, 3500.0);
}

TEST_F(DashboardControllerTest, RenamingTheSaleDepartmentsReloadsTheSalesTableButNotTheTiles)
{
    select(frame());
    const QList<StageTile> before = controller->salesTiles.values();
    // The table takes its columns from this preference, so a single stage leaves a single column,
    // while the tiles keep the four they were loaded with.
    await(PreferenceDB::instance().putString(Preferences::saleStages, QStringLiteral(R"([{"stage":4,"name":"FG"}])")));
    drain(store);
    ASSERT_EQ(controller->salesTable().columns.size(), 1);
    EXPECT_EQ(controller->salesTable().columns.at(0).name, QStringLiteral("FG"));
    EXPECT_EQ(controller->salesTiles.values(), before);
}

TEST_F(DashboardControllerTest, TheControllerLeavesBothListenerListsWhenClosed)
{
    const auto& listeners = InventoryAppDatabase::instance().listeners();
    // The list holds pointers to the listener base, so the controller is cast to that type before
    // comparing. A count of 1 also rules out a double registration.
    EXPECT_EQ(std::count(listeners.begin(), listeners.end(), static_cast<OnDBListener*>(controller.get())), 1);
    // The registry lets go of the controller but the test still holds it, so its address stays
    // valid for the comparison.
    rx::Registry::instance().reset();
    EXPECT_EQ(std::count(listeners.begin(), listeners.end(), static_cast<OnDBListener*>(controller.get())), 0);
    // A load still running when the controller goes away ends quietly.
    controller->getSalesProducts();
    // Dropped while the load just started is unfinished; the drain then delivers the store's
    // answers with the test's reference gone.
    controller.reset();
    drain(store);
}

TEST(DashboardProductFilter, MatchesNameOrCodeIgnoringCase)
{
    const product_info slab = product("slab", QStringLiteral("Slab"), ProductType::sales, 1, 1);
    product_info coded = product("x", QStringLiteral("Washer"), ProductType::purchase, 1, 1);
    coded.code = QStringLiteral("AB_7");
    struct Case {
        const product_info& product;
        QString search;
        bool matches;
    };
    // The term is trimmed, so "  SL " finds Slab, and an empty term matches. "ab" is found in the
    // name Slab and in the code AB_7.
    for (const Case& c : {Case{slab, "ab", true}, Case{coded, "ab", true}, Case{slab, "  SL ", true},
                          Case{coded, "", true}, Case{slab, "_7", false}, Case{coded, "slab", false}})
        EXPECT_EQ(DashboardController::productMatches(c.product, c.search), c.matches) << c.search.toStdString();
}
