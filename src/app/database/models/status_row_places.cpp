#include "status_row_places.h"

#include "app/database/models/server_record.h"
#include "platform/sql/connection.h"
#include "platform/sql/json_list.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace StatusRowPlaces {

namespace {

// Rows made here and not yet sent are numbered from here on; every server place is below it
// (milliseconds since 1970 shifted by 16 bits stay below it until the year 2500).
constexpr qint64 madeHereFrom = qint64(1) << 60;
// The numbers of one millisecond: its rows stand there in the order of their whole ids.
constexpr int tieBits = 16;
constexpr qint64 perMillisecond = qint64(1) << tieBits;

// The first number of the millisecond of `created`; none (0) when it does not read as a date-time.
qint64 millisecondOf(const QString& created)
{
    const QDateTime stamp = ServerRecord::fromWireDate(created);
    if (!stamp.isValid() || stamp.toMSecsSinceEpoch() <= 0)
        return 0;
    return stamp.toMSecsSinceEpoch() << tieBits;
}

// Moves the rows of the millisecond from `from` on up, the highest first, so that no number is
// held twice on the way (the engine moves rows in the order it finds them). They move by up to
// `roomStep` numbers, so that the rows arriving next before them (a slice of the pull walked
// beside a later one) find free numbers and move nobody; with no room left above, the
// millisecond's rows are spread evenly over its numbers first.
constexpr qint64 roomStep = 64;

void shiftUp(sql::Connection& c, qint64 from, qint64 end, qint64 by)
{
    c.execute(QStringLiteral("UPDATE inventory_status_info SET rowid = -(rowid + ?3) WHERE rowid >= ?1 AND rowid < ?2"),
              {from, end, by});
    c.execute(QStringLiteral("UPDATE inventory_status_info SET rowid = -rowid WHERE rowid <= -(?1 + ?3) AND "
                             "rowid >= -(?2 + ?3)"),
              {from, end, by});
}

// Gives the rows of the millisecond starting at `first` evenly spaced numbers, in their order.
void spread(sql::Connection& c, qint64 first)
{
    const qint64 end = first + perMillisecond;
    const qint64 count =
        c.queryValue(QStringLiteral("SELECT count(*) FROM inventory_status_info WHERE rowid >= ? AND rowid < ?"),
                     {first, end})
            .toLongLong();
    if (count + 1 >= perMillisecond)
        throw std::runtime_error("More status rows than one millisecond of the server has places for");
    const qint64 spacing = perMillisecond / (count + 1);
    c.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS status_row_spread (old INTEGER PRIMARY KEY, new INTEGER)"));
    c.execute(QStringLiteral("DELETE FROM temp.status_row_spread"));
    c.execute(QStringLiteral("INSERT INTO temp.status_row_spread SELECT rowid, ?1 + ?2 * (row_number() OVER (ORDER BY "
                             "rowid) - 1) FROM inventory_status_info WHERE rowid >= ?1 AND rowid < ?3"),
              {first, spacing, end});
    c.execute(QStringLiteral("UPDATE inventory_status_info SET rowid = -rowid WHERE rowid >= ? AND rowid < ?"),
              {first, end});
    c.execute(QStringLiteral("UPDATE inventory_status_info SET rowid = (SELECT new FROM temp.status_row_spread WHERE "
                             "old = -inventory_status_info.rowid) WHERE rowid < 0"));
}

// Room at `from`, below the millisecond's highest row `highest`.
void makeRoomAt(sql::Connection& c, qint64 from, qint64 first, qint64 highest)
{
    const qint64 end = first + perMillisecond;
    shiftUp(c, from, end, std::min(roomStep, end - 1 - highest));
}

// The number the row `id` takes among the rows of the millisecond starting at `first` (the row
// itself not among them): after every row whose id sorts before it, before every other one.
// Rows arrive mostly in the order of their ids (a pull walks by `updated`, then id), so the common
// case is one look at the millisecond's last row; a row that sorts before stored ones and finds
// its number taken moves those up (makeRoomAt).
qint64 placeAmong(sql::Connection& c, qint64 first, const QString& id)
{
    const qint64 end = first + perMillisecond;
    // (Ids compare as the engine compares text, byte by byte, the same on every device.)
    static const QString last = QStringLiteral("SELECT rowid, id < ?3 FROM inventory_status_info WHERE rowid >= ?1 "
                                               "AND rowid < ?2 AND id <> ?3 ORDER BY rowid DESC LIMIT 1");
    const QList<sql::SqlRow> found = c.query(last, {first, end, id});
    if (found.isEmpty())
        return first;
    const qint64 highest = found.first().value(0).toLongLong();
    if (highest >= end - 1) {
        spread(c, first); // no room left above: every row of the millisecond moves once
        return placeAmong(c, first, id);
    }
    if (found.first().value(1).toBool())
        return highest + 1;
    static const QString before = QStringLiteral("SELECT max(rowid) FROM inventory_status_info WHERE rowid >= ? AND "
                                                 "rowid < ? AND id < ?");
    const QVariant previous = c.queryValue(before, {first, end, id});
    const qint64 at = previous.isNull() ? first : previous.toLongLong() + 1;
    static const QString taken = QStringLiteral("SELECT EXISTS (SELECT 1 FROM inventory_status_info WHERE rowid = ?)");
    if (!c.queryValue(taken, {at}).toBool())
        return at;
    makeRoomAt(c, at, first, highest);
    return at;
}

// Whether the stored row number `rowid` is a server place of the millisecond starting at `first`.
bool standsIn(qint64 rowid, qint64 first)
{
    return rowid >= first && rowid < first + perMillisecond;
}

} // namespace

