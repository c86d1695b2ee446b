/*
 * Declares the tables kept in step with the server and the database steps their sync is built
 * from. declareTables starts from the shared TableOps of each record type, replaces single steps
 * and turns the result into a SyncedTable; SyncedTables::all() builds that list once and hands it
 * out. Products take their own path: each pulled record releases an overtaken local change, is
 * checked for a change still waiting, is stored, recorded as seen and followed by its images. The
 * SyncLoops helpers run short jobs on the local database, sort refused writes into kinds and send
 * single records to the server, noting its answer.
 */
#include "synced_table.h"

#include "app/database/models/batch_specification_db.h"
#include "app/database/models/batch_specificationschema_db.h"
#include "app/database/models/category_db.h"
#include "app/database/models/client_db.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_doc_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/database/models/preference_db.h"
#include "app/database/models/image_db.h"
#include "app/database/models/kept_deletions.h"
#include "app/database/models/product_db.h"
#include "app/database/models/product_schema_db.h"
#include "app/database/models/pull_retry.h"
#include "app/database/models/specification_db.h"

#include "platform/sql/sql_error.h"

#include "app/connection/pocketbase_service.h"
#include "app/connection/product_images.h"
#include "app/connection/sync_service.h"
#include "app/connection/unique_numbers.h"
#include "platform/pocketbase/record_service.h"
#include "app/domain/log_categories.h"

#include <QDebug>

using SyncLoops::discard;
using P = Preferences;

