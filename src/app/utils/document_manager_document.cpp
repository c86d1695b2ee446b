// New inward and internal documents.
#include "document_manager.h"

#include "app/database/inventory_app_database.h"
#include "app/database/models/inventory_db.h"
#include "app/utils/document_messages.h"
#include "app/utils/inventory_records/refusal.h"
#include "app/domain/inventory_records/doc_extras.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/inventory_stage_manager.h"
#include "app/utils/status_history.h"
#include "app/domain/unit_of_measures.h"
#include "app/utils/utils.h"
#include "platform/core/clock.h"

#include <cmath>
#include <stdexcept>

namespace {

// A text that is no whole number counts as no pieces.
int pieceCount(const DocProduct& line)
{
    bool ok = false;
    // Texts such as "2.5" or an empty one give 0, which prepareRows then refuses as a quantity
    // below one; a negative number is refused there as well.
    const int count = line.qty.toInt(&ok);
    return ok ? count : 0;
}

// `extras` of a document: stored as typed when the trimmed vehicle number is not empty.
std::optional<QString> extrasFor(const std::optional<QString>& vehicleNo)
{
    if (!vehicleNo || vehicleNo->trimmed().isEmpty())
        return std::nullopt;
    return DocExtras{vehicleNo}.toJson();
}

// The checks of the lines against the store, then the rows. `start` is where the new pieces stand.
DocumentResponse prepareRows(sql::Connection& c, const DocumentData& data, Stages start, bool directProduction)
{
    // Every line is checked before any row is built, and the first failing check decides the
    // message the user sees.
    for (const DocProduct& line : data.products) {
        if (pieceCount(line) < 1)
            return refusal<DocumentResponse>(DocumentMessages::quantityBelowOne);
        // Before a piece array of this length is made.
        if (pieceCount(line) > PieceArrays::maxPieces)
            return refusal<DocumentResponse>(DocumentMessages::quantityAboveMax);
        // In direct production an empty batch number gets its own message, so this must come
        // before the general check for a blank one below. A number made of spaces passes here and
        // is caught there.
        if (directProduction && line.batchNo.isEmpty())
            return refusal<DocumentResponse>(DocumentMessages::selectBatchFor(line.productName));
        if (InventoryDB::isBatchNoExist(c, line.batchNo))
            return refusal<DocumentResponse>(DocumentMessages::batchExists(line.batchNo));
        if (line.batchNo.trimmed().isEmpty())
            return refusal<DocumentResponse>(DocumentMessages::enterBatchFor(line.productName));
    }

    const UnitConverter units;
    QList<double> measures;
    for (const DocProduct& line : data.products) {
        const std::optional<double> typed = DocProduct::measureRule.read(line.measure);
        if (!typed)
            return refusal<DocumentResponse>(DocumentMessages::invalidMeasureFor(line.productName));
        const double measure = *typed;
        // The baseUnit field holds the index of a unit category, not a unit. The rounded value is
        // what gets stored, so 0.004 of the default unit would become 0.00 and is refused below,
        // while a measure typed as exactly 0 is let through.
        const double stored = PieceArrays::roundMeasure(units.convertToDefaultUnit(line.baseUnit, line.unit, measure));
        if (measure != 0.0 && stored == 0.0) {
            const QString unitName =
                UnitCategoryExtension::defaultUnit(enumFromIndex<UnitCategory>(line.baseUnit)).displayName;
            return refusal<DocumentResponse>(DocumentMessages::measureTooSmallFor(line.productName, unitName));
        }
        // This list runs parallel to the products, and the loop that builds the items reads it
        // with the same index. A line that added nothing here would shift the measures of those
        // after it.
        measures.append(stored);
    }

    // One document row serves all lines: each item below refers to it by the id generated here.
    const inventory_doc_info document{Utils::generateRandomString(),
                                      data.date,
                                      enumIndex(data.type),
                                      data.dcNo,
                                      data.invoiceNo,
                                      data.poNo,
                                      std::nullopt,
                                      extrasFor(data.vehicleNo),
                                      enumIndex(ActionTypes::create),
                                      data.clientId};
    // Pieces that start in a bill-of-material stage are produced at once and consume material now.
    // Those that start in saleStaging consume later, when prepareMoves takes them into such a
    // stage.
    const bool consumes = InventoryStages::bomStages.contains(start);
    // One history is shared by all products, so when two of them draw on the same material batch,
    // the second is reckoned from what the first has left.
    StatusHistory history(c);
    DocumentResponse response{true, DocumentMessages::documentPrepared, {}, document};
    for (qsizetype i = 0; i < data.products.size(); ++i) {
        const DocProduct& line = data.products[i];
        const int pieces = pieceCount(line);
        InventoryEntryItem item;
        item.inventory = {line.id, line.batchNo, enumIndex(ActionTypes::create), line.productId, document.id};
        const QString statusId = Utils::generateRandomString();
        // All pieces start alike: a quantity of 3 with a measure of 250 gives three stages equal
        // to the start and three measures of 250, not 250 split in three. The row is its own
        // parent, and the consumption rows made below carry the same id as theirs.
        item.inventoryStatus = {statusId,  PieceArrays::statesMapToJson(QList<Stages>(pieces, start)),
                                line.unit, PieceArrays::unitValueToJson(QList<double>(pieces, measures[i])),
                                0.0,       data.note,
                                data.date, enumIndex(ActionTypes::create),
                                line.id,   statusId};
        if (consumes) {
            const BoMCalculationResponse consumption =
                DocumentManager::_calculateBoM(history, line.billOfMaterials, pieces, data.date, data.note, statusId);
            // Items finished before the failing line are returned along with the failure, so a
            // caller has to look at the success flag before it uses them.
            if (!consumption.success)
                return {false, consumption.message, response.items, document};
            item.bomInventoryStatus = consumption.statuses;
        }
        item.batchSpecifications = line.batchSpecifications;
        response.items.append(item);
    }
    return response;
}

} // namespace

