/*
 * Turns the TARN_VERSION macro into the shared version string.
 */
#include "app_version.h"

namespace AppVersion {
const QString current = QStringLiteral(TARN_VERSION);
} // namespace AppVersion
