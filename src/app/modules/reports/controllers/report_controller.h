#pragma once

#include "app/database/schema/client_info.h"
#include "app/database/schema/product_info.h"
#include "app/domain/constants.h"
#include "app/utils/inventory_records/report_info.h"
#include "platform/state/bound_task.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QDateTime>
#include <optional>

// One challan register: the inward documents with their suppliers, or the outward ones with
// their customers, over a date range, optionally of one client and one product. It loads once
// its pick lists are read and then only on "Go".
class ReportController : public rx::Controller {
public:
    explicit ReportController(DocTypes docType);

    const int selectedDocType;
    rx::RxList<ReportInfo> reportRows;
    rx::Rx<QDateTime> startDate;
    rx::Rx<QDateTime> endDate;
    // The pick lists, each led by its "All" entry.
    rx::RxList<client_info> clients;
    rx::RxList<product_info> products;
    rx::Rx<std::optional<client_info>> selectedClient;
    rx::Rx<std::optional<product_info>> selectedProduct;
    rx::Rx<bool> isLoading{false};
    rx::Rx<int> sortColumn{0};
    rx::Rx<bool> isSortAscending{true};

    static inline const QString all = QStringLiteral("All");
    // A range chosen in the picker: both days at 00:00.
    void setRange(const QDate& first, const QDate& last);
    // The last moment a load takes in: the end of the end date's day, so the documents of the
    // last day are all listed whatever the end date's time of day.
    QDateTime loadEnd() const;
    // Choosing the "All" entry sets no filter.
    void selectClient(const client_info& client);
    void selectProduct(const product_info& product);

    QCoro::Task<void> start();
    QCoro::Task<void> getData();
    void sort(int column, bool ascending);

    QString clientHeader() const;
    QString title() const;

    // The unit's display name of an item ("" when either index is negative).
    static QString unitName(const ReportProductItem& item);
    QString convertInventoryListToCsv() const;
    QString csvFileName() const;
    QCoro::Task<void> saveFile();

protected:
    void onReady() override;

private:
    rx::LatestLoad m_lists;
    rx::LatestLoad m_load;
};
