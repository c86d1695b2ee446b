/*
 * Feeds the navigation drawer: it reads the company, the signed-in user, the logo and the stage
 * entries into observable values. The reads run as tasks whose results are written when they
 * arrive, each through its own load object, so that one kind of read does not replace another.
 * After the first reads, changed preferences and the end of a sync start them again. Both stage
 * lists take the same path, from rebuild through readStages to showStages.
 */
#include "nav_drawer_controller.h"

#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/connection/user_access.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/preferences.h"
#include "app/utils/account/company.h"
#include "app/utils/utils.h"
#include "app/widgets/screens.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"

#include <QDebug>

namespace {

QString userField(const pb::RecordModel& user, const char* field)
{
    return user.data.value(QLatin1String(field)).toString();
}

// The company's stages of one kind; none when they cannot be read (the list then offers only
// what needs no stage).
QCoro::Task<QList<StageEntry>> readStages(StageType type)
{
    try {
        const InventoryStages model;
        if (type == StageType::sales)
            co_return co_await model.getCompanySaleStages();
        co_return co_await model.getCompanyPurchaseStages();
    } catch (const std::exception& error) {
        qCWarning(lcApp).noquote() << "The company's stages cannot be read:" << error.what();
    }
    co_return QList<StageEntry>{};
}

} // namespace

void NavDrawerController::onInit()
{
    readCompany();
    if (const auto user = PocketBaseService::instance().pb().authStore().model()) {
        // When the rights cannot be read, the user counts as no owner, and the header shows the
        // user name instead of the email address.
        bool owner = false;
        try {
            owner = PermissionsManager::isAdmin();
        } catch (const std::exception&) {
        }
        emailOrUserName.set(userField(*user, owner ? "email" : "username"));
        userName.set(userField(*user, "name"));
    }
    readLogo(false);
    // Listening begins before the stages are read, so a preference that changes during that read
    // still starts a new one.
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
    // The purchase stages follow once the sales stages are done. weak_from_this() does not keep
    // the controller alive, and it needs the controller to be held by a shared_ptr, as the drawer
    // holds it.
    return rx::runThenCallback(getSalesStages(), weak_from_this(), [this] { getPurchaseStages(); });
}

QCoro::Task<void> NavDrawerController::readCompany()
{
    return m_companyLoad.run(Company::fromPref(), [this](std::optional<Company> company) {
        companyName.set(company ? company->companyName : QString());
    });
}

QCoro::Task<void> NavDrawerController::readLogo(bool clearWhenMissing)
{
    // A missing logo clears the old one only after the company data changed, when the old picture
    // may belong to the former data. The first read leaves the value as it is.
    return m_logoLoad.run(Utils::getCompanyLogo(), [this, clearWhenMissing](std::optional<QByteArray> logo) {
        if (logo)
            logoBytes.set(*logo);
        else if (clearWhenMissing)
            logoBytes.set({});
    });
}

QCoro::Task<void> NavDrawerController::getSalesStages()
{
    return rebuild(StageType::sales);
}

QCoro::Task<void> NavDrawerController::getPurchaseStages()
{
    return rebuild(StageType::purchase);
}

QCoro::Task<void> NavDrawerController::rebuild(StageType type)
{
    const bool sales = type == StageType::sales;
    (sales ? saleStageItems : purchaseStageItems).clear();
    return (sales ? m_saleLoad : m_purchaseLoad).run(readStages(type), [this, type](QList<StageEntry> stages) {
        showStages(type, stages);
    });
}

void NavDrawerController::showStages(StageType type, const QList<StageEntry>& stages)
{
    const bool sales = type == StageType::sales;
    // These stages get no entry of their own, whatever the user's rights. Stored sales stages A,
    // saleDispatch and B give the entries A and B, if the user may access both, and then the batch
    // entry.
    const QList<Stages> left =
        sales ? QList<Stages>{Stages::saleDispatch, Stages::saleReturn} : QList<Stages>{Stages::purchaseUsed};
    auto& items = sales ? saleStageItems : purchaseStageItems;
    for (const StageEntry& entry : stages) {
        if (left.contains(entry.stage) || !PermissionsManager::checkStageAccess(entry.stage))
            continue;
        // Captured by value below, because the entry is tapped long after this loop and its stage
        // list are gone.
        const StageMoveRequest move{type, entry.stage, {}};
        items.append(DrawerItem{entry.name,
                                entry.icon,
                                [move] { Screens::open(move, nav::Placement::replaceTop); },
                                AccessLevel::update,
                                ModuleKey::stockupdate,
                                {}});
    }
    // Checked apart from the stages, so this entry appears even when no stage was read or allowed.
    // The right differs for sales and purchases.
    if (PermissionsManager::checkModuleAccess(AccessLevel::update,
                                              sales ? ModuleKey::saleBulkUpdate : ModuleKey::purchaseBulkUpdate))
        items.append(DrawerItem{QStringLiteral("Batch Update"),
                                QStringLiteral("inventory"),
                                [type] { Screens::open(BatchUpdateRequest{type}, nav::Placement::replaceTop); },
                                AccessLevel::update,
                                ModuleKey::stockupdate,
                                {}});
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
        // The name and the logo are both read again, since either may have changed with the
        // company data.
        readCompany();
        readLogo(true);
    }
}

void NavDrawerController::onSyncServiceUpdate(SyncServiceStatus status)
{
    // Other states are ignored. Only the stage lists are rebuilt here; the company and the logo
    // wait for their preference to change.
    if (status == SyncServiceStatus::stopped)
        start();
}
