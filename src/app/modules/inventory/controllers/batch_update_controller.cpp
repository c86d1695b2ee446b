/*
 * Lists stock pieces by code, lets each be given a new stage, and writes the moves as status rows
 * in one call. Scanned codes and those queued by start() go through `codes` to showQtyHint() and
 * lookUp(), which fill `rows`; the stage choices edit the targets there, and update() saves them.
 * The stage lists are loaded before any preloaded code is queued, because rows take their stage
 * names from them. Edits of listed rows work on a copy of the list that is assigned back, so a
 * method that waits for a dialog has to match its rows again afterwards.
 */
#include "batch_update_controller.h"

#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/modules/inventory/controllers/stage_move_save.h"
#include "app/modules/inventory/controllers/stage_move_texts.h"
#include "app/utils/document_manager.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/inventory_records/piece_code.h"
#include "platform/navigation/navigator.h"
#include "app/domain/log_categories.h"

#include <QHash>
#include <QMap>

#include <algorithm>

namespace {

namespace Texts {
using namespace StageMoveTexts;
const QString alreadyListed = QStringLiteral("Batch is already in list");
// Only the wording is kept here; date.problem() and StageMoveSave::refusal() are handed it for
// their answers.
const QString afterLimit = QStringLiteral("Date cannot be after 2030");
} // namespace Texts

} // namespace

// The queue gets a lambda that calls shared_from_this() only when codes start to be handled, since
// the call throws inside a constructor. The controller must therefore be owned by a shared_ptr
// before the first addCode().
BatchUpdateController::BatchUpdateController(BatchUpdateArgs args_)
    : args(std::move(args_)),
      codes([this] { return std::static_pointer_cast<void>(shared_from_this()); },
            [this](QString code) { return showQtyHint(std::move(code)); })
{
}

void BatchUpdateController::showMessage(const QString& message) const
{
    nav::Navigator::instance().prompts().showMessage(message);
}

// Searches both stage lists, which stay empty until populateToStages() has loaded them.
QString BatchUpdateController::nameOf(Stages stage) const
{
    return InventoryStages::stageNameIn(m_sale, m_purchase, stage);
}

std::optional<QString> BatchUpdateController::dateProblem() const
{
    return date.problem(Texts::afterLimit);
}

// A failure to load the stages is logged and the listing goes on, with no target options. Codes
// named twice in the arguments are queued once, so that the second does not come back as already
// listed.
QCoro::Task<void> BatchUpdateController::start()
{
    auto self = shared_from_this();
    try {
        co_await populateToStages();
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "batch update departments:" << error.what();
    }
    co_await populateBatchItems();
    QStringList preload;
    for (const auto& [batchNo, pieces] : args.batchSeqList) {
        for (int piece : pieces) {
            const QString code = pieceCode(batchNo, piece);
            if (!preload.contains(code))
                preload << code;
        }
    }
    for (const QString& code : preload)
        addCode(code);
}

// Both stage lists are loaded whatever the type, as nameOf() uses the two; the options come from
// the list of the screen's type only.
QCoro::Task<void> BatchUpdateController::populateToStages()
{
    const InventoryStages stages;
    m_sale = co_await stages.getCompanySaleStages();
    m_purchase = co_await stages.getCompanyPurchaseStages();
    const bool sales = args.type == StageType::sales;
    const QList<Stages>& unselectable =
        sales ? InventoryStages::unselectableSaleStages : InventoryStages::unselectablePurchaseStages;
    // Null means no limit by reachability: either the screen has no starting stage or
    // allowedFrom() gave no list for it. The unselectable stages are left out in both cases.
    const QList<Stages>* reachable =
        args.fromStage ? InventoryStages::transitionsFor(args.type).allowedFrom(*args.fromStage) : nullptr;
    QList<StageEntry> options;
    for (const StageEntry& entry : sales ? m_sale : m_purchase) {
        if (unselectable.contains(entry.stage) || (reachable && !reachable->contains(entry.stage)))
            continue;
        options.append(entry);
    }
    targetOptions.assign(options);
}

