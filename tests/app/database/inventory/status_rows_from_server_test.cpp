#include "app/database/models/inventory_status_db.h"
#include "app/database/models/status_row_order.h"
#include "app/database/models/status_rows_from_server.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/inventory_records/status_row_change.h"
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
    StatusRowsFromServer::Stored arrives(Row row, int minutes)
    {
        row.action = 0;
        return run([&](sql::Connection& c) {
            return StatusRowsFromServer::store(c, {row}, {{row.id, createdAt(minutes)}});
        });
    }
    // A colleague's row, made on the colleague's device from the state `knew` (stages, measures
    // and `used` as that device held them): it carries what it changed against it.
    static Row colleagues(Row row, const QString& knewStages, const QString& knewMeasures, double knewUsed = 0)
    {
        const StatusRowChange::State knew{PieceArrays::statesMapFromJson(knewStages),
                                          PieceArrays::unitValueFromJson(knewMeasures), knewUsed};
        const StatusRowChange::State made{PieceArrays::statesMapFromJson(row.statesMap),
                                          PieceArrays::unitValueFromJson(row.unitValue), row.used};
        row.madeChange = StatusRowChange::between(knew, made)->toJson();
        return row;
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
        run([](sql::Connection& c) {
            c.upsert(inventory_info{QStringLiteral("b1"), QStringLiteral("T-1"), 0, QStringLiteral("product"),
                                    QStringLiteral("d1")});
        });
        Row first = status("r0", "b1", "[4,4]", "[5.0,5.0]", 0, at(1), {}, ActionTypes::none);
        arrives(first, 0);
    }
};

} // namespace

// A colleague's row is read as what it changed, on top of the row before it in the shared order,
// wherever it stands: before rows made here (they are folded on it and wait for upload as they
// did, nothing to send again) or after them, made from a state that did not know them (it hides
// none of their moves). A row of an earlier version, which carries no change, stands for itself.
TEST_F(RowsFromServer, AColleaguesRowIsItsChangeOnTopOfTheRowBeforeIt)
{
    seedFirstRow();
    madeHere(status("mine1", "b1", "[6,4]", "[5.0,5.0]", 0, at(2)));
    madeHere(status("mine2", "b1", "[6,4]", "[5.0,5.0]", 0, at(3))); // a later row of ours, changing nothing itself
    sent("mine1", 10);

    // Dated before both of ours: the colleague's move of piece 2, made from [4,4].
    const StatusRowsFromServer::Stored stored =
        arrives(colleagues(status("theirs", "b1", "[4,7]", "[5.0,5.0]", 0, at(2, 9)), "[4,4]", "[5.0,5.0]"), 5);
    EXPECT_EQ(history(),
              (QStringList{"r0 [4,4] [5.0,5.0] 0 0", "theirs [4,7] [5.0,5.0] 0 0", "mine1 [6,7] [5.0,5.0] 0 0",
                           "mine2 [6,7] [5.0,5.0] 0 1"}));
    EXPECT_EQ(stored.rows.size(), 3) << "the row stored and the two folded, for the listeners";
    EXPECT_TRUE(stored.notices.isEmpty());

    // Dated after ours and made from [4,4] too: its move of piece 2 to store 3 lands on [6,7].
    arrives(colleagues(status("later", "b1", "[4,8]", "[5.0,5.0]", 0, at(4)), "[4,4]", "[5.0,5.0]"), 20);
    EXPECT_EQ(history().at(4), "later [6,8] [5.0,5.0] 0 0");

    // A row of an earlier version holds the whole batch.
    arrives(status("old", "b1", "[4,4]", "[5.0,5.0]", 0, at(5)), 30);
    EXPECT_EQ(history().at(5), "old [4,4] [5.0,5.0] 0 0");
}

// Of rows of one date, the one the server created first (then the smaller id) stands
// first on every device; a row made here stands after every server row until its create is
// answered, then at its creation. Whichever stands first, both moves hold.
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
        {"ours created first", 10, 20, {"r0 [4,4]", "mine [6,4]", "theirs [6,6]"}},
        {"created in one millisecond: the ids decide", 20, 20, {"r0 [4,4]", "mine [6,4]", "theirs [6,6]"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        run([](sql::Connection& c) { c.execute(QStringLiteral("DELETE FROM inventory_status_info")); });
        seedFirstRow();
        madeHere(status("mine", "b1", "[6,4]", "[5.0,5.0]", 0, at(2)));
        if (k.oursCreated)
            sent("mine", k.oursCreated);
        arrives(colleagues(status("theirs", "b1", "[4,6]", "[5.0,5.0]", 0, at(2)), "[4,4]", "[5.0,5.0]"),
                k.theirsCreated);
        QStringList stages;
        for (const QString& row : history())
            stages << row.section(QLatin1Char(' '), 0, 1);
        EXPECT_EQ(stages, k.expected);
    }
}

