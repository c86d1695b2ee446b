#pragma once

#include "app/connection/on_sync_service_listener.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMap>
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
// use: full sync (pull every table, then push), the area pushes the screens start, the push of
// one preference and the company's user records.
class SyncService : public QObject {
    Q_OBJECT
public:
    static SyncService& instance();

    // True while a full sync runs past its connectivity check.
    bool isSyncing() const { return m_isSyncing; }

    void addListener(OnSyncServiceListener* listener);
    void removeListener(OnSyncServiceListener* listener);

    // The full sync; completes when the run is over and never fails.
    QCoro::Task<void> syncAndGetAll();

    // Area pushes; a failure is reported to the user and then passed on.
    QCoro::Task<void> syncProduct();
    QCoro::Task<void> syncInventory();
    // Table pushes the settings and master-data screens start on their own.
    QCoro::Task<void> syncCategory();
    QCoro::Task<void> syncBatchSpecSchema();
    QCoro::Task<void> syncClients();

    // Whether no local row and no preference waits for upload.
    QCoro::Task<bool> isAllItemSynced();

    // Sends one preference to the server's preference_info collection (a new record when
    // `serverId` is none, else an update of that record), then clears its pending state.
    QCoro::Task<void> setPreference(QString name, QString value, std::optional<QString> serverId);

Q_SIGNALS:
    // Every push asked for, before it is attempted; `serverId` is empty for none.
    void preferencePushRequested(const QString& name, const QString& value, const QString& serverId);

protected:
    void notifySyncListeners(SyncServiceStatus status);

private:
    SyncService() = default;
    bool m_isSyncing = false;
    QList<OnSyncServiceListener*> m_listeners;
};
