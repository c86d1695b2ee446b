#pragma once

#include "platform/navigation/route_table.h"

// The application's ten routes, in order.
namespace AppPages {
nav::RouteTable routes();
}
