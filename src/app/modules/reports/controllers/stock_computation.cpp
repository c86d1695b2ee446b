#include "stock_computation.h"

#include "app/database/inventory_app_database.h"
#include "app/domain/constants.h"
#include "app/domain/extensions.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/log_categories.h"

#include <QDebug>

#include <cmath>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace {

// One status row read: the stage index and the measure of each piece, where the history (or the
// computation, for the row before a batch's first) keeps them.
struct Snapshot {
    std::span<const int> stages;
    std::span<const double> measures;
};

bool isStage(int index)
{
    return index >= 0 && index < enumCount<Stages>();
}

bool allStages(const Snapshot& batch)
{
    return std::all_of(batch.stages.begin(), batch.stages.end(), isStage);
}

// A batch at its newest row so far, with the measures of its pieces in finished goods: a register
// asks for those of all batches at every day with a change.
struct BatchState {
    Snapshot row;
    double fg = 0.0;
    double lfg = 0.0;
};

// Each batch's state by its place in the history's batches; none before its first row.
using BatchStates = std::vector<std::optional<BatchState>>;

// Visits the measure of each piece of a row with its stage. A row whose stages cannot all be read
// counts nothing, as the stock statistics do.
template <class F>
void forEachPiece(const Snapshot& batch, F visit)
{
    if (!allStages(batch))
        return;
    for (std::size_t k = 0; k < batch.stages.size(); ++k)
        visit(batch.stages[k], k < batch.measures.size() ? batch.measures[k] : 0.0);
}

BatchState stateAt(const Snapshot& row)
{
    BatchState state{row};
    forEachPiece(row, [&](int stage, double measure) {
        if (stage == enumIndex(Stages::saleFG))
            state.fg += measure;
        else if (stage == enumIndex(Stages::saleLFG))
            state.lfg += measure;
    });
    return state;
}

// The stock per stage of the batches' newest rows: the measures of their pieces summed.
QMap<Stages, double> stockOf(const BatchStates& batches)
{
    QMap<Stages, double> stock;
    for (const std::optional<BatchState>& state : batches)
        if (state)
            forEachPiece(state->row,
                         [&](int stage, double measure) { stock[enumFromIndex<Stages>(stage)] += measure; });
    return stock;
}

double sum(std::span<const double> values)
{
    double total = 0.0;
    for (double v : values)
        total += v;
    return total;
}

int finishedGoods(double fg, double lfg)
{
    return int(std::trunc(fg + lfg));
}

int finishedGoods(const QMap<Stages, double>& stock)
{
    return finishedGoods(stock.value(Stages::saleFG), stock.value(Stages::saleLFG));
}

// The same as finishedGoods(stockOf(batches)), from each batch's own sums.
int finishedGoods(const BatchStates& batches)
{
    double fg = 0.0;
    double lfg = 0.0;
    for (const std::optional<BatchState>& state : batches) {
        if (state) {
            fg += state->fg;
            lfg += state->lfg;
        }
    }
    return finishedGoods(fg, lfg);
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
    qint32 batch;
    std::vector<Snapshot> rows;
};

