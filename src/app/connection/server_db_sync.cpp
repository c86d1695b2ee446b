/*
 * Brings server events into the local store as they arrive. startListening() starts a full sync
 * and attaches a handler to each collection; handleEvent() then sorts the events. Those of "users"
 * go to handleUser(), which refreshes the stored user data or signs out, while creates and updates
 * of other collections are written by a detached coroutine, status rows excepted. Failed writes
 * and subscriptions are logged and go no further.
 */
#include "server_db_sync.h"

#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/connection/synced_table.h"
#include "app/database/models/preference_db.h"
#include "app/connection/auth_manager.h"
#include "platform/pocketbase/realtime_service.h"
#include "platform/core/log_categories.h"

#include <QDebug>
#include <QJsonDocument>

namespace {

// Nobody waits for a realtime write: a failure drops that event, which the next full sync
// makes good.
QCoro::Task<void> applyDetached(QString collection, QJsonObject record)
{
    // The caller drops the task, so an exception leaving it would reach nobody. A collection that
    // is neither the preferences nor a synced table is ignored.
    try {
        if (collection == QLatin1String("preference_info")) {
            co_await SyncLoops::applyPreference(record);
        } else if (const SyncedTable* table = SyncedTables::byCollection(collection)) {
            co_await table->apply(record);
        }
    } catch (const std::exception& error) {
        qCWarning(lcRealtime).noquote() << "A realtime record of" << collection << "was not applied:" << error.what();
    }
}

// Each subscription fails on its own, without stopping the others. `records` is a plain pointer,
// so the service must outlive the wait.
QCoro::Task<void> subscribeDetached(pb::RecordService* records, pb::RealtimeCallback callback)
{
    try {
        co_await records->subscribe(QStringLiteral("*"), callback);
    } catch (const std::exception& error) {
        qCWarning(lcRealtime).noquote() << "The realtime subscription of" << records->name()
                                        << "failed:" << error.what();
    }
}

QCoro::Task<void> signOut()
{
    // The temporary AuthManager lives until the whole expression ends, and so through the wait for
    // the logout.
    co_await AuthManager().logout(true);
}

} // namespace

ServerDBSync& ServerDBSync::instance()
{
    static ServerDBSync sync;
    return sync;
}

const QStringList& ServerDBSync::collections()
{
    static const QStringList names{
        sql::collectionOf<product_info>(),
        sql::collectionOf<client_info>(),
        sql::collectionOf<batch_specification_info>(),
        sql::collectionOf<inventory_info>(),
        sql::collectionOf<inventory_status_info>(),
        sql::collectionOf<batch_specification_schema_info>(),
        sql::collectionOf<inventory_doc_info>(),
        sql::collectionOf<category_info>(),
        sql::collectionOf<specification_info>(),
        sql::collectionOf<product_schema_info>(),
        QStringLiteral("users"),
        sql::collectionOf<preference_info>(),
    };
    return names;
}

void ServerDBSync::startListening()
{
    SyncService::instance().syncAndGetAll();
    pb::PocketBaseClient* client = &PocketBaseService::instance().pb();
    // The QPointer turns null when its client is destroyed, so a new client at the same address is
    // not mistaken for the subscribed one.
    if (m_subscribedClient == client) {
        // The handlers are there; the server must hold them under the user signed in now.
        client->realtime().followSignIn();
        return;
    }
    // Set before the subscriptions are started, so that a second call made while they are still
    // under way adds no second set of handlers.
    m_subscribedClient = client;
    // Events missed while the stream was down come with a full sync.
    connect(&client->realtime(), &pb::RealtimeService::reconnected, this,
            [] { SyncService::instance().syncAndGetAll(); });
    for (const QString& collection : collections()) {
        // The task is not awaited: the subscriptions start one after another and startListening()
        // returns without their outcome.
        subscribeDetached(&client->collection(collection),
                          [this, collection](const pb::RealtimeEvent& event) { handleEvent(collection, event); });
    }
}

void ServerDBSync::handleEvent(const QString& collection, const pb::RealtimeEvent& event)
{
    if (collection == QLatin1String("users")) {
        handleUser(event);
        return;
    }
    // Preference records are kept out of the debug log; for the others only the id is written.
    const bool preferences = collection == QLatin1String("preference_info");
    if (!preferences && event.record)
        qCDebug(lcRealtime).noquote() << "record" << collection << event.record->id;
    // Deletions on the server are soft: they arrive as updates with `isdeleted` true.
    if (event.action != QLatin1String("create") && event.action != QLatin1String("update"))
        return;
    if (!event.record)
        return;
    // Status rows reach the device only through the pulls of the full sync.
    if (collection == QLatin1String("inventory_status_info"))
        return;
    // A soft deletion takes this path too, with `isdeleted` still true in the record handed on.
    applyDetached(collection, event.record->toJson());
}

// Only the signed-in user's own record is acted upon, known by its id.
void ServerDBSync::handleUser(const pb::RealtimeEvent& event)
{
    if (!event.record)
        return;
    // With nobody signed in there is no own record, and the event is ignored.
    const auto self = PocketBaseService::instance().pb().authStore().model();
    if (!self || self->id != event.record->id)
        return;
    // Unlike in the other collections, a real delete counts here: the account is gone, so the
    // session ends.
    if (event.action == QLatin1String("delete")) {
        signOut();
        return;
    }
    if (event.action != QLatin1String("create") && event.action != QLatin1String("update"))
        return;
    // Only an explicit false keeps the session. A record with `isdeleted` true, missing or not a
    // boolean leads to the sign-out below.
    const QJsonValue deleted = event.record->data.value(QStringLiteral("isdeleted"));
    if (deleted.isBool() && !deleted.toBool()) {
        // The whole record replaces the stored user data, as compact JSON text.
        const QJsonObject flatRecord = event.record->toJson();
        PreferenceDB::instance().putString(Preferences::userData,
                                           QString::fromUtf8(QJsonDocument(flatRecord).toJson(QJsonDocument::Compact)));
    } else {
        signOut();
    }
}
