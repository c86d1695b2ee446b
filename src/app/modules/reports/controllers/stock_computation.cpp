#include "stock_computation.h"

#include "app/database/inventory_app_database.h"
#include "app/domain/constants.h"
#include "app/domain/extensions.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/log_categories.h"

#include <QDebug>

#include <cmath>
#include <stdexcept>

namespace {

// One status row read: the stage index and the measure of each piece.
struct Snapshot {
    QList<int> stages;
    QList<double> measures;
};

Snapshot read(const inventory_status_info& row)
{
    return {PieceArrays::stageIndicesFromJson(row.statesMap), PieceArrays::unitValueFromJson(row.unitValue)};
}

bool isStage(int index)
{
    return index >= 0 && index < enumCount<Stages>();
}

// The stock per stage of the batches' newest rows: the measures of their pieces summed. A row
// whose stages cannot all be read counts nothing, as the stock statistics do.
QMap<Stages, double> stockOf(const QHash<QString, Snapshot>& batches)
{
    QMap<Stages, double> stock;
    for (const Snapshot& batch : batches) {
        if (!std::all_of(batch.stages.begin(), batch.stages.end(), isStage))
            continue;
        for (int k = 0; k < batch.stages.size(); ++k)
            stock[enumFromIndex<Stages>(batch.stages.at(k))] += k < batch.measures.size() ? batch.measures.at(k) : 0.0;
    }
    return stock;
}

double sum(const QList<double>& values)
{
    double total = 0.0;
    for (double v : values)
        total += v;
    return total;
}

int finishedGoods(const QMap<Stages, double>& stock)
{
    return int(std::trunc(stock.value(Stages::saleFG) + stock.value(Stages::saleLFG)));
}

StageStockItem stageItem(Stages stage, int pieces)
{
    StageStockItem item;
    item.stage = stage;
    item.stock = pieces;
    return item;
}

// One batch's rows of one day, the row before them first: each neighbouring pair is a change.
struct BatchDay {
    QString batchId;
    QList<Snapshot> rows;
};

// Pieces entering stages on one day: the columns first, in their order, then other stages as
// they occur.
class StageCounts {
public:
    explicit StageCounts(const QList<StageEntry>& columns)
    {
        for (const StageEntry& column : columns)
            slot(column.stage);
    }
    void add(Stages stage) { ++m_counts[slot(stage)].second; }
    int count(Stages stage) const
    {
        for (const auto& [s, n] : m_counts)
            if (s == stage)
                return n;
        return 0;
    }
    bool allZero() const
    {
        return std::all_of(m_counts.begin(), m_counts.end(), [](const auto& entry) { return entry.second == 0; });
    }
    const QList<std::pair<Stages, int>>& entries() const { return m_counts; }

private:
    int slot(Stages stage)
    {
        for (int i = 0; i < m_counts.size(); ++i)
            if (m_counts.at(i).first == stage)
                return i;
        m_counts.append({stage, 0});
        return int(m_counts.size() - 1);
    }
    QList<std::pair<Stages, int>> m_counts;
};

// The local day of an instant, without a time-zone look-up for every row of a report: the
// period's midnights are found once, and a day of 24 hours holds exactly the instants from its
// midnight to the next. An instant outside the period, or on a day of another length (the
// clocks changed), is converted on its own.
class LocalDays {
public:
    explicit LocalDays(const StockPeriod& period) : m_first(period.first)
    {
        for (QDate d = period.first; d <= period.last.addDays(1); d = d.addDays(1)) {
            const QDateTime midnight(d, QTime(0, 0));
            if (!midnight.isValid() || (!m_midnights.isEmpty() && midnight.toSecsSinceEpoch() <= m_midnights.last())) {
                m_midnights.clear();
                return;
            }
            m_midnights.append(midnight.toSecsSinceEpoch());
        }
    }

