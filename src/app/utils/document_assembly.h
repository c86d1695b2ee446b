#pragma once

#include "app/database/queries/document_page.h"
#include "app/database/queries/joined_rows.h"
#include "app/utils/inventory_records/report_info.h"
#include "platform/sql/connection.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <functional>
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

// One page of the document list: its documents built, in display order, with the number of
// documents the term keeps and whether the kind has any at all. A document of the page that
// cannot be read is left out of it (logged) while it still counts.
struct ListPage {
    QList<ReportInfo> rows;
    int matching = 0;
    bool anyDocument = false;
};

// The page chosen and built in one job on the database worker, without the bills of material;
// only the page's documents are read and built. When its turn on the worker comes and
// `stillWanted()` (asked there) is false, nothing is read and the page is empty: a read that a
// later one replaced, such as each letter of a typed search, costs nothing.
QCoro::Task<ListPage> loadPage(DocumentPage::Request request, std::function<bool()> stillWanted);

} // namespace DocumentAssembly
