#include "app/database/models/status_row_places.h"
#include "fixtures/encrypted_store.h"

#include <gtest/gtest.h>

namespace {

const QString created = QStringLiteral("2026-03-01 10:00:00.123Z");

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

qint64 rowidOf(sql::Connection& c, const QString& id)
{
    return c.queryValue(QStringLiteral("SELECT rowid FROM inventory_status_info WHERE id = ?"), {id}).toLongLong();
}

} // namespace

// A bulk of rows created in one millisecond with ids that begin alike (an import on the server)
// lands whole: each row once, in the order it arrived, flowing around a row already at one of
// the numbers it spills into; a row moved to its place in that crowd takes the next free number.
TEST(StatusRowPlaces, RowsOfOneMillisecondWithIdsAlikeEachTakeTheNextFreePlace)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        const qint64 wanted = StatusRowPlaces::placeOf(created, QStringLiteral("abc"));
        ASSERT_GT(wanted, 0);
        // Its own place is the crowd's second number.
        ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(QStringLiteral("abd000")), created));
        ASSERT_EQ(rowidOf(c, QStringLiteral("abd000")), wanted + 1);

        constexpr int crowd = 300;
        for (int i = 0; i < crowd; ++i)
            ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(QStringLiteral("abc%1").arg(i)), created));
        EXPECT_EQ(rowidOf(c, QStringLiteral("abd000")), wanted + 1);
        EXPECT_EQ(rowidOf(c, QStringLiteral("abc0")), wanted);
        for (int i = 1; i < crowd; ++i)
            EXPECT_EQ(rowidOf(c, QStringLiteral("abc%1").arg(i)), wanted + 1 + i) << "row " << i;
        EXPECT_EQ(c.queryValue(QStringLiteral("SELECT COUNT(*) FROM inventory_status_info")).toInt(), crowd + 1);

        // A second landing of a stored row keeps its place.
        ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(QStringLiteral("abc7")), created));
        EXPECT_EQ(rowidOf(c, QStringLiteral("abc7")), wanted + 8);

        // A row that waited elsewhere moves behind the crowd, and stays there when asked again.
        c.insert(serverRow(QStringLiteral("abcmine")));
        StatusRowPlaces::place(c, QStringLiteral("abcmine"), created);
        EXPECT_EQ(rowidOf(c, QStringLiteral("abcmine")), wanted + crowd + 1);
        StatusRowPlaces::place(c, QStringLiteral("abcmine"), created);
        EXPECT_EQ(rowidOf(c, QStringLiteral("abcmine")), wanted + crowd + 1);
    });
}

// A crowd's write that rolls back leaves no trace of where its rows went: the next landing takes
// the first free number again, and a row of the crowd that lands again keeps its place.
TEST(StatusRowPlaces, ACrowdWrittenAgainAfterARollbackTakesTheFirstFreePlaces)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        const qint64 wanted = StatusRowPlaces::placeOf(created, QStringLiteral("abc"));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(QStringLiteral("abc%1").arg(i)), created));
        EXPECT_THROW(c.transaction([&] {
            for (int i = 3; i < 50; ++i)
                StatusRowPlaces::storeFromServer(c, serverRow(QStringLiteral("abc%1").arg(i)), created);
            throw std::runtime_error("the page failed");
        }),
                     std::runtime_error);
        ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(QStringLiteral("abcx")), created));
        EXPECT_EQ(rowidOf(c, QStringLiteral("abcx")), wanted + 3);
        ASSERT_TRUE(StatusRowPlaces::storeFromServer(c, serverRow(QStringLiteral("abc1")), created));
        EXPECT_EQ(rowidOf(c, QStringLiteral("abc1")), wanted + 1);
    });
}
