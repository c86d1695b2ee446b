/*
 * Checks the stage enum, its fixed lists, its transition rules and the decoding of stored stage
 * lists against tables written out by hand. The stage table fixes what a stage is, with its
 * position as the stored index, while the two transition tables fix where stock may move within
 * the purchase and sale families. The model tests compare the library's data with these tables and
 * then sweep every pair of stages through the public queries. The later tests turn JSON text into
 * stage entries and look names up in them, so they depend on the same indices: stage 3 in the text
 * is saleProduction because it is row 3 here.
 */
#include "app/domain/inventory_stage_manager.h"

#include <gtest/gtest.h>

using S = Stages;

namespace {

// Has no index field: a row's place in the array is the index under test, so inserting or
// reordering rows changes what is expected of every row after it.
struct StageRow {
    S stage;
    const char* name;
    const char* display;
    const char* icon;
    quint32 color;
    StageType type;
};

// Every stage with its stored index (its position here), name, built-in display name, icon, colour and family.
const StageRow stageTable[] = {
    {S::none, "none", "None", "help_outline", 0xFF000000, StageType::purchase},
    {S::saleStaging, "saleStaging", "Sale Staging", "schedule", 0xFFFF9800, StageType::sales},
    {S::saleStagingCancelled, "saleStagingCancelled", "Sale Cancelled", "cancel", 0xFFF44336, StageType::sales},
    {S::saleProduction, "saleProduction", "Production", "build", 0xFF2196F3, StageType::sales},
    {S::saleFG, "saleFG", "Finish Good", "inventory", 0xFF4CAF50, StageType::sales},
    {S::saleLFG, "saleLFG", "Local Finish Good", "store", 0xFF009688, StageType::sales},
    {S::saleStore1, "saleStore1", "Store 1", "store_mall_directory", 0xFF03A9F4, StageType::sales},
    {S::saleStore2, "saleStore2", "Store 2", "store_mall_directory", 0xFF03A9F4, StageType::sales},
    {S::saleStore3, "saleStore3", "Store 3", "store_mall_directory", 0xFF03A9F4, StageType::sales},
    {S::saleStore4, "saleStore4", "Store 4", "store_mall_directory", 0xFF03A9F4, StageType::sales},
    {S::saleDispatch, "saleDispatch", "Dispatch", "local_shipping", 0xFF9C27B0, StageType::sales},
    {S::saleReject, "saleReject", "Sale Rejected", "cancel", 0xFFF44336, StageType::sales},
    {S::saleScrap, "saleScrap", "Sale Scrap", "delete", 0xFF795548, StageType::sales},
    {S::purchaseStaging, "purchaseStaging", "Purchase Staging", "schedule", 0xFFFF9800, StageType::purchase},
    {S::purchaseStagingCancelled, "purchaseStagingCancelled", "Purchase Cancelled", "cancel", 0xFFF44336,
     StageType::purchase},
    {S::purchaseStock, "purchaseStock", "Purchase Store", "inventory_2", 0xFF2196F3, StageType::purchase},
    {S::purchaseScrap, "purchaseScrap", "Purchase Scrap", "delete", 0xFF795548, StageType::purchase},
    {S::purchaseUsed, "purchaseUsed", "Purchase Stock Used", "check_circle", 0xFF9E9E9E, StageType::purchase},
    {S::purchaseReturn, "purchaseReturn", "Purchase Return", "undo", 0xFFF44336, StageType::purchase},
    {S::saleReturn, "saleReturn", "Sale Return", "undo", 0xFF000000, StageType::sales},
};

using Table = QList<std::pair<S, QList<S>>>;

// Each list begins with its own key, since staying in a stage counts as an allowed move.
// purchaseUsed is neither a key nor a target, so no move leads into or out of it. The order of
// rows and of stages within a row is part of the expectation, because the lists are compared
// element by element.
const Table purchaseTable{
    {S::purchaseStaging, {S::purchaseStaging, S::purchaseStock, S::purchaseStagingCancelled}},
    {S::purchaseStock, {S::purchaseStock, S::purchaseScrap, S::purchaseStaging, S::purchaseReturn}},
    {S::purchaseStagingCancelled, {S::purchaseStagingCancelled, S::purchaseStaging}},
    {S::purchaseScrap, {S::purchaseScrap, S::purchaseStock}},
    {S::purchaseReturn, {S::purchaseReturn, S::purchaseStock}},
};

// Dispatch can be entered from finished goods, local finished goods and the four stores, but not
// from staging, production, reject, scrap or return. saleReturn is entered from dispatch alone and
// then leads back into production, stock, reject or scrap. The cancelled row stands before the
// staging row, unlike the enum order, and a comparison of the whole table notices that.
const Table saleTable{
    {S::saleStagingCancelled, {S::saleStagingCancelled, S::saleStaging}},
    {S::saleStaging,
     {S::saleStaging, S::saleProduction, S::saleFG, S::saleLFG, S::saleStore1, S::saleStore2, S::saleStore3,
      S::saleStore4, S::saleStagingCancelled}},
    {S::saleProduction,
     {S::saleProduction, S::saleFG, S::saleLFG, S::saleStore1, S::saleStore2, S::saleStore3, S::saleStore4,
      S::saleReject, S::saleScrap}},
    {S::saleFG,
     {S::saleFG, S::saleProduction, S::saleLFG, S::saleStore1, S::saleStore2, S::saleStore3, S::saleStore4,
      S::saleReject, S::saleScrap, S::saleDispatch}},
    {S::saleLFG,
     {S::saleLFG, S::saleProduction, S::saleFG, S::saleStore1, S::saleStore2, S::saleStore3, S::saleStore4,
      S::saleReject, S::saleScrap, S::saleDispatch}},
    {S::saleStore1,
     {S::saleStore1, S::saleProduction, S::saleFG, S::saleLFG, S::saleStore2, S::saleStore3, S::saleStore4,
      S::saleReject, S::saleScrap, S::saleDispatch}},
    {S::saleStore2,
     {S::saleStore2, S::saleProduction, S::saleFG, S::saleLFG, S::saleStore1, S::saleStore3, S::saleStore4,
      S::saleReject, S::saleScrap, S::saleDispatch}},
    {S::saleStore3,
     {S::saleStore3, S::saleProduction, S::saleFG, S::saleLFG, S::saleStore1, S::saleStore2, S::saleStore4,
      S::saleReject, S::saleScrap, S::saleDispatch}},
    {S::saleStore4,
     {S::saleStore4, S::saleProduction, S::saleFG, S::saleLFG, S::saleStore1, S::saleStore2, S::saleStore3,
      S::saleReject, S::saleScrap, S::saleDispatch}},
    {S::saleReject,
     {S::saleReject, S::saleProduction, S::saleFG, S::saleLFG, S::saleStore1, S::saleStore2, S::saleStore3,
      S::saleStore4, S::saleScrap}},
    {S::saleScrap,
     {S::saleScrap, S::saleProduction, S::saleFG, S::saleLFG, S::saleStore1, S::saleStore2, S::saleStore3,
      S::saleStore4, S::saleReject}},
    {S::saleDispatch, {S::saleDispatch, S::saleReturn}},
    {S::saleReturn,
     {S::saleReturn, S::saleProduction, S::saleFG, S::saleLFG, S::saleStore1, S::saleStore2, S::saleStore3,
      S::saleStore4, S::saleReject, S::saleScrap}},
};

} // namespace

