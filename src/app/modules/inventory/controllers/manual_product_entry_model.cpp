/*
 * Offers the pieces that can be dispatched and turns a tap into one piece code for the pick
 * callback. prepare() finds the stages that lead to dispatch and counts each sale product's pieces
 * there; the taps rely on those stages, so it has to finish before a tap can find a piece. The
 * rows already listed are held by reference and read at each pick, so that list must outlive the
 * model. Batch reads share one LatestLoad, through which a newer tap or back() makes an older
 * answer stale.
 */
#include "manual_product_entry_model.h"

#include "app/database/models/inventory_db.h"
#include "app/database/models/preference_db.h"
#include "app/database/models/product_db.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/inventory_records/piece_code.h"
#include "app/domain/inventory_stage_manager.h"
#include "platform/navigation/navigator.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// The search is trimmed, the text is not: " ab1 " finds "AB12". A blank search becomes empty,
// which every text contains, so it filters nothing out.
bool containsLowered(const QString& text, const QString& search)
{
    return text.toLower().contains(search.trimmed().toLower());
}

// The batches of `productId` standing at any of `stages`, stage by stage, in one task free of
// the dialog.
QCoro::Task<QList<DashboardBatchItemByStage>> batchesAt(QList<Stages> stages, QString productId)
{
    QList<DashboardBatchItemByStage> found;
    // The stages and the id are the task's own copies, so the loop can go on after a suspension
    // even if the dialog has gone.
    for (Stages stage : std::as_const(stages))
        found += co_await InventoryDB::instance().getBatchListByStage(stage, productId);
    co_return found;
}

} // namespace

// No copy of the listed rows is taken, so a piece listed after the model was made counts as taken
// at the next tap.
ManualProductEntryModel::ManualProductEntryModel(const rx::RxList<StockActionRowData>& listed, Pick pick)
    : m_listed(listed), m_pick(std::move(pick))
{
}

void ManualProductEntryModel::showMessage(const QString& message) const
{
    nav::Navigator::instance().prompts().showMessage(message);
}

QCoro::Task<void> ManualProductEntryModel::prepare()
{
    const auto automatic = co_await PreferenceDB::instance().getBoolean(Preferences::isAutoBatchSelect);
    autoSelect.set(automatic);
    const InventoryStages stages;
    // Emptied before refilling, so that a second prepare() does not list each stage twice.
    dispatchableStages.clear();
    // A stage counts when the sales rules allow the step from it straight to dispatch; the
    // dispatch stage is left out, as its pieces have already gone.
    for (const StageEntry& entry : co_await stages.getCompanySaleStages()) {
        if (entry.stage != Stages::saleDispatch
            && stages.canMoveToStage(entry.stage, Stages::saleDispatch, StageType::sales))
            dispatchableStages.append(entry.stage);
    }
    // Gathered aside and assigned once at the end, so listeners never see a half-filled product
    // list.
    QList<ProductWithStockStatus> lines;
    for (const product_info& product : co_await ProductDB::instance().getProductByType(ProductType::sales)) {
        // Pieces, not measures: a product of small pieces (0.5 m each) still has stock to give.
        int pieces = 0;
        // Each round adds only the pieces at its own stage, so a batch returned for two stages
        // with 3 and 2 pieces adds 5, not 10.
        for (Stages stage : std::as_const(dispatchableStages)) {
            for (const DashboardBatchItemByStage& batch :
                 co_await InventoryDB::instance().getBatchListByStage(stage, product.id))
                pieces += batch.countStage(stage);
        }
        lines.append({product, pieces});
    }
    products.assign(lines);
}

// Filters the lines on hand without asking the store; a match in either the name or the code is
// enough, and the order stays.
QList<ProductWithStockStatus> ManualProductEntryModel::shownProducts(const QString& search) const
{
    QList<ProductWithStockStatus> shown;
    for (const ProductWithStockStatus& line : products.values()) {
        if (containsLowered(line.product.name, search) || containsLowered(line.product.code, search))
            shown.append(line);
    }
    return shown;
}

