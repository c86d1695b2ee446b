#include "app/database/queries/stock_history.h"

#include "app/database/models/status_row_order.h"
#include "platform/sql/result_row.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <tuple>

namespace {

qint64 seconds(const QDateTime& date)
{
    return sql::ValueTraits<QDateTime>::toSql(date).toLongLong();
}

// The products as one bound JSON array, so any number of them costs one parameter.
QString idArray(const QStringList& ids)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

// The columns of a status row in the record's order, then the product of its batch (the reads
// add the rowid).
const QString rowColumns =
    QStringLiteral("isi.id, isi.states_map, isi.unit, isi.unit_value, isi.used, isi.note, "
                   "isi.date, isi.action, isi.inventory_id, isi.parent_status_id, ii.product_id");

// The products' live batches; each batch's rows are then read together through the
// (inventory_id, date) index (CROSS JOIN keeps the batches outside): they were stored together
// and share pages, where a walk over the whole table by date fetches every row from another page.
const QString liveBatches =
    QStringLiteral(" FROM inventory_info AS ii CROSS JOIN inventory_status_info AS isi"
                   " WHERE ii.action < 3 AND ii.product_id IN (SELECT value FROM json_each(?))");

// A status row as read, with the place it takes in its batch's history (StatusRowOrder).
struct PlacedRow {
    std::tuple<qint64, double, qint64> place; // date, used, rowid
    inventory_status_info row;
};

// The rows of rowColumns (and then the rowid) of each product, in the history's order. A report
// reads a year of rows: they are read by type, in the order the index gives them, and ordered
// per product here, where one sort of every row by the engine would hold them all in its sorter.
// The date is kept as an instant in UTC: a local date-time costs a time-zone look-up for every
// row, and the computation finds each row's local day itself.
QHash<QString, QList<inventory_status_info>> productRows(sql::Connection& c, const QString& sql,
                                                         const QVariantList& binds)
{
    QHash<QString, QList<PlacedRow>> placed;
    c.readEach(sql, binds, [&](const sql::ResultRow& row) {
        const qint64 date = row.integer(6);
        const double used = row.real(4);
        placed[row.text(10)].append(
            {{date, used, row.integer(11)},
             inventory_status_info{row.text(0), row.text(1), int(row.integer(2)), row.text(3), used, row.text(5),
                                   QDateTime::fromSecsSinceEpoch(date, Qt::UTC), int(row.integer(7)), row.text(8),
                                   row.text(9)}});
    });
    QHash<QString, QList<inventory_status_info>> rows;
    for (auto it = placed.begin(); it != placed.end(); ++it) {
        QList<PlacedRow>& list = it.value();
        std::sort(list.begin(), list.end(), [](const PlacedRow& a, const PlacedRow& b) { return a.place < b.place; });
        QList<inventory_status_info>& ordered = rows[it.key()];
        ordered.reserve(list.size());
        for (PlacedRow& r : list)
            ordered.append(std::move(r.row));
    }
    return rows;
}

} // namespace

QHash<QString, ProductStockHistory> StockHistory::read(sql::Connection& c, const QStringList& productIds,
                                                       const QDateTime& start, const QDateTime& end)
{
    QHash<QString, ProductStockHistory> histories;
    const QString products = idArray(productIds);
    // Each batch's newest live row before the start, looked up in the batch's rows newest first.
    const auto before = productRows(
        c,
        QStringLiteral("SELECT %1, isi.rowid%2 AND isi.rowid = (SELECT r.rowid FROM inventory_status_info AS r"
                       " WHERE r.inventory_id = ii.id AND r.action < 3 AND r.date < ? ORDER BY %3 LIMIT 1)")
            .arg(rowColumns, liveBatches, StatusRowOrder::newestFirst(QStringLiteral("r"))),
        {products, seconds(start)});
    for (auto it = before.begin(); it != before.end(); ++it)
        histories[it.key()].before = it.value();
    const auto during = productRows(c,
                                    QStringLiteral("SELECT %1, isi.rowid%2 AND isi.inventory_id = ii.id"
                                                   " AND isi.action < 3 AND isi.date BETWEEN ? AND ?")
                                        .arg(rowColumns, liveBatches),
                                    {products, seconds(start), seconds(end)});
    for (auto it = during.begin(); it != during.end(); ++it)
        histories[it.key()].during = it.value();
    return histories;
}
