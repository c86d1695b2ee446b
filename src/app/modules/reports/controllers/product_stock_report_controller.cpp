/*
 * Computes a stock register with one row per product of the chosen type and keeps it current while
 * data changes. Loading reads the sale stages and columns first, then the products, then their
 * rows; a change of type or the end of a sync run goes through that whole path, a database change
 * through the computation alone. The loading flag is shared: it is raised before a computation and
 * lowered on success or failure, and database updates are ignored while it is up. Search, sorting
 * and export work on the computed rows without reading the database.
 */
#include "product_stock_report_controller.h"

#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/product_db.h"
#include "app/modules/reports/controllers/csv_text.h"
#include "app/modules/reports/controllers/report_export.h"
#include "app/modules/reports/controllers/report_texts.h"
#include "app/modules/reports/controllers/stock_columns.h"
#include "app/modules/reports/controllers/stock_computation.h"
#include "platform/core/clock.h"
#include "app/domain/log_categories.h"

#include <QDebug>

namespace {

QDateTime midnight(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

QString lowerName(const ReportProductTotal& row)
{
    return row.product.name.toLower();
}

QString lowerCode(const ReportProductTotal& row)
{
    return row.product.code.toLower();
}

} // namespace

// The period starts as the current month so far, in local time: opened on 17 May, it runs from 1
// May 00:00 to the present moment.
ProductStockReportController::ProductStockReportController()
{
    const QDateTime now = Clock::now();
    const QDate today = now.toLocalTime().date();
    startDate.set(midnight(QDate(today.year(), today.month(), 1)));
    endDate.set(now);
}

ProductStockReportController::~ProductStockReportController()
{
    // The database and the sync service were given this pointer, so it is withdrawn here as well,
    // in case the controller is destroyed without onClose. After onClose the call does nothing.
    stopListening();
}

void ProductStockReportController::onReady()
{
    // Raised before the listeners are added, so a database update during the first load does not
    // start a second computation.
    isLoading.set(true);
    loadProducts();
    InventoryAppDatabase::instance().addListener(this);
    SyncService::instance().addListener(this);
    m_listening = true;
}

void ProductStockReportController::onClose()
{
    stopListening();
}

void ProductStockReportController::stopListening()
{
    if (!m_listening)
        return;
    // The flag keeps registration and removal paired: a second call returns early, and so does a
    // call before onReady.
    m_listening = false;
    InventoryAppDatabase::instance().removeListener(this);
    SyncService::instance().removeListener(this);
}

QCoro::Task<void> ProductStockReportController::loadProducts()
{
    // The lambda captures nothing on purpose of lifetime: captures live in the closure object,
    // which is gone when this method returns, while the coroutine may still be running.
    auto read = []() -> QCoro::Task<std::pair<QList<StageEntry>, QList<StageEntry>>> {
        const QList<StageEntry> stages = co_await InventoryStages().getCompanySaleStages();
        QCoro::Task<QList<StageEntry>> columnsRead = StockColumns::load(stages);
        QList<StageEntry> columns = co_await std::move(columnsRead);
        co_return std::pair{stages, columns};
    };
    return m_columnsLoad.run(
        read(),
        [this](std::pair<QList<StageEntry>, QList<StageEntry>> loaded) {
            allSaleStages.assign(loaded.first);
            selectedColumns.assign(loaded.second);
            return fetchStockReport();
        },
        [this](const std::exception& error) {
            qCWarning(lcReports).noquote() << "The stock report columns cannot be read:" << error.what();
            // No computation follows a failed read, so the flag is lowered here; left up, it would
            // make onDBUpdate ignore further changes.
            isLoading.set(false);
        });
}

QCoro::Task<void> ProductStockReportController::fetchStockReport()
{
    isLoading.set(true);
    // Type, period and columns are passed by value and so live in the coroutine's own frame.
    // Changing them on the page during a run does not alter that run.
    auto compute = [](ProductType type, StockPeriod period,
                      QList<StageEntry> columns) -> QCoro::Task<QList<ReportProductTotal>> {
        QList<product_info> products = co_await ProductDB::instance().getProductByType(type);
        QCoro::Task<QList<ReportProductTotal>> rows =
            StockComputation::registerRows(std::move(products), period, std::move(columns));
        co_return co_await std::move(rows);
    };
    return m_load.run(
        compute(reportType(), StockPeriod::of(startDate(), endDate()), selectedColumns.values()),
        [this](QList<ReportProductTotal> rows) {
            productTotals.assign(std::move(rows));
            isLoading.set(false);
        },
        [this](const std::exception& error) {
            qCWarning(lcReports).noquote() << "The product stock register cannot be computed:" << error.what();
            isLoading.set(false);
        });
}

// An empty term keeps all rows. Otherwise both sides are lowered, so "AB" finds "Cable"; the
// description is optional and is tested only when present.
QList<ReportProductTotal> ProductStockReportController::getFiltered() const
{
    const QString term = searchTerm().toLower();
    if (term.isEmpty())
        return productTotals.values();
    QList<ReportProductTotal> kept;
    for (const ReportProductTotal& row : productTotals.values()) {
        if (row.product.name.toLower().contains(term) || row.product.code.toLower().contains(term)
            || (row.product.description && row.product.description->toLower().contains(term)))
            kept.append(row);
    }
    return kept;
}

void ProductStockReportController::sortProducts(int column, bool ascending)
{
    if (column == 0 || column == 1) {
        const auto key = column == 0 ? lowerName : lowerCode;
        QList<ReportProductTotal> rows = productTotals.values();
        std::stable_sort(rows.begin(), rows.end(), [&](const ReportProductTotal& a, const ReportProductTotal& b) {
            // Descending order swaps the operands instead of negating the result. Negation would
            // make equal keys compare as less both ways, which std::stable_sort does not allow;
            // swapped, rows with equal keys keep their order.
            return ascending ? key(a) < key(b) : key(b) < key(a);
        });
        productTotals.assign(std::move(rows));
    }
    sortColumn.set(column);
    isSortAscending.set(ascending);
}

void ProductStockReportController::setRangeType(ReportDateRangeType type)
{
    // Set before the dates, because setYear reads it to choose between one month and a whole year.
    // The plain range choice leaves the dates untouched.
    rangeType.set(type);
    const QDate start = startDate().toLocalTime().date();
    if (type == ReportDateRangeType::month)
        setMonth(start.month());
    else if (type == ReportDateRangeType::year)
        setYear(start.year());
}

void ProductStockReportController::setMonth(int month)
{
    const QDate first(startDate().toLocalTime().date().year(), month, 1);
    startDate.set(midnight(first));
    // The last day is the day before the first of the next month, which handles month lengths,
    // leap years and December: for February 2024 it is 1 March minus one day, 29 February. The end
    // is the midnight at which that day begins.
    endDate.set(midnight(first.addMonths(1).addDays(-1)));
}

void ProductStockReportController::setYear(int year)
{
    // In month mode the month stays and only the year moves, so March 2023 becomes March 2024. In
    // the other modes the period becomes 1 January to 31 December.
    if (rangeType() == ReportDateRangeType::month) {
        const QDate first(year, startDate().toLocalTime().date().month(), 1);
        startDate.set(midnight(first));
        endDate.set(midnight(first.addMonths(1).addDays(-1)));
    } else {
        startDate.set(midnight(QDate(year, 1, 1)));
        endDate.set(midnight(QDate(year, 12, 31)));
    }
}

void ProductStockReportController::setType(ProductType type)
{
    reportType.set(type);
    loadProducts();
}

void ProductStockReportController::setColumns(QList<StageEntry> columns)
{
    selectedColumns.assign(columns);
    StockColumns::store(std::move(columns));
}

// Purchase products get one header record and six cells per row. The sales layout has two header
// records and a width that grows by six cells per stage column.
QList<QStringList> ProductStockReportController::csvRecords() const
{
    using ReportTexts::real;
    const QList<ReportProductTotal>& rows = productTotals.values();
    QList<QStringList> records;
    if (reportType() == ProductType::purchase) {
        records << QStringList{QStringLiteral("Product Name"),  QStringLiteral("Product Code"),
                               QStringLiteral("Opening Stock"), QStringLiteral("Inwards"),
                               QStringLiteral("Outwards"),      QStringLiteral("Closing Stock")};
        for (const ReportProductTotal& row : rows) {
            const ReportPurchaseTotal& t = row.purchaseTotal;
            records << QStringList{row.product.name, row.product.code, real(t.opening),
                                   real(t.inwards),  real(t.outwards), real(t.closing)};
        }
        return records;
    }
    QStringList first{QStringLiteral("Product Name"), QStringLiteral("Product Code"),
                      QStringLiteral("Opening Stock Box"), QStringLiteral("Opening Stock (Pkg)")};
    // Four blanks stand under the four fixed headings. Each stage then adds six cells to both
    // headers, with its name above "Stock", and two closing cells end them: two stages give 4 + 12
    // + 2 = 18 cells.
    QStringList second(4, QString());
    for (const StageEntry& column : selectedColumns.values()) {
        first << QString() << QString() << column.name << QString() << QString() << QString();
        second << QStringLiteral("Opening") << QString() << QStringLiteral("Stock") << QString()
               << QStringLiteral("Closing") << QString();
    }
    first << QStringLiteral("Closing Stock") << QStringLiteral("Closing Stock (Pkg)");
    second << QString() << QString();
    records << first << second;
    for (const ReportProductTotal& row : rows) {
        const double pkg = row.product.pkgMultiplier;
        QStringList record{row.product.name, row.product.code, real(row.opening), real(row.opening * pkg)};
        for (const StageEntry& column : selectedColumns.values()) {
            const auto found = std::find_if(row.stageTotals.begin(), row.stageTotals.end(),
                                            [&](const StageReportTotal& t) { return t.stage == column.stage; });
            if (found == row.stageTotals.end()) {
                // A stage without a total still fills its six cells, or the values of later stages
                // would slide under the wrong headings.
                record << QStringList(6, QStringLiteral("0"));
                continue;
            }
            // Each of the three figures is written as it is and then times the multiplier, making
            // six cells: 2.5 with a multiplier of 12 gives 2.5 and 30.
            for (double value : {found->openingAtStage, found->movedIn, found->closingAtStage})
                record << real(value) << real(value * pkg);
        }
        record << real(row.closing) << real(row.closing * pkg);
        records << record;
    }
    return records;
}

QString ProductStockReportController::csvFileName() const
{
    return ReportTexts::periodStem(startDate(), endDate()) + QLatin1Char('(')
        + (reportType() == ProductType::sales ? QStringLiteral("sales") : QStringLiteral("purchase"))
        + QStringLiteral(").csv");
}

QCoro::Task<void> ProductStockReportController::exportDataCSV()
{
    return ReportExport::save(csvFileName(), CsvText::text(csvRecords()));
}

QList<ListenerTables> ProductStockReportController::listenTables() const
{
    return {ListenerTables::inventory_status_info, ListenerTables::inventory_info, ListenerTables::inventory_doc_info,
            ListenerTables::product_info};
}

void ProductStockReportController::onDBUpdate(ListenerTables table, const QString&, ListenerEvents, const std::any&)
{
    // Updates during a sync run are skipped because the end of the run reloads everything once,
    // instead of recomputing for each change.
    if (SyncService::instance().isSyncing() || !listenTables().contains(table) || isLoading())
        return;
    fetchStockReport();
}

void ProductStockReportController::onSyncServiceUpdate(SyncServiceStatus status)
{
    // Goes through loadProducts, so the stages and columns are read again as well as the figures.
    if (status == SyncServiceStatus::stopped)
        loadProducts();
}
