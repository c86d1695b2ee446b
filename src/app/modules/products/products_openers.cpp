#include "products_openers.h"

#include "app/modules/products/views/add_category_dialog.h"
#include "app/modules/products/views/product_editor.h"
#include "app/modules/settings/settings_openers.h"
#include "app/modules/settings/views/product_specs_dialog.h"
#include "app/widgets/screen_requests.h"
#include "platform/navigation/opener.h"

namespace ProductsOpeners {

void installOpeners()
{
    nav::Opener<ProductEditorRequest>::install(
        [](const ProductEditorRequest& request, nav::Placement) { ProductEditor::openNew(request.type); });
    SettingsOpeners::setProductSpecsOpener([] { ProductSpecsDialog::getDialog(); });
    SettingsOpeners::setAddCategoryOpener([](ProductType type) { return AddCategoryDialog::getDialog(type); });
}

} // namespace ProductsOpeners
