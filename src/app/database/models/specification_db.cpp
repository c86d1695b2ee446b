/*
 * Serves specification lines by handing filters and ids to the shared table access. Product-wide
 * deletion has two entries that end in the same marking: the task one sends it through the
 * database's run, the static one works directly on the connection it is given.
 */
#include "specification_db.h"

#include "app/database/models/table_access.h"

namespace {
using Lines = TableAccess<specification_info>;
// Holds one placeholder, and the live condition joined to it below takes none, so the product id
// is the sole bind.
const QString ofProduct = QStringLiteral("\"product_id\" = ?");
} // namespace

SpecificationDB& SpecificationDB::instance()
{
    static SpecificationDB db;
    return db;
}

QCoro::Task<QList<specification_info>> SpecificationDB::getProductSpecifications(QString productId)
{
    return Lines::rows(ofProduct + QLatin1String(" AND ") + SyncState::live, {productId});
}

QCoro::Task<QList<specification_info>> SpecificationDB::watchSpecifications(std::optional<QString> productId)
{
    if (!productId)
        co_return QList<specification_info>{};
    co_return co_await getProductSpecifications(*productId);
}

QCoro::Task<std::optional<specification_info>> SpecificationDB::getSpecificationById(QString id)
{
    return Lines::liveById(id);
}

QCoro::Task<ActionTypes> SpecificationDB::_getSpecificationAction(QString id)
{
    return Lines::action(id);
}

QCoro::Task<int> SpecificationDB::markSpecificationDeleted(QString id)
{
    co_return (co_await Lines::markDeleted(id)).count;
}

QCoro::Task<void> SpecificationDB::markSpecificationDeletedByProductId(QString productId)
{
    // This is no coroutine, so its parameter ends on return; the lambda keeps its own copy of the
    // id.
    return InventoryAppDatabase::instance().run(
        [productId](sql::Connection& c) { markSpecificationDeletedByProductId(c, productId); });
}

void SpecificationDB::markSpecificationDeletedByProductId(sql::Connection& c, const QString& productId)
{
    SyncState::markDeletedWhere<specification_info>(c, ofProduct, {productId});
}

QCoro::Task<void> SpecificationDB::upsertSpecification(specification_info line)
{
    co_await Lines::upsert(line);
}
