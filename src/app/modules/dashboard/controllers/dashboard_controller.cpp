/*
 * Reads the dashboard's stock figures from the database and keeps them current. The free functions
 * are coroutines that gather departments, products and statistics into plain values; a callback
 * handed to a LatestLoad then writes the result into the observables. The tiles and each of the
 * two tables have a LatestLoad of their own, so they load side by side. A table's sort state sits
 * in observables beside it and is applied again to freshly loaded rows. Listening starts in onInit
 * and has to end before the object goes, since it registers itself by a plain pointer.
 */
#include "dashboard_controller.h"

#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/preferences.h"
#include "app/database/models/product_db.h"
#include "app/domain/unit_of_measures.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"

#include <QDebug>

#include <algorithm>

namespace {

// How a figure stored in the default unit of a product's category is shown: in the unit the
// statistics name when both indices are known, else as stored with no unit name.
struct ShownUnit {
    // An index of -1 marks an unknown unit, which show() takes as a sign to leave the figure
    // alone.
    int category = -1;
    int unit = -1;
    QString name;

    static ShownUnit of(const ProductStats* stats)
    {
        if (!stats || stats->baseUnit < 0 || stats->unit < 0)
            return {};
        // An index that names no category or unit (a row from a newer or broken client) shows
        // the stored figure rather than failing the whole load.
        try {
            const Unit unit = UnitConverter().getUnitForCategory(stats->baseUnit, stats->unit);
            return {stats->baseUnit, stats->unit, unit.displayName};
        } catch (const std::exception&) {
            return {};
        }
    }

    // With no known category nothing is converted: a stored 250 comes back as 250.
    double show(double stored) const
    {
        return category < 0 ? stored : UnitConverter().convertFromDefaultUnit(category, unit, stored);
    }
};

// The pointer leads into the container inside stats, so it is good only while that object lives
// unchanged. Null means that the stage has no figures.
const ProductStats* statsAt(const ProductStagesStats& stats, Stages stage)
{
    const auto found = stats.stats.constFind(stage);
    return found == stats.stats.cend() ? nullptr : &found.value();
}

// A stage without figures still yields a cell, with zero stock and a multiplier of 1, so a row has
// a cell for each column.
StageStockItem cellOf(const StageEntry& column, const ProductStagesStats& stats)
{
    const ProductStats* s = statsAt(stats, column.stage);
    if (!s)
        return {column.stage, 0.0, 0.0, QString(), 1};
    const ShownUnit unit = ShownUnit::of(s);
    return {column.stage, unit.show(s->count), unit.show(s->used), unit.name, s->pkgMultiplier};
}

// The index counts departments, without the name column. A row with too few cells counts as zero
// stock, so it can still be sorted.
double stockAt(const ProductWithStats& row, int cell)
{
    const QList<StageStockItem>& cells = row.cells();
    return cell < cells.size() ? cells.at(cell).stock : 0.0;
}

void sortRows(QList<ProductWithStats>& rows, int column, bool ascending)
{
    const auto less = [column](const ProductWithStats& a, const ProductWithStats& b) {
        if (column == 0)
            return a.product.name < b.product.name; // code unit by code unit
        return stockAt(a, column - 1) < stockAt(b, column - 1);
    };
    // Descending order swaps the arguments instead of negating the result: a negated comparison
    // would call equal rows smaller than each other and break the strict ordering that
    // std::stable_sort requires. Rows that tie keep their incoming order in both directions, so
    // stocks 5, 8, 5 become 8, 5, 5 with the first 5 still ahead of the second.
    std::stable_sort(rows.begin(), rows.end(), [&](const ProductWithStats& a, const ProductWithStats& b) {
        return ascending ? less(a, b) : less(b, a);
    });
}

QCoro::Task<QList<StageEntry>> departmentsOf(ProductType type)
{
    // Lives in the coroutine's frame, so it outlasts the suspended read.
    const InventoryStages stages;
    if (type == ProductType::sales)
        co_return co_await stages.getCompanySaleStages();
    co_return co_await stages.getCompanyPurchaseStages();
}

// The chosen product's stock at each department of its kind.
QCoro::Task<QList<StageTile>> readTiles(product_info product)
{
    // The product was taken by value, so the coroutine keeps its own copy across the waits even if
    // another one is chosen meanwhile.
    const ProductStagesStats stats = co_await InventoryDB::instance().getProductStats(product.id);
    const bool sale = product.type == enumIndex(ProductType::sales);
    const QList<StageEntry> departments = co_await departmentsOf(sale ? ProductType::sales : ProductType::purchase);
    QList<StageTile> tiles;
    for (const StageEntry& department : departments) {
        // A department for which the product has no figures still gets a tile, with amount 0 and
        // no unit name.
        const ProductStats* s = statsAt(stats, department.stage);
        const ShownUnit unit = ShownUnit::of(s);
        double stored = 0.0;
        // For a purchase material the purchaseUsed tile shows what was used; the other tiles show
        // the count.
        if (s)
            stored = !sale && department.stage == Stages::purchaseUsed ? s->used : s->count;
        const double amount = unit.show(stored);
        const int pkg = s ? s->pkgMultiplier : 1;
        // An amount of 12 with a multiplier of 10 reads as 120 units. Purchase tiles leave this
        // label empty.
        const QString subLabel = sale ? wholeNumberText(amount * pkg) + QStringLiteral(" units") : QString();
        tiles.append(
            {department.stage, department.name, subLabel, department.icon, department.color, amount, unit.name});
    }
    co_return tiles;
}

// The recent products of one kind with their stock at each department, in recent-activity order.
QCoro::Task<ProductsTable> readTable(ProductType type)
{
    const QList<StageEntry> columns = co_await departmentsOf(type);
    const QList<product_info> products = co_await ProductDB::instance().getRecentProductByType(type);
    QList<ProductWithStats> rows;
    for (const product_info& product : products) {
        // Each product's read is awaited before the next begins, so the rows keep the order of the
        // product list.
        const ProductStagesStats stats = co_await InventoryDB::instance().getProductStats(product.id);
        QList<StageStockItem> cells;
        // Cells follow the order of the columns, because sorting finds a department's stock by its
        // position alone.
        for (const StageEntry& column : columns)
            cells.append(cellOf(column, stats));
        ProductWithStats row{product, {}, {}};
        (type == ProductType::sales ? row.saleCells : row.purchaseCells) = cells;
        rows.append(row);
    }
    co_return ProductsTable{columns, rows};
}

} // namespace

