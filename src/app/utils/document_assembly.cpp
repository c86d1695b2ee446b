/*
 * Turns flat query rows into documents with product lines. assemble groups the rows by document id
 * and hands each group to Assembler, which takes the lines from the rows themselves or looks them
 * up through the batches named in the details. loadPage runs key selection, row reading and
 * assembly in one database job, then restores the order of the keys.
 */
#include "document_assembly.h"

#include "app/database/inventory_app_database.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/domain/constants.h"
#include "app/domain/inventory_records/doc_details.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/unit_of_measures.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <exception>

namespace {

// Holds the connection by reference, so it must not outlive the job that lent it.
struct Assembler {
    sql::Connection& c;
    bool withBillOfMaterials;

    ReportProductItem lineOf(const product_info& product, const inventory_info& batch,
                             const inventory_status_info& status, int pieces) const
    {
        const QList<double> measures = PieceArrays::unitValueFromJson(status.unitValue);
        // The first piece's measure stands for the whole line, converted from the default unit to
        // the status row's unit. An empty list gives 0.0 without a conversion.
        const double first = measures.isEmpty()
            ? 0.0
            : UnitConverter().convertFromDefaultUnit(product.baseUnit, status.unit, measures.first());
        return {product,
                pieces,
                first,
                status.unit,
                batch,
                withBillOfMaterials ? InventoryDB::getBillOfMaterials(c, batch.id) : QList<BillOfMaterialDBItem>()};
    }

    // Every row of one inward or internal document: one line per batch with its first status row.
    std::optional<ReportInfo> batchDocument(const QList<const ReportResult*>& rows) const
    {
        std::optional<ReportInfo> info;
        for (const ReportResult* row : rows) {
            if (!row->product)
                continue;
            // The first row with a product supplies the header and the note. If no row has one,
            // info stays empty and the document gets no entry.
            if (!info)
                info = ReportInfo{row->document, row->client, row->status ? row->status->note : QString(), {}};
            // A row with a product but no batch or status still yields the header, just without a
            // line.
            if (row->inventory && row->status) {
                const int pieces = int(PieceArrays::stageIndicesFromJson(row->status->statesMap).size());
                info->items.append(lineOf(*row->product, *row->inventory, *row->status, pieces));
            }
        }
        return info;
    }

    // The piece list under a batch that names the document's own snapshot: the one with piece
    // numbers (a back-dated move lists the later rows it rewrote first, with none).
    static const std::pair<QString, DocDetailsBatchSequence>* movedEntry(const DocDetailsInventoryStatus& statuses)
    {
        // If the entries are A with no pieces and B with two, B is returned. If none has pieces
        // the first entry serves, and its line shows 0 pieces.
        for (const auto& entry : statuses.statuses) {
            if (!entry.second.batchSeq.isEmpty())
                return &entry;
        }
        return statuses.statuses.isEmpty() ? nullptr : &statuses.statuses.first();
    }

    // An outward or return document has no batches of its own: its lines are the batches its
    // details name, found one after the other.
    std::optional<ReportInfo> movedDocument(const ReportResult& row) const
    {
        if (!row.document.details)
            return std::nullopt;
        ReportInfo info{row.document, row.client, QString(), {}};
        // The loop keeps the temporary alive because batches is a data member. An accessor
        // returning a reference would leave it dangling before C++23.
        for (const auto& [batchId, statuses] : DocDetails::fromJson(*row.document.details).batches) {
            const auto* entry = movedEntry(statuses);
            if (!entry)
                continue;
            const std::optional<InventoryWithProduct> batch = InventoryDB::getInventoryWithProduct(c, batchId);
            if (!batch)
                continue;
            const std::optional<inventory_status_info> status =
                InventoryStatusDB::getInventoryStatusById(c, entry->first);
            if (!status)
                continue;
            // Each line found overwrites the note, so the document ends up with that of the last
            // one.
            info.note = status->note;
            info.items.append(lineOf(batch->product, batch->inventory, *status, int(entry->second.batchSeq.size())));
        }
        return info;
    }

    std::optional<ReportInfo> document(const QList<const ReportResult*>& rows) const
    {
        // Reading the first row is valid because assemble creates each group with one row in it.
        switch (enumFromIndex<DocTypes>(rows.first()->document.type)) {
        case DocTypes::inward:
        case DocTypes::internal:
            return batchDocument(rows);
        case DocTypes::outward:
        case DocTypes::returnDoc:
            return movedDocument(*rows.first());
        }
        return std::nullopt;
    }
};

bool isKnownKind(int type)
{
    // returnDoc is the upper bound, so a kind with a higher index would be dropped until this
    // changes.
    return type >= 0 && type <= enumIndex(DocTypes::returnDoc);
}

} // namespace

namespace DocumentAssembly {

QList<ReportInfo> assemble(sql::Connection& c, const QList<ReportResult>& rows, bool withBillOfMaterials)
{
    // The rows of each document, in the order its rows come.
    QList<QList<const ReportResult*>> documents;
    // Maps a document id to its position in documents. Rows of A, B, A give two groups, A with two
    // rows and B with one.
    QHash<QString, qsizetype> indexOf;
    for (const ReportResult& row : rows) {
        if (!isKnownKind(row.document.type))
            continue;
        const auto found = indexOf.constFind(row.document.id);
        if (found == indexOf.cend()) {
            indexOf.insert(row.document.id, documents.size());
            // Only the address is stored, so rows must stay unchanged until every document is
            // built.
            documents.append({&row});
        } else {
            documents[*found].append(&row);
        }
    }

    const Assembler assembler{c, withBillOfMaterials};
    QList<ReportInfo> built;
    built.reserve(documents.size());
    for (const QList<const ReportResult*>& document : std::as_const(documents)) {
        // The try sits inside the loop, so a failure costs one document and not the list.
        try {
            if (std::optional<ReportInfo> info = assembler.document(document))
                built.append(std::move(*info));
        } catch (const std::exception& error) {
            qCWarning(lcInventory).noquote()
                << "Document" << document.first()->document.id << "cannot be read and is left out:" << error.what();
        }
    }
    return built;
}

QCoro::Task<ListPage> loadPage(DocumentPage::Request request, std::function<bool()> stillWanted)
{
    // Capturing by reference works because the parameters live in this coroutine's frame, which
    // lasts until the awaited job is done.
    auto work = [&](sql::Connection& c) {
        if (!stillWanted())
            return ListPage{};
        const DocumentPage::Keys keys = DocumentPage::keys(c, request);
        // Records each id's display position. For ids 7 and 3 the places are 0 and 1, so 7 comes
        // first whichever row is read first.
        QHash<QString, qsizetype> place;
        for (qsizetype i = 0; i < keys.ids.size(); ++i)
            place.insert(keys.ids[i], i);
        // Both counts come from the keys and not from the built rows, so they do not shrink when a
        // document is left out.
        ListPage page{assemble(c, InventoryDB::getReportRowsOf(c, keys.ids), false), keys.matching, keys.anyDocument};
        std::sort(page.rows.begin(), page.rows.end(), [&place](const ReportInfo& a, const ReportInfo& b) {
            return place.value(a.doc.id) < place.value(b.doc.id);
        });
        return page;
    };
    co_return co_await InventoryAppDatabase::instance().run(work);
}

} // namespace DocumentAssembly
