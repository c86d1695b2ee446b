// Stage moves of pieces, also dated in the past.
#include "document_manager.h"

#include "app/database/inventory_app_database.h"
#include "app/database/sync_state.h"
#include "app/utils/document_messages.h"
#include "app/utils/inventory_records/refusal.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/utils/status_history.h"
#include "app/utils/utils.h"

using Row = inventory_status_info;

namespace {

bool canMove(Stages from, Stages to)
{
    // The type of the target stage is derived here, so callers pass just the two stages and every
    // check in this file follows the same rule.
    return InventoryStages().canMoveToStage(from, to, StageName::typeOf(to));
}

// A piece that leaves staging for a bill-of-material stage is produced there and consumes.
bool producesPiece(const StockActionRowData& row)
{
    // Both ends matter: a piece that passes from one bill-of-material stage to another has
    // consumed its material already and must not do so again.
    return row.currentStage == Stages::saleStaging && InventoryStages::bomStages.contains(row.targetStage);
}

// The moves by batch, in row order; rows that stay where they are are left out.
QList<InventoryItemForStage> groupByBatch(const QList<StockActionRowData>& rows)
{
    QList<InventoryItemForStage> groups;
    for (const StockActionRowData& row : rows) {
        if (row.targetStage == row.currentStage)
            continue;
        // A search through the list keeps the batches in the order of their first row, which sets
        // the order of the prepared rows.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const InventoryItemForStage& g) {
            return g.firstRow.inventory.id == row.inventory.id;
        });
        // Growing the list can invalidate iterators, so the one returned by the insertion is used
        // from here on.
        if (group == groups.end())
            group = groups.insert(groups.end(), InventoryItemForStage{row, {}});
        group->batchSeqs.append({row.pieceNo, row.targetStage});
        // The flag belongs to the whole batch: one producing piece sets it, even when the first
        // row itself is a plain move.
        if (producesPiece(row))
            group->firstRow.needsConsumption = true;
    }
    return groups;
}

// The moved pieces' stages in a status row; none when a piece number lies outside the batch.
std::optional<QList<Stages>> stagesOf(const Row& row, const QList<BatchSeqWithStage>& moves)
{
    QList<Stages> stages = PieceArrays::statesMapFromJson(row.statesMap);
    // Piece numbers start at 1 and list positions at 0. In a batch of 3 the numbers 1 to 3 pass,
    // while 0 or 4 gives none, so callers may index with the number less one.
    for (const BatchSeqWithStage& move : moves) {
        if (move.batchSeq < 1 || move.batchSeq > stages.size())
            return std::nullopt;
    }
    return stages;
}

// For each batch the later rows are verified and rewritten, then the move's own row is built on
// the state at the date, and last the material is consumed. A refusal at any point drops what was
// prepared for the earlier batches too.
StockUpdateResponse prepareMoves(sql::Connection& c, const QList<InventoryItemForStage>& groups,
                                 const QList<StockActionRowData>& rows, const QString& note, const QDateTime& date)
{
    StatusHistory history(c);
    StockUpdateResponse response{true, DocumentMessages::stockUpdatePrepared, {}, QMap<QString, QList<int>>()};
    for (const InventoryItemForStage& group : groups) {
        const QString batchId = group.firstRow.inventory.id;
        const QList<Row> later = history.after(batchId, date);
        // This must pass before the rows are rewritten, because updateInventoryStatusList sets the
        // targets without asking whether a move is allowed.
        if (!DocumentManager::verifyBatchSeqInventoryStatusList(later, group.batchSeqs))
            return refusal<StockUpdateResponse>(DocumentMessages::unableToUpdate);
        QList<Row> prepared = DocumentManager::updateInventoryStatusList(later, group.batchSeqs);

        const std::optional<Row> base = history.atOrBefore(batchId, date);
        if (!base)
            return refusal<StockUpdateResponse>(DocumentMessages::noStatusForUpdate);
        std::optional<QList<Stages>> stages = stagesOf(*base, group.batchSeqs);
        if (!stages)
            return refusal<StockUpdateResponse>(DocumentMessages::unableToUpdate);
        QList<int> pieces;
        for (const BatchSeqWithStage& move : group.batchSeqs) {
            // The move is checked from the stage the piece had on the given date, which for a
            // back-dated move can differ from the current stage in the row. The reference writes
            // the new stage straight into the list.
            Stages& stage = (*stages)[move.batchSeq - 1];
            if (!canMove(stage, move.stage))
                return refusal<StockUpdateResponse>(DocumentMessages::unableToUpdate);
            stage = move.stage;
            pieces.append(move.batchSeq);
        }

        const QString id = Utils::generateRandomString();
        // A move changes stages alone, so unit, measures and used amount are carried over from the
        // base row. The row is its own parent.
        prepared.append({id, PieceArrays::statesMapToJson(*stages), base->unit, base->unitValue, base->used, note, date,
                         enumIndex(ActionTypes::create), batchId, id});
        // Keeps which pieces this row moved, as the row itself holds the stages of the entire
        // batch.
        response.batchSeqMap->insert(id, pieces);
        // The history gets the new and rewritten rows before the consumption, which reads from the
        // same history, and before the next batch is handled.
        history.prepare(prepared);

        if (group.firstRow.needsConsumption) {
            if (!group.firstRow.billOfMaterials)
                return refusal<StockUpdateResponse>(DocumentMessages::noBillOfMaterials);
            // Only the pieces that are produced here consume. If 5 pieces of a batch move and 3 of
            // them leave saleStaging for a bill-of-material stage, the need is worked out for 3.
            int produced = 0;
            for (const StockActionRowData& row : rows) {
                if (row.inventory.id == batchId && producesPiece(row))
                    ++produced;
            }
            const BoMCalculationResponse consumption =
                DocumentManager::_calculateBoM(history, *group.firstRow.billOfMaterials, produced, date, note, id);
            if (!consumption.success)
                return refusal<StockUpdateResponse>(consumption.message);
            prepared += consumption.statuses;
        }
        response.statuses += prepared;
    }
    return response;
}

} // namespace

