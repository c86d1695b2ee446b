/*
 * Names the mapping of each synchronised record type and generates, from one list of tables, a
 * function per table that turns a received JSON object into the record. Each generated function
 * sits in the namespace its list entry gives and calls fromRecord for its type. Preferences stand
 * outside the list and have a function written by hand.
 */
#pragma once

#include "server_record.h"

// The conversions by the names the sync code uses, one pair per synchronised table.
namespace ServerRecord {
// A specialisation must be declared before anything uses it, so these stand ahead of the
// conversions generated below. A new synchronised table needs a declaration here, its definition
// in the source file and an entry in the list.
template <>
const Mapping& mappingOf<category_info>();
template <>
const Mapping& mappingOf<product_info>();
template <>
const Mapping& mappingOf<specification_info>();
template <>
const Mapping& mappingOf<product_schema_info>();
template <>
const Mapping& mappingOf<client_info>();
template <>
const Mapping& mappingOf<inventory_doc_info>();
template <>
const Mapping& mappingOf<inventory_info>();
template <>
const Mapping& mappingOf<inventory_status_info>();
template <>
const Mapping& mappingOf<batch_specification_info>();
template <>
const Mapping& mappingOf<batch_specification_schema_info>();
template <>
const Mapping& mappingOf<preference_info>();
} // namespace ServerRecord

// Every synchronised record with the names the sync code calls its conversions by:
// X(record, namespace, outgoing name, incoming name).
#define TARN_SERVER_TABLES(X)                                                                                 \
    X(category_info, CategoryInfoExtended, toPocketbaseObject, toCategoryInfo)                                \
    X(product_info, ProductInfoExtended, toPocketbaseObj, toProductInfo)                                      \
    X(specification_info, SpecificationInfoExtended, toPocketbaseObject, toSpecificationInfo)                 \
    X(product_schema_info, ProductSchemaInfoExtended, toPocketbaseObj, toProductSchemaInfo)                   \
    X(client_info, ClientInfoExtended, toPocketbaseObj, toClientInfo)                                         \
    X(inventory_doc_info, InventoryDocInfoExtended, toPocketbaseObj, fromJson)                                \
    X(inventory_info, InventoryInfoExtended, toPocketbaseObject, toInventoryInfo)                             \
    X(inventory_status_info, InventoryStatusInfoExtended, toPocketbaseObj, toInventoryStatusInfo)             \
    X(batch_specification_info, BatchSpecificationInfoExtended, toPocketbaseObject, toBatchSpecificationInfo) \
    X(batch_specification_schema_info, BatchSpecificationSchemaInfoExtended, toPocketbaseObj, fromJson)

// The incoming halves; the outgoing ones, which carry the signed-in user, are in
// app/connection/server_conversions.h.
#define TARN_INCOMING(Record, Extension, toServer, fromServer) \
    namespace Extension {                                      \
    inline Record fromServer(const QJsonObject& record)        \
    {                                                          \
        return ServerRecord::fromRecord<Record>(record);       \
    }                                                          \
    }
// For category_info this produces CategoryInfoExtended::toCategoryInfo, which takes a QJsonObject
// and gives a category_info; the outgoing name of each entry is ignored. The list macro stays
// defined afterwards, so other code can expand it with its own X.
TARN_SERVER_TABLES(TARN_INCOMING)
#undef TARN_INCOMING

namespace PreferenceInfoExtension {
// Not being in the list, preferences are also left out of whatever else is generated from it.
inline preference_info toPrefInfo(const QJsonObject& record)
{
    return ServerRecord::fromRecord<preference_info>(record);
}
} // namespace PreferenceInfoExtension
