/*
 * Checks the batch lookups of InventoryDB against a small set of documents, batches and status
 * rows whose answers can be worked out by hand. Each test opens its own EncryptedStore and seeds
 * it before asking the InventoryDB singleton, since the expectations rest on those rows being
 * there. Two tests add rows to the seed in the same run call: rows stored out of date order, and
 * two rows of one second. Answers are mostly flattened to ids, so a failure shows which rows
 * differ. The seed's dates and action values are shared by the tests, so changing one row can move
 * expectations in several of them.
 */
#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/database/models/status_row_places.h"
#include "app/database/schema/tables.h"
#include "fixtures/encrypted_store.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The default hour matters: a document and a status row made for the same day fall on the same
// moment, and the report pairs them by that. Passing another hour, as s2a does, breaks the pairing
// on purpose.
QDateTime on(int day, int hour = 10)
{
    return QDateTime(QDate(2024, 6, day), QTime(hour, 0));
}

// An action of 3 marks the document deleted. Without a clientId the document has no client, which
// the report rows show as "-".
inventory_doc_info document(const QString& id, DocTypes type, int day, std::optional<QString> clientId = std::nullopt,
                            int action = 0)
{
    return inventory_doc_info{id,           on(day),      enumIndex(type), "DC-" + id, std::nullopt,
                              std::nullopt, std::nullopt, std::nullopt,    action,     std::move(clientId)};
}

// One piece at stage 15 with a measure of 1.0. The row names itself as its parent, so it starts a
// chain of its own.
inventory_status_info status(const QString& id, const QString& batch, const QDateTime& date, int action = 0)
{
    return inventory_status_info{
        id, QStringLiteral("[15]"), 0, QStringLiteral("[1.0]"), 0, QString(), date, action, batch, id};
}

// Steel bought from acme on the 1st (batches S1, S2; S2's first row is not at the document's
// date), steel made on the 2nd (S3), a dispatch on the 3rd, a deleted document on the 2nd and
// a deleted steel batch X from an inward document of the 4th.
void seed(sql::Connection& c)
{
    c.insert(client_info{"acme", "Acme", 1, 0});
    c.insert(
        product_info{"steel", "Steel", "P_001", std::nullopt, true, 0, 1, 4, 0, on(1), std::nullopt, std::nullopt});
    c.insert(document("in", DocTypes::inward, 1, QStringLiteral("acme")));
    c.insert(document("made", DocTypes::internal, 2));
    c.insert(document("out", DocTypes::outward, 3, QStringLiteral("acme")));
    c.insert(document("gone", DocTypes::inward, 2, std::nullopt, 3));
    c.insert(document("late", DocTypes::inward, 4));
    c.insert(inventory_info{"S1", "B-S1", 0, "steel", "in"});
    // Only an action of 3 hides a batch from the lists: S2 with 2 and S3 with 1 are still expected
    // there.
    c.insert(inventory_info{"S2", "B-S2", 2, "steel", "in"});
    c.insert(inventory_info{"S3", "B-S3", 1, "steel", "made"});
    // X is deleted but its document is not, so its document and its status row on the 4th would be
    // the newest of steel wherever a lookup forgot to check the batch's state.
    c.insert(inventory_info{"X", "B-X", 3, "steel", "late"});
    c.insert(status("s1a", "S1", on(1)));
    c.insert(status("s1b", "S1", on(5)));
    c.insert(status("s1c", "S1", on(6), 3)); // newest, but marked deleted
    c.insert(status("s2a", "S2", on(1, 11)));
    c.insert(status("s3a", "S3", on(2)));
    c.insert(status("xa", "X", on(4)));
}

template <class T>
QStringList batchIds(const QList<T>& items)
{
    QStringList out;
    for (const T& item : items)
        out << item.inventory.id;
    return out;
}

// Writes each row as document/batch/status/client/product, with "-" for a part that is absent, so
// a missing join shows up in the comparison. The rows are sorted, so these tests say nothing about
// the order of the report.
QStringList reportRows(const QList<ReportResult>& rows)
{
    QStringList out;
    for (const ReportResult& r : rows)
        out << r.document.id + QLatin1Char('/') + (r.inventory ? r.inventory->id : QStringLiteral("-"))
                + QLatin1Char('/') + (r.status ? r.status->id : QStringLiteral("-")) + QLatin1Char('/')
                + (r.client ? r.client->id : QStringLiteral("-")) + QLatin1Char('/')
                + (r.product ? r.product->id : QStringLiteral("-"));
    out.sort();
    return out;
}

} // namespace

