#pragma once

#include "app/database/schema/inventory_doc_info.h"
#include "platform/sql/connection.h"

#include <QCoroTask>
#include <QList>
#include <optional>

// The stock documents: inward, outward, internal (production) and return documents. One
// object serves the process; it reaches the process-wide database on every call. Creating and
// editing a document with its batches and status rows, and deleting it whole, are
// InventoryDB's transactions.
class InventroyDocDB {
public:
    static InventroyDocDB& instance();

    // Flags the row deleted (state delete).
    QCoro::Task<void> setAction(QString id);
    // Inserts the row, or updates the stored one with its non-empty fields; listeners hear
    // once it is stored.
    QCoro::Task<void> upsertInventoryDocInfo(inventory_doc_info document);
    // Rows from the server, as TableAccess::storeFromServer writes them (a row waiting for
    // upload stays).
    QCoro::Task<void> bulkUpsertInventoryDoc(QList<inventory_doc_info> documents);
    // Every document of the client, whatever its sync state.
    QCoro::Task<QList<inventory_doc_info>> getInventoryDocsByClientId(QString clientId);
    // Removes a document never uploaded, else flags it deleted; listeners hear of it with the
    // live row as it was (or none).
    QCoro::Task<void> markDocStatusDeleted(QString id);

    // The write of markDocStatusDeleted on the worker, for a caller's transaction; returns the
    // live row as it was before. The caller notifies after its commit.
    static std::optional<inventory_doc_info> markDocStatusDeleted(sql::Connection& c, const QString& id);

private:
    InventroyDocDB() = default;
};
