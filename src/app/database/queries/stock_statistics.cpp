// The stock statistics of InventoryDB: stock per stage from the newest status row of each
// batch, read in SQL and summed by StockFold.
#include "app/database/models/inventory_db.h"

#include "app/database/inventory_app_database.h"
#include "app/database/models/status_row_order.h"
#include "app/database/queries/stock_fold.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/log_categories.h"

#include <QDebug>

#include <charconv>
#include <exception>

namespace {

// `json` when it is a JSON array, else an empty one; CASE keeps json_type from malformed text.
QString arrayOrEmpty(const QString& json)
{
    return QStringLiteral("(CASE WHEN NOT json_valid(%1) THEN '[]' WHEN json_type(%1) = 'array' THEN %1 ELSE '[]' END)")
        .arg(json);
}

// One statement for every stock figure: for each cut-off of the JSON array bound first (null:
// no limit) and each live batch of a product the filter admits, the batch's newest status row at
// that cut-off with its product's columns, as StockFold::add reads them. The newest row is
// looked up per batch through the (inventory_id, date) index, newest first, so only the rows at
// the batch's newest date are read from the table; of two rows of a batch with one date the
// later in the batch's history counts, as for every other read of status rows. `dated`: every
// cut-off is a date, so the lookup seeks to it. Over many cut-offs the batches are found once and
// kept; for one, they are read in passing, which spares keeping them.
QString stockSql(const QString& filter, bool dated, bool manyCutoffs)
{
    const QString cutoffs =
        QStringLiteral("WITH cutoffs AS (SELECT CAST(key AS INTEGER) AS day_key, value AS cutoff FROM json_each(?))");
    const QString batches = QStringLiteral("inventory_info AS ii CROSS JOIN product_info AS pi");
    const QString live = QStringLiteral("pi.id = ii.product_id AND ii.action < 3 ") + filter;
    const QString newestRow =
        QStringLiteral("SELECT c.day_key, %1product_id, %2base_unit, %2pkg_multiplier, s.states_map, s.unit_value,"
                       " s.unit, s.used, s.rowid"
                       " FROM cutoffs AS c CROSS JOIN %3 CROSS JOIN inventory_status_info AS s"
                       " WHERE %4s.rowid = (SELECT r.rowid FROM inventory_status_info AS r"
                       " WHERE r.inventory_id = %1id AND %5 ORDER BY %6 LIMIT 1)");
    const QString cutoff =
        dated ? QStringLiteral("r.date <= c.cutoff") : QStringLiteral("(c.cutoff IS NULL OR r.date <= c.cutoff)");
    const QString order = StatusRowOrder::newestFirst(QStringLiteral("r"));
    if (!manyCutoffs)
        return cutoffs + QLatin1Char(' ')
            + newestRow.arg(QStringLiteral("ii."), QStringLiteral("pi."), batches, live + QStringLiteral(" AND "),
                            cutoff, order);
    return cutoffs
        + QStringLiteral(", batch AS MATERIALIZED (SELECT ii.id, ii.product_id, pi.base_unit, pi.pkg_multiplier"
                         " FROM %1 WHERE %2) ")
              .arg(batches, live)
        + newestRow.arg(QStringLiteral("b."), QStringLiteral("b."), QStringLiteral("batch AS b"), QString(), cutoff,
                        order);
}

// The cut-offs as the statement's first parameter; an empty one stands for no limit.
QString cutoffArray(const QList<std::optional<QDateTime>>& cutoffs)
{
    // Written into one string: a year of days is no list of strings to join.
    QString json;
    json.reserve(cutoffs.size() * 12 + 2);
    json += QLatin1Char('[');
    for (const std::optional<QDateTime>& cutoff : cutoffs) {
        if (json.size() > 1)
            json += QLatin1Char(',');
        if (!cutoff) {
            json += QLatin1StringView("null");
            continue;
        }
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, sql::storedSeconds(*cutoff));
        json += QLatin1StringView(digits, written.ptr);
    }
    return json + QLatin1Char(']');
}

// Runs the statement and sums its rows; none when the engine failed (printed). Decoding a
// figure may fail, and that reaches the caller.
std::optional<QList<StockRow>> stockRows(sql::Connection& c, const QString& filter, const QVariantList& binds,
                                         const QList<std::optional<QDateTime>>& cutoffs)
{
    StockFold fold(c, cutoffs.size() > 1);
    try {
        c.readEach(stockSql(filter, !cutoffs.contains(std::nullopt), cutoffs.size() > 1),
                   QVariantList{cutoffArray(cutoffs)} + binds, [&](const sql::ResultRow& row) { fold.add(row); });
    } catch (const std::exception& error) {
        qCWarning(lcDatabase).noquote() << "The stock statistics could not be computed:" << error.what();
        return std::nullopt;
    }
    return fold.finish();
}

