// The lookups of InventoryDB that read batches together with their documents, products,
// clients and status rows.
#include "app/database/models/inventory_db.h"

#include "app/database/inventory_app_database.h"
#include "app/database/models/product_db.h"
#include "app/database/models/status_row_order.h"
#include "app/database/schema/client_info.h"
#include "app/database/schema/product_info.h"

namespace {

// The select list of a join: every column of each record's table, read back by `part`.
template <sql::Record... Rs>
QString columnsOf()
{
    // Each table's columns carry the table's name, so same-named columns such as id and action of
    // joined tables stay apart in one result row. The reader finds them by that name, so the order
    // of the types here need not match the order in which the parts are read.
    return QStringList{sql::tableInfo<Rs>().prefixedColumns()...}.join(QLatin1String(", "));
}

// Passed to the StatusRowOrder helpers so that their sort columns name the joined status table;
// the joins below bring in other tables with columns of the same name.
const QString statusTable = QStringLiteral("inventory_status_info");

// Meant for tables the query is sure to have a row of: the FROM table or an inner join. For the
// far side of a left join use optionalPart, which tells a missing row from a present one.
template <sql::Record R>
R part(const sql::SqlRow& row)
{
    return sql::fromRow<R>(row, sql::tableInfo<R>().name);
}

// The side of a left join, none when the join found no row.
template <sql::Record R>
std::optional<R> optionalPart(const sql::SqlRow& row)
{
    // A left join that matches nothing returns null in every column of that side, id included, so
    // a null id stands for "no row". The test needs the table's id in the select list, which
    // columnsOf puts there.
    if (row.value(QString(sql::tableInfo<R>().name + QLatin1String(".id"))).isNull())
        return std::nullopt;
    return part<R>(row);
}

// Runs `sql` and builds one result per row, or only from the first row.
template <class T, class Build>
QCoro::Task<QList<T>> allOf(QString sql, QVariantList binds, Build build)
{
    // This function is no coroutine: it returns the task and its parameters end there. The lambda
    // therefore holds its own copies of the text, the values and the builder.
    return InventoryAppDatabase::instance().run([sql, binds, build](sql::Connection& c) {
        QList<T> results;
        for (const sql::SqlRow& row : c.query(sql, binds))
            results.append(build(row));
        return results;
    });
}

// The whole result is fetched before the first row is taken, so the callers end their SQL with
// LIMIT 1. An empty result gives nullopt, and `build` is not called.
template <class T, class Build>
QCoro::Task<std::optional<T>> firstOf(QString sql, QVariantList binds, Build build)
{
    // The return type is spelled out because the two returns differ in type, nullopt and a built
    // T, and the compiler could not deduce one from them.
    return InventoryAppDatabase::instance().run([sql, binds, build](sql::Connection& c) -> std::optional<T> {
        const QList<sql::SqlRow> rows = c.query(sql, binds);
        if (rows.isEmpty())
            return std::nullopt;
        return build(rows.first());
    });
}

// A filter built from the arguments given: each condition with its bound value.
struct Filter {
    // Each condition starts with " AND ", so this text has to follow a condition already in the
    // WHERE clause. Left empty, it changes nothing.
    QString sql;
    // Values are bound by position: they stand in the same order as the question marks in `sql`,
    // after any the caller put in first.
    QVariantList binds;

