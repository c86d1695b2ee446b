#include "nav_drawer_controller.h"

#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/preferences.h"
#include "app/utils/account/company.h"
#include "app/utils/utils.h"
#include "app/widgets/screens.h"

#include <QDebug>

namespace {

QString userField(const pb::RecordModel& user, const char* field)
{
    return user.data.value(QLatin1String(field)).toString();
}

} // namespace

void NavDrawerController::onInit()
{
    readCompany();
    if (const auto user = PocketBaseService::instance().pb().authStore().model()) {
        bool owner = false;
        try {
            owner = Utils::isAdmin();
        } catch (const std::exception&) {
        }
        emailOrUserName.set(userField(*user, owner ? "email" : "username"));
        userName.set(userField(*user, "name"));
    }
    readLogo(false);
    InventoryAppDatabase::instance().addListener(this);
    SyncService::instance().addListener(this);
    start();
}

void NavDrawerController::onClose()
{
    InventoryAppDatabase::instance().removeListener(this);
    SyncService::instance().removeListener(this);
}

QCoro::Task<void> NavDrawerController::start()
{
    // The controller may be closed and gone while the first list is read.
    const std::weak_ptr<NavDrawerController> alive = weak_from_this();
    co_await getSalesStages();
    if (const auto self = alive.lock())
        co_await self->getPurchaseStages();
}

QCoro::Task<void> NavDrawerController::readCompany()
{
    const std::weak_ptr<NavDrawerController> alive = weak_from_this();
    std::optional<Company> company = co_await Company::fromPref();
    QString name;
    if (company)
        name = company->companyName;
    if (const auto self = alive.lock())
        self->companyName.set(name);
}

QCoro::Task<void> NavDrawerController::readLogo(bool clearWhenMissing)
{
    const std::weak_ptr<NavDrawerController> alive = weak_from_this();
    const std::optional<QByteArray> logo = co_await Utils::getCompanyLogo();
    const auto self = alive.lock();
    if (!self)
        co_return;
    if (logo)
        self->logoBytes.set(*logo);
    else if (clearWhenMissing)
        self->logoBytes.set({});
}

QCoro::Task<void> NavDrawerController::getSalesStages()
{
    co_await rebuild(StageType::sales);
}

QCoro::Task<void> NavDrawerController::getPurchaseStages()
{
    co_await rebuild(StageType::purchase);
}

QCoro::Task<void> NavDrawerController::rebuild(StageType type)
{
    const bool sales = type == StageType::sales;
    const int generation = sales ? ++m_saleGeneration : ++m_purchaseGeneration;
    (sales ? saleStageItems : purchaseStageItems).clear();
    const std::weak_ptr<NavDrawerController> alive = weak_from_this();
    QList<StageEntry> stages;
    try {
        const InventoryStages model;
        if (sales)
            stages = co_await model.getCompanySaleStages();
        else
            stages = co_await model.getCompanyPurchaseStages();
    } catch (const std::exception& error) {
        qWarning().noquote() << "The company's stages cannot be read:" << error.what();
    }
    const auto self = alive.lock();
    if (!self || generation != (sales ? m_saleGeneration : m_purchaseGeneration))
        co_return;  // a later rebuild writes the list
    const QList<Stages> left = sales ? QList<Stages>{Stages::saleDispatch, Stages::saleReturn} : QList<Stages>{Stages::purchaseUsed};
    auto& items = sales ? saleStageItems : purchaseStageItems;
    for (const StageEntry& entry : stages) {
        if (left.contains(entry.stage) || !PermissionsManager::checkStageAccess(entry.stage))
            continue;
        const StageMoveRequest move{type, entry.stage, {}};
        items.append(DrawerItem{entry.name, entry.icon, [move] { Screens::open(move, nav::Placement::replaceTop); }, AccessLevel::update,
                                ModuleKey::stockupdate, {}});
    }
    if (PermissionsManager::checkModuleAccess(AccessLevel::update, sales ? ModuleKey::saleBulkUpdate : ModuleKey::purchaseBulkUpdate))
        items.append(DrawerItem{QStringLiteral("Batch Update"), QStringLiteral("inventory"),
                                [type] { Screens::open(BatchUpdateRequest{type}, nav::Placement::replaceTop); }, AccessLevel::update,
                                ModuleKey::stockupdate, {}});
}

void NavDrawerController::onDBUpdate(ListenerTables table, const QString& id, ListenerEvents, const std::any&)
{
    if (table != ListenerTables::preference_info)
        return;
    if (id == enumName(Preferences::saleStages))
        getSalesStages();
    else if (id == enumName(Preferences::purchaseStages))
        getPurchaseStages();
    else if (id == enumName(Preferences::companyData)) {
        readCompany();
        readLogo(true);
    }
}

void NavDrawerController::onSyncServiceUpdate(SyncServiceStatus status)
{
    if (status == SyncServiceStatus::stopped)
        start();
}
