/*
 * Checks how UnsyncedLimit::mayWrite answers as rows that wait for upload pile up in an encrypted
 * test store. Each test first stores document 0, product 0 and batch 0, because later rows name
 * them by id, then adds rows of one kind through addRow and awaits the answer. Twenty-five waiting
 * rows still let a write through, the twenty-sixth stops it, and each kind is counted apart from
 * the others.
 */
#include "app/database/unsynced_limit.h"

#include "app/database/schema/tables.h"
#include "fixtures/encrypted_store.h"

#include <gtest/gtest.h>

namespace {

QString idOf(const char* prefix, int n)
{
    // Zeros fill the number up to 14 digits behind the prefix, so 7 becomes thirteen zeros and a
    // 7, and rows with different numbers never share an id.
    return QString::fromLatin1(prefix) + QString::number(n).rightJustified(14, QLatin1Char('0'));
}

const QDateTime when(QDate(2024, 5, 2), QTime(10, 0));
const QString productId = idOf("p", 0);
const QString batchId = idOf("b", 0);

// One row of `kind` in sync state `action`, numbered `n` (the synced batch 0 and product 0 carry
// the others).
void addRow(sql::Connection& c, UnsyncedRows kind, int n, ActionTypes action)
{
    const int state = enumIndex(action);
    switch (kind) {
    case UnsyncedRows::products:
        c.insert(product_info{idOf("p", n), QStringLiteral("Product %1").arg(n), QStringLiteral("P%1").arg(n),
                              std::nullopt, true, 0, 1, 0, state, when, std::nullopt, std::nullopt});
        break;
    case UnsyncedRows::batches:
        c.insert(inventory_info{idOf("b", n), QStringLiteral("B-%1").arg(n), state, productId, idOf("d", 0)});
        break;
    case UnsyncedRows::statuses:
        c.insert(inventory_status_info{idOf("s", n), QStringLiteral("[3]"), 0, QStringLiteral("[1.0]"), 0.0, QString(),
                                       when, state, batchId, idOf("s", n)});
        break;
    }
}

} // namespace

TEST(UnsyncedLimit, WritesGoOnWithTwentyFiveRowsWaitingAndStopAtTwentySix)
{
    for (const UnsyncedRows kind : {UnsyncedRows::batches, UnsyncedRows::statuses, UnsyncedRows::products}) {
        // A store of its own for each kind keeps the previous kind's rows out of the count and
        // lets the same ids be used again.
        EncryptedStore store;
        store.run([](sql::Connection& c) {
            c.insert(inventory_doc_info{idOf("d", 0), when, 0, QStringLiteral("DC-0"), std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, 0, std::nullopt});
            addRow(c, UnsyncedRows::products, 0, ActionTypes::none);
            addRow(c, UnsyncedRows::batches, 0, ActionTypes::none);
        });
        EXPECT_TRUE(await(UnsyncedLimit::mayWrite(kind))) << "nothing waits: " << int(kind);

        // Every state above none waits; uploaded rows, however many, do not count.
        const ActionTypes waiting[] = {ActionTypes::create, ActionTypes::update, ActionTypes::delete_};
        store.run([&](sql::Connection& c) {
            c.transaction([&] {
                // The remainder picks the state: row 1 waits as an update, row 2 as a delete, row
                // 3 as a create. The 25 rows hold 8 creates, 9 updates and 8 deletes, so a count
                // that left one state out would come out too low and the check at 26 would fail.
                for (int n = 1; n <= 25; ++n)
                    addRow(c, kind, n, waiting[n % 3]);
                // These 35 synced rows bring the table well past 26, so a count of all rows would
                // refuse here.
                for (int n = 26; n <= 60; ++n)
                    addRow(c, kind, n, ActionTypes::none);
            });
        });
        EXPECT_TRUE(await(UnsyncedLimit::mayWrite(kind))) << "25 still pass: " << int(kind);

        store.run([&](sql::Connection& c) { addRow(c, kind, 61, ActionTypes::delete_); });
        EXPECT_FALSE(await(UnsyncedLimit::mayWrite(kind))) << "26 stop: " << int(kind);

        // Adds 239 more, 265 waiting in all, to show that the answer stays false far beyond the
        // limit and not just at 26.
        store.run([&](sql::Connection& c) {
            c.transaction([&] {
                for (int n = 62; n <= 300; ++n)
                    addRow(c, kind, n, ActionTypes::create);
            });
        });
        EXPECT_FALSE(await(UnsyncedLimit::mayWrite(kind))) << "a long backlog: " << int(kind);
    }
}

TEST(UnsyncedLimit, EachKindCountsOnlyItsOwnRows)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        c.insert(inventory_doc_info{idOf("d", 0), when, 0, QStringLiteral("DC-0"), std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, 0, std::nullopt});
        addRow(c, UnsyncedRows::products, 0, ActionTypes::none);
        addRow(c, UnsyncedRows::batches, 0, ActionTypes::none);
        // Thirty waiting statuses are over the limit, while the only batch and the only product
        // are in sync.
        c.transaction([&] {
            for (int n = 1; n <= 30; ++n)
                addRow(c, UnsyncedRows::statuses, n, ActionTypes::create);
        });
    });
    EXPECT_FALSE(await(UnsyncedLimit::mayWrite(UnsyncedRows::statuses)));
    EXPECT_TRUE(await(UnsyncedLimit::mayWrite(UnsyncedRows::batches)));
    EXPECT_TRUE(await(UnsyncedLimit::mayWrite(UnsyncedRows::products)));
}