// Two devices each give back one of the 3 kg consumptions of a material batch in the same
// second, the colleague's knowing only the first: each returns 3 kg on top of the row before it,
// the batch holds its 10 kg again, and no later fold (the create of ours answered) moves them.
TEST_F(RowsFromServer, TwoGiveBacksOfOneSecondKeepTheirOrderThroughEveryFold)
{
    run([](sql::Connection& c) {
        c.upsert(inventory_info{QStringLiteral("b1"), QStringLiteral("M-1"), 0, QStringLiteral("product"),
                                QStringLiteral("d1")});
    });
    arrives(status("r0", "b1", "[15]", "[10.0]", 0, at(1)), 0);
    arrives(colleagues(status("took1", "b1", "[15]", "[7.0]", 3, at(2)), "[15]", "[10.0]"), 1);
    arrives(colleagues(status("took2", "b1", "[15]", "[4.0]", 6, at(3)), "[15]", "[7.0]", 3), 2);
    madeHere(status("mine", "b1", "[15]", "[7.0]", 3, at(4)));
    arrives(colleagues(status("theirs", "b1", "[15]", "[10.0]", 0, at(4)), "[15]", "[7.0]", 3), 3);
    const QStringList bothBack{"theirs [15] [7.0] 3 0", "mine [15] [10.0] 0 1"};
    EXPECT_EQ(history().mid(3), bothBack);
    sent("mine", 4);
    EXPECT_EQ(history().mid(3), QStringList({"theirs [15] [7.0] 3 0", "mine [15] [10.0] 0 0"}));
}

// Two consumptions of one material batch made apart from each other both count, at most what
// was there: the later one takes what the earlier left, `used` grows by what was taken, and
// the user is told which production lacked material and how much.
TEST_F(RowsFromServer, TwoConsumptionsTakeWhatWasThereAndTheShortfallIsTold)
{
    run([](sql::Connection& c) {
        c.upsert(inventory_info{QStringLiteral("b1"), QStringLiteral("M-1"), 0, QStringLiteral("product"),
                                QStringLiteral("d1")});
        c.upsert(inventory_info{QStringLiteral("p1"), QStringLiteral("T-9"), 0, QStringLiteral("product"),
                                QStringLiteral("d2")});
    });
    arrives(status("r0", "b1", "[15,15]", "[5.0,5.0]", 0, at(1)), 0);
    arrives(status("made", "p1", "[3]", "[1.0]", 0, at(3)), 1); // the production that consumed
    madeHere(status("mine", "b1", "[17,15]", "[0.0,3.5]", 6.5, at(3), "made"));
    const StatusRowsFromServer::Stored stored = arrives(
        colleagues(status("theirs", "b1", "[15,15]", "[4.0,4.25]", 1.75, at(2)), "[15,15]", "[5.0,5.0]"), 5);
    EXPECT_EQ(history().last(), "mine [17,15] [0.0,2.75] 7.25 1") << "5.5 of the 6.5 asked were there";
    ASSERT_EQ(stored.notices.size(), 1);
    EXPECT_EQ(stored.notices.first().toStdString(),
              "Production of batch T-9 lacked 1 of material batch M-1: another device had used it first, so only "
              "what was left was taken.");
    EXPECT_TRUE(arrives(colleagues(status("theirs", "b1", "[15,15]", "[4.0,4.25]", 1.75, at(2)), "[15,15]", "[5.0,5.0]"), 5)
                    .notices.isEmpty())
        << "told once";
}

// A move the piece's stage no longer allows is not applied, and the piece is named: a piece
// dispatched here does not come back with a colleague's later move made before the dispatch,
// and a piece dispatched on two devices counts once.
TEST_F(RowsFromServer, AMoveTheStageNoLongerAllowsIsRefusedAndThePieceNamed)
{
    struct Case {
        const char* name;
        const char* theirStages; // made from [6,6], dated after the dispatch here
        const char* expected;
        const char* notice;
    };
    const Case cases[] = {
        {"back into a store", "[4,6]", "theirs [10,6] [5.0,5.0] 0 0",
         "Piece T-1-1 was not moved to Finish Good: another device had moved it where it cannot move from."},
        {"dispatched again", "[10,6]", "theirs [10,6] [5.0,5.0] 0 0",
         "Piece T-1-1 was dispatched on two devices: only the first dispatch counts."},
        {"another piece: allowed", "[6,7]", "theirs [10,7] [5.0,5.0] 0 0", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        run([](sql::Connection& c) {
            c.execute(QStringLiteral("DELETE FROM inventory_status_info"));
            c.execute(QStringLiteral("DELETE FROM status_rows_told"));
        });
        seedFirstRow();
        arrives(status("r1", "b1", "[6,6]", "[5.0,5.0]", 0, at(2)), 1);
        madeHere(status("dispatch", "b1", "[10,6]", "[5.0,5.0]", 0, at(3)));
        sent("dispatch", 10);
        const StatusRowsFromServer::Stored stored =
            arrives(colleagues(status("theirs", "b1", k.theirStages, "[5.0,5.0]", 0, at(4)), "[6,6]", "[5.0,5.0]"),
                    20);
        EXPECT_EQ(history().last(), k.expected);
        if (k.notice)
            EXPECT_EQ(stored.notices, QStringList{QString::fromUtf8(k.notice)});
        else
            EXPECT_TRUE(stored.notices.isEmpty());
    }
}