DashboardController::~DashboardController()
{
    // Covers a controller that is destroyed without onClose having run.
    stopListening();
}

// The loads are started but not awaited: a QCoro task runs from the call on and continues after
// its handle is dropped. Tiles are left out, as they need a chosen product.
void DashboardController::onInit()
{
    getSalesProducts();
    getPurchaseProduct();
    InventoryAppDatabase::instance().addListener(this);
    SyncService::instance().addListener(this);
    m_listening = true;
}

void DashboardController::onClose()
{
    stopListening();
}

// May run twice, from onClose and again from the destructor; the flag lets only the first call
// remove the listeners.
void DashboardController::stopListening()
{
    if (!m_listening)
        return;
    m_listening = false;
    InventoryAppDatabase::instance().removeListener(this);
    SyncService::instance().removeListener(this);
}

// Each table listed here has a case in onDBUpdate, which ignores the rest, so the two have to
// change together.
QList<ListenerTables> DashboardController::listenTables() const
{
    return {ListenerTables::preference_info, ListenerTables::product_info, ListenerTables::inventory_info,
            ListenerTables::inventory_status_info, ListenerTables::inventory_doc_info};
}

// The choice is stored first, because loadDashboardTiles() takes the product from selectedProduct
// and not as an argument.
void DashboardController::onProductSelected(product_info product)
{
    selectedProduct.set(std::move(product));
    loadDashboardTiles();
}

QCoro::Task<void> DashboardController::loadDashboardTiles()
{
    const std::optional<product_info> product = selectedProduct();
    if (!product) {
        // A load still under way for an earlier product must not fill the tiles again once they
        // are cleared.
        m_tilesLoad.invalidate();
        salesTiles.clear();
        purchaseTiles.clear();
        co_return;
    }
    // Settled before the wait, so the tiles land in the list that fits the product they were read
    // for. The other list is emptied, which leaves one kind on show.
    const bool sale = product->type == enumIndex(ProductType::sales);
    co_await m_tilesLoad.run(
        readTiles(*product),
        [this, sale](QList<StageTile> tiles) {
            (sale ? salesTiles : purchaseTiles).assign(tiles);
            (sale ? purchaseTiles : salesTiles).clear();
        },
        rx::LogError{lcApp, "The dashboard's tiles cannot be loaded:"});
}

