#pragma once

#include <QString>

namespace AppVersion {
// The version of this build, from the project's version.
extern const QString current;
} // namespace AppVersion
