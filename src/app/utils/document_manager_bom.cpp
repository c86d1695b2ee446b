// Bill-of-material consumption: what a production takes from the material batches.
#include "document_manager.h"

#include "app/database/inventory_app_database.h"
#include "app/database/sync_state.h"
#include "app/utils/document_messages.h"
#include "app/utils/inventory_records/refusal.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/utils/status_history.h"
#include "app/domain/unit_of_measures.h"
#include "app/utils/utils.h"

#include <algorithm>
#include <stdexcept>

using Row = inventory_status_info;

namespace {

// Stored measures are hundredths of the default unit; a need within half a hundredth of a
// piece's measure is met by it (0.7 kg read in grams is 699.9999... g and still meets 700 g).
constexpr double tolerance = 0.005;

// Takes from the pieces at purchaseStock, in piece order, until `need` (default unit) is met;
// an emptied piece is used up. Lowers `need` and returns what was taken.
double takeFromPieces(QList<Stages>& stages, QList<double>& measures, double& need)
{
    // Both lists are walked with one index, so a row whose arrays differ in length is rejected
    // before any piece is touched.
    if (stages.size() != measures.size())
        throw std::invalid_argument("A status row holds stages and measures of different piece counts");
    double taken = 0.0;
    // Pieces of 400 and 500 with a need of 700: the first is emptied and leaves a need of 300, the
    // second keeps 200, and 700 is returned. A need of zero or less takes nothing.
    for (qsizetype i = 0; i < stages.size() && need > 0; ++i) {
        if (stages[i] != Stages::purchaseStock || measures[i] <= 0)
            continue;
        if (need <= measures[i] + tolerance) {
            // The need may exceed the measure by up to the tolerance, so the difference can fall
            // just below zero and is held at 0. Rounding first lets the exact comparison with 0.0
            // work: 700 less 699.9999 leaves 0, and the piece becomes purchaseUsed.
            const double left = std::max(0.0, PieceArrays::roundMeasure(measures[i] - need));
            measures[i] = left;
            if (left == 0.0)
                stages[i] = Stages::purchaseUsed;
            taken += need;
            need = 0.0;
        } else {
            taken += measures[i];
            need -= measures[i];
            measures[i] = 0.0;
            stages[i] = Stages::purchaseUsed;
        }
    }
    return taken;
}

std::optional<BomBatchItem> candidate(const BillOfMaterialItemForUI& line, const QString& batchNo)
{
    // The available batches are searched first, so a batch in both lists comes from there. A batch
    // in neither gives none, which _calculateBoM turns into a refusal.
    for (const QList<BomBatchItem>* list : {&line.availableBatches, &line.selectedBatches}) {
        for (const BomBatchItem& batch : *list) {
            if (batch.batchNo == batchNo)
                return batch;
        }
    }
    return std::nullopt;
}

} // namespace

// Each later row is a full picture of the batch, so the same amount is taken from every one of
// them, not shared out between them. With 200 consumed, later rows holding 500 and 300 become 300
// and 100; a row holding only 100 makes the whole call fail with no rows.
BoMCalculationResponse DocumentManager::updatePurchaseInventoryStatusList(const Row& consumption,
                                                                          const QList<Row>& later,
                                                                          const BillOfMaterialItem& line,
                                                                          double consumed)
{
    Q_UNUSED(line); // the amount comes in the default unit already
    BoMCalculationResponse response{true, QString(), {}};
    for (const Row& row : later) {
        // The consumption row already has the amount taken off, and a second pass would count it
        // twice.
        if (row.id == consumption.id)
            continue;
        QList<Stages> stages = PieceArrays::statesMapFromJson(row.statesMap);
        QList<double> measures = PieceArrays::unitValueFromJson(row.unitValue);
        // The need starts afresh for each row because takeFromPieces lowers it.
        double need = consumed;
        const double taken = takeFromPieces(stages, measures, need);
        // The message stays empty here; _calculateBoM supplies one that names the batch and the
        // component.
        if (need > tolerance)
            return {false, QString(), {}};
        Row rewritten = row;
        rewritten.statesMap = PieceArrays::statesMapToJson(stages);
        rewritten.unitValue = PieceArrays::unitValueToJson(measures);
        rewritten.used = row.used + taken;
        // A row never uploaded stays to be created.
        rewritten.action = enumIndex(SyncState::forSave(enumFromIndex<ActionTypes>(row.action)));
        response.statuses.append(rewritten);
    }
    return response;
}