    QDate of(const QDateTime& instant) const
    {
        const qint64 t = instant.toSecsSinceEpoch();
        const auto next = std::upper_bound(m_midnights.begin(), m_midnights.end(), t);
        if (next != m_midnights.begin() && next != m_midnights.end() && *next - *(next - 1) == 86'400)
            return m_first.addDays(next - m_midnights.begin() - 1);
        return instant.toLocalTime().date();
    }

private:
    QDate m_first;
    QList<qint64> m_midnights; // of the period's days and the day after, in seconds since the epoch
};

class Computation {
public:
    Computation(const product_info& product, const ProductStockHistory& history, const StockPeriod& period,
                const LocalDays& days, const QList<StageEntry>& columns, bool hideZeros)
        : m_product(product),
          m_history(history),
          m_period(period),
          m_days(days),
          m_columns(columns),
          m_hideZeros(hideZeros)
    {
    }

    ProductStockFigures run()
    {
        const ProductType type = productType();
        for (const inventory_status_info& row : m_history.before)
            m_batches.insert(row.inventoryId, read(row));
        m_report.openingStats = stockOf(m_batches);
        if (type == ProductType::purchase)
            purchase();
        else
            sales();
        m_report.closingStats = stockOf(m_batches);
        return m_report;
    }

private:
    ProductType productType() const
    {
        if (m_product.type == enumIndex(ProductType::purchase))
            return ProductType::purchase;
        if (m_product.type == enumIndex(ProductType::sales))
            return ProductType::sales;
        throw std::invalid_argument("the product is neither a purchase material nor a sale product");
    }

    // The row standing before a batch's first one, read once for each number of pieces.
    const Snapshot& noRowBefore(qsizetype pieces)
    {
        auto found = m_noRowBefore.find(pieces);
        if (found == m_noRowBefore.end())
            found = m_noRowBefore.insert(pieces, read(StockComputation::getFakeInventoryStatus(int(pieces))));
        return *found;
    }

    // The day's rows grouped by batch in the order of each batch's first row, each group led by
    // the batch's row before the day; the batches then stand at their last row of the day.
    QList<BatchDay> nextDay(const QDate& day)
    {
        QList<BatchDay> groups;
        while (m_next < m_history.during.size()) {
            const inventory_status_info& row = m_history.during.at(m_next);
            const QDate rowDay = m_days.of(row.date);
            if (rowDay > day)
                break;
            ++m_next;
            if (rowDay < day)
                continue; // before the period's first day cannot happen: the read starts there
            const Snapshot snapshot = read(row);
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const BatchDay& g) { return g.batchId == row.inventoryId; });
            if (group == groups.end()) {
                const auto before = m_batches.constFind(row.inventoryId);
                groups.append(
                    {row.inventoryId, {before != m_batches.cend() ? *before : noRowBefore(snapshot.stages.size())}});
                group = groups.end() - 1;
            }
            group->rows.append(snapshot);
            m_batches.insert(row.inventoryId, snapshot);
        }
        return groups;
    }

    void purchase()
    {
        double running = m_report.openingStats.value(Stages::purchaseStock);
        const double initial = running;
        ReportPurchaseTotal& total = m_report.purchaseTotal;
        for (const QDate& day : m_period.days()) {
            double in = 0.0;
            double out = 0.0;
            for (const BatchDay& group : nextDay(day)) {
                for (int i = 1; i < group.rows.size(); ++i) {
                    const Snapshot& a = group.rows.at(i - 1);
                    const Snapshot& b = group.rows.at(i);
                    if (a.measures.isEmpty() || b.measures.isEmpty())
                        throw std::invalid_argument("a status row of the material holds no pieces");
                    const double delta = sum(b.measures) - sum(a.measures);
                    if (delta > 0)
                        in += delta;
                    else
                        out += -delta;
                }
            }
            total.inwards += in;
            total.outwards += out;
            if (m_hideZeros && in == 0.0 && out == 0.0)
                continue;
            StageReportPurchaseStockItem item{day, DoubleExtension::toDecimalPlaces(running),
                                              DoubleExtension::toDecimalPlaces(in),
                                              DoubleExtension::toDecimalPlaces(out), 0.0};
            running += in - out;
            item.closing = DoubleExtension::toDecimalPlaces(running);
            m_report.stockPurchaseItems.append(item);
        }
        if (m_report.stockPurchaseItems.isEmpty()) {
            total.opening = total.closing = initial;
        } else {
            total.opening = m_report.stockPurchaseItems.first().opening;
            total.closing = m_report.stockPurchaseItems.last().closing;
        }
    }

