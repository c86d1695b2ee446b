/*
 * Synchronous reads on a connection the caller supplies, joining batches with their documents,
 * products, clients and status rows. Nothing is written or announced, and calls made on one
 * connection inside one transaction see the same state. Simple lookups go by id in any sync state,
 * while the larger queries set their own filters. The stock and material figures are computed here
 * from the piece arrays stored as JSON in the status rows.
 */
#include "inventory_reads.h"

#include "app/database/models/inventory_status_db.h"
#include "app/database/sync_state.h"
#include "app/utils/inventory_records/piece_arrays.h"

namespace {

// No state condition, so the lookups below also find rows marked deleted.
const QString byId = QStringLiteral("\"id\" = ?");

// A left-joined record, none when the join found no row (its id is NULL).
template <sql::Record R>
std::optional<R> joined(const sql::SqlRow& row)
{
    // Columns are addressed as table name, dot, column. The id decides because a left join without
    // a match fills all columns of that table with NULL, and decoding those would give a hollow
    // record instead of none.
    const QString table = sql::tableInfo<R>().name;
    if (row.value(QString(table + QStringLiteral(".id"))).isNull())
        return std::nullopt;
    return sql::fromRow<R>(row, table);
}

} // namespace

namespace InventoryReads {

// Gives one entry per batch and status row dated exactly at the document's date. A batch with two
// such rows appears twice, one without any appears once with no status, and a document without
// batches still gives one entry. Only the document's own state is filtered; batches and status
// rows come in any state.
QList<ReportRow> reportRows(sql::Connection& c, const QString& docId)
{
    const QString sql =
        QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM \"inventory_doc_info\""
                       " LEFT JOIN \"inventory_info\" ON \"inventory_info\".\"inventory_doc_id\" = \"inventory_doc_info\".\"id\""
                       " LEFT JOIN \"inventory_status_info\" ON \"inventory_status_info\".\"inventory_id\" = \"inventory_info\".\"id\""
                       "  AND \"inventory_status_info\".\"date\" = \"inventory_doc_info\".\"inventory_date\""
                       " LEFT JOIN \"client_info\" ON \"client_info\".\"id\" = \"inventory_doc_info\".\"client_id\""
                       " LEFT JOIN \"product_info\" ON \"product_info\".\"id\" = \"inventory_info\".\"product_id\""
                       " WHERE \"inventory_doc_info\".\"action\" <> 3 AND \"inventory_doc_info\".\"id\" = ?"
                       " ORDER BY \"inventory_info\".rowid, \"inventory_status_info\".rowid")
            .arg(sql::tableInfo<inventory_doc_info>().prefixedColumns(), sql::tableInfo<inventory_info>().prefixedColumns(),
                 sql::tableInfo<inventory_status_info>().prefixedColumns(), sql::tableInfo<client_info>().prefixedColumns(),
                 sql::tableInfo<product_info>().prefixedColumns());
    QList<ReportRow> rows;
    for (const sql::SqlRow& row : c.query(sql, {docId})) {
        // The document is decoded directly because it is the driving table and always present; the
        // other four come from left joins and may be absent.
        rows.append({sql::fromRow<inventory_doc_info>(row, sql::tableInfo<inventory_doc_info>().name), joined<inventory_info>(row),
                     joined<inventory_status_info>(row), joined<client_info>(row), joined<product_info>(row)});
    }
    return rows;
}

std::optional<product_info> productById(sql::Connection& c, const QString& id)
{
    return c.selectSingleOrNull<product_info>(byId, {id});
}

std::optional<client_info> clientById(sql::Connection& c, const QString& id)
{
    return c.selectSingleOrNull<client_info>(byId, {id});
}

std::optional<inventory_info> inventoryById(sql::Connection& c, const QString& id)
{
    return c.selectSingleOrNull<inventory_info>(byId, {id});
}

std::optional<inventory_status_info> statusById(sql::Connection& c, const QString& id)
{
    return c.selectSingleOrNull<inventory_status_info>(byId, {id});
}

bool batchNoExists(sql::Connection& c, const QString& batchNo)
{
    // EXISTS yields one row holding 0 or 1 whether or not a batch matches, so there is always a
    // value to convert.
    return c.queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"inventory_info\" WHERE \"batch_no\" = ?)"), {batchNo}).toBool();
}

