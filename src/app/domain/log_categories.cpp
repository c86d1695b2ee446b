/*
 * Gives each declared message area its single definition and the dotted name that logging rules
 * match; renaming one makes existing rules miss it.
 */
#include "log_categories.h"

Q_LOGGING_CATEGORY(lcApp, "tarn.app")
Q_LOGGING_CATEGORY(lcDatabase, "tarn.database")
Q_LOGGING_CATEGORY(lcSync, "tarn.sync")
Q_LOGGING_CATEGORY(lcAuth, "tarn.auth")
Q_LOGGING_CATEGORY(lcInventory, "tarn.inventory")
Q_LOGGING_CATEGORY(lcProducts, "tarn.products")
Q_LOGGING_CATEGORY(lcClients, "tarn.clients")
Q_LOGGING_CATEGORY(lcSettings, "tarn.settings")
Q_LOGGING_CATEGORY(lcPrint, "tarn.print")
Q_LOGGING_CATEGORY(lcReports, "tarn.reports")
