#pragma once

#include "app/connection/on_sync_service_listener.h"
#include "app/database/on_db_listener.h"
#include "app/database/schema/product_info.h"
#include "app/utils/inventory_records/dashboard_records.h"
#include "platform/state/bound_task.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>

#include <memory>
#include <optional>

// What the inventory dashboard shows: the chosen product's stock at each department, and the
// ten most recently active sale products and purchase materials with their stock everywhere.
// Figures are in each product's own unit. It reloads on the data store's changes, and on the end
// of a sync (whose own writes it ignores while the sync runs).
class DashboardController : public rx::Controller,
                            public OnDBListener,
                            public OnSyncServiceListener,
                            public std::enable_shared_from_this<DashboardController> {
public:
    rx::RxList<StageTile> salesTiles;
    rx::RxList<StageTile> purchaseTiles;
    rx::Rx<ProductsTable> salesTable;
    rx::Rx<ProductsTable> purchaseTable;
    rx::Rx<int> salesSortColumn{0};
    rx::Rx<bool> isSalesSortAscending{false};
    rx::Rx<int> purchaseSortColumn{0};
    rx::Rx<bool> isPurchaseSortAscending{false};
    // Whether the user has sorted the table: until then its rows stay in recent-activity order
    // and no header claims an order.
    rx::Rx<bool> isSalesSorted{false};
    rx::Rx<bool> isPurchaseSorted{false};
    rx::Rx<std::optional<product_info>> selectedProduct;

    void onProductSelected(product_info product);
    QCoro::Task<void> loadDashboardTiles();
    QCoro::Task<void> getSalesProducts();
    QCoro::Task<void> getPurchaseProduct();
    // Column 0 sorts by name, column n by the stock at department n - 1. Reloads keep the sort.
    void sortProductSales(int column, bool ascending);
    void sortProductPurchase(int column, bool ascending);

    // What a tap on a tile leads to: a message for the user, or the batches to list.
    QCoro::Task<TileOpening> openTile(StageTile tile);
    // Whether a listed batch can be moved on from the tile's stage (dispatched and used-up
    // pieces go nowhere).
    static bool canMoveOnFrom(Stages stage);
    // The products the picker offers: every live product of both kinds, by name.
    QCoro::Task<QList<product_info>> loadProductChoices();
    // The picker's filter: an empty search passes everything, else the name or code contains it,
    // ignoring case.
    static bool productMatches(const product_info& product, const QString& search);

    // The direction a tap on a header asks for: ascending on a new column, the reverse on the
    // recorded one.
    static bool nextSortAscending(int tapped, int sortColumn, bool ascending)
    {
        return tapped == sortColumn ? !ascending : true;
    }

    QList<ListenerTables> listenTables() const override;
    void onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object) override;
    void onSyncServiceUpdate(SyncServiceStatus status) override;

    ~DashboardController() override;

protected:
    void onInit() override;
    void onClose() override;

private:
    // The state of one of the two tables.
    struct TableSide {
        rx::Rx<ProductsTable>& table;
        rx::Rx<int>& sortColumn;
        rx::Rx<bool>& ascending;
        rx::Rx<bool>& sorted;
        rx::LatestLoad load;
    };
    TableSide& side(ProductType type) { return type == ProductType::sales ? m_sales : m_purchase; }
    QCoro::Task<void> loadTable(ProductType type);
    void sortTable(ProductType type, int column, bool ascending);
    void reloadAll();
    void stopListening();

    TableSide m_sales{salesTable, salesSortColumn, isSalesSortAscending, isSalesSorted, {}};
    TableSide m_purchase{purchaseTable, purchaseSortColumn, isPurchaseSortAscending, isPurchaseSorted, {}};
    rx::LatestLoad m_tilesLoad;
    bool m_listening = false;
};
