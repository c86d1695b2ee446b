#pragma once

#include "app/connection/incoming_record_check.h"
#include "app/connection/pull_order.h"
#include "app/connection/pull_page.h"
#include "app/connection/pulled_deletions.h"
#include "app/connection/push_refusal.h"
#include "app/connection/server_conversions.h"
#include "app/database/models/preferences.h"
#include "app/database/models/server_seen.h"
#include "app/database/models/table_access.h"
#include "app/domain/constants.h"
#include "platform/pocketbase/client_exception.h"
#include "platform/pocketbase/record_model.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimeZone>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace SyncLoops {
// Runs `end` as a write of its own, for a page stored without one transaction.
QCoro::Task<void> endApart(PageEnd end);
} // namespace SyncLoops

// One synchronised table as the sync loops see it: its collection, its bookmarks and the steps
// that read and write its rows. The push, the pull and the realtime handlers are written once
// over these; each table is declared once (synced_tables.cpp).
struct SyncedTable {
    QString collection;
    std::optional<Preferences> timeKey; // the bookmark of the pull (PullBookmark)
    std::optional<Preferences> deleteKey; // the bookmark of the deletion pull
    bool wholeRecordsOnDeletion = false; // the deletion pull asks for whole records, not ids
    QString localTable; // the device's table of its rows
    QStringList refersTo; // the device's tables its rows name (PullOrder)

    // Sends every pending row; a failed row stays pending. Fails when the pending rows cannot
    // be read, or with pb::UnexpectedAnswer when something other than the server answers.
    std::function<QCoro::Task<void>()> push;
    std::function<QCoro::Task<bool>()> hasPending;
    // Readies one pulled page (flat records): the records are converted and checked apart, and
    // its write removes the soft-deleted records' rows and writes the others in one batch (a row
    // waiting for upload stays), with the bookmark in the same transaction.
    SyncLoops::PagePrepare preparePage;
    // One server record as a realtime event brings it: removal when deleted, else the single
    // upsert. Fails when it does not convert or is refused.
    std::function<QCoro::Task<void>(QJsonObject)> apply;
    std::function<QCoro::Task<void>(QString)> remove;
    // Runs after a completed paged pull of the table, when given (the products' image download).
    std::function<QCoro::Task<void>()> afterPull;
};

// What a table gives the loops: its access-object operations over its row record.
template <sql::Record R>
struct TableOps {
    std::function<QCoro::Task<QList<R>>()> pending;
    // State none for the row as it was sent, only while the stored row is still that copy.
    std::function<QCoro::Task<void>(R)> markSynced;
    std::function<QCoro::Task<void>(QString)> remove;
    // Writes rows from the server; each replaces the stored row with its id whole, except one
    // waiting for upload, which stays. A realtime record or a row stored on its own goes
    // through here as a list of one.
    std::function<QCoro::Task<void>(QList<R>)> upsertMany;
    // For a table whose rows stand where the server created them (status rows): the same write
    // knowing each record's `created` (id -> stamp), in place of upsertMany, and the end of a
    // create with the answer's `created`, in place of markSynced.
    std::function<QCoro::Task<void>(QList<R>, ServerSeen::Stamps)> upsertCreated;
    std::function<QCoro::Task<void>(R, QString)> markCreated;
    bool sendsUpdates = true; // categories are never edited on the device, so never updated
    // For rows whose number names one record of the company (UniqueNumbers): a create the server
    // refused gives the row a free number when its number was the reason (the row as it now
    // stands; none for any other refusal), and a pulled row the store refused makes this
    // device's own row holding its number yield it (true when one did).
    std::function<QCoro::Task<std::optional<R>>(R, std::exception_ptr)> renumberRefused;
    std::function<QCoro::Task<bool>(R)> yieldNumber;

    // The table's shared access (TableAccess<R>): its pending rows, state none for a sent row,
    // removal by id and the write of server rows, none of them heard by listeners. A table whose
    // data-access object announces one of these steps puts its own operation in its place.
    static TableOps shared();
};

