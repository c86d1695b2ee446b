#pragma once

#include <QLoggingCategory>

// The application's message areas. Each is switched on or off as a unit with the logging rules,
// e.g. QT_LOGGING_RULES="tarn.sync.info=false". The platform's own areas (navigation, realtime)
// are declared in platform/core/log_categories.h.

// Start-up, the window and its theme, the drawer, home and dashboard, the company logo file,
// restarts and the update check.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
// The local database: its listeners, data-access objects and statistics queries.
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
// Pulling rows from the record server and pushing them to it.
Q_DECLARE_LOGGING_CATEGORY(lcSync)
// Sign-in and its restore, sign-out, registration, and the company's users.
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
// Stock documents, batches and stage moves.
Q_DECLARE_LOGGING_CATEGORY(lcInventory)
// Products and their categories.
Q_DECLARE_LOGGING_CATEGORY(lcProducts)
// Customers and suppliers.
Q_DECLARE_LOGGING_CATEGORY(lcClients)
// The settings page and its managers.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
// Printers, labels and barcodes.
Q_DECLARE_LOGGING_CATEGORY(lcPrint)
// The registers and their stock computations.
Q_DECLARE_LOGGING_CATEGORY(lcReports)
