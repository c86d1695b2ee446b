/*
 * Writes batches together with their documents, status rows and specifications, and announces the
 * results. Methods hand a lambda to the worker, where it gets the connection, and resume once it
 * has run. Writes that span several tables go through one transaction, and listeners are notified
 * only after it has returned, so they never hear of rows that were rolled back. Static forms that
 * take a connection join the caller's transaction, which is how deleting a document reuses the
 * deletion of a single batch.
 */
#include "inventory_db.h"

#include "app/database/models/table_access.h"

#include "app/database/models/server_mappings.h"

#include "app/database/inventory_app_database.h"
#include "app/database/models/inventory_doc_db.h"
#include "app/database/models/preference_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/database/queries/reverse_bom.h"
#include "app/database/schema/batch_specification_info.h"
#include "app/database/sync_state.h"

#include <stdexcept>

// The lambdas handed to the worker capture by reference: the coroutine's parameters live in
// its frame until the await ends (and GCC 12 destroys a by-value capture of a lambda in a
// co_await expression twice).
namespace {

// Matches a row in any sync state, unlike the two live conditions built below.
const QString byId = QStringLiteral("\"id\" = ?");
const QString liveById = byId + QStringLiteral(" AND ") + SyncState::live;
const QString liveOfBatch = QStringLiteral("\"inventory_id\" = ? AND ") + SyncState::live;

} // namespace

// Built on the first call and kept until the process ends; C++ makes that first initialization
// thread-safe.
InventoryDB& InventoryDB::instance()
{
    static InventoryDB object;
    return object;
}

// Works on the caller's connection, so it takes part in whatever transaction is open there and
// notifies nobody. `action` must be the state the batch had before the deletion, because the row
// is not read again here: it alone decides between removing and flagging.
void InventoryDB::markInventoryDeleted(sql::Connection& c, const QString& id, int action)
{
    if (action == enumIndex(ActionTypes::create)) {
        SyncState::removeById<inventory_info>(c, id);
        return;
    }
    // The former state is noted from the argument, since the next line overwrites the one held in
    // the row.
    StatesBeforeDeletion::note(c, sql::tableInfo<inventory_info>().name, id, enumFromIndex<ActionTypes>(action));
    SyncState::set<inventory_info>(c, id, ActionTypes::delete_);
}

// Runs the connection form as a job of its own and announces nothing; a caller that needs
// listeners told must do it.
QCoro::Task<void> InventoryDB::markInventoryDeleted(QString id, int action)
{
    co_await InventoryAppDatabase::instance().run([&](sql::Connection& c) { markInventoryDeleted(c, id, action); });
}

QCoro::Task<void> InventoryDB::bulkUpsertInventory(QList<inventory_info> rows)
{
    // A batch number held by another local batch refuses the row: that batch stays.
    const QList<inventory_info> written = co_await TableAccess<inventory_info>::storeFromServer(rows);
    // Walks the list of rows that were stored, not `rows`, so a refused row causes no notice.
    for (const inventory_info& row : std::as_const(written))
        InventoryAppDatabase::instance().notifyListeners(ListenerTables::inventory_info, row.id, ListenerEvents::upsert,
                                                         row);
}

QCoro::Task<void> InventoryDB::upsertInventoryFromServer(QList<QJsonObject> records)
{
    // Each record is converted before its own worker job starts, so other jobs can run between two
    // records and no transaction spans the list.
    for (const QJsonObject& record : std::as_const(records)) {
        const inventory_info row = InventoryInfoExtended::toInventoryInfo(record);
        co_await InventoryAppDatabase::instance().run([&](sql::Connection& c) { c.upsert(row); });
    }
    // One notice with an empty id stands for the whole list; it is sent for an empty list too.
    InventoryAppDatabase::instance().notifyListeners(ListenerTables::inventory_info, QString(), ListenerEvents::bulk);
}

// Gives none both for an unknown id and for a batch that is no longer live.
QCoro::Task<std::optional<inventory_info>> InventoryDB::getInventoryById(QString id)
{
    co_return co_await InventoryAppDatabase::instance().run(
        [&](sql::Connection& c) { return c.selectSingleOrNull<inventory_info>(liveById, {id}); });
}

QCoro::Task<std::optional<inventory_doc_info>> InventoryDB::getInventoryDoc(QString id)
{
    co_return co_await InventoryAppDatabase::instance().run(
        [&](sql::Connection& c) { return c.selectSingleOrNull<inventory_doc_info>(liveById, {id}); });
}

namespace {

// Called inside the document's transaction, so a rollback takes the number back as well. Without a
// number the stored one stays as it is.
void storeDocNumber(sql::Connection& c, const std::optional<QString>& number)
{
    if (number)
        PreferenceDB::putSharedString(c, Preferences::lastDocNumber, *number);
}

// Once the transaction has committed: the number's listeners and its push.
void announceDocNumber(const std::optional<QString>& number)
{
    if (number)
        PreferenceDB::instance().announceShared(Preferences::lastDocNumber, *number);
}

} // namespace

// The document, its number and every entry are written in one transaction. An exception from any
// of these writes leaves through the await, so neither the document nor the number is announced.
QCoro::Task<bool> InventoryDB::addDocument(inventory_doc_info document, QList<InventoryEntryItem> entries,
                                           std::optional<QString> lastDocNumber)
{
    co_await InventoryAppDatabase::instance().transaction([&](sql::Connection& c) {
        c.upsert(document);
        storeDocNumber(c, lastDocNumber);
        for (const InventoryEntryItem& entry : std::as_const(entries)) {
            c.upsert(entry.inventory);
            // The batch's own snapshot goes first, followed by the snapshots of the materials it
            // consumed. An entry with two consumptions thus passes three rows in one call.
            InventoryStatusDB::addInventoryStatus(c, QList{entry.inventoryStatus} + entry.bomInventoryStatus);
            for (const batch_specification_info& specification : entry.batchSpecifications)
                c.upsert(specification);
        }
    });
    InventoryAppDatabase::instance().notifyListeners(ListenerTables::inventory_doc_info, document.id,
                                                     ListenerEvents::upsert, document);
    announceDocNumber(lastDocNumber);
    co_return true;
}

