#include "category_manager_controller.h"

#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/category_db.h"
#include "app/database/models/product_db.h"
#include "app/modules/settings/controllers/settings_access.h"

#include <QDebug>

CategoryManagerController::CategoryManagerController() : canWrite(SettingsAccess::canChangeCompanySettings()) {}

CategoryManagerController::~CategoryManagerController()
{
    *m_alive = false;
    if (m_listening)
        InventoryAppDatabase::instance().removeListener(this);
}

QCoro::Task<void> CategoryManagerController::load()
{
    InventoryAppDatabase::instance().addListener(this);
    m_listening = true;
    const std::weak_ptr<bool> alive = m_alive;
    QList<category_info> categories = co_await CategoryDB::instance().getCategories();
    if (!alive.expired())
        categoryList.assign(std::move(categories));
}

QList<category_info> CategoryManagerController::shownCategories() const
{
    QList<category_info> shown;
    for (const category_info& category : categoryList.values())
        if (category.productType == enumIndex(shownType()))
            shown.append(category);
    return shown;
}

void CategoryManagerController::appendAdded(const category_info& category)
{
    categoryList.append(category);
    SyncService::instance().syncCategory();
}

QCoro::Task<std::optional<QString>> CategoryManagerController::checkDeletable(QString id)
{
    if (!canWrite)
        co_return SettingsAccess::refusal;
    const bool used = co_await ProductDB::instance().isCategoryUsed(id);
    if (used)
        co_return inUse;
    co_return std::nullopt;
}

void CategoryManagerController::deleteCategory(const QString& id)
{
    if (!canWrite)
        return;
    removeId(id);
    [](QString deleted) -> QCoro::Task<void> {
        try {
            co_await CategoryDB::instance().markCategoryDeleted(deleted);
        } catch (const std::exception& error) {
            qWarning().noquote() << "The category cannot be deleted:" << error.what();
        }
    }(id);
}

void CategoryManagerController::removeId(const QString& id)
{
    QList<category_info> kept;
    for (const category_info& category : categoryList.values())
        if (category.id != id)
            kept.append(category);
    if (kept.size() != categoryList.size())
        categoryList.assign(kept);
}

void CategoryManagerController::onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object)
{
    if (table != ListenerTables::category_info)
        return;
    if (event == ListenerEvents::delete_) {
        removeId(id);
        return;
    }
    if (event != ListenerEvents::upsert)
        return;
    const auto* row = std::any_cast<category_info>(&object);
    if (!row)
        return;
    QList<category_info> categories = categoryList.values();
    for (category_info& category : categories) {
        if (category.id == row->id) {
            category = *row;
            categoryList.assign(categories);
            return;
        }
    }
    categoryList.append(*row);
}
