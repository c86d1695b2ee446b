// Header edits of stored documents, and the candidate batches of a bill of material.
#include "document_manager.h"

#include "app/database/inventory_app_database.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/database/models/product_db.h"
#include "app/database/models/product_schema_db.h"
#include "app/database/models/table_access.h"
#include "app/database/sync_state.h"
#include "app/utils/document_messages.h"
#include "app/utils/inventory_records/refusal.h"
#include "app/domain/inventory_records/doc_details.h"
#include "app/domain/inventory_records/doc_extras.h"
#include "platform/core/clock.h"

using Row = inventory_status_info;

namespace {

// Used for the document as well as its snapshots, so that an edit made before the first upload
// leaves a row marked as one to create.
int savedAction(int stored)
{
    return enumIndex(SyncState::forSave(enumFromIndex<ActionTypes>(stored)));
}

// The snapshots the document made: each batch's first snapshot for inward and internal
// documents, the moved-to snapshots its details list for outward and return documents.
QList<Row> documentSnapshots(sql::Connection& c, const QList<ReportResult>& rows)
{
    QList<Row> snapshots;
    // The caller must make sure that there is at least one row; prepareHeader refuses an empty
    // report before it comes here. The document is read from the first row alone.
    const inventory_doc_info& document = rows.first().document;
    const DocTypes type = enumFromIndex<DocTypes>(document.type);
    if (type == DocTypes::inward || type == DocTypes::internal) {
        // A row without a status has no snapshot to redate and is passed over.
        for (const ReportResult& row : rows) {
            if (row.status)
                snapshots.append(*row.status);
        }
        return snapshots;
    }
    // An outward or return document without details names no snapshots, so a header edit then
    // changes the document row alone.
    if (!document.details)
        return snapshots;
    for (const auto& [batchId, statuses] : DocDetails::fromJson(*document.details).batches) {
        for (const auto& [statusId, sequence] : statuses.statuses) {
            // A status listed with no piece numbers moved nothing for this document, so it is not
            // redated with it.
            if (sequence.batchSeq.isEmpty())
                continue;
            const std::optional<Row> status = InventoryStatusDB::getInventoryStatusById(c, statusId);
            // A row marked deleted stays so: rewriting it would bring it back.
            if (status && status->action != enumIndex(ActionTypes::delete_))
                snapshots.append(*status);
        }
    }
    return snapshots;
}

// The refusal when moving a snapshot to `date` would carry it past another change of its batch,
// in either direction: the batch's history would change order (a dispatch redated before an
// earlier move would vanish behind it). None when every snapshot may move.
std::optional<QString> blockedRedate(sql::Connection& c, const QList<Row>& snapshots, const QDateTime& date)
{
    // The ids of all snapshots being redated go into each check, so that rows which move together
    // can be told from the other changes of a batch. They must be gathered before the first check
    // is made.
    QStringList moving;
    for (const Row& snapshot : snapshots)
        moving.append(snapshot.id);
    for (const Row& snapshot : snapshots) {
        if (!InventoryStatusDB::redateCrossesHistory(c, snapshot.id, date, moving))
            continue;
        // The batch is read only to name it in the message; when its record is not found, the id
        // stands in for the number.
        const std::optional<inventory_info> batch = TableAccess<inventory_info>::byId(c, snapshot.inventoryId);
        const QString batchNo = batch ? batch->batchNo : snapshot.inventoryId;
        // The direction selects the message. With a snapshot on day 5 and another change on day 7,
        // a move to day 10 asks for an earlier date; with a change on day 3, a move to day 1 asks
        // for a later one.
        return date > snapshot.date ? DocumentMessages::dateAfterLaterUpdate(batchNo)
                                    : DocumentMessages::dateBeforeEarlierUpdate(batchNo);
    }
    return std::nullopt;
}

// The document's snapshots are collected and tested against the new date before anything is built,
// so a single blocked batch refuses the whole edit and no part of it is returned.
UpdateDocumentResponse prepareHeader(sql::Connection& c, const QString& docId, const DocumentData& data)
{
    const QList<ReportResult> rows = InventoryDB::getDocumentReportRows(c, docId);
    if (rows.isEmpty())
        return refusal<UpdateDocumentResponse>(DocumentMessages::noDocumentData);
    const inventory_doc_info& stored = rows.first().document;
    const DocTypes storedType = enumFromIndex<DocTypes>(stored.type);
    // Inward and internal documents take their snapshots from these report rows, so a first row
    // without a status means there is nothing to edit. Outward and return documents find theirs
    // through the details and may go on.
    if (!rows.first().status && (storedType == DocTypes::inward || storedType == DocTypes::internal))
        return refusal<UpdateDocumentResponse>(DocumentMessages::noDocumentData);

    const QList<Row> snapshots = documentSnapshots(c, rows);
    if (const std::optional<QString> message = blockedRedate(c, snapshots, data.date))
        return refusal<UpdateDocumentResponse>(*message);

    // A vehicle number that is missing or only spaces leaves the extras unset, the same rule that
    // new documents follow.
    std::optional<QString> extras;
    if (data.vehicleNo && !data.vehicleNo->trimmed().isEmpty())
        extras = DocExtras{data.vehicleNo}.toJson();
    // No details: the stored ones stay.
    const inventory_doc_info document{
        stored.id,    data.date, enumIndex(data.type),       data.dcNo,    data.invoiceNo, data.poNo,
        std::nullopt, extras,    savedAction(stored.action), data.clientId};
    UpdateDocumentResponse response{true, QString(), document, {}};
    // Each snapshot is copied and takes the note and date of the header, so that the document and
    // its history stay in step. Its stages, measures and used amount are left as they were.
    for (Row snapshot : snapshots) {
        snapshot.note = data.note;
        snapshot.date = data.date;
        snapshot.action = savedAction(snapshot.action);
        response.statuses.append(snapshot);
    }
    return response;
}

} // namespace

