#pragma once

#include "app/connection/on_sync_service_listener.h"
#include "app/database/on_db_listener.h"
#include "app/database/queries/document_page.h"
#include "app/utils/inventory_records/report_info.h"
#include "platform/state/bound_task.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>

#include <atomic>
#include <memory>

// The document list: the stock documents of the chosen kind with their product lines, always as
// stored, a page at a time. The store chooses, orders and counts the documents; only the shown
// page's documents are built. It reloads when a document or a batch is written (here or taken
// from the server) and at the end of every sync, whose own writes it ignores while the sync
// runs. Reads may overlap; the newest one decides what is shown.
class ViewInventoryController : public rx::Controller, public OnDBListener, public OnSyncServiceListener {
public:
    static constexpr int rowsPerPage = 20;
    // The columns the list sorts by, as numbered in its table.
    enum Column { date, dcNo, poNo, products, invoiceNo, client };

    // The documents of the shown page, in display order.
    rx::RxList<ReportInfo> reportRows;
    // The documents the search term keeps, over every page.
    rx::Rx<int> matchingCount{0};
    // Whether the chosen kind has any document, whatever the search term.
    rx::Rx<bool> hasDocuments{false};
    // The shown page, from 0.
    rx::Rx<int> page{0};
    rx::Rx<bool> isLoading{false};
    // -1 for every kind, else a DocTypes index.
    rx::Rx<int> docTypeFilter{-1};
    rx::Rx<QString> searchTerm;
    rx::Rx<int> sortColumn{0};
    rx::Rx<bool> isSortAscending{false};

    ~ViewInventoryController() override;

    // Empties the list and reads the first page of the documents of the chosen kind, by document
    // number, ascending. A load that fails leaves the list empty; it is logged, and the next
    // trigger loads again. The search term stays and goes on filtering.
    QCoro::Task<void> loadDocuments();
    // Sets the kind and loads, also when the kind did not change.
    void setDocTypeFilter(int docType);
    // Sets the term and reads the first page of the documents it keeps; until that page comes,
    // the term narrows the rows on hand.
    void setSearchTerm(const QString& text);

    // Sorts the list by a column's key: the date, the document number, the PO number, the number
    // of lines or the invoice number (a missing number counts as ""); texts by character code;
    // ties keep the order they had. Any other column keeps the order. Records the column and
    // direction. The rows on hand are sorted at once, and the shown page is read in the new order.
    void sortInventory(int column, bool ascending);
    static bool isSortable(int column) { return column >= date && column <= invoiceNo; }
    // Reads another page; one past the last shows the last.
    void showPage(int page);

    // The rows on hand that the search term matches, in their order.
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
    QCoro::Task<void> readPage();
    void stopListening();

    // The sorts asked for, the newest first, each key once: together they give the order.
    QList<DocumentPage::Order> m_order;
    // The number of the newest read, asked on the worker so that a replaced read is skipped.
    std::shared_ptr<std::atomic<quint64>> m_newestRead = std::make_shared<std::atomic<quint64>>(0);
    rx::LatestLoad m_load;
    bool m_listening = false;
};
