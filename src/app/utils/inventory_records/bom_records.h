#pragma once

#include "app/database/schema/inventory_status_info.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The records a bill-of-material consumption works with. Plain values, made per operation.

// A raw-material batch that can feed a bill-of-material line.
struct BomBatchItem {
    QString batchNo;
    double qty = 0.0; // the batch's current measure at purchaseStock, in the default unit
    QString inventoryId;
    QDateTime date; // of the batch's inward document

    bool operator==(const BomBatchItem&) const = default;
};

// One bill-of-material line of a production.
struct BillOfMaterialItem {
    QString name; // the component's name
    double qty = 0.0; // per produced piece, in the line's unit
    int unit = 0; // the line's unit index within `category`
    int category = 0; // the component's base unit (a UnitCategory index)
    QList<BomBatchItem> availableBatches;
    QList<BomBatchItem> selectedBatches;
    QDateTime date; // for which the candidates were listed

    bool operator==(const BillOfMaterialItem&) const = default;
};

// A line as the batch selection shows it: consumption takes the batches in `selectedBatchNos` order.
struct BillOfMaterialItemForUI : BillOfMaterialItem {
    QStringList selectedBatchNos;
    QString pickerText; // what the line's batch picker field shows

    bool operator==(const BillOfMaterialItemForUI&) const = default;
};

// The result of a consumption: the new and rewritten snapshots of the raw-material batches.
struct BoMCalculationResponse {
    bool success = false;
    QString message;
    QList<inventory_status_info> statuses;

    bool operator==(const BoMCalculationResponse&) const = default;
};
