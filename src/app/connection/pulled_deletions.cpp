#include "pulled_deletions.h"

#include "app/connection/sync_service.h"
#include "app/connection/user_access.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/kept_deletions.h"
#include "app/database/models/taken_give_backs.h"

namespace PulledDeletions {

namespace {

// The module whose delete right undoes a deletion of the collection's records, and what its
// records are called.
struct Owner {
    ModuleKey module;
    const char* records;
};

Owner ownerOf(const QString& collection)
{
    if (collection == QLatin1String("client_info"))
        return {ModuleKey::client, "customers"};
    // A product's specifications and bill of material are restored with it, by its right.
    if (collection == QLatin1String("product_info") || collection == QLatin1String("product_specification_info")
        || collection == QLatin1String("product_schema_info"))
        return {ModuleKey::product, "products"};
    return {ModuleKey::inventory, "stock documents"};
}

bool mayRestore(const QString& collection)
{
    try {
        return PermissionsManager::checkModuleAccess(AccessLevel::delete_, ownerOf(collection).module);
    } catch (const std::exception&) {
        return false; // nobody signed in: nothing can be sent
    }
}

} // namespace

QString keptMessage(const QString& record, const QString& collection, bool restored)
{
    const QString used = QStringLiteral("%1 was deleted on another device, but work on this device not yet sent "
                                        "uses it.")
                             .arg(record);
    if (restored)
        return used + QStringLiteral(" It is kept and restored for everyone.");
    return used
        + QStringLiteral(" It is kept on this device only: restoring it needs the right to delete %1.")
              .arg(QLatin1String(ownerOf(collection).records));
}

QCoro::Task<void> take(QString collection, QString id, QString updated,
                       std::function<QCoro::Task<void>(QString)> remove)
{
    if (!KeptDeletions::applies(collection)) {
        QCoro::Task<void> removing = remove(id);
        co_await std::move(removing);
        co_return;
    }
    const bool restore = mayRestore(collection);
    QCoro::Task<KeptDeletions::Decision> deciding = InventoryAppDatabase::instance().run(
        [collection, id, updated, restore](sql::Connection& c) {
            return KeptDeletions::decide(c, collection, id, updated, restore);
        });
    const KeptDeletions::Decision decision = co_await std::move(deciding);
    if (!decision.keep) {
        QCoro::Task<void> removing = remove(id);
        co_await std::move(removing);
        co_return;
    }
    if (!decision.tell.isEmpty())
        Q_EMIT SyncService::instance().userMessage(keptMessage(decision.tell, collection, restore));
    if (collection == sql::collectionOf<inventory_status_info>()) {
        QCoro::Task<void> takingBack = takeBackGiveBacks();
        co_await std::move(takingBack);
    }
}

QCoro::Task<void> takeBackGiveBacks()
{
    const auto taking = mayRestore(sql::collectionOf<inventory_doc_info>()) ? TakenGiveBacks::Taking::everywhere
                                                                             : TakenGiveBacks::Taking::hereOnly;
    auto& db = InventoryAppDatabase::instance();
    QCoro::Task<TakenGiveBacks::Result> takingBack = db.transaction(
        [taking](sql::Connection& c) { return TakenGiveBacks::takeBack(c, {}, taking); });
    const TakenGiveBacks::Result taken = co_await std::move(takingBack);
    for (const QString& batch : taken.batches)
        db.notifyListeners(ListenerTables::inventory_status_info, batch, ListenerEvents::upsert);
    for (const QString& notice : taken.notices)
        Q_EMIT SyncService::instance().userMessage(notice);
}

void announceBroughtBack(const QString& collection, const QString& id)
{
    InventoryAppDatabase& db = InventoryAppDatabase::instance();
    if (collection == QLatin1String("client_info")) {
        db.notifyListeners(ListenerTables::client_info, id, ListenerEvents::upsert);
    } else if (collection == QLatin1String("product_info")) {
        db.notifyListeners(ListenerTables::product_info, id, ListenerEvents::upsert);
    } else if (collection == QLatin1String("inventory_doc_info")) {
        db.notifyListeners(ListenerTables::inventory_doc_info, id, ListenerEvents::upsert);
        db.notifyListeners(ListenerTables::inventory_info, QString(), ListenerEvents::bulk);
        db.notifyListeners(ListenerTables::inventory_status_info, QString(), ListenerEvents::upsert);
    }
}

QCoro::Task<bool> mayBeSent(QString collection, QString id)
{
    QCoro::Task<KeptDeletions::Withdrawal> withdrawing = InventoryAppDatabase::instance().run(
        [collection, id](sql::Connection& c) { return KeptDeletions::withdrawDeletion(c, collection, id); });
    const KeptDeletions::Withdrawal withdrawn = co_await std::move(withdrawing);
    if (withdrawn.record.isEmpty())
        co_return true;
    announceBroughtBack(collection, id);
    Q_EMIT SyncService::instance().userMessage(
        QStringLiteral("%1 was not deleted: work from another device uses it.").arg(withdrawn.record));
    for (const QString& notice : withdrawn.notices)
        Q_EMIT SyncService::instance().userMessage(notice);
    co_return false;
}

} // namespace PulledDeletions
