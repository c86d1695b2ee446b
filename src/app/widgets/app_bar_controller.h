#pragma once

#include "app/connection/on_sync_service_listener.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// The one shared state of the app bars: the busy sign of a running sync and the message row.
class AppBarController : public rx::Controller, public OnSyncServiceListener {
public:
    static constexpr std::chrono::milliseconds toastDuration{3000};

    AppBarController();

    rx::Rx<bool> isSyncing;
    rx::Rx<std::optional<QString>> toastMsg;

    // Shows the message and hides the row 3 s later. The clearings are never cancelled: each
    // message schedules its own, and a clearing also hides a later message still showing.
    void setToastMsg(const QString& message);
    void onSyncServiceUpdate(SyncServiceStatus status) override;

    // The registered one, registering a new one when there is none.
    static std::shared_ptr<AppBarController> shared();

protected:
    void onInit() override;
    void onClose() override;

private:
    QObject m_timers; // the pending clearings end with the controller
};
