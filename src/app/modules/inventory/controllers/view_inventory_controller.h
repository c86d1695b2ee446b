#pragma once

#include "app/connection/on_sync_service_listener.h"
#include "app/database/on_db_listener.h"
#include "app/utils/inventory_records/report_info.h"
#include "platform/state/bound_task.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>

// The document list: every stock document of the chosen kind with its product lines, always as
// stored. It reloads when a document or a batch is written (here or taken from the server) and
// at the end of every sync, whose own writes it ignores while the sync runs. Loads may overlap;
// the newest one decides what is listed.
class ViewInventoryController : public rx::Controller, public OnDBListener, public OnSyncServiceListener {
public:
    static constexpr int rowsPerPage = 20;
    // The columns the list sorts by, as numbered in its table.
    enum Column { date, dcNo, poNo, products, invoiceNo, client };

    // One entry per document, in display order.
    rx::RxList<ReportInfo> reportRows;
    rx::Rx<bool> isLoading{false};
    // -1 for every kind, else a DocTypes index.
    rx::Rx<int> docTypeFilter{-1};
    rx::Rx<QString> searchTerm;
    rx::Rx<int> sortColumn{0};
    rx::Rx<bool> isSortAscending{false};

    ~ViewInventoryController() override;

    // Empties the list, reads the documents of the chosen kind and lists them by document number,
    // ascending. A load that fails leaves the list empty; it is logged, and the next trigger
    // loads again. The search term stays and goes on filtering.
    QCoro::Task<void> loadDocuments();
    // Sets the kind and loads, also when the kind did not change.
    void setDocTypeFilter(int docType);
    void setSearchTerm(const QString& text);

    // Sorts the list by a column's key: the date, the document number, the PO number, the number
    // of lines or the invoice number (a missing number counts as ""); texts by character code.
    // Any other column keeps the order. Records the column and direction.
    void sortInventory(int column, bool ascending);
    static bool isSortable(int column) { return column >= date && column <= invoiceNo; }

    // The listed documents that the search term matches, in their order.
    QList<ReportInfo> getFiltered() const;
    // An empty term passes all; else the document, invoice or PO number, or the batch number of
    // any line, contains the term, letter case ignored.
    static QList<ReportInfo> filtered(const QList<ReportInfo>& rows, const QString& term);

    QList<ListenerTables> listenTables() const override;
    void onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object) override;
    void onSyncServiceUpdate(SyncServiceStatus status) override;

protected:
    void onInit() override;
    void onClose() override;

private:
    void showSorted(QList<ReportInfo> rows, int column, bool ascending);
    void stopListening();

    rx::LatestLoad m_load;
    bool m_listening = false;
};
