/*
 * Follows one bill of materials selection from loading to closing: it offers the batches with
 * stock, works out the required quantity, refuses to save without a choice, then hands back the
 * chosen batches. Batches and the recipe must be stored before the selection is loaded.
 */
#include "engine_store.h"

#include "app/utils/bill_of_material_selection.h"

namespace {

class BoMSelection : public EngineStore {};

TEST_F(BoMSelection, OffersBatchesWithStockAndHandsBackOnlyAFullSelection)
{
    // The second list holds the quantity of each piece, so m1 has 3.0 left, m0 has 0.25 and "used"
    // has nothing.
    storeBatch("m1", "resin", DocTypes::inward, {{at(2), "[15,15]", "[1.0,2.0]"}});
    storeBatch("m0", "resin", DocTypes::inward, {{at(1), "[17,15]", "[0.0,0.25]"}});
    storeBatch("used", "resin", DocTypes::inward, {{at(1), "[17]", "[0.0]"}});
    run([](sql::Connection& c) {
        c.insert(product_schema_info{"bom1", 250, enumIndex(WeightUnit::Gram), 1, "tray", "resin"});
    });
    const product_info tray = run([](sql::Connection& c) { return c.selectSingle<product_info>("id = 'tray'"); });

    BillOfMaterialSelection selection = await(BillOfMaterialSelection::load(tray, at(5), 3));
    EXPECT_EQ(selection.productNameText(), "Product Name: Tray");
    EXPECT_EQ(selection.packageQtyText(), "Package Qty: 10");
    ASSERT_EQ(selection.lines().size(), 1);
    const BillOfMaterialItemForUI& line = selection.lines().first();
    EXPECT_EQ(line.availableBatches, (QList<BomBatchItem>{{"B-m0", 0.25, "m0", at(1)}, {"B-m1", 3.0, "m1", at(2)}}))
        << "oldest first, without the used-up batch";
    // 250 grams per tray times the 3 passed to load gives 750 grams, or 0.75 in the default unit.
    EXPECT_EQ(selection.requiredQtyText(0), "750.0 Gram");
    EXPECT_DOUBLE_EQ(selection.requiredInDefaultUnit(0), 0.75);

    // A refused save returns the message and leaves the selection open with no result, so the user
    // can carry on.
    EXPECT_EQ(selection.save(), "Please select batch for Resin");
    EXPECT_FALSE(selection.isClosed());
    EXPECT_FALSE(selection.result());

    // Chosen newest first, against the offered order, to show that the order of choice is kept.
    selection.setSelection(0, {line.availableBatches[1], line.availableBatches[0]});
    EXPECT_EQ(selection.lines().first().selectedBatchNos, (QStringList{"B-m1", "B-m0"}));
    EXPECT_EQ(selection.save(), std::nullopt);
    EXPECT_TRUE(selection.isClosed());
    ASSERT_TRUE(selection.result());

    // Cancelling clears the result even after a successful save.
    selection.cancel();
    EXPECT_FALSE(selection.result()) << "Cancel drops the choice";
}

} // namespace
