#include "app/database/models/status_row_places.h"
#include "fixtures/encrypted_store.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString createdStamp = QStringLiteral("2026-03-01 10:00:00.123Z");
const QString millisecondBefore = QStringLiteral("2026-03-01 10:00:00.122Z");
const QString millisecondAfter = QStringLiteral("2026-03-01 10:00:00.124Z");

inventory_status_info serverRow(const QString& id)
{
    return inventory_status_info{id,
                                 QStringLiteral("[15]"),
                                 0,
                                 QStringLiteral("[1.0]"),
                                 0.0,
                                 QString(),
                                 QDateTime::fromSecsSinceEpoch(1'772'359'200),
                                 0,
                                 QStringLiteral("b1"),
                                 id};
}

// The stored rows in their place order.
QStringList inPlaceOrder(sql::Connection& c)
{
    QStringList ids;
    for (const sql::SqlRow& row : c.query(QStringLiteral("SELECT id FROM inventory_status_info ORDER BY rowid")))
        ids << row.value(0).toString();
    return ids;
}

} // namespace

// Rows created in one millisecond stand by their whole ids, whatever order they arrive in, one by
// one or in one page, each written once, and never among the rows of the milliseconds around
// them; a row landing again
// keeps its place, and one of this device's rows that waited after every server row moves in
// among them by its id when its create is answered.
TEST(StatusRowPlaces, RowsOfOneMillisecondStandByTheirWholeIdsInEveryOrderOfArrival)
{
    // Ids of 15 letters as the devices make them, sharing three, seven and fourteen letters.
    const QStringList ids{QStringLiteral("abc000000000002"), QStringLiteral("abc000000000001"),
                          QStringLiteral("abcz00000000000"), QStringLiteral("abca00000000000"),
                          QStringLiteral("abcdefg00000000"), QStringLiteral("abcdefgz0000000"),
                          QStringLiteral("abd000000000000"), QStringLiteral("0bc000000000000")};
    QStringList sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    QStringList reversed = sorted;
    std::reverse(reversed.begin(), reversed.end());
    QStringList interleaved; // the last, the first, the second last, ...
    for (qsizetype i = 0; i < sorted.size(); ++i)
        interleaved << (i % 2 ? sorted.at(i / 2) : sorted.at(sorted.size() - 1 - i / 2));
    QList<std::pair<QStringList, bool>> arrivals; // and whether in one page
    for (const bool inOnePage : {false, true})
        for (const QStringList& order : {ids, sorted, reversed, interleaved})
            arrivals.append({order, inOnePage});
    for (const auto& [arrival, inOnePage] : arrivals) {
        SCOPED_TRACE(arrival.join(u' ').toStdString() + (inOnePage ? " in one page" : " one by one"));
        EncryptedStore store;
        store.run([&](sql::Connection& c) {
            c.execute(QStringLiteral("CREATE TEMP TABLE writes (id TEXT)"));
            c.execute(QStringLiteral("CREATE TEMP TRIGGER written AFTER INSERT ON main.inventory_status_info BEGIN "
                                     "INSERT INTO writes VALUES (NEW.id); END"));
            ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(QStringLiteral("zzzbefore000000")),
                                                         millisecondBefore));
            ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(QStringLiteral("000after0000000")),
                                                         millisecondAfter));
            if (inOnePage) {
                // With a row of the millisecond after it, as a pull's page holds them.
                QList<inventory_status_info> page{serverRow(QStringLiteral("000after0000001"))};
                StatusRowPlaces::Created created{{QStringLiteral("000after0000001"), millisecondAfter}};
                for (const QString& id : arrival) {
                    page << serverRow(id);
                    created.insert(id, createdStamp);
                }
                ASSERT_EQ(StatusRowPlaces::storeAllFromServer(c, page, created), QList<bool>(page.size(), true));
            } else {
                for (const QString& id : arrival)
                    ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(id), createdStamp));
                ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(QStringLiteral("000after0000001")),
                                                             millisecondAfter));
            }
            const QStringList expected = QStringList{QStringLiteral("zzzbefore000000")} + sorted
                + QStringList{QStringLiteral("000after0000000"), QStringLiteral("000after0000001")};
            EXPECT_EQ(inPlaceOrder(c), expected);
            EXPECT_EQ(c.queryValue(QStringLiteral("SELECT COUNT(*) FROM writes")).toInt(), arrival.size() + 3)
                << "each row written once";

            ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(sorted.at(3)), createdStamp));
            EXPECT_EQ(inPlaceOrder(c), expected) << "a row landing again keeps its place";

            // A row made here stands after every server row until its create is answered.
            c.insert(serverRow(QStringLiteral("abc000000000000")));
            StatusRowPlaces::madeHere(c, QStringLiteral("abc000000000000"));
            EXPECT_EQ(inPlaceOrder(c).last(), QStringLiteral("abc000000000000"));
            for (int twice = 0; twice < 2; ++twice) {
                StatusRowPlaces::place(c, QStringLiteral("abc000000000000"), createdStamp);
                QStringList withMine = expected;
                withMine.insert(2, QStringLiteral("abc000000000000")); // after "0bc..." and before "abc...1"
                EXPECT_EQ(inPlaceOrder(c), withMine);
            }
        });
    }
}

// A write that moved rows of a millisecond and rolled back leaves them where they stood: the
// next row takes its place by its id among them.
TEST(StatusRowPlaces, ARolledBackWriteLeavesTheMillisecondsOrderAsItWas)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        for (const char* id : {"abc000000000005", "abc000000000007"})
            ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(QString::fromLatin1(id)), createdStamp));
        EXPECT_THROW(c.transaction([&] {
            for (const char* id : {"abc000000000001", "abc000000000006"})
                StatusRowPlaces::storeFromServer(c, serverRow(QString::fromLatin1(id)), createdStamp);
            throw std::runtime_error("the page failed");
        }),
                     std::runtime_error);
        ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(QStringLiteral("abc000000000006")), createdStamp));
        EXPECT_EQ(inPlaceOrder(c), (QStringList{QStringLiteral("abc000000000005"), QStringLiteral("abc000000000006"),
                                                QStringLiteral("abc000000000007")}));
    });
}

// Rows that reached the top of their millisecond's numbers are spread over them when one more
// arrives, in their order.
TEST(StatusRowPlaces, AMillisecondFilledToItsTopIsSpreadInItsOrder)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(QStringLiteral("abc000000000005")), createdStamp));
        const qint64 first = c.queryValue(QStringLiteral("SELECT rowid FROM inventory_status_info")).toLongLong();
        c.upsertWholeAt(serverRow(QStringLiteral("abc000000000009")), first + (qint64(1) << 16) - 1);
        for (const char* id : {"abc000000000007", "abc00000000000z", "abc000000000001"})
            ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(QString::fromLatin1(id)), createdStamp));
        EXPECT_EQ(inPlaceOrder(c), (QStringList{QStringLiteral("abc000000000001"), QStringLiteral("abc000000000005"),
                                                QStringLiteral("abc000000000007"), QStringLiteral("abc000000000009"),
                                                QStringLiteral("abc00000000000z")}));
        EXPECT_LT(c.queryValue(QStringLiteral("SELECT max(rowid) FROM inventory_status_info")).toLongLong(),
                  first + (qint64(1) << 16));
    });
}
