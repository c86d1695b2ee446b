/*
 * Registers a factory in the shared registry; running this builds no controller by itself.
 */
#include "dashboard_binding.h"

#include "app/modules/dashboard/controllers/dashboard_controller.h"
#include "platform/state/registry.h"

void DashboardBinding::dependencies()
{
    rx::Registry::instance().lazyPut<DashboardController>([] { return std::make_shared<DashboardController>(); });
}
