/*
 * Gives the registry a factory for SettingsController, so dependencies() itself constructs no
 * controller.
 */
#include "settings_binding.h"

#include "app/modules/settings/controllers/settings_controller.h"
#include "platform/state/registry.h"

void SettingsBinding::dependencies()
{
    rx::Registry::instance().lazyPut<SettingsController>([] { return std::make_shared<SettingsController>(); });
}
