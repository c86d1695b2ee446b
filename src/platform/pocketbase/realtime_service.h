#pragma once

#include "record_service.h"

#include <QPointer>
#include <QTimer>

namespace pb {

// The server's event stream (/api/realtime): one connection carrying every subscription. A
// dropped connection is opened again after a short wait, with all its subscriptions; then
// `reconnected` tells that events may have been missed meanwhile.
class RealtimeService : public QObject {
    Q_OBJECT
public:
    explicit RealtimeService(PocketBaseClient& client);
    ~RealtimeService() override;

    // Adds a listener of `topic` ("collection/*"); completes once the server has the
    // subscription. Listeners stay for the life of the client.
    QCoro::Task<void> subscribe(QString topic, RealtimeCallback callback);

    // Makes the subscriptions follow the current sign-in: when they went out under another
    // token, the stream is opened again and they go out with the current one (the server
    // refuses to move a connection from one user to another). Nothing to do otherwise.
    void followSignIn();

    bool isConnected() const { return !m_clientId.isEmpty(); }
    QString clientId() const { return m_clientId; }

    static constexpr int reconnectDelayMs = 1000;
    // The most an event may take (its data and its line not yet ended), well above the largest
    // record the collections allow; a longer one is skipped, so that a stream without line ends
    // cannot fill the memory.
    static constexpr qsizetype maxEventBytes = 16 * 1024 * 1024;
    // The events skipped for their size since the service was made.
    int skippedEvents() const { return m_skippedEvents; }

Q_SIGNALS:
    void connected();
    void reconnected();

private:
    void connectStream();
    void dropStream();
    QString sentToken() const;
    void onData();
    // Drops the event under way, and with `withUnendedLine` what has come of its current line
    // (all that is left in the buffer).
    void skipEvent(bool withUnendedLine);
    void onStreamEnded();
    void handleEvent(const QString& name, const QByteArray& data);
    QCoro::Task<void> submitSubscriptions();

    PocketBaseClient& m_client;
    QPointer<QNetworkReply> m_stream;
    QByteArray m_buffer;
    QString m_eventName;
    QByteArray m_eventData;
    bool m_eventTooLarge = false; // the event under way is over maxEventBytes: its lines are dropped
    int m_skippedEvents = 0;
    QString m_clientId;
    QString m_subscribedToken; // the token the server holds our subscriptions under
    bool m_everConnected = false;
    QMultiHash<QString, RealtimeCallback> m_listeners;
    QStringList m_topics; // in order of first subscription
    QTimer m_reconnect;
};

} // namespace pb
