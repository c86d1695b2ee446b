#include "app/database/queries/stock_history.h"

#include "app/database/models/status_row_order.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "platform/sql/json_list.h"
#include "platform/sql/result_row.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <utility>

qint32 ProductStockHistory::addBatch(const QString& id)
{
    batches.append(id);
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

HistoryRow ProductStockHistory::row(qint32 batch, qint64 date, std::span<const int> rowStages,
                                    std::span<const double> rowMeasures)
{
    HistoryRow row{batch,
                   date,
                   0.0,
                   0,
                   qint32(stages.size()),
                   qint32(rowStages.size()),
                   qint32(measures.size()),
                   qint32(rowMeasures.size())};
    stages.resize(stages.size() + qsizetype(rowStages.size()));
    std::ranges::copy(rowStages, stages.begin() + row.stagesAt);
    measures.resize(measures.size() + qsizetype(rowMeasures.size()));
    std::ranges::copy(rowMeasures, measures.begin() + row.measuresAt);
    return row;
}

void ProductStockHistory::order()
{
    for (QList<HistoryRow>* rows : {&before, &during})
        std::sort(rows->begin(), rows->end(), [](const HistoryRow& a, const HistoryRow& b) {
            return std::tie(a.date, a.place) < std::tie(b.date, b.place);
        });
}

void ProductStockHistory::clear()
{
    before.clear();
    during.clear();
    batches.clear();
    stages.clear();
    measures.clear();
    unreadable.clear();
}

ProductStockHistory ProductStockHistory::of(const QList<inventory_status_info>& before,
                                            const QList<inventory_status_info>& during)
{
    ProductStockHistory history;
    QHash<QString, qint32> places;
    for (const auto& [records, rows] : {std::pair{&before, &history.before}, std::pair{&during, &history.during}})
        for (const inventory_status_info& r : *records) {
            auto place = places.constFind(r.inventoryId);
            if (place == places.cend())
                place = places.insert(r.inventoryId, history.addBatch(r.inventoryId));
            const qint32 batch = *place;
            rows->append(history.row(batch, r.date.toSecsSinceEpoch(), r.statesMap.toUtf8(), r.unitValue.toUtf8()));
        }
    return history;
}

bool operator==(const ProductStockHistory& a, const ProductStockHistory& b)
{
    const auto same = [&](const QList<HistoryRow>& x, const QList<HistoryRow>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [&](const HistoryRow& r, const HistoryRow& s) {
            return a.batches.at(r.batch) == b.batches.at(s.batch) && r.date == s.date
                && std::ranges::equal(a.stagesOf(r), b.stagesOf(s))
                && std::ranges::equal(a.measuresOf(r), b.measuresOf(s));
        });
    };
    return same(a.before, b.before) && same(a.during, b.during) && a.unreadable == b.unreadable;
}

namespace {

// What a report reads of a status row, after the product's place in the list and the row number
// and id of its batch.
const QString rowColumns =
    QStringLiteral("p.key, ii.rowid, isi.inventory_id, isi.date, isi.used, isi.rowid, isi.states_map, isi.unit_value");
namespace HistoryColumn {
enum : int { productPlace, batchRow, batchId, date, used, place, statesMap, unitValue };
} // namespace HistoryColumn

// The products' live batches, product by product in the list's order through the batches'
// product index; each batch's rows are then read together through the (inventory_id, date) index
// (CROSS JOIN keeps this order of the loops).
const QString liveBatches =
    QStringLiteral(" FROM json_each(?) AS p CROSS JOIN inventory_info AS ii CROSS JOIN inventory_status_info AS isi"
                   " WHERE ii.product_id = p.value AND ii.action < 3");

// The histories as they are read, one product at a time. The rows before the period (one per
// batch) are read first for every product and kept; the rows of the period then come product by
// product, and each product is handed over once its rows are read, the same storage serving the
// next: a year of rows is never held at once.
class Reading {
public:
    Reading(qsizetype products, const std::function<void(qsizetype, const ProductStockHistory&)>& take)
        : m_products(products), m_take(take)
    {
    }

    void readOpenings(sql::Connection& c, const QString& sql, const QVariantList& binds)
    {
        c.readEach(sql, binds, [&](const sql::ResultRow& row) {
            const qsizetype product = row.integer(HistoryColumn::productPlace);
            if (m_openings.isEmpty() || m_openings.last().product != product)
                m_openings.append(Openings{product, m_opening.before.size(), {}});
            HistoryRow read = readRow(m_opening, m_opening.addBatch(row.text(HistoryColumn::batchId)), row);
            if (!m_opening.unreadable.isEmpty()) {
                const QString why = std::exchange(m_opening.unreadable, QString());
                if (m_openings.last().unreadable.isEmpty())
                    m_openings.last().unreadable = why;
            }
            m_opening.before.append(read);
            m_openingBatchRows.append(row.integer(HistoryColumn::batchRow));
        });
    }