    // Within one day and one batch a piece counts once for each column's stage, and at every
    // change for any other stage.
    void countEntries(const BatchDay& group, StageCounts& counts) const
    {
        QHash<Stages, QSet<int>> counted;
        for (int i = 1; i < group.rows.size(); ++i) {
            const Snapshot& a = group.rows.at(i - 1);
            const Snapshot& b = group.rows.at(i);
            if (b.stages.size() < a.stages.size())
                throw std::invalid_argument("a status row holds fewer pieces than the row before it");
            for (int k = 0; k < a.stages.size(); ++k) {
                if (a.stages.at(k) == b.stages.at(k))
                    continue;
                const Stages stage = enumFromIndex<Stages>(b.stages.at(k));
                if (isColumn(stage)) {
                    QSet<int>& seen = counted[stage];
                    if (seen.contains(k))
                        continue;
                    seen.insert(k);
                }
                counts.add(stage);
            }
        }
    }

    bool isColumn(Stages stage) const
    {
        return std::any_of(m_columns.begin(), m_columns.end(),
                           [stage](const StageEntry& c) { return c.stage == stage; });
    }

    static void checkStages(const BatchDay& group)
    {
        // The first row is the row before the day, which may be the empty one.
        for (int i = 1; i < group.rows.size(); ++i)
            if (!std::all_of(group.rows.at(i).stages.begin(), group.rows.at(i).stages.end(), isStage))
                throw std::invalid_argument("a status row holds a stage index outside the stages");
    }

    void sales()
    {
        int running = finishedGoods(m_report.openingStats);
        const int initial = running;
        ReportSaleStockTotal& total = m_report.saleStockTotal;
        for (const QDate& day : m_period.days()) {
            StageCounts counts(m_columns);
            for (const BatchDay& group : nextDay(day)) {
                checkStages(group);
                countEntries(group, counts);
            }
            if (m_hideZeros && counts.allZero())
                continue;
            StageReportSaleStockItem item{day, running, {}, finishedGoods(stockOf(m_batches))};
            for (const StageEntry& column : m_columns)
                item.stageItems.append(stageItem(column.stage, counts.count(column.stage)));
            for (const auto& [stage, n] : counts.entries()) {
                auto found = std::find_if(total.stageItems.begin(), total.stageItems.end(),
                                          [stage = stage](const StageStockItem& s) { return s.stage == stage; });
                if (found == total.stageItems.end())
                    total.stageItems.append(stageItem(stage, n));
                else
                    found->stock += n;
            }
            running = item.closing;
            m_report.stockSaleItems.append(item);
        }
        if (m_report.stockSaleItems.isEmpty()) {
            total.opening = total.closing = initial;
            for (const StageEntry& column : m_columns)
                total.stageItems.append(stageItem(column.stage, 0));
        } else {
            total.opening = m_report.stockSaleItems.first().opening;
            total.closing = m_report.stockSaleItems.last().closing;
        }
    }

    const product_info& m_product;
    const ProductStockHistory& m_history;
    const StockPeriod& m_period;
    const LocalDays& m_days;
    const QList<StageEntry>& m_columns;
    const bool m_hideZeros;
    QHash<QString, Snapshot> m_batches; // each batch at its newest row so far
    QHash<qsizetype, Snapshot> m_noRowBefore;
    qsizetype m_next = 0; // the first row of `during` not yet taken
    ProductStockFigures m_report;
};

} // namespace

StockPeriod StockPeriod::of(const QDateTime& startDate, const QDateTime& endDate)
{
    return {startDate.toLocalTime().date(), endDate.toLocalTime().date()};
}

QDateTime StockPeriod::start() const
{
    return QDateTime(first, QTime(0, 0));
}

QDateTime StockPeriod::closingCutoff() const
{
    return QDateTime(last, QTime(23, 59, 59));
}