    // `condition` holds exactly one question mark, matching the one value appended. The value
    // itself never enters the SQL text. Returning the filter lets calls be chained.
    Filter& add(const char* condition, const QVariant& value)
    {
        sql += QLatin1String(" AND ") + QLatin1String(condition);
        binds << value;
        return *this;
    }
    // Only an absent value skips the condition. An empty string is a value, and is compared like
    // any other.
    Filter& addIf(const char* condition, const std::optional<QString>& value)
    {
        return value ? add(condition, *value) : *this;
    }
};

// Inner joins: a batch whose document or product row is missing drops out of the results. The text
// stops before WHERE, so a caller can still append a further join, as the history query does.
const QString batchJoins =
    QStringLiteral(" FROM inventory_info"
                   " INNER JOIN inventory_doc_info ON inventory_doc_info.id = inventory_info.inventory_doc_id"
                   " INNER JOIN product_info ON product_info.id = inventory_info.product_id");

// Live batches with their document and product, narrowed by `filter` and ordered as asked.
QList<InventoryListItem> listItems(sql::Connection& c, const Filter& filter, const char* order)
{
    // The action test comes first and gives the filter's leading " AND " something to attach to.
    // `order` goes into the SQL as it stands, so it must be fixed text from the code and never
    // user input.
    const QString sql = QLatin1String("SELECT ") + columnsOf<inventory_info, product_info, inventory_doc_info>()
        + batchJoins + QLatin1String(" WHERE inventory_info.action < 3") + filter.sql + QLatin1String(" ORDER BY ")
        + QLatin1String(order);
    QList<InventoryListItem> items;
    for (const sql::SqlRow& row : c.query(sql, filter.binds))
        items.append({part<inventory_info>(row), part<product_info>(row), part<inventory_doc_info>(row)});
    return items;
}

// Documents not marked deleted that `where` keeps, one row per batch with its first status row.
QList<ReportResult> reportRows(sql::Connection& c, const QString& where, const QVariantList& binds)
{
    // Each batch's first status row is the oldest in its history at the document's date (a move
    // made at the same instant is no line of the document). The rows come as stored, so a
    // document's lines keep their order.
    const QString sql = QLatin1String("SELECT ")
        + columnsOf<inventory_doc_info, inventory_info, inventory_status_info, client_info, product_info>()
        + QLatin1String(" FROM inventory_doc_info"
                        " LEFT OUTER JOIN inventory_info ON inventory_info.inventory_doc_id = inventory_doc_info.id"
                        " LEFT OUTER JOIN inventory_status_info ON inventory_status_info.id = (SELECT earliest.id FROM"
                        " inventory_status_info AS earliest WHERE earliest.inventory_id = inventory_info.id"
                        " AND earliest.date = inventory_doc_info.inventory_date ORDER BY ")
        + StatusRowOrder::oldestFirst(QStringLiteral("earliest"))
        + QLatin1String(" LIMIT 1)"
                        " LEFT OUTER JOIN client_info ON client_info.id = inventory_doc_info.client_id"
                        " LEFT OUTER JOIN product_info ON product_info.id = inventory_info.product_id"
                        " WHERE inventory_doc_info.action <> 3 AND ")
        + where
        + QLatin1String(" ORDER BY inventory_doc_info.rowid, inventory_info.rowid, inventory_status_info.rowid");
    QList<ReportResult> results;
    for (const sql::SqlRow& row : c.query(sql, binds)) {
        // The document is the table the left joins start from, so it is read directly, while the
        // other four may be absent. A document without batches still gives one row, with batch,
        // status row and product empty.
        results.append({part<inventory_doc_info>(row), optionalPart<inventory_info>(row),
                        optionalPart<inventory_status_info>(row), optionalPart<client_info>(row),
                        optionalPart<product_info>(row)});
    }
    return results;
}

} // namespace

// The overload taking a connection does the work and can run inside a caller's own database step;
// the one returning a task wraps it in a step of its own. The other pairs of the same name below
// are split the same way.
QList<ReportResult> InventoryDB::getReportData(sql::Connection& c, const QDateTime& start, const QDateTime& end,
                                               int docType, const std::optional<QString>& clientId,
                                               const std::optional<QString>& docId)
{
    // The two dates are bound first because their BETWEEN leads the WHERE text below; both ends of
    // the range are included. The conditions added next append their values behind them.
    Filter filter{QString(), {sql::storedSeconds(start), sql::storedSeconds(end)}};
    // A `docType` of -1 stands for documents of every type.
    if (docType != -1)
        filter.add("inventory_doc_info.type = ?", docType);
    // The client is tested on the joined client row, not on the document's client_id, so asking
    // for a client leaves out documents whose client row is missing.
    filter.addIf("client_info.id = ?", clientId).addIf("inventory_doc_info.id = ?", docId);
    // With docType 2, no client and document "d1", the text becomes "... BETWEEN ? AND ? AND
    // inventory_doc_info.type = ? AND inventory_doc_info.id = ?", bound to start, end, 2 and "d1".
    return reportRows(c, QStringLiteral("inventory_doc_info.inventory_date BETWEEN ? AND ?") + filter.sql,
                      filter.binds);
}

// The rows come in stored document order, not in the order of `docIds`, and an id listed twice
// does not double its rows.
QList<ReportResult> InventoryDB::getReportRowsOf(sql::Connection& c, const QStringList& docIds)
{
    // No ids means no rows, so the query is not run at all.
    if (docIds.isEmpty())
        return {};
    QVariantList binds;
    for (const QString& id : docIds)
        binds << id;
    // One question mark per id: three ids give "?,?,?". Each id takes a bound parameter, so the
    // engine's limit on parameters bounds the length of the list.
    const QString marks = QStringList(docIds.size(), QStringLiteral("?")).join(QLatin1Char(','));
    return reportRows(c, QLatin1String("inventory_doc_info.id IN (") + marks + QLatin1Char(')'), binds);
}

QCoro::Task<QList<ReportResult>> InventoryDB::getReportData(QDateTime start, QDateTime end, int docType,
                                                            std::optional<QString> clientId,
                                                            std::optional<QString> docId)
{
    return InventoryAppDatabase::instance().run([start, end, docType, clientId, docId](sql::Connection& c) {
        return getReportData(c, start, end, docType, clientId, docId);
    });
}

