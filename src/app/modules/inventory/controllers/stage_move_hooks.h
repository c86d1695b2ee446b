#pragma once

#include "app/database/schema/product_info.h"
#include "app/utils/inventory_records/bom_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

// What the controller of a screen that moves pieces asks of the page around it. The defaults
// serve a controller without a page (its tests): closing does nothing, the push starts the
// inventory sync, the unsynced limit only counts, and no material batches are chosen.
struct StageMoveHooks {
    // The material batches for `pieces` pieces of the product; none when the dialog is cancelled.
    using BatchQuestion =
        std::function<QCoro::Task<std::optional<QList<BillOfMaterialItemForUI>>>(product_info, QDateTime, double)>;

    StageMoveHooks();

    std::function<void()> closeScreen;
    std::function<void()> startInventoryPush;
    // Before a move is written: may it? The page puts the unsynced-limit dialog here.
    std::function<QCoro::Task<bool>()> mayWriteStatuses;
    BatchQuestion askBillOfMaterialBatches;
};
