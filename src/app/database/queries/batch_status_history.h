#pragma once

#include "app/database/schema/inventory_info.h"
#include "app/database/schema/inventory_status_info.h"
#include "app/database/schema/product_info.h"

#include <QDateTime>
#include <QList>
#include <QMap>

// A batch with all its status rows and, per piece, the stages it went through.
struct InventoryWithListStatus {
    // Builds the timeline from `statusList`, whose first row is every piece's starting state.
    // An empty list, or a later row with more pieces than the first, fails with
    // std::invalid_argument.
    InventoryWithListStatus(inventory_info batch, product_info batchProduct, QList<inventory_status_info> rows);

    inventory_info inventory;
    QList<inventory_status_info> statusList;
    product_info product;
    // One list per piece, in piece order: each stage change as {stage index: date of the row
    // that first showed it}. A row repeating the piece's stage adds nothing; a stage that comes
    // back after another is added again.
    QList<QList<QMap<int, QDateTime>>> stageTimeline;

    void populateStatusList();
};
