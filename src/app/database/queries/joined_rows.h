#pragma once

#include "app/database/schema/client_info.h"
#include "app/database/schema/inventory_doc_info.h"
#include "app/database/schema/inventory_info.h"
#include "app/database/schema/inventory_status_info.h"
#include "app/database/schema/product_info.h"

#include <optional>

// The rows the batch lookups join, one record per shape of join. An optional member is the
// missing side of a left join.

struct InventoryListItem {
    inventory_info inventory;
    product_info product;
    inventory_doc_info document;

    bool operator==(const InventoryListItem&) const = default;
};

struct InventoryWithProduct {
    inventory_info inventory;
    product_info product;

    bool operator==(const InventoryWithProduct&) const = default;
};

// The batch with its newest status row.
struct InventoryWithProductAndStatus {
    inventory_info inventory;
    product_info product;
    inventory_status_info status;

    bool operator==(const InventoryWithProductAndStatus&) const = default;
};

struct InventoryWithStatus {
    inventory_status_info status;

    bool operator==(const InventoryWithStatus&) const = default;
};

// A document with one of its batches and that batch's first status row; a document without
// batches comes alone.
struct ReportResult {
    inventory_doc_info document;
    std::optional<inventory_info> inventory;
    std::optional<inventory_status_info> status;
    std::optional<client_info> client;
    std::optional<product_info> product;

    bool operator==(const ReportResult&) const = default;
};

struct InventoryHistoryItem {
    inventory_info inventory;
    product_info product;
    inventory_status_info status;
    inventory_doc_info document;

    bool operator==(const InventoryHistoryItem&) const = default;
};