QString productFilter(const std::optional<QString>& batchNo)
{
    return QStringLiteral(" AND ii.product_id = ? ") + (batchNo ? QStringLiteral(" AND ii.batch_no = ? ") : QString());
}

QVariantList productBinds(const QString& productId, const std::optional<QString>& batchNo)
{
    QVariantList binds{productId};
    if (batchNo)
        binds << *batchNo;
    return binds;
}

// The day's figures are those at its last second, in local time.
QDateTime endOfDay(const QDateTime& instant)
{
    return QDateTime(instant.toLocalTime().date(), QTime(23, 59, 59));
}

QMap<QDateTime, ProductStagesStats> statsByDay(sql::Connection& c, const QList<QDateTime>& days,
                                               const QString& productId)
{
    QList<std::optional<QDateTime>> cutoffs;
    cutoffs.reserve(days.size());
    for (const QDateTime& d : days)
        cutoffs << endOfDay(d);

    QMap<QDateTime, ProductStagesStats> result;
    if (const auto rows = stockRows(c, productFilter(std::nullopt), {productId}, cutoffs)) {
        // In the order of the days, so each is placed at the end.
        for (const StockRow& row : *rows)
            result.insert(result.cend(), days.at(row.day), row.stats);
        return result;
    }
    // A row the statement cannot read fails only the days that see it: ask day by day.
    for (int i = 0; i < days.size(); ++i) {
        const auto rows = stockRows(c, productFilter(std::nullopt), {productId}, {cutoffs.at(i)});
        if (rows && !rows->isEmpty())
            result.insert(days.at(i), rows->first().stats);
    }
    return result;
}

} // namespace

ProductStagesStats InventoryDB::getProductStats(sql::Connection& c, const QString& productId,
                                                const std::optional<QString>& batchNo,
                                                const std::optional<QDateTime>& date)
{
    const auto rows = stockRows(c, productFilter(batchNo), productBinds(productId, batchNo), {date});
    return rows && !rows->isEmpty() ? rows->first().stats : ProductStagesStats{};
}

QCoro::Task<ProductStagesStats> InventoryDB::getProductStats(QString productId, std::optional<QString> batchNo,
                                                             std::optional<QDateTime> date)
{
    return InventoryAppDatabase::instance().run(
        [productId, batchNo, date](sql::Connection& c) { return getProductStats(c, productId, batchNo, date); });
}

QCoro::Task<QMap<QString, ProductStagesStats>> InventoryDB::getProductsStats(QDateTime cutoff, ProductType type)
{
    const int typeIndex = enumIndex(type);
    return InventoryAppDatabase::instance().run([cutoff, typeIndex](sql::Connection& c) {
        QMap<QString, ProductStagesStats> result;
        const auto rows = stockRows(c, QStringLiteral(" AND pi.type = ? "), {typeIndex}, {cutoff});
        for (const StockRow& row : rows.value_or(QList<StockRow>{}))
            result.insert(row.productId, row.stats);
        return result;
    });
}

QCoro::Task<QMap<QDateTime, ProductStagesStats>> InventoryDB::getProductStatsByDate(QDateTime start, QDateTime end,
                                                                                    QString productId)
{
    // A day after another, as addSecs(86400) steps, from the instant counted once: stepping
    // each day from the last converts its local time back to an instant every time.
    QList<QDateTime> days;
    const qint64 first = start.toMSecsSinceEpoch();
    for (QDateTime d = start; d < end; d.setMSecsSinceEpoch(first + days.size() * 86'400'000))
        days << d;
    return InventoryAppDatabase::instance().run(
        [days, productId](sql::Connection& c) { return statsByDay(c, days, productId); });
}

QCoro::Task<QMap<QDateTime, QList<inventory_status_info>>>
InventoryDB::getInventoryStatusByDateInterval(QString productId, QDateTime start, QDateTime end)
{
    const QVariantList binds{productId, sql::storedSeconds(start), sql::storedSeconds(end)};
    return InventoryAppDatabase::instance().run([binds](sql::Connection& c) {
        const QList<inventory_status_info> rows = c.select<inventory_status_info>(
            QStringLiteral("\"inventory_id\" IN (SELECT \"id\" FROM \"inventory_info\" WHERE \"product_id\" = ?) "
                           "AND \"date\" BETWEEN ? AND ? ORDER BY ")
                + StatusRowOrder::oldestFirst(),
            binds);
        QMap<QDateTime, QList<inventory_status_info>> byDay;
        for (const inventory_status_info& row : rows)
            byDay[QDateTime(row.date.toLocalTime().date(), QTime(0, 0))].append(row);
        return byDay;
    });
}

