#pragma once

// Every table of the database, in the order the schema creates them. Every column of a row type
// has a default, so that a row can be written with only its leading columns.
#include "batch_specification_info.h"
#include "batch_specification_schema_info.h"
#include "category_info.h"
#include "client_info.h"
#include "image_info.h"
#include "inventory_doc_info.h"
#include "inventory_info.h"
#include "inventory_status_info.h"
#include "preference_info.h"
#include "product_info.h"
#include "product_schema_info.h"
#include "specification_info.h"

#include "platform/sql/connection.h"

#include <QList>

namespace schema {

// The twelve tables in creation order.
const QList<const sql::TableInfo*>& allSchemaEntities();

// The schema version the file is stamped with, and the steps that bring older files to it.
inline constexpr int schemaVersion = 7;
void onCreate(sql::Connection& connection);
void onUpgrade(sql::Connection& connection, int from, int to);
// The page cache of a connection, in KiB: every page read is decrypted, so the cache holds a
// report's working set instead of the engine's default of about 2 MiB. A product type's figures
// over 400,000 status rows touch 34-48 MiB; the cache fills only as far as pages are read.
inline constexpr int pageCacheKiB = 64 * 1024;
// Runs at every open: the page cache, and what a file of any version must have (indexes made since).
void beforeOpen(sql::Connection& connection);

} // namespace schema
