#pragma once

#include "app/database/schema/category_info.h"
#include "app/domain/constants.h"

#include <QCoroTask>

#include <optional>

class QWidget;

// "Add New Category": a name and the Sales/Purchase toggle. Used by the category picker and the
// settings' category manager.
class AddCategoryDialog {
public:
    // Shows the dialog with the toggle at `type`; completes when it has closed, with the
    // category created (its write committed), or none.
    static QCoro::Task<std::optional<category_info>> getDialog(ProductType type, QWidget* parent = nullptr);
};
