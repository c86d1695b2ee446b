#include "settings_openers.h"

#include "app/modules/settings/views/add_batch_specification_schema.h"
#include "app/modules/settings/views/company_details.h"
#include "app/widgets/screen_requests.h"
#include "app/widgets/screens.h"
#include "platform/navigation/opener.h"

namespace {

QCoro::Task<std::optional<BatchSpecsPrefWithProductType>> newBatchSpecification(BatchSpecificationSchemaRequest request)
{
    auto* editor = new AddBatchSpecificationSchema();
    const std::optional<BatchSpecsPrefWithProductType> described =
        co_await editor->getDialog(std::nullopt, request.shownType);
    editor->deleteLater();
    co_return described;
}

} // namespace

namespace SettingsOpeners {

void installOpeners()
{
    nav::Opener<CompanyDetailsRequest>::install(
        [](const CompanyDetailsRequest& request, nav::Placement) { CompanyDetails::open(request.update); });
    Screens::Answering<BatchSpecificationSchemaRequest>::install(&newBatchSpecification);
}

} // namespace SettingsOpeners
