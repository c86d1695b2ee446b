#pragma once

#include "app/database/schema/inventory_doc_info.h"
#include "app/database/schema/inventory_info.h"
#include "app/database/schema/inventory_status_info.h"
#include "app/utils/constants.h"
#include "app/utils/inventory_records/inventory_entry_item.h"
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

    QCoro::Task<int> setInventoryAction(QString id, ActionTypes action);
    QCoro::Task<int> deleteInventoryById(QString id);
    QCoro::Task<QList<inventory_info>> getUnSyncedInventory();
    // Removes the batch when `action` (its current state) is create, else flags it deleted.
    QCoro::Task<void> markInventoryDeleted(QString id, int action);
    // Rows from the server, one transaction; listeners hear of each row afterwards.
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
    // the commit.
    QCoro::Task<bool> addDocument(inventory_doc_info document, QList<InventoryEntryItem> entries);
    // A header edit: columns the document leaves empty keep their stored values, except the
    // vehicle number, which an empty `extras` clears.
    QCoro::Task<bool> updateDocument(inventory_doc_info document, QList<inventory_status_info> statusRows);
    QCoro::Task<bool> addDispatchOrReturnEntry(inventory_doc_info document, QList<inventory_status_info> statusRows);

    // Deletes a document with its batches, their status rows and specifications, and gives back
    // the material its productions consumed; one transaction, all of it or nothing.
    QCoro::Task<void> markDeleteDocumentTransaction(QString documentId);

    static void markInventoryDeleted(sql::Connection& c, const QString& id, int action);

private:
    InventoryDB() = default;
    QCoro::Task<bool> writeDocumentWithStatus(inventory_doc_info document, QList<inventory_status_info> statusRows);
};
