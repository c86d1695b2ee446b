/*
 * Shows stored documents page by page and keeps them current. Each change of kind, search, order
 * or page ends in readPage(), which builds one request from the observables and m_order and lets
 * the newest read fill the rows and counts. Database and sync notices go through loadDocuments(),
 * which also resets the order and the page. Listening starts in onInit() and ends once, in
 * onClose() or the destructor, whichever comes first.
 */
#include "view_inventory_controller.h"

#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/utils/document_assembly.h"
#include "app/domain/log_categories.h"

#include <QDebug>

#include <algorithm>

namespace {

// Every date a document can carry.
const QDateTime firstDate(QDate(1990, 1, 1), QTime(0, 0));
const QDateTime lastDate(QDate(2050, 1, 1), QTime(0, 0));

// The term must already be in lower case, as only the text is lowered here; a missing text matches
// nothing.
bool contains(const std::optional<QString>& text, const QString& term)
{
    return text && text->toLower().contains(term);
}

bool matches(const ReportInfo& row, const QString& term)
{
    if (row.doc.dcNo.toLower().contains(term) || contains(row.doc.invoiceNo, term) || contains(row.doc.poNo, term))
        return true;
    return std::any_of(row.items.begin(), row.items.end(),
                       [&](const ReportProductItem& item) { return item.inventory.batchNo.toLower().contains(term); });
}

// -1, 0 or 1 by the column's key; 0 for a column that does not sort.
int compare(const ReportInfo& a, const ReportInfo& b, int column)
{
    // Built on "less than" alone, so one helper serves dates, texts and sizes.
    const auto order = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case ViewInventoryController::date:
        return order(a.doc.inventoryDate, b.doc.inventoryDate);
    case ViewInventoryController::dcNo:
        return order(a.doc.dcNo, b.doc.dcNo);
    case ViewInventoryController::poNo:
        return order(a.doc.poNo.value_or(QString()), b.doc.poNo.value_or(QString()));
    case ViewInventoryController::products:
        return order(a.items.size(), b.items.size());
    case ViewInventoryController::invoiceNo:
        return order(a.doc.invoiceNo.value_or(QString()), b.doc.invoiceNo.value_or(QString()));
    default:
        return 0;
    }
}

} // namespace

ViewInventoryController::~ViewInventoryController()
{
    // Covers a controller destroyed without onClose(); the flag in stopListening() makes the
    // second call harmless.
    stopListening();
}

void ViewInventoryController::onInit()
{
    loadDocuments();
    InventoryAppDatabase::instance().addListener(this);
    SyncService::instance().addListener(this);
    m_listening = true;
}

void ViewInventoryController::onClose()
{
    stopListening();
}

void ViewInventoryController::stopListening()
{
    if (!m_listening)
        return;
    m_listening = false;
    InventoryAppDatabase::instance().removeListener(this);
    SyncService::instance().removeListener(this);
}

QList<ListenerTables> ViewInventoryController::listenTables() const
{
    return {ListenerTables::inventory_doc_info, ListenerTables::inventory_info};
}

QCoro::Task<void> ViewInventoryController::loadDocuments()
{
    isLoading.set(true);
    reportRows.clear();
    // Earlier sorts are forgotten here, so they no longer break ties after a reload.
    m_order = {{DocumentPage::SortKey::dcNo, true}};
    sortColumn.set(dcNo);
    isSortAscending.set(true);
    page.set(0);
    return readPage();
}

