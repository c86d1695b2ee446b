/*
 * Mirrors the sync service's state into isSyncing: the constructor reads the current state, and
 * from onInit to onClose the listener calls keep it up to date, with every status other than
 * started counting as not syncing.
 */
#include "app_bar_controller.h"

#include "app/connection/sync_service.h"
#include "platform/state/registry.h"

#include <QTimer>

AppBarController::AppBarController() : isSyncing(SyncService::instance().isSyncing())
{
}

std::shared_ptr<AppBarController> AppBarController::shared()
{
    return rx::Registry::instance().put(std::make_shared<AppBarController>());
}

void AppBarController::setToastMsg(const QString& message)
{
    toastMsg.set(message);
    QTimer::singleShot(toastDuration, &m_timers, [this] { toastMsg.set(std::nullopt); });
}

void AppBarController::onSyncServiceUpdate(SyncServiceStatus status)
{
    isSyncing.set(status == SyncServiceStatus::started);
}

void AppBarController::onInit()
{
    SyncService::instance().addListener(this);
}

void AppBarController::onClose()
{
    SyncService::instance().removeListener(this);
}
