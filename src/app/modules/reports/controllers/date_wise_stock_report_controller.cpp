/*
 * Computes one product's stock per day and turns the result into CSV records. A load reads the
 * zero flag, the sale stages and the columns, publishes them and then starts the computation,
 * whose result replaces the totals and rows. Settings loads and computations each have their own
 * latest-load guard. The export reads the rows and the product they were computed for, not the
 * product picked at that moment.
 */
#include "date_wise_stock_report_controller.h"

#include "app/database/models/preference_db.h"
#include "app/modules/reports/controllers/csv_text.h"
#include "app/modules/reports/controllers/report_export.h"
#include "app/modules/reports/controllers/report_texts.h"
#include "app/modules/reports/controllers/stock_columns.h"
#include "app/modules/reports/controllers/stock_computation.h"
#include "app/domain/log_categories.h"

#include <QDebug>

namespace {

// Returns the stock of the first item with this stage. A stage without an item counts as 0, so its
// column still gets a cell.
double stockAt(const QList<StageStockItem>& items, Stages stage)
{
    for (const StageStockItem& item : items)
        if (item.stage == stage)
            return item.stock;
    return 0.0;
}

} // namespace

struct DateWiseStockReportController::Settings {
    bool hideZeros = false;
    QList<StageEntry> saleStages;
    QList<StageEntry> columns;
};

// Stores the zero choice first when one is given; the worker answers in order, so the settings
// read after it hold the choice just stored.
QCoro::Task<DateWiseStockReportController::Settings>
DateWiseStockReportController::readSettings(std::optional<bool> storingHideZeros)
{
    if (storingHideZeros) {
        try {
            QCoro::Task<void> storing =
                PreferenceDB::instance().putBoolean(Preferences::isRemoveZeroInStockReport, *storingHideZeros);
            co_await std::move(storing);
        } catch (const std::exception& error) {
            // A failed store does not end the load: the flag is then read as it stands in the
            // preferences, and the report is computed with that value.
            qCWarning(lcReports).noquote() << "The zero choice was not stored:" << error.what();
        }
    }
    Settings settings;
    settings.hideZeros = co_await PreferenceDB::instance().getBoolean(Preferences::isRemoveZeroInStockReport);
    settings.saleStages = co_await InventoryStages().getCompanySaleStages();
    // The stages must be read first, because the column load takes them as its input.
    QCoro::Task<QList<StageEntry>> columns = StockColumns::load(settings.saleStages);
    settings.columns = co_await std::move(columns);
    co_return settings;
}

DateWiseStockReportController::DateWiseStockReportController(std::optional<product_info> shown, QDateTime start,
                                                             QDateTime end)
{
    startDate.set(std::move(start));
    endDate.set(std::move(end));
    product.set(std::move(shown));
}

void DateWiseStockReportController::onReady()
{
    loadData();
}

QCoro::Task<void> DateWiseStockReportController::loadData()
{
    return loadSettings(readSettings());
}

// Takes the reading as a task, so a plain reload and one that first stores the flag share the same
// steps afterwards.
QCoro::Task<void> DateWiseStockReportController::loadSettings(QCoro::Task<Settings> reading)
{
    return m_settingsLoad.run(
        std::move(reading),
        [this](Settings settings) {
            hideZeros.set(settings.hideZeros);
            selectedColumns.assign(settings.columns);
            allSaleStages.assign(settings.saleStages);
            isLoading.set(false);
            // The computation starts after the flag and columns are published, since it takes both
            // from these observables.
            return fetchStockReport();
        },
        rx::LogError{lcReports, "The date stock report settings cannot be read:"});
}