QCoro::Task<DocumentResponse> DocumentManager::prepareInvetoryWithDocument(DocumentData data)
{
    // Other types are an error of the caller and not of the user, so they throw instead of giving
    // a refusal; the exception surfaces where the task is awaited.
    if (data.type != DocTypes::inward && data.type != DocTypes::internal)
        throw std::invalid_argument("Only inward and internal documents are prepared as new documents");
    if (data.products.isEmpty())
        co_return refusal<DocumentResponse>(DocumentMessages::noProducts);
    if (data.dcNo.isEmpty())
        co_return refusal<DocumentResponse>(DocumentMessages::noDocumentNumber);
    // The time of day counts too, so a moment later today is also refused.
    if (data.date > Clock::now())
        co_return refusal<DocumentResponse>(DocumentMessages::dateInFuture);

    // Each kind of document reads only the list it needs: an unreadable sale list does not stop
    // an inward document.
    const InventoryStages stages;
    Stages start = Stages::none;
    bool directProduction = false;
    if (data.type == DocTypes::inward) {
        const QList<StageEntry> purchase = co_await stages.getCompanyPurchaseStages();
        if (purchase.isEmpty())
            co_return refusal<DocumentResponse>(DocumentMessages::noPurchaseDepartment);
        // The choice decides when the goods can be used: a bill of material takes only from pieces
        // at purchaseStock, so goods that start in purchaseStaging must be moved there first.
        start = InventoryStages::hasStage(purchase, Stages::purchaseStaging) ? Stages::purchaseStaging
                                                                             : Stages::purchaseStock;
    } else {
        const QList<StageEntry> sale = co_await stages.getCompanySaleStages();
        if (sale.isEmpty())
            co_return refusal<DocumentResponse>(DocumentMessages::noSaleDepartment);
        // Decided once here: without a sale staging department a production makes its pieces
        // straight in the first bill-of-material stage the company has, and consumes at once.
        const bool stagingPresent = co_await stages.isStagePresent(Stages::saleStaging);
        directProduction = !stagingPresent;
        if (!directProduction) {
            start = Stages::saleStaging;
        } else {
            // The order of bomStages decides, not that of the company's list: the first of these
            // stages for which the company has an entry becomes the start.
            for (Stages stage : InventoryStages::bomStages) {
                if (InventoryStages::hasStage(sale, stage)) {
                    start = stage;
                    break;
                }
            }
            // A start still at none means that no stage matched, and building pieces with it would
            // put them nowhere.
            if (start == Stages::none)
                co_return refusal<DocumentResponse>(DocumentMessages::noBoMDepartment);
        }
    }

    // The checks of the lines and the consumption run in one piece of work on a single connection.
    // The captured locals outlive it because the coroutine awaits its end.
    auto work = [&](sql::Connection& c) { return prepareRows(c, data, start, directProduction); };
    co_return co_await InventoryAppDatabase::instance().run(work);
}