TEST(BatchLookups, ReportDataListsDocumentsWithTheirBatchesAndFirstStatusRows)
{
    EncryptedStore store;
    store.run(seed);
    auto& inventory = InventoryDB::instance();
    // S2 keeps its line but has no status, because s2a is at 11:00 and the document at 10:00. The
    // outward document has no batches and still gets one line. The deleted document of the 2nd
    // gives none.
    EXPECT_EQ(reportRows(await(inventory.getReportData(on(1), on(3)))),
              (QStringList{"in/S1/s1a/acme/steel", "in/S2/-/acme/steel", "made/S3/s3a/-/steel", "out/-/-/acme/-"}));
    EXPECT_EQ(reportRows(await(inventory.getReportData(on(1), on(3), enumIndex(DocTypes::outward)))),
              QStringList{"out/-/-/acme/-"});
    // A type of -1 leaves the document type open. The range now reaches the 4th, yet "late" stays
    // out because it has no client, as does "made".
    EXPECT_EQ(reportRows(await(inventory.getReportData(on(1), on(4), -1, QStringLiteral("acme")))),
              (QStringList{"in/S1/s1a/acme/steel", "in/S2/-/acme/steel", "out/-/-/acme/-"}));
    EXPECT_EQ(reportRows(await(inventory.getReportData(on(1), on(4), -1, std::nullopt, QStringLiteral("made")))),
              QStringList{"made/S3/s3a/-/steel"});
    // Start and end are the same moment and the document dated then is still found, so both bounds
    // are inclusive. The batch's own deletion does not remove it from the report.
    EXPECT_EQ(reportRows(await(inventory.getReportData(on(4), on(4)))), QStringList{"late/X/xa/-/steel"});
}

TEST(BatchLookups, ADeletedBatchIsFoundOnlyByTheLookupsThatIgnoreState)
{
    EncryptedStore store;
    store.run(seed);
    auto& inventory = InventoryDB::instance();
    // The lookups are held as callables so that one loop can run them all and name the one that
    // fails.
    struct Case {
        const char* lookup;
        std::function<bool()> findsX;
        bool expected;
    };
    // The first three lookups must go on finding X, so a filter on the batch's state added to them
    // would break this table just as dropping it from the last four would.
    const QList<Case> cases{
        {"isBatchNoExist", [&] { return await(inventory.isBatchNoExist("B-X")); }, true},
        {"getInventoryWithProduct", [&] { return await(inventory.getInventoryWithProduct("X")).has_value(); }, true},
        {"getBatchStatusHistory", [&] { return await(inventory.getBatchStatusHistory("B-X")).has_value(); }, true},
        {"getLatestInventoryByBatchNo", [&] { return await(inventory.getLatestInventoryByBatchNo("B-X")).has_value(); },
         false},
        {"getInventoryList", [&] { return batchIds(await(inventory.getInventoryList())).contains("X"); }, false},
        {"getInventoryHistory", [&] { return batchIds(await(inventory.getInventoryHistory("steel"))).contains("X"); },
         false},
        {"getLatestInventoriesWithStatus",
         [&] { return await(inventory.getLatestInventoriesWithStatus(QStringLiteral("B-X"))).has_value(); }, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.findsX(), k.expected) << k.lookup;
}

TEST(BatchLookups, ListsAndNewestRowsKeepTheirOrderAndFilters)
{
    EncryptedStore store;
    store.run(seed);
    auto& inventory = InventoryDB::instance();
    // Only the first place is checked: S3's document is of the 2nd, while S1 and S2 share one
    // document and so have no order between them here.
    EXPECT_EQ(batchIds(await(inventory.getInventoryList())).mid(0, 1), QStringList{"S3"});
    EXPECT_EQ(batchIds(await(inventory.getInventoryList(QStringLiteral("in")))).size(), 2);
    EXPECT_EQ(batchIds(await(inventory.getInventoryList(std::nullopt, QStringLiteral("S2")))), QStringList{"S2"});
    // Internal documents make no purchase batches.
    QStringList bought = batchIds(await(inventory.getBatchesForPurchaseProduct("steel")));
    // Sorted because only membership is checked. X also came from an inward document but is left
    // out as deleted.
    bought.sort();
    EXPECT_EQ(bought, (QStringList{"S1", "S2"}));

    QStringList history;
    for (const InventoryHistoryItem& item : await(inventory.getInventoryHistory("steel")))
        history << item.status.id;
    // Newest first across all live batches: the 6th, the 5th, the 2nd, then 11:00 and 10:00 on the
    // 1st. The deleted row s1c is listed, while xa of the 4th is missing because its batch is
    // deleted.
    EXPECT_EQ(history, (QStringList{"s1c", "s1b", "s3a", "s2a", "s1a"}));

    // The newest row of any state, and the newest live one.
    EXPECT_EQ(await(inventory.getLatestInventoryByBatchNo("B-S1"))->status.id, "s1c");
    EXPECT_EQ(await(inventory.getLatestInventoryByBatchNo("B-none")), std::nullopt);
    EXPECT_EQ(await(inventory.getLatestInventoriesWithStatus(QStringLiteral("B-S1")))->status.id, "s1b");
    EXPECT_EQ(await(inventory.getLatestInventoriesWithStatus(std::nullopt, QStringLiteral("S3")))->status.id, "s3a");
    // With no filter the newest live row of all live batches wins: s1c of the 6th is deleted and
    // xa of the 4th belongs to deleted X, which leaves s1b of the 5th.
    EXPECT_EQ(await(inventory.getLatestInventoriesWithStatus())->status.id, "s1b");
    // S3 comes from the newest document among the live batches; X, from the 4th, would win if
    // deleted batches counted.
    EXPECT_EQ(await(inventory.getLastInventoryByProductId("steel"))->id, "S3");
    EXPECT_EQ(await(inventory.getLastInventoryByProductId("none")), std::nullopt);
}

TEST(BatchLookups, StatusHistoryWalksTheRowsByDate)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        seed(c);
        // No product with the id "missing" is stored, so this batch exists and has a status row
        // but its history cannot be completed.
        c.insert(inventory_info{"O", "B-O", 0, "missing", "in"});
        c.insert(status("o1", "O", on(1)));
        // Stored out of date order.
        c.insert(inventory_status_info{"t3", "[11]", 0, "[1.0]", 0, QString(), on(9), 0, "S3", "t3"});
        c.insert(inventory_status_info{"t2", "[4]", 0, "[1.0]", 0, QString(), on(8), 0, "S3", "t2"});
    });
    const auto history = await(InventoryDB::instance().getBatchStatusHistory("B-S3"));
    ASSERT_TRUE(history.has_value());
    QStringList rows;
    for (const inventory_status_info& row : history->statusList)
        rows << row.id;
    EXPECT_EQ(rows, (QStringList{"s3a", "t2", "t3"}));
    // The outer list has one entry because S3 has one piece. That piece holds three single-entry
    // maps, one per stage change: 15 on the 2nd, 4 on the 8th, 11 on the 9th.
    EXPECT_EQ(history->stageTimeline,
              (QList<QList<QMap<int, QDateTime>>>{{{{15, on(2)}}, {{4, on(8)}}, {{11, on(9)}}}}));
    EXPECT_EQ(history->product.id, "steel");
    EXPECT_EQ(await(InventoryDB::instance().getBatchStatusHistory("B-O")), std::nullopt); // product missing
    EXPECT_EQ(await(InventoryDB::instance().getBatchStatusHistory("B-none")), std::nullopt);
}