// Pairs each batch with the date of its document. The inner join leaves out batches whose document
// row is gone, and batches of documents with equal dates keep the order of their row numbers.
QList<std::pair<inventory_info, QDateTime>> inwardBatchesOf(sql::Connection& c, const QString& productId)
{
    const QString sql = QStringLiteral("SELECT %1, \"inventory_doc_info\".\"inventory_date\" AS document_date FROM \"inventory_info\""
                                       " JOIN \"inventory_doc_info\" ON \"inventory_doc_info\".\"id\" = \"inventory_info\".\"inventory_doc_id\""
                                       " WHERE \"inventory_info\".\"product_id\" = ? AND \"inventory_info\".\"action\" < 3"
                                       " AND \"inventory_doc_info\".\"type\" = 0"
                                       " ORDER BY \"inventory_doc_info\".\"inventory_date\", \"inventory_info\".rowid")
                            .arg(sql::tableInfo<inventory_info>().prefixedColumns());
    QList<std::pair<inventory_info, QDateTime>> batches;
    for (const sql::SqlRow& row : c.query(sql, {productId})) {
        // The date is selected under an alias without a table prefix, so it is read by that name
        // and decoded apart from the batch's columns.
        batches.append({sql::fromRow<inventory_info>(row, sql::tableInfo<inventory_info>().name),
                        sql::ValueTraits<QDateTime>::fromSql(row.value(u"document_date"))});
    }
    return batches;
}

// Adds up the measures of the pieces that are at the purchase stock stage, using only the first
// status row returned; the result therefore depends on the order that call gives. A batch without
// status rows has a stock of 0.
double purchaseStockOf(sql::Connection& c, const QString& batchId)
{
    const QList<inventory_status_info> rows = InventoryStatusDB::getInventoryStatusByInventoryId(c, batchId);
    if (rows.isEmpty())
        return 0.0;
    const QList<Stages> stages = PieceArrays::statesMapFromJson(rows.first().statesMap);
    const QList<double> measures = PieceArrays::unitValueFromJson(rows.first().unitValue);
    double stock = 0.0;
    // Stage and measure belong together by position, and the shorter array ends the loop. With
    // purchaseStock at places 0 and 2 and measures 2.5, 4 and 1, the result is 3.5.
    for (qsizetype i = 0; i < stages.size() && i < measures.size(); ++i) {
        if (stages[i] == Stages::purchaseStock)
            stock += measures[i];
    }
    return stock;
}

// Starts from the production batch's status rows and follows `parent_status_id` to the rows they
// caused in other histories. Only products of type 0 are listed, and a row that is its own parent
// is excluded.
QList<BillOfMaterialDBItem> billOfMaterials(sql::Connection& c, const QString& batchId)
{
    // Each consumption row against the row before it in its batch's history; the amount is
    // what the pieces lost between the two.
    QList<BillOfMaterialDBItem> items;
    const QList<sql::SqlRow> rows = c.query(
        QStringLiteral("SELECT DISTINCT child.\"id\" AS id, child.\"inventory_id\" AS inventory_id, i.\"batch_no\" AS batch_no,"
                       " p.\"name\" AS name, p.\"base_unit\" AS base_unit, child.\"unit\" AS unit"
                       " FROM \"inventory_status_info\" production"
                       " JOIN \"inventory_status_info\" child ON child.\"parent_status_id\" = production.\"id\" AND child.\"id\" <> child.\"parent_status_id\""
                       " JOIN \"inventory_info\" i ON i.\"id\" = child.\"inventory_id\""
                       " JOIN \"product_info\" p ON p.\"id\" = i.\"product_id\""
                       " WHERE production.\"inventory_id\" = ? AND production.\"action\" < 3 AND p.\"type\" = 0"
                       " ORDER BY child.rowid"),
        {batchId});
    for (const sql::SqlRow& row : rows) {
        const QString id = row.value(u"id").toString();
        const auto consumption = statusById(c, id);
        // The predecessor is looked up in the material batch's history, not the production's, so
        // the difference is what this one step took.
        const auto previous = InventoryStatusDB::getPrevInventoryStatusInHistory(c, id, row.value(u"inventory_id").toString());
        // Without a predecessor there is nothing to subtract from, so the row is left out rather
        // than listed with a made-up amount.
        if (!consumption || !previous)
            continue;
        double current = 0.0;
        double before = 0.0;
        // Both totals run over all pieces whatever their stage. Pieces of 5 and 7 now against 10
        // and 10 before give 12 and 20, hence an amount of 8.
        for (double measure : PieceArrays::unitValueFromJson(consumption->unitValue))
            current += measure;
        for (double measure : PieceArrays::unitValueFromJson(previous->unitValue))
            before += measure;
        // The difference is rounded to drop the residue of floating-point sums, then made
        // positive, so a step that raised the total is listed with a positive amount too.
        items.append({row.value(u"batch_no").toString(), row.value(u"name").toString(), current, before,
                      std::abs(PieceArrays::roundMeasure(before - current)), row.value(u"base_unit").toInt(), row.value(u"unit").toInt()});
    }
    return items;
}

} // namespace InventoryReads