QList<ReportResult> InventoryDB::getDocumentReportRows(sql::Connection& c, const QString& docId)
{
    // A window wide enough for every date a document can have.
    const QDateTime first(QDate(1997, 1, 1), QTime(0, 0));
    // The range is a real condition of the query: a document dated outside these two days would
    // not be found, even by its id.
    const QDateTime last(QDate(2300, 1, 1), QTime(0, 0));
    // With -1 and no client, the id is the only narrowing besides the dates. The list is empty
    // when the document does not exist or is marked deleted.
    return getReportData(c, first, last, -1, std::nullopt, docId);
}

QCoro::Task<QList<InventoryListItem>> InventoryDB::getInventoryList(std::optional<QString> inventoryDocId,
                                                                    std::optional<QString> inventoryId)
{
    Filter filter;
    // The two conditions add up: given both, a batch must meet both; given neither, every live
    // batch that has its document and product is listed.
    filter.addIf("inventory_info.inventory_doc_id = ?", inventoryDocId).addIf("inventory_info.id = ?", inventoryId);
    return InventoryAppDatabase::instance().run(
        [filter](sql::Connection& c) { return listItems(c, filter, "inventory_doc_info.inventory_date DESC"); });
}

QList<InventoryListItem> InventoryDB::getBatchesForPurchaseProduct(sql::Connection& c, const QString& productId)
{
    Filter filter;
    // Only batches that came in on an inward document count; batches of the product made by other
    // document types are left out.
    filter.add("inventory_info.product_id = ?", productId)
        .add("inventory_doc_info.type = ?", enumIndex(DocTypes::inward));
    // Oldest document first. Batches of documents with the same date follow in stored order, so
    // the sequence does not change from one call to the next.
    return listItems(c, filter, "inventory_doc_info.inventory_date ASC, inventory_info.rowid ASC");
}

QCoro::Task<QList<InventoryListItem>> InventoryDB::getBatchesForPurchaseProduct(QString productId)
{
    return InventoryAppDatabase::instance().run(
        [productId](sql::Connection& c) { return getBatchesForPurchaseProduct(c, productId); });
}

QCoro::Task<QList<InventoryHistoryItem>> InventoryDB::getInventoryHistory(QString productId)
{
    // One item per status row, with the batch, product and document repeated in each. The rows of
    // all the product's live batches are sorted together, not batch by batch, and a batch without
    // status rows gives no item.
    const QString sql = QLatin1String("SELECT ")
        + columnsOf<inventory_info, product_info, inventory_status_info, inventory_doc_info>() + batchJoins
        + QLatin1String(" INNER JOIN inventory_status_info ON inventory_status_info.inventory_id = inventory_info.id"
                        " WHERE inventory_info.action < 3 AND inventory_info.product_id = ?"
                        " ORDER BY ")
        + StatusRowOrder::newestFirst(statusTable);
    return allOf<InventoryHistoryItem>(sql, {productId}, [](const sql::SqlRow& row) {
        return InventoryHistoryItem{part<inventory_info>(row), part<product_info>(row),
                                    part<inventory_status_info>(row), part<inventory_doc_info>(row)};
    });
}

QCoro::Task<std::optional<InventoryWithProductAndStatus>> InventoryDB::getLatestInventoryByBatchNo(QString batchNo)
{
    // If several live batches share the number, the newest status row among all of them decides
    // which batch is returned. A batch without a status row is not found, because that join is an
    // inner one.
    const QString sql = QLatin1String("SELECT ") + columnsOf<inventory_info, product_info, inventory_status_info>()
        + QLatin1String(" FROM inventory_info"
                        " INNER JOIN product_info ON product_info.id = inventory_info.product_id"
                        " INNER JOIN inventory_status_info ON inventory_status_info.inventory_id = inventory_info.id"
                        " WHERE inventory_info.action < 3 AND inventory_info.batch_no = ?"
                        " ORDER BY ")
        + StatusRowOrder::newestFirst(statusTable) + QLatin1String(" LIMIT 1");
    return firstOf<InventoryWithProductAndStatus>(sql, {batchNo}, [](const sql::SqlRow& row) {
        return InventoryWithProductAndStatus{part<inventory_info>(row), part<product_info>(row),
                                             part<inventory_status_info>(row)};
    });
}