void createBookkeeping(sql::Connection& c)
{
    const bool fresh =
        !c.queryValue(
              QStringLiteral("SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE name = 'status_rows_made_here')"))
             .toBool();
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS status_rows_made_here (id TEXT PRIMARY KEY) WITHOUT ROWID"));
    if (fresh) {
        // A file of an earlier version: its rows waiting for their create were made here.
        c.execute(QStringLiteral("INSERT OR IGNORE INTO status_rows_made_here (id) "
                                 "SELECT id FROM inventory_status_info WHERE action = 1"));
        c.execute(QStringLiteral("UPDATE inventory_status_info SET rowid = rowid + %1 WHERE action = 1 AND rowid < %1")
                      .arg(madeHereFrom));
    }
}

QStringList orderTiesByWholeId(sql::Connection& c)
{
    // Rows of one millisecond stood by the first three letters of their ids, then as they came.
    c.execute(QStringLiteral("CREATE TEMP TABLE status_row_ranks AS SELECT rowid AS old, "
                             "((rowid >> %1) << %1) + row_number() OVER (PARTITION BY rowid >> %1 ORDER BY id) - 1 "
                             "AS new, inventory_id AS batch FROM inventory_status_info WHERE rowid >= %2 AND rowid < %3")
                  .arg(tieBits)
                  .arg(perMillisecond)
                  .arg(madeHereFrom));
    c.execute(QStringLiteral("DELETE FROM temp.status_row_ranks WHERE old = new"));
    QStringList batches;
    for (const sql::SqlRow& row : c.query(QStringLiteral("SELECT DISTINCT batch FROM temp.status_row_ranks")))
        batches << row.value(0).toString();
    c.execute(QStringLiteral("UPDATE inventory_status_info SET rowid = -rowid WHERE rowid IN "
                             "(SELECT old FROM temp.status_row_ranks)"));
    c.execute(QStringLiteral("UPDATE inventory_status_info SET rowid = (SELECT new FROM temp.status_row_ranks WHERE "
                             "old = -inventory_status_info.rowid) WHERE rowid < 0"));
    c.execute(QStringLiteral("DROP TABLE temp.status_row_ranks"));
    return batches;
}

void madeHere(sql::Connection& c, const QString& id)
{
    // Only the first time: a rewrite of a row whose create was answered keeps its server place.
    if (c.execute(QStringLiteral("INSERT OR IGNORE INTO status_rows_made_here (id) VALUES (?)"), {id}) == 0)
        return;
    c.execute(QStringLiteral("UPDATE inventory_status_info SET rowid = (SELECT max(max(rowid) + 1, %1) FROM "
                             "inventory_status_info) WHERE id = ? AND rowid < %1")
                  .arg(madeHereFrom),
              {id});
}

