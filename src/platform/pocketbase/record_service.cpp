#include "record_service.h"

#include "realtime_service.h"

#include <QJsonArray>

namespace pb {

QString RecordService::recordsPath() const
{
    return QStringLiteral("/api/collections/%1/records").arg(QString::fromLatin1(QUrl::toPercentEncoding(m_name)));
}

QCoro::Task<ResultList> RecordService::getList(int page, int perPage, QString filter, QString sort)
{
    QueryParams query;
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("perPage"), QString::number(perPage)});
    if (!filter.isEmpty())
        query.append({QStringLiteral("filter"), filter});
    if (!sort.isEmpty())
        query.append({QStringLiteral("sort"), sort});
    query.append({QStringLiteral("skipTotal"), QStringLiteral("false")});
    const QJsonValue result = co_await m_client.send(QByteArrayLiteral("GET"), recordsPath(), query);
    co_return ResultList::fromJson(result.toObject());
}

QCoro::Task<QList<RecordModel>> RecordService::getFullList(QString filter, QString fields)
{
    QList<RecordModel> all;
    for (int page = 1;; ++page) {
        QueryParams query;
        query.append({QStringLiteral("page"), QString::number(page)});
        query.append({QStringLiteral("perPage"), QString::number(fullListPageSize)});
        if (!filter.isEmpty())
            query.append({QStringLiteral("filter"), filter});
        if (!fields.isEmpty())
            query.append({QStringLiteral("fields"), fields});
        query.append({QStringLiteral("skipTotal"), QStringLiteral("true")});
        const ResultList result = ResultList::fromJson((co_await m_client.send(QByteArrayLiteral("GET"), recordsPath(), query)).toObject());
        all << result.items;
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
        throw UnexpectedAnswer(m_client.request(path).url(), 200, QStringLiteral("The answer is not the record of ") + m_name);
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
    const QString path = QStringLiteral("/api/collections/%1/auth-with-password").arg(QString::fromLatin1(QUrl::toPercentEncoding(m_name)));
    const QJsonObject body{{QStringLiteral("identity"), identity}, {QStringLiteral("password"), password}};
    const QJsonObject result = (co_await m_client.send(QByteArrayLiteral("POST"), path, {}, body)).toObject();
    RecordAuth auth{result.value(QStringLiteral("token")).toString(),
                    RecordModel::fromJson(result.value(QStringLiteral("record")).toObject())};
    m_client.authStore().save(auth.token, auth.record);
    co_return auth;
}

QCoro::Task<void> RecordService::requestVerification(QString email)
{
    const QString path = QStringLiteral("/api/collections/%1/request-verification").arg(QString::fromLatin1(QUrl::toPercentEncoding(m_name)));
    // Built before the co_await: GCC 12 miscompiles string literals inside the awaited expression.
    const QJsonObject body{{QStringLiteral("email"), email}};
    co_await m_client.send(QByteArrayLiteral("POST"), path, {}, body);
}

QCoro::Task<void> RecordService::subscribe(QString topic, RealtimeCallback callback)
{
    co_await m_client.realtime().subscribe(m_name + QLatin1Char('/') + topic, std::move(callback));
}

} // namespace pb
