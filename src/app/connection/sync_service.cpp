#include "sync_service.h"

#include "app/connection/connectivity.h"
#include "app/connection/pocketbase_service.h"
#include "app/connection/product_images.h"
#include "app/connection/pull_bookmark.h"
#include "app/connection/pull_cursor.h"
#include "app/connection/pull_order.h"
#include "app/connection/pulled_deletions.h"
#include "app/connection/push_refusal.h"
#include "app/connection/server_conversions.h"
#include "app/connection/server_error_message.h"
#include "app/connection/sync_filter.h"
#include "app/connection/synced_table.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/preference_db.h"
#include "app/database/models/pull_retry.h"
#include "app/utils/utils.h"
#include "platform/pocketbase/record_service.h"
#include "app/domain/log_categories.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QTimer>

#include <deque>
#include <vector>

namespace {

pb::RecordService& records(const QString& collection)
{
    return PocketBaseService::instance().pb().collection(collection);
}

const SyncedTable& tableOf(const QString& collection)
{
    const SyncedTable* table = SyncedTables::byCollection(collection);
    if (!table)
        throw std::logic_error("No synchronised table for " + collection.toStdString());
    return *table;
}

// Only a platform that can tell says offline; without a connectivity backend we try the server.
bool isOffline()
{
    return Connectivity::platformReportsOffline();
}

// The product area's tables in their sync order; the products bring their images.
QStringList productArea()
{
    return {sql::collectionOf<category_info>(), sql::collectionOf<product_info>(),
            sql::collectionOf<specification_info>(), sql::collectionOf<product_schema_info>()};
}

} // namespace

namespace {

// Reads the row just written and hands it to the sync service. Nobody waits for this: an
// error is logged and the row stays pending for the next full push.
QCoro::Task<void> pushPreference(QString name, QString value)
{
    try {
        const preference_info row = co_await PreferenceDB::instance().getPrefbyKey(name);
        co_await SyncService::instance().setPreference(name, value, row.id);
    } catch (const std::exception& error) {
        qCWarning(lcSync).noquote() << "The preference" << name << "stays pending:" << error.what();
    }
}

} // namespace

SyncService::SyncService()
{
    PreferenceDB::instance().onSynchronisedWrite([](QString name, QString value) { pushPreference(name, value); });
    connect(&RefusedPushes::instance(), &RefusedPushes::refused, this, &SyncService::userMessage);
}

SyncService& SyncService::instance()
{
    static SyncService service;
    return service;
}

void SyncService::addListener(OnSyncServiceListener* listener)
{
    if (!m_listeners.contains(listener))
        m_listeners.append(listener);
}

void SyncService::removeListener(OnSyncServiceListener* listener)
{
    m_listeners.removeAll(listener);
}

void SyncService::notifySyncListeners(SyncServiceStatus status)
{
    // Queued: listeners hear of it after the code that sent it has gone on. A listener may
    // leave while it is told; work on a copy.
    QTimer::singleShot(0, this, [this, status] {
        const auto listeners = m_listeners;
        for (auto* listener : listeners)
            if (m_listeners.contains(listener))
                listener->onSyncServiceUpdate(status);
    });
}

void SyncService::report(std::exception_ptr error)
{
    QString message = ServerErrorMessage::unexpected;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = ServerErrorMessage::forError(e);
        qCWarning(lcSync).noquote() << "Sync step failed:" << e.what();
    } catch (...) {
    }
    Q_EMIT userMessage(message);
}

void SyncService::reportSkipped()
{
    if (m_skipped > 0)
        Q_EMIT userMessage(
            QStringLiteral("%1 records from the server could not be stored and were skipped.").arg(m_skipped));
    m_skipped = 0;
}

// ---- full sync ----------------------------------------------------------------------------

QCoro::Task<void> SyncService::syncAndGetAll()
{
    if (m_running) {
        // One run at a time: a second caller joins the running one.
        co_await qCoro(this, &SyncService::fullSyncFinished);
        co_return;
    }
    m_running = true;
    co_await runFullSync();
    m_running = false;
    Q_EMIT fullSyncFinished();
}

