/*
 * Checks three records built from rows or JSON text, without a database: the stage timeline of a
 * batch, the stage figures of a product and the piece counts of a dashboard item. The timeline is
 * worked out while InventoryWithListStatus is constructed, so its errors surface there. Stages
 * appear as plain indexes in the input and as Stages values in the results, so the tests also pin
 * the numbers behind those names.
 */
#include "app/database/queries/batch_status_history.h"
#include "app/database/queries/dashboard_batch_item.h"
#include "app/database/queries/product_stats.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QDateTime day(int d)
{
    return QDateTime(QDate(2024, 4, d), QTime(10, 0));
}

// The measures are an empty array whatever the number of pieces, so the timeline must depend on
// the states and dates alone.
inventory_status_info statusRow(const QString& id, const QString& states, int onDay)
{
    return inventory_status_info{id,        states,     0, QStringLiteral("[]"), 0,
                                 QString(), day(onDay), 0, QStringLiteral("b1"), id};
}

using Timeline = QList<QList<QMap<int, QDateTime>>>;

InventoryWithListStatus history(const QList<inventory_status_info>& rows)
{
    return InventoryWithListStatus(inventory_info{"b1", "B-1", 0, "p1", "d1"}, product_info{}, rows);
}

// Text that does not parse gives an empty object, which reads as no stages at all. A typo in a
// text below therefore fails its test instead of passing as bad input.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(BatchTimeline, EachPieceListsItsStageChangesWithTheDateTheyFirstShowed)
{
    struct Case {
        const char* name;
        QList<inventory_status_info> rows;
        Timeline expected;
    };
    // A piece gets an entry only when its stage differs from its previous one. In the first case
    // piece 0 goes 1, 3, 3 and gets entries for days 1 and 2, while piece 1 goes 1, 1, 4 and gets
    // entries for days 1 and 3.
    const QList<Case> cases{
        {"two pieces moving apart",
         {statusRow("s1", "[1,1]", 1), statusRow("s2", "[3,1]", 2), statusRow("s3", "[3,4]", 3)},
         {{{{1, day(1)}}, {{3, day(2)}}}, {{{1, day(1)}}, {{4, day(3)}}}}},
        {"a stage that comes back is added again",
         {statusRow("s1", "[1]", 1), statusRow("s2", "[3]", 2), statusRow("s3", "[1]", 3)},
         {{{{1, day(1)}}, {{3, day(2)}}, {{1, day(3)}}}}},
        {"a single row", {statusRow("s1", "[13,15]", 5)}, {{{{13, day(5)}}}, {{{15, day(5)}}}}},
        {"a row with fewer pieces updates those it holds",
         {statusRow("s1", "[1,1]", 1), statusRow("s2", "[4]", 2)},
         {{{{1, day(1)}}, {{4, day(2)}}}, {{{1, day(1)}}}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(history(k.rows).stageTimeline, k.expected);
    }
    // A batch without rows is refused, and so is a later row with more pieces than the first.
    // Fewer pieces are accepted, as the last case above shows.
    EXPECT_THROW(history({}), std::invalid_argument);
    EXPECT_THROW(history({statusRow("s1", "[1]", 1), statusRow("s2", "[1,3]", 2)}), std::invalid_argument);
}

TEST(StageStatsRecord, ReadsStagesByIndexWithDefaultsForCountAndUsed)
{
    EXPECT_EQ(
        ProductStagesStats::fromJson(json(R"({"15": {"count": 12.5, "unit": 0, "base_unit": 4, "pkg_multiplier": 1}})"))
            .stats,
        (QMap<Stages, ProductStats>{{Stages::purchaseStock, ProductStats{12.5, 0, 0, 4, 1}}}));
    // A null count reads as 0 just as an absent `used` does above, and a unit of 1.9 is cut to 1,
    // not rounded to 2.
    EXPECT_EQ(ProductStagesStats::fromJson(
                  json(R"({"4": {"count": null, "used": 2, "unit": 1.9, "base_unit": 2, "pkg_multiplier": 3}})"))
                  .stats,
              (QMap<Stages, ProductStats>{{Stages::saleFG, ProductStats{0, 2, 1, 2, 3}}}));
    EXPECT_TRUE(ProductStagesStats::fromJson(QJsonObject{}).stats.isEmpty());

    // In turn: a key that is no number, a stage index past the last one, a missing unit, and a
    // unit given as text. Unlike count and used, the unit has no default.
    for (const char* bad : {R"({"x": {"unit": 0, "base_unit": 4, "pkg_multiplier": 1}})",
                            R"({"20": {"unit": 0, "base_unit": 4, "pkg_multiplier": 1}})",
                            R"({"4": {"count": 1, "base_unit": 4, "pkg_multiplier": 1}})",
                            R"({"4": {"unit": "0", "base_unit": 4, "pkg_multiplier": 1}})"}) {
        EXPECT_ANY_THROW(ProductStagesStats::fromJson(json(bad))) << bad;
    }
}

TEST(DashboardBatchRecord, CountsThePiecesAtTheGivenStages)
{
    const DashboardBatchItemByStage item{"B-1", day(1), "[4,4,11,6]", 2};
    EXPECT_EQ(item.countStage(Stages::saleFG), 2);
    EXPECT_EQ(item.countStage(Stages::saleDispatch), 0);
    // The sum over pieces "[4,4,11,6]" is 2 for saleFG plus 1 for each of the other two stages.
    EXPECT_EQ(item.countStages({Stages::saleFG, Stages::saleStore1, Stages::saleReject}), 4);
    // QJsonObject returns its keys sorted, so this checks which keys exist, not the order they
    // were written in. The record's fourth value is not among them.
    EXPECT_EQ(item.toJson().keys(), (QStringList{"batch_no", "date", "status_map"}));
}
