#include "sync_service.h"

SyncService& SyncService::instance()
{
    static SyncService service;
    return service;
}

QCoro::Task<void> SyncService::setPreference(QString name, QString value, std::optional<QString> serverId)
{
    Q_EMIT preferencePushRequested(name, value, serverId.value_or(QString()));
    throw NotConnectedError("The record server is not connected");
    co_return;
}
