#include "app/database/queries/stock_history.h"

#include "app/database/models/status_row_order.h"
#include "platform/sql/record.h"

#include <QJsonArray>
#include <QJsonDocument>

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

// The live status rows of the products' live batches, with the product of each as `stock_product`.
// The batches lead (CROSS JOIN keeps them outside) so each batch's rows are read together through
// the (inventory_id, date) index: they were stored together and share pages, where a walk over
// the whole table by date fetches every row from another page.
const QString liveRows =
    QStringLiteral("SELECT isi.*, isi.rowid AS row_order, ii.product_id AS stock_product"
                   " FROM inventory_info AS ii CROSS JOIN inventory_status_info AS isi ON isi.inventory_id = ii.id"
                   " WHERE ii.action < 3 AND isi.action < 3 AND ii.product_id IN (SELECT value FROM json_each(?))");

void collect(const QList<sql::SqlRow>& rows, QHash<QString, ProductStockHistory>& into,
             QList<inventory_status_info> ProductStockHistory::*part)
{
    for (const sql::SqlRow& row : rows)
        (into[row.value(u"stock_product").toString()].*part).append(sql::fromRow<inventory_status_info>(row));
}

} // namespace

QHash<QString, ProductStockHistory> StockHistory::read(sql::Connection& c, const QStringList& productIds,
                                                       const QDateTime& start, const QDateTime& end)
{
    QHash<QString, ProductStockHistory> histories;
    const QString products = idArray(productIds);
    collect(c.query(QStringLiteral("WITH live AS (%1 AND isi.date < ?), ranked AS (SELECT *, ROW_NUMBER() OVER"
                                   " (PARTITION BY inventory_id ORDER BY %2) AS row_num FROM live)"
                                   " SELECT * FROM ranked WHERE row_num = 1 ORDER BY %3")
                        .arg(liveRows, StatusRowOrder::newestFirst({}, "row_order"),
                             StatusRowOrder::oldestFirst({}, "row_order")),
                    {products, seconds(start)}),
            histories, &ProductStockHistory::before);
    collect(c.query(liveRows + QStringLiteral(" AND isi.date BETWEEN ? AND ? ORDER BY ")
                        + StatusRowOrder::oldestFirst(QStringLiteral("isi")),
                    {products, seconds(start), seconds(end)}),
            histories, &ProductStockHistory::during);
    return histories;
}
