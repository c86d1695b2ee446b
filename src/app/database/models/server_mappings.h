#pragma once

#include "server_record.h"

// The conversions by the names the sync code uses, one pair per synchronised table.
namespace ServerRecord {
template <> const Mapping& mappingOf<category_info>();
template <> const Mapping& mappingOf<product_info>();
template <> const Mapping& mappingOf<specification_info>();
template <> const Mapping& mappingOf<product_schema_info>();
template <> const Mapping& mappingOf<client_info>();
template <> const Mapping& mappingOf<inventory_doc_info>();
template <> const Mapping& mappingOf<inventory_info>();
template <> const Mapping& mappingOf<inventory_status_info>();
template <> const Mapping& mappingOf<batch_specification_info>();
template <> const Mapping& mappingOf<batch_specification_schema_info>();
template <> const Mapping& mappingOf<preference_info>();
} // namespace ServerRecord

// The outgoing halves, which carry the signed-in user, are in app/connection/server_conversions.h.
#define TARN_SERVER_CONVERSIONS(Record, Extension, toServer, fromServer)                                  \
    namespace Extension {                                                                                 \
    inline Record fromServer(const QJsonObject& record) { return ServerRecord::fromRecord<Record>(record); } \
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
inline preference_info toPrefInfo(const QJsonObject& record) { return ServerRecord::fromRecord<preference_info>(record); }
} // namespace PreferenceInfoExtension
