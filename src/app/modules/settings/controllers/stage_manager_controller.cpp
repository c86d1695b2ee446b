#include "stage_manager_controller.h"

#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/domain/log_categories.h"
#include "app/database/models/preference_db.h"
#include "app/modules/settings/controllers/department_lists.h"
#include "app/modules/settings/controllers/settings_access.h"

#include <QDebug>

StageManagerController::StageManagerController() : canWrite(SettingsAccess::canChangeCompanySettings())
{
}

StageManagerController::~StageManagerController()
{
    *m_alive = false;
    if (m_listening)
        InventoryAppDatabase::instance().removeListener(this);
}

QCoro::Task<void> StageManagerController::load()
{
    InventoryAppDatabase::instance().addListener(this);
    m_listening = true;
    const std::weak_ptr<bool> alive = m_alive;
    try {
        const InventoryStages stages;
        const QList<StageEntry> sale = co_await stages.getCompanySaleStages();
        const QList<StageEntry> purchase = co_await stages.getCompanyPurchaseStages();
        if (alive.expired())
            co_return;
        m_openedSale = sale;
        m_openedPurchase = purchase;
        saleList.assign(sale);
        purchaseList.assign(purchase);
        co_await readIndicators(true, true);
    } catch (...) {
        if (!alive.expired()) {
            InventoryAppDatabase::instance().removeListener(this);
            m_listening = false;
        }
        throw;
    }
}

QCoro::Task<void> StageManagerController::readIndicators(bool sale, bool purchase)
{
    const std::weak_ptr<bool> alive = m_alive;
    const QList<preference_info> waiting = co_await PreferenceDB::instance().getUnsyncedPreferences();
    if (alive.expired())
        co_return;
    const auto waits = [&](Preferences key) {
        return std::any_of(waiting.begin(), waiting.end(),
                           [&](const preference_info& row) { return row.key == enumName(key); });
    };
    if (sale)
        saleIndicator.set(waits(Preferences::saleStages) ? 2 : 0);
    if (purchase)
        purchaseIndicator.set(waits(Preferences::purchaseStages) ? 2 : 0);
}

void StageManagerController::onDBUpdate(ListenerTables table, const QString& id, ListenerEvents, const std::any& object)
{
    if (table != ListenerTables::preference_info || !object.has_value())
        return;
    const bool sale = id == enumName(Preferences::saleStages);
    const bool purchase = id == enumName(Preferences::purchaseStages);
    if (sale || purchase)
        readIndicators(sale, purchase);
}

std::optional<QString> StageManagerController::chooseStage(Stages stage)
{
    if (InventoryStages::hasStage(selectedList().values(), stage))
        return stageExists;
    chosenStage.set(stage);
    return std::nullopt;
}

std::optional<QString> StageManagerController::addDepartment()
{
    if (!chosenStage())
        return selectStage;
    const QString name = stageName.text();
    if (name.isEmpty())
        return enterStageName;
    const StageEntry entry = StageEntry::of(*chosenStage(), name);
    rx::RxList<StageEntry>& list = listOf(selectedType());
    if (list.values().contains(entry))
        return stageExists;
    list.append(entry);
    (selectedType() == StageType::sales ? saleIndicator : purchaseIndicator).set(2);
    clearAddInput();
    return std::nullopt;
}

void StageManagerController::clearAddInput()
{
    stageName.text.set(QString());
    chosenStage.set(std::nullopt);
}

void StageManagerController::removeAt(int index)
{
    rx::RxList<StageEntry>& list = listOf(selectedType());
    if (index < 0 || index >= list.size())
        return;
    QList<StageEntry> entries = list.values();
    entries.removeAt(index);
    list.assign(entries);
}

void StageManagerController::move(int from, int drop)
{
    rx::RxList<StageEntry>& list = listOf(selectedType());
    if (from < 0 || from >= list.size() || drop < 0 || drop > list.size())
        return;
    QList<StageEntry> entries = list.values();
    const StageEntry moved = entries.takeAt(from);
    entries.insert(from < drop ? drop - 1 : drop, moved);
    list.assign(entries);
}

QCoro::Task<bool> StageManagerController::save()
{
    if (!canWrite)
        co_return false;
    const std::weak_ptr<bool> alive = m_alive;
    // The merge meets what the server holds (a colleague's save not yet pulled), not only this
    // device's copy; offline it meets the copy.
    try {
        QCoro::Task<void> refreshing =
            SyncService::instance().refreshPreferences({Preferences::saleStages, Preferences::purchaseStages});
        co_await std::move(refreshing);
    } catch (const std::exception& error) {
        qCWarning(lcSettings).noquote() << "departments: the server's lists could not be read:" << error.what();
    }
    if (alive.expired())
        co_return false;
    const InventoryStages stages;
    const QList<StageEntry> storedSale = co_await stages.getCompanySaleStages();
    const QList<StageEntry> storedPurchase = co_await stages.getCompanyPurchaseStages();
    if (alive.expired())
        co_return false;
    const QList<StageEntry> sale = DepartmentLists::merge(m_openedSale, saleList.values(), storedSale);
    const QList<StageEntry> purchase = DepartmentLists::merge(m_openedPurchase, purchaseList.values(), storedPurchase);
    co_await PreferenceDB::instance().putString(Preferences::purchaseStages, DepartmentLists::toJson(purchase));
    co_await PreferenceDB::instance().putString(Preferences::saleStages, DepartmentLists::toJson(sale));
    co_return true;
}
