#pragma once

#include "app/database/schema/category_info.h"
#include "app/domain/constants.h"

#include <QCoroTask>

#include <functional>
#include <optional>

// The screens that settings tiles open but other modules provide. Each module installs its
// opener when it comes; until then a placeholder with the screen's title opens.
namespace SettingsOpeners {

using Opener = std::function<void()>;
// The add-category dialog for a type: the category it stored (state create), or none.
using AddCategoryOpener = std::function<QCoro::Task<std::optional<category_info>>(ProductType shownType)>;

void setLabelPrintConfigOpener(Opener opener);
void setProductSpecsOpener(Opener opener);
void setClientDetailsOpener(Opener opener);
void setAddCategoryOpener(AddCategoryOpener opener);

// "Label Print Config": the label configuration dialog.
void openLabelPrintConfig();
// "Product Specifications": the default specification names manager.
void openProductSpecs();
// "Client Details": the customer register, pushed on top of the settings page.
void openClientDetails();
QCoro::Task<std::optional<category_info>> openAddCategory(ProductType shownType);

} // namespace SettingsOpeners