QList<QDate> StockPeriod::days() const
{
    QList<QDate> all;
    for (QDate d = first; d <= last; d = d.addDays(1))
        all.append(d);
    return all;
}

inventory_status_info StockComputation::getFakeInventoryStatus(int pieces)
{
    QStringList stages;
    for (int i = 0; i < pieces; ++i)
        stages << QStringLiteral("-1");
    return inventory_status_info{QStringLiteral("0"),
                                 QLatin1Char('[') + stages.join(QLatin1Char(',')) + QLatin1Char(']'),
                                 1,
                                 PieceArrays::unitValueToJson(QList<double>(pieces, 0.0)),
                                 0.0,
                                 QString(),
                                 QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                                 enumIndex(ActionTypes::create),
                                 QStringLiteral("0"),
                                 QString()};
}

ProductStockFigures StockComputation::compute(const product_info& product, const ProductStockHistory& history,
                                              const StockPeriod& period, const QList<StageEntry>& columns,
                                              bool hideZeros)
{
    return Computation(product, history, period, LocalDays(period), columns, hideZeros).run();
}

ReportProductTotal StockComputation::registerRow(const product_info& product, const ProductStockFigures& report)
{
    ReportProductTotal row{product, {}, {}, 0.0, 0.0};
    if (product.type == enumIndex(ProductType::purchase)) {
        row.purchaseTotal = report.purchaseTotal;
        return row;
    }
    row.opening = report.saleStockTotal.opening;
    row.closing = report.saleStockTotal.closing;
    for (const StageStockItem& item : report.saleStockTotal.stageItems)
        row.stageTotals.append(StageReportTotal{item.stage, report.openingStats.value(item.stage),
                                                report.closingStats.value(item.stage), item.stock});
    return row;
}

StageReportTotal ReportProductTotal::stageTotal(Stages stage) const
{
    for (const StageReportTotal& total : stageTotals)
        if (total.stage == stage)
            return total;
    return StageReportTotal{stage};
}

QCoro::Task<QList<ReportProductTotal>> StockComputation::registerRows(QList<product_info> products, StockPeriod period,
                                                                      QList<StageEntry> columns)
{
    auto work = [products = std::move(products), period, columns = std::move(columns)](sql::Connection& c) {
        QStringList ids;
        for (const product_info& p : products)
            ids << p.id;
        const QHash<QString, ProductStockHistory> histories =
            StockHistory::read(c, ids, period.start(), period.closingCutoff());
        const LocalDays days(period);
        QList<ReportProductTotal> rows;
        for (const product_info& product : products) {
            try {
                const ProductStockFigures report =
                    Computation(product, histories.value(product.id), period, days, columns, true).run();
                rows.append(registerRow(product, report));
            } catch (const std::exception& error) {
                qCWarning(lcReports).noquote()
                    << "The stock of" << product.code << "cannot be computed:" << error.what();
            }
        }
        return rows;
    };
    // Bound first: a temporary with a destructor inside a co_await expression is not safe here.
    QCoro::Task<QList<ReportProductTotal>> task = InventoryAppDatabase::instance().run(std::move(work));
    co_return co_await std::move(task);
}

QCoro::Task<ProductStockFigures> StockComputation::getStockReport(QDateTime startDate, QDateTime endDate,
                                                                  product_info product, QList<StageEntry> columns,
                                                                  bool hideZeros)
{
    const StockPeriod period = StockPeriod::of(startDate, endDate);
    auto work = [period, product = std::move(product), columns = std::move(columns), hideZeros](sql::Connection& c) {
        try {
            const QHash<QString, ProductStockHistory> histories =
                StockHistory::read(c, {product.id}, period.start(), period.closingCutoff());
            return compute(product, histories.value(product.id), period, columns, hideZeros);
        } catch (const std::exception& error) {
            qCWarning(lcReports).noquote() << "The stock of" << product.code << "cannot be computed:" << error.what();
            return ProductStockFigures{};
        }
    };
    // Bound first: a temporary with a destructor inside a co_await expression is not safe here.
    QCoro::Task<ProductStockFigures> task = InventoryAppDatabase::instance().run(std::move(work));
    co_return co_await std::move(task);
}
