/*
 * Talks to the records endpoints of one collection through a client it only references, so client
 * and service must outlive every task started here. Each call builds a path and query, awaits the
 * answer and converts it. getFullList checks an answer that is already parsed, while the
 * first-page calls receive raw text and let readApart parse it on a worker thread.
 * getFirstPageAhead also hands out an outline before that parse is done, and the parse must then
 * agree with it. Single records pass through recordAnswer before they are returned.
 */
#include "record_service.h"

#include "realtime_service.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace pb {

namespace {

// The parameters of a list request; empty texts are left out.
QueryParams listQuery(int page, int perPage, const QString& filter, const QString& sort, const QString& fields,
                      bool skipTotal)
{
    QueryParams query;
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("perPage"), QString::number(perPage)});
    if (!filter.isEmpty())
        query.append({QStringLiteral("filter"), filter});
    if (!sort.isEmpty())
        query.append({QStringLiteral("sort"), sort});
    if (!fields.isEmpty())
        query.append({QStringLiteral("fields"), fields});
    query.append({QStringLiteral("skipTotal"), skipTotal ? QStringLiteral("true") : QStringLiteral("false")});
    return query;
}

} // namespace

QString RecordService::recordsPath() const
{
    // Encoding keeps the name one path segment: a slash in it becomes %2F. The name goes in with
    // the only arg() call, so the percent signs it brings are not taken for placeholders.
    return QStringLiteral("/api/collections/%1/records").arg(QString::fromLatin1(QUrl::toPercentEncoding(m_name)));
}

QCoro::Task<ResultList> RecordService::getList(int page, int perPage, QString filter, QString sort)
{
    const QueryParams query = listQuery(page, perPage, filter, sort, {}, false);
    const QJsonValue result = co_await m_client.send(QByteArrayLiteral("GET"), recordsPath(), query);
    co_return ResultList::fromJson(result.toObject());
}

RecordPage RecordPage::fromAnswer(const QUrl& url, const Answer& answer, const QStringList& textFields)
{
    // Only builds the exception; the throw stays at the call site, so each check visibly ends the
    // function.
    const auto notAPage = [&](const char* why) {
        return UnexpectedAnswer(url, 200,
                                QStringLiteral("The answer is not a page of records: %1").arg(QLatin1String(why)));
    };
    if (!answer.body.isObject())
        throw notAPage("no JSON object");
    const QJsonObject page = answer.body.toObject();
    const QJsonValue perPage = page.value(QStringLiteral("perPage"));
    const QJsonValue items = page.value(QStringLiteral("items"));
    // toInt() gives 0 for a number that is not whole or does not fit an int, so 30.5 compares as
    // 30.5 != 0 and is refused. A real 0 passes that comparison and is caught by the last test.
    if (!perPage.isDouble() || perPage.toDouble() != double(perPage.toInt()) || perPage.toInt() < 1)
        throw notAPage("no page size");
    if (!items.isArray())
        throw notAPage("no list of records");
    const QJsonArray records = items.toArray();
    RecordPage result;
    QList<QJsonObject> objects;
    objects.reserve(records.size());
    result.perPage = perPage.toInt();
    result.serverTime = answer.date;
    for (const QJsonValue& item : records) {
        const QJsonObject record = item.toObject();
        // toObject() turns a non-object into an empty object, which would pass when textFields is
        // empty, hence the separate isObject() test. An empty text still counts as a text. One bad
        // record fails the whole page, so no caller gets part of one.
        if (!item.isObject() || !std::all_of(textFields.begin(), textFields.end(), [&record](const QString& field) {
                return record.value(field).isString();
            }))
            throw notAPage("a record without its id and time");
        objects << record;
    }
    result.items = std::move(objects);
    return result;
}

RecordPage RecordPage::fromText(const QUrl& url, const RawAnswer& answer, const QStringList& textFields)
{
    std::optional<PageRecords::Read> read = PageRecords::readPage(answer.body, textFields);
    // No result here does not yet mean a bad page, only one that readPage does not take. The
    // slower way through Qt's reader decides: it either yields the page or throws with the reason.
    if (!read)
        return fromAnswer(url, Answer{PocketBaseClient::decodeBody(answer.body), answer.date}, textFields);
    RecordPage page;
    page.items = std::move(read->records);
    page.perPage = read->perPage;
    page.serverTime = answer.date;
    return page;
}