// A production uses up S3's piece and a colleague gives it back in the same second, the give-back
// created on the server after the consumption. The give-back is the newer, though it lowered
// `used` and the pull stored it first: every reader of the batch's history must take it as the
// batch's state.
TEST(BatchLookups, EveryReaderTakesTheNewerOfTwoRowsOfOneSecond)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        seed(c);
        // k2 goes in first but carries the later server time, 10:00:01 against 10:00:00. Ordering
        // by storage or by the larger `used` would both pick k1, so only the server's order makes
        // k2 the newest.
        StatusRowPlaces::storeFromServer(
            c, inventory_status_info{"k2", "[15]", 0, "[1.0]", 0.0, QString(), on(7), 0, "S3", "p1"},
            QStringLiteral("2024-06-07 10:00:01.000Z"));
        StatusRowPlaces::storeFromServer(
            c, inventory_status_info{"k1", "[17]", 0, "[0.0]", 1.0, QString(), on(7), 0, "S3", "p1"},
            QStringLiteral("2024-06-07 10:00:00.000Z"));
    });
    auto& inventory = InventoryDB::instance();
    EXPECT_EQ(await(inventory.getLatestInventoryByBatchNo("B-S3"))->status.id, "k2");
    EXPECT_EQ(await(inventory.getLatestInventoriesWithStatus(QStringLiteral("B-S3")))->status.id, "k2");
    EXPECT_EQ(await(inventory.getLatestInventoriesWithStatus(std::nullopt, QStringLiteral("S3")))->status.id, "k2");
    QStringList history;
    for (const InventoryHistoryItem& item : await(inventory.getInventoryHistory("steel")))
        history << item.status.id;
    // Both rows of the 7th stay in the history, the newer one first; neither replaces the other.
    EXPECT_EQ(history.mid(0, 3), (QStringList{"k2", "k1", "s1c"}));
    EXPECT_EQ(await(inventory.getBatchStatusHistory("B-S3"))->statusList.last().id, "k2");
    EXPECT_EQ(await(InventoryStatusDB().getLatestInventoryStatusByInventoryId("S3"))->id, "k2");

    // The figures count the newer row alone: its piece is in stock again.
    EXPECT_EQ(await(inventory.getProductStats("steel", QStringLiteral("B-S3"))).stats.keys(),
              QList<Stages>{Stages::purchaseStock});
    // Collects the batch numbers with repeats kept, so that a batch listed twice can be noticed
    // below.
    const auto batchesAt = [&](Stages stage) {
        QStringList batchNos;
        for (const DashboardBatchItemByStage& item : await(inventory.getBatchListByStage(stage, "steel")))
            batchNos << item.batchNo;
        return batchNos;
    };
    const QStringList inStock = batchesAt(Stages::purchaseStock);
    // Exactly one, not merely present: a query that joined both rows of the same second could list
    // the batch twice.
    EXPECT_EQ(inStock.count("B-S3"), 1) << inStock.join(',').toStdString();
    EXPECT_EQ(inStock.count("B-S1"), 1);
    EXPECT_FALSE(batchesAt(Stages::purchaseUsed).contains("B-S3"));
}