namespace SyncLoops {

// The server's flag of a soft-deleted record.
bool isDeleted(const QJsonObject& record);
bool isDeleted(const pb::RecordText& record);
// A record's text under `key`; "" when it holds none.
QString textOf(const QJsonObject& record, QLatin1StringView key);
QString textOf(const pb::RecordText& record, QLatin1StringView key);
// A store failure that belongs to the record (a constraint, a refused value) rather than to
// the store itself.
bool isRecordRefusal(std::exception_ptr error);
// A refusal a later record may remove: a unique value another row holds, a row it names that is
// not here.
bool isPassingRefusal(std::exception_ptr error);
// The records (collection and id) a pull tries for the last time: a refusal of one is final.
inline QSet<QString> lastTries;
QString retryKey(const QString& collection, const QString& id);
// Notes `deferred` to be tried again, then runs `end`, in one step.
PageEnd deferringTo(PageEnd end, QString collection, QStringList deferred);
void logSkipped(const QString& collection, const QString& id, const char* why);

// A pulled or realtime preference, taken only for the keys the devices share. False (logged)
// when it was skipped: it does not convert or its value is not the key's stored form.
bool isSynchronisedKey(const QString& key);
QCoro::Task<bool> applyPreference(QJsonObject record);

// The record-service calls, out of line so that the templates below stay small. A create the
// server refuses because the id exists already (an earlier create arrived but its answer was
// lost) becomes an update of that record; the server's rules keep it to our own company's.
// Each records the answer's `updated` as the copy of the record this device has seen; a create
// gives the record's `created`.
QCoro::Task<QString> createRecord(QString collection, QJsonObject body);
QCoro::Task<void> updateRecord(QString collection, QString id, QJsonObject body);

// Of the pulled records (id -> the server's `updated`), those whose copy the server changed since
// this device last saw it replace their pending rows of `table`: this clears the pending state.
// A copy equal to one this device sent (`copyOf` gives the pulled copies) is its own and
// releases nothing. A deletion made here that so yields takes back what it took with it (a
// document's batches and their rows, a product's parts: KeptDeletions::bringBack), and open
// screens and the user hear of it.
QCoro::Task<void> releaseChanged(QString collection, QString table, ServerSeen::Stamps stamps,
                                 ServerSeen::CopyOf copyOf);
// The records whose deletion yielded in one release, and what their folds told.
struct BroughtBack {
    QStringList ids;
    QStringList notices;
};
// The same as a step of the rows' own write, run on the worker; what it brought back is in
// `broughtBack` (of its last run) for the caller to announce once the write has committed.
std::function<void(sql::Connection&)> releasingChanged(QString collection, QString table, ServerSeen::Stamps stamps,
                                                       ServerSeen::CopyOf copyOf,
                                                       std::shared_ptr<BroughtBack> broughtBack);
void announce(const QString& collection, const BroughtBack& broughtBack);
QCoro::Task<void> recordSeen(QString collection, ServerSeen::Stamps stamps);
// Notes the copy of a record about to be sent, before its request goes out.
QCoro::Task<void> noteSending(QString collection, QString id, QString copy);
// The server's answer to a send: its `updated` is seen, and no copy is on its way.
QCoro::Task<void> noteAnswer(QString collection, QString id, QString updated);
// The records of `collection` kept against a colleague's deletion, to be sent un-deleted; and
// the answer to one such send.
QCoro::Task<QSet<QString>> keptToRestore(QString collection);
QCoro::Task<void> noteRestored(QString collection, QString id);

// A row's record in the form the server hands it back (read back from what a push sends), so
// that a sent row and a pulled one compare equal when the server holds what was sent. Empty
// when the row has no such form.
template <sql::Record R>
QString copyOf(const R& row)
{
    try {
        QJsonObject sent = ServerRecord::toRecord(row, QString());
        if (ServerRecord::mappingOf<R>().createdColumn) {
            const QDateTime anyTime = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
            sent.insert(QStringLiteral("created"), ServerRecord::toWireDate(anyTime));
        }
        const R back = ServerRecord::fromRecord<R>(sent);
        return QString::fromUtf8(QJsonDocument(ServerRecord::toRecord(back, QString())).toJson(QJsonDocument::Compact));
    } catch (const std::exception&) {
        return {};
    }
}

// The pulled copies of `rows` by id, in their comparable form.
template <sql::Record R>
ServerSeen::CopyOf copiesOf(QList<R> rows)
{
    return [rows](const QString& id) {
        for (const R& row : rows)
            if (row.id == id)
                return copyOf(row);
        return QString();
    };
}

template <class T>
QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// A created record: the row as it was last sent and the server's `created` of it.
template <sql::Record R>
struct Created {
    R row;
    QString created;
};

// Creates the record of a new row. A row whose number the server finds taken takes a free one
// and is sent again.
template <sql::Record R>
QCoro::Task<Created<R>> createNumbered(TableOps<R> ops, QString collection, R row, QJsonObject body)
{
    constexpr int maxRenumbering = 5;
    for (int attempt = 0;; ++attempt) {
        // Every task is named before it is awaited: GCC 12 frees a temporary one twice.
        std::exception_ptr refused;
        try {
            QCoro::Task<QString> create = createRecord(collection, body);
            const QString created = co_await std::move(create);
            co_return Created<R>{row, created};
        } catch (...) {
            refused = std::current_exception();
        }
        if (!ops.renumberRefused || attempt >= maxRenumbering)
            std::rethrow_exception(refused);
        QCoro::Task<std::optional<R>> renumbering = ops.renumberRefused(row, refused);
        const std::optional<R> renumbered = co_await std::move(renumbering);
        if (!renumbered)
            std::rethrow_exception(refused);
        row = *renumbered;
        body = ServerRecord::toRecord(row, ServerRecord::signedInUserId(), false);
    }
}

// Sends every pending row. A row the server refuses for good (PushRefusal) is offered to the
// table's own handler first, then remembered with the body refused and told to the user once per
// push; it is sent again only once its body has changed. Other failures leave the row to the
// next push.
template <sql::Record R>
QCoro::Task<void> pushRows(TableOps<R> ops, QString collection)
{
    const QList<R> rows = co_await ops.pending();
    QCoro::Task<QSet<QString>> reading = keptToRestore(collection);
    const QSet<QString> restoring = co_await std::move(reading);
    PushRefusals refusals(collection);
    for (R row : rows) {
        QJsonObject body;
        std::exception_ptr failure;
        try {
            ActionTypes state = enumFromIndex<ActionTypes>(row.action);
            if (state == ActionTypes::delete_) {
                body = ServerRecord::toRecord(row, ServerRecord::signedInUserId(), true);
                if (refusals.passOver(row.id, body))
                    continue;
                QCoro::Task<bool> asking = PulledDeletions::mayBeSent(collection, row.id);
                const bool sendable = co_await std::move(asking);
                if (sendable) {
                    // The server keeps the record, marked deleted; the device forgets the row.
                    co_await updateRecord(collection, row.id, body);
                    refusals.sent(row.id);
                    co_await ops.remove(row.id);
                    continue;
                }
                // Withdrawn: the row waits as it did before its deletion, and an edit it waited
                // with then goes now.
                QCoro::Task<std::optional<R>> readingBack = TableAccess<R>::byId(row.id);
                const std::optional<R> back = co_await std::move(readingBack);
                if (!back)
                    continue;
                row = *back;
                state = enumFromIndex<ActionTypes>(row.action);
            }
            body = ServerRecord::toRecord(row, ServerRecord::signedInUserId(), false);
            if (refusals.passOver(row.id, body))
                continue;
            R sent = row;
            std::optional<QString> created;
            if (state == ActionTypes::create) {
                QCoro::Task<Created<R>> creating = createNumbered<R>(ops, collection, row, body);
                const Created<R> answer = co_await std::move(creating);
                sent = answer.row;
                created = answer.created;
            } else if (state == ActionTypes::update) {
                // A record kept against a colleague's deletion goes back un-deleted (KeptDeletions).
                const bool restores = restoring.contains(row.id);
                if (restores)
                    body.insert(QStringLiteral("isdeleted"), false);
                if (ops.sendsUpdates || restores) {
                    // Should the answer be lost, the server's copy of it still reads as ours.
                    co_await noteSending(collection, row.id, copyOf(row));
                    co_await updateRecord(collection, row.id, body);
                }
                if (restores)
                    co_await noteRestored(collection, row.id);
            } else {
                continue;
            }
            refusals.sent(row.id);
            if (created && ops.markCreated)
                co_await ops.markCreated(sent, *created);
            else
                co_await ops.markSynced(sent);
        } catch (const pb::UnexpectedAnswer&) {
            // Something other than the record server answered (a captive portal, a wrong proxy):
            // every further row would meet it too. The rows stay pending; the caller reports it.
            throw;
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        if (!failure)
            continue;
        // Any other failure is dropped on purpose: the row keeps its state and the next push
        // sends it again.
        refusals.note(row.id, body, failure);
    }
    refusals.tell();
}

template <sql::Record R>
QCoro::Task<bool> hasPendingRows(TableOps<R> ops)
{
    const QList<R> rows = co_await ops.pending();
    co_return !rows.isEmpty();
}

// The row of a server record (an object, or its text as written), checked against the stored
// formats of its columns; fails with ServerRecord::TypeError.
template <sql::Record R, class Source>
R rowOf(const Source& record)
{
    const R row = ServerRecord::fromRecord<R>(record);
    IncomingRecordCheck::check(row);
    return row;
}

// The row of a pulled record; none (logged) when it does not convert.
template <sql::Record R, class Source>
std::optional<R> convert(const QString& collection, const Source& record)
{
    try {
        return rowOf<R>(record);
    } catch (const ServerRecord::TypeError&) {
        logSkipped(collection, textOf(record, QLatin1StringView("id")), "it does not convert");
    }
    return std::nullopt;
}

// How a write of pulled rows ended: its failure, none when they were stored. (A task cannot
// carry an exception_ptr as its own value.)
struct WriteOutcome {
    std::exception_ptr error;
};

template <sql::Record R>
QCoro::Task<WriteOutcome> tryWrite(TableOps<R> ops, QList<R> rows, ServerSeen::Stamps created)
{
    WriteOutcome outcome;
    try {
        if (ops.upsertCreated)
            co_await ops.upsertCreated(rows, created);
        else
            co_await ops.upsertMany(rows);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

enum class StoreOutcome { stored, skipped, deferred };

// Writes one pulled row on its own; skipped (logged) when the store refused it, deferred when
// it refused it for a reason a later record may remove and this is not the row's last try. Any
// other failure passes on. `created` as for upsertCreated.
template <sql::Record R>
QCoro::Task<StoreOutcome> storeOne(TableOps<R> ops, QString collection, R row, ServerSeen::Stamps created = {})
{
    const QList<R> rows{row};
    QCoro::Task<WriteOutcome> write = tryWrite<R>(ops, rows, created);
    WriteOutcome outcome = co_await std::move(write);
    if (outcome.error && isRecordRefusal(outcome.error) && ops.yieldNumber) {
        // The number it holds may be one this device gave its own new row meanwhile. (Tasks are
        // named before they are awaited: GCC 12 frees a temporary one twice.)
        QCoro::Task<bool> yielding = ops.yieldNumber(row);
        const bool yielded = co_await std::move(yielding);
        if (yielded) {
            QCoro::Task<WriteOutcome> again = tryWrite<R>(ops, rows, created);
            outcome = co_await std::move(again);
        }
    }
    const std::exception_ptr error = outcome.error;
    if (!error)
        co_return StoreOutcome::stored;
    if (!isRecordRefusal(error))
        std::rethrow_exception(error);
    if (isPassingRefusal(error) && !lastTries.contains(retryKey(collection, row.id))) {
        logSkipped(collection, row.id, "the store refused it for now; it is tried again after the pull");
        co_return StoreOutcome::deferred;
    }
    logSkipped(collection, row.id, "the store refused it");
    co_return StoreOutcome::skipped;
}

// What a pulled page comes to: the rows to write, the ids of the records deleted on the server,
// and how many records did not convert.
template <sql::Record R>
struct DecodedPage {
    QList<R> rows;
    ServerSeen::Stamps stamps; // of the rows
    ServerSeen::Stamps created; // of the rows, for a table that asks for them (upsertCreated)
    QStringList removed;
    ServerSeen::Stamps removedAt; // the server's `updated` of each deleted record
    int skipped = 0;
};

// One pulled record into `page`: a deleted record's id, or the record's row and its times.
template <sql::Record R, class Source>
void decodeRecord(DecodedPage<R>& page, const QString& collection, const Source& record, bool withCreated)
{
    if (isDeleted(record)) {
        const QString id = textOf(record, QLatin1StringView("id"));
        page.removed << id;
        page.removedAt.insert(id, textOf(record, QLatin1StringView("updated")));
        return;
    }
    if (std::optional<R> row = convert<R>(collection, record)) {
        page.stamps.insert(row->id, textOf(record, QLatin1StringView("updated")));
        if (withCreated)
            page.created.insert(row->id, textOf(record, QLatin1StringView("created")));
        page.rows << std::move(*row);
    } else
        ++page.skipped;
}

// Touches nothing but its arguments and the tables' fixed descriptions, so it may run on any
// thread. Records kept as written are read from their text; the others from their objects.
template <sql::Record R>
DecodedPage<R> decodePage(const QString& collection, const pb::PageRecords& records, bool withCreated)
{
    DecodedPage<R> page;
    page.rows.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (const std::optional<pb::RecordText> text = records.textAt(i))
            decodeRecord<R>(page, collection, *text, withCreated);
        else
            decodeRecord<R>(page, collection, records.at(i), withCreated);
    }
    return page;
}

// A page's conversion takes about as long as its write; off the UI thread it runs while the page
// before it is written and the UI thread takes the next page from the network.
template <sql::Record R>
QCoro::Task<DecodedPage<R>> decodeApart(QString collection, pb::PageRecords records, bool withCreated)
{
    QFuture<DecodedPage<R>> decoding = QtConcurrent::run(
        [collection, records, withCreated] { return decodePage<R>(collection, records, withCreated); });
    co_return co_await decoding;
}

template <sql::Record R>
QCoro::Task<int> writeDecoded(TableOps<R> ops, QString collection, DecodedPage<R> decoded, PageEnd end)
{
    int skipped = decoded.skipped;
    const QList<R>& rows = decoded.rows;
    for (const QString& id : std::as_const(decoded.removed)) {
        QCoro::Task<void> taking = PulledDeletions::take(collection, id, decoded.removedAt.value(id), ops.remove);
        co_await std::move(taking);
    }
    if (rows.isEmpty()) {
        co_await endApart(end);
        co_return skipped;
    }
    const QString table = sql::tableInfo<R>().name;
    const ServerSeen::CopyOf copies = copiesOf<R>(rows);
    // What was stored is what this device has now seen of those records.
    end = [end, collection, stamps = decoded.stamps](sql::Connection& c) {
        ServerSeen::record(c, collection, stamps);
        if (end)
            end(c);
    };

    // The rows' write takes the release before the rows and `end` after them into its
    // transaction as it starts.
    const auto broughtBack = std::make_shared<BroughtBack>();
    joinNextServerWrite = {releasingChanged(collection, table, decoded.stamps, copies, broughtBack), end};
    QCoro::Task<WriteOutcome> write = tryWrite<R>(ops, rows, decoded.created);
    const bool joined = !joinNextServerWrite;
    joinNextServerWrite = {};
    const WriteOutcome outcome = co_await std::move(write);
    const std::exception_ptr batchError = outcome.error;
    if (!batchError && joined) {
        announce(collection, *broughtBack);
        co_return skipped;
    }
    if (batchError && !isRecordRefusal(batchError))
        std::rethrow_exception(batchError);
    // Some record of the page was refused, and the release and the bookmark went back with the
    // rows (or the write took no steps): release apart, then store the rows one by one, then the
    // bookmark.
    QCoro::Task<void> releasing = releaseChanged(collection, table, decoded.stamps, copies);
    co_await std::move(releasing);
    QStringList deferred;
    for (const R& row : std::as_const(rows)) {
        const StoreOutcome stored = co_await storeOne<R>(ops, collection, row, decoded.created);
        if (stored == StoreOutcome::skipped)
            ++skipped;
        else if (stored == StoreOutcome::deferred)
            deferred << row.id;
    }
    co_await endApart(deferringTo(end, collection, deferred));
    co_return skipped;
}

// One server record as a realtime event brings it, written as a pulled page of one is: the same
// rule decides between it and a row waiting here, and what is stored is recorded as seen.
template <sql::Record R>
QCoro::Task<void> applyRecord(TableOps<R> ops, QString collection, QJsonObject record)
{
    DecodedPage<R> decoded = decodePage<R>(collection, pb::PageRecords({record}), bool(ops.upsertCreated));
    QCoro::Task<int> writing = writeDecoded<R>(ops, collection, std::move(decoded), PageEnd());
    co_await std::move(writing);
}

template <sql::Record R>
QCoro::Task<PageWrite> prepareRecords(TableOps<R> ops, QString collection, pb::PageRecords records)
{
    DecodedPage<R> decoded = co_await decodeApart<R>(collection, std::move(records), bool(ops.upsertCreated));
    PageWrite write = [ops, collection, decoded](PageEnd end) {
        return writeDecoded<R>(ops, collection, decoded, end);
    };
    co_return write;
}

} // namespace SyncLoops

template <sql::Record R>
TableOps<R> TableOps<R>::shared()
{
    using Access = TableAccess<R>;
    TableOps ops;
    ops.pending = [] { return Access::pending(); };
    ops.markSynced = [](R sent) { return SyncLoops::discard(Access::setAction(sent.id, ActionTypes::none, sent)); };
    ops.remove = [](QString id) { return SyncLoops::discard(Access::removeById(id)); };
    ops.upsertMany = [](QList<R> rows) { return SyncLoops::discard(Access::storeFromServer(rows)); };
    return ops;
}

// The descriptor of one table from its operations; its collection is the one its declaration
// names.
template <sql::Record R>
SyncedTable describeTable(std::optional<Preferences> timeKey, std::optional<Preferences> deleteKey,
                          TableOps<R> ops = TableOps<R>::shared())
{
    const QString collection = sql::collectionOf<R>();
    SyncedTable table;
    table.collection = collection;
    table.timeKey = timeKey;
    table.deleteKey = deleteKey;
    table.localTable = sql::tableInfo<R>().name;
    QStringList constraints;
    for (const sql::ColumnSpec& column : sql::tableInfo<R>().columns)
        if (column.constraint)
            constraints << QString::fromLatin1(column.constraint);
    table.refersTo = PullOrder::referencedTables(constraints);
    table.push = [ops, collection] { return SyncLoops::pushRows<R>(ops, collection); };
    table.hasPending = [ops] { return SyncLoops::hasPendingRows<R>(ops); };
    table.preparePage = [ops, collection](pb::PageRecords records) {
        return SyncLoops::prepareRecords<R>(ops, collection, records);
    };
    table.apply = [ops, collection](QJsonObject record) {
        return SyncLoops::applyRecord<R>(ops, collection, record);
    };
    table.remove = ops.remove;
    return table;
}

// Every synchronised table of the pulls and pushes, in the sync order (categories, products,
// specifications, bill-of-material lines, batch specification schemas, clients, documents,
// batches, status rows, batch specifications), then the preferences.
namespace SyncedTables {
const QList<SyncedTable>& all();
// The table of `collection`; none for a collection without one.
const SyncedTable* byCollection(const QString& collection);
} // namespace SyncedTables
