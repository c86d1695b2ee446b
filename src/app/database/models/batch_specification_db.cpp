/*
 * Reads and writes batch specification values. Calls that touch one table return the TableAccess
 * task as it is, while the listing with schema names runs its own join on the application database
 * and decodes each joined row into a pair. The object keeps no state of its own, so its methods
 * can be called in whatever order the caller needs.
 */
#include "batch_specification_db.h"

#include "app/database/models/table_access.h"

namespace {
using Values = TableAccess<batch_specification_info>;
} // namespace

BatchSpecificationDB& BatchSpecificationDB::instance()
{
    static BatchSpecificationDB db;
    return db;
}

QCoro::Task<QList<batch_specification_info>>
BatchSpecificationDB::getBatchSpecificationByInventoryId(QString inventoryId)
{
    return Values::rows(QStringLiteral("\"inventory_id\" = ?"), {inventoryId});
}

QCoro::Task<QList<BatchSpecificationEntry>>
BatchSpecificationDB::getBatchSpecificationSchemaNameByInventoryId(QString inventoryId)
{
    // The id is captured by value because this method returns the task at once, and its own
    // parameter may be gone before the work runs.
    return InventoryAppDatabase::instance().run([inventoryId](sql::Connection& c) {
        const sql::TableInfo& values = sql::tableInfo<batch_specification_info>();
        const sql::TableInfo& schemas = sql::tableInfo<batch_specification_schema_info>();
        const QString v = sql::quoted(values.name);
        const QString s = sql::quoted(schemas.name);
        // The arguments fill the marks in one pass, so %3 is the value table and %4 the schema
        // table wherever they recur. The state test names %3 alone: a schema's own state does not
        // affect the result.
        const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 INNER JOIN %4 ON %4.\"id\" = %3.\"schema_id\" "
                                           "WHERE %3.\"action\" < 3 AND %3.\"inventory_id\" = ?")
                                .arg(values.prefixedColumns(), schemas.prefixedColumns(), v, s);
        QList<BatchSpecificationEntry> entries;
        // Both structs come from one row. The unquoted table name passed to fromRow must match the
        // prefix used in the select list, or columns the two tables name alike could not be told
        // apart.
        for (const sql::SqlRow& row : c.query(sql, {inventoryId})) {
            entries.append({sql::fromRow<batch_specification_info>(row, values.name),
                            sql::fromRow<batch_specification_schema_info>(row, schemas.name)});
        }
        return entries;
    });
}

QCoro::Task<qint64> BatchSpecificationDB::upsertBatchSpecification(batch_specification_info value)
{
    return Values::upsert(value);
}

QCoro::Task<ActionTypes> BatchSpecificationDB::_getBatchSpecificationAction(QString id)
{
    return Values::action(id);
}

QCoro::Task<int> BatchSpecificationDB::markBatchSpecificationDeleted(QString id)
{
    // The parentheses make the await come first; without them `.count` would be applied to the
    // task instead of its result.
    co_return (co_await Values::markDeleted(id)).count;
}
