#pragma once

#include <QLoggingCategory>

// The platform's message areas. Each is switched on or off as a unit with the logging rules,
// e.g. QT_LOGGING_RULES="tarn.realtime.debug=true".

// Routes that were not found, and messages or questions that no window was there to show.
Q_DECLARE_LOGGING_CATEGORY(lcNavigation)
// Realtime subscriptions to the record server and the events they bring.
Q_DECLARE_LOGGING_CATEGORY(lcRealtime)
