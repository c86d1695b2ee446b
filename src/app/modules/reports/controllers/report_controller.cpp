/*
 * Lists the documents of one type within a period, optionally narrowed to a client and a product,
 * and exports them as CSV. Starting up fills the pick lists, then loads the documents; each load
 * copies the current choices, runs the query as database work and sorts the result by date. The
 * export takes the rows as loaded and sorted, one record per item. Pick lists and documents have
 * separate latest-load guards.
 */
#include "report_controller.h"

#include "app/database/inventory_app_database.h"
#include "app/database/models/client_db.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/product_db.h"
#include "app/modules/reports/controllers/csv_text.h"
#include "app/modules/reports/controllers/report_export.h"
#include "app/modules/reports/controllers/report_texts.h"
#include "app/utils/document_assembly.h"
#include "app/domain/extensions.h"
#include "app/domain/unit_of_measures.h"
#include "app/utils/utils.h"
#include "platform/core/clock.h"
#include "app/domain/log_categories.h"

#include <QDebug>

namespace {

// The entry that stands for no client filter. Its id is the marker selectClient looks for, so the
// two must keep using the same constant.
client_info allClients()
{
    client_info entry;
    entry.id = ReportController::all;
    entry.name = ReportController::all;
    return entry;
}

product_info allProducts()
{
    product_info entry;
    entry.id = ReportController::all;
    entry.name = ReportController::all;
    return entry;
}

struct PickLists {
    QList<client_info> clients;
    QList<product_info> products;
};

QCoro::Task<PickLists> readPickLists(DocTypes docType)
{
    // Inward documents are paired with suppliers and purchase products, other types with customers
    // and sales products.
    const bool inward = docType == DocTypes::inward;
    PickLists lists;
    lists.clients =
        co_await ClientDB::instance().getClientsByType(inward ? ClientType::supplier : ClientType::customer);
    lists.products =
        co_await ProductDB::instance().getProductByType(inward ? ProductType::purchase : ProductType::sales);
    co_return lists;
}

// The date stays a date and the other columns become text, with a missing client or number as an
// empty string that sorts first when ascending. An unknown column gives an empty key for each row,
// so the order stays as it was.
QVariant sortKey(const ReportInfo& row, int column)
{
    switch (column) {
    case 0:
        return row.doc.inventoryDate;
    case 1:
        return row.client ? row.client->name : QString();
    case 2:
        return row.doc.dcNo;
    case 3:
        return row.doc.poNo.value_or(QString());
    case 4:
        return row.doc.invoiceNo.value_or(QString());
    default:
        return {};
    }
}

bool lessThan(const QVariant& a, const QVariant& b)
{
    // Testing one side is enough, since both keys come from the same column. Dates are compared as
    // moments, not as text.
    if (a.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime();
    return a.toString() < b.toString(); // by UTF-16 code unit, case kept
}

} // namespace

ReportController::ReportController(DocTypes docType) : selectedDocType(enumIndex(docType))
{
    startDate.set(QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
    endDate.set(Clock::now());
}

void ReportController::onReady()
{
    start();
}

QCoro::Task<void> ReportController::start()
{
    // Until the read finishes, the lists offer the "all" entries alone; the results are then added
    // behind them.
    clients.assign({allClients()});
    products.assign({allProducts()});
    return m_lists.run(
        readPickLists(enumFromIndex<DocTypes>(selectedDocType)),
        [this](PickLists lists) {
            clients.assign(QList<client_info>{allClients()} + lists.clients);
            products.assign(QList<product_info>{allProducts()} + lists.products);
            return getData();
        },
        rx::LogError{lcReports, "The clients and products of the register cannot be read:"});
}

void ReportController::selectClient(const client_info& client)
{
    // The "all" entry is stored as no selection, which getData turns into a query without a client
    // filter.
    selectedClient.set(client.id == all ? std::nullopt : std::optional(client));
}

void ReportController::selectProduct(const product_info& product)
{
    selectedProduct.set(product.id == all ? std::nullopt : std::optional(product));
}

void ReportController::setRange(const QDate& first, const QDate& last)
{
    startDate.set(QDateTime(first, QTime(0, 0)));
    endDate.set(QDateTime(last, QTime(0, 0)));
}

// Moves the end to the last millisecond of its local day. setRange stores midnight, so a range
// ending on 5 March would otherwise leave out documents from later that day.
QDateTime ReportController::loadEnd() const
{
    const QDate last = endDate().toLocalTime().date();
    return QDateTime(last, QTime(23, 59, 59, 999));
}

QCoro::Task<void> ReportController::getData()
{
    isLoading.set(true);
    // The old rows go at once, so they are not shown beside newly chosen filters while the load
    // runs.
    reportRows.clear();
    const QDateTime start = startDate();
    const QDateTime end = loadEnd();
    const int docType = selectedDocType;
    const std::optional<QString> clientId = selectedClient() ? std::optional(selectedClient()->id) : std::nullopt;
    const std::optional<QString> productId = selectedProduct() ? std::optional(selectedProduct()->id) : std::nullopt;
    // Captures copies of the choices and not the controller, so the work neither depends on its
    // lifetime nor sees choices changed during the run.
    auto work = [start, end, docType, clientId, productId](sql::Connection& c) {
        QList<ReportInfo> documents =
            DocumentAssembly::assemble(c, InventoryDB::getReportData(c, start, end, docType, clientId), false);
        // The product is filtered after assembly because the test needs the items. A matching
        // document keeps its other items too, and a document without items is dropped, as none_of
        // is true for an empty list.
        if (productId) {
            documents.removeIf([&](const ReportInfo& document) {
                return std::none_of(document.items.begin(), document.items.end(),
                                    [&](const ReportProductItem& item) { return item.product.id == *productId; });
            });
        }
        return documents;
    };
    QCoro::Task<QList<ReportInfo>> loading = InventoryAppDatabase::instance().run(std::move(work));
    return m_load.run(
        std::move(loading),
        [this](QList<ReportInfo> rows) {
            reportRows.assign(std::move(rows));
            // Each load goes back to date order, ascending, whatever column was sorted before;
            // sort also updates the observables for column and direction.
            sort(0, true);
            isLoading.set(false);
        },
        [this](const std::exception& error) {
            qCWarning(lcReports).noquote() << "The challan register cannot be read:" << error.what();
            isLoading.set(false);
        });
}

void ReportController::sort(int column, bool ascending)
{
    sortColumn.set(column);
    isSortAscending.set(ascending);
    QList<ReportInfo> rows = reportRows.values();
    // The sort is stable, and descending order swaps the operands, so rows with equal keys keep
    // their order in both directions.
    std::stable_sort(rows.begin(), rows.end(), [&](const ReportInfo& a, const ReportInfo& b) {
        return ascending ? lessThan(sortKey(a, column), sortKey(b, column))
                         : lessThan(sortKey(b, column), sortKey(a, column));
    });
    reportRows.assign(std::move(rows));
}

QString ReportController::clientHeader() const
{
    // Anything other than outward counts as a supplier document, in line with title.
    return selectedDocType == enumIndex(DocTypes::outward) ? QStringLiteral("Customer") : QStringLiteral("Supplier");
}

QString ReportController::title() const
{
    return selectedDocType == enumIndex(DocTypes::outward) ? QStringLiteral("Sales Report")
                                                           : QStringLiteral("Purchase Report");
}

QString ReportController::unitName(const ReportProductItem& item)
{
    // A failed conversion gives an empty unit name, so one such item does not stop the whole
    // export.
    try {
        return UnitConverter().getUnitName(item.product.baseUnit, item.unit);
    } catch (const std::exception&) {
        return QString();
    }
}

QString ReportController::convertInventoryListToCsv() const
{
    QList<QStringList> records{{QStringLiteral("Date"), QStringLiteral("Challan Number"), QStringLiteral("Client Name"),
                                QStringLiteral("Note"), QStringLiteral("Product"), QStringLiteral("Quantity"),
                                QStringLiteral("Unit Value"), QStringLiteral("Unit"),
                                QStringLiteral("Total Quantity")}};
    for (const ReportInfo& row : reportRows.values()) {
        // A document with three items gives three records that repeat its date, number, client and
        // note; one without items gives none.
        for (const ReportProductItem& item : row.items) {
            records << QStringList{ReportTexts::day(row.doc.inventoryDate),
                                   row.doc.dcNo,
                                   row.client ? row.client->name : QStringLiteral("N/A"),
                                   row.note,
                                   item.product.name,
                                   QString::number(item.pieces),
                                   DoubleExtension::toDecimalPlacesString(item.unitValue),
                                   unitName(item),
                                   DoubleExtension::toDecimalPlacesString(item.pieces * item.unitValue)};
        }
    }
    return CsvText::text(records);
}

QString ReportController::csvFileName() const
{
    // The name holds the period alone, without the document type or the filters.
    return ReportTexts::periodStem(startDate(), endDate()) + QStringLiteral(".csv");
}

QCoro::Task<void> ReportController::saveFile()
{
    return ReportExport::save(csvFileName(), convertInventoryListToCsv());
}
