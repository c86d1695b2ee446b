#pragma once

#include "auth_store.h"
#include "client_exception.h"
#include "record_model.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <functional>
#include <memory>
#include <optional>

namespace pb {

class RecordService;
class RealtimeService;

// One exchange's decoded body and the server's clock when it answered (its Date header;
// invalid when it sent none or none that reads as a date).
struct Answer {
    QJsonValue body;
    QDateTime date;
};

// One exchange's body as it came, undecoded, and the server's clock as in Answer.
struct RawAnswer {
    QByteArray body;
    QDateTime date;
};

// Query parameters in order; each value is percent-encoded whole when the request is built.
using QueryParams = QList<QPair<QString, QString>>;

// A file sent with a multipart update: its form field, bytes and file name.
struct FilePart {
    QString field;
    QByteArray bytes;
    QString fileName;
};

// The client of one record server: base address, language, auth store, the record services per
// collection and the realtime stream. Everything runs on the thread that owns it.
class PocketBaseClient : public QObject {
    Q_OBJECT
public:
    explicit PocketBaseClient(const QUrl& baseUrl, QString lang = QStringLiteral("en-US"), QObject* parent = nullptr);
    ~PocketBaseClient() override;

    QUrl baseUrl() const { return m_baseUrl; }
    AuthStore& authStore() { return m_authStore; }
    QNetworkAccessManager& network() { return m_network; }

    // The service of one collection, made at first use and kept.
    RecordService& collection(const QString& name);
    RealtimeService& realtime();

    // base + "/api/files/<collectionId>/<recordId>/<fileName>", each part URL-encoded; empty
    // when the file name or the record id is empty.
    QUrl fileUrl(const RecordModel& record, const QString& fileName) const;

    // One exchange: the decoded JSON body (or its text), or a ClientException.
    QCoro::Task<QJsonValue> send(QByteArray method, QString path, QueryParams query = {},
                                 std::optional<QJsonObject> body = std::nullopt, QList<FilePart> files = {});
    // The same exchange, with the server's clock beside the body.
    QCoro::Task<Answer> exchange(QByteArray method, QString path, QueryParams query = {},
                                 std::optional<QJsonObject> body = std::nullopt, QList<FilePart> files = {});
    // The same, the body of a successful answer left undecoded, for a caller that reads it its own
    // way (a failed one still fails with its decoded ClientException).
    QCoro::Task<RawAnswer> receive(QByteArray method, QString path, QueryParams query = {},
                                   std::optional<QJsonObject> body = std::nullopt, QList<FilePart> files = {});
    // A body decoded as exchange decodes it: its JSON, or its text when it is no JSON; nothing
    // when it is empty. Touches nothing else, so it may run on any thread.
    static QJsonValue decodeBody(const QByteArray& bytes);

    // The request for `path` with the language and, while the sign-in is valid, its token.
    QNetworkRequest request(const QString& path, const QueryParams& query = {}) const;

    // How long one exchange may take before it fails as a time-out.
    static constexpr int transferTimeoutMs = 30000;
    // The most an answer may take, as much as a realtime event may; a longer one is cut off as it
    // comes and fails with AnswerTooLarge. Lower only to try large answers with small ones.
    static constexpr qint64 defaultMaxAnswerBytes = 16 * 1024 * 1024;
    qint64 maxAnswerBytes() const { return m_maxAnswerBytes; }
    void setMaxAnswerBytes(qint64 bytes) { m_maxAnswerBytes = bytes; }

private:
    QUrl m_baseUrl;
    QString m_lang;
    AuthStore m_authStore;
    QNetworkAccessManager m_network;
    QHash<QString, std::shared_ptr<RecordService>> m_collections;
    std::unique_ptr<RealtimeService> m_realtime;
    qint64 m_maxAnswerBytes = defaultMaxAnswerBytes;
};

} // namespace pb