namespace {

const QString& productCollection = sql::collectionOf<product_info>();

// Gives back the row with a fresh number, or nothing in two cases: the error is not about a taken
// number, or renumber found no replacement. The parameters are taken by value because the
// coroutine still needs them after it suspends.
template <sql::Record R>
QCoro::Task<std::optional<R>> renumberIfTaken(UniqueNumbers::Numbered table, QString R::*number, R row,
                                              std::exception_ptr error)
{
    if (!UniqueNumbers::isTaken(error, table))
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> renumbering = UniqueNumbers::renumber(table, row.id, row.*number);
    const std::optional<QString> renumbered = co_await std::move(renumbering);
    if (!renumbered)
        co_return std::nullopt;
    // The row in hand was read before the renumbering, so it has to be given the new number too;
    // otherwise the caller would go on with the refused one.
    row.*number = *renumbered;
    co_return row;
}

// The table's `number` names one record of the company (UniqueNumbers).
template <sql::Record R>
void keepNumbersUnique(TableOps<R>& ops, const UniqueNumbers::Numbered& table, QString R::*number)
{
    // The table arrives by reference but is captured by copy, since ops lives on after this call.
    // The lambda is no coroutine itself: it passes its captures by value to one, so the task holds
    // its own copies.
    ops.renumberRefused = [table, number](R row, std::exception_ptr error) {
        return renumberIfTaken<R>(table, number, row, error);
    };
    ops.yieldNumber = [table, number](R row) { return UniqueNumbers::yieldTo(table, row.*number, row.id); };
}

// Products are stored one by one, each followed by its images. A product the store refuses
// (its code is used here already) is skipped with its images.
QCoro::Task<int> storeProducts(TableOps<product_info> ops, QList<QJsonObject> records, SyncLoops::PageEnd end)
{
    // Counts records that do not convert and rows the store reports as skipped. Deletions,
    // products with a waiting change and deferred rows are left out: a page with one unreadable
    // record, one skipped row and one deferred row returns 2.
    int skipped = 0;
    QStringList deferred;
    for (const QJsonObject& record : std::as_const(records)) {
        // Deletions are handled before the conversion because they need only the id and the update
        // time, so a deleted record that would not convert still takes effect.
        if (SyncLoops::isDeleted(record)) {
            QCoro::Task<void> taking =
                PulledDeletions::take(productCollection, record.value(QStringLiteral("id")).toString(),
                                      record.value(QStringLiteral("updated")).toString(), ops.remove);
            co_await std::move(taking);
            continue;
        }
        const std::optional<product_info> row = SyncLoops::convert<product_info>(productCollection, record);
        if (!row) {
            ++skipped;
            continue;
        }
        // One entry, from the id to the server's update time. The same stamp serves the release
        // before the store and the record of what was seen after it.
        const ServerSeen::Stamps stamp{{row->id, record.value(QStringLiteral("updated")).toString()}};
        // This must come before the action is read below: a waiting change that the server's newer
        // copy replaces is released here, and the product can then be stored in the same pass.
        QCoro::Task<void> releasing = SyncLoops::releaseChanged(productCollection, sql::tableInfo<product_info>().name,
                                                                stamp, SyncLoops::copiesOf<product_info>({*row}));
        co_await std::move(releasing);
        // A product waiting for upload keeps its row and its images until it has been pushed.
        const ActionTypes state = co_await ProductDB::instance()._getProductAction(row->id);
        // The product is neither counted as skipped nor deferred, and its stamp is not recorded as
        // seen.
        if (state != ActionTypes::none)
            continue;
        using SyncLoops::StoreOutcome;
        // Three ways on: a stored row continues to its images, a skipped one is counted, and any
        // other outcome puts the id on the list to be tried again.
        const StoreOutcome stored = co_await SyncLoops::storeOne<product_info>(ops, productCollection, *row);
        if (stored != StoreOutcome::stored) {
            if (stored == StoreOutcome::skipped)
                ++skipped;
            else
                deferred << row->id;
            continue;
        }
        // Recorded only after the store succeeded, so a refused row is not taken for one this
        // device already holds.
        QCoro::Task<void> recording = SyncLoops::recordSeen(productCollection, stamp);
        co_await std::move(recording);
        co_await ProductImages::storeRecordImages(record);
    }
    // The rows were written in separate steps, so the end of the page gets a run of its own,
    // together with the retry notes. An exception in the loop leaves before this point, and the
    // end does not run for a half-handled page.
    co_await SyncLoops::endApart(SyncLoops::deferringTo(end, productCollection, deferred));
    co_return skipped;
}

// Rows go before images, and an exception while pushing the rows leaves the images unsent in this
// round.
QCoro::Task<void> pushProducts(TableOps<product_info> ops)
{
    co_await SyncLoops::pushRows<product_info>(ops, productCollection);
    co_await ProductImages::push();
}

// A waiting image, a pending download among them, counts as a pending product.
QCoro::Task<bool> productsPending(TableOps<product_info> ops)
{
    // The images are queried only when no product row is waiting.
    const bool products = co_await SyncLoops::hasPendingRows<product_info>(ops);
    if (products)
        co_return true;
    const QList<image_info> images = co_await ImageDB::instance().getUnSyncedImage();
    co_return !images.isEmpty();
}

// The replaced steps must be set on products before the lambdas below are made, because each of
// them captures its own copy; a step changed later would not reach them.
SyncedTable describeProducts()
{
    // Server rows reach the product listeners; the images go with the products.
    TableOps<product_info> products = TableOps<product_info>::shared();
    products.upsertMany = [](QList<product_info> rows) { return ProductDB::instance().storeProductsFromServer(rows); };
    keepNumbersUnique(products, UniqueNumbers::products(), &product_info::code);

    SyncedTable table = describeTable(P::lastSyncProduct, P::lastSyncDeleteProduct, products);
    // Replaces the general page handling with storeProducts, which needs each record's JSON for
    // the images as well as the converted row.
    table.preparePage = SyncLoops::storedAsIs([products](QList<QJsonObject> records, SyncLoops::PageEnd end) {
        return storeProducts(products, records, end);
    });
    table.push = [products] { return pushProducts(products); };
    table.hasPending = [products] { return productsPending(products); };
    table.afterPull = [] { return ProductImages::download(); };
    return table;
}

// The tables whose listeners hear of the sync's writes take those steps from their data-access
// objects, which announce them; the others use the shared access as it is.
QList<SyncedTable> declareTables()
{
    TableOps<category_info> categories = TableOps<category_info>::shared();
    categories.markSynced = [](category_info sent) {
        return discard(CategoryDB::instance().setCategoryAction(sent.id, ActionTypes::none, sent));
    };
    categories.upsertMany = [](QList<category_info> rows) { return CategoryDB::instance().bulkUpsertCategory(rows); };
    categories.sendsUpdates = false;

    TableOps<batch_specification_schema_info> schemas = TableOps<batch_specification_schema_info>::shared();
    schemas.markSynced = [](batch_specification_schema_info sent) {
        return discard(
            BatchSpecificationschemaDB::instance().setBatchSpecificationSchemaAction(sent.id, ActionTypes::none, sent));
    };
    schemas.remove = [](QString id) {
        return discard(BatchSpecificationschemaDB::instance().deleteBatchSpecificationById(id));
    };
    schemas.upsertMany = [](QList<batch_specification_schema_info> rows) {
        return BatchSpecificationschemaDB::instance().bulkUpsertBatchSpecificationSchema(rows);
    };

    TableOps<client_info> clients = TableOps<client_info>::shared();
    clients.markSynced = [](client_info sent) {
        return ClientDB::instance().setClientAction(sent.id, ActionTypes::none, sent);
    };
    clients.remove = [](QString id) { return ClientDB::instance().deleteClientById(id); };
    clients.upsertMany = [](QList<client_info> rows) { return ClientDB::instance().bulkUpsertClient(rows); };

    TableOps<inventory_doc_info> documents = TableOps<inventory_doc_info>::shared();
    documents.upsertMany = [](QList<inventory_doc_info> rows) {
        return InventroyDocDB::instance().bulkUpsertInventoryDoc(rows);
    };

    TableOps<inventory_info> batches = TableOps<inventory_info>::shared();
    batches.upsertMany = [](QList<inventory_info> rows) { return InventoryDB::instance().bulkUpsertInventory(rows); };
    // Batches get the same treatment as products, with batchNo in the place of code.
    keepNumbersUnique(batches, UniqueNumbers::batches(), &inventory_info::batchNo);

    TableOps<inventory_status_info> statuses = TableOps<inventory_status_info>::shared();
    // A batch's rows of one date stand in the order the server created them, so the server rows'
    // write knows their creation; this device's own rows are sent in the order they were made, so
    // that their server order is that one.
    // Moves a colleague's rows made impossible, and material they left short, are told.
    statuses.upsertCreated = [](QList<inventory_status_info> rows, ServerSeen::Stamps created) -> QCoro::Task<void> {
        // This lambda is a coroutine and captures nothing, which matters: captures would live in
        // the closure, not in the coroutine's frame. The rows and stamps are parameters by value
        // and so survive each suspension. Notices are sent only once the store has finished.
        QCoro::Task<QStringList> storing = InventoryStatusDB().storeInventoryStatusFromServer(rows, created);
        const QStringList notices = co_await std::move(storing);
        for (const QString& notice : notices)
            Q_EMIT SyncService::instance().userMessage(notice);
        // A give-back pulled may return what a production kept here took.
        QCoro::Task<void> takingBack = PulledDeletions::takeBackGiveBacks();
        // Runs after the store so that it can see the rows just pulled.
        co_await std::move(takingBack);
    };
    statuses.pending = [] {
        return TableAccess<inventory_status_info>::rows(QStringLiteral("\"action\" > 0 ORDER BY rowid"));
    };
    statuses.markCreated = [](inventory_status_info sent, QString created) {
        return InventoryStatusDB().markInventoryStatusCreated(sent, created);
    };

    // Held in a variable because one flag is changed after describeTable; the other tables in the
    // list keep its default.
    SyncedTable documentTable = describeTable(P::lastSyncInventoryDoc, P::lastSyncDeleteInventoryDoc, documents);
    documentTable.wholeRecordsOnDeletion = true;

    // The order is kept by all(), so a walk through the list meets categories before products, and
    // documents before batches before their statuses. Keep it in mind when adding a table.
    return {
        describeTable(P::lastSyncCategory, P::lastSyncDeleteCategory, categories),
        describeProducts(),
        describeTable<specification_info>(P::lastSyncSpecification, P::lastSyncDeleteSpecification),
        describeTable<product_schema_info>(P::lastSyncProductSchema, P::lastSyncDeleteProductSchema),
        describeTable(P::lastSyncBatchSpecSchema, P::lastSyncDeleteBatchSpecSchema, schemas),
        describeTable(P::lastSyncClient, P::lastSyncDeleteClient, clients),
        documentTable,
        describeTable(P::lastSyncInventory, P::lastSyncDeleteInventory, batches),
        describeTable(P::lastSyncInventoryStatus, P::lastSyncDeleteInventoryStatus, statuses),
        describeTable<batch_specification_info>(P::lastSyncBatchSpecification, P::lastSyncDeleteBatchSpecification),
    };
}

} // namespace

