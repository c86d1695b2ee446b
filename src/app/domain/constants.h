#pragma once

#include "platform/core/named_enum.h"

// Row sync state, stored by index in every table's `action` column.
enum class ActionTypes { none, create, update, delete_, download };
// purchase: a bought material; sales: a made and sold product. Stored by index.
enum class ProductType { purchase, sales };
enum class ClientType { customer, supplier };
// The kind of a stock document, stored by index.
enum class DocTypes { inward, outward, internal, returnDoc };
enum class BatchSpecType { none, string, array };
enum class CompanyType { manufacturer, trader };
enum class UserTypes { admin, storekeeper, salesperson, worker, user };
enum class ReportDateRangeType { month, year, range };
// The outcome of a sign-in; the sign-in screen branches on it.
enum class AuthStatus { login, logout, pending, nocompany, companychanged, userdeleted };

enum class SyncServiceStatus { started, stopped };
enum class ListenerTables {
    category_info,
    product_info,
    preference_info,
    client_info,
    inventory_doc_info,
    inventory_info,
    inventory_status_info,
    batch_specification_schema_info,
};
enum class ListenerEvents { upsert, delete_, bulk };
enum class GenerateDocMode { single, bulk };
enum class LoadingType { inLoad, loaded, faild };
enum class PocketCollectionName { product_info };

#define TARN_ENUM_NAMES(Enum, ...)                                                                                   \
    template <>                                                                                                      \
    struct EnumNames<Enum> {                                                                                         \
        static constexpr std::string_view type = #Enum;                                                              \
        static constexpr std::array<std::string_view, std::initializer_list<const char*>{__VA_ARGS__}.size()> names{ \
            __VA_ARGS__};                                                                                            \
    }

TARN_ENUM_NAMES(ActionTypes, "none", "create", "update", "delete", "download");
TARN_ENUM_NAMES(ProductType, "purchase", "sales");
TARN_ENUM_NAMES(ClientType, "customer", "supplier");
TARN_ENUM_NAMES(DocTypes, "inward", "outward", "internal", "returnDoc");
TARN_ENUM_NAMES(BatchSpecType, "none", "string", "array");
TARN_ENUM_NAMES(CompanyType, "manufacturer", "trader");
TARN_ENUM_NAMES(UserTypes, "admin", "storekeeper", "salesperson", "worker", "user");
TARN_ENUM_NAMES(ReportDateRangeType, "month", "year", "range");
TARN_ENUM_NAMES(AuthStatus, "login", "logout", "pending", "nocompany", "companychanged", "userdeleted");
TARN_ENUM_NAMES(SyncServiceStatus, "started", "stopped");
TARN_ENUM_NAMES(ListenerTables, "category_info", "product_info", "preference_info", "client_info", "inventory_doc_info",
                "inventory_info", "inventory_status_info", "batch_specification_schema_info");
TARN_ENUM_NAMES(ListenerEvents, "upsert", "delete", "bulk");
TARN_ENUM_NAMES(GenerateDocMode, "single", "bulk");
TARN_ENUM_NAMES(LoadingType, "inLoad", "loaded", "faild");
TARN_ENUM_NAMES(PocketCollectionName, "product_info");

#undef TARN_ENUM_NAMES

// Made where a settings dialog is built: whether the window is wider than 600 logical pixels
// (600 itself is not wider).
struct Constants {
    explicit Constants(int windowWidth) : isWideWindow(windowWidth > 600) {}
    const bool isWideWindow;
};
