/*
 * Keeps the clients and announces changes to them. Lists are read by a condition with a shared
 * ordering at its end, and writes notify once the database has answered. Deletion is announced by
 * the methods that delete or mark, not by the general state setter, so a caller who sets the
 * delete state through that setter causes no event.
 */
#include "client_db.h"

#include "app/database/models/table_access.h"

namespace {
using Clients = TableAccess<client_info>;
constexpr ListenerTables clientTable = ListenerTables::client_info;
// The leading space lets this follow a condition directly, and it must be the last part of the
// text.
const QString byName = QStringLiteral(" ORDER BY \"name\" ASC");
} // namespace

ClientDB& ClientDB::instance()
{
    static ClientDB db;
    return db;
}

QCoro::Task<QList<client_info>> ClientDB::getClients()
{
    return Clients::rows(SyncState::live + byName);
}

QCoro::Task<QList<client_info>> ClientDB::getClientsByType(ClientType type)
{
    // The type is the only placeholder; it is bound as the enum's index, the form the column is
    // compared in.
    return Clients::rows(QLatin1String("\"type\" = ? AND ") + SyncState::live + byName, {enumIndex(type)});
}

QCoro::Task<std::optional<client_info>> ClientDB::getClientById(QString id)
{
    return Clients::byId(id);
}

QCoro::Task<ActionTypes> ClientDB::getClientActionType(QString id)
{
    return Clients::action(id);
}

QCoro::Task<qint64> ClientDB::upsertClient(client_info client)
{
    // Writes the whole row because a plain upsert may keep a stored value where the new one is
    // missing, and then a cleared optional field would come back.
    const qint64 rowid = co_await Clients::upsertWhole(client);
    Clients::notify(clientTable, client.id, ListenerEvents::upsert, client);
    co_return rowid;
}

QCoro::Task<void> ClientDB::setClientAction(QString id, ActionTypes action, std::optional<client_info> sent)
{
    // notifyStateChange is not used here since it would also announce the delete state. The row
    // test guards the dereference below when no row was read back.
    const auto changed = co_await Clients::setActionReadBack(id, action, sent);
    // A client marked deleted is announced by the delete itself.
    if (action != ActionTypes::delete_ && changed.row)
        Clients::notify(clientTable, id, ListenerEvents::upsert, *changed.row);
}

QCoro::Task<void> ClientDB::deleteClientById(QString id)
{
    co_await Clients::removeById(id);
    Clients::notify(clientTable, id, ListenerEvents::delete_);
}

QCoro::Task<void> ClientDB::markClientAsDeleted(QString id)
{
    // A count above zero with no row read back means the row was removed; a row read back means it
    // stayed and took the delete state.
    const auto changed = co_await Clients::markDeleted(id);
    // A removed row is announced as deleteClientById announces it, then once more below.
    const bool removed = changed.count > 0 && !changed.row;
    if (removed)
        Clients::notify(clientTable, id, ListenerEvents::delete_);
    // Runs in each case: a removed row gives two delete events, while a row that was only marked,
    // or an unknown id, gives one.
    Clients::notify(clientTable, id, ListenerEvents::delete_);
}

QCoro::Task<void> ClientDB::bulkUpsertClient(QList<client_info> clients)
{
    const QList<client_info> written = co_await Clients::storeFromServer(clients);
    // Follows the returned list, so an incoming row that was not stored causes no event.
    Clients::notifyEach(clientTable, written, ListenerEvents::upsert);
}
