/*
 * Registers how to make the users controller, which the registry does lazily.
 */
#include "users_binding.h"

#include "app/modules/users/controllers/users_controller.h"
#include "platform/state/registry.h"

void UsersBinding::dependencies()
{
    rx::Registry::instance().lazyPut<UsersController>([] { return std::make_shared<UsersController>(); });
}