// Each line's need is carried through its selected batches in their listed order, so a later batch
// gives only what the earlier ones could not. The first batch without a snapshot, or the first
// shortage, refuses the whole calculation.
BoMCalculationResponse DocumentManager::_calculateBoM(StatusHistory& history,
                                                      const QList<BillOfMaterialItemForUI>& lines, int pieces,
                                                      const QDateTime& date, const QString& note,
                                                      const QString& parentStatusId)
{
    const UnitConverter units;
    BoMCalculationResponse response{true, DocumentMessages::documentPrepared, {}};
    for (const BillOfMaterialItemForUI& line : lines) {
        // The line's quantity is per produced piece: 0.7 kg for 3 pieces is 2.1 kg, which is 2100
        // when the default unit is the gram.
        double need = units.convertToDefaultUnit(line.category, line.unit, line.qty * pieces);
        for (const QString& batchNo : line.selectedBatchNos) {
            const std::optional<BomBatchItem> batch = candidate(line, batchNo);
            const std::optional<Row> base = batch ? history.atOrBefore(batch->inventoryId, date) : std::nullopt;
            if (!base)
                return refusal<BoMCalculationResponse>(DocumentMessages::noStatusForBatch(batchNo));

            QList<Stages> stages = PieceArrays::statesMapFromJson(base->statesMap);
            QList<double> measures = PieceArrays::unitValueFromJson(base->unitValue);
            const double taken = takeFromPieces(stages, measures, need);

            // Made also when nothing was taken: the batch was offered to this production.
            const QString id = Utils::generateRandomString();
            // The used amount adds to that of the base snapshot, and the parent id ties the
            // consumption to the status row of the production that caused it.
            QList<Row> rows{{id, PieceArrays::statesMapToJson(stages), base->unit,
                             PieceArrays::unitValueToJson(measures), base->used + taken, note, date,
                             enumIndex(ActionTypes::create), batch->inventoryId, parentStatusId}};
            if (taken > 0) {
                // Only this batch's share is passed on, not the whole need of the line, since the
                // other batches have later rows of their own.
                const BoMCalculationResponse realigned = updatePurchaseInventoryStatusList(
                    rows.first(), history.after(batch->inventoryId, date), line, taken);
                if (!realigned.success)
                    return refusal<BoMCalculationResponse>(DocumentMessages::notEnoughLaterFor(batchNo, line.name));
                rows += realigned.statuses;
            }
            // The history must receive these rows before the next batch or line is read, because
            // one material batch can serve several lines and the next reading has to start from
            // what is left.
            history.prepare(rows);
            response.statuses += rows;
        }
        if (need > tolerance)
            return refusal<BoMCalculationResponse>(DocumentMessages::notEnoughFor(line.name));
    }
    return response;
}

QCoro::Task<BoMCalculationResponse> DocumentManager::_calculateBoM(QList<BillOfMaterialItemForUI> lines, int pieces,
                                                                   QDateTime date, QString note, QString parentStatusId)
{
    // This overload starts with a history of its own, so it does not take part in the preparation
    // of a larger document or move. The reference captures stay valid because the parameters live
    // in the coroutine until the awaited work ends.
    auto work = [&](sql::Connection& c) {
        StatusHistory history(c);
        return _calculateBoM(history, lines, pieces, date, note, parentStatusId);
    };
    co_return co_await InventoryAppDatabase::instance().run(work);
}