namespace SyncedTables {

// Built on the first call and kept until the program ends, so references and pointers to its
// entries stay valid. The language makes this first construction happen once even with several
// threads.
const QList<SyncedTable>& all()
{
    static const QList<SyncedTable> tables = declareTables();
    return tables;
}

// Returns a pointer into the list of all(), which the caller must not delete, or null for a
// collection that is not synchronised here. The comparison is exact, including case.
const SyncedTable* byCollection(const QString& collection)
{
    for (const SyncedTable& table : all())
        if (table.collection == collection)
            return &table;
    return nullptr;
}

} // namespace SyncedTables

namespace SyncLoops {

// A missing field or one that is not a JSON boolean counts as not deleted: the string "true" gives
// false.
bool isDeleted(const QJsonObject& record)
{
    return record.value(QStringLiteral("isdeleted")).toBool(false);
}

// The same rule for a record still held as text: only a true literal counts.
bool isDeleted(const pb::RecordText& record)
{
    return record.value(QLatin1StringView("isdeleted")).kind == pb::ValueText::Kind::True;
}

// A missing value or one that is not a string gives an empty string; the number 5 does not become
// "5".
QString textOf(const QJsonObject& record, QLatin1StringView key)
{
    return record.value(key).toString();
}

QString textOf(const pb::RecordText& record, QLatin1StringView key)
{
    return record.value(key).toString();
}

// Tells whether a write failed because of the record itself, so that one bad record can be told
// apart from a failing database. The error is rethrown to learn its type and must not be null.
// Exceptions of other kinds give false.
bool isRecordRefusal(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const sql::InvalidDataError&) {
        return true;
    } catch (const sql::SqlError& e) {
        // The engine's primary codes of a refused value: too big, constraint, type mismatch, range.
        const int code = e.engineCode() & 0xff;
        // The mask removes the extended part of the code: a unique violation reported as 2067 is 8
        // * 256 + 19, and so becomes 19.
        return code == 18 || code == 19 || code == 20 || code == 25;
    } catch (...) {
        return false;
    }
}

