/*
 * Tests the history of status rows: which row counts as newest or previous, how consumption is
 * traced through parent rows, and how rows are added, flagged and counted. seedHistory supplies a
 * history with rows of one second, a deleted row and a downloading one, so that the readers'
 * differing filters give different answers. Results are reduced to ids by the two helpers, which
 * keeps each expectation to a short list or a single name. The last test needs no database, as it
 * works on rows in memory.
 */
#include "app/database/models/table_access.h"
#include "app/database/models/inventory_status_db.h"
#include "app/database/models/inventory_status_info_extended.h"
#include "app/database/models/status_row_places.h"
#include "inventory_store.h"

namespace {

// Keeps the order of the rows, so comparing the result also checks the sorting.
QStringList ids(const QList<inventory_status_info>& rows)
{
    QStringList out;
    for (const auto& row : rows)
        out << row.id;
    return out;
}

// Turns a missing row into the text "none", which lets one comparison cover both found and not
// found.
QString idOf(const std::optional<inventory_status_info>& row)
{
    return row ? row->id : QStringLiteral("none");
}

// Adds one seeded history to the common fixture. Tests that need other rows skip seedHistory and
// insert their own.
class StatusRows : public InventoryStore {
protected:
    // Batch b1: r1 (day 1), r2 and r3 (day 2, same second, from the server: r3 gives back one of
    // the 2 kg r2 took, was created after it and pulled before it), r4 (day 3, deleted), r5 (day 4,
    // downloading).
    void seedHistory()
    {
        run([](sql::Connection& c) {
            // The first measure runs 3, then 1 after r2 takes 2, then 2 after r3 gives 1 back, so
            // used reads 0, 2, 1. Sorting by used would place r2 after r3, and so would the order
            // of storing; only the creation times tell the right order.
            c.insert(status("r1", "b1", "[15,15]", "[3.0,3.0]", 0, at(1)));
            StatusRowPlaces::storeFromServer(
                c, status("r3", "b1", "[15,15]", "[2.0,3.0]", 1, at(2), "p2", ActionTypes::none),
                QStringLiteral("2024-03-02 10:00:01.000Z"));
            StatusRowPlaces::storeFromServer(
                c, status("r2", "b1", "[15,15]", "[1.0,3.0]", 2, at(2), "p1", ActionTypes::none),
                QStringLiteral("2024-03-02 10:00:00.000Z"));
            c.insert(status("r4", "b1", "[15,15]", "[0.0,2.0]", 4, at(3), {}, ActionTypes::delete_));
            c.insert(status("r5", "b1", "[15,15]", "[0.0,2.0]", 4, at(4), {}, ActionTypes::download));
            // A row of another batch, dated between the others, which shows up if a reader forgets
            // to filter by batch.
            c.insert(status("x1", "b2", "[15]", "[1.0]", 0, at(2)));
        });
    }
};

} // namespace

// Compares readers that look alike but differ in two ways: whether they skip rows that are not
// live, and whether rows of the same second may count as previous.
TEST_F(StatusRows, ReadersOfABatchsHistory)
{
    seedHistory();
    InventoryStatusDB statusDb;

    EXPECT_EQ(ids(await(statusDb.getInventoryStatusByInventoryId("b1"))), (QStringList{"r3", "r2", "r1"}))
        << "live rows only, newest first; of one second the one created later is newer, whatever its `used`"
           " and the order it was stored in";
    EXPECT_EQ(ids(await(statusDb.getInventoryStatusByInventoryId("b1", at(2)))), (QStringList{"r3", "r2"}))
        << "a row dated exactly at the start date is included";

    // The limit is strict: r2 and r3 carry exactly this date, so the search falls back to r1.
    EXPECT_EQ(idOf(await(statusDb.getPrevInventoryStatusByTime("b1", at(2)))), "r1")
        << "a row of the same second is not before";
    EXPECT_EQ(idOf(await(statusDb.getPrevInventoryStatusByTime("b1", at(5)))), "r3")
        << "deleted and downloading rows are left out";
    EXPECT_EQ(idOf(await(statusDb.getPrevInventoryStatusByTime("b1", at(1)))), "none");

    // This reader does not filter by state, so the downloading r5 wins, though the list of live
    // rows above leaves it out.
    EXPECT_EQ(idOf(await(statusDb.getLatestInventoryStatusByInventoryId("b1"))), "r5") << "any sync state";
    EXPECT_EQ(idOf(await(statusDb.getInventoryStatusById("r4"))), "r4") << "any sync state";
    EXPECT_EQ(idOf(await(statusDb.getLatestInventoryStatusByInventoryId("missing"))), "none");

    EXPECT_EQ(idOf(await(statusDb.getPrevInventoryStatus("r1", "b1"))), "none") << "the oldest row has no previous";
    // r2 does come before r3, but it has the same date, and this reader looks for an earlier date
    // only. The history reader further down returns r2 for the same question.
    EXPECT_EQ(idOf(await(statusDb.getPrevInventoryStatus("r3", "b1"))), "r1")
        << "a row sharing the date is never the answer";
    // The answer is the deleted r4, where the search by time above skipped it.
    EXPECT_EQ(idOf(await(statusDb.getPrevInventoryStatus("r5", "b1"))), "r4") << "no sync-state test";
    EXPECT_EQ(idOf(await(statusDb.getPrevInventoryStatus("missing", "b1"))), "none");

    EXPECT_EQ(idOf(await(statusDb.getPrevInventoryStatusInHistory("r3", "b1"))), "r2")
        << "the history goes on within one second";
    EXPECT_EQ(idOf(await(statusDb.getPrevInventoryStatusInHistory("r2", "b1"))), "r1");
    EXPECT_EQ(idOf(await(statusDb.getPrevInventoryStatusInHistory("r1", "b1"))), "none");
}