void place(sql::Connection& c, const QString& id, const QString& created)
{
    const qint64 first = millisecondOf(created);
    if (first <= 0)
        return;
    const QVariant stored = c.queryValue(QStringLiteral("SELECT rowid FROM inventory_status_info WHERE id = ?"), {id});
    if (!stored.isValid() || standsIn(stored.toLongLong(), first))
        return;
    const qint64 at = placeAmong(c, first, id);
    c.execute(QStringLiteral("UPDATE inventory_status_info SET rowid = ? WHERE id = ?"), {at, id});
}

namespace {

struct StoredRow {
    int action = 0;
    qint64 rowid = 0;
};

// The stored rows among `ids`: whether each waits for upload, and where it stands.
QHash<QString, StoredRow> storedAmong(sql::Connection& c, const QStringList& ids)
{
    static const QString stored =
        QStringLiteral("SELECT s.id, s.action, s.rowid FROM json_each(?) AS j CROSS JOIN inventory_status_info AS s "
                       "ON s.id = j.value");
    QHash<QString, StoredRow> found;
    c.readEach(stored, {sql::jsonList(ids)}, [&](const sql::ResultRow& row) {
        found.insert(row.text(0), {int(row.integer(1)), row.integer(2)});
    });
    return found;
}

// Those of the milliseconds (each by its first number) where no row stands.
QSet<qint64> emptyAmong(sql::Connection& c, const QList<qint64>& firsts)
{
    static const QString taken =
        QStringLiteral("SELECT j.value FROM json_each(?1) AS j WHERE EXISTS (SELECT 1 FROM inventory_status_info "
                       "WHERE rowid >= j.value AND rowid < j.value + ?2)");
    QSet<qint64> empty(firsts.cbegin(), firsts.cend());
    c.readEach(taken, {sql::jsonList(firsts), perMillisecond},
               [&](const sql::ResultRow& row) { empty.remove(row.integer(0)); });
    return empty;
}

} // namespace

QList<bool> storeAllFromServer(sql::Connection& c, const QList<inventory_status_info>& rows, const Created& created)
{
    // What is stored of the page is read in two statements rather than two for each row. The
    // rows are written one after the other, and each write can only change what the next one
    // would have read about the milliseconds it touched: a millisecond empty before the page
    // is taken as empty only until a row of the page stands in it.
    QStringList ids;
    ids.reserve(rows.size());
    for (const inventory_status_info& row : rows)
        ids << row.id;
    QHash<QString, StoredRow> stored = storedAmong(c, ids);
    QList<qint64> firsts;
    firsts.reserve(rows.size());
    for (const inventory_status_info& row : rows)
        firsts << millisecondOf(created.value(row.id));
    QList<qint64> newFirsts;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (firsts.at(i) > 0 && !stored.contains(rows.at(i).id))
            newFirsts << firsts.at(i);
    QSet<qint64> empty = emptyAmong(c, newFirsts);

    QList<bool> written;
    written.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const inventory_status_info& row = rows.at(i);
        const qint64 first = firsts.at(i);
        const auto found = stored.constFind(row.id);
        if (found != stored.cend() && found->action > 0) {
            written << false;
            continue;
        }
        written << true;
        if (found != stored.cend() || first <= 0) {
            c.upsertWhole(row);
            if (found == stored.cend()) {
                // A new row without a place takes the next number, which may stand in any
                // millisecond. (Its number is not known here: a later copy of it looks again.)
                empty.clear();
                stored.insert(row.id, {0, -1});
            } else if (!standsIn(found->rowid, first)) {
                // One of this device's rows that waited here until now.
                place(c, row.id, created.value(row.id));
                empty.remove(first);
                stored[row.id].rowid = -1;
            }
            continue;
        }
        // A new row is written at its place at once, so that it is written once.
        const qint64 at = empty.remove(first) ? first : placeAmong(c, first, row.id);
        c.upsertWholeAt(row, at);
        stored.insert(row.id, {0, at});
    }
    return written;
}

bool storeFromServer(sql::Connection& c, const inventory_status_info& row, const QString& created)
{
    return storeAllFromServer(c, {row}, {{row.id, created}}).first();
}

} // namespace StatusRowPlaces
