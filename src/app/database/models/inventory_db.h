#pragma once

#include "app/database/schema/inventory_doc_info.h"
#include "app/database/schema/inventory_info.h"
#include "app/database/schema/inventory_status_info.h"
#include "app/database/queries/batch_status_history.h"
#include "app/database/models/bill_of_material_db_item.h"
#include "app/database/queries/dashboard_batch_item.h"
#include "app/database/queries/joined_rows.h"
#include "app/database/queries/product_stats.h"
#include "app/domain/constants.h"
#include "app/database/models/inventory_entry_item.h"
#include "platform/sql/connection.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <optional>

// The batches: one row per product line of an inward or internal document, a fixed number of
// pieces whose stages and measures live in the status rows. One object serves the process; it
// reaches the process-wide database on every call. Also the transactions that write or delete
// a document together with its batches, status rows and batch specifications.
class InventoryDB {
public:
    static InventoryDB& instance();

    // Removes the batch when `action` (its current state) is create, else flags it deleted.
    QCoro::Task<void> markInventoryDeleted(QString id, int action);
    // Rows from the server, as TableAccess::storeFromServer writes them (a row waiting for upload
    // stays; a row whose batch number another batch holds is refused); listeners hear of each
    // row written.
    QCoro::Task<void> bulkUpsertInventory(QList<inventory_info> rows);
    // Server records (flat JSON), each upserted in turn with state none; a record whose id,
    // batch_no, product_id or inventory_doc_id is not text stops the run with an error, the rows
    // before it staying written.
    QCoro::Task<void> upsertInventoryFromServer(QList<QJsonObject> records);

    // Live rows by id.
    QCoro::Task<std::optional<inventory_info>> getInventoryById(QString id);
    QCoro::Task<std::optional<inventory_doc_info>> getInventoryDoc(QString id);

    // Each writes everything in one transaction and answers true once it has committed; any
    // failure undoes all of it and reaches the caller. Listeners hear of the document after
    // the commit. A new document's number, when given, becomes `lastDocNumber` in the same
    // transaction, so a number is never proposed again once a document holds it.
    QCoro::Task<bool> addDocument(inventory_doc_info document, QList<InventoryEntryItem> entries,
                                  std::optional<QString> lastDocNumber = std::nullopt);
    // A header edit: columns the document leaves empty keep their stored values, except the
    // vehicle number, which an empty `extras` clears.
    QCoro::Task<bool> updateDocument(inventory_doc_info document, QList<inventory_status_info> statusRows);
    QCoro::Task<bool> addDispatchOrReturnEntry(inventory_doc_info document, QList<inventory_status_info> statusRows,
                                               std::optional<QString> lastDocNumber = std::nullopt);

    // Deletes a document with its batches, their status rows and specifications, and gives back
    // the material its productions consumed; one transaction, all of it or nothing.
    QCoro::Task<void> markDeleteDocumentTransaction(QString documentId);

    static void markInventoryDeleted(sql::Connection& c, const QString& id, int action);

    // Reads on the worker, for the inventory engine, which makes them inside one preparation
    // so that it sees one state of the store; each task form below runs its worker form.
    static ProductStagesStats getProductStats(sql::Connection& c, const QString& productId,
                                              const std::optional<QString>& batchNo = std::nullopt,
                                              const std::optional<QDateTime>& date = std::nullopt);
    static QList<BillOfMaterialDBItem> getBillOfMaterials(sql::Connection& c, const QString& batchId);
    static QList<ReportResult> getReportData(sql::Connection& c, const QDateTime& start, const QDateTime& end,
                                             int docType = -1, const std::optional<QString>& clientId = std::nullopt,
                                             const std::optional<QString>& docId = std::nullopt);
    // The rows of these documents as getReportData gives them, whatever their dates.
    static QList<ReportResult> getReportRowsOf(sql::Connection& c, const QStringList& docIds);
    // The rows of one document as getReportData gives them, over 1997 to 2300 (any date a
    // document can have).
    static QList<ReportResult> getDocumentReportRows(sql::Connection& c, const QString& docId);
    static QList<InventoryListItem> getBatchesForPurchaseProduct(sql::Connection& c, const QString& productId);
    static std::optional<InventoryWithProduct> getInventoryWithProduct(sql::Connection& c, const QString& batchId);
    static bool isBatchNoExist(sql::Connection& c, const QString& batchNo);

