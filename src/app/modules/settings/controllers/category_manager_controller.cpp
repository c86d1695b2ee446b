/*
 * Keeps the category list for the manager and deletes categories from it. load() joins the
 * listeners and reads the list, and onDBUpdate() then applies each category notification. Deletion
 * takes two steps: checkDeletable() gives the reason against it, if there is one, and
 * deleteCategory() removes the entry from the list at once while the database write runs on its
 * own. That write can outlast the controller, so it tests m_alive before touching the list.
 */
#include "category_manager_controller.h"

#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/category_db.h"
#include "app/database/models/product_db.h"
#include "app/database/row_events.h"
#include "app/modules/settings/controllers/settings_access.h"
#include "app/widgets/get_views.h"
#include "app/domain/log_categories.h"

#include <QDebug>

CategoryManagerController::CategoryManagerController() : canWrite(SettingsAccess::canChangeCompanySettings())
{
}

CategoryManagerController::~CategoryManagerController()
{
    *m_alive = false;
    // Set by load(); a controller that was never loaded has no registration to remove.
    if (m_listening)
        InventoryAppDatabase::instance().removeListener(this);
}

QCoro::Task<void> CategoryManagerController::load()
{
    // Joined before the read, so no change falls between reading and listening. The read result
    // then replaces the whole list, including entries that notifications added meanwhile.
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
    // The store's notification of the new row usually comes while the dialog is still closing,
    // before this: the row it listed is the one shown, not a second copy.
    const QList<category_info>& listed = categoryList.values();
    if (std::none_of(listed.begin(), listed.end(), [&](const category_info& c) { return c.id == category.id; }))
        categoryList.append(category);
    // Requested even when the row was already listed, because the list entry says nothing about
    // whether the stored row was pushed.
    SyncService::instance().syncCategory();
}

// Changes nothing: it returns the text to show, or an empty optional when deletion may go ahead.
// The right is tested first, which spares the database query for a user who may not write.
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
    // A copy taken before the entry leaves the list, so a failed write can put it back. It returns
    // at the end of the list, not at its old place, and stays empty if the id was not listed.
    std::optional<category_info> removed;
    for (const category_info& category : categoryList.values())
        if (category.id == id)
            removed = category;
    applyRowEvent(categoryList, id, ListenerEvents::delete_, {});
    // Values go in as parameters, not captures: the lambda object is gone once this statement
    // ends, whereas the coroutine keeps its parameters while it waits. `self` may be used only
    // after `alive` has been tested.
    [](QString deleted, std::optional<category_info> shown, std::weak_ptr<bool> alive,
       CategoryManagerController* self) -> QCoro::Task<void> {
        try {
            co_await CategoryDB::instance().markCategoryDeleted(deleted);
        } catch (const std::exception& error) {
            qCWarning(lcSettings).noquote() << "The category cannot be deleted:" << error.what();
            GetViews::showSnackBar(QStringLiteral("The category could not be deleted"));
            // It is still stored: show it again.
            if (shown && !alive.expired())
                self->categoryList.append(*shown);
        }
    }(id, removed, m_alive, this);
}

void CategoryManagerController::onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event,
                                           const std::any& object)
{
    if (table == ListenerTables::category_info)
        applyRowEvent(categoryList, id, event, object);
}