// Picks out refusals that depend on other rows, so the same row may be accepted later, once a
// clashing row has changed or a referenced one has arrived. What it accepts isRecordRefusal
// accepts too, so a caller that treats them differently has to ask this first.
bool isPassingRefusal(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const sql::SqlError& e) {
        // The engine's own texts of the two constraints.
        const QString text = QString::fromUtf8(e.what());
        // Code 19 alone is too wide: "NOT NULL constraint failed" carries it as well, but lies in
        // the row itself and gives false here.
        return (e.engineCode() & 0xff) == 19
            && (text.contains(QLatin1String("UNIQUE constraint failed"))
                || text.contains(QLatin1String("FOREIGN KEY constraint failed")));
    } catch (...) {
        return false;
    }
}

// The collection is part of the key so that equal ids in two collections stay apart: "a" and "x1"
// give "a/x1".
QString retryKey(const QString& collection, const QString& id)
{
    return collection + QLatin1Char('/') + id;
}

// With nothing deferred the end comes back unchanged, and it may be empty. Otherwise the retry
// notes and the end share one connection and one job, notes first.
PageEnd deferringTo(PageEnd end, QString collection, QStringList deferred)
{
    if (deferred.isEmpty())
        return end;
    return [end, collection, deferred](sql::Connection& c) {
        PullRetry::note(c, collection, deferred);
        if (end)
            end(c);
    };
}

