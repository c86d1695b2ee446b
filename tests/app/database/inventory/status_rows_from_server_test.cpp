#include "app/database/models/inventory_status_db.h"
#include "app/database/models/status_row_order.h"
#include "app/database/models/status_rows_from_server.h"
#include "inventory_store.h"

#include <QTimeZone>

namespace {

using Row = inventory_status_info;

// The server's creation stamp `minutes` after 10 March 2024 09:00 UTC.
QString createdAt(int minutes)
{
    return QDateTime(QDate(2024, 3, 10), QTime(9, 0), QTimeZone::utc())
        .addSecs(minutes * 60)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzzZ"));
}

class RowsFromServer : public InventoryStore {
protected:
    // A row of batch b1 as this device's screen writes it (waiting for its create).
    void madeHere(const Row& row)
    {
        run([&](sql::Connection& c) { InventoryStatusDB::addInventoryStatus(c, {row}); });
    }
    // ... and its create answered by the server.
    void sent(const QString& id, int minutes)
    {
        run([&](sql::Connection& c) {
            StatusRowsFromServer::markCreated(c, *c.selectSingleOrNull<Row>(QStringLiteral("id = ?"), {id}),
                                              createdAt(minutes));
        });
    }
    // A colleague's row arriving by the pull.
    QList<Row> arrives(Row row, int minutes)
    {
        row.action = 0;
        return run([&](sql::Connection& c) {
            return StatusRowsFromServer::store(c, {row}, {{row.id, createdAt(minutes)}});
        });
    }
    // The batch's history oldest first: "id stages measures used action".
    QStringList history()
    {
        QStringList rows;
        for (const Row& row : run([](sql::Connection& c) {
                 return c.select<Row>(QStringLiteral("inventory_id = 'b1' ORDER BY ") + StatusRowOrder::oldestFirst());
             }))
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(row.id, row.statesMap, row.unitValue)
                        .arg(row.used)
                        .arg(row.action);
        return rows;
    }
    void seedFirstRow()
    {
        Row first = status("r0", "b1", "[4,4]", "[5.0,5.0]", 0, at(1), {}, ActionTypes::none);
        arrives(first, 0);
    }
};

} // namespace

// A colleague's row that arrives before rows made here: each of ours keeps what it changed and
// takes the rest from the row now before it, the second of ours building on the rebuilt first;
// the colleague's row is stored as it came. A row arriving after ours changes none of ours.
TEST_F(RowsFromServer, RowsMadeHereAreRebuiltOnAColleaguesEarlierRow)
{
    seedFirstRow();
    madeHere(status("mine1", "b1", "[6,4]", "[5.0,5.0]", 0, at(2)));
    madeHere(status("mine2", "b1", "[6,4]", "[5.0,5.0]", 0, at(3))); // a later row of ours, changing nothing itself
    sent("mine1", 10);

    // Dated before both of ours: the colleague's move of piece 2.
    const QList<Row> written = arrives(status("theirs", "b1", "[4,7]", "[5.0,5.0]", 0, at(2, 9)), 5);
    EXPECT_EQ(history(),
              (QStringList{"r0 [4,4] [5.0,5.0] 0 0", "theirs [4,7] [5.0,5.0] 0 0", "mine1 [6,7] [5.0,5.0] 0 2",
                           "mine2 [6,7] [5.0,5.0] 0 1"}))
        << "the sent row waits as an update, the unsent one still as a create";
    EXPECT_EQ(written.size(), 3) << "the row stored and the two rebuilt, for the listeners";

    // Dated after ours: nothing of ours changes.
    arrives(status("later", "b1", "[6,6]", "[5.0,5.0]", 0, at(4)), 20);
    EXPECT_EQ(history().at(3), "mine2 [6,7] [5.0,5.0] 0 1");
    EXPECT_EQ(history().at(4), "later [6,6] [5.0,5.0] 0 0");
}

// Of rows of one date and `used`, the one the server created first (then the smaller id) stands
// first on every device;
// a row made here stands after every server row until its create is answered, then at its
// creation. So a colleague's row created before ours stands before it (ours is rebuilt), one
// created after it stands after it (ours is left).
TEST_F(RowsFromServer, RowsOfOneInstantStandInTheOrderTheServerCreatedThem)
{
    struct Case {
        const char* name;
        int oursCreated; // minutes; 0: not yet sent
        int theirsCreated;
        QStringList expected;
    };
    const Case cases[] = {
        {"ours not yet sent", 0, 30, {"r0 [4,4]", "theirs [4,6]", "mine [6,6]"}},
        {"theirs created first", 20, 10, {"r0 [4,4]", "theirs [4,6]", "mine [6,6]"}},
        {"ours created first", 10, 20, {"r0 [4,4]", "mine [6,4]", "theirs [4,6]"}},
        {"created in one millisecond: the ids decide", 20, 20, {"r0 [4,4]", "mine [6,4]", "theirs [4,6]"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        run([](sql::Connection& c) { c.execute(QStringLiteral("DELETE FROM inventory_status_info")); });
        seedFirstRow();
        madeHere(status("mine", "b1", "[6,4]", "[5.0,5.0]", 0, at(2)));
        if (k.oursCreated)
            sent("mine", k.oursCreated);
        arrives(status("theirs", "b1", "[4,6]", "[5.0,5.0]", 0, at(2)), k.theirsCreated);
        QStringList stages;
        for (const QString& row : history())
            stages << row.section(QLatin1Char(' '), 0, 1);
        EXPECT_EQ(stages, k.expected);
    }
}

// A consumption made here keeps what it took from each piece and adds it to `used`, on top of
// what a colleague's earlier consumption left; a piece it emptied stays used up, at nothing
// rather than below.
TEST_F(RowsFromServer, AConsumptionMadeHereTakesItsShareFromWhatTheColleagueLeft)
{
    arrives(status("r0", "b1", "[15,15]", "[5.0,5.0]", 0, at(1)), 0);
    madeHere(status("mine", "b1", "[17,15]", "[0.0,3.5]", 6.5, at(3)));
    arrives(status("theirs", "b1", "[15,15]", "[4.0,4.25]", 1.75, at(2)), 5);
    EXPECT_EQ(history().last(), "mine [17,15] [0.0,2.75] 8.25 1");
}
