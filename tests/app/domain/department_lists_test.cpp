/*
 * Checks how department lists are written as JSON and how two edited copies of one list are
 * merged. A department is known by its stage, so an entry with the same stage and another name
 * counts as renamed, not as a new one.
 */
#include "app/domain/department_lists.h"

#include <gtest/gtest.h>

namespace {

StageEntry e(Stages stage, const char* name)
{
    return StageEntry::of(stage, QString::fromUtf8(name));
}

TEST(DepartmentListsTest, StoredFormIsCompactWithStageFirst)
{
    EXPECT_EQ(DepartmentLists::toJson({}), QStringLiteral("[]"));
    // The text is compared as a whole, so key order, missing spaces and the escaped quote are all
    // fixed.
    EXPECT_EQ(DepartmentLists::toJson({e(Stages::saleProduction, "Shop \"A\""), e(Stages::saleFG, "FG")}),
              QStringLiteral(R"([{"stage":3,"name":"Shop \"A\""},{"stage":4,"name":"FG"}])"));
    // What is written reads back as the same list.
    const QList<StageEntry> list{e(Stages::purchaseStock, "Store"), e(Stages::purchaseUsed, "Used %1")};
    EXPECT_EQ(InventoryStages::stageEntriesFromJson(DepartmentLists::toJson(list)), list);
}

TEST(DepartmentListsTest, MergeKeepsChangesOfBothSides)
{
    const StageEntry a = e(Stages::saleProduction, "A"), b = e(Stages::saleFG, "B"), c = e(Stages::saleStore1, "C"),
                     d = e(Stages::saleStore2, "D"), a2 = e(Stages::saleProduction, "A2"),
                     b2 = e(Stages::saleFG, "B2");
    // `base` is the list both sides started from, `here` the local edit and `there` the stored
    // list. The result follows the order of `here`, and what only `there` has goes to the end:
    // from {a}, {a, c} and {a, d} merge to {a, c, d}. A rename outweighs a removal on the other
    // side, and where both name one stage differently, `here` wins.
    struct Case {
        const char* what;
        QList<StageEntry> base, here, there, expected;
    } cases[] = {
        {"nothing changed elsewhere: the edit", {a, b}, {b, a, c}, {a, b}, {b, a, c}},
        {"nothing edited: the stored list", {a, b}, {a, b}, {a}, {a}},
        {"added elsewhere, added here", {a}, {a, c}, {a, d}, {a, c, d}},
        {"removed elsewhere, reordered here", {a, b, c}, {c, b, a}, {a, c}, {c, a}},
        {"renamed elsewhere, added here: the rename keeps its place", {a}, {a, c}, {a2}, {a2, c}},
        {"the same stage added on both sides stays once", {a}, {a, c}, {a, e(Stages::saleStore1, "C2")}, {a, c}},
        {"each side renamed another department", {a, b}, {a2, b}, {a, b2}, {a2, b2}},
        {"the same department renamed on both sides: here's name", {a, b}, {a2, b}, {e(Stages::saleProduction, "A3"), b},
         {a2, b}},
        {"renamed here, removed elsewhere: kept renamed", {a, b}, {a2, b}, {b}, {a2, b}},
        {"removed here, renamed elsewhere: kept renamed", {a, b}, {b}, {a2, b}, {b, a2}},
        {"removed on both sides, added elsewhere", {a, b}, {b}, {b, c}, {b, c}},
        {"the same change on both sides", {a, b}, {a2, b, c}, {a2, b, c}, {a2, b, c}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(DepartmentLists::merge(test.base, test.here, test.there), test.expected) << test.what;
}

} // namespace