// The variant of addDocument for documents that bring no new batches: only status rows are written
// beside the header, with the same order of commit first and notices after.
QCoro::Task<bool> InventoryDB::writeDocumentWithStatus(inventory_doc_info document,
                                                       QList<inventory_status_info> statusRows,
                                                       std::optional<QString> lastDocNumber)
{
    co_await InventoryAppDatabase::instance().transaction([&](sql::Connection& c) {
        c.upsert(document);
        InventoryStatusDB::addInventoryStatus(c, statusRows);
        storeDocNumber(c, lastDocNumber);
    });
    InventoryAppDatabase::instance().notifyListeners(ListenerTables::inventory_doc_info, document.id,
                                                     ListenerEvents::upsert, document);
    announceDocNumber(lastDocNumber);
    co_return true;
}

QCoro::Task<bool> InventoryDB::updateDocument(inventory_doc_info document, QList<inventory_status_info> statusRows)
{
    // The transaction is opened by hand inside a plain run; the header, the clearing of `extras`
    // and the status rows still commit or fail together.
    auto work = [&](sql::Connection& c) {
        c.transaction([&] {
            c.upsert(document);
            // A header without a vehicle number clears the stored one.
            if (!document.extras) {
                // The upsert skips empty columns, so it cannot erase a value. This companion
                // carries `extras` alone, explicitly set to null, and the update therefore touches
                // no other column.
                InventoryDocInfoCompanion cleared;
                cleared.set(&inventory_doc_info::extras, std::optional<QString>());
                c.update(cleared, byId, {document.id});
            }
            InventoryStatusDB::addInventoryStatus(c, statusRows);
        });
    };
    co_await InventoryAppDatabase::instance().run(work);
    InventoryAppDatabase::instance().notifyListeners(ListenerTables::inventory_doc_info, document.id,
                                                     ListenerEvents::upsert, document);
    co_return true;
}

QCoro::Task<bool> InventoryDB::addDispatchOrReturnEntry(inventory_doc_info document,
                                                        QList<inventory_status_info> statusRows,
                                                        std::optional<QString> lastDocNumber)
{
    co_return co_await writeDocumentWithStatus(std::move(document), std::move(statusRows), std::move(lastDocNumber));
}

// Works in a fixed order: check that the document is live, compute the reversals, mark the
// children and batches, mark the document, then store the reversals. Moving the marking ahead of
// the computation would lose the rows it searches through.
QCoro::Task<void> InventoryDB::markDeleteDocumentTransaction(QString documentId)
{
    struct Outcome {
        std::optional<inventory_doc_info> document; // the live row before it was marked
    };
    const Outcome outcome = co_await InventoryAppDatabase::instance().transaction([&](sql::Connection& c) {
        // A document deleted meanwhile (from a second dialog of it) has given its material
        // back already: its batches' consumptions must not be reversed again.
        if (!c.selectSingleOrNull<inventory_doc_info>(liveById, {documentId}))
            return Outcome{};
        // Read once before anything is marked, so `batch.action` below still holds the state from
        // before this deletion.
        const QList<inventory_info> batches =
            c.select<inventory_info>(QStringLiteral("\"inventory_doc_id\" = ?"), {documentId});

        // The material is given back first: the consumptions are found through the batches' own
        // status rows, which the marking below removes when they were never uploaded. Each
        // reversal sees the ones prepared before it, so two productions that drew on one
        // material batch both give their share back.
        QList<inventory_status_info> reverse;
        for (const inventory_info& batch : batches)
            reverse += ReverseBoM::calculate(c, batch.id, reverse);

        for (const inventory_info& batch : batches) {
            // The select has returned a complete list before the loop starts, so removing rows
            // inside the body does not disturb the iteration.
            for (const batch_specification_info& specification :
                 c.select<batch_specification_info>(liveOfBatch, {batch.id}))
                SyncState::markDeleted<batch_specification_info>(c, specification.id);
            for (const inventory_status_info& status : c.select<inventory_status_info>(liveOfBatch, {batch.id}))
                SyncState::markDeleted<inventory_status_info>(c, status.id);
            markInventoryDeleted(c, batch.id, batch.action);
        }
        // Returns the row as it was before marking, which the listeners get after the commit.
        Outcome result{InventroyDocDB::markDocStatusDeleted(c, documentId)};
        // Stored after the marking loop, which takes every live status row of this document's
        // batches; a reversal written earlier for one of those batches would be marked along with
        // them.
        InventoryStatusDB::addInventoryStatus(c, reverse);
        return result;
    });

    // Also reached when the document was not live: the notice then carries an empty value instead
    // of a row.
    InventoryAppDatabase::instance().notifyListeners(ListenerTables::inventory_doc_info, documentId,
                                                     ListenerEvents::delete_,
                                                     outcome.document ? std::any(*outcome.document) : std::any());
    // The empty id covers the status rows of all batches touched, material batches included.
    InventoryAppDatabase::instance().notifyListeners(ListenerTables::inventory_status_info, QString(),
                                                     ListenerEvents::upsert);
    InventoryAppDatabase::instance().notifyListeners(ListenerTables::inventory_doc_info, documentId,
                                                     ListenerEvents::delete_);
}
