/*
 * Reads and writes bill-of-material lines, mostly by passing the call on to TableAccess. Lines are
 * found by the sale product that owns them. Marking all lines of one product exists in two forms:
 * one starts its own work on the database, and it calls the other, which takes a connection and
 * suits a caller's open transaction.
 */
#include "product_schema_db.h"

#include "app/database/models/table_access.h"

namespace {
using Lines = TableAccess<product_schema_info>;
const QString ofSaleProduct = QStringLiteral("\"sale_product\" = ?");
} // namespace

ProductSchemaDB& ProductSchemaDB::instance()
{
    static ProductSchemaDB db;
    return db;
}

QCoro::Task<QList<product_schema_info>> ProductSchemaDB::getProductSchema(QString saleProductId)
{
    return Lines::rows(ofSaleProduct + QLatin1String(" AND ") + SyncState::live, {saleProductId});
}

QCoro::Task<QList<product_schema_info>> ProductSchemaDB::watchProductSchema(QString saleProductId)
{
    return getProductSchema(saleProductId);
}

QCoro::Task<std::optional<product_schema_info>> ProductSchemaDB::getProductSchemaById(QString id)
{
    return Lines::liveById(id);
}

QCoro::Task<void> ProductSchemaDB::upsertProductSchema(product_schema_info line)
{
    co_await Lines::upsert(line);
}

QCoro::Task<void> ProductSchemaDB::markDeleteProductSchema(QString id)
{
    co_await Lines::markDeleted(id);
}

QCoro::Task<void> ProductSchemaDB::markProductSchemaDeletedByProductId(QString saleProductId)
{
    // The id is captured by value because the method returns without awaiting, and the lambda may
    // outlive the parameter.
    return InventoryAppDatabase::instance().run(
        [saleProductId](sql::Connection& c) { markProductSchemaDeletedByProductId(c, saleProductId); });
}

void ProductSchemaDB::markProductSchemaDeletedByProductId(sql::Connection& c, const QString& saleProductId)
{
    // No live condition here, unlike in getProductSchema.
    SyncState::markDeletedWhere<product_schema_info>(c, ofSaleProduct, {saleProductId});
}

QCoro::Task<ActionTypes> ProductSchemaDB::_getProductSchema(QString id)
{
    return Lines::action(id);
}