// Pieces entering stages on one day: the columns first, in their order, then other stages as
// they occur.
class StageCounts {
public:
    explicit StageCounts(const QList<StageEntry>& columns)
    {
        for (const StageEntry& column : columns)
            slot(column.stage);
        m_columns = m_counts.size();
    }
    // As new, for the next day, keeping the storage.
    void reset()
    {
        m_counts.resize(m_columns);
        for (auto& entry : m_counts)
            entry.second = 0;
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
    qsizetype m_columns = 0;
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

    // The local day of an instant in seconds since the epoch. `hint`, the place of the day found
    // last, is looked at first: a history's rows are read oldest first.
    QDate of(qint64 t, qsizetype& hint) const
    {
        const qsizetype n = m_midnights.size();
        if (hint < 0 || hint + 1 >= n || t < m_midnights.at(hint))
            hint = std::upper_bound(m_midnights.begin(), m_midnights.end(), t) - m_midnights.begin() - 1;
        while (hint + 1 < n && m_midnights.at(hint + 1) <= t)
            ++hint;
        if (hint >= 0 && hint + 1 < n && m_midnights.at(hint + 1) - m_midnights.at(hint) == 86'400)
            return QDate::fromJulianDay(m_first.toJulianDay() + hint); // addDays, without its checks per row
        return QDateTime::fromSecsSinceEpoch(t).date();
    }

private:
    QDate m_first;
    QList<qint64> m_midnights; // of the period's days and the day after, in seconds since the epoch
};

class Computation {
public:
    // With `keepDays` false only the totals are made (what a register shows).
    Computation(const product_info& product, const ProductStockHistory& history, const StockPeriod& period,
                const LocalDays& days, const QList<StageEntry>& columns, bool hideZeros, bool keepDays = true)
        : m_product(product),
          m_history(history),
          m_period(period),
          m_days(days),
          m_columns(columns),
          m_hideZeros(hideZeros),
          m_keepDays(keepDays),
          m_columnOf(enumCount<Stages>(), -1),
          m_counts(columns),
          m_batches(history.batches.size())
    {
        for (qsizetype i = 0; i < columns.size(); ++i)
            m_columnOf[enumIndex(columns.at(i).stage)] = int(i);
    }

    ProductStockFigures run()
    {
        const ProductType type = productType();
        if (!m_history.unreadable.isEmpty())
            throw std::invalid_argument(m_history.unreadable.toStdString());
        for (const HistoryRow& row : m_history.before)
            m_batches[row.batch] = stateAt(read(row));
        qint32 mostPieces = 0;
        for (const HistoryRow& row : m_history.during)
            mostPieces = std::max(mostPieces, row.stageCount);
        m_noStages = QList<int>(mostPieces, -1);
        m_noMeasures = QList<double>(mostPieces, 0.0);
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

    Snapshot read(const HistoryRow& row) const { return {m_history.stagesOf(row), m_history.measuresOf(row)}; }

    // The row standing before a batch's first one: `pieces` pieces in no stage with no measure.
    Snapshot noRowBefore(qsizetype pieces) const
    {
        return {std::span<const int>(m_noStages.constData(), std::size_t(pieces)),
                std::span<const double>(m_noMeasures.constData(), std::size_t(pieces))};
    }

    // The local day of the first row not yet taken; invalid when every row is taken.
    QDate nextRowDay()
    {
        if (m_next >= m_history.during.size())
            return {};
        if (m_nextDayOf != m_next) {
            m_nextDay = m_days.of(m_history.during.at(m_next).date, m_dayHint);
            m_nextDayOf = m_next;
        }
        return m_nextDay;
    }

    // The period's first day from `day` on that can show something: any day, or with zeros hidden
    // only one with rows. Invalid past the period.
    QDate shownFrom(QDate day)
    {
        if (m_hideZeros) {
            const QDate next = nextRowDay();
            if (!next.isValid())
                return {};
            day = std::max(day, next);
        }
        return day.isValid() && day <= m_period.last ? day : QDate();
    }

    // The day's rows grouped by batch in the order of each batch's first row, each group led by
    // the batch's row before the day; the batches then stand at their last row of the day. The
    // groups' storage is kept from day to day.
    std::span<const BatchDay> nextDay(const QDate& day)
    {
        qsizetype count = 0;
        while (m_next < m_history.during.size()) {
            const HistoryRow& row = m_history.during.at(m_next);
            const QDate rowDay = nextRowDay();
            if (rowDay > day)
                break;
            ++m_next;
            if (rowDay < day)
                continue; // before the period's first day cannot happen: the read starts there
            const Snapshot snapshot = read(row);
            auto group = std::find_if(m_groups.begin(), m_groups.begin() + count,
                                      [&](const BatchDay& g) { return g.batch == row.batch; });
            if (group == m_groups.begin() + count) {
                if (count == qsizetype(m_groups.size()))
                    m_groups.emplace_back();
                group = m_groups.begin() + count++;
                const std::optional<BatchState>& before = m_batches[row.batch];
                group->batch = row.batch;
                group->rows.clear();
                group->rows.push_back(before ? before->row : noRowBefore(qsizetype(snapshot.stages.size())));
            }
            group->rows.push_back(snapshot);
            m_batches[row.batch] = stateAt(snapshot);
        }
        return {m_groups.data(), std::size_t(count)};
    }

    void purchase()
    {
        double running = m_report.openingStats.value(Stages::purchaseStock);
        const double initial = running;
        ReportPurchaseTotal& total = m_report.purchaseTotal;
        std::optional<StageReportPurchaseStockItem> first;
        StageReportPurchaseStockItem last;
        for (QDate day = shownFrom(m_period.first); day.isValid(); day = shownFrom(day.addDays(1))) {
            double in = 0.0;
            double out = 0.0;
            for (const BatchDay& group : nextDay(day)) {
                for (std::size_t i = 1; i < group.rows.size(); ++i) {
                    const Snapshot& a = group.rows[i - 1];
                    const Snapshot& b = group.rows[i];
                    if (a.measures.empty() || b.measures.empty())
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
            if (!first)
                first = item;
            last = item;
            if (m_keepDays)
                m_report.stockPurchaseItems.append(item);
        }
        if (!first) {
            total.opening = total.closing = initial;
        } else {
            total.opening = first->opening;
            total.closing = last.closing;
        }
    }

    // Within one day and one batch a piece counts once for each column's stage, and at every
    // change for any other stage.
    void countEntries(const BatchDay& group, StageCounts& counts)
    {
        bool seenCleared = false;
        std::size_t stride = 0;
        for (const Snapshot& row : group.rows)
            stride = std::max(stride, row.stages.size());
        for (std::size_t i = 1; i < group.rows.size(); ++i) {
            const Snapshot& a = group.rows[i - 1];
            const Snapshot& b = group.rows[i];
            if (b.stages.size() < a.stages.size())
                throw std::invalid_argument("a status row holds fewer pieces than the row before it");
            const std::size_t pieces = a.stages.size();
            for (std::size_t k = 0; k < pieces; ++k) {
                if (a.stages[k] == b.stages[k])
                    continue;
                const int column = m_columnOf.at(b.stages[k]);
                if (column >= 0) {
                    // Which pieces entered each column's stage this day, one flag per column and piece.
                    if (!seenCleared) {
                        m_seen.assign(std::size_t(m_columns.size()) * stride, 0);
                        seenCleared = true;
                    }
                    char& seen = m_seen[std::size_t(column) * stride + k];
                    if (seen)
                        continue;
                    seen = 1;
                }
                counts.add(enumFromIndex<Stages>(b.stages[k]));
            }
        }
    }

    static void checkStages(const BatchDay& group)
    {
        // The first row is the row before the day, which may be the empty one.
        for (std::size_t i = 1; i < group.rows.size(); ++i)
            if (!allStages(group.rows[i]))
                throw std::invalid_argument("a status row holds a stage index outside the stages");
    }

    void sales()
    {
        int running = finishedGoods(m_report.openingStats);
        const int initial = running;
        ReportSaleStockTotal& total = m_report.saleStockTotal;
        StageCounts& counts = m_counts;
        std::optional<int> firstOpening;
        for (QDate day = shownFrom(m_period.first); day.isValid(); day = shownFrom(day.addDays(1))) {
            counts.reset();
            for (const BatchDay& group : nextDay(day)) {
                checkStages(group);
                countEntries(group, counts);
            }
            if (m_hideZeros && counts.allZero())
                continue;
            const int closing = finishedGoods(m_batches);
            if (!firstOpening)
                firstOpening = running;
            if (m_keepDays) {
                StageReportSaleStockItem item{day, running, {}, closing};
                for (const StageEntry& column : m_columns)
                    item.stageItems.append(stageItem(column.stage, counts.count(column.stage)));
                m_report.stockSaleItems.append(item);
            }
            for (const auto& [stage, n] : counts.entries()) {
                auto found = std::find_if(total.stageItems.begin(), total.stageItems.end(),
                                          [stage = stage](const StageStockItem& s) { return s.stage == stage; });
                if (found == total.stageItems.end())
                    total.stageItems.append(stageItem(stage, n));
                else
                    found->stock += n;
            }
            running = closing;
        }
        if (!firstOpening) {
            total.opening = total.closing = initial;
            for (const StageEntry& column : m_columns)
                total.stageItems.append(stageItem(column.stage, 0));
        } else {
            total.opening = *firstOpening;
            total.closing = running;
        }
    }

    const product_info& m_product;
    const ProductStockHistory& m_history;
    const StockPeriod& m_period;
    const LocalDays& m_days;
    const QList<StageEntry>& m_columns;
    const bool m_hideZeros;
    const bool m_keepDays;
    QList<int> m_columnOf; // for each stage, its column's place, or -1
    StageCounts m_counts;
    BatchStates m_batches;
    QList<int> m_noStages; // the pieces of the row before a batch's first, as many as any row holds
    QList<double> m_noMeasures;
    std::vector<BatchDay> m_groups;
    std::vector<char> m_seen;
    qsizetype m_next = 0; // the first row of `during` not yet taken
    qsizetype m_nextDayOf = -1; // the row whose day m_nextDay holds
    QDate m_nextDay;
    qsizetype m_dayHint = -1;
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
        const LocalDays days(period);
        QList<ReportProductTotal> rows;
        rows.reserve(products.size());
        StockHistory::forEach(c, ids, period.start(), period.closingCutoff(),
                              [&](qsizetype place, const ProductStockHistory& history) {
                                  const product_info& product = products.at(place);
                                  try {
                                      const ProductStockFigures report =
                                          Computation(product, history, period, days, columns, true, false).run();
                                      rows.append(registerRow(product, report));
                                  } catch (const std::exception& error) {
                                      qCWarning(lcReports).noquote()
                                          << "The stock of" << product.code << "cannot be computed:" << error.what();
                                  }
                              });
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
            ProductStockFigures figures;
            StockHistory::forEach(c, {product.id}, period.start(), period.closingCutoff(),
                                  [&](qsizetype, const ProductStockHistory& history) {
                                      figures = compute(product, history, period, columns, hideZeros);
                                  });
            return figures;
        } catch (const std::exception& error) {
            qCWarning(lcReports).noquote() << "The stock of" << product.code << "cannot be computed:" << error.what();
            return ProductStockFigures{};
        }
    };
    // Bound first: a temporary with a destructor inside a co_await expression is not safe here.
    QCoro::Task<ProductStockFigures> task = InventoryAppDatabase::instance().run(std::move(work));
    co_return co_await std::move(task);
}