QCoro::Task<void> DashboardController::getSalesProducts()
{
    co_await loadTable(ProductType::sales);
}

QCoro::Task<void> DashboardController::getPurchaseProduct()
{
    co_await loadTable(ProductType::purchase);
}

QCoro::Task<void> DashboardController::loadTable(ProductType type)
{
    return side(type).load.run(
        readTable(type),
        [this, type](ProductsTable table) {
            // The sort state is read when the rows arrive, not when the load starts, so a sort
            // chosen in between applies to them too.
            TableSide& mine = side(type);
            // Rows come in recent-activity order; a sort the user chose outlives the reload.
            if (mine.sorted())
                sortRows(table.rows, mine.sortColumn(), mine.ascending());
            mine.table.set(table);
        },
        rx::LogError{lcApp, "The dashboard's products cannot be loaded:"});
}

void DashboardController::sortProductSales(int column, bool ascending)
{
    sortTable(ProductType::sales, column, ascending);
}

void DashboardController::sortProductPurchase(int column, bool ascending)
{
    sortTable(ProductType::purchase, column, ascending);
}

// Sorts a copy of the rows already shown, without reading the database. Rows that tie keep the
// order they had on screen.
void DashboardController::sortTable(ProductType type, int column, bool ascending)
{
    TableSide& mine = side(type);
    ProductsTable table = mine.table();
    sortRows(table.rows, column, ascending);
    // The sort state is set before the table, so a listener that reacts to the new rows finds the
    // column and direction that match them.
    mine.sortColumn.set(column);
    mine.ascending.set(ascending);
    mine.sorted.set(true);
    mine.table.set(table);
}

void DashboardController::reloadAll()
{
    loadDashboardTiles();
    getSalesProducts();
    getPurchaseProduct();
}

void DashboardController::onDBUpdate(ListenerTables table, const QString& id, ListenerEvents, const std::any&)
{
    // A running sync writes many rows; its end reloads everything once.
    if (SyncService::instance().isSyncing())
        return;
    switch (table) {
    // The id of the preference picks the table to reload; other preferences reload nothing.
    case ListenerTables::preference_info:
        if (id == enumName(Preferences::saleStages))
            getSalesProducts();
        else if (id == enumName(Preferences::purchaseStages))
            getPurchaseProduct();
        break;
    // The id is not looked at here: a change to any row reloads both tables and the tiles.
    case ListenerTables::product_info:
    case ListenerTables::inventory_info:
    case ListenerTables::inventory_status_info:
        reloadAll();
        break;
    case ListenerTables::inventory_doc_info:
        getSalesProducts();
        getPurchaseProduct();
        loadDashboardTiles();
        break;
    default:
        break;
    }
}

// The result holds either a message and no batches, or an empty message and at least one batch.
QCoro::Task<TileOpening> DashboardController::openTile(StageTile tile)
{
    // A copy, so the answer concerns the product chosen at the tap even if the choice changes
    // during the read.
    const std::optional<product_info> product = selectedProduct();
    if (!product)
        co_return TileOpening{QStringLiteral("Please select the product"), {}};
    const QList<DashboardBatchItemByStage> batches =
        co_await InventoryDB::instance().getBatchListByStage(tile.stage, product->id);
    if (batches.isEmpty())
        co_return TileOpening{
            QStringLiteral("No data found for ") + tile.stageName + QStringLiteral(" in the inventory."), {}};
    co_return TileOpening{QString(), batches};
}

bool DashboardController::canMoveOnFrom(Stages stage)
{
    return stage != Stages::saleDispatch && stage != Stages::purchaseUsed;
}

QCoro::Task<QList<product_info>> DashboardController::loadProductChoices()
{
    co_return co_await ProductDB::instance().getAllProducts();
}

bool DashboardController::productMatches(const product_info& product, const QString& search)
{
    // Blanks at the ends do not count but those inside do: " AB " finds "Cable", while "a b" does
    // not.
    const QString wanted = search.trimmed().toLower();
    return wanted.isEmpty() || product.name.toLower().contains(wanted) || product.code.toLower().contains(wanted);
}

void DashboardController::onSyncServiceUpdate(SyncServiceStatus status)
{
    // The tiles too: a sync may have changed the chosen product's stock.
    if (status == SyncServiceStatus::stopped) {
        getSalesProducts();
        getPurchaseProduct();
        loadDashboardTiles();
    }
}
