/*
 * Registers one opener per request type; each opener hands the navigator the placement, a factory
 * for the screen and the title from the request's placeholder.
 */
#include "reports_openers.h"

#include "app/modules/reports/views/product_stock_report.h"
#include "app/modules/reports/views/report_view.h"
#include "app/widgets/screen_requests.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/opener.h"

namespace ReportsOpeners {

void installOpeners()
{
    nav::Opener<ProductStockRegisterRequest>::install(
        [](const ProductStockRegisterRequest& request, nav::Placement placement) {
            nav::Navigator::instance().open(
                placement, [] { return new ProductStockReport(); }, request.placeholder().title);
        });
    nav::Opener<ChallanRegisterRequest>::install([](const ChallanRegisterRequest& request, nav::Placement placement) {
        // The factory holds its own copy of the request, so docType stays valid after the
        // reference ends; docType decides which challan register the view shows.
        nav::Navigator::instance().open(
            placement, [request] { return new ReportView(request.docType); }, request.placeholder().title);
    });
}

} // namespace ReportsOpeners
