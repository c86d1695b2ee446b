#pragma once

#include "app/connection/on_sync_service_listener.h"
#include "app/database/on_db_listener.h"
#include "app/database/queries/joined_rows.h"
#include "app/database/queries/product_stats.h"
#include "app/database/schema/product_info.h"
#include "app/database/schema/specification_info.h"
#include "app/utils/inventory_records/dashboard_records.h"
#include "app/modules/products/controllers/product_editor_records.h"
#include "app/domain/constants.h"
#include "app/domain/inventory_stage_manager.h"
#include "platform/state/bound_task.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QHash>

#include <functional>
#include <memory>

// The product register's controller: the register lists the live, enabled products of one type,
// follows the data store's product notifications and reloads whenever a sync run ends (ignoring
// notifications while one runs); the details fields describe the product last selected and
// follow its saves. A details dialog has one of its own (forDetails), so that two dialogs open
// at once each show the product they act on.
class ViewProductController : public rx::Controller,
                              public OnDBListener,
                              public OnSyncServiceListener,
                              public std::enable_shared_from_this<ViewProductController> {
public:
    // The registered controller; when none is, this call makes one and registers it.
    static std::shared_ptr<ViewProductController> shared();
    // One details dialog's own, not registered: its details fields follow the product that
    // dialog shows, whatever another dialog shows meanwhile. It lists nothing.
    static std::shared_ptr<ViewProductController> forDetails();

    ~ViewProductController() override;

    // Register.
    rx::RxList<product_info> products;
    rx::Rx<ProductType> registerType{ProductType::sales};
    rx::Rx<QString> searchTerm;
    rx::Rx<int> sortColumn{0}; // 0: never sorted
    rx::Rx<bool> isSortAscending{false};
    rx::Rx<bool> isLoading{false};
    // The live categories' names by id, for the register's category column.
    rx::Rx<QHash<QString, QString>> categoryNames;

    // The type the list in `products` was last loaded for.
    ProductType loadedType() const { return m_loadedType; }

    QCoro::Task<void> loadProducts();
    void setSearchTerm(const QString& text) { searchTerm.set(text); }
    // The rows the table shows: all of `products` for an empty term, else those whose name,
    // code or description contains the term, letter case ignored, in list order.
    QList<product_info> getFiltered() const;
    static QList<product_info> filtered(const QList<product_info>& list, const QString& term);
    // Column 1 by lower-cased name, column 2 by lower-cased code; other columns do nothing.
    void sortProducts(int column, bool ascending);
    // The toggle: shows the type and loads its products; the search stays.
    void chooseRegisterType(ProductType type);
    // The category cell of a product: its category's name, "No Category" when it has none or
    // the name is not known (yet).
    QString categoryCell(const product_info& product) const;

    // Rights, read each time they are asked.
    static bool canCreateProduct();
    static bool canUpdateProduct();
    static bool canDeleteProduct();

    // Details.
    QString selectedProductId;
    rx::Rx<QString> productName;
    rx::Rx<QString> productCode;
    rx::Rx<QString> productDescription;
    rx::Rx<QString> packageQty;
    rx::Rx<QString> createdDate;
    rx::Rx<QString> categoryName;
    rx::RxList<specification_info> productSpecifications;
    rx::RxList<std::shared_ptr<PurchaseProducts>> bomItems;
    rx::RxList<StageStockItem> stageStock;
    rx::RxList<InventoryHistoryItem> inventoryHistory;

    // Fills the details fields: the plain ones at once (and the register's type), the rest as
    // their reads complete. A later selection discards what an earlier one still delivers.
    QCoro::Task<void> onProductSelected(product_info product);
    // The same without touching the register's type: a change of the shown product arriving
    // from elsewhere refreshes the open details and leaves the list the user chose.
    QCoro::Task<void> refreshDetails(product_info product);
    QCoro::Task<void> onViewInventory();
    // One line per company stage that holds stock, in the company's order, in the stock's unit.
    static QList<StageStockItem> stageStockOf(const QList<StageEntry>& stages, const ProductStagesStats& stats);

    // Asks, then deletes unless the product is in use (which is then said instead). A delete
    // closes the details first (closeDetails) and then runs.
    void onClickDeleteProduct(product_info product, std::function<void()> closeDetails);
    // A bill-of-material line (in any state) names it as a component, or it has a batch.
    static QCoro::Task<bool> isInUse(QString productId);
    // Marks the product, its specifications and lines deleted (its images too when it never
    // reached the server) and starts the push of products. A failure is shown to the user.
    static QCoro::Task<void> deleteProductAndImages(product_info product);

    QList<ListenerTables> listenTables() const override
    {
        return {ListenerTables::product_info, ListenerTables::category_info};
    }
    void onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object) override;
    void onSyncServiceUpdate(SyncServiceStatus status) override;

protected:
    void onInit() override;
    void onClose() override;

private:
    void stopListening();
    QCoro::Task<void> loadCategoryNames();
    QCoro::Task<void> fillBillOfMaterial(QString productId, quint64 selection);

    rx::LatestLoad m_load;
    rx::LatestLoad m_categoryLoad;
    rx::LatestLoad m_historyLoad;
    ProductType m_loadedType = ProductType::sales;
    quint64 m_selection = 0;
    bool m_listening = false;
    bool m_detailsOnly = false;
};
