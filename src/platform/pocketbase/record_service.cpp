#include "record_service.h"

#include "realtime_service.h"

#include <QJsonArray>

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
    const auto notAPage = [&](const char* why) {
        return UnexpectedAnswer(url, 200,
                                QStringLiteral("The answer is not a page of records: %1").arg(QLatin1String(why)));
    };
    if (!answer.body.isObject())
        throw notAPage("no JSON object");
    const QJsonObject page = answer.body.toObject();
    const QJsonValue perPage = page.value(QStringLiteral("perPage"));
    const QJsonValue items = page.value(QStringLiteral("items"));
    if (!perPage.isDouble() || perPage.toDouble() != double(perPage.toInt()) || perPage.toInt() < 1)
        throw notAPage("no page size");
    if (!items.isArray())
        throw notAPage("no list of records");
    const QJsonArray records = items.toArray();
    RecordPage result;
    result.items.reserve(records.size());
    result.perPage = perPage.toInt();
    result.serverTime = answer.date;
    for (const QJsonValue& item : records) {
        const QJsonObject record = item.toObject();
        if (!item.isObject() || !std::all_of(textFields.begin(), textFields.end(), [&record](const QString& field) {
                return record.value(field).isString();
            }))
            throw notAPage("a record without its id and time");
        result.items << record;
    }
    return result;
}

QCoro::Task<RecordPage> RecordService::getFirstPage(QString filter, QString sort, int perPage, QString fields)
{
    const QueryParams query = listQuery(1, perPage, filter, sort, fields, true);
    const Answer answer = co_await m_client.exchange(QByteArrayLiteral("GET"), recordsPath(), query);
    co_return RecordPage::fromAnswer(m_client.request(recordsPath(), query).url(), answer);
}

QCoro::Task<QList<RecordModel>> RecordService::getFullList(QString filter, QString fields)
{
    QList<RecordModel> all;
    for (int page = 1;; ++page) {
        const QueryParams query = listQuery(page, fullListPageSize, filter, {}, fields, true);
        const Answer answer = co_await m_client.exchange(QByteArrayLiteral("GET"), recordsPath(), query);
        // Only the id is sure to be there when the fields asked for are chosen.
        const RecordPage result = RecordPage::fromAnswer(
            m_client.request(recordsPath(), query).url(), answer,
            fields.isEmpty() ? QStringList{QStringLiteral("id"), QStringLiteral("updated")} : QStringList{QStringLiteral("id")});
        for (const QJsonObject& item : result.items)
            all << RecordModel::fromJson(item);
        if (result.items.size() < fullListPageSize)
            break;
    }
    co_return all;
}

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
    co_return recordAnswer(result, path, body.value(QStringLiteral("id")).toString());
}

QCoro::Task<RecordModel> RecordService::update(QString id, QJsonObject body, QList<FilePart> files)
{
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