// Suppose piece 1 is to go to stage T and the newest row has it at S, from where T can be reached.
// Each older row after the date must then also have it at S; one with another stage means the
// piece moved in between, and the result is false. With no later rows the result is true.
bool DocumentManager::verifyBatchSeqInventoryStatusList(const QList<Row>& later, const QList<BatchSeqWithStage>& moves)
{
    // Newest first: the first row in which a moved piece stands elsewhere than its target and
    // may move there fixes the reference; every older row must agree with it on the moved pieces.
    std::optional<QList<Stages>> reference;
    bool fixed = false;
    for (const Row& row : later) {
        const std::optional<QList<Stages>> stages = stagesOf(row, moves);
        if (!stages)
            return false;
        if (fixed) {
            for (const BatchSeqWithStage& move : moves) {
                if ((*stages)[move.batchSeq - 1] != (*reference)[move.batchSeq - 1])
                    return false;
            }
            continue;
        }
        for (const BatchSeqWithStage& move : moves) {
            const Stages stage = (*stages)[move.batchSeq - 1];
            // A piece already at its target neither blocks the move nor fixes the reference, so a
            // row in which all moved pieces are there leaves the search to the next older one.
            if (stage == move.stage)
                continue;
            if (!canMove(stage, move.stage))
                return false;
            fixed = true;
        }
        // Also assigned while nothing is fixed yet, which does no harm: it is read only once a row
        // has fixed it, and from then on the branch above skips this line.
        reference = stages;
    }
    return true;
}

// Carries a back-dated move into the rows after it; otherwise they would show the pieces at their
// old stages again. Pieces that are not moved keep their stages, and a number outside the batch is
// ignored here.
QList<Row> DocumentManager::updateInventoryStatusList(const QList<Row>& later, const QList<BatchSeqWithStage>& moves)
{
    QList<Row> rewritten;
    for (const Row& row : later) {
        QList<Stages> stages = PieceArrays::statesMapFromJson(row.statesMap);
        for (const BatchSeqWithStage& move : moves) {
            if (move.batchSeq >= 1 && move.batchSeq <= stages.size())
                stages[move.batchSeq - 1] = move.stage;
        }
        Row copy = row;
        copy.statesMap = PieceArrays::statesMapToJson(stages);
        // A row never uploaded stays to be created.
        copy.action = enumIndex(SyncState::forSave(enumFromIndex<ActionTypes>(row.action)));
        rewritten.append(copy);
    }
    return rewritten;
}

QCoro::Task<StockUpdateResponse> DocumentManager::prepareInventoryForStockUpdate(StockUpdateData data)
{
    if (data.rows.isEmpty())
        co_return refusal<StockUpdateResponse>(DocumentMessages::noInventoryForUpdate);
    const QList<InventoryItemForStage> groups = groupByBatch(data.rows);
    // Rows may be present and still all keep their stage, in which case there is nothing to
    // prepare.
    if (groups.isEmpty())
        co_return refusal<StockUpdateResponse>(DocumentMessages::noInventoryForUpdate);
    // The rows go along with the groups because a group does not keep the current stage of each
    // piece, which is needed to count the produced ones.
    auto work = [&](sql::Connection& c) { return prepareMoves(c, groups, data.rows, data.note, data.date); };
    co_return co_await InventoryAppDatabase::instance().run(work);
}
