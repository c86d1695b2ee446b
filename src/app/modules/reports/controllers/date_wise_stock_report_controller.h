#pragma once

#include "app/database/schema/product_info.h"
#include "app/modules/reports/controllers/stock_report_records.h"
#include "platform/state/bound_task.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QDateTime>
#include <optional>

// The date stock report: one product's stock day by day over a period. It computes when it
// starts, on "Go" and when "Don't show zeros" changes; the newest computation sets the rows.
class DateWiseStockReportController : public rx::Controller {
public:
    DateWiseStockReportController(std::optional<product_info> product, QDateTime start, QDateTime end);

    rx::Rx<QDateTime> startDate;
    rx::Rx<QDateTime> endDate;
    rx::Rx<std::optional<product_info>> product;
    // The product whose figures the rows hold: the one picked when they were computed. A product
    // picked since changes the figures at the next "Go" only, and until then the figures keep
    // their own unit and package count.
    rx::Rx<std::optional<product_info>> figuresProduct;
    rx::RxList<StageEntry> selectedColumns;
    rx::RxList<StageEntry> allSaleStages;
    rx::RxList<StageReportSaleStockItem> saleRows;
    rx::RxList<StageReportPurchaseStockItem> purchaseRows;
    rx::Rx<bool> isLoading{false};
    rx::Rx<bool> hideZeros{false};
    // Replaced by each computation, before the rows are.
    ReportPurchaseTotal purchaseTotal;
    ReportSaleStockTotal saleStockTotal;

    // Reads the flag and the columns again, then computes.
    QCoro::Task<void> loadData();
    QCoro::Task<void> fetchStockReport();
    // Stores the flag, then reloads with it.
    QCoro::Task<void> setHideZeros(bool on);
    // The chosen columns, shown at once and stored for both stock reports.
    void setColumns(QList<StageEntry> columns);

    // The package multiplier of the figures shown (1 without a product).
    int multiplier() const;

    // What the table shows, under the header of the columns shown; empty without a product.
    QList<QStringList> csvRecords() const;
    QString csvFileName() const;
    QCoro::Task<void> exportData();

    static inline const QString hideZerosLabel = QStringLiteral("Don't show zeros");

protected:
    void onReady() override;

private:
    struct Settings;
    static QCoro::Task<Settings> readSettings(std::optional<bool> storingHideZeros = std::nullopt);
    QCoro::Task<void> loadSettings(QCoro::Task<Settings> reading);
    rx::LatestLoad m_load;
    rx::LatestLoad m_settingsLoad;
};
