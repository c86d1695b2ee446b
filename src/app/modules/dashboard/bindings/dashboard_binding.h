#pragma once

// The route's registrations: the dashboard's controller, made at its first lookup.
namespace DashboardBinding {
void dependencies();
}