QCoro::Task<void> SyncService::runFullSync()
{
    // Runs beside the rest; it reports nothing.
    getCompanyData();
    if (isOffline()) {
        Q_EMIT userMessage(QStringLiteral("Internet not found\nPlease check your internet"));
    } else {
        m_isSyncing = true;
        m_skipped = 0;
        notifySyncListeners(SyncServiceStatus::started);
        std::exception_ptr failure;
        try {
            co_await _getProduct();
            co_await _getInventory();
            co_await _getPreferences();
            co_await syncProduct();
            co_await syncInventory();
            co_await _syncPreferences();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            report(failure);
        reportSkipped();
    }
    notifySyncListeners(SyncServiceStatus::stopped);
    m_isSyncing = false;
}

QCoro::Task<void> SyncService::_getProduct()
{
    std::exception_ptr failure;
    try {
        co_await pullArea(productArea());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        report(failure);
}

QCoro::Task<void> SyncService::_getInventory()
{
    const QStringList area{sql::collectionOf<batch_specification_schema_info>(),
                           sql::collectionOf<client_info>(),
                           sql::collectionOf<inventory_doc_info>(),
                           sql::collectionOf<inventory_info>(),
                           sql::collectionOf<inventory_status_info>(),
                           sql::collectionOf<batch_specification_info>()};
    co_await pullArea(area);
}

namespace {

// How a table's pull ended: its failure, none when it completed. (A task cannot carry an
// exception_ptr as its own value.)
struct PullOutcome {
    std::exception_ptr error;
};

QCoro::Task<PullOutcome> outcomeOf(QCoro::Task<void> pull)
{
    PullOutcome outcome;
    try {
        co_await std::move(pull);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// Awaits every pull started, each to its end, then fails with the first failure among them.
QCoro::Task<void> allToTheirEnd(std::vector<QCoro::Task<PullOutcome>> running)
{
    std::exception_ptr failure;
    for (QCoro::Task<PullOutcome>& pull : running) {
        const PullOutcome outcome = co_await std::move(pull);
        if (outcome.error && !failure)
            failure = outcome.error;
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

QCoro::Task<void> SyncService::pullArea(QStringList collections)
{
    QList<const SyncedTable*> tables;
    for (const QString& collection : std::as_const(collections))
        tables << &tableOf(collection);
    const QList<QList<const SyncedTable*>> waves = PullOrder::waves(tables);
    for (const bool deletions : {false, true}) {
        for (const QList<const SyncedTable*>& wave : waves)
            co_await pullSideBySide(wave, deletions);
    }
}

// Each table's pull keeps one request under way at a time (the page after the one being
// stored), or one per slice while it walks its slices, so the tables pulled at once bound the
// requests at once. Every table started runs to its end, so that each table's bookmark stands
// behind its last stored page; the first failure then fails the wave.
QCoro::Task<void> SyncService::pullSideBySide(QList<const SyncedTable*> tables, bool deletions)
{
    for (qsizetype from = 0; from < tables.size(); from += maxTablesAtOnce) {
        std::vector<QCoro::Task<PullOutcome>> running;
        for (qsizetype i = from; i < std::min(tables.size(), from + maxTablesAtOnce); ++i) {
            const QString collection = tables.at(i)->collection;
            running.push_back(outcomeOf(deletions ? pullDeletions(collection) : pullTable(collection)));
        }
        QCoro::Task<void> wave = allToTheirEnd(std::move(running));
        co_await std::move(wave);
    }
}

namespace {

// The signed-in user's company as a literal term of the pull's filter: the server's rule
// compares the same, but only a literal lets its (company_id, updated, id) index serve the page.
QString ownCompanyTerm()
{
    const auto user = PocketBaseService::instance().pb().authStore().model();
    const QString company = user ? user->getStringValue(QStringLiteral("company_id")) : QString();
    return company.isEmpty() ? QString()
                             : QStringLiteral(" && ") + SyncFilter::equals(QStringLiteral("company_id"), company);
}

// Page 1 of the records of `filter` in the pull's order, its outline first (pb::PageAhead). An
// answer over the client's bound is asked for again with half as many records; a record over it by
// itself is passed over: the page then holds only its id and time (`passedOver`), so that the pull
// moves past it.
QCoro::Task<pb::PageAhead> fetchPageAhead(QString collection, QString filter, QString fields)
{
    pb::RecordService& service = records(collection);
    const QString order = QStringLiteral("updated,id");
    // (Tasks are named before they are awaited: GCC 12 frees a temporary one twice.)
    const auto ask = [&service, order](QString which, int perPage,
                                       QString chosen) -> QCoro::Task<std::optional<pb::PageAhead>> {
        try {
            QCoro::Task<pb::PageAhead> asking = service.getFirstPageAhead(which, order, perPage, chosen);
            co_return co_await std::move(asking);
        } catch (const pb::AnswerTooLarge&) {
            co_return std::nullopt;
        }
    };
    for (int perPage = SyncService::pullPageSize; perPage >= 1; perPage /= 2) {
        QCoro::Task<std::optional<pb::PageAhead>> asking = ask(filter, perPage, fields);
        if (std::optional<pb::PageAhead> page = co_await std::move(asking))
            co_return std::move(*page);
    }
    QCoro::Task<pb::RecordPage> keying = service.getFirstPage(filter, order, 1, QStringLiteral("id,updated"));
    pb::RecordPage keys = co_await std::move(keying);
    if (keys.items.isEmpty())
        co_return pb::PageAhead::of(std::move(keys));
    // Asked alone once more: should the large record have been saved again meanwhile, it stands
    // later, and the first record now is one that fits.
    const QString id = keys.items.first().value(QStringLiteral("id")).toString();
    const QString alone = QLatin1Char('(') + filter + QStringLiteral(") && ") + SyncFilter::equals(QStringLiteral("id"), id);
    QCoro::Task<std::optional<pb::PageAhead>> confirming = ask(alone, 1, fields);
    if (std::optional<pb::PageAhead> page = co_await std::move(confirming))
        co_return std::move(*page);
    qCWarning(lcSync).noquote() << "The record" << id << "of" << collection << "is over"
                                << PocketBaseService::instance().pb().maxAnswerBytes()
                                << "bytes, more than this device takes, and was skipped";
    keys.passedOver = std::exchange(keys.items, {}).objects();
    co_return pb::PageAhead::of(std::move(keys));
}

// The same page read whole.
QCoro::Task<pb::RecordPage> fetchPage(QString collection, QString filter, QString fields)
{
    QCoro::Task<pb::PageAhead> asking = fetchPageAhead(std::move(collection), std::move(filter), std::move(fields));
    pb::PageAhead page = co_await std::move(asking);
    co_return co_await std::move(page.whole);
}

// A page that has come already, as the request for it.
QCoro::Task<pb::PageAhead> answered(pb::RecordPage page)
{
    co_return pb::PageAhead::of(std::move(page));
}

PullBookmark bookmarkOf(const QJsonObject& record)
{
    return {record.value(QStringLiteral("updated")).toString(), record.value(QStringLiteral("id")).toString()};
}

// The bookmark of the plain walk: the last page's, held back behind the server's clock, written
// when it moved.
SyncLoops::PageMark heldBack(Preferences key, PullBookmark stored)
{
    const auto last = std::make_shared<PullBookmark>(std::move(stored));
    return
        [key, last](const PullBookmark& reached, const QDateTime& serverNow) -> std::optional<SyncLoops::BookmarkMove> {
            if (!serverNow.isValid() || reached.heldBackBehind(serverNow) == *last)
                return std::nullopt;
            *last = reached.heldBackBehind(serverNow);
            const QString text = last->toText();
            return SyncLoops::BookmarkMove{[key, text](sql::Connection& c) { PreferenceDB::putString(c, key, text); },
                                           [key, text] { PreferenceDB::announceString(key, text); }};
        };
}

// The slice ending at `until` stands at `at`: read from the stored plan and written back inside
// the page's transaction, so the slices' writes, one after the other on the worker, each move
// their own slice in what the others left, and a write that rolls back moves nothing.
SyncLoops::BookmarkMove sliceMove(Preferences key, PullBookmark until, PullBookmark at)
{
    const auto written = std::make_shared<QString>();
    return {[key, until, at, written](sql::Connection& c) {
                PullSlices plan = PullSlices::fromText(PreferenceDB::getString(c, key).value_or(QString()));
                plan.moveTo(until, at);
                *written = plan.toText();
                PreferenceDB::putString(c, key, *written);
            },
            [key, written] { PreferenceDB::announceString(key, *written); }};
}

// The slices of the records after `from`, when more than a page is to come: the region is every
// record stamped before the saving allowance behind the server's clock (so none of it can still
// be saved), cut evenly from the page asked already, which the first slice holds, to the
// region's last record. None when nothing of the region lies after that page.
QCoro::Task<PullSlices> cutIntoSlices(QString collection, PullBookmark from, pb::RecordPage first, QString terms)
{
    if (!first.serverTime.isValid() || first.items.isEmpty())
        co_return PullSlices();
    const QString region = from.filter() + QStringLiteral(" && updated < ")
        + SyncFilter::quoted(PullBookmark::savedBefore(first.serverTime).updated) + terms;
    QCoro::Task<pb::RecordPage> asking =
        records(collection).getFirstPage(region, QStringLiteral("-updated,-id"), 1, QStringLiteral("id,updated"));
    const pb::RecordPage last = co_await std::move(asking);
    const PullBookmark fetched = bookmarkOf(first.items.last());
    if (last.items.isEmpty() || !bookmarkOf(last.items.first()).isAfter(fetched))
        co_return PullSlices();
    co_return PullSlices::cut(from,
                              PullSlices::evenEnds(fetched, bookmarkOf(last.items.first()), SyncService::slicesAtOnce));
}

} // namespace

QCoro::Task<void> SyncService::pullAfterBookmark(QString collection, Preferences key, QString condition, QString fields,
                                                 SyncLoops::PagePrepare prepare, std::optional<pb::RecordPage> first)
{
    QCoro::Task<std::optional<QString>> reading = PreferenceDB::instance().getString(key);
    const std::optional<QString> text = co_await std::move(reading);
    const PullBookmark stored = PullBookmark::fromText(text.value_or(QString()));
    const QString terms = (condition.isEmpty() ? QString() : QStringLiteral(" && ") + condition) + ownCompanyTerm();
    QCoro::Task<void> walking =
        walkPages(collection, PullCursor(stored), terms, fields, prepare, heldBack(key, stored), std::move(first));
    co_await std::move(walking);
}

// Walks the records of the cursor in the server's order of `updated` and id, always the first
// page of the records after the last one fetched, so no page number grows and no record is
// passed over or fetched twice within a walk. The next page is asked for as soon as a page has
// come and its outline has been read (pb::PageAhead), before its records are; a page is readied
// (read and converted off the UI thread) while the one before it is written, so the server, the
// conversion and the store work side by side. Pages are written one after
// the other, each with the bookmark moved behind it in its transaction, which pages waiting for
// the store together share; a page is handed to the store as soon as it is ready, and the store
// refuses it while the page before is not stored (PageTurn). (The plain walk holds the bookmark
// back behind the server's clock, never the device's, so that the next pull fetches again what
// was saved on the server while this one ran.) A failed page stops the walk with no later page
// written; an interrupted walk resumes behind its last stored page; a row waiting for upload is
// never replaced by a record fetched again (the stores keep it).
QCoro::Task<void> SyncService::walkPages(QString collection, PullCursor cursor, QString terms, QString fields,
                                         SyncLoops::PagePrepare prepare, SyncLoops::PageMark mark,
                                         std::optional<pb::RecordPage> first)
{
    QDateTime serverNow;
    std::optional<QCoro::Task<pb::PageAhead>> asked;
    if (first)
        asked = answered(std::move(*first));
    else
        asked = fetchPageAhead(collection, cursor.filter() + terms, fields);
    QCoro::Task<pb::PageAhead> next = std::move(*asked);
    // The write of the last page readied. It awaits the write before it first, so pages are
    // written one after the other, and one that fails leaves every later page unwritten.
    std::optional<QCoro::Task<void>> writing;
    // When each readied page's write ended, oldest first: the walk asks for pages at most
    // `pagesAhead` ahead of the store, and stops asking once a write failed.
    std::deque<QFuture<void>> ends;
    std::shared_ptr<const PageTurn> lastTurn; // of the last page handed to the store
    const auto failed = std::make_shared<bool>(false);
    std::exception_ptr failure;
    try {
        for (;;) {
            // The next page is asked for from the page's outline, while its records are still read.
            pb::PageAhead ahead = co_await std::move(next);
            const pb::PageOutline& outline = ahead.outline;
            // Records passed over for their size come before the page's items and count as skipped.
            m_skipped += int(ahead.passedOver.size());
            const int count = int(ahead.passedOver.size()) + outline.count;
            const PullBookmark before = cursor.bookmark();
            // An empty page has no first or last record: the bookmark stays where it was.
            const PullBookmark firstMark =
                !count ? before : bookmarkOf(ahead.passedOver.isEmpty() ? outline.first : ahead.passedOver.first());
            const PullBookmark lastMark =
                !count ? before : bookmarkOf(outline.count == 0 ? ahead.passedOver.last() : outline.last);
            const bool more = cursor.advance(count, outline.perPage, firstMark, lastMark);
            // A server that ignores the filter would hand out the same page for ever.
            if (count && !cursor.bookmark().isAfter(before))
                throw std::runtime_error("The pull of " + collection.toStdString() + " does not move on");
            if (more)
                next = fetchPageAhead(collection, cursor.filter() + terms, fields);
            const pb::RecordPage page = co_await std::move(ahead.whole);
            if (!count) {
                if (more)
                    continue;
                break;
            }
            if (page.serverTime.isValid())
                serverNow = page.serverTime;
            const std::optional<SyncLoops::BookmarkMove> move = mark(cursor.bookmark(), serverNow);
            QCoro::Task<SyncLoops::PageWrite> preparing = prepare(page.items);
            const auto ended = std::make_shared<QPromise<void>>();
            ended->start();
            ends.push_back(ended->future());
            const PageTurns turns{lastTurn, std::make_shared<PageTurn>()};
            lastTurn = turns.own;
            writing = writeInTurn(std::move(writing), std::move(preparing), move, turns, ended, failed);
            if (!more)
                break;
            while (qsizetype(ends.size()) > pagesAhead) {
                const QFuture<void> oldest = ends.front();
                ends.pop_front();
                co_await oldest;
            }
            if (*failed)
                break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (writing) {
        QCoro::Task<void> last = std::move(*writing);
        writing.reset();
        // The first failure is the one to report; a later page was never written.
        try {
            co_await std::move(last);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> SyncService::writeInTurn(std::optional<QCoro::Task<void>> before,
                                           QCoro::Task<SyncLoops::PageWrite> preparing,
                                           std::optional<SyncLoops::BookmarkMove> move, PageTurns turns,
                                           std::shared_ptr<QPromise<void>> ended, std::shared_ptr<bool> failed)
{
    // However this write ends, the walk hears that it did.
    struct Finish {
        QPromise<void>& promise;
        ~Finish() { promise.finish(); }
    } const finish{*ended};
    try {
        const SyncLoops::PageWrite write = co_await std::move(preparing);
        // Handed to the store at once rather than after the page before has come back to this
        // thread: the store runs it after that page, or in the same transaction, and refuses it
        // while that page is not stored.
        std::optional<QCoro::Task<void>> early;
        if (!*failed)
            early = writePage(write, move, turns.before, turns.own);
        std::exception_ptr beforeFailure;
        if (before) {
            QCoro::Task<void> previous = std::move(*before);
            try {
                co_await std::move(previous);
            } catch (...) {
                beforeFailure = std::current_exception();
            }
        }
        bool again = !early;
        if (early) {
            QCoro::Task<void> writingEarly = std::move(*early);
            try {
                co_await std::move(writingEarly);
            } catch (const PageTurn::EarlierPageNotStored&) {
                again = true;
            } catch (...) {
                if (!beforeFailure)
                    throw;
            }
        }
        // The first failure is the one to report.
        if (beforeFailure)
            std::rethrow_exception(beforeFailure);
        if (again) {
            // The page before is stored by now (its records were stored one by one).
            QCoro::Task<void> writingAgain = writePage(write, move, nullptr, turns.own);
            co_await std::move(writingAgain);
        }
    } catch (...) {
        *failed = true;
        throw;
    }
}

QCoro::Task<void> SyncService::writePage(SyncLoops::PageWrite write, std::optional<SyncLoops::BookmarkMove> move,
                                         std::shared_ptr<const PageTurn> before, std::shared_ptr<PageTurn> own)
{
    // (Named before it is awaited: GCC 12 frees a temporary twice.)
    const SyncLoops::PageEnd end =
        PageTurn::guarded(std::move(before), std::move(own), move ? move->end : SyncLoops::PageEnd());
    QCoro::Task<int> writing = write(end);
    m_skipped += co_await std::move(writing);
    if (move)
        move->told();
}

QCoro::Task<void> SyncService::pullRecords(QString collection, Preferences key, SyncLoops::PagePrepare prepare)
{
    QCoro::Task<std::optional<QString>> reading = PreferenceDB::instance().getString(key);
    const std::optional<QString> text = co_await std::move(reading);
    PullSlices plan = PullSlices::fromText(text.value_or(QString()));
    std::optional<pb::RecordPage> first;
    if (plan.isEmpty()) {
        // A pull that starts with a full page may have many records to come.
        const QString terms = ownCompanyTerm();
        QCoro::Task<pb::RecordPage> asking = fetchPage(collection, PullCursor(plan.bookmark()).filter() + terms, {});
        first = co_await std::move(asking);
        if (first->items.size() >= first->perPage) {
            QCoro::Task<PullSlices> cutting = cutIntoSlices(collection, plan.bookmark(), *first, terms);
            plan = co_await std::move(cutting);
        }
        if (!plan.isEmpty()) {
            // Stored before any slice's page, which moves its slice in what is stored.
            const QString planText = plan.toText();
            QCoro::Task<void> storing = InventoryAppDatabase::instance().run(
                [key, planText](sql::Connection& c) { PreferenceDB::putString(c, key, planText); });
            co_await std::move(storing);
            PreferenceDB::announceString(key, planText);
        }
    }
    if (!plan.isEmpty()) {
        std::optional<pb::RecordPage> firstOfSlices = std::exchange(first, std::nullopt);
        QCoro::Task<void> slicing = walkSlices(collection, key, plan, prepare, firstOfSlices);
        co_await std::move(slicing);
    }
    // The records stamped while the slices were cut and walked, and those of a pull not cut.
    QCoro::Task<void> rest = pullAfterBookmark(collection, key, QString(), QString(), prepare, std::move(first));
    co_await std::move(rest);
    QCoro::Task<void> retrying = retryDeferred(collection, prepare);
    co_await std::move(retrying);
}

QCoro::Task<void> SyncService::retryDeferred(QString collection, SyncLoops::PagePrepare prepare)
{
    QCoro::Task<QStringList> reading = InventoryAppDatabase::instance().run(
        [collection](sql::Connection& c) { return PullRetry::ids(c, collection); });
    const QStringList deferred = co_await std::move(reading);
    constexpr qsizetype idsPerRequest = 50;
    for (qsizetype from = 0; from < deferred.size(); from += idsPerRequest) {
        const QStringList ids = deferred.mid(from, idsPerRequest);
        QStringList terms;
        for (const QString& id : ids)
            terms << SyncFilter::equals(QStringLiteral("id"), id);
        const QString filter = QLatin1Char('(') + terms.join(QStringLiteral(" || ")) + QLatin1Char(')');
        QCoro::Task<pb::RecordPage> asking = fetchPage(collection, filter + ownCompanyTerm(), {});
        const pb::RecordPage page = co_await std::move(asking);
        m_skipped += int(page.passedOver.size());
        for (const QString& id : ids)
            SyncLoops::lastTries.insert(SyncLoops::retryKey(collection, id));
        // Those the server no longer holds are given up with the others.
        const SyncLoops::PageEnd end = [collection, ids](sql::Connection& c) { PullRetry::forget(c, collection, ids); };
        std::exception_ptr failure;
        try {
            QCoro::Task<SyncLoops::PageWrite> preparing = prepare(page.items);
            const SyncLoops::PageWrite write = co_await std::move(preparing);
            QCoro::Task<int> writing = write(end);
            m_skipped += co_await std::move(writing);
        } catch (...) {
            failure = std::current_exception();
        }
        for (const QString& id : ids)
            SyncLoops::lastTries.remove(SyncLoops::retryKey(collection, id));
        if (failure)
            std::rethrow_exception(failure);
    }
}

// Every slice started runs to its end, as the tables of a wave do, so that each slice's bookmark
// stands behind its last stored page; the first failure then fails the pull.
QCoro::Task<void> SyncService::walkSlices(QString collection, Preferences key, PullSlices plan,
                                          SyncLoops::PagePrepare prepare, std::optional<pb::RecordPage> first)
{
    std::vector<QCoro::Task<PullOutcome>> running;
    for (const PullSlice& slice : plan.unfinished()) {
        std::optional<pb::RecordPage> own;
        if (slice.at == plan.bookmark())
            own = std::exchange(first, std::nullopt);
        running.push_back(outcomeOf(walkSlice(collection, key, slice, prepare, std::move(own))));
    }
    QCoro::Task<void> walks = allToTheirEnd(std::move(running));
    co_await std::move(walks);
}

QCoro::Task<void> SyncService::walkSlice(QString collection, Preferences key, PullSlice slice,
                                         SyncLoops::PagePrepare prepare, std::optional<pb::RecordPage> first)
{
    const SyncLoops::PageMark mark = [key, until = slice.until](const PullBookmark& reached, const QDateTime&) {
        return std::optional<SyncLoops::BookmarkMove>(sliceMove(key, until, reached));
    };
    QCoro::Task<void> walking = walkPages(collection, PullCursor(slice.at, slice.until), ownCompanyTerm(), QString(),
                                          prepare, mark, std::move(first));
    co_await std::move(walking);
    // Every record up to its end is stored, whether the last page reached the end or came short.
    const SyncLoops::BookmarkMove done = sliceMove(key, slice.until, slice.until);
    QCoro::Task<void> ending = SyncLoops::endApart(done.end);
    co_await std::move(ending);
    done.told();
}

QCoro::Task<void> SyncService::pullTable(QString collection)
{
    const SyncedTable& table = tableOf(collection);
    QCoro::Task<void> pulling = pullRecords(collection, *table.timeKey, table.preparePage);
    co_await std::move(pulling);
    if (table.afterPull)
        co_await table.afterPull();
}

namespace {

QCoro::Task<int> removeAll(QString collection, std::function<QCoro::Task<void>(QString)> remove,
                           QList<QJsonObject> records, SyncLoops::PageEnd end)
{
    for (const QJsonObject& record : std::as_const(records)) {
        QCoro::Task<void> taking = PulledDeletions::take(collection, record.value(QStringLiteral("id")).toString(),
                                                         record.value(QStringLiteral("updated")).toString(), remove);
        co_await std::move(taking);
    }
    co_await SyncLoops::endApart(end);
    co_return 0;
}

QCoro::Task<int> applyPreferences(QList<QJsonObject> records, SyncLoops::PageEnd end)
{
    int skipped = 0;
    for (const QJsonObject& record : std::as_const(records)) {
        const bool stored = co_await SyncLoops::applyPreference(record);
        if (!stored)
            ++skipped;
    }
    co_await SyncLoops::endApart(end);
    co_return skipped;
}

} // namespace

QCoro::Task<void> SyncService::pullDeletions(QString collection)
{
    const SyncedTable& table = tableOf(collection);
    const QString fields = table.wholeRecordsOnDeletion ? QString() : QStringLiteral("id,updated");
    const auto remove = table.remove;
    const SyncLoops::PagePrepare prepare =
        SyncLoops::storedAsIs([collection, remove](QList<QJsonObject> records, SyncLoops::PageEnd end) {
            return removeAll(collection, remove, records, end);
        });
    co_await pullAfterBookmark(collection, *table.deleteKey, QStringLiteral("isdeleted = true"), fields, prepare);
}

// ---- preferences --------------------------------------------------------------------------

namespace {

// Sends one preference row; a row without a server id takes the server's record of its key
// when there is one, so that a key has one record. Gives the record's id.
QCoro::Task<QString> sendPreference(preference_info row)
{
    ServerRecord::signedInUserId(); // fails at once when nobody is signed in
    auto& collection = records(sql::collectionOf<preference_info>());
    if (!row.id || row.id->isEmpty()) {
        const QString filter = SyncFilter::equals(QStringLiteral("key"), row.key);
        const QList<pb::RecordModel> existing = co_await collection.getFullList(filter);
        if (!existing.isEmpty())
            row.id = existing.first().id;
    }
    QJsonObject body = PreferenceInfoExtension::toPocketbaseObj(row);
    const QString name = sql::collectionOf<preference_info>();
    pb::RecordModel answer;
    if (row.id && !row.id->isEmpty()) {
        body.remove(QStringLiteral("id"));
        // Should the answer be lost, the server's copy of it still reads as ours.
        QCoro::Task<void> noting = SyncLoops::noteSending(name, *row.id, PreferenceDB::sentCopy(row.value));
        co_await std::move(noting);
        answer = co_await collection.update(*row.id, body);
    } else {
        answer = co_await collection.create(body);
    }
    QCoro::Task<void> noting = SyncLoops::noteAnswer(name, answer.id, answer.updated);
    co_await std::move(noting);
    co_return answer.id;
}

} // namespace

QCoro::Task<void> SyncService::_getPreferences()
{
    const SyncLoops::PagePrepare prepare = SyncLoops::storedAsIs(
        [](QList<QJsonObject> records, SyncLoops::PageEnd end) { return applyPreferences(records, end); });
    co_await pullAfterBookmark(sql::collectionOf<preference_info>(), Preferences::lastSyncPreference, QString(),
                               QString(), prepare);
}

QCoro::Task<void> SyncService::_syncPreferences()
{
    const QList<preference_info> pending = co_await PreferenceDB::instance().getUnsyncedPreferences();
    for (const preference_info& row : pending) {
        if (!SyncLoops::isSynchronisedKey(row.key))
            continue;
        try {
            const QString serverId = co_await sendPreference(row);
            co_await PreferenceDB::instance().setPreferenceSynced(row.key, row.value, serverId);
        } catch (const std::exception&) {
            // The preference keeps its state and goes with the next push.
        }
    }
}

QCoro::Task<void> SyncService::setPreference(QString name, QString value, std::optional<QString> serverId)
{
    Q_EMIT preferencePushRequested(name, value, serverId.value_or(QString()));
    preference_info row;
    row.key = name;
    row.value = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    row.id = serverId;
    row.action = enumIndex(ActionTypes::create);
    const QString id = co_await sendPreference(row);
    co_await PreferenceDB::instance().setPreferenceSynced(row.key, row.value, id);
}

QCoro::Task<QList<Preferences>> SyncService::refreshPreferences(QList<Preferences> keys)
{
    QList<Preferences> unreadable;
    if (isOffline() || !PocketBaseService::instance().pb().authStore().model())
        co_return unreadable;
    auto& collection = records(sql::collectionOf<preference_info>());
    for (Preferences key : std::as_const(keys)) {
        // (Tasks are named before they are awaited: GCC 12 frees a temporary one twice.)
        QCoro::Task<pb::RecordPage> asking = collection.getFirstPage(
            SyncFilter::equals(QStringLiteral("key"), enumName(key)), QStringLiteral("-updated"), 1);
        const pb::RecordPage page = co_await std::move(asking);
        if (page.items.isEmpty())
            continue;
        // A value of the wrong shape is skipped here as in a pull: the stored one stays.
        QCoro::Task<bool> applying = SyncLoops::applyPreference(page.items.first());
        const bool stored = co_await std::move(applying);
        if (!stored)
            unreadable << key;
    }
    co_return unreadable;
}

// ---- pushes -------------------------------------------------------------------------------

QCoro::Task<void> SyncService::pushTable(QString collection)
{
    co_await tableOf(collection).push();
}

QCoro::Task<void> SyncService::pushArea(QStringList collections)
{
    std::exception_ptr failure;
    try {
        for (const QString& collection : std::as_const(collections))
            co_await pushTable(collection);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        report(failure);
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> SyncService::syncProduct()
{
    co_await pushArea(productArea());
}

QCoro::Task<void> SyncService::syncInventory()
{
    const QStringList area{sql::collectionOf<batch_specification_schema_info>(),
                           sql::collectionOf<client_info>(),
                           sql::collectionOf<inventory_doc_info>(),
                           sql::collectionOf<inventory_info>(),
                           sql::collectionOf<inventory_status_info>(),
                           sql::collectionOf<batch_specification_info>()};
    co_await pushArea(area);
}

QCoro::Task<void> SyncService::syncCategory()
{
    return pushTable(sql::collectionOf<category_info>());
}
QCoro::Task<void> SyncService::syncBatchSpecSchema()
{
    return pushTable(sql::collectionOf<batch_specification_schema_info>());
}
QCoro::Task<void> SyncService::syncClients()
{
    return pushTable(sql::collectionOf<client_info>());
}

QCoro::Task<bool> SyncService::isAllItemSynced()
{
    // Clients are not consulted: a waiting client never holds a sign-out back.
    for (const SyncedTable& table : SyncedTables::all()) {
        if (table.collection == QLatin1String("client_info"))
            continue;
        const bool pending = co_await table.hasPending();
        if (pending)
            co_return false;
    }
    const QList<preference_info> preferences = co_await PreferenceDB::instance().getUnsyncedPreferences();
    co_return preferences.isEmpty();
}

// ---- company record -----------------------------------------------------------------------

QCoro::Task<void> SyncService::getCompanyData()
{
    try {
        const QList<pb::RecordModel> companies = co_await records(QStringLiteral("company_info")).getFullList();
        if (companies.isEmpty())
            co_return;
        const pb::RecordModel company = companies.first();
        const QString logo = company.getStringValue(QStringLiteral("logo"));
        const std::optional<QString> cachedText = co_await PreferenceDB::instance().getString(Preferences::companyData);
        if (cachedText) {
            const QString cachedLogo =
                QJsonDocument::fromJson(cachedText->toUtf8()).object().value(QStringLiteral("logo")).toString();
            if (cachedLogo != logo) {
                if (!logo.isEmpty())
                    co_await downloadCompanyLogo(company, logo);
                else
                    Utils::deleteCompanyLogo();
            } else if (!logo.isEmpty()) {
                const bool present = co_await Utils::companyLogoExists();
                if (!present)
                    co_await downloadCompanyLogo(company, logo);
            }
        } else if (!logo.isEmpty()) {
            co_await downloadCompanyLogo(company, logo);
        }
        try {
            const QString json = QString::fromUtf8(QJsonDocument(company.toJson()).toJson(QJsonDocument::Compact));
            co_await PreferenceDB::instance().putString(Preferences::companyData, json);
            co_await PreferenceDB::instance().putString(Preferences::companyToken, company.id);
        } catch (const std::exception&) {
            qCWarning(lcSync) << "Error while saving company data";
        }
    } catch (const std::exception&) {
        // The refresh reports nothing; the next full sync tries again.
    }
}

QCoro::Task<void> SyncService::downloadCompanyLogo(pb::RecordModel record, QString fileName)
{
    try {
        const QUrl url = PocketBaseService::instance().pb().fileUrl(record, fileName);
        const std::optional<QByteArray> bytes = co_await _getImageBytesFromUrl(url);
        if (bytes)
            co_await Utils::saveCompanyLogo(*bytes);
    } catch (const std::exception&) {
        qCWarning(lcSync) << "Error while saving company logo";
    }
}

QCoro::Task<void> SyncService::downloadProductImages()
{
    co_await ProductImages::download();
}

QCoro::Task<std::optional<QByteArray>> SyncService::_getImageBytesFromUrl(QUrl url)
{
    // A plain download, without the record server's token.
    QNetworkRequest request(url);
    request.setTransferTimeout(pb::PocketBaseClient::transferTimeoutMs);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        PocketBaseService::instance().pb().network().get(request), [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0 && reply->error() != QNetworkReply::NoError)
        throw pb::ClientException(url, 0, {}, reply->error() == QNetworkReply::OperationCanceledError,
                                  reply->errorString(), reply->error());
    if (status != 200)
        co_return std::nullopt;
    co_return reply->readAll();
}

// ---- the company's users ------------------------------------------------------------------

QCoro::Task<QList<UserInfo>> SyncService::getUsers()
{
    const QString filter = QStringLiteral("account_type != 0  && isdeleted = false");
    const QList<pb::RecordModel> users = co_await records(QStringLiteral("users")).getFullList(filter);
    QList<UserInfo> out;
    for (const pb::RecordModel& user : users)
        out << UserInfo::fromJson(user.id, user.toJson());
    co_return out;
}

namespace {

QJsonObject accessObject(const QMap<QString, int>& access)
{
    QJsonObject object;
    for (auto it = access.begin(); it != access.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace

QCoro::Task<pb::RecordModel> SyncService::createUser(QString name, QString phone, QString username, QString password,
                                                     QString passwordConfirm, QMap<QString, int> access)
{
    const auto owner = PocketBaseService::instance().pb().authStore().model();
    const QString companyId = owner ? owner->getStringValue(QStringLiteral("company_id")) : QString();
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QJsonObject body{{QStringLiteral("username"), username},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("passwordConfirm"), passwordConfirm},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("account_type"), 4},
                           {QStringLiteral("company_id"), companyId},
                           {QStringLiteral("contact_no"), phone},
                           {QStringLiteral("active"), true},
                           {QStringLiteral("access"), accessObject(access)},
                           {QStringLiteral("access_time"), now}};
    co_return co_await records(QStringLiteral("users")).create(body);
}

QCoro::Task<pb::RecordModel> SyncService::updateUser(QString name, QString phone, QString username, QString id,
                                                     QMap<QString, int> access)
{
    const QJsonObject body{{QStringLiteral("username"), username},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("contact_no"), phone},
                           {QStringLiteral("access"), accessObject(access)}};
    co_return co_await records(QStringLiteral("users")).update(id, body);
}

QCoro::Task<void> SyncService::deleteUser(UserInfo user)
{
    const QJsonObject body{{QStringLiteral("username"), user.username},
                           {QStringLiteral("name"), user.name},
                           {QStringLiteral("contact_no"), user.contactNo},
                           {QStringLiteral("access"), accessObject(user.access)},
                           {QStringLiteral("isdeleted"), true}};
    co_await records(QStringLiteral("users")).update(user.id, body);
}
