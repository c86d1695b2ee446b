/*
 * Replays a batch's status rows as a chain of changes, so that rows made on several devices add up
 * to one history. recordChange stores in a new row how it differs from its predecessor, and has to
 * run before that row is stored. fold later applies those changes, oldest first, each to the state
 * reached so far. refold writes back the states that came out differently and words a notice for
 * refused pieces and shortages; its notices need the table made by createBookkeeping.
 */
#include "status_row_fold.h"

#include "app/database/models/status_row_order.h"
#include "app/database/sync_state.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/inventory_records/piece_code.h"
#include "app/domain/inventory_records/status_row_change.h"
#include "app/domain/unit_of_measures.h"
#include "platform/sql/connection.h"

#include <stdexcept>

using Row = inventory_status_info;
using State = StatusRowChange::State;

namespace StatusRowFold {

namespace {

// Gives nothing when the stored JSON throws on reading or when stages and measures differ in
// number, so callers treat such a row as unreadable instead of failing.
std::optional<State> stateOf(const Row& row)
{
    try {
        State state{PieceArrays::statesMapFromJson(row.statesMap), PieceArrays::unitValueFromJson(row.unitValue),
                    row.used};
        if (state.stages.size() != state.measures.size())
            return std::nullopt;
        return state;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString batchNumberOf(sql::Connection& c, const QString& batchId)
{
    return c.queryValue(QStringLiteral("SELECT batch_no FROM inventory_info WHERE id = ?"), {batchId}).toString();
}

QString refusedNotice(const QString& batchNo, const QList<int>& pieces, const StatusRowChange& change)
{
    QStringList codes;
    // One target serves the whole notice: that of the last refused piece with a move in the
    // change. It stays none when no move matches.
    Stages target = Stages::none;
    for (int piece : pieces) {
        codes << pieceCode(batchNo, piece);
        for (const StatusRowChange::Move& move : change.moved)
            if (move.piece == piece)
                target = move.to;
    }
    const bool several = codes.size() > 1;
    const QString pieceList = (several ? QStringLiteral("Pieces ") : QStringLiteral("Piece "))
        + codes.join(QStringLiteral(", ")) + (several ? QStringLiteral(" were") : QStringLiteral(" was"));
    if (target == Stages::saleDispatch)
        return pieceList + QStringLiteral(" dispatched on two devices: only the first dispatch counts.");
    return pieceList
        + QStringLiteral(" not moved to %1: another device had moved %2 where %3 cannot move from.")
              .arg(StageName::displayName(target), several ? QStringLiteral("them") : QStringLiteral("it"),
                   several ? QStringLiteral("they") : QStringLiteral("it"));
}

QString shortageNotice(sql::Connection& c, const Row& row, double shortage)
{
    const QString material = batchNumberOf(c, row.inventoryId);
    // The batch of the parent status row, provided it is another batch than the row's own;
    // otherwise this is empty and the notice speaks of "A production".
    const QString production =
        c.queryValue(QStringLiteral("SELECT i.batch_no FROM inventory_status_info s JOIN inventory_info i ON "
                                    "i.id = s.inventory_id WHERE s.id = ? AND s.inventory_id <> ?"),
                     {row.parentStatusId, row.inventoryId})
            .toString();
    const QVariant category = c.queryValue(QStringLiteral("SELECT p.base_unit FROM inventory_info i JOIN product_info "
                                                          "p ON p.id = i.product_id WHERE i.id = ?"),
                                           {row.inventoryId});
    // The plain number in the default unit stands when the product has no unit category or the
    // conversion throws, as the assignment below then never happens.
    QString amount = QString::number(shortage);
    if (category.isValid() && !category.isNull()) {
        const UnitConverter units;
        try {
            amount = QString::number(PieceArrays::roundMeasure(
                                         units.convertFromDefaultUnit(category.toInt(), row.unit, shortage)))
                + QLatin1Char(' ') + units.getUnitName(category.toInt(), row.unit);
        } catch (const std::exception&) {
        }
    }
    const QString who = production.isEmpty() ? QStringLiteral("A production") : QStringLiteral("Production of batch ") + production;
    return QStringLiteral("%1 lacked %2 of material batch %3: another device had used it first, so only what was "
                          "left was taken.")
        .arg(who, amount.trimmed(), material);
}

// True just once per row id: a repeated insert is ignored and changes 0 rows, so later refolds do
// not tell the same thing again.
bool firstTold(sql::Connection& c, const QString& id)
{
    return c.execute(QStringLiteral("INSERT OR IGNORE INTO status_rows_told (id) VALUES (?)"), {id}) == 1;
}

} // namespace

void createBookkeeping(sql::Connection& c)
{
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS status_rows_told (id TEXT PRIMARY KEY) WITHOUT ROWID"));
}

void recordChange(sql::Connection& c, Row& row)
{
    const QVariant stored =
        c.queryValue(QStringLiteral("SELECT made_change FROM inventory_status_info WHERE id = ?"), {row.id});
    // A valid value means the row is already stored, even if its change is an empty text.
    if (stored.isValid()) {
        // A rewrite keeps what the row changed, also when the rewritten copy was made afresh.
        if (row.madeChange.isEmpty())
            row.madeChange = stored.toString();
        return;
    }
    // Rows are often made as copies of a stored one: what it carried is not this row's change.
    row.madeChange.clear();
    // The row it follows: a row made here stands after every stored row of its date.
    const std::optional<Row> before = c.selectSingleOrNull<Row>(
        QStringLiteral("\"inventory_id\" = ? AND ") + SyncState::live
            + QStringLiteral(" AND \"date\" <= ? ORDER BY ") + StatusRowOrder::newestFirst()
            + QStringLiteral(" LIMIT 1"),
        {row.inventoryId, sql::ValueTraits<QDateTime>::toSql(row.date)});
    // The first row of a batch has nothing to differ from; its change stays empty and fold takes
    // its stored state as it is.
    if (!before)
        return;
    const std::optional<State> from = stateOf(*before);
    // If either state is unreadable, no difference can be worked out and the row likewise keeps an
    // empty change.
    const std::optional<State> to = stateOf(row);
    if (!from || !to)
        return;
    if (const std::optional<StatusRowChange> change = StatusRowChange::between(*from, *to))
        row.madeChange = change->toJson();
}

// Gives one entry per row, at the same position as in the history, which must come oldest first;
// refold pairs the two lists by index.
QList<Folded> fold(const QList<Row>& history)
{
    QList<Folded> folded;
    folded.reserve(history.size());
    std::optional<State> before;
    for (const Row& row : history) {
        Folded& step = folded.emplace_back();
        step.state = stateOf(row);
        if (!step.state) {
            before.reset(); // a row that does not read: the next one stands for itself
            continue;
        }
        const std::optional<StatusRowChange> change = StatusRowChange::fromJson(row.madeChange);
        // Without a readable predecessor or a change of its own, the row keeps the stored state
        // set above and the chain goes on from there.
        if (before && change) {
            const StatusRowChange::Applied applied = change->applyTo(*before);
            step.readAsChange = true;
            // What really took effect, which can be less than the row's own change when pieces
            // were refused or material fell short.
            step.cameTo = StatusRowChange::between(*before, applied.state).value_or(StatusRowChange());
            step.refusedPieces = applied.refusedPieces;
            step.shortage = applied.shortage;
            step.state = applied.state;
        }
        // The next row builds on the state reached here, not on the one stored. Of three rows
        // where the second comes out differently, the third's change is applied to the second's
        // new state.
        before = step.state;
    }
    return folded;
}

Result refold(sql::Connection& c, const QString& batchId, Tell tell)
{
    Result result;
    // When no live row carries a change, nothing can be replayed, and the history need not be read
    // at all.
    if (!c.queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM inventory_status_info WHERE inventory_id = ? AND "
                                     "made_change <> '' AND ")
                          + SyncState::live + QLatin1Char(')'),
                      {batchId})
             .toBool())
        return result;
    const QList<Row> history = c.select<Row>(QStringLiteral("\"inventory_id\" = ? AND ") + SyncState::live
                                                 + QStringLiteral(" ORDER BY ") + StatusRowOrder::oldestFirst(),
                                             {batchId});
    const QList<Folded> folded = fold(history);
    QString batchNo;
    for (qsizetype at = 0; at < history.size(); ++at) {
        const Row& row = history.at(at);
        const Folded& step = folded.at(at);
        if (!step.readAsChange)
            continue;
        // firstTold stands last because asking it also marks the row as told: a refold that tells
        // nothing, or a row with nothing to tell, must not use up the notice.
        if (tell == Tell::newNotices && (!step.refusedPieces.isEmpty() || step.shortage > 0) && firstTold(c, row.id)) {
            if (batchNo.isEmpty())
                batchNo = batchNumberOf(c, batchId);
            if (!step.refusedPieces.isEmpty()) {
                // The refused pieces are looked up in the row's own change, as what it came to no
                // longer holds the moves that were refused.
                const std::optional<StatusRowChange> change = StatusRowChange::fromJson(row.madeChange);
                result.notices << refusedNotice(batchNo, step.refusedPieces, change.value_or(StatusRowChange()));
            }
            if (step.shortage > 0)
                result.notices << shortageNotice(c, row, step.shortage);
        }
        // Rows that already hold the folded state are neither written nor reported as changed.
        // Past this point the state is set, since readAsChange is set only for rows that could be
        // read.
        if (step.state == stateOf(row))
            continue;
        Row written = row;
        written.statesMap = PieceArrays::statesMapToJson(step.state->stages);
        written.unitValue = PieceArrays::unitValueToJson(step.state->measures);
        written.used = step.state->used;
        // The recorded change is left alone, so another refold starts from the same changes rather
        // than from its own results.
        c.execute(
            QStringLiteral("UPDATE inventory_status_info SET states_map = ?, unit_value = ?, used = ? WHERE id = ?"),
            {written.statesMap, written.unitValue, written.used, written.id});
        result.changed << written;
    }
    return result;
}

} // namespace StatusRowFold
