#include "inventory_doc_db.h"

#include "app/database/inventory_app_database.h"
#include "app/database/models/table_access.h"
#include "app/database/sync_state.h"

using Row = inventory_doc_info;

// The lambdas handed to the worker capture by reference: the coroutine's parameters live in
// its frame until the await ends (and GCC 12 destroys a by-value capture of a lambda in a
// co_await expression twice).
namespace {
InventoryAppDatabase& db()
{
    return InventoryAppDatabase::instance();
}

const QString byId = QStringLiteral("\"id\" = ?");
} // namespace

InventroyDocDB& InventroyDocDB::instance()
{
    static InventroyDocDB object;
    return object;
}

std::optional<Row> InventroyDocDB::markDocStatusDeleted(sql::Connection& c, const QString& id)
{
    const auto live = c.selectSingleOrNull<Row>(byId + QStringLiteral(" AND ") + SyncState::live, {id});
    SyncState::markDeleted<Row>(c, id);
    return live;
}

QCoro::Task<void> InventroyDocDB::setAction(QString id)
{
    co_await db().run([&](sql::Connection& c) { SyncState::set<Row>(c, id, ActionTypes::delete_); });
}

QCoro::Task<void> InventroyDocDB::upsertInventoryDocInfo(Row document)
{
    co_await db().run([&](sql::Connection& c) { c.upsert(document); });
    db().notifyListeners(ListenerTables::inventory_doc_info, document.id, ListenerEvents::upsert, document);
}

QCoro::Task<void> InventroyDocDB::bulkUpsertInventoryDoc(QList<Row> documents)
{
    const QList<Row> written = co_await TableAccess<Row>::storeFromServer(documents);
    for (const Row& document : std::as_const(written))
        db().notifyListeners(ListenerTables::inventory_doc_info, document.id, ListenerEvents::bulk, document);
}

QCoro::Task<QList<Row>> InventroyDocDB::getInventoryDocsByClientId(QString clientId)
{
    co_return co_await db().run(
        [&](sql::Connection& c) { return c.select<Row>(QStringLiteral("\"client_id\" = ?"), {clientId}); });
}

QCoro::Task<void> InventroyDocDB::markDocStatusDeleted(QString id)
{
    const auto before = co_await db().run([&](sql::Connection& c) { return markDocStatusDeleted(c, id); });
    db().notifyListeners(ListenerTables::inventory_doc_info, id, ListenerEvents::delete_,
                         before ? std::any(*before) : std::any());
}
