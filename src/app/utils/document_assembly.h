#pragma once

#include "app/database/queries/joined_rows.h"
#include "app/utils/inventory_records/report_info.h"
#include "platform/sql/connection.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <optional>

// Stock documents with their product lines, built from the rows of the document query
// (InventoryDB::getReportData: one row per batch of a document, or one for a document without).
//
// Inward and internal documents list their batches with every piece; outward and return
// documents list the batches their `details` name, with the pieces they moved. A document with
// nothing to show (no batch with a product; no `details`) gets no entry. A document whose rows
// cannot be read (bad piece arrays or details, a unit outside its category) is left out and
// logged; the others are still built.
namespace DocumentAssembly {

// One entry per document, in the order the documents first appear in `rows`. With
// `withBillOfMaterials` each line also carries what its production consumed.
QList<ReportInfo> assemble(sql::Connection& c, const QList<ReportResult>& rows, bool withBillOfMaterials);

// The documents dated from `start` to `end` (inclusive) of kind `docType` (-1: every kind),
// optionally of one client, read and built in one job on the database worker, without the
// bills of material.
QCoro::Task<QList<ReportInfo>> loadDocuments(QDateTime start, QDateTime end, int docType = -1,
                                             std::optional<QString> clientId = std::nullopt);

} // namespace DocumentAssembly
