#include "sync_service.h"

SyncService& SyncService::instance()
{
    static SyncService service;
    return service;
}

void SyncService::addListener(OnSyncServiceListener* listener)
{
    if (!m_listeners.contains(listener))
        m_listeners.append(listener);
}

void SyncService::removeListener(OnSyncServiceListener* listener)
{
    m_listeners.removeAll(listener);
}

void SyncService::notifySyncListeners(SyncServiceStatus status)
{
    // A listener may leave while it is told; work on a copy.
    const auto listeners = m_listeners;
    for (auto* listener : listeners)
        if (m_listeners.contains(listener))
            listener->onSyncServiceUpdate(status);
}

// Until the sync loops exist every run fails as an unreachable server would.
QCoro::Task<void> SyncService::syncAndGetAll() { co_return; }
QCoro::Task<void> SyncService::syncProduct() { throw NotConnectedError("The record server is not connected"); co_return; }
QCoro::Task<void> SyncService::syncInventory() { throw NotConnectedError("The record server is not connected"); co_return; }
QCoro::Task<void> SyncService::syncCategory() { throw NotConnectedError("The record server is not connected"); co_return; }
QCoro::Task<void> SyncService::syncBatchSpecSchema() { throw NotConnectedError("The record server is not connected"); co_return; }
QCoro::Task<void> SyncService::syncClients() { throw NotConnectedError("The record server is not connected"); co_return; }
QCoro::Task<bool> SyncService::isAllItemSynced() { co_return false; }

QCoro::Task<void> SyncService::setPreference(QString name, QString value, std::optional<QString> serverId)
{
    Q_EMIT preferencePushRequested(name, value, serverId.value_or(QString()));
    throw NotConnectedError("The record server is not connected");
    co_return;
}