QCoro::Task<void> BatchUpdateController::populateBatchItems()
{
    if (!args.batchNo || !args.fromStage)
        co_return;
    std::optional<InventoryWithStatus> found;
    try {
        found = co_await InventoryDB::instance().getLatestInventoriesWithStatus(*args.batchNo);
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "batch update preload:" << error.what();
        sayOnScreen(Texts::lookupFailed);
        co_return;
    }
    if (!found)
        co_return;
    // The position in the states map is the piece number less one. With the stages [A, B, B] and B
    // as the starting stage, indexOf() gives 1 and the code of piece 2 is queued. That one code is
    // enough in "all" mode, where lookUp() adds the batch's other pieces at that stage. If no
    // piece is there, nothing is queued.
    const QList<Stages> stages = PieceArrays::statesMapFromJson(found->status.statesMap);
    const qsizetype first = stages.indexOf(*args.fromStage);
    if (first >= 0)
        addCode(pieceCode(*args.batchNo, int(first) + 1));
}

// Errors have to end here: one that escaped would leave the queue's drain() before it resets
// `busy`, and push() would then only store later codes without handling them.
QCoro::Task<void> BatchUpdateController::showQtyHint(QString code)
{
    if (code.isEmpty())
        co_return;
    try {
        co_await lookUp(code);
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "batch update lookup:" << error.what();
        sayOnScreen(Texts::lookupFailed);
        scannerDone(true);
    }
}

QCoro::Task<void> BatchUpdateController::lookUp(QString code)
{
    // A code that does not split into batch and piece is taken as a whole batch number.
    QString batchNo = code;
    std::optional<int> piece;
    if (const std::optional<PieceCode> split = PieceCode::split(code)) {
        batchNo = split->batchNo;
        piece = split->pieceNo;
    }
    const auto refuse = [&](const QString& message) {
        sayOnScreen(message);
        scannerDone(true);
    };
    const std::optional<InventoryWithProductAndStatus> found =
        co_await InventoryDB::instance().getLatestInventoryByBatchNo(batchNo);
    if (!found)
        co_return refuse(Texts::batchNotFound);
    // Only the opposite kind is refused; a product type that is neither purchase nor sales passes
    // both checks.
    const ProductType productType = static_cast<ProductType>(found->product.type);
    if (args.type == StageType::sales && productType == ProductType::purchase)
        co_return refuse(Texts::purchaseOnSale);
    if (args.type == StageType::purchase && productType == ProductType::sales)
        co_return refuse(Texts::saleOnPurchase);
    const QList<Stages> stages = PieceArrays::statesMapFromJson(found->status.statesMap);
    if (stages.isEmpty())
        co_return refuse(Texts::noStatus);
    // A row added in "one" mode keeps the code as it was entered, while the other mode builds it
    // with pieceCode(). Comparing batch and piece number as well finds the same piece under either
    // text.
    const auto listed = [&](int n) {
        const QString pieceText = pieceCode(batchNo, n);
        return std::any_of(rows.values().cbegin(), rows.values().cend(), [&](const StockActionRowData& r) {
            return r.pieceCode == pieceText || (r.batchNo == batchNo && r.pieceNo == n);
        });
    };
    if (piece && listed(*piece))
        co_return refuse(Texts::alreadyListed);
    // A code without a piece number skips this branch and lists the batch even in "one" mode. The
    // two range checks must come before stages.at(), which needs an index from 0 to size - 1.
    if (pieceSelectMode() == one && piece) {
        if (*piece > stages.size())
            co_return refuse(Texts::batchNotFound);
        if (*piece < 1)
            co_return refuse(Texts::lookupFailed);
        StockActionRowData row = co_await rowFor(*found, code, *piece, stages.at(*piece - 1), true);
        rows.append(std::move(row));
        scannerDone(true);
        co_return;
    }
    // Collected in a copy and assigned once, so the list changes in one step. For the stages [A,
    // B, A] with A as the starting stage and piece 1 already listed, only piece 3 is added. When
    // nothing fits, the list stays as it was and no message appears.
    QList<StockActionRowData> added = rows.values();
    for (int n = 1; n <= stages.size(); ++n) {
        if (listed(n) || (args.fromStage && stages.at(n - 1) != *args.fromStage))
            continue;
        StockActionRowData row = co_await rowFor(*found, pieceCode(batchNo, n), n, stages.at(n - 1), false);
        added.append(std::move(row));
    }
    rows.assign(added);
    scannerDone(false);
}