namespace {

// Nothing is stored here. The records are kept in the returned function, and the store starts when
// that is called with the end of the page.
QCoro::Task<PageWrite> asIs(PageStore store, QList<QJsonObject> records)
{
    PageWrite write = [store, records](PageEnd end) { return store(records, end); };
    co_return write;
}

} // namespace

// Adapts a store that works on JSON objects to the two stages of prepare and write, leaving all
// the work to the second.
PagePrepare storedAsIs(PageStore store)
{
    return [store](pb::PageRecords records) { return asIs(store, records.objects()); };
}

// An empty end is allowed and makes the job do nothing.
QCoro::Task<void> endApart(PageEnd end)
{
    return InventoryAppDatabase::instance().run([end](sql::Connection& c) {
        if (end)
            end(c);
    });
}

void logSkipped(const QString& collection, const QString& id, const char* why)
{
    // The id and collection alone: record contents may hold what is not ours to log.
    qCWarning(lcSync).noquote() << "Skipped server record" << id << "of" << collection << "because" << why;
}

// The strings are copied into the job, which therefore does not depend on the caller's variables
// while it waits to run.
QCoro::Task<void> noteAnswer(QString collection, QString id, QString updated)
{
    return InventoryAppDatabase::instance().run(
        [collection, id, updated](sql::Connection& c) { ServerSeen::answered(c, collection, id, updated); });
}

namespace {

// The server's refusal of a create whose id is taken.
bool isTakenId(const pb::ClientException& error)
{
    // The server lists refused fields under "data", so a 400 that names only another field, such
    // as a code, is not a taken id. A response without that object gives false.
    return error.statusCode() == 400
        && error.response().value(QStringLiteral("data")).toObject().contains(QStringLiteral("id"));
}

} // namespace

QCoro::Task<QSet<QString>> keptToRestore(QString collection)
{
    return InventoryAppDatabase::instance().run(
        [collection](sql::Connection& c) { return KeptDeletions::toRestore(c, collection); });
}

QCoro::Task<void> noteRestored(QString collection, QString id)
{
    return InventoryAppDatabase::instance().run(
        [collection, id](sql::Connection& c) { KeptDeletions::restored(c, collection, id); });
}

// The body must carry the id. If the server already has it, the record is updated instead, so
// repeating a create whose answer was lost still succeeds. Other errors go on to the caller with
// nothing noted.
QCoro::Task<QString> createRecord(QString collection, QJsonObject body)
{
    auto& records = PocketBaseService::instance().pb().collection(collection);
    const QString id = body.value(QStringLiteral("id")).toString();
    // The flag carries the decision out of the handler, because C++ does not allow co_await inside
    // a catch block.
    bool taken = false;
    pb::RecordModel stored;
    try {
        stored = co_await records.create(body);
    } catch (const pb::ClientException& error) {
        if (!isTakenId(error))
            throw;
        taken = true;
    }
    if (taken)
        stored = co_await records.update(id, body);
    QCoro::Task<void> recording = noteAnswer(collection, id, stored.updated);
    co_await std::move(recording);
    // The creation time goes to the caller, while noteAnswer above keeps the update time.
    co_return stored.created;
}

