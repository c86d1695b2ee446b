#include "app/database/queries/stock_history.h"

#include "app/database/models/status_row_order.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "platform/sql/result_row.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <stdexcept>
#include <tuple>

qint32 ProductStockHistory::batch(const QString& id)
{
    const auto found = m_batchPlaces.constFind(id);
    if (found != m_batchPlaces.cend())
        return *found;
    batches.append(id);
    m_batchPlaces.insert(id, qint32(batches.size() - 1));
    return qint32(batches.size() - 1);
}

HistoryRow ProductStockHistory::row(qint32 batch, qint64 date, QByteArrayView statesMap, QByteArrayView unitValue)
{
    HistoryRow row{batch, date, 0.0, 0, qint32(stages.size()), 0, qint32(measures.size()), 0};
    try {
        PieceArrays::appendStageIndices(statesMap, stages);
        PieceArrays::appendMeasures(unitValue, measures);
    } catch (const std::invalid_argument& error) {
        stages.resize(row.stagesAt);
        measures.resize(row.measuresAt);
        if (unreadable.isEmpty())
            unreadable = QString::fromUtf8(error.what());
    }
    row.stageCount = qint32(stages.size() - row.stagesAt);
    row.measureCount = qint32(measures.size() - row.measuresAt);
    return row;
}

void ProductStockHistory::order()
{
    for (QList<HistoryRow>* rows : {&before, &during})
        std::sort(rows->begin(), rows->end(), [](const HistoryRow& a, const HistoryRow& b) {
            return std::tie(a.date, a.used, a.place) < std::tie(b.date, b.used, b.place);
        });
}

ProductStockHistory ProductStockHistory::of(const QList<inventory_status_info>& before,
                                            const QList<inventory_status_info>& during)
{
    ProductStockHistory history;
    for (const auto& [records, rows] : {std::pair{&before, &history.before}, std::pair{&during, &history.during}})
        for (const inventory_status_info& r : *records)
            rows->append(history.row(history.batch(r.inventoryId), r.date.toSecsSinceEpoch(), r.statesMap.toUtf8(),
                                     r.unitValue.toUtf8()));
    return history;
}

bool operator==(const ProductStockHistory& a, const ProductStockHistory& b)
{
    const auto same = [&](const QList<HistoryRow>& x, const QList<HistoryRow>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [&](const HistoryRow& r, const HistoryRow& s) {
            return a.batches.at(r.batch) == b.batches.at(s.batch) && r.date == s.date && std::ranges::equal(a.stagesOf(r), b.stagesOf(s))
                && std::ranges::equal(a.measuresOf(r), b.measuresOf(s));
        });
    };
    return same(a.before, b.before) && same(a.during, b.during) && a.unreadable == b.unreadable;
}

namespace {

// The products as one bound JSON array, so any number of them costs one parameter.
QString idArray(const QStringList& ids)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

// What a report reads of a status row, then the product and the row number of its batch.
const QString rowColumns = QStringLiteral(
    "isi.inventory_id, isi.date, isi.used, isi.rowid, isi.states_map, isi.unit_value, ii.product_id, ii.rowid");

// The products' live batches; each batch's rows are then read together through the
// (inventory_id, date) index (CROSS JOIN keeps the batches outside): they were stored together
// and share pages, where a walk over the whole table by date fetches every row from another page.
const QString liveBatches =
    QStringLiteral(" FROM inventory_info AS ii CROSS JOIN inventory_status_info AS isi"
                   " WHERE ii.action < 3 AND ii.product_id IN (SELECT value FROM json_each(?))");

// The histories as they are read: the rows of each product in the order read, with their places.
class Gathering {
public:
    // Reads the rows of rowColumns into the histories' `before` or `during` lists. A batch's rows
    // come one after another, so its product is looked up once per batch.
    void read(sql::Connection& c, const QString& sql, const QVariantList& binds, bool before)
    {
        qint64 batchRow = -1;
        qint32 batch = 0;
        qsizetype product = -1;
        c.readEach(sql, binds, [&](const sql::ResultRow& row) {
            if (row.integer(7) != batchRow) {
                batchRow = row.integer(7);
                product = productIndex(row.text(6));
                batch = m_products[product].history.batch(row.text(0));
            }
            ProductStockHistory& history = m_products[product].history;
            HistoryRow read = m_pieces.row(batch, row.integer(1), row.cell(4).textBytes(), row.cell(5).textBytes());
            if (!m_pieces.unreadable.isEmpty()) {
                const QString why = std::exchange(m_pieces.unreadable, QString());
                if (history.unreadable.isEmpty())
                    history.unreadable = why;
            }
            read.used = row.real(2);
            read.place = row.integer(3);
            (before ? history.before : history.during).append(read);
        });
    }

    // Each product's rows in the history's order.
    QHash<QString, ProductStockHistory> histories()
    {
        QHash<QString, ProductStockHistory> histories;
        histories.reserve(m_products.size());
        for (Product& p : m_products) {
            p.history.stages = m_pieces.stages;
            p.history.measures = m_pieces.measures;
            p.history.order();
            histories.insert(p.id, std::move(p.history));
        }
        return histories;
    }

private:
    struct Product {
        QString id;
        ProductStockHistory history;
    };

    qsizetype productIndex(const QString& id)
    {
        const auto found = m_index.constFind(id);
        if (found != m_index.cend())
            return *found;
        m_products.append(Product{id, {}});
        m_index.insert(id, m_products.size() - 1);
        return m_products.size() - 1;
    }

    QList<Product> m_products;
    QHash<QString, qsizetype> m_index;
    // The pieces of every product's rows in one pair of lists, which grow far less often than one
    // per product would.
    ProductStockHistory m_pieces;
};

} // namespace

// A report reads a year of rows: they are read by type, in the order the index gives them, and
// ordered per product here, where one sort of every row by the engine would hold them all in its
// sorter. The date is kept as an instant: the computation finds each row's local day itself.
QHash<QString, ProductStockHistory> StockHistory::read(sql::Connection& c, const QStringList& productIds,
                                                       const QDateTime& start, const QDateTime& end)
{
    const QString products = idArray(productIds);
    Gathering gathering;
    // Each batch's newest live row before the start, looked up in the batch's rows newest first.
    gathering.read(c,
                   QStringLiteral("SELECT %1%2 AND isi.rowid = (SELECT r.rowid FROM inventory_status_info AS r"
                                  " WHERE r.inventory_id = ii.id AND r.action < 3 AND r.date < ? ORDER BY %3 LIMIT 1)")
                       .arg(rowColumns, liveBatches, StatusRowOrder::newestFirst(QStringLiteral("r"))),
                   {products, sql::storedSeconds(start)}, true);
    gathering.read(c,
                   QStringLiteral("SELECT %1%2 AND isi.inventory_id = ii.id AND isi.action < 3"
                                  " AND isi.date BETWEEN ? AND ?")
                       .arg(rowColumns, liveBatches),
                   {products, sql::storedSeconds(start), sql::storedSeconds(end)}, false);
    return gathering.histories();
}