QCoro::Task<void> ViewInventoryController::readPage()
{
    // The offset counts documents, not pages: page 2 with 20 rows starts at document 40.
    DocumentPage::Request request{firstDate,  lastDate, docTypeFilter(), searchTerm(), m_order, page() * rowsPerPage,
                                  rowsPerPage};
    // Taking a new number outdates every read begun before this one.
    const quint64 ticket = ++*m_newestRead;
    // Captures the shared counter, not the controller, so the question can still be asked on the
    // worker after the controller has gone.
    auto stillWanted = [newest = m_newestRead, ticket] { return newest->load() == ticket; };
    return m_load.run(
        DocumentAssembly::loadPage(std::move(request), std::move(stillWanted)),
        [this](DocumentAssembly::ListPage listed) {
            // The counts first, so that whoever hears of the rows finds them beside their counts.
            matchingCount.set(listed.matching);
            hasDocuments.set(listed.anyDocument);
            // With 40 matches, page 2 starts at 40 and is past the end, so (40 - 1) / 20 gives
            // page 1. With no match the division gives 0, and the test for a page above 0 keeps an
            // empty list from being read over and over.
            if (page() > 0 && page() * rowsPerPage >= listed.matching) {
                // The page is gone (the list became shorter): the last one is shown.
                page.set(std::max(0, (listed.matching - 1) / rowsPerPage));
                // isLoading stays true here, because the second read ends it.
                readPage();
                return;
            }
            reportRows.assign(std::move(listed.rows));
            isLoading.set(false);
        },
        [this](const std::exception& error) {
            qCWarning(lcInventory).noquote() << "The documents cannot be read:" << error.what();
            // The counts are emptied with the rows, so a failed read does not leave figures from
            // the last good one.
            matchingCount.set(0);
            hasDocuments.set(false);
            reportRows.clear();
            isLoading.set(false);
        });
}

void ViewInventoryController::setDocTypeFilter(int docType)
{
    docTypeFilter.set(docType);
    loadDocuments();
}

void ViewInventoryController::setSearchTerm(const QString& text)
{
    searchTerm.set(text);
    // The old page number may lie beyond the narrower result.
    page.set(0);
    readPage();
}

void ViewInventoryController::sortInventory(int column, bool ascending)
{
    QList<ReportInfo> rows = reportRows.values();
    // Descending swaps the arguments instead of negating the result, so equal rows still compare
    // as equal and the stable sort keeps their order.
    std::stable_sort(rows.begin(), rows.end(), [column, ascending](const ReportInfo& a, const ReportInfo& b) {
        return ascending ? compare(a, b, column) < 0 : compare(b, a, column) < 0;
    });
    // The rows first, so that whoever hears of the new order finds them in it.
    reportRows.assign(std::move(rows));
    sortColumn.set(column);
    isSortAscending.set(ascending);
    if (!isSortable(column))
        return;
    // The sortable columns are numbered as the keys.
    const auto key = DocumentPage::SortKey(column - date);
    // Moves the key to the front: after a sort by date and then by document number, asking for
    // date again gives date first, document number second.
    m_order.removeIf([key](const DocumentPage::Order& order) { return order.key == key; });
    m_order.prepend({key, ascending});
    readPage();
}

void ViewInventoryController::showPage(int shown)
{
    if (shown == page())
        return;
    // Only the lower end is limited here; a number too high is corrected by readPage() once the
    // count is known.
    page.set(std::max(0, shown));
    readPage();
}

QList<ReportInfo> ViewInventoryController::getFiltered() const
{
    return filtered(reportRows.values(), searchTerm());
}

QList<ReportInfo> ViewInventoryController::filtered(const QList<ReportInfo>& rows, const QString& term)
{
    // Must agree with the store's own search, or rows would vanish from the page on hand.
    if (term.isEmpty())
        return rows;
    const QString wanted = term.toLower();
    QList<ReportInfo> kept;
    for (const ReportInfo& row : rows) {
        if (matches(row, wanted))
            kept.append(row);
    }
    return kept;
}

void ViewInventoryController::onDBUpdate(ListenerTables table, const QString&, ListenerEvents, const std::any&)
{
    // A running sync writes many rows; its end reloads once.
    if (SyncService::instance().isSyncing())
        return;
    if (table == ListenerTables::inventory_doc_info || table == ListenerTables::inventory_info)
        loadDocuments();
}

void ViewInventoryController::onSyncServiceUpdate(SyncServiceStatus status)
{
    // Other states of the sync reload nothing, so one run costs one load.
    if (status == SyncServiceStatus::stopped)
        loadDocuments();
}