QCoro::Task<void> DateWiseStockReportController::fetchStockReport()
{
    isLoading.set(true);
    if (!product()) {
        // Without a product there is nothing to compute, but an earlier computation may still be
        // running. It is invalidated so that its result does not arrive later; the rows already
        // shown stay.
        m_load.invalidate();
        isLoading.set(false);
        co_return;
    }
    QCoro::Task<ProductStockFigures> computing =
        StockComputation::getStockReport(startDate(), endDate(), *product(), selectedColumns.values(), hideZeros());
    // The product is copied when the computation starts. If another one is picked before the
    // result arrives, the figures are still labelled with the product they belong to.
    QCoro::Task<void> applying = m_load.run(std::move(computing), [this, computed = *product()](ProductStockFigures report) {
        figuresProduct.set(computed);
        // The totals are plain fields that notify nobody, so they are set before the rows: whoever
        // reacts to the new rows finds matching totals.
        purchaseTotal = report.purchaseTotal;
        saleStockTotal = report.saleStockTotal;
        saleRows.assign(report.stockSaleItems);
        purchaseRows.assign(report.stockPurchaseItems);
        isLoading.set(false);
    });
    co_await std::move(applying);
}

QCoro::Task<void> DateWiseStockReportController::setHideZeros(bool on)
{
    // Shown at once, before the store and the read; the reload then sets the flag again from the
    // stored preference.
    hideZeros.set(on);
    // The reload is the settings load itself, so it reaches this controller only while it exists.
    return loadSettings(readSettings(on));
}

void DateWiseStockReportController::setColumns(QList<StageEntry> columns)
{
    selectedColumns.assign(columns);
    StockColumns::store(std::move(columns));
}

int DateWiseStockReportController::multiplier() const
{
    return figuresProduct() ? figuresProduct()->pkgMultiplier : 1;
}

QList<QStringList> DateWiseStockReportController::csvRecords() const
{
    using ReportTexts::real;
    QList<QStringList> records;
    if (!figuresProduct())
        return records;
    const int pkg = multiplier();
    // The rows decide the layout: sale rows give the sales table, purchase rows alone the purchase
    // table. With neither, the type of the product decides, so an empty sales report still gets
    // its own header.
    const bool sales =
        !saleRows.isEmpty() || (purchaseRows.isEmpty() && figuresProduct()->type == enumIndex(ProductType::sales));
    if (sales) {
        QStringList header{QStringLiteral("Date"), QStringLiteral("Opening Stock(Box)"),
                           QStringLiteral("Opening Stock(Items)")};
        for (const StageEntry& column : selectedColumns.values())
            header << column.name;
        header << QStringLiteral("Closing Stock(Items)") << QStringLiteral("Closing Stock(Box)");
        records << header;
        for (const StageReportSaleStockItem& day : saleRows.values()) {
            // Opening and closing are counted in boxes, and items are boxes times the multiplier.
            // The count is widened to 64 bits before multiplying: 3,000,000 boxes of 1,000 make
            // 3,000,000,000 items, more than a 32-bit int holds.
            QStringList record{ReportTexts::day(day.date), QString::number(day.opening),
                               QString::number(qint64(day.opening) * pkg)};
            // Walks the columns in the header's order, so each stock lands under its stage name.
            for (const StageEntry& column : selectedColumns.values())
                record << real(stockAt(day.stageItems, column.stage));
            // Items come before boxes here, the reverse of the opening pair, to match the header.
            record << QString::number(qint64(day.closing) * pkg) << QString::number(day.closing);
            records << record;
        }
        return records;
    }
    records << QStringList{QStringLiteral("Date"), QStringLiteral("Opening Stock"), QStringLiteral("Inwards"),
                           QStringLiteral("Outwards"), QStringLiteral("Closing Stock")};
    for (const StageReportPurchaseStockItem& day : purchaseRows.values())
        records << QStringList{ReportTexts::day(day.date), real(day.opening), real(day.inwards), real(day.outwards),
                               real(day.closing)};
    return records;
}

// The product code follows the period in parentheses, so code P12 ends the name with "(P12).csv";
// "-" takes its place while there are no figures.
QString DateWiseStockReportController::csvFileName() const
{
    return ReportTexts::periodStem(startDate(), endDate()) + QLatin1Char('(')
        + (figuresProduct() ? figuresProduct()->code : QStringLiteral("-")) + QStringLiteral(").csv");
}

QCoro::Task<void> DateWiseStockReportController::exportData()
{
    return ReportExport::save(csvFileName(), CsvText::text(csvRecords()));
}