// Walks the enum by index, so a stage added, removed or moved without a matching table row fails
// here first.
TEST(StageModel, EveryStageHasItsIndexNameLookAndFamily)
{
    // Fatal on purpose: the loop below indexes the table by enum position, and an enum longer than
    // the table would read past its end.
    ASSERT_EQ(enumCount<Stages>(), int(std::size(stageTable)));
    for (int index = 0; index < enumCount<Stages>(); ++index) {
        const StageRow& row = stageTable[index];
        SCOPED_TRACE(row.name);
        // Checks both directions, stage to index and index to stage, because stored data is
        // written through one and read back through the other.
        EXPECT_EQ(enumIndex(row.stage), index);
        EXPECT_EQ(enumFromIndex<Stages>(index), row.stage);
        EXPECT_EQ(enumName(row.stage), QString::fromLatin1(row.name));
        EXPECT_EQ(StageName::displayName(row.stage), QString::fromLatin1(row.display));
        EXPECT_EQ(StageName::icon(row.stage), QString::fromLatin1(row.icon));
        EXPECT_EQ(StageName::color(row.stage), row.color);
        EXPECT_EQ(StageName::typeOf(row.stage), row.type);
    }
    // The stages run from 0 to 19, so 20 is the first index past the end and -1 the last one
    // before the start. Both must throw instead of yielding a stage that does not exist.
    EXPECT_THROW(enumFromIndex<Stages>(20), std::out_of_range);
    EXPECT_THROW(enumFromIndex<Stages>(-1), std::out_of_range);
}

