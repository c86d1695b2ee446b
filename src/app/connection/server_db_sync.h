#pragma once

#include "platform/pocketbase/record_service.h"

#include <QObject>
#include <QPointer>

// Follows the record server's changes as they happen: starts a full sync, subscribes to the
// table collections and the users, and applies each event to the local store. After the
// realtime connection was dropped and re-established, a full sync fetches what was missed.
class ServerDBSync : public QObject {
    Q_OBJECT
public:
    static ServerDBSync& instance();

    // Returns at once. Subscribes once per record-server client: a second call starts a full
    // sync and renews the subscriptions under the current sign-in, but adds no second handler.
    void startListening();

    // The realtime collections, in the order of subscription.
    static const QStringList& collections();

    // One event of `collection`, as the stream delivers it.
    void handleEvent(const QString& collection, const pb::RealtimeEvent& event);

private:
    ServerDBSync() = default;
    void handleUser(const pb::RealtimeEvent& event);

    QPointer<pb::PocketBaseClient> m_subscribedClient;
};
