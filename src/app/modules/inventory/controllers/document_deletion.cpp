/*
 * Supports deleting an inventory document: it tells whether the document's batches serve as bill
 * of material, marks the document deleted, and finds the pieces still at the stage tied to its
 * type. piecesLeftBehind() produces a piece list, and returnOfDispatched() and updateOfReturned()
 * turn such a list into a follow-up request. Each accepts a single document type, so at most one
 * of them gives a request. deleteDocument() does not ask isUsedAsBillOfMaterial() itself; that
 * check rests with the caller.
 */
#include "document_deletion.h"

#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/database/sync_state.h"
#include "app/domain/inventory_records/doc_details.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "platform/core/ordered_entries.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"

#include <QCoreApplication>
#include <QDebug>

#include <stdexcept>

namespace {

const QString liveById = QStringLiteral("\"id\" = ? AND ") + SyncState::live;

// On the worker, in one read: what the details list that still stands at `stage`.
BatchSeqList collectPieces(sql::Connection& c, const DocDetails& details, Stages stage)
{
    BatchSeqList found;
    for (const auto& [batchId, statuses] : details.batches) {
        // A batch that is no longer live is passed over, and the others are still collected.
        const std::optional<inventory_info> batch = c.selectSingleOrNull<inventory_info>(liveById, {batchId});
        if (!batch)
            continue;
        const std::optional<inventory_status_info> latest =
            InventoryStatusDB::getLatestInventoryStatusByInventoryId(c, batchId);
        const QList<int> stages = latest ? PieceArrays::stageIndicesFromJson(latest->statesMap) : QList<int>();
        QList<int> pieces;
        for (const auto& [statusId, sequence] : statuses.statuses) {
            for (int piece : sequence.batchSeq) {
                if (!latest)
                    continue;
                // One piece number out of range gives up the whole collection: piecesLeftBehind()
                // catches this and returns an empty list, not a partial one.
                if (piece < 1 || piece > stages.size())
                    throw std::out_of_range("Piece " + std::to_string(piece) + " is beyond batch "
                                            + batch->batchNo.toStdString());
                // Piece numbers start at 1. If pieces 1 and 2 are listed and the latest stages are
                // [saleDispatch, saleReturn], only piece 1 is kept for saleDispatch.
                if (stages.at(piece - 1) == enumIndex(stage))
                    pieces.append(piece);
            }
        }
        if (!pieces.isEmpty())
            entryFor(found, batch->batchNo).append(pieces);
    }
    return found;
}

} // namespace

namespace DocumentDeletion {

QCoro::Task<bool> isUsedAsBillOfMaterial(QString docId)
{
    const QList<InventoryListItem> batches = co_await InventoryDB::instance().getInventoryList(docId);
    for (const InventoryListItem& batch : batches) {
        if (co_await InventoryStatusDB().isInventoryUsedAsBoM(batch.inventory.id))
            co_return true;
    }
    co_return false;
}

QCoro::Task<void> deleteDocument(QString docId)
{
    // Awaited before the push starts, so the mark is stored by then; if it throws, no push is
    // started.
    co_await InventoryDB::instance().markDeleteDocumentTransaction(docId);
    // Not awaited; the sync service tells of its own failures, and a row it could not send
    // goes with the next push.
    rx::runLogged(SyncService::instance().syncInventory(),
                  rx::LogError{lcSync, "The inventory push after a delete failed:"});
}

std::optional<Stages> stageLeftBehind(DocTypes type)
{
    switch (type) {
    case DocTypes::outward:
        return Stages::saleDispatch;
    case DocTypes::returnDoc:
        return Stages::saleReturn;
    default:
        return std::nullopt;
    }
}

QCoro::Task<BatchSeqList> piecesLeftBehind(inventory_doc_info document)
{
    // The stored type is a plain int, so its range is checked before the cast to DocTypes.
    const std::optional<Stages> stage = document.type >= 0 && document.type <= enumIndex(DocTypes::returnDoc)
        ? stageLeftBehind(DocTypes(document.type))
        : std::nullopt;
    if (!stage || !document.details)
        co_return BatchSeqList();
    try {
        const DocDetails details = DocDetails::fromJson(*document.details);
        // Captures by reference, which holds because this coroutine keeps `details` and `stage` in
        // its frame while it awaits the run.
        auto work = [&](sql::Connection& c) { return collectPieces(c, details, *stage); };
        co_return co_await InventoryAppDatabase::instance().run(work);
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "The pieces of deleted document" << document.id
                                         << "cannot be checked:" << error.what();
        // A failure looks the same to the caller as no pieces left, so no follow-up request comes
        // of it.
        co_return BatchSeqList();
    }
}

std::optional<StageMoveRequest> returnOfDispatched(const inventory_doc_info& document, const BatchSeqList& pieces)
{
    if (document.type != enumIndex(DocTypes::outward) || pieces.isEmpty())
        return std::nullopt;
    // Asks to move the pieces from saleDispatch to saleReturn.
    return StageMoveRequest{StageType::sales, Stages::saleReturn, {Stages::saleDispatch}, QString(), pieces};
}

std::optional<BatchUpdateRequest> updateOfReturned(const inventory_doc_info& document, const BatchSeqList& pieces)
{
    if (document.type != enumIndex(DocTypes::returnDoc) || pieces.isEmpty())
        return std::nullopt;
    // Here saleReturn is the starting stage, and the new stage is left open.
    return BatchUpdateRequest{StageType::sales, QString(), Stages::saleReturn, pieces};
}

} // namespace DocumentDeletion
