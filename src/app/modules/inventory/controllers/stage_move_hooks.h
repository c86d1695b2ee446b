#pragma once

#include "app/database/schema/product_info.h"
#include "app/utils/inventory_records/bom_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

// What the controller of a screen that moves pieces asks of the page around it. The defaults
// serve a controller without a page (its tests): closing does nothing, what the screen's own work
// says is always said, the push starts the inventory sync, the unsynced limit only counts, and no
// material batches are chosen.
struct StageMoveHooks {
    // The material batches for `pieces` pieces of the product; none when the dialog is cancelled.
    using BatchQuestion =
        std::function<QCoro::Task<std::optional<QList<BillOfMaterialItemForUI>>>(product_info, QDateTime, double)>;

    StageMoveHooks();

    std::function<void()> closeScreen;
    // What became of the screen's own work (a scanned code looked up, a piece loaded). Said only
    // while the screen is open: after it has closed, it would land on the page beneath, about a
    // list nobody sees any more.
    std::function<void(const QString& message)> sayOnScreen;
    std::function<void()> startInventoryPush;
    // Before a move is written: may it? The page puts the unsynced-limit dialog here.
    std::function<QCoro::Task<bool>()> mayWriteStatuses;
    BatchQuestion askBillOfMaterialBatches;
};
