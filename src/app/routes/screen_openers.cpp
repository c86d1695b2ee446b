/*
 * Connects typed screen requests to the code that answers them. Seven module installers each
 * register their own openers, and label printing is registered here directly because its request
 * calls a print function.
 */
#include "app/routes/screen_openers.h"

#include "app/modules/clients/clients_openers.h"
#include "app/modules/inventory/add_document_openers.h"
#include "app/modules/inventory/documents_openers.h"
#include "app/modules/inventory/stage_moves_openers.h"
#include "app/modules/inventory/views/print_label.h"
#include "app/modules/products/products_openers.h"
#include "app/modules/reports/reports_openers.h"
#include "app/modules/settings/settings_openers.h"
#include "app/widgets/screen_requests.h"
#include "app/widgets/screens.h"
#include "app/widgets/hk_dialog.h"
#include "platform/navigation/opener.h"

#include <QDialog>

void installScreenOpeners()
{
    ClientsOpeners::installOpeners();
    ProductsOpeners::installOpeners();
    AddDocumentOpeners::installOpeners();
    StageMovesOpeners::installOpeners();
    DocumentsOpeners::installOpeners();
    ReportsOpeners::installOpeners();
    SettingsOpeners::installOpeners();

    // The placement is ignored. An empty batch number is passed on as no value, so the print code
    // gets either a non-empty number or none.
    nav::Opener<PrintLabelsRequest>::install([](const PrintLabelsRequest& request, nav::Placement) {
        PrintLabel::printBarcode(nullptr,
                                 request.batchNumber.isEmpty() ? std::nullopt : std::optional(request.batchNumber));
    });
}
