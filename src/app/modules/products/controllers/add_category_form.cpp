/*
 * Checks and stores a new product category for the form. A save passes the field's validation, the
 * user's create permission and a search for the same name before it writes; each refusal returns
 * no category. The stored category is returned and also kept in the form.
 */
#include "add_category_form.h"

#include "app/database/models/category_db.h"
#include "app/connection/user_access.h"
#include "app/utils/utils.h"
#include "platform/navigation/navigator.h"
#include "app/domain/log_categories.h"

#include <QDebug>

std::optional<QString> AddCategoryForm::categoryNameValidation(const QString& text)
{
    // Spaces around the name don't count: a name of spaces alone is empty, and a padded one is
    // measured without them.
    if (text.trimmed().isEmpty())
        return QStringLiteral("Please enter a category name");
    if (text.trimmed().size() > maxNameLength)
        return QStringLiteral("Category name must be at most 50 characters");
    return std::nullopt;
}

QCoro::Task<bool> AddCategoryForm::isNameTaken(QString trimmedName, ProductType type)
{
    // An exact comparison: a name that only contains or is contained in another is free.
    for (const category_info& category : co_await CategoryDB::instance().getCategories()) {
        // Names clash only within one product type and regardless of case: "Tiles" blocks "tiles"
        // there, but not in another type.
        if (category.productType == enumIndex(type) && category.name.compare(trimmedName, Qt::CaseInsensitive) == 0)
            co_return true;
    }
    co_return false;
}

QCoro::Task<std::optional<category_info>> AddCategoryForm::save()
{
    if (!name.validate())
        co_return std::nullopt;
    if (!PermissionsManager::checkModuleAccess(AccessLevel::create, ModuleKey::product)) {
        nav::Navigator::instance().prompts().showMessage(QStringLiteral("You don't have permission to add a category"));
        co_return std::nullopt;
    }
    // Name and type are read once before the first wait, so the values checked are the ones stored
    // even if the form changes meanwhile.
    const QString trimmed = name.text().trimmed();
    const ProductType chosen = type();
    if (co_await isNameTaken(trimmed, chosen)) {
        nav::Navigator::instance().prompts().showMessage(QStringLiteral("Category name already exists"));
        co_return std::nullopt;
    }
    const category_info category{Utils::generateRandomString(), trimmed, enumIndex(chosen),
                                 enumIndex(ActionTypes::create)};
    try {
        co_await CategoryDB::instance().upsertCategory(category);
    } catch (const std::exception& error) {
        qCWarning(lcProducts).noquote() << "The category was not saved:" << error.what();
        nav::Navigator::instance().prompts().showMessage(QStringLiteral("Category could not be saved\n")
                                                         + QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
    // Set only after the write succeeded, so a failed save leaves the earlier value.
    created = category;
    co_return category;
}
