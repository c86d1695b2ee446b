#pragma once

#include "app/database/schema/batch_specification_info.h"
#include "app/database/schema/inventory_info.h"
#include "app/database/schema/inventory_status_info.h"

#include <QList>

// The prepared rows of one product line of a new inward or internal document, written
// together with the document.
struct InventoryEntryItem {
    inventory_info inventory; // the new batch
    inventory_status_info inventoryStatus; // the batch's first snapshot
    QList<inventory_status_info> bomInventoryStatus; // consumption snapshots of material batches
    QList<batch_specification_info> batchSpecifications; // the batch's specification values

    bool operator==(const InventoryEntryItem&) const = default;
};