namespace {

// Shared by the record check, the outline read from the text and outlineOf. readApart compares
// outlines key by key, so all of them have to use this same list. Worker threads read it too, so
// it must stay unchanged.
const QStringList pageKeys{QStringLiteral("id"), QStringLiteral("updated")};

// A page read on a worker thread, with what failed there.
struct ReadPage {
    RecordPage page;
    // Null when the page was read; otherwise `page` is empty.
    std::exception_ptr error;
};

// Runs on the worker thread. Whatever is thrown is kept as a value, so that readApart can rethrow
// it with its own type in the awaiting coroutine.
ReadPage readPage(const QUrl& url, const RawAnswer& answer)
{
    try {
        return {RecordPage::fromText(url, answer, pageKeys), {}};
    } catch (...) {
        return {{}, std::current_exception()};
    }
}

PageOutline outlineOf(const RecordPage& page)
{
    // Inserting an undefined value stores nothing, so a key the record lacks is missing from the
    // outline as well.
    const auto keysOf = [](const QJsonObject& record) {
        QJsonObject keys;
        for (const QString& key : pageKeys)
            keys.insert(key, record.value(key));
        return keys;
    };
    PageOutline outline;
    outline.perPage = page.perPage;
    outline.count = int(page.items.size());
    // On an empty page `first` and `last` stay default and the count is 0.
    if (!page.items.isEmpty()) {
        outline.first = keysOf(page.items.first());
        outline.last = keysOf(page.items.last());
    }
    return outline;
}

// The page read on a worker thread; with an outline, checked against it.
QCoro::Task<RecordPage> readApart(QUrl url, RawAnswer answer, std::optional<PageOutline> outline)
{
    // run() copies its arguments, so the worker does not depend on this coroutine's frame.
    QFuture<ReadPage> reading = QtConcurrent::run(readPage, url, answer);
    const ReadPage read = co_await reading;
    if (read.error)
        std::rethrow_exception(read.error);
    if (outline) {
        const PageOutline found = outlineOf(read.page);
        // The caller may already have asked for the next page from `outline->last`, so a different
        // end would make it skip or repeat records. Count, page size and both end records are
        // compared; the records between them are not.
        if (found.perPage != outline->perPage || found.count != outline->count || found.first != outline->first
            || found.last != outline->last)
            throw UnexpectedAnswer(url, 200,
                                   QStringLiteral("The page's records are not those its first reading found"));
    }
    co_return read.page;
}

// Wraps a page already in hand as a task, so PageAhead::whole is awaited the same way in both
// cases.
QCoro::Task<RecordPage> ready(RecordPage page)
{
    co_return page;
}

} // namespace

PageAhead PageAhead::of(RecordPage page)
{
    PageAhead ahead;
    // The outline and the passed-over list must be taken before the page is moved into the task
    // below.
    ahead.outline = outlineOf(page);
    ahead.passedOver = page.passedOver;
    ahead.whole = ready(std::move(page));
    return ahead;
}

QCoro::Task<PageAhead> RecordService::getFirstPageAhead(QString filter, QString sort, int perPage, QString fields)
{
    const QueryParams query = listQuery(1, perPage, filter, sort, fields, true);
    QCoro::Task<RawAnswer> receiving = m_client.receive(QByteArrayLiteral("GET"), recordsPath(), query);
    const RawAnswer answer = co_await std::move(receiving);
    // Serves only to name the request in an UnexpectedAnswer.
    const QUrl url = m_client.request(recordsPath(), query).url();
    const std::optional<PageOutline> outline = PageOutline::of(answer.body, pageKeys);
    if (!outline) {
        // Not laid out as pages are (or no page at all): read whole first, which tells why.
        QCoro::Task<RecordPage> reading = readApart(url, answer, std::nullopt);
        RecordPage page = co_await std::move(reading);
        co_return PageAhead::of(std::move(page));
    }
    PageAhead ahead;
    ahead.outline = *outline;
    // Not awaited: the reading goes on while the caller already works with the outline. Its
    // errors, a mismatch included, surface only when `whole` is awaited.
    ahead.whole = readApart(url, answer, outline);
    co_return ahead;
}

