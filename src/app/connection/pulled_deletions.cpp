/*
 * Settles deletions that cross between devices. take() handles one coming from the server: it asks
 * KeptDeletions::decide, then either runs the caller's removal or tells the user and, for a batch
 * or a status row, puts right what hangs on it. mayBeSent() handles the other direction, where a
 * deletion made here is withdrawn and open screens are told of the record again. Whether a kept
 * record is restored for everyone or stays on this device follows from the signed-in user's delete
 * right, which is looked up at each call.
 */
#include "pulled_deletions.h"

#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_filter.h"
#include "app/connection/sync_service.h"
#include "app/connection/synced_table.h"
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

// A collection not named here falls to the inventory module, so a new collection with another
// owner needs its own branch.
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

// Without a sign-in the answer is false rather than an exception, so a deletion can still be
// decided, with the narrower outcome of keeping the record on this device only.
bool mayRestore(const QString& collection)
{
    try {
        return PermissionsManager::checkModuleAccess(AccessLevel::delete_, ownerOf(collection).module);
    } catch (const std::exception&) {
        return false; // nobody signed in: nothing can be sent
    }
}

// The rows of the kept batch `batchId` that the server holds deleted and this device never held:
// a colleague sent them, then deleted their document. A device deletes a batch's rows only with
// its document, so a kept document is kept whole only when those rows come back too: they are
// fetched, stored as the server has them, and kept as the batch's own rows are (sent un-deleted
// with `restore`, which every device then pulls).
QCoro::Task<void> keepRowsNeverHeld(QString batchId, bool restore)
{
    auto& db = InventoryAppDatabase::instance();
    for (const QString& collection :
         {sql::collectionOf<inventory_status_info>(), sql::collectionOf<batch_specification_info>()}) {
        // A collection without a synced table has nowhere to store its rows and is passed over.
        const SyncedTable* table = SyncedTables::byCollection(collection);
        if (!table)
            continue;
        // For batch id b1 this gives: inventory_id = "b1" && isdeleted = true.
        const QString filter =
            SyncFilter::equals(QStringLiteral("inventory_id"), batchId) + QStringLiteral(" && isdeleted = true");
        QCoro::Task<QList<pb::RecordModel>> fetching =
            PocketBaseService::instance().pb().collection(collection).getFullList(filter);
        const QList<pb::RecordModel> deleted = co_await std::move(fetching);
        const QString localTable = sql::quoted(table->localTable);
        for (const pb::RecordModel& model : deleted) {
            // The query does not look at isdeleted, so a row stored here in a deleted state counts
            // as held too. The table name is put into the text because SQL cannot bind a name as a
            // parameter; the id is bound.
            QCoro::Task<bool> asking = db.run([localTable, id = model.id](sql::Connection& c) {
                return c.queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE id = ?)").arg(localTable),
                                    {id})
                    .toBool();
            });
            if (co_await std::move(asking))
                continue; // held here: its own deletion is decided as it comes
            QJsonObject record = model.toJson();
            // The server's copy says deleted. The value is replaced before the row is stored, so
            // that apply() receives a live row.
            record.insert(QStringLiteral("isdeleted"), false);
            QCoro::Task<void> storing = table->apply(record);
            co_await std::move(storing);
            // Comes after the storing, so that the decision is about a row the device already has.
            // The returned decision is not read: these rows belong to the batch take() has dealt
            // with, and no message is shown for each of them.
            QCoro::Task<KeptDeletions::Decision> keeping =
                db.run([collection, id = model.id, updated = model.updated, restore](sql::Connection& c) {
                    return KeptDeletions::decide(c, collection, id, updated, restore);
                });
            co_await std::move(keeping);
        }
    }
}

} // namespace

// The collection matters only when the record was not restored: for "client_info" the text then
// ends in "the right to delete customers."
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

// The parameters are taken by value because the coroutine goes on after its first wait, when
// references to the caller's arguments might no longer hold.
QCoro::Task<void> take(QString collection, QString id, QString updated,
                       std::function<QCoro::Task<void>(QString)> remove)
{
    // Collections outside KeptDeletions are removed without a decision or a message.
    if (!KeptDeletions::applies(collection)) {
        QCoro::Task<void> removing = remove(id);
        co_await std::move(removing);
        co_return;
    }
    // Looked up once and used for the decision, the message and the fetched rows, so that the
    // three agree even if the rights change during a wait.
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
    // An empty `tell` means there is nothing to say; the record is kept all the same.
    if (!decision.tell.isEmpty())
        Q_EMIT SyncService::instance().userMessage(keptMessage(decision.tell, collection, restore));
    // The id is the batch's own here. The missing rows must be stored before the give-backs are
    // looked at below, since a fetched status row can be the production that makes them wrong.
    if (collection == sql::collectionOf<inventory_info>()) {
        QCoro::Task<void> fetching = keepRowsNeverHeld(id, restore);
        co_await std::move(fetching);
    }
    // A kept production stands, and so does one of a kept batch fetched above.
    if (collection == sql::collectionOf<inventory_status_info>() || collection == sql::collectionOf<inventory_info>()) {
        QCoro::Task<void> takingBack = takeBackGiveBacks();
        co_await std::move(takingBack);
    }
}

// The right is looked up for stock documents whatever led here, because the give-backs belong to a
// production document.
QCoro::Task<void> takeBackGiveBacks()
{
    const auto taking = mayRestore(sql::collectionOf<inventory_doc_info>()) ? TakenGiveBacks::Taking::everywhere
                                                                             : TakenGiveBacks::Taking::hereOnly;
    auto& db = InventoryAppDatabase::instance();
    // All give-backs are taken back in one transaction, so a failure part way leaves none of them
    // half done.
    QCoro::Task<TakenGiveBacks::Result> takingBack = db.transaction(
        [taking](sql::Connection& c) { return TakenGiveBacks::takeBack(c, {}, taking); });
    const TakenGiveBacks::Result taken = co_await std::move(takingBack);
    // Listeners hear of the batches only after the transaction has ended, so a screen that reads
    // again finds the finished state.
    for (const QString& batch : taken.batches)
        db.notifyListeners(ListenerTables::inventory_status_info, batch, ListenerEvents::upsert);
    for (const QString& notice : taken.notices)
        Q_EMIT SyncService::instance().userMessage(notice);
}

// Collections without a branch are not announced.
void announceBroughtBack(const QString& collection, const QString& id)
{
    InventoryAppDatabase& db = InventoryAppDatabase::instance();
    if (collection == QLatin1String("client_info")) {
        db.notifyListeners(ListenerTables::client_info, id, ListenerEvents::upsert);
    } else if (collection == QLatin1String("product_info")) {
        db.notifyListeners(ListenerTables::product_info, id, ListenerEvents::upsert);
    } else if (collection == QLatin1String("inventory_doc_info")) {
        db.notifyListeners(ListenerTables::inventory_doc_info, id, ListenerEvents::upsert);
        // The id at hand is the document's, so its batches and their status rows are announced
        // with an empty id, which names no single row.
        db.notifyListeners(ListenerTables::inventory_info, QString(), ListenerEvents::bulk);
        db.notifyListeners(ListenerTables::inventory_status_info, QString(), ListenerEvents::upsert);
    }
}

// An empty `record` in the withdrawal means that nothing stood in the way, and the deletion goes.
// Otherwise the caller must not send it: the record is announced, the user gets the reason first
// and then the further notices.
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