QList<DashboardBatchItemByStage> ManualProductEntryModel::shownBatches(const QString& search) const
{
    QList<DashboardBatchItemByStage> shown;
    for (const DashboardBatchItemByStage& batch : batches.values()) {
        if (containsLowered(batch.batchNo, search))
            shown.append(batch);
    }
    return shown;
}

void ManualProductEntryModel::setAutoSelect(bool on)
{
    // The switch takes effect at once, before the write is done. A failed write is only logged and
    // does not turn the switch back.
    autoSelect.set(on);
    rx::runLogged(PreferenceDB::instance().putBoolean(Preferences::isAutoBatchSelect, on),
                  rx::LogError{lcInventory, "auto batch select:"});
}

// Both numbers must match, since piece 3 of one batch is a different piece from piece 3 of
// another.
bool ManualProductEntryModel::isListed(const QString& batchNo, int piece) const
{
    return std::any_of(m_listed.values().cbegin(), m_listed.values().cend(),
                       [&](const StockActionRowData& row) { return row.batchNo == batchNo && row.pieceNo == piece; });
}

int ManualProductEntryModel::nextFreePiece(const DashboardBatchItemByStage& batch) const
{
    // Piece numbers start at 1 and list positions at 0, which leaves 0 free to mean "none". If
    // piece 1 stands at a stage that cannot dispatch, piece 2 is listed and piece 3 is
    // dispatchable, the answer is 3.
    const QList<Stages> stages = PieceArrays::statesMapFromJson(batch.statusMap);
    for (int piece = 1; piece <= stages.size(); ++piece) {
        if (dispatchableStages.contains(stages.at(piece - 1)) && !isListed(batch.batchNo, piece))
            return piece;
    }
    return 0;
}

void ManualProductEntryModel::tapProduct(const ProductWithStockStatus& line)
{
    // This is the figure from prepare(), which does not subtract listed pieces, so a product whose
    // pieces are all listed still gets past this check.
    if (line.stock == 0) {
        showMessage(QStringLiteral("No stock available"));
        return;
    }
    if (!autoSelect()) {
        chosenProductId.set(line.product.id);
        // The former product's batches go before the load starts, so they never show under the new
        // product.
        batches.clear();
        // The back arrow, a later tap or the dialog's closing makes this load stale.
        rx::runLogged(m_batchLoad.run(batchesAt(dispatchableStages, line.product.id),
                                      [this](QList<DashboardBatchItemByStage> found) { batches.assign(found); }),
                      rx::LogError{lcInventory, "The batches of the product cannot be read:"});
        return;
    }
    // first() needs a non-empty list.
    if (dispatchableStages.isEmpty())
        return;
    rx::runLogged(m_batchLoad.run(batchesAt({dispatchableStages.first()}, line.product.id),
                                  [this](const QList<DashboardBatchItemByStage>& found) {
                                      // The first batch with a free piece wins, in the order the
                                      // store gave, and the return keeps one tap to one pick.
                                      for (const DashboardBatchItemByStage& batch : found) {
                                          if (const int piece = nextFreePiece(batch)) {
                                              m_pick(pieceCode(batch.batchNo, piece));
                                              return;
                                          }
                                      }
                                      showMessage(QStringLiteral("All batches are already selected"));
                                  }),
                  rx::LogError{lcInventory, "The batches of the product cannot be read:"});
}

void ManualProductEntryModel::tapBatch(const DashboardBatchItemByStage& batch)
{
    if (const int piece = nextFreePiece(batch))
        m_pick(pieceCode(batch.batchNo, piece));
    else
        showMessage(QStringLiteral("Already selected this batch"));
}

void ManualProductEntryModel::back()
{
    // Without this, a load still running would fill the list again after it was cleared.
    m_batchLoad.invalidate();
    chosenProductId.set(QString());
    batches.clear();
}
