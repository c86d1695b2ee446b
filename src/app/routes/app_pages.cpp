/*
 * Builds the table that ties each route to a function making its screen, a function preparing what
 * the screen depends on, and the guards that may turn the user away. A screen is made only when
 * its function is called, whereas the guards are made here, together with the table.
 */
#include "app_pages.h"

#include "app/modules/clients/views/clients_view.h"
#include "app/modules/dashboard/bindings/dashboard_binding.h"
#include "app/modules/dashboard/views/dashboard_view.h"
#include "app/modules/home/views/home_view.h"
#include "app/modules/inventory/bindings/inventory_binding.h"
#include "app/modules/inventory/views/inventory_view.h"
#include "app/modules/login/bindings/login_binding.h"
#include "app/modules/login/views/login_view.h"
#include "app/modules/registration/bindings/registration_binding.h"
#include "app/modules/reports/views/product_stock_report.h"
#include "app/modules/reports/views/report_view.h"
#include "app/modules/registration/views/registration_view.h"
#include "app/modules/settings/bindings/settings_binding.h"
#include "app/modules/settings/views/settings_view.h"
#include "app/modules/users/bindings/users_binding.h"
#include "app/modules/users/views/users.h"
#include "app/routes/access_middleware.h"
#include "app/domain/app_routes.h"

// AppWindow::start hands this table to the navigator before it opens the first route.
nav::RouteTable AppPages::routes()
{
    using nav::RouteDefinition;
    // Shorthand for the usual guard: read(ModuleKey::product) lets in a user with read on product
    // and sends others home.
    const auto read = [](ModuleKey module) { return AccessMiddleware::needs(AccessLevel::read, module); };
    // Each entry gives route, screen, dependencies and guards, with empty braces for none. Home
    // has to stay unguarded, because refused users are sent there, and login too, because a
    // sign-out ends there.
    return nav::RouteTable({
        RouteDefinition{AppRoutes::dashboard,
                        [] { return new DashboardView(); },
                        DashboardBinding::dependencies,
                        {std::make_shared<DashboardMiddleware>()}},
        RouteDefinition{AppRoutes::products, [] { return new ProductStockReport(); }, {}, {read(ModuleKey::product)}},
        RouteDefinition{AppRoutes::settings, [] { return new SettingsView(); }, &SettingsBinding::dependencies, {}},
        RouteDefinition{AppRoutes::login, [] { return new LoginView(); }, &LoginBinding::dependencies, {}},
        RouteDefinition{AppRoutes::inventory,
                        [] { return new InventoryView(); },
                        &InventoryBinding::dependencies,
                        {read(ModuleKey::inventory)}},
        RouteDefinition{
            AppRoutes::users, [] { return new Users(); }, &UsersBinding::dependencies, {AccessMiddleware::ownerOnly()}},
        RouteDefinition{
            AppRoutes::registration, [] { return new RegistrationView(); }, &RegistrationBinding::dependencies, {}},
        RouteDefinition{AppRoutes::home, [] { return new HomeView(); }, {}, {}},
        RouteDefinition{
            AppRoutes::clients, [] { return new ClientsView(ClientType::customer); }, {}, {read(ModuleKey::client)}},
        RouteDefinition{
            AppRoutes::report, [] { return new ReportView(DocTypes::inward); }, {}, {read(ModuleKey::inventory)}},
    });
}
