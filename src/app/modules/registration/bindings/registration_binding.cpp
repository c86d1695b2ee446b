/*
 * Gives the registry a factory that makes the controller under a shared_ptr, which its
 * weak_from_this() needs.
 */
#include "registration_binding.h"

#include "app/modules/registration/controllers/registration_controller.h"
#include "platform/state/registry.h"

void RegistrationBinding::dependencies()
{
    rx::Registry::instance().lazyPut<RegistrationController>([] { return std::make_shared<RegistrationController>(); });
}