    // Stock statistics, from the newest status row of each live batch (at a cut-off when one is
    // given; of two rows of a batch with the same date, the later in its history: the one at the
    // later place). Their statements' failures are printed and give an empty result; a result
    // that cannot be decoded fails.
    //
    // Per stage for one product, optionally of one batch and up to a date (inclusive).
    QCoro::Task<ProductStagesStats> getProductStats(QString productId, std::optional<QString> batchNo = std::nullopt,
                                                    std::optional<QDateTime> date = std::nullopt);
    // Per product of the type up to the cut-off; products without pieces are absent.
    QCoro::Task<QMap<QString, ProductStagesStats>> getProductsStats(QDateTime cutoff, ProductType type);
    // One entry per day from `start` (every 24 hours, while before `end`), keyed by that
    // instant, holding the stock at 23:59:59 of its local day; days without pieces are absent.
    QCoro::Task<QMap<QDateTime, ProductStagesStats>> getProductStatsByDate(QDateTime start, QDateTime end,
                                                                           QString productId);
    // The product's status rows dated from `start` to `end` inclusive, any state, by date,
    // grouped under the local midnight of their day.
    QCoro::Task<QMap<QDateTime, QList<inventory_status_info>>>
    getInventoryStatusByDateInterval(QString productId, QDateTime start, QDateTime end);
    // The product's batches whose latest status row has a piece at the stage, newest first.
    QCoro::Task<QList<DashboardBatchItemByStage>> getBatchListByStage(Stages stage, QString productId);
    // The material batches a production batch consumed, with the amounts, as stored.
    QCoro::Task<QList<BillOfMaterialDBItem>> getBillOfMaterials(QString batchId);

    // Lookups of batches with their documents, products, clients and status rows. A live row
    // is one not marked deleted.
    //
    // Documents not marked deleted dated from `start` to `end` inclusive, one row per batch with
    // its first status row (the one dated at the document's date), in the order they were
    // stored; docType -1 takes every type.
    QCoro::Task<QList<ReportResult>> getReportData(QDateTime start, QDateTime end, int docType = -1,
                                                   std::optional<QString> clientId = std::nullopt,
                                                   std::optional<QString> docId = std::nullopt);
    // Live batches, newest document first.
    QCoro::Task<QList<InventoryListItem>> getInventoryList(std::optional<QString> inventoryDocId = std::nullopt,
                                                           std::optional<QString> inventoryId = std::nullopt);
    // One item per status row of the product's live batches, newest first.
    QCoro::Task<QList<InventoryHistoryItem>> getInventoryHistory(QString productId);
    // The live batch with its newest status row.
    QCoro::Task<std::optional<InventoryWithProductAndStatus>> getLatestInventoryByBatchNo(QString batchNo);
    // The newest live status row of a live batch, narrowed by the arguments given.
    QCoro::Task<std::optional<InventoryWithStatus>>
    getLatestInventoriesWithStatus(std::optional<QString> batchNo = std::nullopt,
                                   std::optional<QString> inventoryId = std::nullopt);
    // The material's live batches from inward documents, oldest document first, then as stored.
    QCoro::Task<QList<InventoryListItem>> getBatchesForPurchaseProduct(QString productId);
    // Whatever the batch's state.
    QCoro::Task<std::optional<InventoryWithProduct>> getInventoryWithProduct(QString batchId);
    // The batch (whatever its state), its product and every status row by date, with the
    // stage timeline of each piece.
    QCoro::Task<std::optional<InventoryWithListStatus>> getBatchStatusHistory(QString batchNo);
    // The live batch of the product's newest document.
    QCoro::Task<std::optional<inventory_info>> getLastInventoryByProductId(QString productId);
    // Whatever its state, as the unique batch number does.
    QCoro::Task<bool> isBatchNoExist(QString batchNo);

private:
    InventoryDB() = default;
    QCoro::Task<bool> writeDocumentWithStatus(inventory_doc_info document, QList<inventory_status_info> statusRows,
                                              std::optional<QString> lastDocNumber = std::nullopt);
};
