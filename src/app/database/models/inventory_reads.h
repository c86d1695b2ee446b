#pragma once

#include "app/database/models/bill_of_material_db_item.h"
#include "app/database/schema/client_info.h"
#include "app/database/schema/inventory_doc_info.h"
#include "app/database/schema/inventory_info.h"
#include "app/database/schema/inventory_status_info.h"
#include "app/database/schema/product_info.h"
#include "platform/sql/connection.h"

#include <QList>
#include <optional>

// The reads the inventory engine makes while it prepares rows, on the worker so that one
// preparation sees one state of the store. Read only.
namespace InventoryReads {

// One batch of a document with the batch's status row dated exactly at the document's date; any
// part but the document may be missing.
struct ReportRow {
    inventory_doc_info document;
    std::optional<inventory_info> inventory;
    std::optional<inventory_status_info> status;
    std::optional<client_info> client;
    std::optional<product_info> product;
};

// The rows of the document `docId` unless it is marked deleted; none when there is no such document.
QList<ReportRow> reportRows(sql::Connection& c, const QString& docId);

// Whatever their sync state.
std::optional<product_info> productById(sql::Connection& c, const QString& id);
std::optional<client_info> clientById(sql::Connection& c, const QString& id);
std::optional<inventory_info> inventoryById(sql::Connection& c, const QString& id);
std::optional<inventory_status_info> statusById(sql::Connection& c, const QString& id);
// Whether any stored batch, in any sync state, has exactly this number.
bool batchNoExists(sql::Connection& c, const QString& batchNo);

// The live batches of a material that came in on inward documents, oldest document first, each
// with its document's date.
QList<std::pair<inventory_info, QDateTime>> inwardBatchesOf(sql::Connection& c, const QString& productId);

// What the batch's newest live status row holds at purchaseStock, in the default unit.
double purchaseStockOf(sql::Connection& c, const QString& batchId);

// The material batches that the productions of batch `batchId` consumed: one entry per
// consumption row of a purchase material, with the amount it took from the row before it.
QList<BillOfMaterialDBItem> billOfMaterials(sql::Connection& c, const QString& batchId);

} // namespace InventoryReads