TEST(StageModel, FixedListsHoldTheirStagesInOrder)
{
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments. saleReturn comes last because its index, 19, lies after the purchase stages.
    EXPECT_EQ(StageName::saleValues,
              (QList<S>{S::saleStaging, S::saleStagingCancelled, S::saleProduction, S::saleFG, S::saleLFG,
                        S::saleStore1, S::saleStore2, S::saleStore3, S::saleStore4, S::saleDispatch, S::saleReject,
                        S::saleScrap, S::saleReturn}));
    EXPECT_EQ(StageName::purchaseValues,
              (QList<S>{S::purchaseStaging, S::purchaseStagingCancelled, S::purchaseStock, S::purchaseScrap,
                        S::purchaseUsed, S::purchaseReturn}));
    // Seven stages, from production to the fourth store. Staging, dispatch, reject, scrap and
    // return are left out.
    EXPECT_EQ(InventoryStages::bomStages,
              (QList<S>{S::saleProduction, S::saleFG, S::saleLFG, S::saleStore1, S::saleStore2, S::saleStore3,
                        S::saleStore4}));
    EXPECT_EQ(InventoryStages::unselectablePurchaseStages, QList<S>{S::purchaseUsed});
    EXPECT_EQ(InventoryStages::unselectableSaleStages, (QList<S>{S::saleDispatch, S::saleReturn}));
    const InventoryStages stages;
    // The query by family must give the same list, in the same order, as the constant checked
    // above.
    EXPECT_EQ(stages.getPreDefinedSatageList(StageType::sales), StageName::saleValues);
    EXPECT_EQ(stages.getPreDefinedSatageList(StageType::purchase), StageName::purchaseValues);
}

// Compares rows and targets with their order. The sweep in the next test asks whether a target is
// contained in a list, which would not notice a change of order.
TEST(StageModel, TransitionTablesHoldTheirKeysAndMovesInOrder)
{
    EXPECT_EQ(InventoryStages::purchaseTransitions.entries, purchaseTable);
    EXPECT_EQ(InventoryStages::saleTransitions.entries, saleTable);
}

TEST(StageModel, MovesAreAllowedExactlyAsTheTablesSay)
{
    const InventoryStages stages;
    // The tables are passed by pointer so that the pairs do not copy them. Each family is tried
    // with all 20 stages, including those of the other family, which have no row there and must be
    // refused.
    for (auto [type, table] :
         {std::pair{StageType::purchase, &purchaseTable}, std::pair{StageType::sales, &saleTable}}) {
        for (int from = 0; from < enumCount<Stages>(); ++from) {
            // Stays null when the stage has no row in this family's table. That stands for "no
            // moves at all" in both expectations below.
            const QList<S>* allowed = nullptr;
            for (const auto& [key, list] : *table) {
                if (key == S(from))
                    allowed = &list;
            }
            // A stage with a row is its own first allowed stage, matching the first element of its
            // list, and a stage without one gives none. For saleFG that means saleFG among sales
            // but none among purchases.
            EXPECT_EQ(stages.getFirstAllowedStage(S(from), type), allowed ? S(from) : S::none) << from;
            for (int to = 0; to < enumCount<Stages>(); ++to) {
                // The null test comes first, so a stage without a row expects false for all 20
                // targets and the pointer is not followed.
                EXPECT_EQ(stages.canMoveToStage(S(from), S(to), type), allowed && allowed->contains(S(to)))
                    << enumName(S(from)).toStdString() << " -> " << enumName(S(to)).toStdString();
            }
        }
    }
    // The cases the tables exist for.
    EXPECT_FALSE(stages.canMoveToStage(S::saleStaging, S::saleDispatch, StageType::sales));
    EXPECT_TRUE(stages.canMoveToStage(S::saleFG, S::saleDispatch, StageType::sales));
    EXPECT_FALSE(stages.canMoveToStage(S::saleProduction, S::saleDispatch, StageType::sales));
    // purchaseUsed is a dead end: it has no row, so even the way back to stock is refused.
    EXPECT_FALSE(stages.canMoveToStage(S::purchaseUsed, S::purchaseStock, StageType::purchase));
    EXPECT_TRUE(stages.canMoveToStage(S::purchaseStock, S::purchaseStock, StageType::purchase));
    // The move is allowed among sales, but the family passed in chooses the table, and the
    // purchase table has no saleFG row.
    EXPECT_FALSE(stages.canMoveToStage(S::saleFG, S::saleStore1, StageType::purchase));
    EXPECT_EQ(stages.getFirstAllowedStage(S::saleReject, StageType::sales), S::saleReject);
    EXPECT_EQ(stages.getFirstAllowedStage(S::purchaseUsed, StageType::purchase), S::none);
    EXPECT_EQ(stages.getFirstAllowedStage(S::saleReject, StageType::purchase), S::none);
}

