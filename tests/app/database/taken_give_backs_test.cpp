#include "app/database/models/taken_give_backs.h"
#include "app/database/queries/reverse_bom.h"
#include "fixtures/encrypted_store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// Status rows of a company that has never produced: ten to a batch, none waiting for upload.
void seedStatusRows(sql::Connection& c, int count)
{
    c.execute(QStringLiteral(
                  "INSERT INTO inventory_status_info (id, states_map, unit, unit_value, used, note, date, action, "
                  "inventory_id, parent_status_id) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                  "WHERE i < ?) SELECT printf('s%014d', i), '[15]', 0, '[1.0]', 0, 'Created', "
                  "'2026-03-01T10:00:00.000', 0, printf('b%014d', i / 10), printf('s%014d', i) FROM n"),
              {count});
}

// The engine's steps over every statement `work` runs on the connection.
qint64 engineSteps(sql::Connection& c, const std::function<void()>& work)
{
    // The connection keeps its statements prepared: what they counted before is set back.
    for (sqlite3_stmt* s = sqlite3_next_stmt(c.handle(), nullptr); s; s = sqlite3_next_stmt(c.handle(), s))
        sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 1);
    qint64 steps = 0;
    const auto count = [](unsigned, void* total, void* statement, void*) -> int {
        *static_cast<qint64*>(total) +=
            sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement), SQLITE_STMTSTATUS_VM_STEP, 1);
        return 0;
    };
    sqlite3_trace_v2(c.handle(), SQLITE_TRACE_PROFILE, count, &steps);
    work();
    sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
    return steps;
}

// The steps of the look that follows every pulled page of status rows, in a store of
// `storedRows`, with or without a give-back made here and not yet sent.
qint64 stepsOfTheLookAfterAPage(int storedRows, bool unsentGiveBack)
{
    EncryptedStore store;
    return store.run([&](sql::Connection& c) {
        seedStatusRows(c, storedRows);
        if (unsentGiveBack)
            c.insert(inventory_status_info{QStringLiteral("g1"), QStringLiteral("[15]"), 0, QStringLiteral("[1.0]"), 0.0,
                                           ReverseBoM::note, QDateTime::fromSecsSinceEpoch(1'772'359'200), 1,
                                           QStringLiteral("m1"), QStringLiteral("g1")});
        return engineSteps(c, [&] { TakenGiveBacks::takeBack(c, {}, TakenGiveBacks::Taking::hereOnly); });
    });
}

} // namespace

// A first sync looks for give-backs to take back after every page it stores: the look reads
// what waits for upload, never every status row, or a large company's sync slows page by page.
TEST(TakenGiveBacks, TheLookAfterAPageCostsTheSameInALargeStoreAsInASmallOne)
{
    for (const bool unsentGiveBack : {false, true}) {
        SCOPED_TRACE(unsentGiveBack ? "a give-back waits" : "nothing waits");
        const qint64 small = stepsOfTheLookAfterAPage(100, unsentGiveBack);
        const qint64 large = stepsOfTheLookAfterAPage(20000, unsentGiveBack);
        EXPECT_GT(small, 0);
        EXPECT_EQ(large, small);
    }
}
