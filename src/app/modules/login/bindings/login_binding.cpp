/*
 * Gives the registry a factory for the sign-in controller instead of an instance.
 */
#include "login_binding.h"

#include "app/modules/login/controllers/login_controller.h"
#include "platform/state/registry.h"

void LoginBinding::dependencies()
{
    rx::Registry::instance().lazyPut<LoginController>([] { return std::make_shared<LoginController>(); });
}
