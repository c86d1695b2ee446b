/*
 * Keeps one server-sent event stream open and passes its events to the listeners of each topic.
 * Bytes from the stream are split into lines, lines are gathered into events, and a blank line
 * hands an event on. The first event of use is PB_CONNECT: it brings the client id, without which
 * no subscriptions can be submitted, and sets off a POST of the whole topic list; connected is
 * emitted once that succeeds. When the stream ends by itself, a timer opens a new one and the same
 * handshake runs again.
 */
#include "realtime_service.h"
#include "platform/core/log_categories.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>

namespace pb {

RealtimeService::RealtimeService(PocketBaseClient& client) : m_client(client)
{
    // One attempt per lost stream; if that attempt ends as well, onStreamEnded starts the timer
    // anew.
    m_reconnect.setSingleShot(true);
    m_reconnect.setInterval(reconnectDelayMs);
    connect(&m_reconnect, &QTimer::timeout, this, &RealtimeService::connectStream);
}

RealtimeService::~RealtimeService()
{
    dropStream();
}

void RealtimeService::dropStream()
{
    if (m_stream) {
        // Must come before the abort, which emits finished at once: onStreamEnded would otherwise
        // take a deliberate drop for a lost connection and start the reconnect timer.
        m_stream->disconnect(this);
        m_stream->abort();
        m_stream->deleteLater();
    }
    m_stream = nullptr;
    m_clientId.clear();
}

// The token a request built now carries: none while the sign-in is not valid.
QString RealtimeService::sentToken() const
{
    return m_client.authStore().isValid() ? m_client.authStore().token() : QString();
}

void RealtimeService::followSignIn()
{
    // Without a stream there is nothing to move, as the next connection submits under the token
    // valid by then.
    if (!m_stream || m_subscribedToken == sentToken())
        return;
    dropStream();
    // A chosen change of user, not a lost connection: nothing was missed that calls for a resync.
    m_everConnected = false;
    connectStream();
}

QCoro::Task<void> RealtimeService::subscribe(QString topic, RealtimeCallback callback)
{
    // A topic is listed once however many listeners it has. Both are stored before any waiting, so
    // a handshake already under way can include them.
    if (!m_topics.contains(topic))
        m_topics << topic;
    m_listeners.insert(topic, std::move(callback));
    if (!isConnected()) {
        // A stream may be open but still without a client id; then this call only waits for its
        // handshake.
        if (!m_stream)
            connectStream();
        // The subscriptions go out with the connection's handshake.
        const auto ok = co_await qCoro(this, &RealtimeService::connected,
                                       std::chrono::milliseconds(PocketBaseClient::transferTimeoutMs));
        if (!ok)
            throw ClientException(m_client.request(QStringLiteral("/api/realtime")).url(), 0, {}, false,
                                  QStringLiteral("The realtime connection could not be established"));
        co_return;
    }
    co_await submitSubscriptions();
}

void RealtimeService::connectStream()
{
    // The reconnect timer can fire after a subscribe has already opened a stream; a second one
    // must not replace it.
    if (m_stream)
        return;
    // What was left of the former stream must not run into the new one: half a line there would be
    // joined to the first line here.
    m_clientId.clear();
    m_buffer.clear();
    m_eventName.clear();
    m_eventData.clear();
    m_eventTooLarge = false;
    QNetworkRequest request = m_client.request(QStringLiteral("/api/realtime"));
    request.setRawHeader("Accept", "text/event-stream");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_stream = m_client.network().get(request);
    connect(m_stream, &QNetworkReply::readyRead, this, &RealtimeService::onData);
    connect(m_stream, &QNetworkReply::finished, this, &RealtimeService::onStreamEnded);
}

void RealtimeService::onData()
{
    m_buffer += m_stream->readAll();
    qsizetype end;
    // Chunks break anywhere: if "data: {" arrives first, it has no line end and waits in the
    // buffer until the rest has come.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty()) { // a blank line ends one event
            if (m_eventTooLarge)
                qCWarning(lcRealtime).noquote() << "A realtime event over" << maxEventBytes << "bytes was skipped";
            else if (!m_eventName.isEmpty() || !m_eventData.isEmpty())
                handleEvent(m_eventName, m_eventData);
            m_eventName.clear();
            m_eventData.clear();
            m_eventTooLarge = false;
        } else if (m_eventTooLarge) {
            continue;
        } else if (line.startsWith("event:")) {
            m_eventName = QString::fromUtf8(line.mid(6).trimmed());
        } else if (line.startsWith("data:")) {
            // An event may spread its data over several lines; "data: a" and "data: b" give "a"
            // and "b" with a newline between them.
            if (!m_eventData.isEmpty())
                m_eventData += '\n';
            m_eventData += line.mid(5).trimmed();
            if (m_eventData.size() > maxEventBytes)
                skipEvent(false);
        }
    }
    // A line not ended yet counts toward its event; what is left of it later is dropped with
    // the rest of the event.
    if (m_buffer.size() + m_eventData.size() > maxEventBytes)
        skipEvent(true);
}