QCoro::Task<std::optional<InventoryWithStatus>>
InventoryDB::getLatestInventoriesWithStatus(std::optional<QString> batchNo, std::optional<QString> inventoryId)
{
    Filter filter;
    // With neither argument the result is the newest live status row of the whole store. Given
    // both, the row must belong to that batch id and that batch number.
    filter.addIf("inventory_status_info.inventory_id = ?", inventoryId).addIf("inventory_info.batch_no = ?", batchNo);
    // Only the status row's columns are read. The batch is joined for its own action test and for
    // the batch number condition.
    const QString sql = QLatin1String("SELECT ") + columnsOf<inventory_status_info>()
        + QLatin1String(" FROM inventory_info"
                        " INNER JOIN inventory_status_info ON inventory_status_info.inventory_id = inventory_info.id"
                        " WHERE inventory_info.action < 3 AND inventory_status_info.action < 3")
        + filter.sql + QLatin1String(" ORDER BY ") + StatusRowOrder::newestFirst(statusTable)
        + QLatin1String(" LIMIT 1");
    return firstOf<InventoryWithStatus>(sql, filter.binds, [](const sql::SqlRow& row) {
        return InventoryWithStatus{part<inventory_status_info>(row)};
    });
}

std::optional<InventoryWithProduct> InventoryDB::getInventoryWithProduct(sql::Connection& c, const QString& batchId)
{
    // The batch is read by its id whatever its action, unlike the list queries above, which keep
    // only action below 3. The result is also empty when the batch exists but its product row does
    // not.
    const QString sql = QLatin1String("SELECT ") + columnsOf<inventory_info, product_info>()
        + QLatin1String(" FROM inventory_info INNER JOIN product_info ON product_info.id = inventory_info.product_id"
                        " WHERE inventory_info.id = ?");
    const QList<sql::SqlRow> rows = c.query(sql, {batchId});
    if (rows.isEmpty())
        return std::nullopt;
    return InventoryWithProduct{part<inventory_info>(rows.first()), part<product_info>(rows.first())};
}

QCoro::Task<std::optional<InventoryWithProduct>> InventoryDB::getInventoryWithProduct(QString batchId)
{
    return InventoryAppDatabase::instance().run(
        [batchId](sql::Connection& c) { return getInventoryWithProduct(c, batchId); });
}

QCoro::Task<std::optional<InventoryWithListStatus>> InventoryDB::getBatchStatusHistory(QString batchNo)
{
    // Capturing by reference works here because this function is a coroutine: its frame, holding
    // `batchNo` and `batch`, stays alive while it waits on the task.
    const std::optional<inventory_info> batch = co_await InventoryAppDatabase::instance().run([&](sql::Connection& c) {
        return c.selectSingleOrNull<inventory_info>(QStringLiteral("\"batch_no\" = ?"), {batchNo});
    });
    if (!batch)
        co_return std::nullopt;
    // The product id comes from the batch just read, so the steps have to run in this order. A
    // missing batch or product ends the lookup with nullopt.
    const std::optional<product_info> product = co_await ProductDB::instance().getProductsById(batch->productId);
    if (!product)
        co_return std::nullopt;
    // The timeline walks the rows as a history, so they come by date (then as stored).
    const QList<inventory_status_info> statusList =
        co_await InventoryAppDatabase::instance().run([&](sql::Connection& c) {
            // A batch without status rows still gives a result, with an empty list.
            return c.select<inventory_status_info>(
                QStringLiteral("\"inventory_id\" = ? ORDER BY ") + StatusRowOrder::oldestFirst(), {batch->id});
        });
    co_return InventoryWithListStatus(*batch, *product, statusList);
}

QCoro::Task<std::optional<inventory_info>> InventoryDB::getLastInventoryByProductId(QString productId)
{
    // "Last" goes by the date of the batch's document; the batch's own status rows play no part. A
    // batch whose document row is missing is passed over by the inner join.
    const QString sql = QLatin1String("SELECT ") + columnsOf<inventory_info>()
        + QLatin1String(" FROM inventory_info"
                        " INNER JOIN inventory_doc_info ON inventory_doc_info.id = inventory_info.inventory_doc_id"
                        " WHERE inventory_info.action < 3 AND inventory_info.product_id = ?"
                        " ORDER BY inventory_doc_info.inventory_date DESC LIMIT 1");
    return firstOf<inventory_info>(sql, {productId}, [](const sql::SqlRow& row) { return part<inventory_info>(row); });
}

bool InventoryDB::isBatchNoExist(sql::Connection& c, const QString& batchNo)
{
    // There is no action test, so the number of a batch marked deleted still counts as existing
    // while its row is in the table.
    return c.queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM inventory_info WHERE batch_no = ?)"), {batchNo})
        .toBool();
}

QCoro::Task<bool> InventoryDB::isBatchNoExist(QString batchNo)
{
    return InventoryAppDatabase::instance().run([batchNo](sql::Connection& c) { return isBatchNoExist(c, batchNo); });
}
