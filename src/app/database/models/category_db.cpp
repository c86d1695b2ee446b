#include "category_db.h"

#include "app/database/models/table_access.h"

namespace {
using Categories = TableAccess<category_info>;
constexpr ListenerTables table = ListenerTables::category_info;
} // namespace

CategoryDB& CategoryDB::instance()
{
    static CategoryDB db;
    return db;
}

QCoro::Task<QList<category_info>> CategoryDB::getCategories()
{
    return Categories::rows(SyncState::live + QLatin1String(" ORDER BY \"name\" ASC"));
}

QCoro::Task<std::optional<category_info>> CategoryDB::getCategoriesById(QString id)
{
    return Categories::byId(id);
}

QCoro::Task<bool> CategoryDB::isCategoryNameExists(QString text, int productType)
{
    // The typed text is bound as the pattern, never spliced into the statement.
    const QString pattern = QLatin1Char('%') + text.toLower() + QLatin1Char('%');
    return Categories::exists(QLatin1String("\"name\" LIKE ? AND \"product_type\" = ? AND ") + SyncState::live,
                              {pattern, productType});
}

QCoro::Task<void> CategoryDB::upsertCategory(category_info category)
{
    co_await Categories::upsert(category);
    Categories::notify(table, category.id, ListenerEvents::upsert, category);
}

QCoro::Task<int> CategoryDB::markCategoryDeleted(QString id)
{
    const auto changed = co_await Categories::markDeleted(id);
    Categories::notifyStateChange(table, changed, ActionTypes::delete_);
    co_return changed.count;
}

QCoro::Task<int> CategoryDB::setCategoryAction(QString id, ActionTypes action, std::optional<category_info> sent)
{
    const auto changed = co_await Categories::setActionReadBack(id, action, sent);
    Categories::notifyStateChange(table, changed, action);
    co_return changed.count;
}

QCoro::Task<ActionTypes> CategoryDB::_getCategoryAction(QString id)
{
    return Categories::action(id);
}

QCoro::Task<void> CategoryDB::bulkUpsertCategory(QList<category_info> categories)
{
    const QList<category_info> written = co_await Categories::storeFromServer(categories);
    Categories::notifyEach(table, written, ListenerEvents::upsert);
}