    // Reads the period's rows and hands over every product.
    void readPeriod(sql::Connection& c, const QString& sql, const QVariantList& binds)
    {
        qint64 lastBatchRow = -1;
        qint32 batch = 0;
        c.readEach(sql, binds, [&](const sql::ResultRow& row) {
            const qsizetype product = row.integer(HistoryColumn::productPlace);
            if (product < m_open)
                throw std::logic_error("the period's rows came out of the products' order");
            if (product != m_open) {
                moveTo(product);
                lastBatchRow = -1;
            }
            // A batch's rows come one after another, so its place is looked up once per batch.
            if (row.integer(HistoryColumn::batchRow) != lastBatchRow) {
                lastBatchRow = row.integer(HistoryColumn::batchRow);
                batch = placeOf(lastBatchRow, row);
            }
            m_history.during.append(readRow(m_history, batch, row));
        });
        moveTo(m_products);
    }

private:
    // The rows of one product's batches before the period: from `first` in m_opening to the next
    // product's.
    struct Openings {
        qsizetype product;
        qsizetype first;
        QString unreadable;
    };

    static HistoryRow readRow(ProductStockHistory& history, qint32 batch, const sql::ResultRow& row)
    {
        HistoryRow read =
            history.row(batch, row.integer(HistoryColumn::date), row.cell(HistoryColumn::statesMap).textBytes(),
                        row.cell(HistoryColumn::unitValue).textBytes());
        read.used = row.real(HistoryColumn::used);
        read.place = row.integer(HistoryColumn::place);
        return read;
    }

    qint32 placeOf(qint64 batchRow, const sql::ResultRow& row)
    {
        const auto found = m_batchPlaces.constFind(batchRow);
        if (found != m_batchPlaces.cend())
            return *found;
        const qint32 batch = m_history.addBatch(row.text(HistoryColumn::batchId));
        m_batchPlaces.insert(batchRow, batch);
        return batch;
    }

    // Hands over the open product and those after it up to `product`, which is opened. The period's
    // rows come in the list's order, so a product once left is never met again.
    void moveTo(qsizetype product)
    {
        while (m_open < product) {
            if (m_open >= 0) {
                m_history.order();
                m_take(m_open, m_history);
            }
            if (++m_open < m_products)
                open(m_open);
        }
    }

    // Starts the history of `product` with its rows before the period.
    void open(qsizetype product)
    {
        m_history.clear();
        m_batchPlaces.clear();
        while (m_nextOpenings < m_openings.size() && m_openings.at(m_nextOpenings).product < product)
            ++m_nextOpenings;
        if (m_nextOpenings == m_openings.size() || m_openings.at(m_nextOpenings).product != product)
            return;
        const Openings& openings = m_openings.at(m_nextOpenings);
        const qsizetype end =
            m_nextOpenings + 1 < m_openings.size() ? m_openings.at(m_nextOpenings + 1).first : m_opening.before.size();
        m_history.unreadable = openings.unreadable;
        for (qsizetype i = openings.first; i < end; ++i) {
            const HistoryRow& r = m_opening.before.at(i);
            const qint32 batch = m_history.addBatch(m_opening.batches.at(r.batch));
            m_batchPlaces.insert(m_openingBatchRows.at(i), batch);
            HistoryRow copy = m_history.row(batch, r.date, m_opening.stagesOf(r), m_opening.measuresOf(r));
            copy.used = r.used;
            copy.place = r.place;
            m_history.before.append(copy);
        }
    }

    const qsizetype m_products;
    const std::function<void(qsizetype, const ProductStockHistory&)>& m_take;
    // Every product's rows before the period, in the list's order, with their batches' row numbers.
    ProductStockHistory m_opening;
    QList<qint64> m_openingBatchRows;
    QList<Openings> m_openings;
    qsizetype m_nextOpenings = 0;
    // The open product's history, and its batches' places by their row numbers.
    qsizetype m_open = -1;
    ProductStockHistory m_history;
    QHash<qint64, qint32> m_batchPlaces;
};

} // namespace

// A report reads a year of rows: they are read in the order the indexes give them, and ordered
// per product here, where one sort of every row by the engine would hold them all in its sorter.
// The date is kept as an instant: the computation finds each row's local day itself.
void StockHistory::forEach(sql::Connection& c, const QStringList& productIds, const QDateTime& start,
                           const QDateTime& end,
                           const std::function<void(qsizetype product, const ProductStockHistory& history)>& take)
{
    const QString products = sql::jsonList(productIds);
    Reading reading(productIds.size(), take);
    // Each batch's newest live row before the start, looked up in the batch's rows newest first.
    reading.readOpenings(
        c,
        QStringLiteral("SELECT %1%2 AND isi.rowid = (SELECT r.rowid FROM inventory_status_info AS r"
                       " WHERE r.inventory_id = ii.id AND r.action < 3 AND r.date < ? ORDER BY %3 LIMIT 1)")
            .arg(rowColumns, liveBatches, StatusRowOrder::newestFirst(QStringLiteral("r"))),
        {products, sql::storedSeconds(start)});
    reading.readPeriod(c,
                       QStringLiteral("SELECT %1%2 AND isi.inventory_id = ii.id AND isi.action < 3"
                                      " AND isi.date BETWEEN ? AND ?")
                           .arg(rowColumns, liveBatches),
                       {products, sql::storedSeconds(start), sql::storedSeconds(end)});
}
