/*
 * Checks the choice of batches for a required quantity, without any screen: ticking, totals, the
 * texts shown, the date rule and the search. Each test builds a choice from the available batches,
 * those chosen earlier, the document's date and the required quantity, then toggles batches and
 * reads the state back. All dates hang on one fixed document date, so results don't depend on the
 * clock.
 */
#include "app/modules/inventory/controllers/bom_batch_choice.h"

#include <gtest/gtest.h>

namespace {

const QDateTime documentDate(QDate(2024, 3, 10), QTime(12, 0));

// By default a batch came in one day before the document, so it can be ticked unless a test gives
// another date.
BomBatchItem batch(const QString& number, double qty, QDateTime broughtIn = documentDate.addDays(-1))
{
    return BomBatchItem{number, qty, QStringLiteral("id-") + number, broughtIn};
}

QStringList numbers(const QList<BomBatchItem>& batches)
{
    QStringList out;
    for (const BomBatchItem& b : batches)
        out << b.batchNo;
    return out;
}

TEST(BomBatchChoice, SelectedAndRemainingFollowTheTicks)
{
    // Ticking A leaves 10 - 4 = 6 to find. Adding B brings the total to 11, and going over the
    // requirement counts as met.
    BomBatchChoice choice({batch("A", 4), batch("B", 7)}, {}, documentDate, 10);
    EXPECT_EQ(choice.requirementText(), "Requirement qty: 10.00");
    ASSERT_TRUE(choice.toggle(choice.available()[0]));
    EXPECT_EQ(choice.selectedText(), "Selected qty: 4.00");
    EXPECT_EQ(BomBatchChoice::getRemainingText(choice.required(), choice.selectedQuantity()), "Remaining qty: 6.0");
    EXPECT_FALSE(BomBatchChoice::isMet(choice.required(), choice.selectedQuantity()));
    ASSERT_TRUE(choice.toggle(choice.available()[1]));
    EXPECT_EQ(choice.selectedText(), "Selected qty: 11.00");
    EXPECT_EQ(BomBatchChoice::getRemainingText(choice.required(), choice.selectedQuantity()), "Requirement met");

    EXPECT_EQ(BomBatchChoice::getRemainingText(0, 0), "Requirement met");
    // A required quantity that is not a number is treated like zero, as nothing left to find.
    EXPECT_EQ(BomBatchChoice::getRemainingText(std::nan(""), 0), "Requirement met");
    EXPECT_EQ(BomBatchChoice::detailText(batch("A", 4, QDateTime(QDate(2024, 3, 1), QTime(9, 0)))),
              "Available Qty: 4.0 | Date: 01-03-2024");
}

TEST(BomBatchChoice, EarlierChoicesCountAndUntickingKeepsTheOrder)
{
    const QList<BomBatchItem> three{batch("A", 1), batch("B", 2), batch("C", 3)};
    // The earlier choices are given as C, A, B, unlike the available order. Unticking C must leave
    // A and B in sequence and lower the total from 6 to 3; toggle returns true for unticking too.
    BomBatchChoice choice(three, {three[2], three[0], three[1]}, documentDate, 5);
    EXPECT_DOUBLE_EQ(choice.selectedQuantity(), 6.0) << "shown again with batches chosen before";
    ASSERT_TRUE(choice.toggle(three[2]));
    EXPECT_EQ(numbers(choice.chosen()), (QStringList{"A", "B"}));
    EXPECT_DOUBLE_EQ(choice.selectedQuantity(), 3.0);
}

TEST(BomBatchChoice, OnlyBatchesBroughtInBeforeTheDocumentCanBeTicked)
{
    // The limit is strict: a batch from the very moment of the document is refused, while one from
    // a second earlier is accepted. A refused toggle returns false and leaves the choice empty.
    const BomBatchItem sameMoment = batch("NOW", 5, documentDate);
    const BomBatchItem secondBefore = batch("EARLIER", 5, documentDate.addSecs(-1));
    BomBatchChoice choice({sameMoment, secondBefore}, {}, documentDate, 5);
    EXPECT_FALSE(choice.toggle(sameMoment));
    EXPECT_TRUE(choice.chosen().isEmpty());
    EXPECT_TRUE(choice.toggle(secondBefore));
    EXPECT_EQ(numbers(choice.chosen()), QStringList{"EARLIER"});
}

TEST(BomBatchChoice, SearchIgnoresCaseAndBlanksAround)
{
    const BomBatchChoice choice({batch("Resin-01", 1), batch("DYE-7", 1)}, {}, documentDate, 1);
    EXPECT_EQ(numbers(choice.shown("  rEsIn ")), QStringList{"Resin-01"});
    // An empty search filters nothing and keeps the batches in their given order.
    EXPECT_EQ(numbers(choice.shown("")), (QStringList{"Resin-01", "DYE-7"}));
    EXPECT_TRUE(choice.shown("zzz").isEmpty());
}

} // namespace
