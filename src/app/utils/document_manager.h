#pragma once

#include "app/database/schema/inventory_status_info.h"
#include "app/database/schema/product_info.h"
#include "app/utils/inventory_records/bom_records.h"
#include "app/utils/inventory_records/document_records.h"
#include "app/utils/inventory_records/stock_update_records.h"
#include "platform/sql/connection.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

class StatusHistory;

// The inventory engine: prepares the rows of documents, moves and consumptions, and never
// writes them. Made per use; keeps no state. Refusals come back as results with a message;
// failures of the store reach the caller as exceptions.
class DocumentManager {
public:
    // A new inward or internal document: the document row and, per product line in order, its
    // batch, first snapshot, consumption snapshots and batch specifications.
    QCoro::Task<DocumentResponse> prepareInvetoryWithDocument(DocumentData data);

    // A stage move. Rows whose target is their current stage are left out; the others are
    // grouped by batch in row order.
    QCoro::Task<StockUpdateResponse> prepareInventoryForStockUpdate(StockUpdateData data);

    // A header edit of the stored document `docId`: the document row and its redated snapshots.
    QCoro::Task<UpdateDocumentResponse> prepareUpdateInvetoryWithDocument(QString docId, DocumentData data);

    // The bill-of-material lines of a sale product with the material batches that have stock
    // to give, oldest inward document first.
    QCoro::Task<QList<BillOfMaterialItem>> getBoMItemList(QString productId, QDateTime date);

    // Consumes, for `pieces` produced pieces, every line's need from its selected batches in
    // selection order. The rows are new snapshots of the material batches linked to
    // `parentStatusId`, followed by the rewritten later snapshots of each.
    QCoro::Task<BoMCalculationResponse> _calculateBoM(QList<BillOfMaterialItemForUI> lines, int pieces, QDateTime date,
                                                      QString note, QString parentStatusId);
    static BoMCalculationResponse _calculateBoM(StatusHistory& history, const QList<BillOfMaterialItemForUI>& lines,
                                                int pieces, const QDateTime& date, const QString& note,
                                                const QString& parentStatusId);

    // Takes `consumed` (default unit) again from each later snapshot of the material batch
    // (newest first) as `consumption` took it; fails when one of them cannot give all of it.
    static BoMCalculationResponse updatePurchaseInventoryStatusList(const inventory_status_info& consumption,
                                                                    const QList<inventory_status_info>& later,
                                                                    const BillOfMaterialItem& line, double consumed);

    // Whether a move (piece moves of one batch) fits the batch's snapshots dated after it
    // (newest first): a moved piece must not have changed stage after the move's date. The
    // move itself builds on the newest snapshot at or before its date.
    static bool verifyBatchSeqInventoryStatusList(const QList<inventory_status_info>& later,
                                                  const QList<BatchSeqWithStage>& moves);
    // The same snapshots with the moved pieces at their targets.
    static QList<inventory_status_info> updateInventoryStatusList(const QList<inventory_status_info>& later,
                                                                  const QList<BatchSeqWithStage>& moves);

    // The new status rows that give back to the material batches what the productions of the
    // batch `batchId` consumed: one per consumption row, in history order.
    QCoro::Task<QList<inventory_status_info>> calculateReverseBoM(QString batchId);
};
