#pragma once

#include "app/database/schema/inventory_info.h"
#include "app/database/schema/inventory_status_info.h"
#include "app/database/schema/product_info.h"
#include "app/utils/inventory_records/bom_records.h"
#include "app/domain/inventory_stage_manager.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// The records a stage move is prepared from and into. Plain values, made per operation.

// One piece offered for a stage move.
struct StockActionRowData {
    QString pieceCode;
    QString batchNo;
    int pieceNo = 0;
    QString productName;
    QString currentStageName;
    Stages currentStage = Stages::none;
    Stages targetStage = Stages::none; // the screen's choice
    QString targetStageName;
    inventory_info inventory;
    inventory_status_info inventoryStatus; // the batch's status row the screen loaded (its latest)
    product_info product;
    // None when nobody asked; empty when the product has no bill of material.
    std::optional<QList<BillOfMaterialItemForUI>> billOfMaterials;
    bool needsConsumption = false;

    bool operator==(const StockActionRowData&) const = default;
};

// A stage move to prepare.
struct StockUpdateData {
    QList<StockActionRowData> rows;
    QString note;
    QDateTime date;

    bool operator==(const StockUpdateData&) const = default;
};

// One piece move: a piece number and where it goes.
struct BatchSeqWithStage {
    int batchSeq = 0;
    Stages stage = Stages::none;

    bool operator==(const BatchSeqWithStage&) const = default;
};

// The moves of one batch: the first row that named it, and its piece moves in row order.
struct InventoryItemForStage {
    StockActionRowData firstRow;
    QList<BatchSeqWithStage> batchSeqs;

    bool operator==(const InventoryItemForStage&) const = default;
};

// The result of a stage move.
struct StockUpdateResponse {
    bool success = false;
    QString message;
    QList<inventory_status_info> statuses;
    // On success, per new snapshot id the piece numbers it moved, in move order.
    std::optional<QMap<QString, QList<int>>> batchSeqMap;

    bool operator==(const StockUpdateResponse&) const = default;
};