QCoro::Task<StockActionRowData> BatchUpdateController::rowFor(const InventoryWithProductAndStatus& found,
                                                              const QString& code, int piece, Stages current,
                                                              bool oneMode)
{
    const Stages first = InventoryStages().getFirstAllowedStage(current, args.type);
    StockActionRowData row;
    row.pieceCode = code;
    row.batchNo = found.inventory.batchNo;
    row.pieceNo = piece;
    row.productName = found.product.name;
    row.currentStageName = nameOf(current);
    row.currentStage = current;
    // In "one" mode the row is ready to move to the first allowed stage. Otherwise the target
    // equals the current stage, which update() does not count as a move until a stage is chosen.
    row.targetStage = oneMode ? first : current;
    row.targetStageName = nameOf(first);
    row.inventory = found.inventory;
    row.inventoryStatus = found.status;
    row.product = found.product;
    co_return row;
}

void BatchUpdateController::removeRow(qsizetype index)
{
    if (index < 0 || index >= rows.size())
        return;
    QList<StockActionRowData> kept = rows.values();
    kept.removeAt(index);
    rows.assign(kept);
}

// With `keepLines` the `lines` argument is ignored; without it the row's lines are replaced, even
// by none. An index outside the list does nothing, which onStageSelected() relies on when its row
// is gone.
void BatchUpdateController::setTarget(qsizetype index, Stages stage,
                                      std::optional<QList<BillOfMaterialItemForUI>> lines, bool keepLines)
{
    QList<StockActionRowData> updated = rows.values();
    if (index < 0 || index >= updated.size())
        return;
    updated[index].targetStage = stage;
    updated[index].targetStageName = nameOf(stage);
    if (!keepLines)
        updated[index].billOfMaterials = std::move(lines);
    rows.assign(updated);
}

// Judged from the stage the piece is at now, not from a target chosen earlier but not yet saved.
bool BatchUpdateController::canChoose(const StockActionRowData& row, Stages stage) const
{
    return InventoryStages().canMoveToStage(row.currentStage, stage, args.type);
}

QCoro::Task<void> BatchUpdateController::onStageSelected(qsizetype index, Stages stage)
{
    auto self = shared_from_this();
    if (index < 0 || index >= rows.size())
        co_return;
    // A copy, because the list can change during the waits below and the copy is what the row is
    // searched by afterwards.
    const StockActionRowData row = rows.at(index);
    // Material is asked for only when a piece leaves saleStaging for one of the bomStages; other
    // choices just set the target and leave the row's lines alone.
    if (!(InventoryStages::bomStages.contains(stage) && row.currentStage == Stages::saleStaging)) {
        setTarget(index, stage, std::nullopt, true);
        co_return;
    }
    try {
        DocumentManager engine;
        const QList<BillOfMaterialItem> lines = co_await engine.getBoMItemList(row.product.id, date.value());
        if (lines.isEmpty()) {
            // An empty list records that the product has no material lines, unlike an absent one,
            // which makes updateAllStages() ask.
            setTarget(index, stage, QList<BillOfMaterialItemForUI>(), false);
            co_return;
        }
        // The quantity is 1 because a row stands for a single piece.
        QCoro::Task<std::optional<QList<BillOfMaterialItemForUI>>> asking =
            askBillOfMaterialBatches(row.product, date.value(), 1);
        std::optional<QList<BillOfMaterialItemForUI>> chosen = co_await std::move(asking);
        // The row may have been removed while the dialog was open.
        const qsizetype now = std::find(rows.values().cbegin(), rows.values().cend(), row) - rows.values().cbegin();
        // A cancelled dialog puts the target back to the current stage, so the row does not move.
        // If the row is no longer found, `now` equals the list's size and setTarget() ignores it.
        if (!chosen)
            setTarget(now, row.currentStage, std::nullopt, true);
        else
            setTarget(now, stage, std::move(chosen), false);
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "bill of material:" << error.what();
        sayOnScreen(Texts::lookupFailed);
    }
}

