#include "status_rows_from_server.h"

#include "app/database/models/status_row_order.h"
#include "app/database/sync_state.h"
#include "app/domain/inventory_records/piece_arrays.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <stdexcept>

using Row = inventory_status_info;

namespace StatusRowsFromServer {

namespace {

// What a row made here changed against the row before it when it was written.
struct OwnChange {
    QList<bool> moved; // per piece: its stage is the row's own
    QList<double> taken; // per piece: the row's measure minus the one before
    double usedAdded = 0.0;
};

QList<Row> liveHistory(sql::Connection& c, const QString& batchId)
{
    return c.select<Row>(QStringLiteral("\"inventory_id\" = ? AND ") + SyncState::live + QStringLiteral(" ORDER BY ")
                             + StatusRowOrder::oldestFirst(),
                         {batchId});
}

QSet<QString> madeHere(sql::Connection& c, const QString& batchId)
{
    QSet<QString> ids;
    c.readEach(QStringLiteral("SELECT m.id FROM status_rows_made_here m JOIN inventory_status_info s ON s.id = m.id "
                              "WHERE s.inventory_id = ?"),
               {batchId}, [&](const sql::ResultRow& row) { ids.insert(row.text(0)); });
    return ids;
}

std::optional<OwnChange> changeOf(const Row& row, const Row& before)
{
    try {
        const QList<Stages> stages = PieceArrays::statesMapFromJson(row.statesMap);
        const QList<Stages> beforeStages = PieceArrays::statesMapFromJson(before.statesMap);
        const QList<double> measures = PieceArrays::unitValueFromJson(row.unitValue);
        const QList<double> beforeMeasures = PieceArrays::unitValueFromJson(before.unitValue);
        if (stages.size() != beforeStages.size() || measures.size() != beforeMeasures.size()
            || measures.size() != stages.size())
            return std::nullopt;
        OwnChange change;
        for (qsizetype p = 0; p < stages.size(); ++p) {
            change.moved << (stages.at(p) != beforeStages.at(p));
            change.taken << (measures.at(p) == beforeMeasures.at(p) ? 0.0 : measures.at(p) - beforeMeasures.at(p));
        }
        change.usedAdded = row.used == before.used ? 0.0 : row.used - before.used;
        return change;
    } catch (const std::exception&) {
        return std::nullopt; // a row that does not read is left as it is
    }
}

// `row` with its own change on top of `before`; none when the arrays do not fit each other.
std::optional<Row> rebuiltOn(const Row& row, const OwnChange& change, const Row& before)
{
    try {
        QList<Stages> stages = PieceArrays::statesMapFromJson(before.statesMap);
        QList<double> measures = PieceArrays::unitValueFromJson(before.unitValue);
        const QList<Stages> own = PieceArrays::statesMapFromJson(row.statesMap);
        if (stages.size() != change.moved.size() || measures.size() != change.moved.size()
            || own.size() != change.moved.size())
            return std::nullopt;
        for (qsizetype p = 0; p < stages.size(); ++p) {
            if (change.moved.at(p))
                stages[p] = own.at(p);
            // Two consumptions of one piece may together ask for more than it held: it is empty.
            if (change.taken.at(p) != 0.0)
                measures[p] = std::max(0.0, PieceArrays::roundMeasure(measures.at(p) + change.taken.at(p)));
        }
        Row rebuilt = row;
        rebuilt.statesMap = PieceArrays::statesMapToJson(stages);
        rebuilt.unitValue = PieceArrays::unitValueToJson(measures);
        rebuilt.used = change.usedAdded == 0.0 ? before.used : before.used + change.usedAdded;
        return rebuilt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Same pieces and values, whatever the arrays' spelling ("[1, 2]" from the server, "[1.0,2.0]" here).
bool sameContent(const Row& a, const Row& b)
{
    try {
        return a.used == b.used
            && PieceArrays::statesMapFromJson(a.statesMap) == PieceArrays::statesMapFromJson(b.statesMap)
            && PieceArrays::unitValueFromJson(a.unitValue) == PieceArrays::unitValueFromJson(b.unitValue);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

QList<Row> store(sql::Connection& c, const QList<Row>& rows, const StatusRowPlaces::Created& created)
{
    // Before the write: what each row made here changed against the row before it then. A device
    // that made none (a fresh one pulling everything) reads nothing more.
    QHash<QString, QHash<QString, OwnChange>> changes; // batch -> own row id -> its change
    if (!rows.isEmpty()
        && c.queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM status_rows_made_here)")).toBool()) {
        QSet<QString> batches;
        for (const Row& row : rows)
            batches.insert(row.inventoryId);
        for (const QString& batchId : std::as_const(batches)) {
            const QSet<QString> own = madeHere(c, batchId);
            if (own.isEmpty())
                continue;
            const QList<Row> history = liveHistory(c, batchId);
            for (qsizetype i = 1; i < history.size(); ++i)
                if (own.contains(history.at(i).id))
                    if (const std::optional<OwnChange> change = changeOf(history.at(i), history.at(i - 1)))
                        changes[batchId].insert(history.at(i).id, *change);
        }
    }

    // As every table's pull writes its rows (TableAccess::storeFromServer), each at its place.
    QList<Row> written;
    written.reserve(rows.size());
    for (const Row& row : rows)
        if (StatusRowPlaces::storeFromServer(c, row, created.value(row.id)))
            written << row;

    for (auto batch = changes.cbegin(); batch != changes.cend(); ++batch) {
        QList<Row> history = liveHistory(c, batch.key());
        for (qsizetype i = 1; i < history.size(); ++i) {
            const auto change = batch->constFind(history.at(i).id);
            if (change == batch->cend())
                continue;
            std::optional<Row> rebuilt = rebuiltOn(history.at(i), *change, history.at(i - 1));
            if (!rebuilt || sameContent(*rebuilt, history.at(i)))
                continue;
            rebuilt->action = enumIndex(SyncState::forSave(enumFromIndex<ActionTypes>(history.at(i).action)));
            c.upsert(*rebuilt); // in place: the row keeps its storage number
            history[i] = *rebuilt; // the next row of ours builds on it
            written << *rebuilt;
        }
    }
    return written;
}

void markCreated(sql::Connection& c, const Row& sent, const QString& created)
{
    SyncState::setAction<Row>(c, sent.id, ActionTypes::none, sent);
    StatusRowPlaces::place(c, sent.id, created);
}

} // namespace StatusRowsFromServer
