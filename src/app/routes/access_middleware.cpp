/*
 * Decides whether a route may open by running a stored yes-or-no test.
 */
#include "access_middleware.h"

#include "app/domain/app_routes.h"

// The rights are asked at each redirect, not when the guard is made.
std::shared_ptr<AccessMiddleware> AccessMiddleware::needs(AccessLevel level, ModuleKey module)
{
    return std::make_shared<AccessMiddleware>(
        [level, module] { return PermissionsManager::checkModuleAccess(level, module); });
}

std::shared_ptr<AccessMiddleware> AccessMiddleware::ownerOnly()
{
    return std::make_shared<AccessMiddleware>([] {
        // A check that throws counts as a no.
        try {
            return PermissionsManager::isAdmin();
        } catch (const std::exception&) {
            return false;
        }
    });
}

std::optional<QString> AccessMiddleware::redirect(const QString&)
{
    if (m_allowed())
        return std::nullopt;
    // Home has no guard in AppPages, so a refusal cannot loop.
    return AppRoutes::home;
}

DashboardMiddleware::DashboardMiddleware()
    : AccessMiddleware([] { return PermissionsManager::checkModuleAccess(AccessLevel::read, ModuleKey::dashboard); })
{
}
