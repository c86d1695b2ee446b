#include "app_pages.h"

#include "app/modules/dashboard/bindings/dashboard_binding.h"
#include "app/modules/dashboard/views/dashboard_view.h"
#include "app/modules/home/views/home_view.h"
#include "app/routes/access_middleware.h"
#include "app/routes/app_routes.h"
#include "app/widgets/titled_page.h"

namespace {

// The screens of the modules still to come show their title.
std::function<QObject*()> titled(const QString& title)
{
    return [title] { return new TitledPage(title); };
}

std::function<QObject*()> unframed(const QString& title)
{
    return [title] { return new TitledPage(title, false); };
}

} // namespace

nav::RouteTable AppPages::routes()
{
    using nav::RouteDefinition;
    const auto read = [](ModuleKey module) { return AccessMiddleware::needs(AccessLevel::read, module); };
    return nav::RouteTable({
        RouteDefinition{AppRoutes::dashboard, [] { return new DashboardView(); }, DashboardBinding::dependencies,
                        {std::make_shared<DashboardMiddleware>()}},
        RouteDefinition{AppRoutes::products, titled(QStringLiteral("Product Stock Register")), {}, {read(ModuleKey::product)}},
        RouteDefinition{AppRoutes::settings, titled(QStringLiteral("Settings")), {}, {}},
        RouteDefinition{AppRoutes::login, unframed(QStringLiteral("Login")), {}, {}},
        RouteDefinition{AppRoutes::inventory, titled(QStringLiteral("Inventory")), {}, {read(ModuleKey::inventory)}},
        RouteDefinition{AppRoutes::users, titled(QStringLiteral("Users")), {}, {AccessMiddleware::ownerOnly()}},
        RouteDefinition{AppRoutes::registration, unframed(QStringLiteral("Registration")), {}, {}},
        RouteDefinition{AppRoutes::home, [] { return new HomeView(); }, {}, {}},
        RouteDefinition{AppRoutes::clients, titled(QStringLiteral("Customer Register")), {}, {read(ModuleKey::client)}},
        RouteDefinition{AppRoutes::report, titled(QStringLiteral("Challan Register(Inward)")), {}, {read(ModuleKey::inventory)}},
    });
}