QCoro::Task<QList<DashboardBatchItemByStage>> InventoryDB::getBatchListByStage(Stages stage, QString productId)
{
    return InventoryAppDatabase::instance().run([stage, productId](sql::Connection& c) {
        // Only the product's batches can qualify, so only their rows are ranked.
        const QList<sql::SqlRow> rows = c.query(
            QStringLiteral("WITH ProductStatus AS (SELECT isi.inventory_id, isi.states_map, isi.unit_value, isi.date,"
                           " ROW_NUMBER() OVER (PARTITION BY isi.inventory_id ORDER BY %1) AS row_num"
                           " FROM inventory_status_info AS isi INNER JOIN inventory_info AS ii ON ii.id = "
                           "isi.inventory_id WHERE ii.product_id = ?) "
                           "SELECT ii.batch_no, ps.date, ps.states_map, pi.pkg_multiplier FROM ProductStatus AS ps"
                           " INNER JOIN inventory_info AS ii ON ii.id = ps.inventory_id"
                           " INNER JOIN product_info AS pi ON pi.id = ii.product_id"
                           " WHERE ps.row_num = 1 AND %2 ORDER BY ps.date DESC")
                .arg(StatusRowOrder::newestFirst(QStringLiteral("isi")), readablePieces(QStringLiteral("ps"))),
            {productId});
        QList<DashboardBatchItemByStage> items;
        for (const sql::SqlRow& row : rows) {
            DashboardBatchItemByStage item{row.value(u"batch_no").toString(),
                                           sql::ValueTraits<QDateTime>::fromSql(row.value(u"date")),
                                           row.value(u"states_map").toString(), row.value(u"pkg_multiplier").toInt()};
            if (PieceArrays::statesMapFromJson(item.statusMap).contains(stage))
                items.append(item);
        }
        return items;
    });
}

QList<BillOfMaterialDBItem> InventoryDB::getBillOfMaterials(sql::Connection& c, const QString& batchId)
{
    // Each consumption row's measure against the row before it in its batch's history; the
    // items come in the order the consumptions were stored. A row whose measures are no JSON
    // array sums to nothing, so its item alone is left out.
    const QList<sql::SqlRow> rows = c.query(
        QStringLiteral(
            "WITH Production AS (SELECT id FROM inventory_status_info WHERE inventory_id = ? AND action < 3), "
            "Consumption AS (SELECT *, rowid AS row_order FROM inventory_status_info"
            " WHERE parent_status_id IN (SELECT id FROM Production) AND parent_status_id <> id), "
            "PreviousEntries AS (SELECT isi.id, isi.unit_value AS current_unit_value,"
            " LAG(isi.unit_value) OVER (PARTITION BY isi.inventory_id ORDER BY %1) AS previous_unit_value"
            " FROM inventory_status_info AS isi WHERE isi.inventory_id IN (SELECT inventory_id FROM Consumption)), "
            "SummedValues AS (SELECT pe.id, SUM(CAST(je.value AS REAL)) AS sum_current_unit_value"
            " FROM PreviousEntries AS pe, json_each(%2) AS je GROUP BY pe.id), "
            "SummedPreviousValues AS (SELECT pe.id, SUM(CAST(je.value AS REAL)) AS sum_previous_unit_value"
            " FROM PreviousEntries AS pe, json_each(%3) AS je"
            " WHERE pe.previous_unit_value IS NOT NULL GROUP BY pe.id) "
            "SELECT ii.batch_no, pi.name, pi.base_unit, c.unit, sv.sum_current_unit_value AS current_unit_value,"
            " spv.sum_previous_unit_value AS previous_unit_value,"
            " ABS(ROUND(spv.sum_previous_unit_value - sv.sum_current_unit_value, 2)) AS usage "
            "FROM Consumption AS c"
            " INNER JOIN SummedValues AS sv ON sv.id = c.id"
            " INNER JOIN SummedPreviousValues AS spv ON spv.id = c.id"
            " INNER JOIN inventory_info AS ii ON ii.id = c.inventory_id"
            " INNER JOIN product_info AS pi ON pi.id = ii.product_id"
            " WHERE pi.type = 0 ORDER BY c.row_order")
            .arg(StatusRowOrder::oldestFirst(QStringLiteral("isi")),
                 arrayOrEmpty(QStringLiteral("pe.current_unit_value")),
                 arrayOrEmpty(QStringLiteral("pe.previous_unit_value"))),
        {batchId});
    QList<BillOfMaterialDBItem> items;
    for (const sql::SqlRow& row : rows)
        items.append(BillOfMaterialDBItem::fromQueryRow(row));
    return items;
}

QCoro::Task<QList<BillOfMaterialDBItem>> InventoryDB::getBillOfMaterials(QString batchId)
{
    return InventoryAppDatabase::instance().run(
        [batchId](sql::Connection& c) { return getBillOfMaterials(c, batchId); });
}
