#pragma once

#include "app/database/schema/category_info.h"
#include "app/domain/constants.h"

#include <QCoroTask>

#include <optional>

// Product categories, one list per product type. Creations, deletions and state changes are
// announced to the listeners of category_info.
class CategoryDB {
public:
    static CategoryDB& instance();

    // Live categories of both types, by name (binary order).
    QCoro::Task<QList<category_info>> getCategories();
    // Whatever its state.
    QCoro::Task<std::optional<category_info>> getCategoriesById(QString id);
    // Every category whatever its state, in one read: what getCategoriesById gives for each.
    QCoro::Task<QList<category_info>> getAllCategories();
    // Whether a live category of the type has the name `text` trimmed, letter case ignored.
    QCoro::Task<bool> isCategoryNameExists(QString text, int productType);
    // Insert, or update all four columns of the stored row; then notify upsert.
    QCoro::Task<void> upsertCategory(category_info category);
    // A never-uploaded row is removed silently; any other gets state delete (notified).
    QCoro::Task<int> markCategoryDeleted(QString id);
    // Notifies the row read back: delete when the state set is delete, else upsert.
    // With `sent`, the state is set only while the stored row still equals it.
    QCoro::Task<int> setCategoryAction(QString id, ActionTypes action,
                                       std::optional<category_info> sent = std::nullopt);
    QCoro::Task<ActionTypes> _getCategoryAction(QString id);
    // Rows from the server, as TableAccess::storeFromServer writes them (a row waiting for
    // upload stays); then one upsert notification per row written, in order.
    QCoro::Task<void> bulkUpsertCategory(QList<category_info> categories);
};
