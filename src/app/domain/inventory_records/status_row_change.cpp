/*
 * Records what one edit did to a status row, as pieces moved, measures added or taken and the
 * change in use, and replays it on a row that may have changed since. The record is computed from
 * two states, stored as JSON and read back before it is applied. Applying handles the moves first,
 * because a piece whose move is refused must also keep its measure. A separate check tells whether
 * one record exactly reverses a consumption.
 */
#include "status_row_change.h"

#include "app/domain/inventory_records/piece_arrays.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// Measures are stored in hundredths; less than half of one apart is the same measure.
constexpr double tolerance = 0.005;

bool documentStage(Stages stage)
{
    return stage == Stages::saleDispatch || stage == Stages::saleReturn;
}

bool validPiece(int piece, qsizetype pieces)
{
    return piece >= 1 && piece <= pieces;
}

} // namespace

std::optional<StatusRowChange> StatusRowChange::between(const State& before, const State& after)
{
    // Pieces are matched by position, so a changed number of pieces, or a row whose two arrays
    // differ in length, cannot be expressed and gives none.
    if (before.stages.size() != after.stages.size() || before.measures.size() != after.measures.size()
        || before.stages.size() != before.measures.size())
        return std::nullopt;
    StatusRowChange change;
    for (qsizetype p = 0; p < after.stages.size(); ++p) {
        if (after.stages.at(p) != before.stages.at(p))
            change.moved.append({int(p + 1), before.stages.at(p), after.stages.at(p)});
        // The difference is stored, not the new measure, so that it can be applied on top of
        // another device's change. Rounding removes the noise of the subtraction.
        if (after.measures.at(p) != before.measures.at(p))
            change.measures.append({int(p + 1), PieceArrays::roundMeasure(after.measures.at(p) - before.measures.at(p))});
    }
    change.usedAdded = after.used == before.used ? 0.0 : after.used - before.used;
    return change;
}

