#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <stdexcept>

// A push or pull asked for while no record-server client is there to carry it.
class NotConnectedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The process-wide replication of the local tables with the record server, made at its first
// use. Only the push of one preference is here so far, and with no record-server client to
// send it, that push fails: the row keeps its pending state for a later push.
class SyncService : public QObject {
    Q_OBJECT
public:
    static SyncService& instance();

    // Sends one preference to the server's preference_info collection (a new record when
    // `serverId` is none, else an update of that record), then clears its pending state.
    // Fails with NotConnectedError until the record-server client exists.
    QCoro::Task<void> setPreference(QString name, QString value, std::optional<QString> serverId);

Q_SIGNALS:
    // Every push asked for, before it is attempted; `serverId` is empty for none.
    void preferencePushRequested(const QString& name, const QString& value, const QString& serverId);

private:
    SyncService() = default;
};
