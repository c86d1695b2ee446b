/*
 * Sends HTTP requests to one record server and hands back its answers as JSON. Each call runs down
 * a chain: send wraps exchange, which wraps receive; receive builds the request, waits for the
 * reply and throws on failure, exchange decodes the body and adds the server's date, and send
 * keeps the body alone. The base address, language and sign-in token that go into a request are
 * read when it is built, so a later change of sign-in affects only later requests. The
 * per-collection services and the realtime stream are made on demand and share this client.
 */
#include "pocketbase_client.h"

#include "realtime_service.h"
#include "record_service.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QtConcurrent/QtConcurrentRun>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkReply>
#include <QTimeZone>

namespace pb {

namespace {

// From this size on a body is read on a worker thread: a page of records is hundreds of kilobytes,
// and a sync that takes page after page would otherwise hold the window's thread for each.
constexpr qsizetype bodyReadApart = 32 * 1024;

// Decoded on a worker thread when large: see bodyReadApart.
QCoro::Task<QJsonValue> decoded(QByteArray bytes)
{
    // The bound itself goes to the worker: 32767 bytes are decoded here, 32768 are not.
    if (bytes.size() < bodyReadApart)
        co_return PocketBaseClient::decodeBody(bytes);
    // The byte array is handed over by value and decodeBody is static, so the worker shares no
    // state with the client.
    QFuture<QJsonValue> reading = QtConcurrent::run(&PocketBaseClient::decodeBody, bytes);
    co_return co_await reading;
}

} // namespace

QJsonValue PocketBaseClient::decodeBody(const QByteArray& bytes)
{
    // Without this an empty body would fail to parse and come back as an empty text instead of a
    // null value.
    if (bytes.isEmpty())
        return {};
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QString::fromUtf8(bytes);
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

PocketBaseClient::PocketBaseClient(const QUrl& baseUrl, QString lang, QObject* parent)
    : QObject(parent), m_lang(std::move(lang))
{
    QString origin = baseUrl.toString();
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    m_baseUrl = QUrl(origin);
}

PocketBaseClient::~PocketBaseClient() = default;

RecordService& PocketBaseClient::collection(const QString& name)
{
    // The reference is into the hash, so filling it stores the service. Callers get a reference to
    // the service itself, which stays put when the hash grows.
    auto& service = m_collections[name];
    if (!service)
        service = std::make_shared<RecordService>(*this, name);
    return *service;
}

RealtimeService& PocketBaseClient::realtime()
{
    if (!m_realtime)
        m_realtime = std::make_unique<RealtimeService>(*this);
    return *m_realtime;
}

QUrl PocketBaseClient::fileUrl(const RecordModel& record, const QString& fileName) const
{
    if (fileName.isEmpty() || record.id.isEmpty())
        return {};
    // A slash within a part is encoded too: "a/b.png" becomes "a%2Fb.png" and remains a single
    // path segment.
    const auto encode = [](const QString& part) { return QString::fromLatin1(QUrl::toPercentEncoding(part)); };
    return QUrl(m_baseUrl.toString() + QStringLiteral("/api/files/") + encode(record.collectionId) + QLatin1Char('/')
                    + encode(record.id) + QLatin1Char('/') + encode(fileName),
                QUrl::StrictMode);
}

QNetworkRequest PocketBaseClient::request(const QString& path, const QueryParams& query) const
{
    QString relative = path;
    // Callers may write the path with or without a leading slash; exactly one ends up between base
    // and path.
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    QString address = m_baseUrl.toString() + QLatin1Char('/') + relative;
    QStringList pairs;
    // Encoding key and value apart keeps the separators unambiguous: a value "a&b" goes out as
    // "a%26b" and cannot start another parameter.
    for (const auto& [key, value] : query)
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    if (!pairs.isEmpty())
        address += QLatin1Char('?') + pairs.join(QLatin1Char('&'));
    const QUrl url(address, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("Accept-Language", m_lang.toUtf8());
    // Checked at each build, so a request made after the sign-in has run out goes without the
    // header.
    if (m_authStore.isValid())
        request.setRawHeader("Authorization", m_authStore.token().toUtf8());
    return request;
}

namespace {

// An HTTP date ("Tue, 15 Dec 2026 10:24:30 GMT"), in UTC; invalid when it reads as none.
QDateTime httpDate(const QByteArray& header)
{
    const QString text = QString::fromLatin1(header).trimmed();
    // The form every HTTP server sends; any other RFC 2822 date carries its own offset.
    QDateTime date = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    // The quoted GMT is matched as plain letters, so the parsed date counts as local time. Setting
    // the zone keeps the clock reading, 10:24:30 stays 10:24:30, whereas converting straight to
    // UTC would shift it by the local offset.
    if (date.isValid())
        date.setTimeZone(QTimeZone::utc());
    else
        date = QDateTime::fromString(text, Qt::RFC2822Date);
    return date.isValid() ? date.toUTC() : QDateTime();
}

} // namespace

QCoro::Task<QJsonValue> PocketBaseClient::send(QByteArray method, QString path, QueryParams query,
                                               std::optional<QJsonObject> body, QList<FilePart> files)
{
    const Answer answer =
        co_await exchange(std::move(method), std::move(path), std::move(query), std::move(body), std::move(files));
    co_return answer.body;
}

QCoro::Task<Answer> PocketBaseClient::exchange(QByteArray method, QString path, QueryParams query,
                                               std::optional<QJsonObject> body, QList<FilePart> files)
{
    QCoro::Task<RawAnswer> receiving =
        receive(std::move(method), std::move(path), std::move(query), std::move(body), std::move(files));
    const RawAnswer answer = co_await std::move(receiving);
    QCoro::Task<QJsonValue> decoding = decoded(answer.body);
    const QJsonValue decodedBody = co_await std::move(decoding);
    co_return Answer{decodedBody, answer.date};
}

QCoro::Task<RawAnswer> PocketBaseClient::receive(QByteArray method, QString path, QueryParams query,
                                                 std::optional<QJsonObject> body, QList<FilePart> files)
{
    QNetworkRequest req = request(path, query);
    // Qt starts this timer afresh whenever bytes move, so it limits silence on the line, not the
    // length of a long but steady transfer.
    req.setTransferTimeout(transferTimeoutMs);

    QNetworkReply* raw = nullptr;
    if (!files.isEmpty()) {
        // With files the JSON body travels as form fields, one part per key, followed by one part
        // per file.
        auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        const QJsonObject fields = body.value_or(QJsonObject{});
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
            const QJsonValue v = it.value();
            // Stays empty for a null, so such a field is sent as a part without content. Numbers
            // are written with 17 significant digits, enough to read back the same double: 0.1
            // goes out as 0.10000000000000001.
            QByteArray value;
            if (v.isString())
                value = v.toString().toUtf8();
            else if (v.isObject())
                value = QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
            else if (v.isArray())
                value = QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
            else if (v.isBool())
                value = v.toBool() ? "true" : "false";
            else if (v.isDouble())
                value = QByteArray::number(v.toDouble(), 'g', 17);
            part.setBody(value);
            multipart->append(part);
        }
        for (const FilePart& file : files) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(file.field, file.fileName));
            part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
            part.setBody(file.bytes);
            multipart->append(part);
        }
        raw = m_network.sendCustomRequest(req, method, multipart);
        // The reply reads from the multipart while sending, so it must live as long as the reply;
        // as its child it is deleted along with it.
        multipart->setParent(raw);
    } else if (body) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        raw = m_network.sendCustomRequest(req, method, QJsonDocument(*body).toJson(QJsonDocument::Compact));
    } else {
        raw = m_network.sendCustomRequest(req, method);
    }
    // Covers every way out, the throws included. Deletion is deferred because this coroutine may
    // be resumed from within one of the reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(raw, [](QNetworkReply* r) { r->deleteLater(); });
    // Cut off as soon as the answer says or shows it is over the bound, not once it has all come.
    const qint64 bound = m_maxAnswerBytes;
    // Shared between the coroutine and the handler below, since the reply, and the handler with
    // it, can outlive the coroutine's frame.
    const auto tooLarge = std::make_shared<bool>(false);
    connect(raw, &QNetworkReply::downloadProgress, raw, [raw, bound, tooLarge](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, and then only the bytes received decide.
        // The flag is set before the abort because aborting emits signals at once, and the code
        // after the wait must find it set.
        if (!*tooLarge && (received > bound || total > bound)) {
            *tooLarge = true;
            raw->abort();
        }
    });
    co_await reply.get();

    // The second test catches a body that went over the bound without the handler having stopped
    // it; one of exactly the bound passes.
    if (*tooLarge || reply->bytesAvailable() > bound)
        throw AnswerTooLarge(reply->url(), bound);
    const QByteArray bytes = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    // A response with an HTTP status below 400 is a success even when the reply reports an error
    // of its own; anything else (no response, a broken one, 400 and up) is a failure.
    if (status >= 400 || (status == 0 && reply->error() != QNetworkReply::NoError)) {
        QCoro::Task<QJsonValue> decoding = decoded(bytes);
        // An error body that is no JSON object turns into an empty object in the exception, which
        // still carries the status and the reply's error text.
        const QJsonValue error = co_await std::move(decoding);
        throw ClientException(reply->url(), status, error.toObject(),
                              reply->error() == QNetworkReply::OperationCanceledError, reply->errorString(),
                              reply->error());
    }
    co_return RawAnswer{bytes, httpDate(reply->rawHeader("Date"))};
}

} // namespace pb