QString StatusRowChange::toJson() const
{
    QJsonArray movedJson;
    for (const Move& move : moved)
        movedJson.append(QJsonArray{move.piece, enumIndex(move.from), enumIndex(move.to)});
    QJsonArray measuresJson;
    for (const Measure& measure : measures)
        measuresJson.append(QJsonArray{measure.piece, measure.delta});
    const QJsonObject object{{QStringLiteral("moved"), movedJson},
                             {QStringLiteral("measures"), measuresJson},
                             {QStringLiteral("used"), usedAdded}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<StatusRowChange> StatusRowChange::fromJson(const QString& json)
{
    if (json.isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto stage = [](const QJsonValue& value) -> std::optional<Stages> {
        // Anything but a whole number becomes -1 and fails the range check.
        const int index = value.toInt(-1);
        if (index < 0 || index > enumIndex(Stages::saleReturn))
            return std::nullopt;
        return enumFromIndex<Stages>(index);
    };
    StatusRowChange change;
    for (const QJsonValue& element : object.value(QStringLiteral("moved")).toArray()) {
        const QJsonArray move = element.toArray();
        const std::optional<Stages> from = stage(move.at(1));
        const std::optional<Stages> to = stage(move.at(2));
        // at() on an array that is too short gives an undefined value, so the stages may be read
        // before the size is checked.
        if (move.size() != 3 || !from || !to)
            return std::nullopt;
        // The piece number is taken unchecked, 0 if it is no number; applyTo skips the ones
        // outside the row.
        change.moved.append({move.at(0).toInt(), *from, *to});
    }
    for (const QJsonValue& element : object.value(QStringLiteral("measures")).toArray()) {
        const QJsonArray measure = element.toArray();
        if (measure.size() != 2 || !measure.at(1).isDouble())
            return std::nullopt;
        change.measures.append({measure.at(0).toInt(), measure.at(1).toDouble()});
    }
    // A missing "used" reads as 0, just as missing lists read as empty.
    change.usedAdded = object.value(QStringLiteral("used")).toDouble();
    return change;
}

StatusRowChange::Applied StatusRowChange::applyTo(const State& now) const
{
    Applied applied{now, {}, 0.0};
    State& state = applied.state;
    const InventoryStages rules;
    // Pieces outside the row are passed over without being listed as refused. A piece still in the
    // stage the move started from moves without asking the stage rules; they decide only when it
    // has gone elsewhere meanwhile.
    for (const Move& move : moved) {
        if (!validPiece(move.piece, state.stages.size()))
            continue;
        Stages& stage = state.stages[move.piece - 1];
        if (stage == move.from)
            stage = move.to;
        else if (stage == move.to) {
            // Where the maker sent it already: harmless, except a piece that left with one
            // document and is sent again with another.
            if (documentStage(move.to))
                applied.refusedPieces.append(move.piece);
        } else if (rules.canMoveToStage(stage, move.to, StageName::typeOf(move.to)))
            stage = move.to;
        else
            applied.refusedPieces.append(move.piece);
    }
    double asked = 0.0;
    double taken = 0.0;
    for (const Measure& measure : measures) {
        if (!validPiece(measure.piece, state.measures.size()) || applied.refusedPieces.contains(measure.piece))
            continue;
        double& held = state.measures[measure.piece - 1];
        const double wanted = PieceArrays::roundMeasure(held + measure.delta);
        // A piece cannot go below zero. With 3 held and a delta of -5, `wanted` is -2 and `left`
        // is 0, so 5 is asked and 3 taken, a shortage of 2.
        const double left = wanted < tolerance ? 0.0 : wanted;
        if (measure.delta < 0) {
            asked -= measure.delta;
            taken += held - left;
            // Stock that this consumption empties becomes used even if the record holds no such
            // move, as when another device took part of it first.
            if (left == 0.0 && state.stages.at(measure.piece - 1) == Stages::purchaseStock)
                state.stages[measure.piece - 1] = Stages::purchaseUsed;
        }
        held = left;
    }
    // Refused pieces were skipped above and are missing from `asked`. Their amount is summed
    // separately so that it lowers the use without counting as a shortage.
    const double refusedAsk = [&] {
        double sum = 0.0;
        for (const Measure& measure : measures)
            if (measure.delta < 0 && applied.refusedPieces.contains(measure.piece))
                sum -= measure.delta;
        return sum;
    }();
    applied.shortage = asked - taken > tolerance ? PieceArrays::roundMeasure(asked - taken) : 0.0;
    // What was asked and not taken, short or refused, was not used.
    const double notTaken = (asked - taken) + refusedAsk;
    // In the example above, a use of 5 with 2 not taken adds 3. A negative use, as in a give-back,
    // is added in full.
    if (usedAdded != 0.0)
        state.used = usedAdded > 0 && notTaken > tolerance ? state.used + std::max(0.0, usedAdded - notTaken)
                                                           : state.used + usedAdded;
    return applied;
}

bool StatusRowChange::givesBack(const StatusRowChange& consumption) const
{
    // The list sizes must match, so that a give-back with further measures does not pass when each
    // consumed piece finds its counterpart.
    if (consumption.measures.isEmpty() || measures.size() != consumption.measures.size()
        || std::abs(usedAdded + consumption.usedAdded) > tolerance)
        return false;
    const auto givenTo = [&](int piece) {
        return std::find_if(measures.cbegin(), measures.cend(), [piece](const Measure& m) { return m.piece == piece; });
    };
    // If -1.5 was taken from piece 2, the give-back must hold +1.5 for piece 2, within the
    // tolerance.
    for (const Measure& took : consumption.measures) {
        const auto given = givenTo(took.piece);
        if (took.delta >= 0 || given == measures.cend() || std::abs(given->delta + took.delta) > tolerance)
            return false;
    }
    // A consumption empties a piece at most; its give-back refills it.
    for (const Move& move : consumption.moved)
        if (move.from != Stages::purchaseStock || move.to != Stages::purchaseUsed)
            return false;
    // Moves back to stock are allowed only for pieces that get a measure back. None is required,
    // even where the consumption emptied a piece.
    for (const Move& move : moved)
        if (move.from != Stages::purchaseUsed || move.to != Stages::purchaseStock || givenTo(move.piece) == measures.cend())
            return false;
    return true;
}