void RealtimeService::skipEvent(bool withUnendedLine)
{
    // Counted once per event, however often it goes over the bound; the flag stays set until the
    // blank line that ends the event.
    if (!m_eventTooLarge)
        ++m_skippedEvents;
    m_eventTooLarge = true;
    m_eventData.clear();
    if (withUnendedLine)
        m_buffer.clear();
}

void RealtimeService::handleEvent(const QString& name, const QByteArray& data)
{
    const QJsonObject payload = QJsonDocument::fromJson(data).object();
    if (name == QLatin1String("PB_CONNECT")) {
        m_clientId = payload.value(QStringLiteral("clientId")).toString();
        // A new connection knows nothing of our topics: send them all, then tell who waits.
        [](RealtimeService* self) -> QCoro::Task<void> {
            // Read before the wait, since the flag is set afterwards: on the first connection only
            // connected is emitted, on later ones reconnected too.
            const bool again = self->m_everConnected;
            try {
                co_await self->submitSubscriptions();
            } catch (const std::exception& error) {
                qCWarning(lcRealtime).noquote() << "Realtime subscriptions were refused:" << error.what();
                co_return;
            }
            self->m_everConnected = true;
            Q_EMIT self->connected();
            if (again)
                Q_EMIT self->reconnected();
        }(this);
        return;
    }
    RealtimeEvent event;
    event.action = payload.value(QStringLiteral("action")).toString();
    if (payload.value(QStringLiteral("record")).isObject())
        event.record = RecordModel::fromJson(payload.value(QStringLiteral("record")).toObject());
    // A copy: a callback may subscribe further listeners.
    const QList<RealtimeCallback> callbacks = m_listeners.values(name);
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it) { // QMultiHash lists newest first
        // Caught one by one, so that a failing listener does not keep the event from those after
        // it.
        try {
            (*it)(event);
        } catch (const std::exception& error) {
            qCWarning(lcRealtime).noquote() << "A realtime handler of" << name << "failed:" << error.what();
        }
    }
}

QCoro::Task<void> RealtimeService::submitSubscriptions()
{
    // No connection to attach the topics to yet; the PB_CONNECT handshake will send them.
    if (m_clientId.isEmpty())
        co_return;
    QJsonArray topics;
    for (const QString& topic : std::as_const(m_topics))
        topics.append(topic);
    // Built before the co_await: GCC 12 miscompiles string literals inside the awaited expression.
    const QJsonObject body{{QStringLiteral("clientId"), m_clientId}, {QStringLiteral("subscriptions"), topics}};
    const QString path = QStringLiteral("/api/realtime");
    // Taken before the wait because the sign-in may change while the request is out. followSignIn
    // must compare with the token that was sent, not with the one valid when the answer came.
    const QString token = sentToken();
    co_await m_client.send(QByteArrayLiteral("POST"), path, {}, body);
    m_subscribedToken = token;
}

void RealtimeService::onStreamEnded()
{
    // Deferred, as this runs inside the reply's own finished signal.
    if (m_stream)
        m_stream->deleteLater();
    m_stream = nullptr;
    m_clientId.clear();
    // The server or the network dropped us: come back with every subscription.
    if (!m_topics.isEmpty())
        m_reconnect.start();
}

} // namespace pb
