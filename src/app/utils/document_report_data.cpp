// One stored document with its product lines, as the document screens show it.
#include "utils.h"

#include "app/database/inventory_app_database.h"
#include "app/database/models/inventory_db.h"
#include "app/utils/document_assembly.h"

QCoro::Task<std::optional<ReportInfo>> Utils::getDocumentReportData(QString docId)
{
    auto work = [&](sql::Connection& c) -> std::optional<ReportInfo> {
        const QList<ReportInfo> built =
            DocumentAssembly::assemble(c, InventoryDB::getDocumentReportRows(c, docId), true);
        if (built.isEmpty())
            return std::nullopt;
        return built.first();
    };
    co_return co_await InventoryAppDatabase::instance().run(work);
}
