#pragma once

#include "app/connection/user_access.h"
#include "platform/navigation/route_table.h"

#include <functional>

// Sends a user who may not open a route's screen to "/home".
class AccessMiddleware : public nav::RouteGuard {
public:
    explicit AccessMiddleware(std::function<bool()> allowed) : m_allowed(std::move(allowed)) {}
    // The guard of a screen that needs `level` on `module`.
    static std::shared_ptr<AccessMiddleware> needs(AccessLevel level, ModuleKey module);
    // The guard of a screen for the company's owner alone.
    static std::shared_ptr<AccessMiddleware> ownerOnly();

    std::optional<QString> redirect(const QString& route) override;

private:
    std::function<bool()> m_allowed;
};

// The dashboard's guard: read on the dashboard module.
class DashboardMiddleware : public AccessMiddleware {
public:
    DashboardMiddleware();
};
