#include "unsynced_limit.h"

#include "app/database/inventory_app_database.h"
#include "app/database/schema/tables.h"

namespace {

// Counts at most one waiting row past the limit. Waiting rows are those in any state above
// none, as the push picks them. The texts live as long as the process, like the connection's
// cache of statements that holds them.
const QString& countSql(UnsyncedRows kind)
{
    const auto count = [](const sql::TableInfo& table) {
        return QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE \"action\" > 0 LIMIT ?)")
            .arg(sql::quoted(table.name));
    };
    static const QString batches = count(sql::tableInfo<inventory_info>());
    static const QString statuses = count(sql::tableInfo<inventory_status_info>());
    static const QString products = count(sql::tableInfo<product_info>());
    switch (kind) {
    case UnsyncedRows::batches:
        return batches;
    case UnsyncedRows::statuses:
        return statuses;
    case UnsyncedRows::products:
        break;
    }
    return products;
}

} // namespace

namespace UnsyncedLimit {

QCoro::Task<bool> mayWrite(UnsyncedRows kind)
{
    const int waiting = co_await InventoryAppDatabase::instance().run(
        [kind](sql::Connection& c) { return c.queryValue(countSql(kind), {maxWaiting + 1}).toInt(); });
    co_return waiting <= maxWaiting;
}

} // namespace UnsyncedLimit