QCoro::Task<RecordPage> RecordService::getFirstPage(QString filter, QString sort, int perPage, QString fields)
{
    // Read whole: nobody waits on an outline, so none is read.
    const QueryParams query = listQuery(1, perPage, filter, sort, fields, true);
    QCoro::Task<RawAnswer> receiving = m_client.receive(QByteArrayLiteral("GET"), recordsPath(), query);
    const RawAnswer answer = co_await std::move(receiving);
    QCoro::Task<RecordPage> reading = readApart(m_client.request(recordsPath(), query).url(), answer, std::nullopt);
    co_return co_await std::move(reading);
}

QCoro::Task<QList<RecordModel>> RecordService::getFullList(QString filter, QString fields)
{
    QList<RecordModel> all;
    // 1200 matches take three requests (500, 500, 200). With exactly 1000 the third comes back
    // empty, and 0 < 500 ends the loop.
    for (int page = 1;; ++page) {
        const QueryParams query = listQuery(page, fullListPageSize, filter, {}, fields, true);
        const Answer answer = co_await m_client.exchange(QByteArrayLiteral("GET"), recordsPath(), query);
        // Only the id is sure to be there when the fields asked for are chosen.
        const RecordPage result = RecordPage::fromAnswer(
            m_client.request(recordsPath(), query).url(), answer,
            fields.isEmpty() ? QStringList{QStringLiteral("id"), QStringLiteral("updated")} : QStringList{QStringLiteral("id")});
        for (const QJsonObject& item : result.items.objects())
            all << RecordModel::fromJson(item);
        if (result.items.size() < fullListPageSize)
            break;
    }
    co_return all;
}

// The record must name m_name as its collectionName, so the service has to be built with the
// collection's name, not its id. Without these checks, a JSON object from elsewhere would become a
// model with empty fields.
RecordModel RecordService::recordAnswer(const QJsonValue& answer, const QString& path, const QString& id) const
{
    const QJsonObject object = answer.toObject();
    const QString answeredId = object.value(QStringLiteral("id")).toString();
    const bool isRecord = answer.isObject() && !answeredId.isEmpty() && (id.isEmpty() || answeredId == id)
        && object.value(QStringLiteral("collectionName")).toString() == m_name;
    if (!isRecord)
        throw UnexpectedAnswer(m_client.request(path).url(), 200,
                               QStringLiteral("The answer is not the record of ") + m_name);
    return RecordModel::fromJson(object);
}

QCoro::Task<RecordModel> RecordService::create(QJsonObject body)
{
    const QString path = recordsPath();
    const QJsonValue result = co_await m_client.send(QByteArrayLiteral("POST"), path, {}, body);
    // A body without an id gives "" here, which accepts whatever id the server chose.
    co_return recordAnswer(result, path, body.value(QStringLiteral("id")).toString());
}

QCoro::Task<RecordModel> RecordService::update(QString id, QJsonObject body, QList<FilePart> files)
{
    // The id is encoded like the name, so it cannot add path segments or a query.
    const QString path = recordsPath() + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(id));
    const QJsonValue result = co_await m_client.send(QByteArrayLiteral("PATCH"), path, {}, body, std::move(files));
    co_return recordAnswer(result, path, id);
}

QCoro::Task<RecordAuth> RecordService::authWithPassword(QString identity, QString password)
{
    const QString path = QStringLiteral("/api/collections/%1/auth-with-password")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_name)));
    const QJsonObject body{{QStringLiteral("identity"), identity}, {QStringLiteral("password"), password}};
    const QJsonObject result = (co_await m_client.send(QByteArrayLiteral("POST"), path, {}, body)).toObject();
    RecordAuth auth{result.value(QStringLiteral("token")).toString(),
                    RecordModel::fromJson(result.value(QStringLiteral("record")).toObject())};
    // Saved before the task finishes, so whoever awaits it finds the store already filled. If
    // send() throws, the store keeps what it held.
    m_client.authStore().save(auth.token, auth.record);
    co_return auth;
}

QCoro::Task<void> RecordService::requestVerification(QString email)
{
    const QString path = QStringLiteral("/api/collections/%1/request-verification")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_name)));
    // Built before the co_await: GCC 12 miscompiles string literals inside the awaited expression.
    const QJsonObject body{{QStringLiteral("email"), email}};
    co_await m_client.send(QByteArrayLiteral("POST"), path, {}, body);
}

QCoro::Task<void> RecordService::subscribe(QString topic, RealtimeCallback callback)
{
    co_await m_client.realtime().subscribe(m_name + QLatin1Char('/') + topic, std::move(callback));
}

} // namespace pb
