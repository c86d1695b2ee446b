#pragma once

#include "app/database/models/server_mappings.h"

namespace ServerRecord {
// The user whose id every outgoing record carries; fails when nobody is signed in.
QString signedInUserId();
} // namespace ServerRecord

// The outgoing conversions by the names the sync code uses: each record carries the signed-in user.
#define TARN_SERVER_CONVERSIONS(Record, Extension, toServer, fromServer)                                  \
    namespace Extension {                                                                                 \
    inline QJsonObject toServer(const Record& row, bool deleting = false)                                 \
    {                                                                                                     \
        return ServerRecord::toRecord(row, ServerRecord::signedInUserId(), deleting);                     \
    }                                                                                                     \
    }

TARN_SERVER_CONVERSIONS(category_info, CategoryInfoExtended, toPocketbaseObject, toCategoryInfo)
TARN_SERVER_CONVERSIONS(product_info, ProductInfoExtended, toPocketbaseObj, toProductInfo)
TARN_SERVER_CONVERSIONS(specification_info, SpecificationInfoExtended, toPocketbaseObject, toSpecificationInfo)
TARN_SERVER_CONVERSIONS(product_schema_info, ProductSchemaInfoExtended, toPocketbaseObj, toProductSchemaInfo)
TARN_SERVER_CONVERSIONS(client_info, ClientInfoExtended, toPocketbaseObj, toClientInfo)
TARN_SERVER_CONVERSIONS(inventory_doc_info, InventoryDocInfoExtended, toPocketbaseObj, fromJson)
TARN_SERVER_CONVERSIONS(inventory_info, InventoryInfoExtended, toPocketbaseObject, toInventoryInfo)
TARN_SERVER_CONVERSIONS(inventory_status_info, InventoryStatusInfoExtended, toPocketbaseObj, toInventoryStatusInfo)
TARN_SERVER_CONVERSIONS(batch_specification_info, BatchSpecificationInfoExtended, toPocketbaseObject, toBatchSpecificationInfo)
TARN_SERVER_CONVERSIONS(batch_specification_schema_info, BatchSpecificationSchemaInfoExtended, toPocketbaseObj, fromJson)

#undef TARN_SERVER_CONVERSIONS

namespace PreferenceInfoExtension {
inline QJsonObject toPocketbaseObj(const preference_info& row) { return ServerRecord::toRecord(row, ServerRecord::signedInUserId()); }
} // namespace PreferenceInfoExtension
