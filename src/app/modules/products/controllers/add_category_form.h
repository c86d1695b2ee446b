#pragma once

#include "app/database/schema/category_info.h"
#include "app/domain/constants.h"
#include "platform/state/form_field.h"
#include "platform/state/observable.h"

#include <QCoroTask>

#include <optional>

// The state of the add-category dialog: the name and the product type of the new category.
class AddCategoryForm {
public:
    static constexpr int maxNameLength = 50;

    explicit AddCategoryForm(ProductType initialType = ProductType::sales) : type(initialType) {}

    rx::FormField name{&AddCategoryForm::categoryNameValidation};
    rx::Rx<ProductType> type;
    // Set by a save that committed.
    std::optional<category_info> created;

    static std::optional<QString> categoryNameValidation(const QString& text);
    // Whether a live category of the type has this name, letter case ignored.
    static QCoro::Task<bool> isNameTaken(QString trimmedName, ProductType type);
    // Checks the name, refuses one the type already has, and writes the category. Gives it
    // once its write has committed; none (the reason shown) when nothing was created.
    QCoro::Task<std::optional<category_info>> save();
};
