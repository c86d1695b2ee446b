#pragma once

#include "app/database/models/batch_specification_entry.h"
#include "app/domain/constants.h"

#include <QCoroTask>

// Batch specification values. No write here is announced to listeners.
class BatchSpecificationDB {
public:
    static BatchSpecificationDB& instance();

    // Every value of the batch, whatever its state.
    QCoro::Task<QList<batch_specification_info>> getBatchSpecificationByInventoryId(QString inventoryId);
    // The batch's live values, each with its stored schema (whatever the schema's state); a
    // value whose schema is missing is left out.
    QCoro::Task<QList<BatchSpecificationEntry>> getBatchSpecificationSchemaNameByInventoryId(QString inventoryId);
    // Insert, or update the stored row (a missing `order` keeps the stored one). Gives the
    // engine's last inserted row number.
    QCoro::Task<qint64> upsertBatchSpecification(batch_specification_info value);
    QCoro::Task<ActionTypes> _getBatchSpecificationAction(QString id);
    QCoro::Task<int> markBatchSpecificationDeleted(QString id);
};
