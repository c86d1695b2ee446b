#pragma once

#include <QCoroTask>

// Whether the record server can be reached before a request that needs it.
namespace Connectivity {

// The platform's connectivity backend says the device is offline; false when it cannot tell.
bool platformReportsOffline();

// False when the platform reports no network or, where it cannot tell, when the record
// server does not answer its health check.
QCoro::Task<bool> hasConnection();

inline constexpr int probeTimeoutMs = 5000;

} // namespace Connectivity
