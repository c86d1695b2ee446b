// One stored document with its product lines, as the document screens show it.
#include "utils.h"

#include "app/database/inventory_app_database.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/utils/inventory_records/doc_details.h"
#include "app/utils/inventory_records/piece_arrays.h"
#include "app/utils/unit_of_measures.h"

#include <QDebug>
#include <stdexcept>

namespace {

ReportProductItem lineOf(sql::Connection& c, const product_info& product, const inventory_info& batch,
                         const inventory_status_info& status, int pieces, bool withBillOfMaterials)
{
    const QList<double> measures = PieceArrays::unitValueFromJson(status.unitValue);
    const double first = measures.isEmpty() ? 0.0 : UnitConverter().convertFromDefaultUnit(product.baseUnit, status.unit, measures.first());
    return {product, pieces, first, status.unit, batch,
            withBillOfMaterials ? InventoryDB::getBillOfMaterials(c, batch.id) : QList<BillOfMaterialDBItem>{}};
}

std::optional<ReportInfo> batchDocument(sql::Connection& c, const QList<ReportResult>& rows, bool withBillOfMaterials)
{
    std::optional<ReportInfo> info;
    for (const ReportResult& row : rows) {
        if (!row.product)
            continue;
        if (!info)
            info = ReportInfo{row.document, row.client, row.status ? row.status->note : QString(), {}};
        if (row.inventory && row.status) {
            const int pieces = int(PieceArrays::stageIndicesFromJson(row.status->statesMap).size());
            info->items.append(lineOf(c, *row.product, *row.inventory, *row.status, pieces, withBillOfMaterials));
        }
    }
    return info;
}

// The piece list under a batch that names the document's own snapshot: the one with piece
// numbers (a back-dated move lists the later rows it rewrote first, with none).
const std::pair<QString, DocDetailsBatchSequence>* movedEntry(const DocDetailsInventoryStatus& statuses)
{
    for (const auto& entry : statuses.statuses) {
        if (!entry.second.batchSeq.isEmpty())
            return &entry;
    }
    return statuses.statuses.isEmpty() ? nullptr : &statuses.statuses.first();
}

std::optional<ReportInfo> movedDocument(sql::Connection& c, const ReportResult& first, bool withBillOfMaterials)
{
    if (!first.document.details)
        return std::nullopt;
    ReportInfo info{first.document, first.client, QString(), {}};
    for (const auto& [batchId, statuses] : DocDetails::fromJson(*first.document.details).batches) {
        const std::optional<InventoryWithProduct> batch = InventoryDB::getInventoryWithProduct(c, batchId);
        const auto* entry = movedEntry(statuses);
        if (!batch || !entry)
            continue;
        const std::optional<inventory_status_info> status = InventoryStatusDB::getInventoryStatusById(c, entry->first);
        if (!status)
            continue;
        info.note = status->note;
        info.items.append(lineOf(c, batch->product, batch->inventory, *status, int(entry->second.batchSeq.size()), withBillOfMaterials));
    }
    return info;
}

} // namespace

std::optional<ReportInfo> Utils::assembleDocument(sql::Connection& c, const QList<ReportResult>& rows, bool withBillOfMaterials)
{
    if (rows.isEmpty())
        return std::nullopt;
    const DocTypes type = enumFromIndex<DocTypes>(rows.first().document.type);
    if (type == DocTypes::inward || type == DocTypes::internal)
        return batchDocument(c, rows, withBillOfMaterials);
    return movedDocument(c, rows.first(), withBillOfMaterials);
}

QList<ReportInfo> Utils::assembleDocuments(sql::Connection& c, const QList<ReportResult>& rows)
{
    QStringList order;
    QHash<QString, QList<ReportResult>> byDocument;
    for (const ReportResult& row : rows) {
        if (!byDocument.contains(row.document.id))
            order << row.document.id;
        byDocument[row.document.id].append(row);
    }
    QList<ReportInfo> documents;
    for (const QString& id : std::as_const(order)) {
        if (std::optional<ReportInfo> document = assembleDocument(c, byDocument.value(id), false))
            documents.append(std::move(*document));
    }
    return documents;
}

QCoro::Task<std::optional<ReportInfo>> Utils::getDocumentReportData(QString docId)
{
    auto work = [&](sql::Connection& c) -> std::optional<ReportInfo> {
        const QList<ReportResult> rows = InventoryDB::getDocumentReportRows(c, docId);
        try {
            return assembleDocument(c, rows, true);
        } catch (const std::invalid_argument& error) {
            qWarning().noquote() << "The details of document" << docId << "cannot be read:" << error.what();
            return std::nullopt;
        }
    };
    co_return co_await InventoryAppDatabase::instance().run(work);
}