QCoro::Task<void> BatchUpdateController::updateAllStages(Stages stage)
{
    auto self = shared_from_this();
    moveAllStage.set(stage);
    QList<StockActionRowData> updated = rows.values();
    // One answer serves a batch, so it is asked for the pieces of that batch that it produces.
    const auto producedOf = [&updated](const QString& batchNo) {
        // For a batch with five listed pieces, three of them at saleStaging, the dialog asks for
        // material for 3.
        return double(std::count_if(updated.cbegin(), updated.cend(), [&](const StockActionRowData& r) {
            return r.batchNo == batchNo && r.currentStage == Stages::saleStaging;
        }));
    };
    // Both maps live for this call only: the material list is fetched once per product, and the
    // dialog opens once per batch.
    QMap<QString, bool> productHasLines;
    QMap<QString, QList<BillOfMaterialItemForUI>> answerByBatch;
    // The rows decided on, by piece code; rows the loop never reached keep what they have.
    QHash<QString, const StockActionRowData*> decided;
    try {
        for (StockActionRowData& row : updated) {
            decided.insert(row.pieceCode, &row);
            if (!row.billOfMaterials && InventoryStages::bomStages.contains(stage)
                && row.currentStage == Stages::saleStaging) {
                if (!productHasLines.contains(row.product.id)) {
                    DocumentManager engine;
                    const QList<BillOfMaterialItem> lines =
                        co_await engine.getBoMItemList(row.product.id, date.value());
                    productHasLines.insert(row.product.id, !lines.isEmpty());
                }
                if (!productHasLines.value(row.product.id)) {
                    row.billOfMaterials = QList<BillOfMaterialItemForUI>();
                } else if (answerByBatch.contains(row.batchNo)) {
                    row.billOfMaterials = answerByBatch.value(row.batchNo);
                } else {
                    QCoro::Task<std::optional<QList<BillOfMaterialItemForUI>>> asking =
                        askBillOfMaterialBatches(row.product, date.value(), producedOf(row.batchNo));
                    std::optional<QList<BillOfMaterialItemForUI>> chosen = co_await std::move(asking);
                    if (!chosen) {
                        // Cancelling stops the whole run. Rows before this one keep the new stage,
                        // this one stays where it is, and later rows are not in `decided` and so
                        // remain untouched.
                        row.targetStage = row.currentStage;
                        row.targetStageName = nameOf(row.currentStage);
                        moveAllStage.set(std::nullopt);
                        break;
                    }
                    answerByBatch.insert(row.batchNo, *chosen);
                    row.billOfMaterials = std::move(chosen);
                }
            }
            row.targetStage = stage;
            row.targetStageName = nameOf(stage);
        }
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "bill of material:" << error.what();
        showMessage(Texts::lookupFailed);
        // Leaves before the merge, so none of the decisions made so far reaches the listed rows.
        co_return;
    }
    // Rows were removed, added or given their own answer while the questions were open: the
    // decisions go onto the rows as they are now, by piece code.
    QList<StockActionRowData> current = rows.values();
    for (StockActionRowData& row : current) {
        const StockActionRowData* choice = decided.value(row.pieceCode);
        if (!choice)
            continue;
        row.targetStage = choice->targetStage;
        row.targetStageName = choice->targetStageName;
        // Lines the row gained in the meantime win over those decided here.
        if (!row.billOfMaterials)
            row.billOfMaterials = choice->billOfMaterials;
    }
    rows.assign(current);
}

// The lambda holds the controller through `self`, so it outlives the write even if the screen lets
// go of it.
QCoro::Task<void> BatchUpdateController::onUpdate()
{
    // Named, not temporaries: GCC 12 frees temporaries of a co_await expression twice.
    auto update = [self = shared_from_this()] { return self->update(); };
    QCoro::Task<bool> running = updating.run(std::move(update));
    co_await std::move(running);
}

QCoro::Task<void> BatchUpdateController::update()
{
    auto self = shared_from_this();
    QList<StageMoveSave::Target> moving;
    // Only rows whose target differs from the current stage are checked as moves, but prepare()
    // below receives the full list.
    for (const StockActionRowData& row : rows.values()) {
        if (row.targetStage != row.currentStage)
            moving.append({row.targetStage, row.targetStageName});
    }
    if (const std::optional<QString> refused = StageMoveSave::refusal(date, Texts::afterLimit, moving)) {
        showMessage(*refused);
        co_return;
    }
    // Named, not temporaries: GCC 12 frees temporaries of a co_await expression twice.
    StockUpdateData move{rows.values(), note.trimmed(), date.value()};
    QCoro::Task<std::optional<StockUpdateResponse>> preparing =
        StageMoveSave::prepare(std::move(move), mayWriteStatuses);
    const std::optional<StockUpdateResponse> prepared = co_await std::move(preparing);
    if (!prepared)
        co_return;
    try {
        // The screen closes and the push starts only after this write succeeds; on failure the
        // screen stays open with its rows, and the update can be tried again.
        co_await InventoryStatusDB().addInventoryStatus(prepared->statuses);
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "write batch update:" << error.what();
        showMessage(Texts::saveFailed);
        co_return;
    }
    closeScreen();
    startInventoryPush();
    showMessage(Texts::saved);
}
