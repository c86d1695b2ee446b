/*
 * Stores, reads and deletes document headers alone, without touching their batches or status rows.
 * Each method runs its statement as a job on the worker and, where it notifies, does so after that
 * job has returned. The deletion exists twice: the form taking a connection does the write, and
 * the form taking only an id wraps it and tells the listeners.
 */
#include "inventory_doc_db.h"

#include "app/database/inventory_app_database.h"
#include "app/database/models/table_access.h"
#include "app/database/sync_state.h"

using DocRow = inventory_doc_info;

// The lambdas handed to the worker capture by reference: the coroutine's parameters live in
// its frame until the await ends (and GCC 12 destroys a by-value capture of a lambda in a
// co_await expression twice).
namespace {
const QString byId = QStringLiteral("\"id\" = ?");
} // namespace

InventroyDocDB& InventroyDocDB::instance()
{
    static InventroyDocDB object;
    return object;
}

// Announces nothing, because the surrounding transaction may still roll back.
std::optional<DocRow> InventroyDocDB::markDocStatusDeleted(sql::Connection& c, const QString& id)
{
    // Read before marking, since marking may remove the row altogether. An id without a live row
    // gives none, yet the marking below still runs.
    const auto live = c.selectSingleOrNull<DocRow>(byId + QStringLiteral(" AND ") + SyncState::live, {id});
    SyncState::markDeleted<DocRow>(c, id);
    return live;
}

QCoro::Task<void> InventroyDocDB::setAction(QString id)
{
    // Sets the state directly, so even a never-uploaded document stays in the table, unlike with
    // markDocStatusDeleted. No listener is told.
    co_await InventoryAppDatabase::instance().run(
        [&](sql::Connection& c) { SyncState::set<DocRow>(c, id, ActionTypes::delete_); });
}

QCoro::Task<void> InventroyDocDB::upsertInventoryDocInfo(DocRow document)
{
    co_await InventoryAppDatabase::instance().run([&](sql::Connection& c) { c.upsert(document); });
    InventoryAppDatabase::instance().notifyListeners(ListenerTables::inventory_doc_info, document.id,
                                                     ListenerEvents::upsert, document);
}

QCoro::Task<void> InventroyDocDB::bulkUpsertInventoryDoc(QList<DocRow> documents)
{
    const QList<DocRow> written = co_await TableAccess<DocRow>::storeFromServer(documents);
    // Every stored document gets its own notice with its row, though the event is the bulk one.
    for (const DocRow& document : std::as_const(written))
        InventoryAppDatabase::instance().notifyListeners(ListenerTables::inventory_doc_info, document.id,
                                                         ListenerEvents::bulk, document);
}

QCoro::Task<QList<DocRow>> InventroyDocDB::getInventoryDocsByClientId(QString clientId)
{
    co_return co_await InventoryAppDatabase::instance().run(
        [&](sql::Connection& c) { return c.select<DocRow>(QStringLiteral("\"client_id\" = ?"), {clientId}); });
}

QCoro::Task<void> InventroyDocDB::markDocStatusDeleted(QString id)
{
    // The row travels out of the worker job so that listeners can see what was deleted; the table
    // may no longer hold it.
    const auto before =
        co_await InventoryAppDatabase::instance().run([&](sql::Connection& c) { return markDocStatusDeleted(c, id); });
    InventoryAppDatabase::instance().notifyListeners(ListenerTables::inventory_doc_info, id, ListenerEvents::delete_,
                                                     before ? std::any(*before) : std::any());
}
