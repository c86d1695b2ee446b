#pragma once

#include "app/database/schema/batch_specification_schema_info.h"
#include "app/domain/constants.h"

#include <QCoroTask>

#include <optional>

// The batch specification schemas. Writes, deletions and state changes are announced to the
// listeners of batch_specification_schema_info.
class BatchSpecificationschemaDB {
public:
    static BatchSpecificationschemaDB& instance();

    // Whatever its state.
    QCoro::Task<std::optional<batch_specification_schema_info>> getBatchSpecificationSchema(QString id);
    // Live default schemas of both product types.
    QCoro::Task<QList<batch_specification_schema_info>> getDefualtBatchSpecificationSchema();
    QCoro::Task<QList<batch_specification_schema_info>>
    getDefualtBatchSpecificationSchemaByProductType(int productType);
    // Exactly this name, case counting.
    QCoro::Task<QList<batch_specification_schema_info>> getDefualtBatchSpecsSchemaByNameProductType(QString name,
                                                                                                    int productType);
    // Live schemas of the type, default or not.
    QCoro::Task<QList<batch_specification_schema_info>> getAllSchemaByProductType(int productType);
    // Whether any batch specification value names it, whatever that value's state.
    QCoro::Task<bool> isSchemaUsed(QString id);
    // Insert, or update all seven columns; then notify upsert. Gives the engine's last
    // inserted row number.
    QCoro::Task<qint64> upsertBatchSpecificationSchema(batch_specification_schema_info schema);
    // Rows from the server, as TableAccess::storeFromServer writes them (a row waiting for
    // upload stays); then one upsert notification per row written, in order.
    QCoro::Task<void> bulkUpsertBatchSpecificationSchema(QList<batch_specification_schema_info> schemas);
    // Notifies the row read back: delete when the state set is delete, else upsert.
    // With `sent`, the state is set only while the stored row still equals it.
    QCoro::Task<int>
    setBatchSpecificationSchemaAction(QString id, ActionTypes action,
                                      std::optional<batch_specification_schema_info> sent = std::nullopt);
    // Removes the row and notifies delete, also when there was none.
    QCoro::Task<int> deleteBatchSpecificationById(QString id);
    QCoro::Task<ActionTypes> _getBatchSpecificationSchemaAction(QString id);
    // Removed when never uploaded, else state delete; either step notifies delete, and delete
    // is notified once more at the end.
    QCoro::Task<int> markBatchSpecificationSchemaDeleted(QString id);
};