// When date and used are both equal and the rows were inserted directly, the row written later is
// the newer one.
TEST_F(StatusRows, RowsOfOneSecondThatConsumedAlikeKeepTheOrderOfWriting)
{
    run([](sql::Connection& c) {
        c.insert(status("first", "b1", "[15]", "[1.0]", 2, at(2)));
        c.insert(status("second", "b1", "[13]", "[1.0]", 2, at(2)));
    });
    InventoryStatusDB statusDb;
    EXPECT_EQ(idOf(await(statusDb.getLatestInventoryStatusByInventoryId("b1"))), "second");
    EXPECT_EQ(idOf(await(statusDb.getPrevInventoryStatusInHistory("second", "b1"))), "first");
}

// A consumption row belongs to the material's batch but names the production's row as its parent.
// Going from a production to what it consumed means taking the production's rows and then the rows
// of other batches that name them.
TEST_F(StatusRows, ConsumptionRowsAreFoundThroughTheProductionsRows)
{
    // Sale batch s1 made its row p1; material m1 has its own row and a consumption named after p1.
    run([](sql::Connection& c) {
        c.insert(status("p1", "s1", "[3]", "[1.0]", 0, at(2)));
        c.insert(status("m0", "m1", "[15]", "[3.0]", 0, at(1)));
        // p1 belongs to s1, so c1 is what s1 consumed. It is in the deleted state on purpose, to
        // show that this lookup does not filter by state.
        c.insert(status("c1", "m1", "[15]", "[2.0]", 1, at(2), "p1", ActionTypes::delete_));
        c.insert(status("o1", "s2", "[3]", "[1.0]", 0, at(2)));
        // A consumption by the other production s2, which must not appear in the result for s1.
        c.insert(status("c2", "m1", "[15]", "[1.0]", 2, at(2), "o1"));
    });
    InventoryStatusDB statusDb;
    EXPECT_EQ(ids(await(statusDb.getBoMInventoryStatus("s1"))), QStringList{"c1"}) << "no sync-state test";
    EXPECT_TRUE(ids(await(statusDb.getBoMInventoryStatus("m1"))).isEmpty())
        << "a material batch caused no consumption; the productions that drew on it are not its own";

    EXPECT_TRUE(await(statusDb.isInventoryUsedAsBoM("m1")));
    EXPECT_FALSE(await(statusDb.isInventoryUsedAsBoM("s1"))) << "its rows all name themselves";
    run([](sql::Connection& c) {
        // c1 and c2 stay in the table with parents that no longer exist. The check must look the
        // parent row up, since comparing a row's id with its parent's id alone would still say
        // yes.
        c.execute(QStringLiteral("DELETE FROM inventory_status_info WHERE id IN ('p1', 'o1')"));
    });
    EXPECT_FALSE(await(statusDb.isInventoryUsedAsBoM("m1"))) << "the productions' rows are gone";
}

// Mirrors the deletion of documents, except that it returns a count and notifies nobody.
TEST_F(StatusRows, MarkDeletedRemovesNeverUploadedRowsAndFlagsTheRest)
{
    struct Case {
        ActionTypes stored;
        bool remains;
    };
    InventoryStatusDB statusDb;
    for (const Case& k :
         {Case{ActionTypes::create, false}, Case{ActionTypes::none, true}, Case{ActionTypes::update, true}}) {
        const QString id = enumName(k.stored);
        run([&](sql::Connection& c) { c.insert(status(id, "b1", "[15]", "[1.0]", 0, at(1), {}, k.stored)); });
        // The count is 1 whether the row was removed or only flagged, so callers cannot tell the
        // two apart by it.
        EXPECT_EQ(await(statusDb.markInventoryStatusDeleted(id)), 1);
        const auto row = stored<inventory_status_info>(id);
        ASSERT_EQ(row.has_value(), k.remains) << id.toStdString();
        if (row) {
            EXPECT_EQ(row->action, enumIndex(ActionTypes::delete_));
        }
    }
    EXPECT_EQ(await(statusDb.markInventoryStatusDeleted("missing")), 0);
    EXPECT_TRUE(heard().isEmpty());
}

