// The company's stage lists, read from the preferences on every call (no cache, so a department
// change is seen by the next call).
#include "app/domain/inventory_stage_manager.h"

#include "app/database/models/preference_db.h"

namespace {

QCoro::Task<std::optional<QString>> storedList(Preferences key)
{
    co_return co_await PreferenceDB::instance().getString(key, std::nullopt);
}

} // namespace

// Each awaited value goes to a local first: GCC 12 mishandles a co_await nested in a larger
// expression (the awaited task is resumed after it is gone).
QCoro::Task<QList<StageEntry>> InventoryStages::getCompanySaleStages() const
{
    const std::optional<QString> stored = co_await storedList(Preferences::saleStages);
    co_return stageEntriesFromJson(stored);
}

QCoro::Task<QList<StageEntry>> InventoryStages::getCompanyPurchaseStages() const
{
    const std::optional<QString> stored = co_await storedList(Preferences::purchaseStages);
    co_return stageEntriesFromJson(stored);
}

QCoro::Task<bool> InventoryStages::isStagePresent(Stages stage) const
{
    // The purchase list is read only when the sale list lacks the stage.
    const std::optional<QString> sale = co_await storedList(Preferences::saleStages);
    if (hasStage(stageEntriesFromJson(sale), stage))
        co_return true;
    const std::optional<QString> purchase = co_await storedList(Preferences::purchaseStages);
    co_return hasStage(stageEntriesFromJson(purchase), stage);
}

QCoro::Task<QString> InventoryStages::getStageName(Stages stage) const
{
    const QList<StageEntry> sale = co_await getCompanySaleStages();
    const QList<StageEntry> purchase = co_await getCompanyPurchaseStages();
    co_return stageNameIn(sale, purchase, stage);
}
