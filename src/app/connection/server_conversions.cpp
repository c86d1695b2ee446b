/*
 * Supplies the user id that outgoing records carry, and throws rather than give an empty one.
 */
#include "server_conversions.h"

#include "app/connection/pocketbase_service.h"

#include <stdexcept>

QString ServerRecord::signedInUserId()
{
    const auto user = PocketBaseService::instance().pb().authStore().model();
    if (!user || user->id.isEmpty())
        throw std::runtime_error("No user is signed in: records cannot be sent to the server");
    return user->id;
}