TEST_F(StatusRows, AddReplacesStoredRowsWholeAndBulkFailsAsAWhole)
{
    InventoryStatusDB statusDb;
    await(statusDb.addInventoryStatus({status("r1", "b1", "[15]", "[1.0]", 0, at(1), {}, ActionTypes::none)}));
    // Differs from the stored row in states, measures, used, date and sync state, so a field left
    // at its old value would fail the comparison.
    const auto again = status("r1", "b1", "[17]", "[0.0]", 1, at(2), {}, ActionTypes::update);
    await(statusDb.addInventoryStatus({again}));
    EXPECT_EQ(stored<inventory_status_info>("r1"), again);

    // A refused row stops the whole batch: nothing of it is stored and nobody hears of it.
    run([](sql::Connection& c) {
        c.executeScript(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON inventory_status_info WHEN NEW.id = 'bad'"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    });
    heard();
    // The two calls report the same failure differently: the bulk call returns false, while
    // addInventoryStatus throws. In both lists the good row comes before the refused one, so its
    // absence shows the rollback.
    EXPECT_FALSE(await(statusDb.bulkUpsertInventoryStatus(
        {status("r2", "b1", "[15]", "[1.0]", 0, at(1)), status("bad", "b1", "[15]", "[1.0]", 0, at(1))})));
    EXPECT_FALSE(stored<inventory_status_info>("r2").has_value());
    EXPECT_THROW(await(statusDb.addInventoryStatus(
                     {status("r3", "b1", "[15]", "[1.0]", 0, at(1)), status("bad", "b1", "[15]", "[1.0]", 0, at(1))})),
                 sql::SqlError);
    EXPECT_FALSE(stored<inventory_status_info>("r3").has_value());
    EXPECT_TRUE(heard().isEmpty());
}

TEST_F(StatusRows, UnsyncedRowsAreEveryStateAboveNone)
{
    run([](sql::Connection& c) {
        for (ActionTypes a : {ActionTypes::none, ActionTypes::create, ActionTypes::update, ActionTypes::delete_})
            c.insert(status(enumName(a), "b1", "[15]", "[1.0]", 0, at(1), {}, a));
    });
    QStringList pending = ids(await(TableAccess<inventory_status_info>::pending()));
    // Sorted because all rows share one date and the order of pending rows is not under test.
    pending.sort();
    EXPECT_EQ(pending, (QStringList{"create", "delete", "update"}));
}

TEST(StatusRowCount, EachDocumentTypeCountsItsPieces)
{
    struct Case {
        const char* states;
        const char* measures;
        DocTypes type;
        double expected;
    };
    // The document type decides which positions are added up. For the first sample, outward takes
    // the two in state 10 (1.5 + 3.25 = 4.75), internal the one in state 4 (2.0) and inward all of
    // them (6.75). returnDoc finds no 19 there and gives 0, but 1 + 2 = 3 in the sample that has
    // two.
    const Case cases[] = {
        {"[10,4,10]", "[1.5,2.0,3.25]", DocTypes::outward, 4.75},
        {"[10,4,10]", "[1.5,2.0,3.25]", DocTypes::internal, 2.0},
        {"[10,4,10]", "[1.5,2.0,3.25]", DocTypes::inward, 6.75},
        {"[10,4,10]", "[1.5,2.0,3.25]", DocTypes::returnDoc, 0.0},
        {"[19,19,4]", "[1.0,2.0,3.0]", DocTypes::returnDoc, 3.0},
        {"[15,15]", "[1, 2.5]", DocTypes::inward, 3.5},
        {"[]", "[]", DocTypes::inward, 0.0},
    };
    for (const Case& k : cases) {
        inventory_status_info row{
            "r", QString::fromLatin1(k.states), 0, QString::fromLatin1(k.measures), 0, "", QDateTime(), 0, "b", "r"};
        EXPECT_DOUBLE_EQ(InventoryStatusInfoExtended::countItems(row, k.type), k.expected)
            << k.states << ' ' << enumName(k.type).toStdString();
    }
    // The states are readable and only the measures are not. The call must throw here, because a
    // count of 0 would look like an empty row.
    inventory_status_info broken{"r", "[15]", 0, "not json", 0, "", QDateTime(), 0, "b", "r"};
    EXPECT_THROW(InventoryStatusInfoExtended::countItems(broken, DocTypes::inward), std::invalid_argument);
}
