#include "app/routes/screen_openers.h"

#include "app/modules/clients/clients_openers.h"
#include "app/modules/inventory/views/print_label.h"
#include "app/modules/products/views/add_category_dialog.h"
#include "app/modules/products/views/product_editor.h"
#include "app/modules/settings/settings_openers.h"
#include "app/modules/settings/views/label_print_config_view.h"
#include "app/modules/settings/views/product_specs_dialog.h"
#include "app/widgets/screen_requests.h"
#include "app/widgets/screens.h"
#include "app/widgets/hk_dialog.h"
#include "platform/navigation/opener.h"

#include <QDialog>

void installScreenOpeners()
{
    ClientsOpeners::installOpeners();

    nav::Opener<ProductEditorRequest>::install(
        [](const ProductEditorRequest& request, nav::Placement) { ProductEditor::openNew(request.type); });
    nav::Opener<PrintLabelsRequest>::install([](const PrintLabelsRequest& request, nav::Placement) {
        PrintLabel::printBarcode(nullptr, request.batchNumber.isEmpty() ? std::nullopt : std::optional(request.batchNumber));
    });

    SettingsOpeners::setLabelPrintConfigOpener([] { LabelPrintConfigView::open(); });
    SettingsOpeners::setProductSpecsOpener([] { ProductSpecsDialog::getDialog(); });
    SettingsOpeners::setClientDetailsOpener([] { Screens::open(ClientRegisterRequest{ClientType::customer}); });
    SettingsOpeners::setAddCategoryOpener([](ProductType type) { return AddCategoryDialog::getDialog(type); });
}