// There is no fallback to a create here: a failed update reaches the caller as an exception, and
// no answer is noted.
QCoro::Task<void> updateRecord(QString collection, QString id, QJsonObject body)
{
    QCoro::Task<pb::RecordModel> updating = PocketBaseService::instance().pb().collection(collection).update(id, body);
    const pb::RecordModel stored = co_await std::move(updating);
    QCoro::Task<void> recording = noteAnswer(collection, id, stored.updated);
    co_await std::move(recording);
}

// Only builds the job. Its findings go into the shared broughtBack, which the caller reads after
// the job has finished.
std::function<void(sql::Connection&)> releasingChanged(QString collection, QString table, ServerSeen::Stamps stamps,
                                                       ServerSeen::CopyOf copyOf,
                                                       std::shared_ptr<BroughtBack> broughtBack)
{
    return [collection, table, stamps, copyOf, broughtBack](sql::Connection& c) {
        *broughtBack = {}; // a write that rolled back and runs again brought back nothing yet
        // The waiting deletions are listed before the release changes what waits here. If a and b
        // are both released and only b was a deletion, both are logged but only b is brought back.
        const QStringList deleting = KeptDeletions::deletingAmong(c, collection, stamps.keys());
        const QStringList released = ServerSeen::releaseChanged(c, collection, table, stamps, copyOf);
        for (const QString& id : released) {
            qCInfo(lcSync).noquote() << "The server's newer copy of" << collection << id
                                     << "replaces the change waiting here";
            if (!deleting.contains(id))
                continue;
            // The deletion yields, and so do the deletions that went with it.
            broughtBack->ids << id;
            broughtBack->notices += KeptDeletions::bringBack(c, collection, id);
        }
    };
}

// Meant to be called after the job is done, so that listeners do not hear of records whose return
// was rolled back.
void announce(const QString& collection, const BroughtBack& broughtBack)
{
    for (const QString& id : broughtBack.ids)
        PulledDeletions::announceBroughtBack(collection, id);
    for (const QString& notice : broughtBack.notices)
        Q_EMIT SyncService::instance().userMessage(notice);
}

QCoro::Task<void> releaseChanged(QString collection, QString table, ServerSeen::Stamps stamps,
                                 ServerSeen::CopyOf copyOf)
{
    // Shared between this coroutine and the job, so it outlives both. If the job throws, announce
    // is not reached.
    const auto broughtBack = std::make_shared<BroughtBack>();
    QCoro::Task<void> releasing =
        InventoryAppDatabase::instance().run(releasingChanged(collection, table, stamps, copyOf, broughtBack));
    co_await std::move(releasing);
    announce(collection, *broughtBack);
}

QCoro::Task<void> noteSending(QString collection, QString id, QString copy)
{
    QCoro::Task<void> noting = InventoryAppDatabase::instance().run(
        [collection, id, copy](sql::Connection& c) { ServerSeen::noteSending(c, collection, id, copy); });
    co_await std::move(noting);
}

QCoro::Task<void> recordSeen(QString collection, ServerSeen::Stamps stamps)
{
    QCoro::Task<void> recording = InventoryAppDatabase::instance().run(
        [collection, stamps](sql::Connection& c) { ServerSeen::record(c, collection, stamps); });
    co_await std::move(recording);
}

} // namespace SyncLoops

namespace SyncLoops {

// Keys are compared with the enum names of the list, exactly and with case.
bool isSynchronisedKey(const QString& key)
{
    for (Preferences name : SyncPreferences::syncPrefList())
        if (enumName(name) == key)
            return true;
    return false;
}

// False means only that the record could not be converted. A key outside the synchronised list is
// left unstored but still gives true, so it does not look like a bad record.
QCoro::Task<bool> applyPreference(QJsonObject record)
{
    const std::optional<preference_info> row = convert<preference_info>(sql::collectionOf<preference_info>(), record);
    if (!row)
        co_return false;
    if (isSynchronisedKey(row->key))
        co_await PreferenceDB::instance().upsertPreference(*row, record.value(QStringLiteral("updated")).toString());
    co_return true;
}

} // namespace SyncLoops
