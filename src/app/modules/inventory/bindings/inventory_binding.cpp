/*
 * Gives the registry a factory for ViewInventoryController, so registering the route builds no
 * controller yet.
 */
#include "inventory_binding.h"

#include "app/modules/inventory/controllers/view_inventory_controller.h"
#include "platform/state/registry.h"

void InventoryBinding::dependencies()
{
    rx::Registry::instance().lazyPut<ViewInventoryController>(
        [] { return std::make_shared<ViewInventoryController>(); });
}
