/*
 * Binds two request types to the dialogs that answer them, so that a caller needs the request and
 * not the dialog's class.
 */
#include "settings_openers.h"

#include "app/modules/settings/views/add_batch_specification_schema.h"
#include "app/modules/settings/views/company_details.h"
#include "app/widgets/screen_requests.h"
#include "app/widgets/screens.h"
#include "platform/navigation/opener.h"

namespace SettingsOpeners {

void installOpeners()
{
    nav::Opener<CompanyDetailsRequest>::install(
        [](const CompanyDetailsRequest& request, nav::Placement) { CompanyDetails::open(request.update); });
    // No schema is passed for editing, so the dialog starts empty.
    Screens::Answering<BatchSpecificationSchemaRequest>::install([](BatchSpecificationSchemaRequest request) {
        return AddBatchSpecificationSchema::ask(std::nullopt, request.shownType);
    });
}

} // namespace SettingsOpeners