QCoro::Task<UpdateDocumentResponse> DocumentManager::prepareUpdateInvetoryWithDocument(QString docId, DocumentData data)
{
    if (data.dcNo.isEmpty())
        co_return refusal<UpdateDocumentResponse>(DocumentMessages::noDocumentNumber);
    if (data.date > Clock::now())
        co_return refusal<UpdateDocumentResponse>(DocumentMessages::dateInFuture);
    // The lambda refers to the parameters held by this coroutine, which stay alive until the
    // awaited work is done.
    auto work = [&](sql::Connection& c) { return prepareHeader(c, docId, data); };
    co_return co_await InventoryAppDatabase::instance().run(work);
}

// The schema is awaited first, and its rows are then matched with components and batches in one
// piece of work on a single connection. A product without schema rows gives an empty list.
QCoro::Task<QList<BillOfMaterialItem>> DocumentManager::getBoMItemList(QString productId, QDateTime date)
{
    const QList<product_schema_info> schema = co_await ProductSchemaDB::instance().getProductSchema(productId);
    auto work = [&](sql::Connection& c) {
        QList<BillOfMaterialItem> lines;
        for (const product_schema_info& row : schema) {
            const std::optional<product_info> component = ProductDB::getProductsById(c, row.purchaseProduct);
            // A schema row whose component is not found is left out of the list, so the result can
            // be shorter than the schema.
            if (!component)
                continue;
            QList<BomBatchItem> candidates;
            for (const InventoryListItem& batch : InventoryDB::getBatchesForPurchaseProduct(c, component->id)) {
                // Only stock at purchaseStock counts, as takeFromPieces draws from no other stage.
                // The query is given no date, so a batch offered here may still be refused when
                // _calculateBoM looks at its state on the chosen day.
                const double stock = InventoryDB::getProductStats(c, component->id, batch.inventory.batchNo)
                                         .stats.value(Stages::purchaseStock)
                                         .count;
                if (stock > 0)
                    candidates.append(
                        {batch.inventory.batchNo, stock, batch.inventory.id, batch.document.inventoryDate});
            }
            // The selection starts empty, and the date is simply carried along with the line; it
            // does not filter the candidates.
            lines.append({component->name, row.quantity, row.unit, component->baseUnit, candidates, {}, date});
        }
        return lines;
    };
    co_return co_await InventoryAppDatabase::instance().run(work);
}
