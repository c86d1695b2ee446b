#pragma once

#include "app/connection/on_sync_service_listener.h"
#include "app/database/on_db_listener.h"
#include "app/widgets/drawer_item.h"
#include "platform/state/bound_task.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QByteArray>
#include <QCoroTask>

#include <memory>

// The drawer's header texts, logo and the two lists of stage entries, kept up to date with the
// preferences and the end of every sync.
class NavDrawerController : public rx::Controller,
                            public OnDBListener,
                            public OnSyncServiceListener,
                            public std::enable_shared_from_this<NavDrawerController> {
public:
    rx::RxList<DrawerItem> saleStageItems;
    rx::RxList<DrawerItem> purchaseStageItems;
    rx::Rx<QString> userName;
    rx::Rx<QString> emailOrUserName;
    rx::Rx<QString> companyName;
    rx::Rx<QByteArray> logoBytes; // empty: no logo

    // Rebuild one stage list. Overlapping rebuilds are fine: only the latest one started writes
    // the list, so it ends with one entry per allowed stage in stored order, then "Batch Update".
    QCoro::Task<void> getSalesStages();
    QCoro::Task<void> getPurchaseStages();

    QList<ListenerTables> listenTables() const override { return {ListenerTables::preference_info}; }
    void onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object) override;
    void onSyncServiceUpdate(SyncServiceStatus status) override;

protected:
    void onInit() override;
    void onClose() override;

private:
    QCoro::Task<void> rebuild(StageType type);
    QCoro::Task<void> start();
    QCoro::Task<void> readCompany();
    QCoro::Task<void> readLogo(bool clearWhenMissing);

    void showStages(StageType type, const QList<StageEntry>& stages);

    rx::LatestLoad m_saleLoad;
    rx::LatestLoad m_purchaseLoad;
    rx::LatestLoad m_companyLoad;
    rx::LatestLoad m_logoLoad;
};
