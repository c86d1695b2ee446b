/*
 * Keeps the product categories and announces changes to them. Reads pass a condition to
 * TableAccess, except that the name check finishes its comparison in memory. Writes wait for the
 * database before they notify, so a failed write announces nothing, and state changes announce the
 * row as it was read back.
 */
#include "category_db.h"

#include "app/database/models/table_access.h"

namespace {
using Categories = TableAccess<category_info>;
constexpr ListenerTables categoryTable = ListenerTables::category_info;
} // namespace

CategoryDB& CategoryDB::instance()
{
    static CategoryDB db;
    return db;
}

QCoro::Task<QList<category_info>> CategoryDB::getCategories()
{
    // The ordering is appended to the condition text, so it has to stay last; a further condition
    // belongs before it.
    return Categories::rows(SyncState::live + QLatin1String(" ORDER BY \"name\" ASC"));
}

QCoro::Task<std::optional<category_info>> CategoryDB::getCategoriesById(QString id)
{
    return Categories::byId(id);
}

QCoro::Task<QList<category_info>> CategoryDB::getAllCategories()
{
    // A condition that holds for each row, which leaves out the live test the other list applies.
    // No order is requested.
    return Categories::rows(QStringLiteral("1 = 1"));
}

QCoro::Task<bool> CategoryDB::isCategoryNameExists(QString text, int productType)
{
    // SQL folds the case of A to Z only, so the names are compared here, where every letter folds.
    const QString name = text.trimmed();
    const QString clause = QLatin1String("\"product_type\" = ? AND ") + SyncState::live;
    const QVariantList binds{productType};
    // The type and the state are narrowed in SQL, so only the names of that type's live rows are
    // compared here.
    const QList<category_info> live = co_await Categories::rows(clause, binds);
    // Only the searched text was trimmed. " café " finds a stored "CAFÉ", but "Cafe" does not find
    // a stored name that ends in a space. An empty text matches only a live category whose name is
    // empty.
    for (const category_info& row : live)
        if (row.name.compare(name, Qt::CaseInsensitive) == 0)
            co_return true;
    co_return false;
}

QCoro::Task<void> CategoryDB::upsertCategory(category_info category)
{
    co_await Categories::upsert(category);
    Categories::notify(categoryTable, category.id, ListenerEvents::upsert, category);
}

QCoro::Task<int> CategoryDB::markCategoryDeleted(QString id)
{
    const auto changed = co_await Categories::markDeleted(id);
    // The state is given as a constant because markDeleted takes none. A row that was removed
    // outright leaves no row in `changed`, which is how that case passes without an event.
    Categories::notifyStateChange(categoryTable, changed, ActionTypes::delete_);
    co_return changed.count;
}

QCoro::Task<int> CategoryDB::setCategoryAction(QString id, ActionTypes action, std::optional<category_info> sent)
{
    // The row is read back after the change so that listeners receive the stored values; `sent` is
    // only compared with the row beforehand.
    const auto changed = co_await Categories::setActionReadBack(id, action, sent);
    Categories::notifyStateChange(categoryTable, changed, action);
    co_return changed.count;
}

QCoro::Task<ActionTypes> CategoryDB::_getCategoryAction(QString id)
{
    return Categories::action(id);
}

QCoro::Task<void> CategoryDB::bulkUpsertCategory(QList<category_info> categories)
{
    // Holds the rows really written, which can be fewer than came in, and only these are
    // announced.
    const QList<category_info> written = co_await Categories::storeFromServer(categories);
    Categories::notifyEach(categoryTable, written, ListenerEvents::upsert);
}
