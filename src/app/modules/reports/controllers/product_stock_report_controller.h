#pragma once

#include "app/connection/on_sync_service_listener.h"
#include "app/database/on_db_listener.h"
#include "app/modules/reports/controllers/stock_report_records.h"
#include "app/domain/constants.h"
#include "platform/state/bound_task.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QDateTime>

// The product stock register: for every product of one type its stock over a period. It
// recomputes on "Go", on a change of type, when a sync run stops and when stock or products
// change; the newest computation started sets the rows.
class ProductStockReportController : public rx::Controller, public OnDBListener, public OnSyncServiceListener {
public:
    ProductStockReportController();
    ~ProductStockReportController() override;

    rx::Rx<QString> searchTerm;
    rx::Rx<int> sortColumn{0};
    rx::Rx<bool> isSortAscending{false};
    rx::Rx<ProductType> reportType{ProductType::sales};
    rx::Rx<bool> isLoading{false};
    rx::RxList<StageEntry> selectedColumns;
    rx::RxList<StageEntry> allSaleStages;
    rx::Rx<QDateTime> startDate;
    rx::Rx<QDateTime> endDate;
    rx::RxList<ReportProductTotal> productTotals;
    rx::Rx<ReportDateRangeType> rangeType{ReportDateRangeType::range};

    // The company's sale stages and the stored columns, then a computation.
    QCoro::Task<void> loadProducts();
    QCoro::Task<void> fetchStockReport();

    void setSearchTerm(const QString& text) { searchTerm.set(text); }
    // The rows whose name, code or description contains the search text, case ignored.
    QList<ReportProductTotal> getFiltered() const;
    // 0 by name, 1 by code (lower case), reversed when not ascending; other columns keep the order.
    void sortProducts(int column, bool ascending);

    // The range choices: month and year keep the start's month and year.
    void setRangeType(ReportDateRangeType type);
    void setMonth(int month);
    void setYear(int year);
    void setType(ProductType type);
    // The chosen columns, shown at once and stored for both stock reports.
    void setColumns(QList<StageEntry> columns);

    // Every computed row in its present order (the search narrows the table only), under the
    // header of the columns shown.
    QList<QStringList> csvRecords() const;
    QString csvFileName() const;
    QCoro::Task<void> exportDataCSV();

    QList<ListenerTables> listenTables() const override;
    void onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object) override;
    void onSyncServiceUpdate(SyncServiceStatus status) override;

protected:
    void onReady() override;
    void onClose() override;

private:
    void stopListening();

    rx::LatestLoad m_load;
    rx::LatestLoad m_columnsLoad;
    bool m_listening = false;
};
