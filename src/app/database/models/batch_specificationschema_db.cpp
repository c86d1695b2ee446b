/*
 * Stores the schemas of batch specifications and tells listeners about what changed. The reads
 * only assemble a condition and its bound values for TableAccess. The writes await the database
 * first and notify afterwards, so a write that throws leaves the method before anything is
 * announced. Single and bulk upserts announce rows as upserts, while the state methods choose the
 * event from the state that was set.
 */
#include "batch_specificationschema_db.h"

#include "app/database/models/table_access.h"
#include "app/database/schema/batch_specification_info.h"

namespace {
using Schemas = TableAccess<batch_specification_schema_info>;
constexpr ListenerTables schemaTable = ListenerTables::batch_specification_schema_info;

// Live schemas, defaults only, matching `filter` (with `binds`) when given.
QCoro::Task<QList<batch_specification_schema_info>> liveDefaults(const QString& filter = {}, QVariantList binds = {})
{
    // The fixed part holds no placeholder, so `binds` only has to follow the question marks in
    // `filter`. For a name and a type the condition becomes `"isdefualt" = 1`, the live test,
    // `"name" = ?`, `"product_type" = ?`, with two values bound in that order.
    QString clause = QLatin1String("\"isdefualt\" = 1 AND ") + SyncState::live;
    if (!filter.isEmpty())
        clause += QLatin1String(" AND ") + filter;
    return Schemas::rows(clause, binds);
}

// Holds one placeholder. Whoever joins it to another condition must put the product type at the
// matching place in the bound list.
const QString ofProductType = QStringLiteral("\"product_type\" = ?");
} // namespace

BatchSpecificationschemaDB& BatchSpecificationschemaDB::instance()
{
    static BatchSpecificationschemaDB db;
    return db;
}

QCoro::Task<std::optional<batch_specification_schema_info>>
BatchSpecificationschemaDB::getBatchSpecificationSchema(QString id)
{
    return Schemas::byId(id);
}

QCoro::Task<QList<batch_specification_schema_info>> BatchSpecificationschemaDB::getDefualtBatchSpecificationSchema()
{
    return liveDefaults();
}

QCoro::Task<QList<batch_specification_schema_info>>
BatchSpecificationschemaDB::getDefualtBatchSpecificationSchemaByProductType(int productType)
{
    return liveDefaults(ofProductType, {productType});
}

QCoro::Task<QList<batch_specification_schema_info>>
BatchSpecificationschemaDB::getDefualtBatchSpecsSchemaByNameProductType(QString name, int productType)
{
    // The name's placeholder comes first in the text, so the name is bound first; changing one
    // order without the other would compare the name with the product type.
    return liveDefaults(QLatin1String("\"name\" = ? AND ") + ofProductType, {name, productType});
}

QCoro::Task<QList<batch_specification_schema_info>>
BatchSpecificationschemaDB::getAllSchemaByProductType(int productType)
{
    // Bypasses liveDefaults because that helper would limit the result to default schemas.
    return Schemas::rows(ofProductType + QLatin1String(" AND ") + SyncState::live, {productType});
}

QCoro::Task<bool> BatchSpecificationschemaDB::isSchemaUsed(QString id)
{
    // The question goes to the table of values, not to the schemas. With no live test in the
    // condition, a value marked deleted still counts as a use for as long as its row exists.
    return TableAccess<batch_specification_info>::exists(QStringLiteral("\"schema_id\" = ?"), {id});
}

QCoro::Task<qint64> BatchSpecificationschemaDB::upsertBatchSpecificationSchema(batch_specification_schema_info schema)
{
    const qint64 rowid = co_await Schemas::upsert(schema);
    // Listeners get the schema as the caller passed it, not a copy read back from the table.
    Schemas::notify(schemaTable, schema.id, ListenerEvents::upsert, schema);
    co_return rowid;
}

QCoro::Task<void>
BatchSpecificationschemaDB::bulkUpsertBatchSpecificationSchema(QList<batch_specification_schema_info> schemas)
{
    const QList<batch_specification_schema_info> written = co_await Schemas::storeFromServer(schemas);
    // Works from the returned list, not from the input: if three rows arrive and one is left alone
    // because it waits for upload, two notifications go out.
    Schemas::notifyEach(schemaTable, written, ListenerEvents::upsert);
}

QCoro::Task<int>
BatchSpecificationschemaDB::setBatchSpecificationSchemaAction(QString id, ActionTypes action,
                                                              std::optional<batch_specification_schema_info> sent)
{
    // `changed` carries both the number of rows touched and the row read back, so listeners see
    // what is stored now. `sent` serves only as the condition for the change and is never what
    // gets announced.
    const auto changed = co_await Schemas::setActionReadBack(id, action, sent);
    Schemas::notifyStateChange(schemaTable, changed, action);
    co_return changed.count;
}

QCoro::Task<int> BatchSpecificationschemaDB::deleteBatchSpecificationById(QString id)
{
    const int count = co_await Schemas::removeById(id);
    // Passes the id without a row object, since there is no longer a row to hand over.
    Schemas::notify(schemaTable, id, ListenerEvents::delete_);
    co_return count;
}

QCoro::Task<ActionTypes> BatchSpecificationschemaDB::_getBatchSpecificationSchemaAction(QString id)
{
    return Schemas::action(id);
}

QCoro::Task<int> BatchSpecificationschemaDB::markBatchSpecificationSchemaDeleted(QString id)
{
    const auto changed = co_await Schemas::markDeleted(id);
    // The removal or the state change announces itself, as deleteBatchSpecificationById and
    // setBatchSpecificationSchemaAction do; an id with no row changed nothing to announce.
    if (changed.count > 0 || changed.row)
        Schemas::notify(schemaTable, id, ListenerEvents::delete_);
    // Stands outside the test above, so an id that matched a row produces two delete events and an
    // unknown id produces one. Listeners have to tolerate the repeat.
    Schemas::notify(schemaTable, id, ListenerEvents::delete_);
    co_return changed.count;
}
