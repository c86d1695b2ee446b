#include "log_categories.h"

Q_LOGGING_CATEGORY(lcNavigation, "tarn.navigation")
// One debug line per record the server sends: shown only when asked for.
Q_LOGGING_CATEGORY(lcRealtime, "tarn.realtime", QtInfoMsg)
