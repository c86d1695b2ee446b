/*
 * Connects request types to the product screens, so that other modules can open them by sending a
 * request without including the views. The openers just show a screen, while the answering
 * handlers also return what their dialog yields to the requester. A request can be served only
 * after installOpeners has run.
 */
#include "products_openers.h"

#include "app/modules/products/views/add_category_dialog.h"
#include "app/modules/products/views/product_details.h"
#include "app/modules/products/views/product_editor.h"
#include "app/modules/products/views/view_products.h"
#include "app/widgets/screen_requests.h"
#include "app/widgets/screens.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/opener.h"

namespace ProductsOpeners {

void installOpeners()
{
    nav::Opener<ProductEditorRequest>::install(
        [](const ProductEditorRequest& request, nav::Placement) { ProductEditor::openNew(request.type); });
    // The only handler here that uses the placement: the navigator gets a factory that makes a new
    // view, with the title taken from the request.
    nav::Opener<ProductRegisterRequest>::install([](const ProductRegisterRequest& request, nav::Placement placement) {
        nav::Navigator::instance().open(
            placement, [] { return new ViewProducts(); }, request.placeholder().title);
    });
    nav::Opener<ProductDetailsRequest>::install([](const ProductDetailsRequest& request, nav::Placement) {
        ProductDetails::productDetailsDialog(request.productId);
    });
    Screens::Answering<NestedProductEditorRequest>::install(
        [](NestedProductEditorRequest request) { return ProductEditor::openNested(request.type, request.parent); });
    Screens::Answering<AddCategoryRequest>::install(
        [](AddCategoryRequest request) { return AddCategoryDialog::getDialog(request.shownType); });
}

} // namespace ProductsOpeners