TEST(CompanyStages, StoredListsDecodeInStoredOrder)
{
    // No stored list and a stored list with no elements both decode to an empty result, not to an
    // error.
    EXPECT_TRUE(InventoryStages::stageEntriesFromJson(std::nullopt).isEmpty());
    EXPECT_TRUE(InventoryStages::stageEntriesFromJson(QStringLiteral("[]")).isEmpty());

    // The text covers what the decoder must tolerate: keys in either order, an unknown key, and a
    // whole number written as 18.0. The two raw literals are joined into one array.
    const QList<StageEntry> entries = InventoryStages::stageEntriesFromJson(
        QStringLiteral(R"([{"stage":6,"name":"Godown"},{"name":"Shop floor","stage":3,"extra":true},)"
                       R"({"stage":19,"name":""},{"stage":18.0,"name":"Back to vendor"}])"));
    // The entries keep the order 6, 3, 19, 18 and are not sorted by index. The name comes from the
    // text, while icon and colour come from the stage, as in the table at the top.
    const QList<StageEntry> expected{
        {S::saleStore1, QStringLiteral("Godown"), 6, QStringLiteral("store_mall_directory"), 0xFF03A9F4},
        {S::saleProduction, QStringLiteral("Shop floor"), 3, QStringLiteral("build"), 0xFF2196F3},
        {S::saleReturn, QString(), 19, QStringLiteral("undo"), 0xFF000000},
        {S::purchaseReturn, QStringLiteral("Back to vendor"), 18, QStringLiteral("undo"), 0xFFF44336},
    };
    EXPECT_EQ(entries, expected);
}

TEST(CompanyStages, MalformedListsFail)
{
    // The cases go from the outside in: text that is not JSON, a root that is not an array,
    // elements that are not objects, then a stage that is absent, a string, fractional or out of
    // range, then a name that is absent, null or a number.
    for (const char* text : {"", "not json", "{\"stage\":3,\"name\":\"N\"}", "[3]", "[[]]", "[{\"name\":\"N\"}]",
                             "[{\"stage\":\"3\",\"name\":\"N\"}]", "[{\"stage\":3.5,\"name\":\"N\"}]",
                             "[{\"stage\":20,\"name\":\"N\"}]", "[{\"stage\":-1,\"name\":\"N\"}]", "[{\"stage\":3}]",
                             "[{\"stage\":3,\"name\":null}]", "[{\"stage\":3,\"name\":7}]"}) {
        // An index such as 20 must also surface as invalid_argument. The out_of_range that
        // enumFromIndex throws for it is a sibling type and would not satisfy this check.
        EXPECT_THROW(InventoryStages::stageEntriesFromJson(QString::fromLatin1(text)), std::invalid_argument) << text;
    }
}

TEST(CompanyStages, NamesComeFromTheSaleListFirstThenThePurchaseListThenTheBuiltInName)
{
    // Stage 3 appears twice in the sale list to show that the first entry wins, and stage 15
    // appears in both lists to show which list is asked first.
    const auto sale = InventoryStages::stageEntriesFromJson(
        QStringLiteral(R"([{"stage":3,"name":"N"},{"stage":15,"name":"Sale side"},{"stage":3,"name":"Second"}])"));
    const auto purchase = InventoryStages::stageEntriesFromJson(
        QStringLiteral(R"([{"stage":15,"name":"Purchase side"},{"stage":13,"name":"Inward bay"}])"));

    EXPECT_EQ(InventoryStages::stageNameIn(sale, purchase, S::saleProduction), QStringLiteral("N"));
    // Stage 15 is a purchase stage, yet the sale list's name for it wins, since the order of
    // lookup does not depend on the stage's family.
    EXPECT_EQ(InventoryStages::stageNameIn(sale, purchase, S::purchaseStock), QStringLiteral("Sale side"));
    EXPECT_EQ(InventoryStages::stageNameIn(sale, purchase, S::purchaseStaging), QStringLiteral("Inward bay"));
    // saleFG, index 4, is in neither list, so its built-in display name is used.
    EXPECT_EQ(InventoryStages::stageNameIn(sale, purchase, S::saleFG), QStringLiteral("Finish Good"));
    EXPECT_EQ(InventoryStages::stageNameIn({}, {}, S::purchaseStock), QStringLiteral("Purchase Store"));

    // hasStage looks at one list and has no fallback: a stage with a built-in name is still absent
    // unless the list holds it.
    EXPECT_TRUE(InventoryStages::hasStage(sale, S::saleProduction));
    EXPECT_FALSE(InventoryStages::hasStage(sale, S::saleStaging));
    EXPECT_FALSE(InventoryStages::hasStage({}, S::none));
}
