#include "document_manager.h"

#include "app/database/inventory_app_database.h"
#include "app/database/queries/reverse_bom.h"

using Row = inventory_status_info;

QCoro::Task<QList<Row>> DocumentManager::calculateReverseBoM(QString batchId)
{
    // By reference: the parameter lives in this coroutine's frame until the await ends (and
    // GCC 12 destroys a by-value capture of a lambda in a co_await expression twice).
    co_return co_await InventoryAppDatabase::instance().run(
        [&](sql::Connection& c) { return ReverseBoM::calculate(c, batchId); });
}
