#include "status_row_places.h"

#include "app/database/models/server_record.h"
#include "platform/sql/connection.h"

namespace StatusRowPlaces {

namespace {

// Rows made here and not yet sent are numbered from here on; every server place is below it
// (milliseconds since 1970 shifted by 16 bits stay below it until the year 2500).
constexpr qint64 madeHereFrom = qint64(1) << 60;
constexpr int tieBits = 16;
static_assert(36 * 36 * 36 < (1 << tieBits));

} // namespace

void createBookkeeping(sql::Connection& c)
{
    const bool fresh =
        !c.queryValue(
              QStringLiteral("SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE name = 'status_rows_made_here')"))
             .toBool();
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS status_rows_made_here (id TEXT PRIMARY KEY) WITHOUT ROWID"));
    // Per connection, gone at close: where the last row that wanted a taken place went.
    c.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS status_row_spills (wanted INTEGER PRIMARY KEY, "
                             "last INTEGER NOT NULL)"));
    if (fresh) {
        // A file of an earlier version: its rows waiting for their create were made here.
        c.execute(QStringLiteral("INSERT OR IGNORE INTO status_rows_made_here (id) "
                                 "SELECT id FROM inventory_status_info WHERE action = 1"));
        c.execute(QStringLiteral("UPDATE inventory_status_info SET rowid = rowid + %1 WHERE action = 1 AND rowid < %1")
                      .arg(madeHereFrom));
    }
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

qint64 placeOf(const QString& created, const QString& id)
{
    const QDateTime stamp = ServerRecord::fromWireDate(created);
    if (!stamp.isValid() || stamp.toMSecsSinceEpoch() <= 0)
        return 0;
    // Within one millisecond, the first three letters of the id decide, in the order of ids made
    // of digits and small letters (36 * 36 * 36 numbers fit the bits kept for it).
    qint64 tie = 0;
    for (qsizetype i = 0; i < 3; ++i) {
        const char16_t letter = i < id.size() ? id.at(i).unicode() : u'0';
        const int digit = letter >= u'0' && letter <= u'9' ? letter - u'0'
            : letter >= u'a' && letter <= u'z'             ? 10 + (letter - u'a')
                                                           : letter % 36;
        tie = tie * 36 + digit;
    }
    return (stamp.toMSecsSinceEpoch() << tieBits) | tie;
}

namespace {

// The first row number from `wanted` on that no row other than `id` holds: rows of one
// millisecond whose ids begin alike take the numbers after it, in the order they land. The walk
// over the taken numbers starts where the last row that wanted this place went (rows that landed
// before this one stand up to there), so a bulk of such rows costs one look each, not a walk over
// every row of the bulk before it; a row that stands among them already keeps its number.
qint64 firstFreeFrom(sql::Connection& c, qint64 wanted, const QString& id)
{
    static const QString takenByOther =
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM inventory_status_info WHERE rowid = ? AND id <> ?)");
    if (!c.queryValue(takenByOther, {wanted, id}).toBool())
        return wanted;
    qint64 from = wanted;
    static const QString spilled = QStringLiteral("SELECT last FROM temp.status_row_spills WHERE wanted = ?");
    const QVariant last = c.queryValue(spilled, {wanted});
    if (last.isValid() && last.toLongLong() > wanted) {
        const QVariant own = c.queryValue(QStringLiteral("SELECT rowid FROM inventory_status_info WHERE id = ?"), {id});
        if (own.isValid() && own.toLongLong() > wanted && own.toLongLong() <= last.toLongLong())
            return own.toLongLong();
        if (c.queryValue(takenByOther, {last, id}).toBool())
            from = last.toLongLong();
    }
    // `from` is taken: the number after the first taken one from there whose next is not.
    static const QString firstFree =
        QStringLiteral("SELECT r.rowid + 1 FROM inventory_status_info AS r WHERE r.rowid >= ?1 AND NOT EXISTS"
                       " (SELECT 1 FROM inventory_status_info AS n WHERE n.rowid = r.rowid + 1 AND n.id <> ?2)"
                       " ORDER BY r.rowid LIMIT 1");
    const qint64 at = c.queryValue(firstFree, {from, id}).toLongLong();
    c.execute(QStringLiteral("INSERT INTO temp.status_row_spills (wanted, last) VALUES (?1, ?2) "
                             "ON CONFLICT (wanted) DO UPDATE SET last = excluded.last"),
              {wanted, at});
    return at;
}

} // namespace

void place(sql::Connection& c, const QString& id, const QString& created)
{
    const qint64 wanted = placeOf(created, id);
    if (wanted <= 0)
        return;
    const qint64 at = firstFreeFrom(c, wanted, id);
    c.execute(QStringLiteral("UPDATE inventory_status_info SET rowid = ? WHERE id = ? AND rowid <> ?"), {at, id, at});
}

bool storeFromServer(sql::Connection& c, const inventory_status_info& row, const QString& created)
{
    // One look at the stored row: whether it waits for upload, and where it stands.
    static const QString stored = QStringLiteral("SELECT action, rowid FROM inventory_status_info WHERE id = ?");
    const QList<sql::SqlRow> found = c.query(stored, {row.id});
    if (!found.isEmpty() && found.first().value(0).toInt() > 0)
        return false;
    const qint64 wanted = placeOf(created, row.id);
    if (!found.isEmpty() || wanted <= 0) {
        c.upsertWhole(row);
        if (!found.isEmpty() && found.first().value(1).toLongLong() != wanted)
            place(c, row.id, created); // one of this device's rows that waited here until now
        return true;
    }
    // A new row is written at its place at once, so that it is written once.
    c.upsertWholeAt(row, firstFreeFrom(c, wanted, row.id));
    return true;
}

} // namespace StatusRowPlaces
